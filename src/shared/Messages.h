#pragma once
// The catalogue of every command word in both directions: its fields in order
// and their cuts. Builders and parsers on both sides go through these entries,
// so a field's limit is written down exactly once.
//
//   c2s::  frames the client sends to the server
//   s2c::  frames the server sends to the client
//   draw:: the fourteen drawing codes (sent by the artist, relayed by the
//          server with the sender's id in front; see Drawing.h)

#include "shared/Frame.h"
#include "shared/Version.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <array>
#include <initializer_list>
#include <optional>
#include <string_view>

namespace dv::msg {

enum class Direction { ToServer, ToClient, Both };

// What the data of a frame holds.
enum class Payload {
    Fields, // the listed fields joined by byte 3
    Text,   // one text, the whole data: byte 3 inside it is just a byte
    Dash,   // no value: the data is "-"
    Empty,  // no value: the data is empty
    Groups, // the listed fields repeat as groups, a bounded number per frame
};

// A field kept whole by its receiver.
inline constexpr int kWhole = 0;
// As long as the field may be sent (its cut).
inline constexpr int kAsSent = -1;
// A number, a connection id or a flag as decimal text: "-2147483648" is the longest.
inline constexpr int kNumberText = 11;

struct FieldSpec {
    std::string_view name;
    int cut = 0;        // the sender sends at most this many bytes; 0: no limit
    int kept = kAsSent; // the receiver keeps at most this many bytes; kWhole: all of it
};

inline constexpr int kMaxFields = 7;

struct MessageSpec {
    std::string_view word;
    Direction direction;
    Payload payload;
    std::array<FieldSpec, kMaxFields> fields{};
    int fieldCount = 0;
    int dataCut = 0;        // the whole data is cut to this many bytes, sent and kept; 0 means uncut
    int groupsPerFrame = 0; // Payload::Groups only
    // The fields the receiver's handler reads; a frame with fewer is ignored.
    // Every listed field unless the entry says otherwise (a handler that
    // checks for itself, or reads only the first fields).
    int neededFields = 0;

    QByteArrayView wordView() const { return QByteArrayView(word.data(), qsizetype(word.size())); }
    constexpr MessageSpec needing(int count) const
    {
        MessageSpec spec = *this;
        spec.neededFields = count;
        return spec;
    }
};

namespace detail {
// What a receiver keeps of a field the entry leaves at kAsSent: the client
// keeps what the server may send, since it shows every field it reads; the
// server keeps what it gets, since it stores, relays or logs it and each
// of those has its own cut.
constexpr MessageSpec Make(std::string_view word, Direction direction, Payload payload,
                           std::initializer_list<FieldSpec> fields, int dataCut = 0,
                           int groupsPerFrame = 0)
{
    MessageSpec spec{word, direction, payload, {}, 0, dataCut, groupsPerFrame};
    for (FieldSpec field : fields) {
        if (field.kept == kAsSent)
            field.kept = direction == Direction::ToServer ? kWhole : field.cut;
        spec.fields[static_cast<std::size_t>(spec.fieldCount++)] = field;
    }
    spec.neededFields = payload == Payload::Fields || payload == Payload::Text ? spec.fieldCount : 0;
    return spec;
}
constexpr MessageSpec Fields(std::string_view word, Direction d, std::initializer_list<FieldSpec> f,
                             int dataCut = 0)
{
    return Make(word, d, Payload::Fields, f, dataCut);
}
constexpr MessageSpec Text(std::string_view word, Direction d, FieldSpec text)
{
    return Make(word, d, Payload::Text, {text});
}
constexpr MessageSpec Dash(std::string_view word, Direction d) { return Make(word, d, Payload::Dash, {}); }
} // namespace detail

// Each message is one entry of a list below, so the catalogue needs no
// second list of its entries. The fields a handler reads are named by the
// enum beside the entry, in the entry's order: fields[in::Join::nickname].

// ---- client to server -------------------------------------------------------
namespace c2s {
using detail::Dash;
using detail::Fields;
using detail::Text;
inline constexpr Direction D = Direction::ToServer;

// Every field of the user record is stored as received: the nickname whole,
// although every client of this version sends at most 20 bytes of it.
#define DV_C2S_MESSAGES(X)                                                                                   \
    X(Greeting, Text(kClientGreeting, D, {"version"}))                                                       \
    X(User, Fields("USER", D,                                                                                \
                   {{"nickname", 20, kWhole},                                                                \
                    {"away"},                                                                                \
                    {"age", 2},                                                                              \
                    {"gender", 10},                                                                          \
                    {"location", 64},                                                                        \
                    {"homepage", 1024},                                                                      \
                    {"quote", 1024}})                                                                        \
                .needing(0))                                                                                 \
    X(Pass, Text("PASS", D, {"password"}))                                                                   \
    X(UListReq, Dash("ULISTREQ", D))                                                                         \
    X(Say, Text("SAY", D, {"text", 512}))                                                                    \
    X(UserAction, Text("USERACTION", D, {"text", 256}))                                                      \
    X(Away, Text("AWAY", D, {"away"}))                                                                       \
    X(NickChg, Text("NICKCHG", D, {"nickname", 20, 30}))                                                     \
    X(Part, Text("PART", D, {"reason", 0, 100}))                                                             \
    X(Admin, Text("ADMIN", D, {"nickname"}))                                                                 \
    X(UserInfo, Text("USERINFO", D, {"id"}))                                                                 \
    X(Kick, Fields("KICK", D, {{"id"}, {"reason", 64}}))                                                     \
    X(Nop, Fields("NOP", D, {{"nop"}}))                                                                      \
    X(Pong, Dash("PONG", D))                                                                                 \
    X(NewInfo, Text("NEWINFO", D, {"note", 0, 60}))                                                          \
    X(Nick, Fields("NICK", D, {{"nickname"}})) /* no client sends it */                                      \
    X(GetWordLists, Dash("GETWORDLISTS", D))                                                                 \
    X(StartGame,                                                                                             \
      Fields("STARTGAME", D, {{"room"}, {"description"}, {"limit"}, {"rounds"}, {"lists"}}).needing(0))      \
    X(SkipWord, Dash("SKIPWORD", D))                                                                         \
    /* Beyond the original protocol (Extensions.h): the answer to "EXTOFFER". */                             \
    X(ExtAccept, Text("EXTACCEPT", D, {"extensions", 1024}))                                                 \
    /* Extension "choose": the number of the word the artist took, 1 for the first. */                       \
    X(ChooseWord, Text("CHOOSEWORD", D, {"choice"}))                                                         \
    /* Extension "times": the round length (seconds) and hints of the game this player starts next. */       \
    X(GameTimes, Fields("GAMETIMES", D, {{"seconds"}, {"hints"}}))

#define DV_DECLARE_MESSAGE(name, ...) inline constexpr MessageSpec name = __VA_ARGS__;
DV_C2S_MESSAGES(DV_DECLARE_MESSAGE)

namespace field {
struct User {
    enum : int { nickname, away, age, gender, location, homepage, quote };
};
struct Kick {
    enum : int { id, reason };
};
struct StartGame {
    enum : int { room, description, limit, rounds, lists };
};
struct GameTimes {
    enum : int { seconds, hints };
};
// The one field of a Text message.
inline constexpr int kText = 0;
} // namespace field

// The password a client of this version always sends.
inline constexpr char kNoPassword[] = "<none>";
} // namespace c2s

// ---- server to client -------------------------------------------------------
namespace s2c {
using detail::Dash;
using detail::Fields;
using detail::Text;
inline constexpr Direction D = Direction::ToClient;
inline constexpr int N = kNumberText;

// ULIST's nickname is cut to this before the "@" of the room admin goes in
// front, so the server cuts it and the entry does not.
inline constexpr int kListedNickname = 20;
// What a client keeps of texts the server sends uncut. Words come from the
// operator's lists and are shown whole as long as the hint could show them;
// a reason for leaving is at most 543 bytes (an operator's kick: its lead and
// 512 bytes of reason); a notice names a player and adds a reason or names
// word lists; a nickname is at most 30 bytes on a server that stores it
// whole from a client that sends at most 20 and changes it to at most 30.
inline constexpr int kWord = 100;
inline constexpr int kReason = 1024;
inline constexpr int kNotice = 1024;
inline constexpr int kNickname = 30;
// An artist is offered at most this many words to choose from; the client
// keeps that many words of the longest it shows.
inline constexpr int kMaxWordChoices = 5;
inline constexpr int kWordChoices = kMaxWordChoices * (kWord + 1);

// The client reads nothing of the greeting or of "OLDVERSION" but the word.
// "SERVERMSG", "KICKOP" and "SERVERQUIT" show the whole data, empty or not.
#define DV_S2C_MESSAGES(X)                                                                                   \
    X(Greeting, Fields(kServerGreeting, D, {{"version"}}).needing(0))                                        \
    X(OldVersion, Fields("OLDVERSION", D, {{"minimum"}}).needing(0))                                         \
    X(UserOk, Fields("USEROK", D, {{"id", 0, N}}))                                                           \
    X(PassOk,                                                                                                \
      Fields("PASSOK", D,                                                                                    \
             {{"motd", 2048}, {"server", 20}, {"word", 0, kWord}, {"round", 0, N}, {"rounds", 0, N}}))       \
    X(Join, Fields("JOIN", D, {{"id", 0, N}, {"nickname", 20}, {"away", 0, N}}))                             \
    /* Groups of id, nickname ("@" in front for the room admin), away flag, score. */                        \
    X(UList,                                                                                                 \
      detail::Make("ULIST", D, Payload::Groups,                                                              \
                   {{"id", 0, N}, {"nickname", 0, kListedNickname + 1}, {"away", 0, N}, {"score", 0, N}}, 0, \
                   10))                                                                                      \
    X(UListEnd, detail::Make("ULISTEND", D, Payload::Empty, {}))                                             \
    X(GameRunning, Fields("GAMERUNNING", D, {{"artist", 0, N}, {"hint", 100}}))                              \
    X(Say, Fields("SAY", D, {{"id", 0, N}, {"text", 512}}))                                                  \
    /* Relayed up to the chat limit: a client sends at most 256, and no peer */                              \
    /* may make every other player receive more than a chat line. */                                         \
    X(UserAction, Fields("USERACTION", D, {{"id", 0, N}, {"text", 512}}))                                    \
    X(Away, Fields("AWAY", D, {{"id", 0, N}, {"away", 0, N}}))                                               \
    X(NickChg, Fields("NICKCHG", D, {{"id", 0, N}, {"nickname", 20}}))                                       \
    X(InfoChg, Fields("INFOCHG", D, {{"id", 0, N}, {"note", 60}}))                                           \
    X(UserInfo, Fields("USERINFO", D,                                                                        \
                       {{"nickname", 0, kNickname},                                                          \
                        {"age", 0, N},                                                                       \
                        {"gender", 0, 10},                                                                   \
                        {"location", 0, 64},                                                                 \
                        {"homepage", 0, 1024},                                                               \
                        {"quote", 0, 1024}}))                                                                \
    /* The client names the new admin by its list entry, not by field 2. */                                  \
    X(Admin, Fields("ADMIN", D, {{"id", 0, N}, {"nickname", 0, kNickname}}).needing(1))                      \
    X(KickInfo, Fields("KICKINFO", D, {{"admin", 0, N}, {"kicked", 0, N}, {"reason", 0, 64}}))               \
    X(Part, Fields("PART", D, {{"id", 0, N}, {"reason", 0, kReason}}))                                       \
    X(NoWordLists, Dash("NOWORDLISTS", D))                                                                   \
    X(WordList, detail::Make("WORDLIST", D, Payload::Groups, {{"name"}}, 4096, 10))                          \
    X(WordListEnd, Dash("WORDLISTEND", D))                                                                   \
    X(GameIsBeingSetUp, Dash("GAMEISBEINGSETUP", D))                                                         \
    X(NewRound, Fields("NEWROUND", D, {{"round", 0, N}}))                                                    \
    X(NewArtist, Fields("NEWARTIST", D, {{"id", 0, N}}))                                                     \
    X(NewWord, Fields("NEWWORD", D, {{"word", 0, kWord}}))                                                   \
    X(Hint, Fields("HINT", D, {{"hint", 0, kWord}}))                                                         \
    X(WordFound, Fields("WORDFOUND", D, {{"slot", 0, N}, {"id", 0, N}}))                                     \
    X(PointsChg, Fields("POINTSCHG", D, {{"id", 0, N}, {"score", 0, N}}))                                    \
    X(WordSkipped, Fields("WORDSKIPPED", D, {{"word", 0, kWord}}))                                           \
    X(EndOfRound, Fields("ENDOFROUND", D, {{"word", 0, kWord}}))                                             \
    X(Winner, Fields("WINNER", D, {{"id", 0, N}}))                                                           \
    X(ResetScores, Dash("RESETSCORES", D))                                                                   \
    X(ServerMsg, Text("SERVERMSG", D, {"text", 512}))                                                        \
    X(Notice, Fields("NOTICE", D, {{"text", 0, kNotice}}))                                                   \
    X(KickOp, Text("KICKOP", D, {"reason", 512}))                                                            \
    X(ServerQuit, Text("SERVERQUIT", D, {"text", 0, 512}))                                                   \
    X(Ping, Dash("PING", D))                                                                                 \
    /* Beyond the original protocol (Extensions.h): what the server offers, after "PASSOK". */              \
    X(ExtOffer, Text("EXTOFFER", D, {"extensions", 1024}))                                                   \
    /* Extension "choose": to the artist, the seconds to choose in and the words, list-separated. */         \
    X(WordChoice, Fields("WORDCHOICE", D, {{"seconds", 0, N}, {"words", 0, kWordChoices}}))                  \
    /* Extension "choose": to the others, who is choosing and for how many seconds at most. */               \
    X(Choosing, Fields("CHOOSING", D, {{"artist", 0, N}, {"seconds", 0, N}}))                                \
    /* Extension "close": to a guesser alone, a wrong guess that was nearly right. */                        \
    X(CloseGuess, Text("CLOSEGUESS", D, {"guess", 512}))                                                     \
    /* Extension "times": milliseconds left in the round, with each new word and to a late joiner. */        \
    X(TimeLeft, Fields("TIMELEFT", D, {{"ms", 0, N}}))

DV_S2C_MESSAGES(DV_DECLARE_MESSAGE)
#undef DV_DECLARE_MESSAGE

namespace field {
struct UserOk {
    enum : int { id };
};
struct PassOk {
    enum : int { motd, server, word, round, rounds };
};
struct Join {
    enum : int { id, nickname, away };
};
struct UList {
    enum : int { id, nickname, away, score, count };
};
struct GameRunning {
    enum : int { artist, hint };
};
struct Say {
    enum : int { id, text };
};
struct UserAction {
    enum : int { id, text };
};
struct Away {
    enum : int { id, away };
};
struct NickChg {
    enum : int { id, nickname };
};
struct UserInfo {
    enum : int { nickname, age, gender, location, homepage, quote, count };
};
struct Admin {
    enum : int { id, nickname };
};
struct KickInfo {
    enum : int { admin, kicked, reason };
};
struct Part {
    enum : int { id, reason };
};
struct NewRound {
    enum : int { round };
};
struct NewArtist {
    enum : int { id };
};
struct NewWord {
    enum : int { word };
};
struct Hint {
    enum : int { hint };
};
struct WordFound {
    enum : int { slot, id };
};
struct PointsChg {
    enum : int { id, score };
};
struct WordSkipped {
    enum : int { word };
};
struct EndOfRound {
    enum : int { word };
};
struct Winner {
    enum : int { id };
};
struct Notice {
    enum : int { text };
};
struct WordChoice {
    enum : int { seconds, words };
};
struct Choosing {
    enum : int { artist, seconds };
};
struct TimeLeft {
    enum : int { ms };
};
// The one field of a Text message.
inline constexpr int kText = 0;
} // namespace field

// The bare, unframed text sent to a connection that greets twice.
inline constexpr char kRepeatedGreetingText[] = "You are not a Doodlevox client. Goodbye.";
} // namespace s2c

// ---- lookup and building ------------------------------------------------------

// Every entry of the catalogue, both directions and the drawing codes.
const QList<const MessageSpec*>& AllMessages();
// The entry for a command word in one direction (Both matches either), or null.
const MessageSpec* Find(QByteArrayView word, Direction direction);

// A whole frame for a message with Payload::Fields or Payload::Text; each
// value is cut to its field's cut, then the joined data to the message's data
// cut. The number of values must match the catalogue.
QByteArray Build(const MessageSpec& spec, std::initializer_list<QByteArrayView> values);
QByteArray Build(const MessageSpec& spec, const QList<QByteArray>& values);
// A whole frame for a message without a value ("-" or empty data).
QByteArray Build(const MessageSpec& spec);

// The frames of a grouped message (ULIST, WORDLIST): each item is one group of
// the catalogue's fields; groupsPerFrame items go in each frame, its data cut
// to the data cut. No items give no frames.
QList<QByteArray> BuildGroups(const MessageSpec& spec, const QList<QList<QByteArray>>& items);

// The same frames built group by group, each field written straight into its
// frame: a list of a full room is built once per login.
class GroupFrames {
public:
    explicit GroupFrames(const MessageSpec& spec);
    // One group: the catalogue's fields, in order.
    template <typename Fields>
    void add(const Fields& fields)
    {
        int index = 0;
        for (const auto& field : fields)
            addField(index++, field);
        endGroup();
    }
    void add(std::initializer_list<QByteArrayView> fields) { add<std::initializer_list<QByteArrayView>>(fields); }
    // The frames built, the last one closed however many groups it holds.
    QList<QByteArray> take();

private:
    void startFrame();
    void addField(int index, QByteArrayView value);
    void endGroup();
    void endFrame();

    const MessageSpec& m_spec;
    QList<QByteArray> m_frames;
    QByteArray m_frame;
    int m_groupsInFrame = 0;
};

// A value cut as a sender cuts that field.
QByteArray Cut(const MessageSpec& spec, int field, QByteArrayView value);

// The fields of received data, each cut to what the receiver keeps of it (a
// Text message's one field is the whole data), when it holds at least the
// fields its handler needs (neededFields; extra fields are kept uncut);
// nothing when one is missing. A message without a value has no fields.
std::optional<QList<QByteArray>> Parse(const MessageSpec& spec, QByteArrayView data);

// The list field of "STARTGAME": each name preceded by the list separator.
QByteArray EncodeNameList(const QList<QByteArray>& names);
// Its names; the field's first byte is the leading separator and is skipped,
// whatever it holds.
QList<QByteArray> DecodeNameList(QByteArrayView field);

} // namespace dv::msg
