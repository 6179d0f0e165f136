#pragma once
// While one lives, the process can open no descriptor (an accept fails with
// "Too many open files"): its limit is lowered to the lowest free one. The
// limit comes back when it goes.

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace dv::test {

class NoDescriptorsLeft {
public:
    NoDescriptorsLeft()
    {
        const int lowestFree = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (lowestFree < 0)
            return;
        ::close(lowestFree);
        if (::getrlimit(RLIMIT_NOFILE, &m_saved) != 0)
            return;
        rlimit exhausted = m_saved;
        exhausted.rlim_cur = rlim_t(lowestFree);
        m_active = ::setrlimit(RLIMIT_NOFILE, &exhausted) == 0;
    }
    ~NoDescriptorsLeft()
    {
        if (m_active)
            ::setrlimit(RLIMIT_NOFILE, &m_saved);
    }
    NoDescriptorsLeft(const NoDescriptorsLeft&) = delete;
    NoDescriptorsLeft& operator=(const NoDescriptorsLeft&) = delete;

    bool active() const { return m_active; }

private:
    rlimit m_saved{};
    bool m_active = false;
};

} // namespace dv::test
