#pragma once
// The tests that start the real server need the fixed game port. A port held
// by another program fails them, never skips them: run them in a network
// namespace of their own, as scripts/test.sh does (unshare -n).

#include "shared/Constants.h"

#include <QHostAddress>
#include <QTcpServer>
#include <gtest/gtest.h>

namespace dv::test {

inline ::testing::AssertionResult GamePortIsFree()
{
    QTcpServer probe;
    if (probe.listen(QHostAddress::LocalHost, kGamePort))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "port " << kGamePort
                                         << " is taken by another program on this machine; run the test in a "
                                            "network namespace of its own (unshare -n)";
}

} // namespace dv::test
