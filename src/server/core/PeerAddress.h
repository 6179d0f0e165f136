#pragma once
// A peer's address as the limits see it. Addresses are compared as numbers,
// not as text: an IPv4 peer that reaches a dual-stack listener shows as
// "::ffff:10.0.0.5" and is the same peer as "10.0.0.5". One IPv6 host
// usually holds a whole /64, so the limits count IPv6 peers by a network
// prefix (AddressKey) rather than by their exact address.

#include <QString>
#include <QStringView>
#include <array>
#include <cstdint>
#include <optional>

namespace dv {

class PeerAddress {
public:
    // "10.0.0.5", "::1", "fe80::1%eth0", "::ffff:10.0.0.5"; nothing for a
    // name or anything else that is not an address.
    static std::optional<PeerAddress> Parse(QStringView text);

    bool isIPv4() const; // also an IPv4 address in its IPv6-mapped form
    // Whether the first `bits` bits match; for IPv4 the bits count from the
    // IPv4 address, so a /8 means what it means for IPv4.
    bool sharesPrefix(const PeerAddress& other, int bits) const;
    // The address with every bit past the prefix cleared, in the same counting.
    PeerAddress masked(int bits) const;
    QString toString() const;

    friend bool operator==(const PeerAddress&, const PeerAddress&) = default;

private:
    int bitOffset() const { return isIPv4() ? 96 : 0; }
    std::array<std::uint8_t, 16> m_bytes{}; // IPv4 as ::ffff:a.b.c.d
};

// An address or a network ("127.0.0.0/8", "2001:db8::/32").
struct AddressRange {
    PeerAddress network;
    int prefixBits = 128;

    static std::optional<AddressRange> Parse(QStringView text);
    bool contains(const PeerAddress& address) const;
};

// What the per-address limits count by: the IPv4 address itself, or the
// IPv6 address cut to its first ipv6PrefixBits bits ("2001:db8:1:2::/64").
// Text that is not an address stands for itself.
QString AddressKey(const QString& peerAddress, int ipv6PrefixBits);

} // namespace dv
