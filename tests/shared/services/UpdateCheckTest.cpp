/*
 * Exercises dv::UpdateCheck against HttpResponder, a loopback host that answers one request with
 * fixed bytes. RunCheck points a check at a port, starts it, waits for its single finished signal
 * and folds whichever of upToDate, newVersionAvailable or failed fired into an Outcome. The cases
 * cover how the published number compares with the check's own, the exact request sent, a port
 * given in the host setting, refusal, silence, oversized answers, one check at a time and reuse of
 * one check object. The last test drives OfferDownload with recorded dialogs and a stub opener.
 */
#include "HttpResponder.h"
#include "RecordingDialogs.h"
#include "shared/services/UpdateCheck.h"
#include "shared/services/mShellExe.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

using dv::test::HttpResponder;
using dv::test::HttpResponse;

// The check's own version; the cases place published numbers just below it, equal to it and above
// it.
constexpr std::int64_t kOwnVersion = 99305;

struct Outcome {
    // kind records which outcome signal fired; published stays -1 for a failure, and errorCode is
    // set only for one.
    QString kind; // "current", "newer", "failed"
    std::int64_t published = -1;
    int errorCode = 0;
};

Outcome RunCheck(dv::UpdateCheck& check, quint16 port)
{
    Outcome outcome;
    // The lambdas are tied to this local context, so their connections end when RunCheck returns;
    // without that, a later RunCheck on the same check would also write into this outcome after it
    // is gone.
    QObject context;
    QObject::connect(&check, &dv::UpdateCheck::upToDate, &context, [&](std::int64_t n) {
        outcome = {"current", n, 0};
    });
    QObject::connect(&check, &dv::UpdateCheck::newVersionAvailable, &context, [&](std::int64_t n) {
        outcome = {"newer", n, 0};
    });
    QObject::connect(&check, &dv::UpdateCheck::failed, &context, [&](int code, const QString&) {
        outcome = {"failed", -1, code};
    });
    QSignalSpy finished(&check, &dv::UpdateCheck::finished);
    check.setHost("http://127.0.0.1", port);
    EXPECT_TRUE(check.start());
    // Ten seconds bounds the wait; finished must fire exactly once per start, and the check must
    // no longer report running afterwards.
    EXPECT_TRUE(finished.wait(10000));
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(check.isRunning());
    return outcome;
}

TEST(UpdateCheck, ComparesThePublishedNumberWithItsOwn)
{
    struct Case {
        const char* name;
        QByteArray response;
        QString kind;
        std::int64_t published;
    } cases[] = {
        {"equal is current", HttpResponse("99305\r\n"), "current", 99305},
        {"older is current", HttpResponse("99304"), "current", 99304},
        {"newer asks", HttpResponse("100000"), "newer", 100000},
        {"headers only", HttpResponse(""), "current", 0},
        {"text body", HttpResponse("no version here"), "current", 0},
        {"no blank line", "HTTP/1.1 200 OK\r\n", "current", 0},
    };
    // An answer with no number, or with no body at all, yields published 0, which is reported as
    // current rather than as a failure.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpResponder responder(c.response);
        dv::UpdateCheck check(dv::kServerUpdatePath, kOwnVersion);
        const Outcome outcome = RunCheck(check, responder.port());
        EXPECT_EQ(outcome.kind, c.kind);
        EXPECT_EQ(outcome.published, c.published);
    }
}

TEST(UpdateCheck, SendsThePlainRequest)
{
    HttpResponder responder(HttpResponse("1"));
    dv::UpdateCheck check(dv::kClientUpdatePath, kOwnVersion);
    QSignalSpy connected(&check, &dv::UpdateCheck::connected);
    RunCheck(check, responder.port());
    EXPECT_EQ(connected.count(), 1);
    // The whole request is compared byte for byte, so any added or reordered header line fails the
    // test.
    EXPECT_EQ(responder.request, "GET /quillhaus/!updates/doodlevox/doodlevox_client.txt HTTP/1.1\r\n"
                                 "Host: 127.0.0.1\r\n"
                                 "Connection: close\r\n"
                                 "Accept: */*\r\n"
                                 "\r\n");
}

TEST(UpdateCheck, AHostSettingMayNameItsPort)
{
    HttpResponder responder(HttpResponse("100000"));
    dv::UpdateCheck check(dv::kServerUpdatePath, kOwnVersion);
    QSignalSpy finished(&check, &dv::UpdateCheck::finished);
    QSignalSpy newer(&check, &dv::UpdateCheck::newVersionAvailable);
    // A port written into the host setting replaces the default and is echoed in the Host header;
    // a host with no port falls back to 80.
    check.setHost(QStringLiteral("http://127.0.0.1:%1").arg(responder.port()));
    EXPECT_EQ(check.port(), responder.port());
    ASSERT_TRUE(check.start());
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(newer.count(), 1);
    EXPECT_TRUE(responder.request.contains(
        QStringLiteral("\r\nHost: 127.0.0.1:%1\r\n").arg(responder.port()).toLatin1()));

    check.setHost("updates.example.test");
    EXPECT_EQ(check.port(), 80);
}

TEST(UpdateCheck, RefusedConnectionIsReportedAndALaterCheckStartsAfresh)
{
    // Listening on port 0 gets a free ephemeral port; destroying the probe at the end of the block
    // leaves that port unbound, so a connection to it is refused.
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    dv::UpdateCheck check(dv::kServerUpdatePath, kOwnVersion);
    QSignalSpy connected(&check, &dv::UpdateCheck::connected);
    const Outcome refused = RunCheck(check, closedPort);
    EXPECT_EQ(refused.kind, "failed");
    EXPECT_EQ(refused.errorCode, int(QAbstractSocket::ConnectionRefusedError));
    // A refused connection never emits connected; the same check object must then start and finish
    // a second check normally.
    EXPECT_EQ(connected.count(), 0);

    HttpResponder responder(HttpResponse("100000"));
    EXPECT_EQ(RunCheck(check, responder.port()).kind, "newer");
}

TEST(UpdateCheck, EachCheckReadsOnlyItsOwnAnswer)
{
    dv::UpdateCheck check(dv::kServerUpdatePath, kOwnVersion);
    HttpResponder first(HttpResponse("100000"));
    EXPECT_EQ(RunCheck(check, first.port()).kind, "newer");
    // The second answer has an empty body, so published 0 shows that nothing from the first
    // check's answer carried over.
    HttpResponder second(HttpResponse(""));
    const Outcome again = RunCheck(check, second.port());
    EXPECT_EQ(again.kind, "current");
    EXPECT_EQ(again.published, 0);
}

TEST(UpdateCheck, AnEndlessAnswerIsCutAtTheBound)
{
    // Headers that never end: the check stops reading at the bound and ends.
    HttpResponder responder("HTTP/1.1 200 OK\r\n" + QByteArray(200 * 1024, 'x'));
    dv::UpdateCheck check(dv::kServerUpdatePath, kOwnVersion);
    EXPECT_EQ(RunCheck(check, responder.port()).kind, "current");
}

TEST(UpdateCheck, AHostThatNeverAnswersEndsTheCheck)
{
    QTcpServer silent; // accepts, reads nothing, says nothing
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    dv::UpdateCheck check(dv::kServerUpdatePath, kOwnVersion);
    // Fifty milliseconds keeps the test short; the silent server never answers, so the check ends
    // with the socket timeout error code.
    check.setTimeoutMs(50);
    const Outcome outcome = RunCheck(check, silent.serverPort());
    EXPECT_EQ(outcome.kind, "failed");
    EXPECT_EQ(outcome.errorCode, int(QAbstractSocket::SocketTimeoutError));
}

TEST(UpdateCheck, OnlyOneCheckAtATime)
{
    HttpResponder responder(HttpResponse("1"));
    dv::UpdateCheck check(dv::kServerUpdatePath, kOwnVersion);
    QSignalSpy finished(&check, &dv::UpdateCheck::finished);
    check.setHost("127.0.0.1", responder.port());
    EXPECT_TRUE(check.start());
    // A second start while the first check is running is refused and adds no second finished
    // signal.
    EXPECT_FALSE(check.start());
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(finished.count(), 1);
}

TEST(UpdateCheck, PublishedVersionReadsTheBody)
{
    // Worked cases: the number is read from the body after the blank line and stops at its line
    // end; with no number 0 comes back, and with no blank line the digits in the text are read.
    EXPECT_EQ(dv::UpdateCheck::PublishedVersion("H\r\n\r\n100000\r\nmore"), 100000);
    EXPECT_EQ(dv::UpdateCheck::PublishedVersion("H\r\n\r\n"), 0);
    EXPECT_EQ(dv::UpdateCheck::PublishedVersion("abc123"), 123);
    EXPECT_EQ(dv::UpdateCheck::PublishedVersion(""), 0);
}

TEST(OfferDownload, YesMinimisesAndOpensTheDownloadPage)
{
    QWidget mainWindow;
    mainWindow.show();
    QStringList opened;
    dv::mShellExe::SetOpenerForTesting([&](const QUrl& url) {
        opened << url.toString();
        return true;
    });
    dv::test::RecordingDialogs dialogs;
    // One queued yes answer; the box title and text are checked, then the opener must receive the
    // download address once and the main window must be minimised.
    dialogs.yesNo = {true};
    dv::OfferDownload(&mainWindow, "There is an updated Doodlevox server available for download!",
                      "http://example.test/quillhaus/prods/downloads/index.html", "not set", dialogs);
    ASSERT_EQ(dialogs.boxes.size(), 1);
    EXPECT_EQ(dialogs.boxes[0].title, "New version available..");
    EXPECT_EQ(dialogs.boxes[0].text, "There is an updated Doodlevox server available for download!\r\n"
                                     "Would you like to be taken to the download page?");
    EXPECT_EQ(opened, QStringList{"http://example.test/quillhaus/prods/downloads/index.html"});
    EXPECT_TRUE(mainWindow.isMinimized());

    dialogs.yesNo.clear();
    // With no answer queued, the opener list stays at a single entry.
    dv::OfferDownload(&mainWindow, "x", "http://example.test/", "not set", dialogs);
    EXPECT_EQ(opened.size(), 1);
    // Passing nullptr removes the stub before the next test runs.
    dv::mShellExe::SetOpenerForTesting(nullptr);
}

} // namespace
