#pragma once
// Extensions beyond the original protocol, offered and never assumed. After
// "PASSOK" our server sends "EXTOFFER" with what it offers; a client that
// understands the word answers once with "EXTACCEPT", naming what it
// supports of the offer. An extension is used only when both named it; a
// program that knows neither word ignores both, as it ignores every word it
// does not know.
//
// Either list holds entries separated by the list separator (byte 4), each
// a name or a name, "=" and a value. Names a side does not know are passed
// over, so a later extension costs an older peer nothing.
//
// Adding an extension: a line in DV_EXTENSIONS, what the server offers with
// it (ServerCore::extensionOffer), what a client answers (ClientSession::
// HandleExtOffer), and its section in docs/PROTOCOL-EXTENSIONS.md.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <bitset>
#include <cstddef>
#include <initializer_list>
#include <optional>

namespace dv::ext {

// Name and purpose of each extension.
#define DV_EXTENSIONS(X)                                                                             \
    X(Rejoin, "rejoin") /* a token that gives a dropped player its standing back */                  \
    X(WordChoice, "choose") /* the artist picks the round's word from several */                     \
    X(CloseGuess, "close") /* a guesser is told privately that a guess was nearly right */           \
    X(RoundTimes, "times") /* a game's round length and hints set up; the time left with each word */

enum class Extension {
#define DV_EXTENSION_ENUM(name, word) name,
    DV_EXTENSIONS(DV_EXTENSION_ENUM)
#undef DV_EXTENSION_ENUM
};

#define DV_EXTENSION_ONE(name, word) 1,
inline constexpr std::size_t kCount = std::initializer_list<int>{DV_EXTENSIONS(DV_EXTENSION_ONE)}.size();
#undef DV_EXTENSION_ONE

// The extensions in use on one connection: offered and named in the answer.
class Set {
public:
    bool has(Extension extension) const { return m_bits.test(std::size_t(extension)); }
    void add(Extension extension) { m_bits.set(std::size_t(extension)); }
    void clear() { m_bits.reset(); }

private:
    std::bitset<kCount> m_bits;
};

// A value is at most this long; a longer one is cut.
inline constexpr qsizetype kMaxValue = 64;

QByteArrayView Name(Extension extension);
std::optional<Extension> Find(QByteArrayView name);

struct Entry {
    Extension extension;
    QByteArray value; // may be empty
    bool operator==(const Entry&) const = default;
};
using Entries = QList<Entry>;

QByteArray Encode(const Entries& entries);
// Entries of known names, each name once (the first counts).
Entries Decode(QByteArrayView list);
// The entry for this extension, or null.
const Entry* FindEntry(const Entries& entries, Extension extension);

} // namespace dv::ext
