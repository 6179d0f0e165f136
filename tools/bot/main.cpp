// doodlevox_bot: one or more headless players for a Doodlevox server.
//
//   doodlevox_bot --host 127.0.0.1 --port 2020 --nick Robo --bots 3
//                 --draw-rate 30 --chat "hello" --chat-interval 5000
//                 --guess-file Data/Wordlists/Animals.txt --seconds 60
//                 --start-game Animals,Food --rounds 5
//
// Each bot logs in, answers "PING", and prints what happens to it.

#include "bot/Bot.h"
#include "shared/Constants.h"
#include "shared/Text.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Returns an empty list if the file cannot be opened. Each line is trimmed and blank lines are
// skipped. A longer line comes back over several reads, and each piece is taken as a word.
QList<QByteArray> ReadWords(const QString& path)
{
    QList<QByteArray> words;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return words;
    // Word lists are small; the bound keeps a wrong path from eating memory.
    constexpr int kMaxWords = 10000;
    while (!file.atEnd() && words.size() < kMaxWords) {
        const QByteArray word = file.readLine(1024).trimmed();
        if (!word.isEmpty())
            words.append(word);
    }
    return words;
}

void Print(const QByteArray& nickname, const QByteArray& text)
{
    std::printf("[%s] %s\n", nickname.constData(), text.constData());
    // Output is flushed at once so it shows in order even when piped.
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("doodlevox_bot");

    QCommandLineParser parser;
    parser.setApplicationDescription("Headless Doodlevox players for tests and load.");
    parser.addHelpOption();
    const QCommandLineOption host("host", "Server address.", "address", "127.0.0.1");
    const QCommandLineOption port("port", "Server port.", "port", QString::number(dv::kGamePort));
    const QCommandLineOption nick("nick", "Nickname (a number is added when there are several bots).", "name",
                                  "Bot");
    const QCommandLineOption bots("bots", "How many bots to run.", "count", "1");
    const QCommandLineOption drawRate("draw-rate", "Random-stroke frames per second (0: none).", "fps", "0");
    const QCommandLineOption drawAlways("draw-always", "Draw all the time, not only while artist.");
    const QCommandLineOption chat("chat", "A line to say now and then.", "text");
    const QCommandLineOption chatInterval("chat-interval", "Milliseconds between chat lines.", "ms", "5000");
    const QCommandLineOption guessFile("guess-file", "Word list to guess from while a round is open.",
                                       "path");
    const QCommandLineOption guessInterval("guess-interval", "Milliseconds between guesses.", "ms", "3000");
    const QCommandLineOption seconds("seconds", "Stop after this many seconds (0: run until killed).", "s",
                                     "0");
    const QCommandLineOption quiet("quiet", "Print only logins and disconnections.");
    const QCommandLineOption startGame("start-game",
                                       "The first bot starts a game with these word lists once it is in.",
                                       "List,List,...");
    const QCommandLineOption rounds("rounds", "Rounds of the game --start-game starts.", "n", "10");
    parser.addOptions({host, port, nick, bots, drawRate, drawAlways, chat, chatInterval, guessFile,
                       guessInterval, seconds, quiet, startGame, rounds});
    parser.process(app);

    // Anything that is not a number reads as 0 and is raised to one bot; the count is capped at
    // 1000.
    const int count = std::clamp(parser.value(bots).toInt(), 1, 1000);
    const QList<QByteArray> guesses =
        parser.isSet(guessFile) ? ReadWords(parser.value(guessFile)) : QList<QByteArray>();
    const bool verbose = !parser.isSet(quiet);

    std::vector<std::unique_ptr<dv::bot::Bot>> running;
    for (int i = 0; i < count; ++i) {
        dv::bot::Profile profile;
        profile.nickname = dv::ToWire(parser.value(nick));
        // With --nick Robo and three bots the names are Robo1, Robo2 and Robo3; a single bot keeps
        // the name as given.
        if (count > 1)
            profile.nickname += QByteArray::number(i + 1);
        // Each bot gets its own seed, i + 1, so a run repeats the same strokes and guesses.
        auto bot = std::make_unique<dv::bot::Bot>(profile, std::uint32_t(i + 1));
        dv::bot::Bot* b = bot.get();
        const QByteArray name = profile.nickname;
        // Each connection uses the bot as context, so it ends when the bot is destroyed.
        QObject::connect(b, &dv::bot::Bot::loggedIn, b,
                         [name](qint64 id) { Print(name, "logged in as " + QByteArray::number(id)); });
        // Only the first bot starts a game, and it asks again each time it logs in.
        if (i == 0 && parser.isSet(startGame)) {
            // "Animals,Food" gives two list names.
            const QList<QByteArray> lists = dv::ToWire(parser.value(startGame)).split(',');
            // The round count is at least 1.
            const int roundCount = std::max(1, parser.value(rounds).toInt());
            QObject::connect(b, &dv::bot::Bot::loggedIn, b,
                             [b, lists, roundCount] { b->session().startGame(roundCount, lists); });
        }
        QObject::connect(b, &dv::bot::Bot::refused, b,
                         [name](const QByteArray& why) { Print(name, "refused: " + why); });
        QObject::connect(b, &dv::bot::Bot::disconnected, b, [name] { Print(name, "disconnected"); });
        if (verbose) {
            QObject::connect(b, &dv::bot::Bot::chatReceived, b, [name](qint64 id, const QByteArray& text) {
                Print(name, QByteArray::number(id) + " says: " + text);
            });
            // The game as this bot sees it; the secret word only reaches the artist.
            QObject::connect(b, &dv::bot::Bot::frameReceived, b,
                             [name](const QByteArray& command, const QByteArray& data) {
                                 // A static list, built once and shared by every bot's lambda;
                                 // only these words are printed.
                                 static const QList<QByteArray> kGameWords = {
                                     "NEWARTIST", "NEWWORD",     "NEWROUND",    "HINT",      "WORDFOUND",
                                     "POINTSCHG", "WORDSKIPPED", "ENDOFROUND", "WINNER",    "NOTICE"};
                                 if (kGameWords.contains(command))
                                     Print(name, command + ' ' + QByteArray(data).replace('\x03', ' '));
                             });
        }
        // Without --draw-always a bot draws only while it is the artist; the default rate of 0
        // draws nothing.
        b->session().setDrawing(parser.value(drawRate).toInt(),
                                parser.isSet(drawAlways) ? dv::bot::BotSession::DrawWhen::Always
                                                         : dv::bot::BotSession::DrawWhen::WhenArtist);
        // All bots guess from the same list at the same interval; an empty list means no guessing.
        b->session().setGuessing(guesses, parser.value(guessInterval).toInt());
        if (parser.isSet(chat)) {
            // The timer is a child of the bot and is freed with it. Lines said before login are
            // dropped by the session.
            auto* timer = new QTimer(b);
            const QByteArray line = dv::ToWire(parser.value(chat));
            QObject::connect(timer, &QTimer::timeout, b, [b, line] { b->say(line); });
            // Chat lines are at least 100 ms apart.
            timer->start(std::max(100, parser.value(chatInterval).toInt()));
        }
        // Connecting is asynchronous; every bot is started before the event loop runs.
        b->connectTo(parser.value(host), quint16(parser.value(port).toUInt()));
        // The vector keeps each bot alive until main returns.
        running.push_back(std::move(bot));
    }

    // A limit of 0 or less sets no timer, so the bots run until the process is killed.
    if (const int limit = parser.value(seconds).toInt(); limit > 0)
        QTimer::singleShot(limit * 1000, &app, &QCoreApplication::quit);
    return app.exec();
}
