/*
 * Splits the byte stream of the wire protocol into frames and builds outgoing ones, on plain
 * buffers. RawReader collects arrivals and hands out each terminated frame as a view into its own
 * buffer. CutFrame, Head and Tail cut those views further without copying. JoinFields and
 * AppendFrame write outgoing frames into a caller's string.
 */
#include "RawWire.h"

#include "shared/Numbers.h"

#include <cstring>
#include <sys/epoll.h>

namespace dv::bench {

void RawReader::append(std::string_view arrival)
{
    // Compacting moves the unread tail to the front, which is why earlier views go stale here;
    // e.g. begin 10 and end 14 leave four bytes at 0..3 and end 4.
    if (m_begin > 0) {
        std::memmove(m_buffer.data(), m_buffer.data() + m_begin, m_end - m_begin);
        m_end -= m_begin;
        m_begin = 0;
    }
    if (m_buffer.size() < m_end + arrival.size())
        m_buffer.resize(m_end + arrival.size());
    std::memcpy(m_buffer.data() + m_end, arrival.data(), arrival.size());
    m_end += arrival.size();
}

std::optional<std::string_view> RawReader::next()
{
    const char* start = m_buffer.data() + m_begin;
    const void* at = std::memchr(start, kFrameTerminator, m_end - m_begin);
    if (!at)
        return std::nullopt;
    const std::size_t length = static_cast<std::size_t>(static_cast<const char*>(at) - start);
    // Steps past the terminator; once everything is consumed both indices return to zero, so the
    // next append needs no memmove.
    m_begin += length + 1;
    if (m_begin == m_end)
        m_begin = m_end = 0;
    return std::string_view(start, length);
}

RawFrame CutFrame(std::string_view frame)
{
    return {Head(frame, kCommandSeparator), Tail(frame, kCommandSeparator)};
}

std::string_view Head(std::string_view text, char separator)
{
    const std::size_t at = text.find(separator);
    return at == std::string_view::npos ? text : text.substr(0, at);
}

std::string_view Tail(std::string_view text, char separator)
{
    const std::size_t at = text.find(separator);
    // With no separator the tail is empty rather than the whole text, so a frame without data cuts
    // into its command word and empty data.
    return at == std::string_view::npos ? std::string_view() : text.substr(at + 1);
}

std::string JoinFields(std::initializer_list<std::string_view> fields)
{
    std::string joined;
    bool first = true;
    for (std::string_view field : fields) {
        if (!first)
            joined.append(1, kFieldSeparator);
        joined.append(field);
        first = false;
    }
    return joined;
}

void AppendFrame(std::string& out, std::string_view command, std::string_view data)
{
    out.append(command).append(1, kCommandSeparator).append(data).append(1, kFrameTerminator);
}

void EpollWatch(int epoll, int operation, int fd, bool writable, std::uint64_t tag)
{
    epoll_event event{};
    event.events = EPOLLIN | (writable ? EPOLLOUT : 0u);
    event.data.u64 = tag;
    epoll_ctl(epoll, operation, fd, &event);
}

long long ReadNumber(std::string_view text)
{
    return ReadInteger(QByteArrayView(text.data(), qsizetype(text.size())));
}

} // namespace dv::bench
