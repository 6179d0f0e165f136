#pragma once
// The real Doodlevox_Server program, started for each test on the game port
// and killed after it. The tests run in a network namespace of their own, so
// the fixed port is theirs.

#include "ClientTestKit.h"
#include "GamePort.h"
#include "shared/Constants.h"
#include "client/ui/wSetupGame.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>

namespace dv::client::testing {

class RealServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The programs sit beside the tests unless DV_BIN_DIR says otherwise.
        QString binDir = qEnvironmentVariable("DV_BIN_DIR");
        if (binDir.isEmpty())
            binDir = QCoreApplication::applicationDirPath();
        const QString program = QDir(binDir).filePath(QStringLiteral("Doodlevox_Server"));
        ASSERT_TRUE(QFile::exists(program)) << "Doodlevox_Server is not built (looked for " << program.toStdString()
                                            << ")";
        ASSERT_TRUE(dv::test::GamePortIsFree());
        m_server.setWorkingDirectory(QFileInfo(program).absolutePath());
        m_server.setProcessChannelMode(QProcess::MergedChannels);
        m_server.start(program, {});
        ASSERT_TRUE(m_server.waitForStarted(kWaitMs));
        // The server listens once its start-up has run.
        const bool listening = QTest::qWaitFor(
            [] {
                QTcpSocket knock;
                knock.connectToHost(QHostAddress::LocalHost, kGamePort);
                return knock.waitForConnected(200);
            },
            10000);
        ASSERT_TRUE(listening) << "the server did not listen: " << m_server.readAll().toStdString();
    }

    void TearDown() override
    {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.kill();
            m_server.waitForFinished(kWaitMs);
        }
    }

    QProcess m_server;
};

// Logs the client into the room of the real server; true once it is in.
inline bool EnterRoom(TestClient& client)
{
    client.session().ConnectToServer("127.0.0.1");
    return QTest::qWaitFor([&] { return client.session().phase() == ConnectionPhase::InRoom; }, kWaitMs);
}

// Opens the host's setup dialog and fills it for a game of this many rounds
// with every shipped word list, leaving Start Game to the caller; nothing
// when the dialog or its word lists do not come.
inline wSetupGame* FillGameSetup(wMain& host, const char* rounds)
{
    QTest::mouseClick(host.cmdStartGameSkipGo, Qt::LeftButton);
    wSetupGame* setup = host.setupGameWindow();
    if (!setup || !QTest::qWaitFor([&] { return setup->cmdStartGame->isEnabled(); }, kWaitMs))
        return nullptr;
    for (int row = 0; row < setup->lvwWordlist->topLevelItemCount(); ++row)
        setup->lvwWordlist->topLevelItem(row)->setCheckState(0, Qt::Checked);
    setup->txtTotalRounds->clear();
    QTest::keyClicks(setup->txtTotalRounds, rounds);
    return setup;
}

} // namespace dv::client::testing
