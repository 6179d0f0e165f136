/*
 * Parses peer address text into one 16-byte form, with IPv4 kept as an IPv4-mapped IPv6 address,
 * so both families compare as plain bytes. Masking and prefix checks count IPv4 bits from the IPv4
 * part through bitOffset. AddressRange builds on Parse and sharesPrefix, and AddressKey turns a
 * peer's text into the key the limits count by.
 */
#include "server/core/PeerAddress.h"

#include <arpa/inet.h>

#include <algorithm>

namespace dv {

namespace {
// The first 12 bytes of an IPv4-mapped address; isIPv4 looks only at these.
constexpr std::array<std::uint8_t, 12> kMappedPrefix = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
} // namespace

std::optional<PeerAddress> PeerAddress::Parse(QStringView text)
{
    // A zone ("%eth0") names the interface, not the peer.
    const qsizetype zone = text.indexOf(QLatin1Char('%'));
    const QByteArray latin = (zone < 0 ? text : text.first(zone)).toLatin1();
    PeerAddress address;
    std::array<std::uint8_t, 4> v4{};
    if (inet_pton(AF_INET, latin.constData(), v4.data()) == 1) {
        std::copy(kMappedPrefix.begin(), kMappedPrefix.end(), address.m_bytes.begin());
        std::copy(v4.begin(), v4.end(), address.m_bytes.begin() + 12);
        return address;
    }
    if (inet_pton(AF_INET6, latin.constData(), address.m_bytes.data()) == 1)
        return address;
    return std::nullopt;
}

bool PeerAddress::isIPv4() const
{
    return std::equal(kMappedPrefix.begin(), kMappedPrefix.end(), m_bytes.begin());
}

PeerAddress PeerAddress::masked(int bits) const
{
    PeerAddress result = *this;
    // Example: an IPv4 /8 keeps 96 + 8 = 104 bits. Bytes 0 to 12 keep all bits, and bytes 13 to 15
    // get mask 0xff00 >> 0, which is 0 as a byte. With 3 bits in a byte, the mask is 0xe0.
    const int keep = std::clamp(bitOffset() + bits, 0, 128);
    for (int i = 0; i < 16; ++i) {
        const int bitsHere = std::clamp(keep - i * 8, 0, 8);
        result.m_bytes[std::size_t(i)] &= std::uint8_t(0xff00u >> bitsHere);
    }
    return result;
}

bool PeerAddress::sharesPrefix(const PeerAddress& other, int bits) const
{
    // The family is compared first, so a range never contains an address of the other family.
    return isIPv4() == other.isIPv4() && masked(bits) == other.masked(bits);
}

QString PeerAddress::toString() const
{
    char text[INET6_ADDRSTRLEN] = {};
    if (isIPv4())
        inet_ntop(AF_INET, m_bytes.data() + 12, text, sizeof text);
    else
        inet_ntop(AF_INET6, m_bytes.data(), text, sizeof text);
    return QString::fromLatin1(text);
}

std::optional<AddressRange> AddressRange::Parse(QStringView text)
{
    const qsizetype slash = text.indexOf(QLatin1Char('/'));
    const std::optional<PeerAddress> address = PeerAddress::Parse(slash < 0 ? text : text.first(slash));
    if (!address)
        return std::nullopt;
    const int width = address->isIPv4() ? 32 : 128;
    if (slash < 0)
        return AddressRange{*address, width};
    bool ok = false;
    const int bits = text.sliced(slash + 1).toInt(&ok);
    if (!ok || bits < 0 || bits > width)
        return std::nullopt;
    return AddressRange{*address, bits};
}

bool AddressRange::contains(const PeerAddress& address) const
{
    return network.sharesPrefix(address, prefixBits);
}

QString AddressKey(const QString& peerAddress, int ipv6PrefixBits)
{
    const std::optional<PeerAddress> address = PeerAddress::Parse(peerAddress);
    // Text that does not parse is returned unchanged.
    if (!address)
        return peerAddress;
    if (address->isIPv4())
        return address->toString();
    // Example: "2001:db8:1:2:3:4:5:6" with 64 bits gives "2001:db8:1:2::/64".
    return address->masked(ipv6PrefixBits).toString() + QLatin1Char('/') + QString::number(ipv6PrefixBits);
}

} // namespace dv
