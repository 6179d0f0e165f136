#pragma once
// The catalogue of every command word in both directions: its fields in order
// and their cuts. Builders and parsers on both sides go through these entries,
// so a field's limit is written down exactly once.
//
//   c2s::  frames the client sends to the server
//   s2c::  frames the server sends to the client
//   draw:: the fourteen drawing codes (sent by the artist, relayed by the
//          server with the sender's id in front; see Drawing.h)

#include "Frame.h"
#include "Version.h"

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
    Fields,  // the listed fields joined by byte 3
    Dash,    // no value: the data is "-"
    Empty,   // no value: the data is empty
    Groups,  // the listed fields repeat as groups, a bounded number per frame
};

struct FieldSpec {
    std::string_view name;
    int cut = 0;  // the field is cut to this many bytes; 0 means uncut
};

inline constexpr int kMaxFields = 7;

struct MessageSpec {
    std::string_view word;
    Direction direction;
    Payload payload;
    std::array<FieldSpec, kMaxFields> fields{};
    int fieldCount = 0;
    int dataCut = 0;        // the whole data is cut to this many bytes; 0 means uncut
    int groupsPerFrame = 0; // Payload::Groups only
    // The fields the receiver's handler reads; a frame with fewer is ignored.
    // Every listed field unless the entry says otherwise (a handler that
    // takes the whole data, or only the first fields).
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
constexpr MessageSpec Make(std::string_view word, Direction direction, Payload payload,
                           std::initializer_list<FieldSpec> fields, int dataCut = 0,
                           int groupsPerFrame = 0)
{
    MessageSpec spec{word, direction, payload, {}, 0, dataCut, groupsPerFrame};
    for (const FieldSpec& field : fields)
        spec.fields[static_cast<std::size_t>(spec.fieldCount++)] = field;
    spec.neededFields = payload == Payload::Fields ? spec.fieldCount : 0;
    return spec;
}
constexpr MessageSpec Fields(std::string_view word, Direction d, std::initializer_list<FieldSpec> f,
                             int dataCut = 0)
{
    return Make(word, d, Payload::Fields, f, dataCut);
}
constexpr MessageSpec Dash(std::string_view word, Direction d) { return Make(word, d, Payload::Dash, {}); }
} // namespace detail

// ---- client to server -------------------------------------------------------
namespace c2s {
using detail::Dash;
using detail::Fields;
inline constexpr Direction D = Direction::ToServer;

inline constexpr MessageSpec Greeting = Fields(kClientGreeting, D, {{"version"}});
inline constexpr MessageSpec User = Fields("USER", D, {{"nickname", 20}, {"away"}, {"age", 2}, {"gender", 10},
                                                       {"location", 64}, {"homepage", 1024}, {"quote", 1024}});
inline constexpr MessageSpec Pass = Fields("PASS", D, {{"password"}});
inline constexpr MessageSpec UListReq = Dash("ULISTREQ", D);
inline constexpr MessageSpec Say = Fields("SAY", D, {{"text", 512}});
inline constexpr MessageSpec UserAction = Fields("USERACTION", D, {{"text", 256}});
inline constexpr MessageSpec Away = Fields("AWAY", D, {{"away"}});
inline constexpr MessageSpec NickChg = Fields("NICKCHG", D, {{"nickname", 20}});
inline constexpr MessageSpec Part = Fields("PART", D, {{"reason"}});
inline constexpr MessageSpec Admin = Fields("ADMIN", D, {{"nickname"}});
inline constexpr MessageSpec UserInfo = Fields("USERINFO", D, {{"id"}});
inline constexpr MessageSpec Kick = Fields("KICK", D, {{"id"}, {"reason", 64}});
inline constexpr MessageSpec Nop = Fields("NOP", D, {{"nop"}});
inline constexpr MessageSpec Pong = Dash("PONG", D);
inline constexpr MessageSpec NewInfo = Fields("NEWINFO", D, {{"note"}});
inline constexpr MessageSpec Nick = Fields("NICK", D, {{"nickname"}});  // no client sends it
inline constexpr MessageSpec GetWordLists = Dash("GETWORDLISTS", D);
inline constexpr MessageSpec StartGame = Fields("STARTGAME", D, {{"room"}, {"description"}, {"limit"},
                                                                 {"rounds"}, {"lists"}});
inline constexpr MessageSpec SkipWord = Dash("SKIPWORD", D);

// The password a client of this version always sends.
inline constexpr char kNoPassword[] = "<none>";
} // namespace c2s

// ---- server to client -------------------------------------------------------
namespace s2c {
using detail::Dash;
using detail::Fields;
inline constexpr Direction D = Direction::ToClient;

// The client reads nothing of the greeting or of "OLDVERSION" but the word.
inline constexpr MessageSpec Greeting = Fields(kServerGreeting, D, {{"version"}}).needing(0);
inline constexpr MessageSpec OldVersion = Fields("OLDVERSION", D, {{"minimum"}}).needing(0);
inline constexpr MessageSpec UserOk = Fields("USEROK", D, {{"id"}});
inline constexpr MessageSpec PassOk = Fields("PASSOK", D, {{"motd", 2048}, {"server", 20}, {"word"},
                                                           {"round"}, {"rounds"}});
inline constexpr MessageSpec Join = Fields("JOIN", D, {{"id"}, {"nickname", 20}, {"away"}});
// Groups of id, nickname ("@" in front for the room admin), away flag, score.
// The nickname is cut to 20 before the "@" goes in front, so the builder cuts
// it and the catalogue does not.
inline constexpr MessageSpec UList = detail::Make("ULIST", D, Payload::Groups,
                                                  {{"id"}, {"nickname"}, {"away"}, {"score"}}, 0, 10);
inline constexpr MessageSpec UListEnd = detail::Make("ULISTEND", D, Payload::Empty, {});
inline constexpr MessageSpec GameRunning = Fields("GAMERUNNING", D, {{"artist"}, {"hint", 100}});
inline constexpr MessageSpec Say = Fields("SAY", D, {{"id"}, {"text", 512}});
// Relayed up to the chat limit: a client sends at most 256, and no peer may
// make every other player receive more than a chat line.
inline constexpr MessageSpec UserAction = Fields("USERACTION", D, {{"id"}, {"text", 512}});
inline constexpr MessageSpec Away = Fields("AWAY", D, {{"id"}, {"away"}});
inline constexpr MessageSpec NickChg = Fields("NICKCHG", D, {{"id"}, {"nickname", 20}});
inline constexpr MessageSpec InfoChg = Fields("INFOCHG", D, {{"id"}, {"note", 60}});
inline constexpr MessageSpec UserInfo = Fields("USERINFO", D, {{"nickname"}, {"age"}, {"gender"},
                                                               {"location"}, {"homepage"}, {"quote"}});
// The client names the new admin by its list entry, not by field 2.
inline constexpr MessageSpec Admin = Fields("ADMIN", D, {{"id"}, {"nickname"}}).needing(1);
inline constexpr MessageSpec KickInfo = Fields("KICKINFO", D, {{"admin"}, {"kicked"}, {"reason"}});
inline constexpr MessageSpec Part = Fields("PART", D, {{"id"}, {"reason"}});
inline constexpr MessageSpec NoWordLists = Dash("NOWORDLISTS", D);
inline constexpr MessageSpec WordList = detail::Make("WORDLIST", D, Payload::Groups, {{"name"}}, 4096, 10);
inline constexpr MessageSpec WordListEnd = Dash("WORDLISTEND", D);
inline constexpr MessageSpec GameIsBeingSetUp = Dash("GAMEISBEINGSETUP", D);
inline constexpr MessageSpec NewRound = Fields("NEWROUND", D, {{"round"}});
inline constexpr MessageSpec NewArtist = Fields("NEWARTIST", D, {{"id"}});
inline constexpr MessageSpec NewWord = Fields("NEWWORD", D, {{"word"}});
inline constexpr MessageSpec Hint = Fields("HINT", D, {{"hint"}});
inline constexpr MessageSpec WordFound = Fields("WORDFOUND", D, {{"slot"}, {"id"}});
inline constexpr MessageSpec PointsChg = Fields("POINTSCHG", D, {{"id"}, {"score"}});
inline constexpr MessageSpec WordSkipped = Fields("WORDSKIPPED", D, {{"word"}});
inline constexpr MessageSpec EndOfRound = Fields("ENDOFROUND", D, {{"word"}});
inline constexpr MessageSpec Winner = Fields("WINNER", D, {{"id"}});
inline constexpr MessageSpec ResetScores = Dash("RESETSCORES", D);
// These three show the whole data, empty or not.
inline constexpr MessageSpec ServerMsg = Fields("SERVERMSG", D, {{"text", 512}}).needing(0);
inline constexpr MessageSpec Notice = Fields("NOTICE", D, {{"text"}});
inline constexpr MessageSpec KickOp = Fields("KICKOP", D, {{"reason", 512}}).needing(0);
inline constexpr MessageSpec ServerQuit = Fields("SERVERQUIT", D, {{"text"}}).needing(0);
inline constexpr MessageSpec Ping = Dash("PING", D);

// A player's own "PART" reason is cut to this before it is relayed.
inline constexpr int kPartReasonCut = 100;
// The bare, unframed text sent to a connection that greets twice.
inline constexpr char kRepeatedGreetingText[] = "You are not a Doodlevox client. Goodbye.";
} // namespace s2c

// ---- lookup and building ------------------------------------------------------

// Every entry of the catalogue, both directions and the drawing codes.
const QList<const MessageSpec*>& AllMessages();
// The entry for a command word in one direction (Both matches either), or null.
const MessageSpec* Find(QByteArrayView word, Direction direction);

// A whole frame for a message with Payload::Fields; each value is cut to its
// field's cut, then the joined data to the message's data cut. The number of
// values must match the catalogue.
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

// The fields of received data when it holds at least the fields its handler
// needs (neededFields; extra fields are kept); nothing when one is missing.
std::optional<QList<QByteArray>> Parse(const MessageSpec& spec, QByteArrayView data);

} // namespace dv::msg
