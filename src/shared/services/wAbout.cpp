/*
 * Builds the About dialog: the splash picture above a read-only rich-text box, with a default
 * Close button below, in a layout that fixes the dialog to its contents' size. loadText fills the
 * box from a rich-text file, or with an error line naming the path. ShowAbout creates a
 * self-deleting instance, loads the data file, sizes it and centres it on the owner's screen
 * before showing it modeless. A filter on the picture turns a double-click into
 * pictureDoubleClicked.
 */
#include "shared/services/wAbout.h"

#include "shared/DataPath.h"
#include "shared/services/RtfReader.h"
#include "shared/services/wSplash.h"

#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace dv {

wAbout::wAbout(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName("wAbout");
    setWindowTitle("About");

    picAbout = new QLabel(this);
    picAbout->setObjectName("picAbout");
    picAbout->setPixmap(wSplash::Picture(this));
    picAbout->setAlignment(Qt::AlignCenter);
    picAbout->installEventFilter(this);

    rtbAbout = new QTextBrowser(this);
    rtbAbout->setObjectName("rtbAbout");
    rtbAbout->setReadOnly(true);
    rtbAbout->setOpenLinks(false);
    rtbAbout->setTabStopDistance(36); // half an inch, as rich-text editors set them
    // The text box is at least one and a half picture heights tall. At 96 dpi the picture is 137
    // pixels high, so this is 137 * 3 / 2 = 205 pixels.
    rtbAbout->setMinimumHeight(picAbout->pixmap().height() * 3 / 2);

    cmdClose = new QPushButton("Close Window", this);
    cmdClose->setObjectName("cmdClose");
    cmdClose->setDefault(true);
    connect(cmdClose, &QPushButton::clicked, this, [this] {
        Q_EMIT closeClicked();
        close();
    });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(picAbout);
    layout->addWidget(rtbAbout);
    layout->addWidget(cmdClose, 0, Qt::AlignHCenter);
    // SetFixedSize keeps the dialog at its layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

bool wAbout::loadText(const QString& path)
{
    QFile file(path);
    bool loaded = false;
    if (file.open(QIODevice::ReadOnly))
        loaded = ReadRtf(file.read(kMaxAboutBytes), rtbAbout->document());
    // A file that opens but does not read as rich text gets the same error line as a missing one.
    if (!loaded)
        rtbAbout->setPlainText(kAboutLoadError + path);
    rtbAbout->moveCursor(QTextCursor::Start);
    return loaded;
}

wAbout* wAbout::ShowAbout(QWidget* owner)
{
    auto* about = new wAbout(owner);
    about->setAttribute(Qt::WA_DeleteOnClose);
    about->loadText(DataPath(kAboutFile));
    // The size is settled before centring, so the centring uses the final size.
    about->adjustSize();
    if (QScreen* screen = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), about->size());
        frame.moveCenter(screen->geometry().center());
        about->move(frame.topLeft());
    }
    about->show();
    return about;
}

bool wAbout::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == picAbout && event->type() == QEvent::MouseButtonDblClick) {
        Q_EMIT pictureDoubleClicked();
        // The double-click is consumed, so the label itself never sees it.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace dv
