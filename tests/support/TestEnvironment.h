#pragma once
// Every test process sees the same environment however it is started (CTest,
// by hand, under a debugger): widgets draw offscreen, DV_BIN_DIR is the folder
// of the programs (beside the test binaries) and DV_SOURCE_DIR the source tree.

#include <QByteArray>
#include <QFileInfo>

namespace dv::test {

inline void PrepareEnvironment(const char* argv0)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("DV_BIN_DIR"))
        qputenv("DV_BIN_DIR", QFileInfo(QString::fromLocal8Bit(argv0)).absolutePath().toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("DV_SOURCE_DIR"))
        qputenv("DV_SOURCE_DIR", DV_SOURCE_DIR);
}

} // namespace dv::test
