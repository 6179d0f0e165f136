// The floating chat bar in the real main window, against a scripted server.

#include "client/ui/Audio.h"
#include "ClientTestKit.h"
#include "client/ui/wChatBar.h"

#include "shared/services/mAPI.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QScrollBar>
#include <QWindow>
#include <gtest/gtest.h>

using namespace dv;
using namespace dv::client;
using namespace dv::client::testing;
namespace s2c = dv::msg::s2c;

namespace {

// Copies the transcript's lines in order, so they can be compared as a list.
QStringList Lines(Transcript& transcript)
{
    QStringList lines;
    for (int i = 0; i < transcript.lineCount(); ++i)
        lines.append(transcript.lineText(i));
    return lines;
}

// Converts twips to pixels at 15 twips per pixel, truncating. For example, 8730 gives 582 and 1695
// gives 113.
int Pixels(int twips)
{
    return twips / 15;
}

// A client with key clicks switched on (recorded, not played), logged into
// a room with the host, itself and a guest.
class ChatBar : public ::testing::Test {
protected:
    // Key clicks are recorded by file name instead of played. This client logs in as Painter
    // (100001); Guest (100002) starts with a score of 7.
    void SetUp() override
    {
        main().audio().setPlayerForTesting([this](const QString& path) { played.append(QFileInfo(path).fileName()); });
        ASSERT_TRUE(LogIn(client, server, {{"100000", "@Host", "0", "0"}, {"100001", "Painter", "0", "0"}, {"100002", "Guest", "1", "7"}}));
    }

    wMain& main() { return client.main(); }
    ClientSession& session() { return client.session(); }
    // The float action toggles the bar, so this floats only when the chat is docked. chatBar()
    // then returns the new bar.
    wChatBar* floatBar()
    {
        main().mCHATBAR_FLOAT->trigger();
        return main().chatBar();
    }
    // The host's line appears in the transcript as "<HOST>: text". The wait's result is ignored,
    // so callers that depend on the line check it themselves.
    void say(const QByteArray& text)
    {
        server.send(msg::Build(s2c::Say, {"100000", text}));
        const QString line = "<HOST>: " + QString::fromLatin1(text);
        (void)QTest::qWaitFor(
            [&] {
                const Transcript& shown = session().chat().transcript();
                return shown.lineText(shown.lineCount() - 1) == line;
            },
            kWaitMs);
    }
    // Return submits the line, as a user would.
    void type(QLineEdit* input, const QString& text)
    {
        QTest::keyClicks(input, text);
        QTest::keyClick(input, Qt::Key_Return);
    }
    // The height of the main window's frame, in pixels.
    int mainHeight() { return main().frameGeometry().height(); }

    // The settings text switches on the key-click event sound, so any click the inputs play shows
    // up in played.
    TestClient client{"Painter", false, "[Sounds]\nEvent - Key Click=1\n"};
    ScriptedServer server;
    QStringList played;
};

TEST_F(ChatBar, FloatsAndDocksWithTheLinesBeforeDuringAndAfter)
{
    // Keep-on-top starts checked but disabled: it only applies while the bar floats.
    EXPECT_FALSE(main().mCHATBAR_FLOAT->isChecked());
    EXPECT_TRUE(main().mCHATBAR_KEEPONTOP->isChecked());
    EXPECT_FALSE(main().mCHATBAR_KEEPONTOP->isEnabled());
    say("before");
    const QStringList before = Lines(session().chat().transcript());

    QPointer<wChatBar> bar = floatBar();
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->windowTitle(), "ChatBar...");
    // The bar is 582 x 113 px and the main window shrinks to 422 px high, from the twip sizes 8730
    // x 1695 and 6330.
    EXPECT_EQ(bar->size(), QSize(Pixels(8730), Pixels(1695)));
    EXPECT_TRUE(main().mCHATBAR_FLOAT->isChecked());
    EXPECT_TRUE(main().mCHATBAR_KEEPONTOP->isEnabled());
    EXPECT_EQ(mainHeight(), Pixels(6330));
    EXPECT_EQ(bar->rtbChat->toPlainText(), before.join('\n'));
    // QTextDocument counts a trailing paragraph separator, so characterCount() - 1 is the end of
    // the text: the caret sits after the last line.
    EXPECT_EQ(bar->rtbChat->textCursor().position(), bar->rtbChat->document()->characterCount() - 1);
    EXPECT_EQ(bar->txtChat->maxLength(), 512);
    EXPECT_EQ(bar->txtChat->font().pointSizeF(), 8.25);
    EXPECT_EQ(bar->lvwUsers->model()->headerData(0, Qt::Horizontal).toString(), "User");
    EXPECT_EQ(bar->lvwUsers->model()->headerData(1, Qt::Horizontal).toString(), "Score");
    // The resize table on the bar's inner size.
    EXPECT_EQ(bar->rtbChat->geometry(), QRect(0, 0, Pixels(8730 - 2760), Pixels(1695 - 375)));
    EXPECT_EQ(bar->txtChat->geometry().top(), Pixels(1695 - 300));
    EXPECT_EQ(bar->lvwUsers->geometry(), QRect(Pixels(8730 - 2715), 0, Pixels(2715), Pixels(1695 - 15)));
    Snapshot(bar, "wChatBar");
    Snapshot(&main(), "wMain-floating");

    // While the bar floats, new lines still reach the session transcript and the bar, but not the
    // main window's transcript.
    say("during");
    EXPECT_EQ(Lines(session().chat().transcript()), before + QStringList({"<HOST>: during"}));
    EXPECT_TRUE(bar->rtbChat->toPlainText().endsWith("<HOST>: during"));
    EXPECT_FALSE(main().rtbChat->toPlainText().contains("during"));

    // Triggering the action again docks: the bar is deleted (the QPointer goes null) and the main
    // window returns to 8025 twips, or 535 px.
    main().mCHATBAR_FLOAT->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(bar.isNull(), kWaitMs);
    EXPECT_EQ(main().chatBar(), nullptr);
    EXPECT_FALSE(main().mCHATBAR_FLOAT->isChecked());
    EXPECT_FALSE(main().mCHATBAR_KEEPONTOP->isEnabled());
    EXPECT_EQ(mainHeight(), Pixels(8025));
    // The newest line is in view in the transcript laid out for the new height.
    EXPECT_GT(main().rtbChat->verticalScrollBar()->maximum(), 0);
    EXPECT_TRUE(main().rtbChat->viewport()->rect().contains(main().rtbChat->cursorRect()));
    say("after");
    EXPECT_EQ(Lines(session().chat().transcript()),
              before + QStringList({"<HOST>: during", "<HOST>: after"}));
    EXPECT_EQ(main().rtbChat->textCursor().position(), main().rtbChat->document()->characterCount() - 1);
    // The docked layout follows the docked height again.
    EXPECT_EQ(main().txtChat->geometry().bottom(), main().centralWidget()->height() - 22 + 20);
}

TEST_F(ChatBar, ResizingTheShortenedMainWindowByHandShowsTheDockedChatWithoutNewLines)
{
    const QRect dockedTranscript = main().rtbChat->geometry();
    wChatBar* bar = floatBar();
    ASSERT_TRUE(bar);
    // Floating shrinks the window but does not lay out its chat controls again.
    EXPECT_EQ(main().rtbChat->geometry(), dockedTranscript);  // no layout for the short window
    const auto limits = mAPI::SizeRuleLimits(&main());
    ASSERT_TRUE(limits);
    // The shortened window may not be less than 8130 twips (542 px) high, and may not be wider
    // than it is now.
    EXPECT_EQ(limits->minimum.height(), Pixels(8130));
    EXPECT_EQ(limits->maximum.width(), main().width());

    // The user drags the lower edge a little: the window grows to its
    // minimum, and its own layout stays as it was while the bar floats.
    main().windowHandle()->resize(main().width() + 50, main().height() + 10);
    QTRY_COMPARE_WITH_TIMEOUT(main().height(), Pixels(8130), kWaitMs);
    EXPECT_EQ(main().width(), limits->minimum.width());
    EXPECT_EQ(main().rtbChat->geometry(), dockedTranscript);
    // The docked controls, though hidden by the bar's presence, still have a visible, non-empty
    // place inside the grown window.
    for (QWidget* docked : {static_cast<QWidget*>(main().rtbChat), static_cast<QWidget*>(main().lvwUsers)}) {
        EXPECT_TRUE(docked->isVisible());
        EXPECT_GT(docked->height(), 0);
        EXPECT_LT(docked->geometry().top(), main().centralWidget()->height());
    }
    say("only in the bar");
    EXPECT_FALSE(main().rtbChat->toPlainText().contains("only in the bar"));
    Snapshot(&main(), "wMain-floating-resized");
}

TEST_F(ChatBar, ListShowsNoColoursUntilTheyChangeAndItsMenuActsOnItsSelection)
{
    // The Host is coloured before the bar exists: the bar shows no colour for it, while the main
    // list does.
    session().players().SetColour(100000, colour::kArtist);
    wChatBar* bar = floatBar();
    ASSERT_TRUE(bar);
    QAbstractItemModel* shown = bar->lvwUsers->model();
    ASSERT_EQ(shown->rowCount(), 3);
    // Row 2 is Guest, whose score from the login list is 7.
    EXPECT_EQ(shown->index(2, 1).data().toString(), "7");
    EXPECT_TRUE(shown->index(0, 0).data(Qt::FontRole).value<QFont>().bold());
    EXPECT_FALSE(shown->index(2, 0).data(Qt::FontRole).value<QFont>().bold());
    EXPECT_FALSE(shown->index(0, 0).data(Qt::ForegroundRole).isValid());
    EXPECT_EQ(main().lvwUsers->model()->index(0, 0).data(Qt::ForegroundRole).value<QBrush>().color(), colour::kArtist);

    // A colour set while the bar is open reaches both lists.
    session().players().SetColour(100002, colour::kFoundWord);
    for (QTreeView* list : {bar->lvwUsers, main().lvwUsers})
        EXPECT_EQ(list->model()->index(2, 0).data(Qt::ForegroundRole).value<QBrush>().color(), colour::kFoundWord);

    // Right button released over the bar's list: the main window's menu,
    // acting on the entry selected in the bar.
    main().lvwUsers->setCurrentIndex(main().lvwUsers->model()->index(0, 0));
    bar->lvwUsers->setCurrentIndex(shown->index(2, 0));
    const QPoint row = bar->lvwUsers->visualRect(shown->index(2, 0)).center();
    QTest::mouseRelease(bar->lvwUsers->viewport(), Qt::RightButton, {}, row);
    EXPECT_TRUE(main().mUSERMENU->isVisible());
    main().mUSERMENU->close();
    main().mUSERINFORMATION->trigger();
    const auto asked = server.waitFor("USERINFO");
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->data, "100002");
}

TEST_F(ChatBar, ChatControlsOfBothWindowsAnswerTheMouseAlike)
{
    // The same checks run first on the docked main window, then on the floating bar.
    for (const bool floating : {false, true}) {
        SCOPED_TRACE(floating ? "chat bar" : "main window");
        QWidget* window = &main();
        QTextEdit* transcript = main().rtbChat;
        QLineEdit* input = main().txtChat;
        QTreeView* list = main().lvwUsers;
        if (floating) {
            wChatBar* bar = floatBar();
            ASSERT_TRUE(bar);
            window = bar;
            transcript = bar->rtbChat;
            input = bar->txtChat;
            list = bar->lvwUsers;
        }
        // A double-click on the transcript puts the caret in the chat input.
        list->setFocus();
        ASSERT_NE(window->focusWidget(), input);
        QTest::mouseDClick(transcript->viewport(), Qt::LeftButton);
        EXPECT_EQ(window->focusWidget(), input);

        // On the list, a double-click asks for the selected player's
        // information and the right button released opens the user menu.
        list->setCurrentIndex(list->model()->index(2, 0));
        const QPoint guest = list->visualRect(list->currentIndex()).center();
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, guest);
        const auto asked = server.waitFor("USERINFO");
        ASSERT_TRUE(asked);
        EXPECT_EQ(asked->data, "100002");
        QTest::mouseRelease(list->viewport(), Qt::RightButton, {}, guest);
        EXPECT_TRUE(main().mUSERMENU->isVisible());
        main().mUSERMENU->close();
    }
}

TEST_F(ChatBar, KeepOnTopIsToggledWhileFloatingAndKeptForTheNextTime)
{
    wChatBar* bar = floatBar();
    ASSERT_TRUE(bar);
    const QRect where = bar->geometry();
    // Unchecking keep-on-top clears the flag while the bar stays shown at the same place.
    EXPECT_TRUE(bar->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    main().mCHATBAR_KEEPONTOP->trigger();
    EXPECT_FALSE(bar->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->geometry(), where);
    // Docking and floating again keeps the unchecked choice, and the new bar is created without
    // the flag.
    main().mCHATBAR_FLOAT->trigger();  // dock, then float again: the choice stays
    EXPECT_FALSE(main().mCHATBAR_KEEPONTOP->isChecked());
    bar = floatBar();
    ASSERT_TRUE(bar);
    EXPECT_FALSE(bar->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    main().mCHATBAR_KEEPONTOP->trigger();
    EXPECT_TRUE(bar->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(bar->isVisible());
}

TEST_F(ChatBar, SitsBelowTheMainWindowOrAtTheScreensBottom)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    struct Case {
        const char* name;
        int mainTop;
        bool atBottom;
    } cases[] = {
        {"main window high up", 0, false},
        {"main window low", screen.height() - Pixels(6330) - Pixels(800) + 10, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        main().move(screen.left() + 30, c.mainTop);
        wChatBar* bar = floatBar();
        ASSERT_TRUE(bar);
        const QRect frame = main().frameGeometry();
        // In both cases the bar's frame lines up with the main window's frame on the left.
        EXPECT_EQ(bar->frameGeometry().left(), frame.left());
        EXPECT_EQ(bar->frameGeometry().top(),
                  c.atBottom ? screen.height() - bar->frameGeometry().height() : frame.top() + frame.height());
        // Closing the bar docks it, so the next case floats a new bar.
        bar->close();
    }
}

TEST_F(ChatBar, CloseBoxDocksAndTheMainWindowClosesTheBar)
{
    QPointer<wChatBar> bar = floatBar();
    ASSERT_TRUE(bar);
    say("kept");
    // The close box docks like the menu item: the action is unchecked, the floating state is
    // cleared, and the line said while floating is kept.
    bar->close();
    QTRY_VERIFY_WITH_TIMEOUT(bar.isNull(), kWaitMs);
    EXPECT_FALSE(main().mCHATBAR_FLOAT->isChecked());
    EXPECT_FALSE(main().mCHATBAR_KEEPONTOP->isEnabled());
    EXPECT_FALSE(session().chat().chatBarFloats());
    EXPECT_EQ(client.lastLine(), "<HOST>: kept");

    bar = floatBar();
    // Closing the main window also destroys a floating bar.
    main().close();
    QTRY_VERIFY_WITH_TIMEOUT(bar.isNull(), kWaitMs);
    EXPECT_FALSE(session().chat().chatBarFloats());
}

TEST_F(ChatBar, ClearWhileFloatingEmptiesOnlyTheHiddenTranscript)
{
    wChatBar* bar = floatBar();
    ASSERT_TRUE(bar);
    say("keep me");
    const QString shown = bar->rtbChat->toPlainText();
    // "/clear" typed in the bar empties only the hidden main transcript; docking then shows the
    // bar's lines again in the main window.
    type(bar->txtChat, "/clear");
    EXPECT_TRUE(main().rtbChat->toPlainText().isEmpty());
    EXPECT_EQ(bar->rtbChat->toPlainText(), shown);
    main().mCHATBAR_FLOAT->trigger();
    EXPECT_EQ(main().rtbChat->toPlainText(), shown);
}

TEST_F(ChatBar, LinesFromTheBarGoOutOnceAndShareTheRepeatGuard)
{
    wChatBar* bar = floatBar();
    ASSERT_TRUE(bar);
    played.clear();
    // A line typed in the bar is sent once and cleared from the input, and the bar plays no key
    // click.
    type(bar->txtChat, "hello");
    const auto said = server.waitFor("SAY");
    ASSERT_TRUE(said);
    EXPECT_EQ(said->data, "hello");
    EXPECT_TRUE(bar->txtChat->text().isEmpty());
    EXPECT_TRUE(played.isEmpty());  // the bar's input plays no key click

    // Its own recall slot: Up brings back the bar's line, not the main one's.
    QTest::keyClick(bar->txtChat, Qt::Key_Up);
    EXPECT_EQ(bar->txtChat->text(), "hello");
    bar->txtChat->clear();

    // Two more from the main input make three in a row; the fourth, from
    // the bar, is refused.
    main().txtChat->setEnabled(true);
    type(main().txtChat, "hello");
    type(main().txtChat, "hello");
    // This would be the fourth "hello" in a row counting both inputs, so it is refused with a
    // system line and not sent.
    type(bar->txtChat, "hello");
    Transcript& shown = session().chat().transcript();
    EXPECT_EQ(shown.lineText(shown.lineCount() - 1), "<SYSTEM>: You cannot send the same text more than 3 times in a row.");
    type(bar->txtChat, "different");
    // These two waits consume the two "hello"s from the main input; the bar's first one was
    // consumed above.
    ASSERT_TRUE(server.waitFor("SAY"));
    ASSERT_TRUE(server.waitFor("SAY"));
    const auto next = server.waitFor("SAY");
    ASSERT_TRUE(next);
    EXPECT_EQ(next->data, "different");
    int says = 0;
    for (const Frame& frame : server.frames)
        says += frame.command == "SAY";
    // Three "hello"s and "different" went out; the refused line did not.
    EXPECT_EQ(says, 4);
}

TEST_F(ChatBar, InputIsOffWhileThisPlayerDrawsAndOnAgainAtTheEndOfARoundOrGame)
{
    wChatBar* bar = floatBar();
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->txtChat->isEnabled());
    // Both the end of a round and the end of a game must turn the inputs back on.
    for (const QByteArray& end : {msg::Build(s2c::EndOfRound, {"apple"}), msg::Build(s2c::Winner, {"100000"})}) {
        // The trace names the message by its text before the first '\x02' byte.
        SCOPED_TRACE(end.left(end.indexOf('\x02')).constData());
        // 100001 is this client's player, so both inputs go off at once.
        session().room().SetArtist(100001); // this player draws
        EXPECT_FALSE(main().txtChat->isEnabled());
        EXPECT_FALSE(bar->txtChat->isEnabled());
        server.send(end);
        QTRY_VERIFY_WITH_TIMEOUT(bar->txtChat->isEnabled(), kWaitMs);
        EXPECT_TRUE(main().txtChat->isEnabled());
    }
}

} // namespace
