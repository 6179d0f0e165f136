/*
 * Builds the fixed-size, pixel-placed game-setup dialog: room fields, number boxes with arrow
 * buttons, a checkable word-list list, a status line, and Start/Cancel. Load fills the room name,
 * shows the dialog and asks the room for word lists. The server's answers then arrive through
 * AddWordlistNames, WordlistComplete and NoWordlists, and only WordlistComplete enables Start. The
 * time and hint controls are enabled and wired, through offerTimes, only when the session's extras
 * offer game times. startGame collects the boxes and the ticked lists into a start frame, sends
 * the times first if offered, then sends the frame and closes.
 */
#include "client/ui/wSetupGame.h"

#include "client/core/ClientSession.h"
#include "client/core/ClientTexts.h"
#include "client/core/LineText.h"
#include "client/core/GameExtras.h"
#include "client/core/GameSetup.h"

#include "shared/Numbers.h"
#include "shared/Text.h"

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QRegularExpressionValidator>
#include <QStyle>

#include <algorithm>

namespace dv::client {

using linetext::S;

namespace {

constexpr int kWidth = 540;
constexpr int kHeight = 318;
// Every option row sits 26 pixels below the previous one, starting 20 pixels from the frame's top.
constexpr int kRowHeight = 26;
constexpr int kBoxLeft = 184;
constexpr int kOptionsWidth = 330;
// The word list starts 16 pixels right of the options frame, at x = 346.
constexpr int kListLeft = kOptionsWidth + 16;

QLabel* Caption(QWidget* parent, const char* caption, int row, bool enabled = true)
{
    auto* label = new QLabel(S(caption), parent);
    // For example, row 3 puts the caption at y = 20 + 3 × 26 = 98, in a 170-pixel-wide column left
    // of the boxes.
    label->setGeometry(10, 20 + row * kRowHeight, kBoxLeft - 14, 20);
    label->setEnabled(enabled);
    return label;
}

QLineEdit* Box(QWidget* parent, const char* name, const char* value, int row, int width, bool enabled)
{
    auto* box = new QLineEdit(S(value), parent);
    box->setObjectName(S(name));
    box->setGeometry(kBoxLeft, 20 + row * kRowHeight, width, 20);
    box->setEnabled(enabled);
    return box;
}

// The small picture buttons beside a number box.
QToolButton* Arrow(QWidget* parent, const char* name, Qt::ArrowType arrow, int row, bool enabled)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(S(name));
    button->setArrowType(arrow);
    // The arrows sit at x = 228, just right of a 42-pixel number box at x = 184. The up arrow
    // fills the top 10 pixels of the 20-pixel row and the down arrow the bottom 10.
    button->setGeometry(kBoxLeft + 44, 20 + row * kRowHeight + (arrow == Qt::UpArrow ? 0 : 10), 16, 10);
    button->setEnabled(enabled);
    return button;
}
} // namespace

wSetupGame::wSetupGame(ClientSession& session, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      m_session(session)
{
    setObjectName(QStringLiteral("wSetupGame"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(S(text::kSetupCaption));
    setFixedSize(kWidth, kHeight);

    fraInformation = new QGroupBox(S(text::kSetupInformationFrame), this);
    fraInformation->setObjectName(QStringLiteral("fraInformation"));
    fraInformation->setGeometry(8, 6, kWidth - 16, 66);
    auto* icon = new QLabel(fraInformation);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    icon->setGeometry(10, 22, 32, 32);
    labInformation = new QLabel(S(text::kSetupInformation), fraInformation);
    labInformation->setObjectName(QStringLiteral("labInformation"));
    labInformation->setWordWrap(true);
    labInformation->setGeometry(52, 16, kWidth - 16 - 62, 44);

    Frame2 = new QGroupBox(S(text::kSetupOptionsFrame), this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Frame2->setGeometry(8, 78, kOptionsWidth, 190);
    labRoomName = Caption(Frame2, text::kRoomNameLabel, 0);
    labRoomName->setObjectName(QStringLiteral("labRoomName"));
    // Room name and description start disabled with stock texts; Load replaces the room name.
    txtRoomName = Box(Frame2, "txtRoomName", text::kUnknownRoom, 0, 136, false);
    Caption(Frame2, text::kDescriptionLabel, 1);
    txtDescription = Box(Frame2, "txtDescription", text::kNoDescription, 1, 136, false);
    Caption(Frame2, text::kPlayerLimitLabel, 2);
    txtPlayerLimit = Box(Frame2, "txtPlayerLimit", "0", 2, 42, true);
    cmdPlayerLimitUp = Arrow(Frame2, "cmdPlayerLimitUp", Qt::UpArrow, 2, true);
    cmdPlayerLimitDown = Arrow(Frame2, "cmdPlayerLimitDown", Qt::DownArrow, 2, true);
    Caption(Frame2, text::kTotalRoundsLabel, 3);
    txtTotalRounds = Box(Frame2, "txtTotalRounds", "10", 3, 42, true);
    cmdTotalRoundsUp = Arrow(Frame2, "cmdTotalRoundsUp", Qt::UpArrow, 3, true);
    cmdTotalRoundsDown = Arrow(Frame2, "cmdTotalRoundsDown", Qt::DownArrow, 3, true);
    // Shown for what is to come, doing nothing, unless the server lets a
    // game set its round length and hints.
    const std::optional<GameTimes> times = m_session.extras().offeredTimes();
    // The time controls are built in every case so the layout stays fixed; without offered times
    // they stay disabled and have no handlers.
    labTimePerRound = Caption(Frame2, text::kTimePerRoundLabel, 4, times.has_value());
    txtTimePerRound = Box(Frame2, "txtTimePerRound", "10", 4, 42, times.has_value());
    cmdTimePerRoundUp = Arrow(Frame2, "cmdTimePerRoundUp", Qt::UpArrow, 4, times.has_value());
    cmdTimePerRoundDown = Arrow(Frame2, "cmdTimePerRoundDown", Qt::DownArrow, 4, times.has_value());
    labHintTime = Caption(Frame2, text::kHintTimeLabel, 5, times.has_value());
    txtHintTime = Box(Frame2, "txtHintTime", "15", 5, 42, times.has_value());
    cmdHintTimeUp = Arrow(Frame2, "cmdHintTimeUp", Qt::UpArrow, 5, times.has_value());
    cmdHintTimeDown = Arrow(Frame2, "cmdHintTimeDown", Qt::DownArrow, 5, times.has_value());
    if (times)
        offerTimes(*times);

    lvwWordlist = new QTreeWidget(this);
    lvwWordlist->setObjectName(QStringLiteral("lvwWordlist"));
    // The list takes the width left of the right edge: 540 − 346 − 8 = 186 pixels.
    lvwWordlist->setGeometry(kListLeft, 84, kWidth - kListLeft - 8, 184);
    lvwWordlist->setColumnCount(1);
    lvwWordlist->setHeaderLabels({S(text::kWordlistColumn)});
    lvwWordlist->setRootIsDecorated(false);
    lvwWordlist->setToolTip(S(text::kWordlistTip));

    labStatus = new QLabel(S(text::kSetupWaiting), this);
    labStatus->setObjectName(QStringLiteral("labStatus"));
    labStatus->setGeometry(10, 282, kOptionsWidth, 20);

    cmdStartGame = new QPushButton(S(text::kStartGame), this);
    cmdStartGame->setObjectName(QStringLiteral("cmdStartGame"));
    cmdStartGame->setGeometry(kListLeft, 278, 88, 28);
    cmdStartGame->setToolTip(S(text::kStartGameTip));
    // Start stays disabled until WordlistComplete reports that the lists have arrived.
    cmdStartGame->setEnabled(false);
    cmdStartGame->setDefault(true);
    cmdCancel = new QPushButton(S(text::kCancel), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setGeometry(kWidth - 8 - 88, 278, 88, 28);
    cmdCancel->setToolTip(S(text::kCancelTip));

    // Key releases in these two boxes go through eventFilter, which holds typed values inside
    // their ranges.
    for (QLineEdit* box : {txtPlayerLimit, txtTotalRounds})
        box->installEventFilter(this);
    // Each arrow click turns the box text into wire bytes, steps it with SteppedUp or SteppedDown
    // within the given range, and writes the result back.
    const auto step = [](QLineEdit* box, QByteArray (*rule)(const QByteArray&, NumberRange), NumberRange range) {
        box->setText(FromWire(rule(ToWire(box->text()), range)));
    };
    // The arrow handlers take a copy of the step lambda, which captures nothing and stays valid
    // after the constructor returns.
    connect(cmdPlayerLimitUp, &QToolButton::clicked, this,
            [=, this] { step(txtPlayerLimit, SteppedUp, kPlayerLimitRange); });
    connect(cmdPlayerLimitDown, &QToolButton::clicked, this,
            [=, this] { step(txtPlayerLimit, SteppedDown, kPlayerLimitRange); });
    connect(cmdTotalRoundsUp, &QToolButton::clicked, this,
            [=, this] { step(txtTotalRounds, SteppedUp, kTotalRoundsRange); });
    connect(cmdTotalRoundsDown, &QToolButton::clicked, this,
            [=, this] { step(txtTotalRounds, SteppedDown, kTotalRoundsRange); });
    connect(cmdStartGame, &QPushButton::clicked, this, &wSetupGame::startGame);
    connect(cmdCancel, &QPushButton::clicked, this, &QWidget::close);
    // However the dialog goes (Start Game, Cancel, its close box, Escape),
    // whatever the server still says about its word lists is not for it.
    connect(this, &QDialog::finished, this, [this] { m_session.room().CloseWordListRequest(); });
}

void wSetupGame::offerTimes(GameTimes times)
{
    // With times offered, the second caption changes to the hints label and both boxes start from
    // the server's values.
    labHintTime->setText(S(text::kHintsLabel));
    txtTimePerRound->setText(QString::number(times.seconds));
    txtHintTime->setText(QString::number(times.hints));
    // Typed figures are held to their ranges once typed, not at each key:
    // "120" passes through "1" and "12" on the way.
    const auto hold = [](QLineEdit* box, NumberRange range, int step) {
        // The validator accepts only zero to three digits, and the box owns the validator.
        box->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), box));
        const auto set = [box, range](int value) {
            // Values are clamped into the range: for example, "95" stepped up by 10 gives 105, or
            // range.high if that is lower.
            box->setText(QString::number(std::clamp(value, range.low, range.high)));
        };
        connect(box, &QLineEdit::editingFinished, box, [=] { set(ReadInt32(ToWire(box->text()))); });
        return std::pair{[=] { set(ReadInt32(ToWire(box->text())) + step); },
                         [=] { set(ReadInt32(ToWire(box->text())) - step); }};
    };
    // Seconds step by 10 and hints by 1. Each box also clamps its value when editing finishes.
    const auto [secondsUp, secondsDown] = hold(txtTimePerRound, kRoundSecondsRange, 10);
    connect(cmdTimePerRoundUp, &QToolButton::clicked, this, secondsUp);
    connect(cmdTimePerRoundDown, &QToolButton::clicked, this, secondsDown);
    const auto [hintsUp, hintsDown] = hold(txtHintTime, kHintsRange, 1);
    connect(cmdHintTimeUp, &QToolButton::clicked, this, hintsUp);
    connect(cmdHintTimeDown, &QToolButton::clicked, this, hintsDown);
}

void wSetupGame::Load(const QString& hostName)
{
    // The room name is derived from the host name, going through wire bytes both ways.
    txtRoomName->setText(FromWire(RoomNameFor(ToWire(hostName))));
    showStatus(text::kDownloadingWordlist);
    show();
    // The dialog is centred on its owner after show(), using frame rectangles so the title bar is
    // counted.
    if (QWidget* owner = parentWidget()) {
        QRect frame = frameGeometry();
        frame.moveCenter(owner->frameGeometry().center());
        move(frame.topLeft());
    }
    raise();
    activateWindow();
    // The player limit accepts only digits, of any length; eventFilter clamps it to its range.
    txtPlayerLimit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
    // The request goes out last, once the dialog is ready for the answers.
    m_session.room().RequestWordLists();
}

void wSetupGame::AddWordlistNames(const QList<QByteArray>& names)
{
    for (const QByteArray& name : names) {
        // Once kMaxWordlists rows exist, the rest of this batch and every later batch are dropped.
        if (lvwWordlist->topLevelItemCount() >= kMaxWordlists)
            return;
        auto* row = new QTreeWidgetItem(lvwWordlist, {FromWire(name)});
        // Each list name becomes a checkable row that starts unticked; startGame sends only the
        // ticked rows.
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setCheckState(0, Qt::Unchecked);
    }
}

void wSetupGame::WordlistComplete()
{
    showStatus(text::kWordlistDownloaded);
    cmdStartGame->setEnabled(true);
}

void wSetupGame::NoWordlists()
{
    // Only the status changes; Start stays disabled.
    showStatus(text::kNoWordlistsStatus);
}

void wSetupGame::showStatus(const char* status)
{
    labStatus->setText(S(status));
    // repaint() draws the new status at once, without waiting for the event loop.
    labStatus->repaint();
}

void wSetupGame::startGame()
{
    // The box texts go as wire bytes; the word-list field starts empty and is filled from the
    // ticked rows in list order.
    GameSettings settings{ToWire(txtRoomName->text()), ToWire(txtDescription->text()),
                          ToWire(txtPlayerLimit->text()), ToWire(txtTotalRounds->text()), {}};
    for (int row = 0; row < lvwWordlist->topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = lvwWordlist->topLevelItem(row);
        if (item->checkState(0) == Qt::Checked)
            settings.wordLists.append(ToWire(item->text(0)));
    }
    const auto frame = StartGameFrame(settings);
    // Without a frame, nothing is sent, the dialog stays open, and the status asks for a word
    // list.
    if (!frame) {
        showStatus(text::kSelectAWordlist);
        return;
    }
    // The times go first: the server takes them for the game this player starts next.
    if (m_session.extras().offeredTimes())
        m_session.extras().SendGameTimes(
            {ReadInt32(ToWire(txtTimePerRound->text())), ReadInt32(ToWire(txtHintTime->text()))});
    // Sends the frame and then closes, which deletes the dialog.
    m_session.SendToServer(*frame);
    close();
}

bool wSetupGame::eventFilter(QObject* watched, QEvent* event)
{
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (event->type() == QEvent::KeyRelease && (box == txtPlayerLimit || box == txtTotalRounds) &&
        box->isEnabled()) {
        // Each box is held to its own range. A box is replaced only when clamping changes its
        // text, since setText moves the cursor to the end.
        const NumberRange range = box == txtPlayerLimit ? kPlayerLimitRange : kTotalRoundsRange;
        const QByteArray clamped = ClampedOnKeyRelease(ToWire(box->text()), range);
        if (clamped != ToWire(box->text()))
            box->setText(FromWire(clamped));
    }
    // The event is still passed to the base handler, so the key reaches the box as usual.
    return QDialog::eventFilter(watched, event);
}

} // namespace dv::client
