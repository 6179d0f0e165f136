/*
 * Builds the chat transcript as one rich-text document. Each chat line becomes a block, the banner
 * replaces the whole text, and every line or banner tells the attached view so it can follow the
 * newest line. m_firstBlockUsed records whether the empty block a new document starts with has
 * been taken, so the first line does not leave a blank block above it. Clear resets that flag and
 * WriteBanner sets it.
 */
#include "client/core/Transcript.h"

#include "client/core/ClientTexts.h"
#include "shared/Version.h"

#include <QTextBlock>
#include <QTextCursor>

namespace dv::client {

Transcript::Transcript()
{
    // Once kMaxLines is passed, Qt drops the oldest blocks, so line numbers given to lineText
    // shift from then on. Undo is off so no history of inserts builds up.
    m_document.setMaximumBlockCount(kMaxLines);
    m_document.setUndoRedoEnabled(false);
}

void Transcript::AddChatLine(const QString& speaker, const QString& message, const QColor& colour,
                             ChatForm form)
{
    QTextCursor cursor(&m_document);
    cursor.movePosition(QTextCursor::End);
    // A document that holds nothing yet takes the line in its first block.
    const QTextCharFormat regular;
    // An empty message leaves the document empty but still sets the flag, so the next line inserts
    // a new block and the blank line stays as the first one.
    if (m_document.isEmpty() && !m_firstBlockUsed)
        m_firstBlockUsed = true;
    else
        cursor.insertBlock(QTextBlockFormat(), regular);

    if (!message.isEmpty()) {
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        QTextCharFormat coloured;
        coloured.setForeground(colour);
        const QString name = speaker.toUpper();
        if (form == ChatForm::Bracketed) {
            cursor.insertText(QStringLiteral("<"), regular);
            cursor.insertText(name, bold);
            cursor.insertText(QStringLiteral(">: "), regular);
        } else {
            cursor.insertText(name + QLatin1Char(':'), bold);
            cursor.insertText(QStringLiteral(" "), regular);
        }
        cursor.insertText(message, coloured);
    }
    Appended();
}

void Transcript::Appended()
{
    if (m_view)
        m_view->transcriptAppended();
}

void Transcript::Clear()
{
    m_document.clear();
    m_firstBlockUsed = false;
}

void Transcript::WriteBanner()
{
    m_firstBlockUsed = true;
    // The minor version is padded to two digits, so version 1.5 reads "Doodlevox v1.05".
    const QString product = QStringLiteral("Doodlevox v%1.%2").arg(kVersionMajor).arg(kVersionMinor, 2, 10, QLatin1Char('0'));
    m_document.setPlainText(QStringLiteral("  ") + product + QLatin1String(text::kBannerCredit) + QLatin1Char('\n') +
                            QLatin1String(text::kBannerHelp));
    QTextCursor cursor(&m_document);
    // Skips the two leading spaces and selects exactly the product string: "Doodlevox v1.05" is 15
    // characters, so positions 2 to 17 are made bold and underlined.
    cursor.setPosition(2);
    cursor.setPosition(2 + int(product.size()), QTextCursor::KeepAnchor);
    QTextCharFormat emphasis;
    emphasis.setFontWeight(QFont::Bold);
    emphasis.setFontUnderline(true);
    cursor.mergeCharFormat(emphasis);
    Appended();
}

QString Transcript::lineText(int line) const
{
    return m_document.findBlockByNumber(line).text();
}

} // namespace dv::client
