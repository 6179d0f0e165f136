#pragma once
// Every test process sees the same environment however it is started (CTest,
// by hand, under a debugger): widgets draw offscreen, DV_BIN_DIR is the folder
// of the programs (beside the test binaries) and DV_SOURCE_DIR the source tree.
// The home and configuration folders are empty ones of the process's own, so
// no test reads or writes the settings of whoever runs it; the programs the
// tests start inherit them.

#include <QByteArray>
#include <QFileInfo>
#include <QTemporaryDir>

namespace dv::test {

inline void PrepareEnvironment(const char* argv0)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("DV_BIN_DIR"))
        qputenv("DV_BIN_DIR", QFileInfo(QString::fromLocal8Bit(argv0)).absolutePath().toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("DV_SOURCE_DIR"))
        qputenv("DV_SOURCE_DIR", DV_SOURCE_DIR);

    static QTemporaryDir home;
    if (!home.isValid())
        qFatal("no temporary folder for the tests' home");
    qputenv("HOME", home.path().toLocal8Bit());
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        qunsetenv(name);
}

} // namespace dv::test
