// Loading every picture format into the pad, saving it as a bitmap, and the
// transcript lines of both. The GIF, WMF and EMF fixtures are written here,
// byte by byte; the others by Qt's own writers.

#include "client/core/PictureFiles.h"
#include "SessionFakes.h"

#include "client/core/ClientTexts.h"

#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QImageWriter>
#include <QPainter>

#include <gtest/gtest.h>

using namespace dv;
using namespace dv::client;
using namespace dv::client::testing;

namespace {

// The colour every fixture is drawn in, and the colour the pad shows where nothing is drawn; the
// load tests compare pixels against both.
const QRgb kRed = qRgb(255, 0, 0);
const QRgb kWhite = qRgb(255, 255, 255);

// Little-endian words and double words.
class Bytes {
public:
    // Appends the low byte and then the high byte, so w(0x020B) adds 0x0B, 0x02. Bits above the
    // lowest 16 are dropped.
    Bytes& w(int value)
    {
        m_data.append(char(value & 0xff)).append(char((value >> 8) & 0xff));
        return *this;
    }
    // A double word is its low 16 bits followed by its high 16 bits, which gives four
    // little-endian bytes.
    Bytes& d(quint32 value) { return w(int(value & 0xffff)).w(int(value >> 16)); }
    QByteArray data() const { return m_data; }
    // The length in 16-bit words, the unit the metafile header's size field is given in below.
    int words() const { return int(m_data.size() / 2); }

private:
    QByteArray m_data;
};

// A placeable metafile of 100 x 50 pixels filled with a red rectangle.
QByteArray RedWmf()
{
    // The records are built before the headers because the header needs their total length.
    Bytes records;
    records.d(5).w(0x020B).w(0).w(0);                 // SETWINDOWORG
    records.d(5).w(0x020C).w(50).w(100);              // SETWINDOWEXT
    records.d(7).w(0x02FC).w(0).d(0x000000FF).w(0);   // CREATEBRUSHINDIRECT, solid red
    records.d(4).w(0x012D).w(0);                      // SELECTOBJECT
    records.d(7).w(0x041B).w(50).w(100).w(0).w(0);    // RECTANGLE
    records.d(3).w(0x0000);                           // EOF
    Bytes header;
    // The size field counts the 9 header words plus every record word, so the records must be
    // complete before this line runs.
    header.w(1).w(9).w(0x0300).d(quint32(9 + records.words())).w(1).d(7).w(0);
    Bytes placeable;
    placeable.d(0x9AC6CDD7).w(0).w(0).w(0).w(100).w(50).w(96).d(0);
    // The checksum is the XOR of the ten little-endian 16-bit words in the placeable header's
    // first 20 bytes. It is then appended as that header's last word.
    int checksum = 0;
    const QByteArray p = placeable.data();
    // i steps by two, so each even byte is paired with the next byte as the low and high halves of
    // one word.
    for (int i = 0; i < 20; i += 2)
        checksum ^= uchar(p[i]) | (uchar(p[i + 1]) << 8);
    placeable.w(checksum);
    // The pieces are laid out in order: the placeable header (22 bytes), the standard header (18
    // bytes), then the records.
    return placeable.data() + header.data() + records.data();
}

// An enhanced metafile of 100 x 50 pixels filled with a red rectangle.
QByteArray RedEmf()
{
    Bytes records;
    records.d(39).d(24).d(1).d(0).d(0x000000FF).d(0);  // CREATEBRUSHINDIRECT
    records.d(37).d(12).d(1);                          // SELECTOBJECT
    records.d(43).d(24).d(0).d(0).d(99).d(49);         // RECTANGLE
    records.d(14).d(20).d(0).d(16).d(20);              // EOF
    Bytes header;
    header.d(1).d(88).d(0).d(0).d(99).d(49).d(0).d(0).d(2646).d(1323);
    // The total-size field is 88 header bytes plus the record bytes, so it equals the length of
    // the returned array.
    header.d(0x464D4520).d(0x10000).d(quint32(88 + records.data().size())).d(5).w(2).w(0).d(0).d(0).d(0);
    header.d(1024).d(768).d(271).d(203);
    return header.data() + records.data();
}

// A 1 x 1 red GIF.
QByteArray RedGif()
{
    // The test below reads this fixture as exactly one pixel: (0,0) must be red and (1,0) must
    // still be white.
    return QByteArray::fromHex("474946383961010001008000" "00ff0000ffffff21f90400000000002c00000000010001000002024401003b");
}

// Encodes a 20 x 10 all-red image with Qt's writer for the named format. If the writer fails, the
// failure is recorded but whatever the buffer holds is still returned, so the matching load case
// fails too.
QByteArray Written(const char* format)
{
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(kRed);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // The test uses EXPECT rather than ASSERT because gtest's ASSERT macros cannot be used in a
    // function that returns a value.
    EXPECT_TRUE(writer.write(image)) << format;
    return buffer.data();
}

class Pictures : public ::testing::Test, public SessionFixture {
protected:
    // Writes the bytes into the fixture's directory and returns the full path. A failed open is
    // recorded, but the path is returned all the same.
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // Reads one pixel of the pad's current image.
    QRgb pixel(int x, int y) { return session.pad().image().pixel(x, y); }
};

TEST_F(Pictures, EveryFormatLoadsAtTheTopLeftAtItsOwnSize)
{
    // The lossless formats are probed at the last pixel (19,9) and just past the right edge
    // (20,0). JPG and ICO are probed at the centre (10,5) and at x=30. The metafiles are probed at
    // (50,25), inside 100 x 50, and at (150,25).
    struct Case {
        const char* name;
        QByteArray bytes;
        QPoint inside;  // red after loading
        QPoint outside; // white: the picture ends before it
    };
    const Case cases[] = {
        {"picture.bmp", Written("bmp"), {19, 9}, {20, 0}},
        {"picture.png", Written("png"), {19, 9}, {20, 0}},
        {"picture.jpg", Written("jpg"), {10, 5}, {30, 0}},
        {"picture.ico", Written("ico"), {10, 5}, {30, 0}},
        {"picture.gif", RedGif(), {0, 0}, {1, 0}},
        {"drawing.wmf", RedWmf(), {50, 25}, {150, 25}},
        {"drawing.emf", RedEmf(), {50, 25}, {150, 25}},
    };
    // Every case first draws at (300,300), which lies beyond every fixture. The final white check
    // there shows that the load replaced the whole pad instead of pasting onto it.
    for (const Case& c : cases) {
        session.pad().PointerPress(LeftButton, 300, 300);  // replaced by the picture
        const QString path = write(QLatin1String(c.name), c.bytes);
        session.padLink().LoadPicture(path);
        EXPECT_EQ(lastLine(), QStringLiteral("<SYSTEM>: Loaded picture ") + path) << c.name;
        const QColor inside = QColor::fromRgb(pixel(c.inside.x(), c.inside.y()));
        // Red is checked by thresholds, not by equality, so that lossy encoding and metafile
        // rendering may land near 255,0,0 without failing.
        EXPECT_GT(inside.red(), 200) << c.name;
        EXPECT_LT(inside.green(), 60) << c.name;
        EXPECT_EQ(pixel(c.outside.x(), c.outside.y()), kWhite) << c.name;
        EXPECT_EQ(pixel(300, 300), kWhite) << c.name;
    }
}

TEST_F(Pictures, FailuresLeaveThePadAndSayWhy)
{
    // Draws a mark so that the saved image is not blank, which makes the unchanged-pad check
    // meaningful.
    session.pad().PointerPress(LeftButton, 30, 30);
    const QImage before = session.pad().image();
    session.padLink().LoadPicture(write(QStringLiteral("notes.txt"), "just some words\n"));
    EXPECT_EQ(lastLine(), QStringLiteral("<SYSTEM>: There was an error loading the picture: Invalid fileformat. "
                                         "Only BMP, GIF, JPG, icon and Metafiles are supported."));
    // A metafile header with nothing playable behind it.
    session.padLink().LoadPicture(write(QStringLiteral("broken.wmf"), RedWmf().left(40)));
    EXPECT_TRUE(lastLine().endsWith(QLatin1String(text::kPictureInvalidFormat)));
    // A file that does not exist yields the error line with a numbered prefix instead of the
    // invalid-format text.
    session.padLink().LoadPicture(dir.filePath(QStringLiteral("missing.bmp")));
    EXPECT_TRUE(lastLine().startsWith(QStringLiteral("<SYSTEM>: There was an error loading the picture: 5 - ")))
        << lastLine().toStdString();
    // None of the three failures touched the pad.
    EXPECT_EQ(session.pad().image(), before);
}

TEST_F(Pictures, SaveAlwaysWritesABitmap)
{
    session.pad().PointerPress(LeftButton, 30, 30);
    // The ".gif" name shows that the extension is ignored and a bitmap is written regardless.
    const QString path = dir.filePath(QStringLiteral("drawing.gif"));
    session.padLink().SavePicture(path);
    EXPECT_EQ(lastLine(), QStringLiteral("<SYSTEM>: Picture saved as ") + path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // "BM" is the signature every BMP file begins with.
    EXPECT_EQ(file.read(2), "BM");
    file.close();
    // The file is read back as BMP and converted to RGB32, so the comparison with the pad is
    // pixel-exact.
    EXPECT_EQ(QImage(path, "bmp").convertToFormat(QImage::Format_RGB32), session.pad().image());

    // Saving into a folder that does not exist must fail and report it.
    session.padLink().SavePicture(dir.filePath(QStringLiteral("no such folder/drawing.bmp")));
    EXPECT_TRUE(lastLine().startsWith(QStringLiteral("<SYSTEM>: There was an error saving the picture: [")))
        << lastLine().toStdString();
}

TEST(PictureNames, TheDefaultNameCarriesTheTimeOfDay)
{
    // Hours, minutes and seconds are each padded to two digits, so 9:05:07 becomes 090507 between
    // the fixed prefix and ".bmp".
    EXPECT_EQ(DefaultPictureName(QTime(9, 5, 7)), QStringLiteral("Doodlevox090507.bmp"));
    EXPECT_EQ(DefaultPictureName(QTime(23, 59, 0)), QStringLiteral("Doodlevox235900.bmp"));
}

} // namespace
