// The soak: the headless server run for a long while with a full room and
// everything that tries to spoil it, to show that memory stays flat and that
// nothing honest is lost. Not part of the tests; bench/README.md says how to
// run it (inside a network namespace of its own: it uses port 2020 and the
// loopback addresses 127.0.0.1 to 127.0.0.4).
//
//   40 bots in one room (127.0.0.1, exempt), playing three-round games
//   without pause; the artist draws 30 numbered strokes a second.
//   Every few seconds one of the last ten bots drops (half with "PART") and
//   logs in again under its nickname.
//   One slow reader (127.0.0.4) takes 20 KB a second off its socket.
//   One flooder (127.0.0.2) sends chat and drawing as fast as it can.
//   One churner (127.0.0.3) connects, greets and closes, over and over.
//
// Checked: every stroke a steady bot (one that never drops) drew reached
// every other steady bot, whole and in order; no steady bot and not the slow
// reader was dropped; at each game's end every steady bot's scores, as its
// "POINTSCHG" frames left them, are the final scores in the server's log,
// and the winner holds the highest. Reported every 30 s and at the end: the
// server's resident memory and CPU time, and the size of its log.

#include "bot/Bot.h"
#include "shared/Constants.h"
#include "shared/Frame.h"
#include "shared/Messages.h"
#include "shared/Version.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

using dv::bot::Bot;

namespace {

constexpr int kBots = 40;
constexpr int kSteady = 30; // bots 0..29 never drop; 30..39 drop and return
constexpr int kStrokesPerSecond = 30;

// A raw loopback connection from its own address, logged in as a plain client.
class RawPeer : public QObject {
public:
    RawPeer(const QString& from, quint16 port, const QByteArray& nickname)
    {
        m_socket.bind(QHostAddress(from));
        connect(&m_socket, &QTcpSocket::connected, this, [this, nickname] {
            m_socket.write(dv::BuildFrame(dv::kClientGreeting, dv::VersionText()));
            m_socket.write(dv::msg::Build(dv::msg::c2s::User, {nickname, "1", "30", "Male", "-", "-", "-"}));
            m_socket.write(dv::msg::Build(dv::msg::c2s::Pass, {dv::msg::c2s::kNoPassword}));
            m_socket.write(dv::msg::Build(dv::msg::c2s::UListReq));
        });
        connect(&m_socket, &QTcpSocket::disconnected, this, [this] { closed = true; });
        m_socket.connectToHost(QHostAddress::LocalHost, port);
    }
    // Answers "PING" in whatever it has read.
    void take(const QByteArray& bytes)
    {
        bytesRead += bytes.size();
        m_buffer += bytes;
        qsizetype end;
        while ((end = m_buffer.indexOf(dv::kFrameTerminator)) >= 0) {
            if (m_buffer.startsWith("PING"))
                m_socket.write(dv::msg::Build(dv::msg::c2s::Pong));
            m_buffer.remove(0, end + 1);
        }
    }

    QTcpSocket m_socket;
    QByteArray m_buffer;
    qint64 bytesRead = 0;
    bool closed = false;
};

using Scores = std::map<qint64, qint64>; // by connection ID

struct Stats {
    long long strokesSent = 0;
    long long strokeErrors = 0; // a gap or a reorder seen by a steady bot
    long long gameEnds = 0;
    long long scoreMismatches = 0; // a bot's view of a game's end that is not the server's
    long long steadyDrops = 0;
    long long rejoins = 0;
    long long churned = 0;
};

// One bot and what it saw.
struct Player {
    std::unique_ptr<Bot> bot;
    QByteArray nickname;
    bool steady = false;
    bool leaving = false;          // we dropped it on purpose
    std::map<qint64, long long> lastSeq; // by drawing artist's id
    long long seq = 0;             // strokes this bot drew
    std::vector<Scores> gameEnds; // the scores it saw at each "WINNER"
};

// The server's log line at a game's end names every player with its ID and
// final score.
class ServerLog {
public:
    void take(const QByteArray& bytes)
    {
        size += bytes.size();
        m_partial += bytes;
        qsizetype end;
        while ((end = m_partial.indexOf('\n')) >= 0) {
            const QByteArray line = m_partial.left(end);
            m_partial.remove(0, end + 1);
            listening = listening || line.contains(kListening);
            const qsizetype at = line.indexOf(kGameOver);
            if (at < 0)
                continue;
            static const QRegularExpression entry(QStringLiteral("\\(ID (\\d+)\\) (-?\\d+)"));
            Scores scores;
            for (const QRegularExpressionMatch& m : entry.globalMatch(QString::fromUtf8(line.mid(at))))
                scores[m.captured(1).toLongLong()] = m.captured(2).toLongLong();
            gameEnds.push_back(std::move(scores));
        }
    }

    static constexpr char kGameOver[] = "The game is over. Final scores: ";
    static constexpr char kListening[] = "Master socket ready";
    qint64 size = 0;
    bool listening = false; // bots that came before would be refused
    std::vector<Scores> gameEnds;

private:
    QByteArray m_partial;
};

long long ProcValue(qint64 pid, const char* file, const QByteArray& key)
{
    QFile f(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(file)));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

double CpuSeconds(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray stat = f.readAll();
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    // utime and stime are fields 14 and 15 of the whole line, 12 and 13 after the name.
    return double(fields.value(11).toLongLong() + fields.value(12).toLongLong()) / 100.0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"server", "The server program.", "path", QDir(app.applicationDirPath()).filePath("Doodlevox_Server")});
    parser.addOption({"minutes", "How long to run (default 20).", "minutes", "20"});
    parser.process(app);
    const qint64 runMs = qint64(parser.value("minutes").toDouble() * 60000);
    const quint16 port = dv::kGamePort;

    // The server in a folder of its own, with the shipped word lists.
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("Data/Wordlists"));
    const QString shipped = QDir(app.applicationDirPath()).filePath("Data/Wordlists");
    for (const QFileInfo& list : QDir(shipped).entryInfoList(QDir::Files))
        QFile::copy(list.filePath(), dir.filePath("Data/Wordlists/" + list.fileName()));
    QFile::copy(parser.value("server"), dir.filePath("Doodlevox_Server"));
    QProcess server;
    server.setWorkingDirectory(dir.path());
    ServerLog log;
    QObject::connect(&server, &QProcess::readyReadStandardOutput, [&] { log.take(server.readAllStandardOutput()); });
    server.start(dir.filePath("Doodlevox_Server"), {"--headless"});
    if (!server.waitForStarted(10000)) {
        std::fprintf(stderr, "soak: the server did not start\n");
        return 2;
    }
    QElapsedTimer started;
    started.start();
    while (started.elapsed() < 10000 && !log.listening)
        app.processEvents(QEventLoop::WaitForMoreEvents, 100);
    const qint64 pid = server.processId();

    // The bots guess from the lists the games use.
    QList<QByteArray> guesses;
    for (const char* list : {"Animals.txt", "Food.txt"}) {
        QFile words(QDir(shipped).filePath(QLatin1String(list)));
        if (words.open(QIODevice::ReadOnly))
            for (const QByteArray& line : words.readAll().split('\n'))
                if (!line.trimmed().isEmpty() && line.trimmed() != "#")
                    guesses.append(line.trimmed());
    }

    Stats stats;
    std::vector<Player> players(kBots);
    std::function<void(int)> join = [&](int i) {
        Player& p = players[std::size_t(i)];
        dv::bot::Profile profile;
        profile.nickname = p.nickname;
        p.bot = std::make_unique<Bot>(profile, std::uint32_t(i + 1));
        p.leaving = false;
        p.lastSeq.clear();
        Bot* bot = p.bot.get();
        p.bot->session().setGuessing(guesses, 2000);
        QObject::connect(bot, &Bot::drawReceived, [&, i](const dv::DrawCommand& command) {
            Player& me = players[std::size_t(i)];
            const long long seq = command.intValue(0);
            auto [it, fresh] = me.lastSeq.try_emplace(command.senderId, seq);
            if (!fresh) {
                if (me.steady && seq != it->second + 1)
                    ++stats.strokeErrors;
                it->second = seq;
            }
        });
        QObject::connect(bot, &Bot::frameReceived, [&, i](const QByteArray& command, const QByteArray& data) {
            Player& me = players[std::size_t(i)];
            if (command != "WINNER" || !me.steady)
                return;
            // Each steady bot notes the scores as it saw them at each game's end.
            Scores scores;
            for (const auto& entry : me.bot->session().players())
                scores[entry.id] = entry.score;
            const qint64 winner = data.toLongLong();
            for (const auto& entry : scores) {
                if (entry.second > scores[winner])
                    ++stats.scoreMismatches;
            }
            me.gameEnds.push_back(std::move(scores));
        });
        QObject::connect(bot, &Bot::disconnected, [&, i] {
            if (!players[std::size_t(i)].leaving)
                ++stats.steadyDrops; // a bot we did not drop: the server closed it
        });
        p.bot->connectTo("127.0.0.1", port);
    };
    auto loggedIn = [&](int count) {
        for (int i = 0; i < count; ++i)
            if (!players[std::size_t(i)].bot->isLoggedIn())
                return false;
        return true;
    };
    // The steady bots first, so that they hold the lowest slots: the artist
    // is the lowest slot that has not drawn, and the bots that come back
    // (half of them as new players, who have not) would otherwise take every
    // turn and no stroke would be checked.
    for (int i = 0; i < kBots; ++i) {
        players[std::size_t(i)].nickname = "Bot" + QByteArray::number(i);
        players[std::size_t(i)].steady = i < kSteady;
    }
    for (const auto& [from, to] : {std::pair{0, kSteady}, std::pair{kSteady, kBots}}) {
        for (int i = from; i < to; ++i)
            join(i);
        while (!loggedIn(to) && started.elapsed() < 30000)
            app.processEvents(QEventLoop::WaitForMoreEvents, 100);
    }
    players[0].bot->session().startGame(3, {"Animals", "Food"});

    // The artist's numbered strokes.
    QTimer strokes;
    QObject::connect(&strokes, &QTimer::timeout, [&] {
        for (Player& p : players) {
            dv::bot::BotSession& s = p.bot->session();
            if (p.steady && s.isLoggedIn() && s.roundOpen() && s.artistId() == s.connectionId()) {
                p.bot->draw({dv::DrawCode::FH, {double(p.seq++), 10, 20, 30}});
                ++stats.strokesSent;
            }
        }
    });
    strokes.start(1000 / kStrokesPerSecond);

    // A bot of the last ten drops and comes back, every few seconds.
    QTimer rejoins;
    QObject::connect(&rejoins, &QTimer::timeout, [&] {
        const int i = kSteady + QRandomGenerator::global()->bounded(kBots - kSteady);
        Player& p = players[std::size_t(i)];
        if (!p.bot->isLoggedIn())
            return;
        p.leaving = true;
        if (QRandomGenerator::global()->bounded(2) == 0) {
            p.bot->part("brb");
            QTimer::singleShot(200, [&, i] { players[std::size_t(i)].bot->disconnectFromServer(); });
        } else {
            p.bot->disconnectFromServer();
        }
        QTimer::singleShot(1000, [&, i] {
            ++stats.rejoins;
            join(i);
        });
    });
    rejoins.start(4000);

    // The slow reader.
    RawPeer slow("127.0.0.4", port, "Slowpoke");
    slow.m_socket.setReadBufferSize(400);
    QTimer slowReads;
    QObject::connect(&slowReads, &QTimer::timeout, [&] { slow.take(slow.m_socket.read(400)); });
    slowReads.start(20); // 20 KB a second

    // The flooder: chat and drawing, whenever its socket has room.
    RawPeer flooder("127.0.0.2", port, "Flood");
    QByteArray flood;
    for (int n = 0; n < 200; ++n) {
        flood += dv::BuildFrame("FH", QByteArray::number(n) + "\x03" "1\x03" "2\x03" + QByteArray(200, '9'));
        flood += dv::BuildFrame("SAY", "spam " + QByteArray::number(n));
    }
    QObject::connect(&flooder.m_socket, &QTcpSocket::readyRead, [&] { flooder.take(flooder.m_socket.readAll()); });
    QTimer floods;
    QObject::connect(&floods, &QTimer::timeout, [&] {
        if (flooder.m_socket.state() == QAbstractSocket::ConnectedState && flooder.m_socket.bytesToWrite() < 65536)
            flooder.m_socket.write(flood);
    });
    floods.start(10);

    // The churner: connect, greet, close.
    std::unique_ptr<QTcpSocket> churn;
    QTimer churns;
    QObject::connect(&churns, &QTimer::timeout, [&] {
        churn = std::make_unique<QTcpSocket>();
        churn->bind(QHostAddress("127.0.0.3"));
        QTcpSocket* socket = churn.get();
        QObject::connect(socket, &QTcpSocket::connected, [socket, &stats] {
            socket->write(dv::BuildFrame(dv::kClientGreeting, dv::VersionText()));
            socket->flush();
            socket->abort();
            ++stats.churned;
        });
        socket->connectToHost(QHostAddress::LocalHost, port);
    });
    churns.start(5);

    // Every steady bot saw each game end with the server's final scores.
    // A game is compared once all of them and the server's log have it; at
    // the last report one the bots saw and the log never told counts against.
    std::size_t gamesCompared = 0;
    auto compareGames = [&](bool last) {
        std::size_t seen = players[0].gameEnds.size();
        for (int j = 1; j < kSteady; ++j)
            seen = std::min(seen, players[std::size_t(j)].gameEnds.size());
        for (; gamesCompared < std::min(seen, log.gameEnds.size()); ++gamesCompared) {
            ++stats.gameEnds;
            for (int j = 0; j < kSteady; ++j) {
                if (players[std::size_t(j)].gameEnds[gamesCompared] != log.gameEnds[gamesCompared])
                    ++stats.scoreMismatches;
            }
        }
        if (last && seen > log.gameEnds.size())
            stats.scoreMismatches += qint64(seen - log.gameEnds.size());
    };

    // The report.
    std::printf("minute  rss_kib  cpu_s  log_bytes  strokes  stroke_errors  games  score_mismatches  "
                "steady_drops  rejoins  slow_reader  churned\n");
    auto report = [&](bool last) {
        compareGames(last);
        std::printf("%6.1f  %7lld  %5.1f  %9lld  %7lld  %13lld  %5lld  %16lld  %12lld  %7lld  %11s  %7lld\n",
                    double(started.elapsed()) / 60000, ProcValue(pid, "status", "VmRSS:"), CpuSeconds(pid),
                    log.size, stats.strokesSent, stats.strokeErrors, stats.gameEnds, stats.scoreMismatches,
                    stats.steadyDrops, stats.rejoins, slow.closed ? "dropped" : "connected", stats.churned);
        std::fflush(stdout);
    };
    QTimer reports;
    QObject::connect(&reports, &QTimer::timeout, [&] { report(false); });
    reports.start(30000);
    QTimer::singleShot(runMs, &app, &QCoreApplication::quit);
    app.exec();
    // What the server logged of a game that ended in the last moment.
    server.waitForReadyRead(2000);
    log.take(server.readAllStandardOutput());
    report(true);
    server.terminate();
    server.waitForFinished(10000);
    // A run in which no steady bot drew checked no stroke at all.
    const bool ok = stats.strokesSent > 0 && stats.strokeErrors == 0 && stats.scoreMismatches == 0 &&
                    stats.steadyDrops == 0 && !slow.closed;
    std::printf("%s\n", ok ? "soak: everything held" : "soak: FAILED (see the columns above)");
    return ok ? 0 : 1;
}
