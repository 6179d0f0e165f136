// The game beyond the original protocol on a session without a socket, in
// virtual time: the answer to the server's offer, the artist's word choice,
// who is choosing, near misses, the setup's times and the round's countdown;
// and a server of the original protocol, which is sent nothing new.

#include "SessionFakes.h"

#include "client/core/GameExtras.h"
#include "shared/Messages.h"

#include <gtest/gtest.h>

using namespace dv;
using namespace dv::client;
using namespace dv::client::testing;
namespace s2c = dv::msg::s2c;

namespace {

const QByteArray kAllOffered = "rejoin=0123\x04" "choose=3\x04" "close\x04" "times=60,2";

// Logged in as Painter into a room with Host and Guest, on a server that
// offered `offer` (none: a server of the original protocol).
class Extras : public ::testing::Test, public SessionFixture {
protected:
    void enter(const std::optional<QByteArray>& offer)
    {
        logIn(kMe);
        if (offer)
            feed(msg::Build(s2c::ExtOffer, {*offer}));
        listRoomOfThree();
    }
    GameExtras& extras() { return session.extras(); }
    int lines() { return session.chat().transcript().lineCount(); }
};

TEST_F(Extras, TheOfferIsAnsweredWithWhatTheClientSupportsOfIt)
{
    const struct {
        QByteArray offer;
        QByteArray answer;
        std::optional<GameTimes> times;
    } cases[] = {
        {kAllOffered, "rejoin\x04" "choose\x04" "close\x04" "times", GameTimes{60, 2}},
        {"close\x04later=1", "close", std::nullopt},
        {"", "", std::nullopt},
        {"times=500,9", "times", GameTimes{240, 3}},  // held to the setup's ranges
        {"times=5,-1", "times", GameTimes{30, 0}},
        {"times", "times", GameTimes{80, 3}},         // no figures: today's round
        {"times=45", "times", GameTimes{80, 3}},
    };
    for (const auto& c : cases) {
        enter(std::nullopt);
        feed(msg::Build(s2c::ExtOffer, {c.offer}));
        ASSERT_EQ(transport.sentFrames().size(), 1) << c.offer.constData();
        EXPECT_EQ(transport.sentFrames()[0].command, "EXTACCEPT");
        EXPECT_EQ(transport.sentFrames()[0].data, c.answer) << c.offer.constData();
        EXPECT_EQ(extras().offeredTimes(), c.times) << c.offer.constData();
        // What a connection named ends with it.
        session.OnClose();
        EXPECT_FALSE(extras().offeredTimes());
        EXPECT_FALSE(extras().uses(ext::Extension::CloseGuess));
    }
}

TEST_F(Extras, TheArtistPicksOneWordWithinTheSecondsAndTheChoiceEndsWithTheWord)
{
    enter(kAllOffered);
    feed(msg::Build(s2c::NewRound, {"2"}));
    feed(msg::Build(s2c::NewArtist, {QByteArray::number(kMe)}));
    const int changes = view.changes;
    feed(msg::Build(s2c::WordChoice, {"15", "Cat\x04" "Dog\x04" "Cow"}));
    EXPECT_EQ(extras().wordChoices(), (QList<QByteArray>{"Cat", "Dog", "Cow"}));
    EXPECT_EQ(extras().choiceSecondsLeft(), 15);
    EXPECT_GT(view.changes, changes);
    transport.sent.clear();  // the new artist's tool reset
    clock.advance(4500);
    EXPECT_EQ(extras().choiceSecondsLeft(), 11);  // rounded up

    extras().ChooseWord(1);
    extras().ChooseWord(0);  // one pick only
    ASSERT_EQ(transport.sentFrames().size(), 1);
    EXPECT_EQ(transport.sentFrames()[0].command, "CHOOSEWORD");
    EXPECT_EQ(transport.sentFrames()[0].data, "2");
    EXPECT_TRUE(extras().choiceSent());
    EXPECT_EQ(extras().wordChoices().size(), 3);  // until the server sets the word

    feed(msg::Build(s2c::NewWord, {"Dog"}));
    EXPECT_TRUE(extras().wordChoices().isEmpty());
    EXPECT_EQ(extras().choiceSecondsLeft(), -1);
    EXPECT_FALSE(extras().choiceSent());
    EXPECT_EQ(session.labels().labWord, "Dog");
}

TEST_F(Extras, AChoiceLeftAloneCountsToTheEndAndTheServersWordEndsIt)
{
    enter(kAllOffered);
    feed(msg::Build(s2c::NewArtist, {QByteArray::number(kMe)}));
    feed(msg::Build(s2c::WordChoice, {"15", "Cat\x04" "Dog"}));
    transport.sent.clear();  // the new artist's tool reset
    clock.advance(14999);
    EXPECT_EQ(extras().choiceSecondsLeft(), 1);
    clock.advance(1);
    EXPECT_EQ(extras().choiceSecondsLeft(), -1);
    EXPECT_EQ(extras().wordChoices().size(), 2);
    EXPECT_TRUE(transport.sent.isEmpty());  // the server takes the first itself
    feed(msg::Build(s2c::NewWord, {"Cat"}));
    EXPECT_TRUE(extras().wordChoices().isEmpty());
}

TEST_F(Extras, TheWordsOfAChoiceAreHeldToWhatTheClientKeeps)
{
    enter(kAllOffered);
    feed(msg::Build(s2c::WordChoice, {"15", "\x04\x04"}));
    EXPECT_TRUE(extras().wordChoices().isEmpty());
    EXPECT_EQ(extras().choiceSecondsLeft(), -1);
    feed(msg::Build(s2c::WordChoice, {"15", "A\x04" "B\x04\x04" "C\x04" "D\x04" "E\x04" "F\x04" "G"}));
    EXPECT_EQ(extras().wordChoices(), (QList<QByteArray>{"A", "B", "C", "D", "E"}));
    feed(msg::Build(s2c::WordChoice, {"15", QByteArray(150, 'w') + "\x04" "B"}));
    EXPECT_EQ(extras().wordChoices(), (QList<QByteArray>{QByteArray(100, 'w'), "B"}));
    // A new artist ends any choice.
    feed(msg::Build(s2c::NewArtist, {QByteArray::number(kHost)}));
    EXPECT_TRUE(extras().wordChoices().isEmpty());
}

TEST_F(Extras, OthersReadWhoIsChoosingAndAGuesserItsNearMiss)
{
    enter(kAllOffered);
    feed(msg::Build(s2c::Choosing, {QByteArray::number(kHost), "15"}));
    EXPECT_EQ(lastLine(), "<SYSTEM>: Host is choosing a word...");
    const int before = lines();
    feed(msg::Build(s2c::Choosing, {"123456", "15"}));  // nobody in the room
    EXPECT_EQ(lines(), before);

    feed(msg::Build(s2c::CloseGuess, {"hipo"}));
    EXPECT_EQ(lastLine(), "<SYSTEM>: 'hipo' is close!");
}

TEST_F(Extras, TheRoundCountsDownFromTheServersTimeEachWholeSecond)
{
    enter(kAllOffered);
    feed(msg::Build(s2c::NewArtist, {QByteArray::number(kHost)}));
    EXPECT_EQ(extras().secondsLeft(), -1);
    feed(msg::Build(s2c::TimeLeft, {"79500"}));
    EXPECT_EQ(extras().secondsLeft(), 80);
    int changes = view.changes;
    clock.advance(500);
    EXPECT_EQ(extras().secondsLeft(), 79);
    EXPECT_EQ(view.changes, changes + 1);
    changes = view.changes;
    clock.advance(60000);
    EXPECT_EQ(extras().secondsLeft(), 19);
    EXPECT_EQ(view.changes, changes + 60);  // once a second, not more
    // A late figure from the server counts, not the one counted down.
    feed(msg::Build(s2c::TimeLeft, {"30000"}));
    EXPECT_EQ(extras().secondsLeft(), 30);
    clock.advance(30000);
    EXPECT_EQ(extras().secondsLeft(), -1);  // stops at the end
    EXPECT_EQ(clock.nextDueIn(), -1);
}

TEST_F(Extras, TheCountdownStopsWithTheRound)
{
    const struct {
        const char* what;
        QByteArray frame;
        bool stops;
    } cases[] = {
        {"end of round", msg::Build(s2c::EndOfRound, {"Spade"}), true},
        {"word skipped", msg::Build(s2c::WordSkipped, {"Spade"}), true},
        {"winner", msg::Build(s2c::Winner, {QByteArray::number(kGuest)}), true},
        {"new round", msg::Build(s2c::NewRound, {"3"}), true},
        {"the artist leaves", msg::Build(s2c::Part, {QByteArray::number(kHost), "bye"}), true},
        {"another player leaves", msg::Build(s2c::Part, {QByteArray::number(kGuest), "bye"}), false},
        {"a hint", msg::Build(s2c::Hint, {"S"}), false},
    };
    for (const auto& c : cases) {
        enter(kAllOffered);
        feed(msg::Build(s2c::NewArtist, {QByteArray::number(kHost)}));
        feed(msg::Build(s2c::TimeLeft, {"50000"}));
        feed(c.frame);
        EXPECT_EQ(extras().secondsLeft(), c.stops ? -1 : 50) << c.what;
        session.OnClose();
        EXPECT_EQ(extras().secondsLeft(), -1) << c.what;
    }
}

TEST_F(Extras, TheSetupsTimesGoOutHeldToTheirRangesOnlyWhenOffered)
{
    enter(kAllOffered);
    extras().SendGameTimes({100, 2});
    extras().SendGameTimes({10, 7});
    const QList<Frame> sent = transport.sentFrames();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].command, "GAMETIMES");
    EXPECT_EQ(sent[0].fields(), (QList<QByteArray>{"100", "2"}));
    EXPECT_EQ(sent[1].fields(), (QList<QByteArray>{"30", "3"}));

    session.OnClose();
    enter("close");
    extras().SendGameTimes({100, 2});
    EXPECT_TRUE(transport.sent.isEmpty());
}

// Our client on a server of the original protocol: no offer, so nothing new
// goes out, and words it never asked for change nothing.
TEST_F(Extras, AServerOfTheOriginalProtocolIsSentNothingNewAndPlaysAsBefore)
{
    enter(std::nullopt);
    EXPECT_FALSE(extras().offeredTimes());
    feed(msg::Build(s2c::NewRound, {"2"}));
    feed(msg::Build(s2c::NewArtist, {QByteArray::number(kMe)}));
    const int before = lines();
    feed(msg::Build(s2c::WordChoice, {"15", "Cat\x04" "Dog"}));
    feed(msg::Build(s2c::Choosing, {QByteArray::number(kHost), "15"}));
    feed(msg::Build(s2c::CloseGuess, {"hipo"}));
    feed(msg::Build(s2c::TimeLeft, {"50000"}));
    EXPECT_EQ(lines(), before);
    EXPECT_TRUE(extras().wordChoices().isEmpty());
    EXPECT_EQ(extras().secondsLeft(), -1);
    extras().ChooseWord(0);
    extras().SendGameTimes({100, 2});
    feed(msg::Build(s2c::NewWord, {"Kite"}));
    EXPECT_EQ(session.labels().labWord, "Kite");
    EXPECT_EQ(session.controls().gameButtonCaption, "Skip Word!");
    for (const char* word : {"EXTACCEPT", "CHOOSEWORD", "GAMETIMES"})
        EXPECT_FALSE(transport.sentWords().contains(word)) << word;
}

} // namespace
