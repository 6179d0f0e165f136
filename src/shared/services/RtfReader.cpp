/*
 * Turns a subset of RTF into a QTextDocument in one pass over the bytes. RtfParser walks the
 * input, keeping the current formatting in a GroupState that is pushed at each '{' and restored at
 * each '}'. Plain characters are gathered in a pending string; any formatting change, group edge
 * or paragraph first flushes that string into the document with the state that applied while it
 * was gathered. Colour-table groups are parsed separately into a colour list that \cf indexes, and
 * skipped destinations drop their text while their control words are still read.
 */
#include "shared/services/RtfReader.h"

#include <QColor>
#include <QList>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <array>
#include <cctype>
#include <optional>
#include <vector>

namespace dv {
namespace {

// Windows-1252 differs from Latin-1 only in 0x80..0x9F.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// Bytes 0x80 to 0x9F are looked up in the table, offset from 0x80; every other byte keeps its own
// value as a Unicode code point.
QChar FromCp1252(unsigned char byte)
{
    if (byte >= 0x80 && byte < 0xA0)
        return QChar(kCp1252High[byte - 0x80]);
    return QChar(byte);
}

// Destinations whose text is not part of the visible document.
bool IsSkippedDestination(QByteArrayView word)
{
    // The match is exact, so a word such as "headerx" is not skipped.
    static const std::array<QByteArrayView, 24> skipped = {"fonttbl",
                                                           "stylesheet",
                                                           "info",
                                                           "pict",
                                                           "object",
                                                           "header",
                                                           "footer",
                                                           "headerl",
                                                           "headerr",
                                                           "headerf",
                                                           "footerl",
                                                           "footerr",
                                                           "footerf",
                                                           "footnote",
                                                           "fldinst",
                                                           "listtable",
                                                           "listoverridetable",
                                                           "rsidtbl",
                                                           "generator",
                                                           "filetbl",
                                                           "revtbl",
                                                           "xmlnstbl",
                                                           "themedata",
                                                           "latentstyles"};
    for (QByteArrayView name : skipped) {
        if (word == name)
            return true;
    }
    return false;
}

// One copy per open group: a '{' saves it and the matching '}' restores it, so formatting set
// inside a group ends with the group.
struct GroupState {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int fontSizeHalfPoints = 0; // 0: the document's default size
    int colorIndex = 0;         // 0: the default colour
    int unicodeSkip = 1;        // characters that stand in for each \uN
    bool skip = false;          // inside a destination that is not shown
    bool colorTable = false;
    Qt::Alignment alignment = Qt::AlignLeft;
};

// Holds a view of the input and a cursor on the target document; run() is meant to be called once,
// and the input must outlive it.
class RtfParser {
public:
    RtfParser(QByteArrayView input, QTextDocument* document) : m_in(input), m_cursor(document) {}

    void run()
    {
        while (m_pos < m_in.size()) {
            const char c = m_in[m_pos++];
            switch (c) {
            case '{':
                // Flushing before the push writes text gathered so far with the outer group's
                // format.
                flush();
                m_stack.push_back(m_state);
                // Marks the next control word as the first in the group, the only place a
                // destination name is recognised; the continue keeps this flag from being cleared
                // below.
                m_groupStart = true;
                continue;
            case '}':
                flush();
                // An unmatched '}' keeps the current state instead of popping an empty stack.
                if (!m_stack.empty()) {
                    m_state = m_stack.back();
                    m_stack.pop_back();
                }
                break;
            case '\\':
                controlSymbolOrWord();
                break;
            case '\r':
            // Raw line breaks in RTF source carry no meaning; paragraphs come only from \par or an
            // escaped line end.
            case '\n':
                break;
            case '\t':
                character(QChar('\t'));
                break;
            default:
                // Inside the colour table plain text is only the ';' separators and never reaches
                // the document.
                if (m_state.colorTable)
                    colorTableText(c);
                else
                    character(FromCp1252(static_cast<unsigned char>(c)));
                break;
            }
            // Any other character ends the group's opening position, so in "{x\fonttbl" the word
            // is not treated as a destination.
            m_groupStart = false;
        }
        // Text gathered after the last group closes would otherwise be lost.
        flush();
    }

private:
    void controlSymbolOrWord()
    {
        // A backslash at the very end of the input is ignored.
        if (m_pos >= m_in.size())
            return;
        const char c = m_in[m_pos];
        // A backslash followed by a non-letter is a one-character control symbol such as \{ or \'.
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            ++m_pos;
            controlSymbol(c);
            return;
        }
        const qsizetype start = m_pos;
        while (m_pos < m_in.size() && std::isalpha(static_cast<unsigned char>(m_in[m_pos])))
            ++m_pos;
        const QByteArrayView word = m_in.sliced(start, m_pos - start);
        std::optional<int> parameter;
        const qsizetype numberStart = m_pos;
        if (m_pos < m_in.size() && m_in[m_pos] == '-')
            ++m_pos;
        // At most 10 characters are taken for the parameter, counting a leading minus.
        while (m_pos < m_in.size() && std::isdigit(static_cast<unsigned char>(m_in[m_pos])) &&
               m_pos - numberStart < 10)
            ++m_pos;
        // A minus with no digits after it is not a parameter, and the position rewinds so the
        // minus is read as text; "\b-x" therefore gives \b with no parameter followed by "-x".
        if (m_pos > numberStart && !(m_pos == numberStart + 1 && m_in[numberStart] == '-'))
            parameter = m_in.sliced(numberStart, m_pos - numberStart).toInt();
        else
            m_pos = numberStart;
        if (m_pos < m_in.size() && m_in[m_pos] == ' ')
            ++m_pos; // the delimiting space belongs to the control word
        controlWord(word, parameter);
    }

    void controlSymbol(char c)
    {
        switch (c) {
        case '\\':
        case '{':
        case '}':
            character(QChar(c));
            return;
        case '~':
            character(QChar(0x00A0));
            return;
        case '_':
            character(QChar(0x2011));
            return;
        case '-':
            return; // optional hyphen
        case '*':
            m_state.skip = true; // a destination this reader may not know
            return;
        case '\'': {
            // An escape cut short by the end of the input consumes the rest and adds nothing.
            if (m_pos + 2 > m_in.size()) {
                m_pos = m_in.size();
                return;
            }
            bool ok = false;
            // The two hex digits are consumed even when they do not parse, in which case no
            // character is added.
            const int value = m_in.sliced(m_pos, 2).toInt(&ok, 16);
            m_pos += 2;
            if (ok)
                character(FromCp1252(static_cast<unsigned char>(value)));
            return;
        }
        case '\r':
        case '\n':
            paragraph(); // "\" at a line end means \par
            return;
        default:
            return;
        }
    }

    void controlWord(QByteArrayView word, std::optional<int> parameter)
    {
        // With no parameter, or any non-zero one, a toggle turns on: \b and \b1 set bold, \b0
        // clears it.
        const bool on = !parameter || *parameter != 0;
        if (m_groupStart && IsSkippedDestination(word)) {
            m_state.skip = true;
            return;
        }
        // The colour table gets its own mode and a fresh list; skip keeps its ';' and words out of
        // the document text.
        if (word == "colortbl") {
            m_state.colorTable = true;
            m_state.skip = true;
            m_colors.clear();
            m_pendingColor = {};
            return;
        }
        // Every control word in the table marks the pending entry as set; red, green and blue
        // values are bounded to 0..255.
        if (m_state.colorTable) {
            if (word == "red")
                m_pendingColor.setRed(qBound(0, parameter.value_or(0), 255));
            else if (word == "green")
                m_pendingColor.setGreen(qBound(0, parameter.value_or(0), 255));
            else if (word == "blue")
                m_pendingColor.setBlue(qBound(0, parameter.value_or(0), 255));
            m_pendingColorSet = true;
            return;
        }
        if (word == "u" && parameter) {
            int code = *parameter;
            if (code < 0)
                code += 65536;
            character(QChar(char16_t(code)));
            m_skipChars = m_state.unicodeSkip;
            return;
        }
        if (m_skipChars > 0) {
            --m_skipChars; // a control word may stand in for \uN too
            return;
        }
        if (word == "par")
            paragraph();
        else if (word == "line")
            character(QChar(QChar::LineSeparator));
        else if (word == "tab")
            character(QChar('\t'));
        else if (word == "b")
            setFormat(m_state.bold, on);
        else if (word == "i")
            setFormat(m_state.italic, on);
        else if (word == "ul")
            setFormat(m_state.underline, on);
        else if (word == "ulnone")
            setFormat(m_state.underline, false);
        else if (word == "fs")
            setFormat(m_state.fontSizeHalfPoints, qBound(0, parameter.value_or(24), 3276));
        else if (word == "cf")
            setFormat(m_state.colorIndex, qMax(0, parameter.value_or(0)));
        else if (word == "plain") {
            // Text gathered so far keeps the old format before the character settings go back to
            // their defaults; alignment is not touched by \plain.
            flush();
            m_state.bold = m_state.italic = m_state.underline = false;
            m_state.fontSizeHalfPoints = 0;
            m_state.colorIndex = 0;
        } else if (word == "pard")
            setFormat(m_state.alignment, Qt::Alignment(Qt::AlignLeft));
        else if (word == "ql")
            setFormat(m_state.alignment, Qt::Alignment(Qt::AlignLeft));
        else if (word == "qc")
            setFormat(m_state.alignment, Qt::Alignment(Qt::AlignHCenter));
        else if (word == "qr")
            setFormat(m_state.alignment, Qt::Alignment(Qt::AlignRight));
        else if (word == "qj")
            setFormat(m_state.alignment, Qt::Alignment(Qt::AlignJustify));
        else if (word == "uc")
            m_state.unicodeSkip = qBound(0, parameter.value_or(1), 8);
        else if (word == "bin")
            m_pos = qMin(m_in.size(), m_pos + qMax(0, parameter.value_or(0)));
        else if (word == "emdash")
            character(QChar(0x2014));
        else if (word == "endash")
            character(QChar(0x2013));
        else if (word == "bullet")
            character(QChar(0x2022));
        else if (word == "lquote")
            character(QChar(0x2018));
        else if (word == "rquote")
            character(QChar(0x2019));
        else if (word == "ldblquote")
            character(QChar(0x201C));
        else if (word == "rdblquote")
            character(QChar(0x201D));
    }

    // Flushing only on a real change lets runs of equally formatted text collect into one
    // insertion.
    template <typename T> void setFormat(T& field, T value)
    {
        if (field == value)
            return;
        flush();
        field = value;
    }

    // Each ';' ends a table entry; an entry with no colour words is stored as an invalid QColor,
    // which flush treats as the default. For "{\colortbl;\red255\green0\blue0;}" entry 0 is the
    // default and entry 1 is red.
    void colorTableText(char c)
    {
        if (c != ';')
            return;
        m_colors.push_back(m_pendingColorSet ? m_pendingColor : QColor());
        m_pendingColor = {};
        m_pendingColor.setRgb(0, 0, 0);
        m_pendingColorSet = false;
    }

    void character(QChar c)
    {
        if (m_state.skip)
            return;
        if (m_skipChars > 0) {
            --m_skipChars;
            return;
        }
        m_pending.append(c);
    }

    void paragraph()
    {
        if (m_state.skip)
            return;
        // The paragraph's text is written and its alignment set before the new block starts, so
        // the finished paragraph keeps the alignment in force at its \par.
        flush();
        applyAlignment();
        m_cursor.insertBlock();
    }

    void applyAlignment()
    {
        QTextBlockFormat block = m_cursor.blockFormat();
        if (block.alignment() != m_state.alignment) {
            block.setAlignment(m_state.alignment);
            m_cursor.setBlockFormat(block);
        }
    }

    void flush()
    {
        if (m_pending.isEmpty())
            return;
        // A fresh format each time: weight, italic and underline are always set, while size and
        // colour are set only when the state names them.
        QTextCharFormat format;
        format.setFontWeight(m_state.bold ? QFont::Bold : QFont::Normal);
        format.setFontItalic(m_state.italic);
        format.setFontUnderline(m_state.underline);
        if (m_state.fontSizeHalfPoints > 0)
            format.setFontPointSize(m_state.fontSizeHalfPoints / 2.0);
        const int index = m_state.colorIndex;
        // Index 0, an index past the table, or an entry without colours all leave the document's
        // default colour.
        if (index > 0 && index < int(m_colors.size()) && m_colors[std::size_t(index)].isValid())
            format.setForeground(m_colors[std::size_t(index)]);
        applyAlignment();
        m_cursor.insertText(m_pending, format);
        m_pending.clear();
    }

    QByteArrayView m_in;
    qsizetype m_pos = 0;
    QTextCursor m_cursor;
    GroupState m_state;
    std::vector<GroupState> m_stack;
    bool m_groupStart = false;
    int m_skipChars = 0;
    QString m_pending;
    std::vector<QColor> m_colors;
    QColor m_pendingColor = QColor(0, 0, 0);
    bool m_pendingColorSet = false;
};

} // namespace

bool ReadRtf(const QByteArray& rtf, QTextDocument* document)
{
    // The document is cleared before the check, so data that is not RTF leaves it empty.
    document->clear();
    if (!rtf.startsWith("{\\rtf"))
        return false;
    RtfParser(rtf, document).run();
    return true;
}

} // namespace dv
