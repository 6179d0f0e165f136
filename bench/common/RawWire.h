#pragma once
// The wire protocol at the level of bytes, for the load generator and the
// reference relay: plain buffers and views, no Qt containers, so that neither
// program spends its time in allocation and the figures measure the server.

#include "shared/Frame.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dv::bench {

// A receive buffer cut into frames in place. Views handed out by next() stay
// valid until the next append(). Sockets are read into one scratch buffer
// shared by every connection and the arrival appended here, so an idle
// connection holds only its unterminated tail, not a whole read's worth.
class RawReader {
public:
    void append(std::string_view arrival);

    // The next whole frame, terminator removed.
    std::optional<std::string_view> next();
    // Bytes held after the last terminator handed out.
    std::size_t pending() const { return m_end - m_begin; }

private:
    std::vector<char> m_buffer;
    std::size_t m_begin = 0;
    std::size_t m_end = 0;
};

// The command word and the data of a frame.
struct RawFrame {
    std::string_view command;
    std::string_view data;
};
RawFrame CutFrame(std::string_view frame);

// The text before / after the first separator.
std::string_view Head(std::string_view text, char separator = kFieldSeparator);
std::string_view Tail(std::string_view text, char separator = kFieldSeparator);

// Fields joined by byte 3.
std::string JoinFields(std::initializer_list<std::string_view> fields);

// Appends command word, byte 2, data, byte 1.
void AppendFrame(std::string& out, std::string_view command, std::string_view data);

// Adds (EPOLL_CTL_ADD) or changes (EPOLL_CTL_MOD) a descriptor in an epoll
// set: readable always, writable when asked, with a tag to know it by.
void EpollWatch(int epoll, int operation, int fd, bool writable, std::uint64_t tag);

// Longest leading decimal prefix with an optional sign; none reads 0.
long long ReadNumber(std::string_view text);

} // namespace dv::bench
