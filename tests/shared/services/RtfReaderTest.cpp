/*
 * Checks dv::ReadRtf by reading RTF strings into a QTextDocument and comparing either its raw text
 * or its formatted runs. Runs walks every block and fragment so that a test can look up a run by
 * its exact text with Find and inspect its character format. Plain wraps one read and its
 * expectation, and returns the text with paragraph breaks as newlines. The cases cover plain text,
 * escapes, skipped destinations, group-scoped formats, paragraph alignment, refusal of non-RTF
 * input and truncated input.
 */
#include "shared/services/RtfReader.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <gtest/gtest.h>

// Readable failure output.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

struct TextRun {
    QString text;
    QTextCharFormat format;
};

// Qt splits a block into fragments wherever the character format changes, so each run collected
// here is a stretch of text with a single format, taken in document order.
std::vector<TextRun> Runs(const QTextDocument& document)
{
    std::vector<TextRun> runs;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it)
            runs.push_back({it.fragment().text(), it.fragment().charFormat()});
    }
    return runs;
}

// Returns the first run whose whole text equals the search string, or null when none does; the
// pointer points into the vector, so the vector must outlive it.
const TextRun* Find(const std::vector<TextRun>& runs, const QString& text)
{
    for (const TextRun& run : runs) {
        if (run.text == text)
            return &run;
    }
    return nullptr;
}

QString Plain(const char* rtf)
{
    QTextDocument document;
    // EXPECT rather than ASSERT, so a refused input still returns whatever text the document holds
    // and the case reports both failures.
    EXPECT_TRUE(dv::ReadRtf(rtf, &document)) << rtf;
    // Raw text keeps line separators and no-break spaces apart.
    return document.toRawText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

TEST(RtfReader, TextOfTheCommonSubset)
{
    struct Case {
        const char* rtf;
        QString text;
    } cases[] = {
        {R"({\rtf1\ansi Hello world})", "Hello world"},
        {R"({\rtf1 one\par two\line three\tab four})",
         QString("one\ntwo") + QChar(QChar::LineSeparator) + "three\tfour"},
        {R"({\rtf1{\fonttbl{\f0\fswiss Arial;}}{\colortbl;\red255\green0\blue0;}{\*\generator Pad;}Text})",
         "Text"},
        {R"({\rtf1{\info{\title Secret}{\author Someone}}Shown})", "Shown"},
        {R"({\rtf1 caf\'e9 \'80 \\ \{ \}})", QString::fromUtf8("caf\u00e9 \u20ac \\ { }")},
        {R"({\rtf1\uc1 \u8364?5 and \u-3844?x})",
         QString::fromUtf8("\u20ac5 and ") + QChar(char16_t(61692)) + "x"},
        {R"({\rtf1 a\~b\-c})", QString("a") + QChar(0x00A0) + "bc"},
        {"{\\rtf1 split\r\nacross lines}", "splitacross lines"},
        {R"({\rtf1 {\*\unknowndest hidden}visible {\b bold} end})", "visible bold end"},
        {R"({\rtf1 unbalanced {\b group)", "unbalanced group"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Plain(c.rtf), c.text) << c.rtf;
}

TEST(RtfReader, CharacterFormatsFollowGroups)
{
    QTextDocument document;
    ASSERT_TRUE(dv::ReadRtf(
        R"({\rtf1{\colortbl;\red255\green0\blue0;\red0\green0\blue255;})"
        R"(plain {\b bold {\i both}} \ul under\ulnone  {\fs40 big} {\cf2 blue}\cf1 red\cf0 auto})",
        &document));
    const auto runs = Runs(document);
    const TextRun* plain = Find(runs, "plain ");
    const TextRun* bold = Find(runs, "bold ");
    const TextRun* both = Find(runs, "both");
    const TextRun* under = Find(runs, "under");
    const TextRun* big = Find(runs, "big");
    const TextRun* blue = Find(runs, "blue");
    const TextRun* red = Find(runs, "red");
    const TextRun* autoColour = Find(runs, "auto");
    ASSERT_TRUE(plain && bold && both && under && big && blue && red && autoColour)
        << document.toPlainText().toStdString();
    EXPECT_NE(plain->format.fontWeight(), QFont::Bold);
    EXPECT_EQ(bold->format.fontWeight(), QFont::Bold);
    EXPECT_FALSE(bold->format.fontItalic());
    EXPECT_EQ(both->format.fontWeight(), QFont::Bold);
    EXPECT_TRUE(both->format.fontItalic());
    EXPECT_TRUE(under->format.fontUnderline());
    EXPECT_EQ(under->format.fontWeight(), QFont::Normal);
    EXPECT_DOUBLE_EQ(big->format.fontPointSize(), 20.0);
    EXPECT_EQ(blue->format.foreground().color(), QColor(0, 0, 255));
    EXPECT_EQ(red->format.foreground().color(), QColor(255, 0, 0));
    EXPECT_FALSE(autoColour->format.hasProperty(QTextFormat::ForegroundBrush));
}

TEST(RtfReader, ParagraphAlignment)
{
    QTextDocument document;
    // \pard resets paragraph properties, so the second paragraph returns to left alignment instead
    // of inheriting \qc.
    ASSERT_TRUE(dv::ReadRtf(R"({\rtf1\pard\qc Centred\par\pard Left\par})", &document));
    EXPECT_EQ(document.findBlockByNumber(0).text(), "Centred");
    EXPECT_EQ(document.findBlockByNumber(0).blockFormat().alignment(), Qt::AlignHCenter);
    EXPECT_EQ(document.findBlockByNumber(1).text(), "Left");
    EXPECT_EQ(document.findBlockByNumber(1).blockFormat().alignment(), Qt::AlignLeft);
}

TEST(RtfReader, RefusesTextThatIsNotRichText)
{
    // Input that does not start with the RTF group header is refused, and the document is still
    // cleared, which is why it is primed with other text first.
    for (const char* data : {"", "Hello", "{\\rt", "<html>{\\rtf1 x}"}) {
        QTextDocument document;
        document.setPlainText("old");
        EXPECT_FALSE(dv::ReadRtf(data, &document)) << data;
        EXPECT_TRUE(document.isEmpty()) << data;
    }
}

TEST(RtfReader, TruncatedEscapesEndTheText)
{
    for (const char* data : {"{\\rtf1 a\\'4", "{\\rtf1 a\\", "{\\rtf1 a\\u", "{\\rtf1 a\\bin99999 x"})
        EXPECT_EQ(Plain(data), "a") << data;
}

} // namespace
