#pragma once
// The chat transcript: one rich-text document that every line the client
// tells the player goes into. Speaker and message are inserted as literal
// text, so backslashes and braces show as typed. The document keeps only the
// newest kMaxLines lines, so a client left in a busy room keeps its memory
// bounded.

#include <QColor>
#include <QString>
#include <QTextDocument>

namespace dv::client {

enum class ChatForm {
    Bracketed,  // "<SPEAKER>: message", SPEAKER bold
    Plain,      // "SPEAKER: message", "SPEAKER:" bold
};

namespace colour {
inline const QColor kBlack(0, 0, 0);
inline const QColor kRed(255, 0, 0);
inline const QColor kBlue(0, 0, 255);
inline const QColor kMagenta(255, 0, 255);
inline const QColor kBrownRed(160, 50, 30);
} // namespace colour

// The box that shows the transcript: told after each line and the banner,
// so it can keep its caret after the newest line.
class TranscriptView {
public:
    virtual ~TranscriptView() = default;
    virtual void transcriptAppended() = 0;
};

class Transcript {
public:
    static constexpr int kMaxLines = 5000;

    Transcript();

    // Appends one line; an empty message appends a blank line.
    void AddChatLine(const QString& speaker, const QString& message, const QColor& colour,
                     ChatForm form = ChatForm::Bracketed);

    // Empties the transcript; the next line starts at the top.
    void Clear();

    // The start-up banner: the product line (name and version bold and
    // underlined) and the help hint, as plain text replacing everything.
    void WriteBanner();

    QTextDocument& document() { return m_document; }
    const QTextDocument& document() const { return m_document; }
    // The text of one line (block), for tests and the chat bar.
    QString lineText(int line) const;
    int lineCount() const { return m_document.blockCount(); }

    // The one box showing the transcript, or nullptr.
    void SetView(TranscriptView* view) { m_view = view; }

private:
    void Appended();

    QTextDocument m_document;
    TranscriptView* m_view = nullptr;
    bool m_firstBlockUsed = false;
};

} // namespace dv::client
