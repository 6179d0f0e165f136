// The server browser's settings work on a long history: loading the Recent
// list and "Remove server" (rewriting the list from its remaining rows), on a
// Client.ini that also holds the profile, the window metrics and favourites.
// Only ServerBook's public routines are used, so the same file builds against
// an older tree and bench/settings/compare.sh can time both in one run.

#include "client/core/ServerBook.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using dv::client::ServerBook;
using dv::client::ServerEntry;

QList<ServerEntry> Servers(int count)
{
    QList<ServerEntry> rows;
    for (int i = 1; i <= count; ++i)
        rows.append({"10.0." + QByteArray::number(i / 250) + '.' + QByteArray::number(i % 250),
                     "Room " + QByteArray::number(i), "Friday night drawing, table " + QByteArray::number(i)});
    return rows;
}

// A settings file as a player's would look after a while.
struct SettingsFile {
    explicit SettingsFile(int servers)
    {
        path = dir.filePath(QStringLiteral("Client.ini"));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write("[Window Metrics]\r\nMain Top=1200\r\nMain Left=3000\r\nMain Height=9000\r\n\r\n"
                       "[Player Information]\r\nNickname=Painter\r\nAge=25\r\nGender=Male\r\nLocation=-\r\n"
                       "Homepage=-\r\nQuote=-\r\n\r\n");
        file.close();
        ServerBook book(path);
        rows = Servers(servers);
        book.SaveServerHistory(rows);
        book.SaveServerFavourites(rows.first(20));
    }

    QTemporaryDir dir;
    QString path;
    QList<ServerEntry> rows;
};

void BM_LoadServerHistory(benchmark::State& state)
{
    const SettingsFile settings(int(state.range(0)));
    const ServerBook book(settings.path);
    for (auto _ : state) {
        const QList<ServerEntry> loaded = book.LoadServerHistory();
        if (loaded.size() != settings.rows.size())
            state.SkipWithError("the history did not load whole");
        benchmark::DoNotOptimize(loaded.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// "Remove server" on the middle row, then the row goes back (untimed) so each
// round removes from the same list.
void BM_RemoveServer(benchmark::State& state)
{
    const SettingsFile settings(int(state.range(0)));
    const ServerBook book(settings.path);
    QList<ServerEntry> remaining = settings.rows;
    remaining.removeAt(remaining.size() / 2);
    for (auto _ : state) {
        book.SaveServerHistory(remaining);
        state.PauseTiming();
        book.SaveServerHistory(settings.rows);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Connecting to a server already in the history: the check finds it and
// writes nothing.
void BM_ConnectAgain(benchmark::State& state)
{
    const SettingsFile settings(int(state.range(0)));
    const ServerBook book(settings.path);
    const ServerEntry known = settings.rows.last();
    for (auto _ : state) {
        if (book.AddToServerHistory(known))
            state.SkipWithError("a known server was added again");
    }
}

} // namespace

BENCHMARK(BM_LoadServerHistory)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemoveServer)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConnectAgain)->Arg(500)->Unit(benchmark::kMillisecond);
