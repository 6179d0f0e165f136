// Runs a fuzz target's entry point once on each file of the folders (or the
// files) named on the command line, the way the fuzzer replays its corpus,
// so the checked-in seeds run as an ordinary test. Fails when a folder holds
// no file or a file cannot be read; a broken invariant aborts.

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cstddef>
#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
// Defined by the targets that need start-up work.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

bool Replay(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return false;
    }
    const QByteArray bytes = file.readAll();
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s SEED_FOLDER_OR_FILE...\n", argv[0]);
        return 2;
    }
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    int replayed = 0;
    for (int i = 1; i < argc; ++i) {
        const QString path = QString::fromLocal8Bit(argv[i]);
        if (!QFileInfo(path).isDir()) {
            if (!Replay(path))
                return 1;
            ++replayed;
            continue;
        }
        int inFolder = 0;
        QDirIterator files(path, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            if (!Replay(files.next()))
                return 1;
            ++inFolder;
        }
        if (inFolder == 0) {
            std::fprintf(stderr, "no seeds in %s\n", qPrintable(path));
            return 1;
        }
        replayed += inFolder;
    }
    std::printf("replayed %d inputs\n", replayed);
    return 0;
}
