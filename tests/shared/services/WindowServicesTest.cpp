/*
 * Tests the shared window services against live Qt widgets: the standard input prompt, the size
 * rule that limits user resizes, keep-on-top flags, opening links through mShellExe, the splash
 * window and the About window. Resizes are sent through the QWindow so that they arrive as the
 * window system's own, and QTRY macros wait for the resize events that follow. Fixtures swap in a
 * recording opener, recorded dialogs and a temporary program folder in SetUp and restore them in
 * TearDown, so later tests see the defaults again.
 */
#include "shared/DataPath.h"
#include "shared/services/Dialogs.h"
#include "RecordingDialogs.h"
#include "shared/services/mAPI.h"
#include "shared/services/mShellExe.h"
#include "shared/services/wAbout.h"
#include "shared/services/wSplash.h"

#include <QFile>
#include <QApplication>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

using dv::mAPI::TwipsToPixelsX;
using dv::mAPI::TwipsToPixelsY;

TEST(StandardDialogs, InputPromptShowsANicknameAsTyped)
{
    // The prompt carries markup, as a nickname could; the label must stay plain text so that the
    // markup is shown as typed rather than rendered.
    const QString prompt = "Enter the reason why you are kicking <b>Bo</b><img src=x>. You are limited to 64 characters.";
    Qt::TextFormat format = Qt::AutoText;
    QString shown;
    // The zero-delay timer fires once getText's modal loop is running, so the input dialog is then
    // the active modal widget; accepting it makes getText return the prefilled default.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        if (const auto* label = dialog->findChild<QLabel*>()) {
            format = label->textFormat();
            shown = label->text();
        }
        dialog->accept();
    });
    EXPECT_EQ(dv::StandardDialogs().getText(nullptr, "Kick User..", prompt, "Bye"), std::optional<QString>("Bye"));
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(shown, prompt);
}

// What the window system does when the user drags the window's edge: it
// reports the new size, which the window did not ask for.
void UserResizes(QWidget& window, const QSize& size)
{
    window.windowHandle()->resize(size);
}

TEST(SizeRule, ServerWindowCannotBeMadeNarrowerOrLowerByTheUser)
{
    QWidget window;
    window.resize(TwipsToPixelsX(10095), TwipsToPixelsY(3900));
    window.show();
    const QSize design = window.size();
    dv::mAPI::InstallSizeRule(&window, dv::mAPI::WidthRule::AtLeastCurrent, dv::mAPI::kServerMinHeightTwips);
    const QSize screen = QGuiApplication::primaryScreen()->size();
    // The minimum height comes from 4800 twips by integer division; if TwipsPerPixelY were 15 it
    // would be 320 pixels. The maximum width is the larger of the design width and the screen
    // width, so a design wider than the screen is never cut.
    const QSize minimum(design.width(), 4800 / dv::mAPI::TwipsPerPixelY());
    EXPECT_EQ(dv::mAPI::SizeRuleLimits(&window),
              (dv::mAPI::SizeLimits{minimum, QSize(qMax(design.width(), screen.width()), screen.height())}));
    EXPECT_EQ(window.size(), design);  // lower than the limit until the user resizes it

    // A 10 by 10 drag is pushed back up to the minimum in both directions, while a size inside the
    // limits is kept as given.
    UserResizes(window, QSize(10, 10));
    QTRY_COMPARE(window.size(), minimum);
    UserResizes(window, QSize(design.width() + 40, minimum.height() + 30));
    QTRY_COMPARE(window.size(), QSize(design.width() + 40, minimum.height() + 30));
    EXPECT_EQ(window.minimumSize(), minimum);  // what the window system stops a drag at

    // Removing the rule resets both limits to Qt's defaults, so a small size is then kept.
    dv::mAPI::RemoveSizeRule(&window);
    EXPECT_FALSE(dv::mAPI::SizeRuleLimits(&window));
    EXPECT_EQ(window.minimumSize(), QSize(0, 0));
    EXPECT_EQ(window.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    UserResizes(window, QSize(100, 90));
    QTRY_COMPARE(window.size(), QSize(100, 90));
}

TEST(SizeRule, ClientWindowKeepsItsWidthAndTheProgramsOwnHeights)
{
    QWidget window;
    window.resize(500, 600);
    window.show();
    dv::mAPI::InstallSizeRule(&window, dv::mAPI::WidthRule::FixedAtCurrent, dv::mAPI::kClientMinHeightTwips);
    const int minHeight = 8130 / dv::mAPI::TwipsPerPixelY();
    // FixedAtCurrent pins the width at the 500 it had when the rule was installed, so a wider drag
    // keeps 500 and a short one is raised to the 8130-twip minimum.
    UserResizes(window, QSize(800, 10));
    QTRY_COMPARE(window.size(), QSize(500, minHeight));
    UserResizes(window, QSize(300, 700));
    QTRY_COMPARE(window.size(), QSize(500, 700));

    // The program shortens the window below the limit and installs the
    // rule again: the short window stays until the user resizes it.
    const QSize shortened(500, 6330 / dv::mAPI::TwipsPerPixelY());
    dv::mAPI::ResizeWindow(&window, shortened);
    dv::mAPI::InstallSizeRule(&window, dv::mAPI::WidthRule::FixedAtCurrent, dv::mAPI::kClientMinHeightTwips);
    // Processing events lets any resize from the reinstall run before the size is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(window.size(), shortened);
    UserResizes(window, QSize(500, shortened.height() + 5));
    // The first user resize after the reinstall, even one of 5 pixels, snaps the height back up to
    // the minimum.
    QTRY_COMPARE(window.size(), QSize(500, minHeight));
}

TEST(KeepOnTop, SetsAndClearsWithoutMoving)
{
    QWidget window;
    window.setGeometry(100, 120, 200, 150);
    window.show();
    const QRect geometry = window.geometry();
    // QWidget::setWindowFlags hides a shown window, so these checks show that the window ends up
    // visible and unmoved after each change.
    dv::mAPI::SetKeepOnTop(&window, true);
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.geometry(), geometry);
    dv::mAPI::SetKeepOnTop(&window, false);
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(window.geometry(), geometry);
}

// Each test gets a stub opener that records the address and reports success only while
// browserInstalled is true.
class ShellOpenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dv::mShellExe::SetOpenerForTesting([this](const QUrl& url) {
            opened << url.toString();
            return browserInstalled;
        });
    }
    void TearDown() override { dv::mShellExe::SetOpenerForTesting(nullptr); }

    QStringList opened;
    bool browserInstalled = true;
    dv::test::RecordingDialogs dialogs;
};

TEST_F(ShellOpenTest, WarnsWhenNothingOpensTheAddress)
{
    EXPECT_TRUE(dv::mShellExe::ShellOpen("http://example.test/", nullptr, dialogs));
    EXPECT_TRUE(dialogs.boxes.empty());

    browserInstalled = false;
    // A failed open returns false and raises exactly one warning box.
    EXPECT_FALSE(dv::mShellExe::ShellOpen("http://example.test/", nullptr, dialogs));
    ASSERT_EQ(dialogs.boxes.size(), 1);
    EXPECT_EQ(dialogs.boxes[0].kind, "warning");
    EXPECT_EQ(dialogs.boxes[0].title, "Error visiting link..");
    EXPECT_EQ(dialogs.boxes[0].text, "Um.. you don't appear to have a web-browser installed...");
}

TEST_F(ShellOpenTest, MenuLinksComeFromTheLinksSection)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath("Links.ini");
    QFile file(ini);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Links]\r\nForum Host=forum.example.test/\r\nForum Board=doodle vox\r\n"
               "Website=https://www.example.test\r\nDownload Host=http://files.example.test\r\n");
    file.close();

    const dv::LinkSettings links = dv::ReadLinkSettings(ini);
    EXPECT_EQ(links.forumUrl(), "http://forum.example.test/index.cgi?pbuser=doodle%20vox");
    EXPECT_EQ(links.websiteAddress(), "https://www.example.test");
    EXPECT_EQ(links.downloadUrl(), "http://files.example.test/quillhaus/prods/downloads/index.html");
    EXPECT_EQ(links.updateHost, "");

    // A missing file yields empty links rather than an error.
    const dv::LinkSettings none = dv::ReadLinkSettings(dir.filePath("missing.ini"));
    EXPECT_EQ(none.forumUrl(), "");
    EXPECT_EQ(none.websiteAddress(), "");
    EXPECT_EQ(none.downloadUrl(), "");

    QWidget mainWindow;
    mainWindow.show();
    // An empty address opens nothing and leaves the window as it is; the supplied message is shown
    // instead, under a fixed title.
    dv::OpenMenuLink(&mainWindow, none.forumUrl(), "The forum is not configured.", dialogs);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_FALSE(mainWindow.isMinimized());
    ASSERT_EQ(dialogs.boxes.size(), 1);
    EXPECT_EQ(dialogs.boxes[0].title, "Link not configured..");
    EXPECT_EQ(dialogs.boxes[0].text, "The forum is not configured.");

    // A configured link is opened and the main window is minimised, as OfferDownload also does.
    dv::OpenMenuLink(&mainWindow, links.websiteAddress(), "unused", dialogs);
    EXPECT_EQ(opened, QStringList{"https://www.example.test"});
    EXPECT_TRUE(mainWindow.isMinimized());
}

TEST(Splash, ShowsCentredBelowTheMiddleAndOnTop)
{
    // QPointer becomes null when the splash is destroyed, which is how these tests see that it
    // closed itself.
    QPointer<dv::wSplash> splash = new dv::wSplash;
    EXPECT_EQ(splash->toolTip(), "Please Wait... Loading!");
    EXPECT_EQ(splash->size(), QSize(TwipsToPixelsX(4335), TwipsToPixelsY(2085)));
    EXPECT_EQ(splash->tmrSplash->interval(), 1500);
    EXPECT_FALSE(splash->tmrSplash->isActive());

    splash->showCentred(dv::wSplash::kServerBelowCentreTwips);
    EXPECT_TRUE(splash->isVisible());
    EXPECT_TRUE(splash->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    const QPoint centre = QGuiApplication::primaryScreen()->geometry().center();
    EXPECT_NEAR(splash->geometry().center().x(), centre.x(), 1);
    // The expected centre sits 850 twips below the screen centre for the server offset; the
    // one-pixel tolerance allows for rounding.
    EXPECT_NEAR(splash->geometry().center().y(), centre.y() + TwipsToPixelsY(850), 1);

    // The timer closes the window; shortened so the test does not wait.
    splash->tmrSplash->setInterval(1);
    splash->tmrSplash->start();
    QTRY_VERIFY_WITH_TIMEOUT(splash.isNull(), 5000);
}

TEST(Splash, ClickClosesOnlyWhenAsked)
{
    QPointer<dv::wSplash> splash = new dv::wSplash;
    splash->showCentred(0);
    // By default a click on the picture leaves the splash open; only after setClosesOnClick(true)
    // does a click destroy it.
    QTest::mouseClick(splash->picSplash, Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_FALSE(splash.isNull());
    EXPECT_TRUE(splash->isVisible());

    splash->setClosesOnClick(true);
    QTest::mouseClick(splash->picSplash, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(splash.isNull(), 5000);
}

class AboutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // DataPath resolves under the program folder set here, so Data/Misc must exist in the
        // temporary directory before About.dat can be written into it.
        ASSERT_TRUE(QDir(dir.path()).mkpath("Data/Misc"));
        dv::SetProgramDirForTesting(dir.path());
    }
    // Clearing the folder with an empty string undoes the override for later tests.
    void TearDown() override { dv::SetProgramDirForTesting(QString()); }

    void writeAbout(const QByteArray& bytes)
    {
        QFile file(dv::DataPath("Misc/About.dat"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QTemporaryDir dir;
};

TEST_F(AboutTest, MissingFileShowsTheErrorWithThePath)
{
    // With no About.dat the window still opens, non-modal, and shows the load error with the full
    // path in its text box.
    QPointer<dv::wAbout> about = dv::wAbout::ShowAbout(nullptr);
    ASSERT_TRUE(about);
    EXPECT_TRUE(about->isVisible());
    EXPECT_FALSE(about->isModal());
    EXPECT_EQ(about->windowTitle(), "About");
    EXPECT_EQ(about->rtbAbout->toPlainText(),
              "There was an error loading: " + dv::DataPath("Misc/About.dat"));
    EXPECT_EQ(about->cmdClose->text(), "Close Window");
    EXPECT_FALSE(about->picAbout->pixmap().isNull());
    about->close();
    QTRY_VERIFY_WITH_TIMEOUT(about.isNull(), 5000);
}

TEST_F(AboutTest, LoadsRichTextAndTellsAboutItsButtonAndPicture)
{
    writeAbout("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard\\qc{\\b Doodlevox}\\par Made by friends\\par}");

    QPointer<dv::wAbout> about = dv::wAbout::ShowAbout(nullptr);
    EXPECT_EQ(about->rtbAbout->toPlainText(), "Doodlevox\nMade by friends\n");
    QSignalSpy closing(about.data(), &dv::wAbout::closeClicked);
    QSignalSpy picture(about.data(), &dv::wAbout::pictureDoubleClicked);
    // A double-click on the picture emits pictureDoubleClicked once; a click on the close button
    // emits closeClicked, and the window is then destroyed.
    QTest::mouseDClick(about->picAbout, Qt::LeftButton);
    EXPECT_EQ(picture.count(), 1);
    QTest::mouseClick(about->cmdClose, Qt::LeftButton);
    EXPECT_EQ(closing.count(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(about.isNull(), 5000);
}

TEST_F(AboutTest, NonRichTextCountsAsUnreadable)
{
    writeAbout("just words");
    dv::wAbout about;
    // Text without the RTF header counts as unreadable, so loadText returns false and shows the
    // same error text as for a missing file.
    EXPECT_FALSE(about.loadText(dv::DataPath("Misc/About.dat")));
    EXPECT_EQ(about.rtbAbout->toPlainText(), "There was an error loading: " + dv::DataPath("Misc/About.dat"));
}

} // namespace
