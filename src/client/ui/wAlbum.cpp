/*
 * Shows an album recorder's rounds for the current game or the last one as a grid of captioned
 * thumbnails. From the selected round it saves the final picture or a timelapse, and it saves the
 * whole shown game as a contact sheet. The constructor sets the recorder's changed callback so
 * every change rebuilds the list, and the destructor clears it because the window deletes itself
 * when closed. Every save goes through save(), which asks for a path first and then writes through
 * QSaveFile, so a failed write leaves any existing file as it was.
 */
#include "client/ui/wAlbum.h"

#include "client/core/ClientTexts.h"
#include "client/core/Timelapse.h"

#include "shared/Constants.h"
#include "shared/services/Dialogs.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QSaveFile>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <algorithm>

namespace dv::client {

namespace t = text;

namespace {
QString S(const char* text)
{
    // The texts are read as Latin-1, one character per byte.
    return QLatin1String(text);
}

QByteArray Png(const QImage& picture)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // If saving fails the array stays empty, and save() reports an empty result as a failure.
    picture.save(&buffer, "PNG");
    return bytes;
}

// "round-3-apple": a file name from the round, with only safe characters.
QString RoundFileName(const AlbumRound& round)
{
    // Every character other than a letter, a digit or '-' becomes '_': round 3 with the word "ice
    // cream!" gives "round-3-ice_cream_".
    QString name = QStringLiteral("round-%1").arg(round.number);
    if (!round.word.isEmpty())
        name += QLatin1Char('-') + QString::fromLatin1(round.word);
    for (QChar& c : name)
        if (!c.isLetterOrNumber() && c != QLatin1Char('-'))
            c = QLatin1Char('_');
    return name;
}
} // namespace

wAlbum::wAlbum(AlbumRecorder& album, Dialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window), m_album(album), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("wAlbum"));
    setWindowTitle(S(t::kAlbumTitle));
    setAttribute(Qt::WA_DeleteOnClose);

    cboGame = new QComboBox(this);
    cboGame->setObjectName(QStringLiteral("cboGame"));
    // Index 0 is this game and index 1 the last game; shownGame depends on this order.
    cboGame->addItems({S(t::kAlbumThisGame), S(t::kAlbumLastGame)});
    // Between games (the podium is up, the next game has not begun), the
    // game just played is the one to show.
    if (album.currentGame().rounds.empty() && !album.lastGame().rounds.empty())
        cboGame->setCurrentIndex(1);

    lvwRounds = new QListWidget(this);
    lvwRounds->setObjectName(QStringLiteral("lvwRounds"));
    lvwRounds->setViewMode(QListView::IconMode);
    lvwRounds->setMovement(QListView::Static);
    lvwRounds->setResizeMode(QListView::Adjust);
    lvwRounds->setWordWrap(true);
    // The thumbnail height keeps the pad's proportions at the thumbnail width.
    const int thumbnailHeight = kThumbnailWidth * kPadHeight / kPadWidth;
    lvwRounds->setIconSize(QSize(kThumbnailWidth, thumbnailHeight));
    // The grid cell adds room around the icon for the caption lines below it.
    lvwRounds->setGridSize(QSize(kThumbnailWidth + 24, thumbnailHeight + 70));
    lvwRounds->setSpacing(4);

    labEmpty = new QLabel(S(t::kAlbumEmpty), this);
    labEmpty->setObjectName(QStringLiteral("labEmpty"));
    labEmpty->setWordWrap(true);

    cmdSavePicture = new QPushButton(S(t::kAlbumSavePicture), this);
    cmdSavePicture->setObjectName(QStringLiteral("cmdSavePicture"));
    cmdSaveTimelapse = new QPushButton(S(t::kAlbumSaveTimelapse), this);
    cmdSaveTimelapse->setObjectName(QStringLiteral("cmdSaveTimelapse"));
    cmdSaveSheet = new QPushButton(S(t::kAlbumSaveSheet), this);
    cmdSaveSheet->setObjectName(QStringLiteral("cmdSaveSheet"));
    cmdClose = new QPushButton(S(t::kAlbumClose), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdSavePicture);
    buttons->addWidget(cmdSaveTimelapse);
    buttons->addWidget(cmdSaveSheet);
    buttons->addStretch();
    buttons->addWidget(cmdClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(cboGame);
    layout->addWidget(lvwRounds, 1);
    layout->addWidget(labEmpty);
    layout->addLayout(buttons);
    // The window is wide enough for three grid cells plus margins.
    resize(3 * (kThumbnailWidth + 24) + 48, 480);

    connect(cboGame, &QComboBox::currentIndexChanged, this, &wAlbum::refresh);
    connect(lvwRounds, &QListWidget::currentRowChanged, this, &wAlbum::showButtons);
    connect(cmdSavePicture, &QPushButton::clicked, this, &wAlbum::savePicture);
    connect(cmdSaveTimelapse, &QPushButton::clicked, this, &wAlbum::saveTimelapse);
    connect(cmdSaveSheet, &QPushButton::clicked, this, &wAlbum::saveSheet);
    connect(cmdClose, &QPushButton::clicked, this, &QWidget::close);
    // Assigning replaces any callback the recorder held before, so only the newest album window is
    // told of changes.
    m_album.changed = [this] { refresh(); };
    refresh();
}

wAlbum::~wAlbum()
{
    // Cleared so that the recorder does not call into a deleted window.
    m_album.changed = nullptr;
}

const AlbumGame& wAlbum::shownGame() const
{
    return cboGame->currentIndex() == 1 ? m_album.lastGame() : m_album.currentGame();
}

void wAlbum::refresh()
{
    // The row is remembered before clear() and restored, clamped to the new count. If row 4 was
    // selected and only 3 rounds remain, row 2 is selected; with no earlier selection (-1), row 0
    // is.
    const int selected = lvwRounds->currentRow();
    lvwRounds->clear();
    for (const AlbumRound& round : shownGame().rounds) {
        // The same picture when selected: the selection shows in the caption.
        QIcon thumbnail(QPixmap::fromImage(Thumbnail(round, kThumbnailWidth)));
        // Registering the same pixmap for the Selected mode keeps the view from tinting the
        // selected thumbnail.
        thumbnail.addPixmap(thumbnail.pixmap(lvwRounds->iconSize()), QIcon::Selected);
        auto* item = new QListWidgetItem(thumbnail, RoundCaption(round).join(QLatin1Char('\n')), lvwRounds);
        item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
    }
    labEmpty->setVisible(lvwRounds->count() == 0);
    if (lvwRounds->count() > 0)
        lvwRounds->setCurrentRow(std::clamp(selected, 0, lvwRounds->count() - 1));
    // Called directly as well, because an empty list selects no row and so signals no row change.
    showButtons();
}

void wAlbum::showButtons()
{
    const bool round = selectedRound() != nullptr;
    cmdSavePicture->setEnabled(round);
    cmdSaveTimelapse->setEnabled(round);
    // The sheet needs only a game with rounds, not a selected round.
    cmdSaveSheet->setEnabled(!shownGame().rounds.empty());
}

const AlbumRound* wAlbum::selectedRound() const
{
    const int row = lvwRounds->currentRow();
    const auto& rounds = shownGame().rounds;
    // Returns null when no row is current (-1) or when the row lies past the shown game's rounds.
    return row >= 0 && std::size_t(row) < rounds.size() ? &rounds[std::size_t(row)] : nullptr;
}

void wAlbum::savePicture()
{
    // The picture is captured by value now, so the file holds the round that was selected at the
    // click.
    if (const AlbumRound* round = selectedRound())
        save(RoundFileName(*round) + QStringLiteral(".png"), t::kAlbumPngFilter,
             [picture = round->finalPicture] { return Png(picture); });
}

void wAlbum::saveTimelapse()
{
    // The whole round is copied, since the recorder's rounds may change while the dialog is up.
    if (const AlbumRound* round = selectedRound())
        save(RoundFileName(*round) + QStringLiteral(".gif"), t::kAlbumGifFilter,
             [copy = *round] { return TimelapseGif(copy); });
}

void wAlbum::saveSheet()
{
    // The sheet is composed at the click, from the game shown then.
    if (!shownGame().rounds.empty())
        save(QStringLiteral("game.png"), t::kAlbumPngFilter,
             [sheet = ContactSheet(shownGame())] { return Png(sheet); });
}

void wAlbum::save(const QString& initialName, const char* filter, const std::function<QByteArray()>& make)
{
    const QString path = m_dialogs.chooseFile(
        this, {Dialogs::FileMode::Save, S(t::kAlbumTitle), initialName, S(filter),
               QStandardPaths::writableLocation(QStandardPaths::PicturesLocation)});
    // An empty path ends the save with nothing made or written.
    if (path.isEmpty())
        return;
    // What is saved was taken before the dialog: the album may move on
    // while it is up.
    const QByteArray bytes = make();
    QSaveFile file(path);
    // Empty bytes, a failed open, a short write or a failed commit each give the same warning
    // naming the path; without a commit the target is not replaced.
    if (bytes.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        m_dialogs.warning(this, S(t::kAlbumTitle), S(t::kAlbumSaveFailed) + path);
}

} // namespace dv::client
