/*
 * Builds and wires the chat controls shared by the main window and the chat bar. TranscriptBox
 * attaches to a Transcript by showing its document and registering as its view, so each new line
 * scrolls the box to the end. Release detaches the box and gives it a fresh empty document.
 * ChatControlsMouse filters mouse events on the transcript's and the player list's viewports and
 * turns them into calls of the callbacks the window supplied.
 */
#include "client/ui/ChatControls.h"

#include "shared/Messages.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPointer>
#include <QTextCursor>
#include <QTextDocument>

namespace dv::client {

namespace {
// As long as one chat line may be sent.
constexpr int kMaxChatLength = msg::c2s::Say.fields[msg::c2s::field::kText].cut;
// Width in pixels of the first column; the last column stretches over the rest.
constexpr int kUserColumnWidth = 115;

void MoveCaretToEnd(QTextEdit* box)
{
    QTextCursor end = box->textCursor();
    end.movePosition(QTextCursor::End);
    box->setTextCursor(end);
    box->ensureCursorVisible();
}
} // namespace

TranscriptBox::TranscriptBox(QWidget* parent) : QTextEdit(parent)
{
    setObjectName(QStringLiteral("rtbChat"));
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

void TranscriptBox::Show(Transcript& transcript)
{
    // Registering as the view after showing the document means the next line added scrolls this
    // box.
    setDocument(&transcript.document());
    transcript.SetView(this);
    MoveCaretToEnd(this);
}

void TranscriptBox::Release(Transcript& transcript)
{
    transcript.SetView(nullptr);
    // The replacement document is parented to the box, so the box owns it and deletes it with
    // itself.
    setDocument(new QTextDocument(this));
}

void TranscriptBox::transcriptAppended()
{
    MoveCaretToEnd(this);
}

QLineEdit* MakeChatLine(QWidget* parent)
{
    auto* line = new QLineEdit(parent);
    line->setObjectName(QStringLiteral("txtChat"));
    // The same cut as the SAY text field, so the input never holds more than one chat line can
    // send.
    line->setMaxLength(kMaxChatLength);
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPointSizeF(8.25);
    line->setFont(tahoma);
    return line;
}

QTreeView* MakePlayerListView(QWidget* parent)
{
    auto* view = new QTreeView(parent);
    view->setObjectName(QStringLiteral("lvwUsers"));
    view->setRootIsDecorated(false);
    view->setUniformRowHeights(true);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return view;
}

void ShowPlayers(QTreeView* view, QAbstractItemModel* players)
{
    view->setModel(players);
    view->header()->setStretchLastSection(true);
    view->header()->resizeSection(0, kUserColumnWidth);
}

namespace {
// Installed on the controls' viewports; owned by the player list.
class ChatControlsMouse final : public QObject {
public:
    // Parented to the player list, so it is deleted with it. The filters sit on the viewports
    // because mouse events on a scroll area's content arrive at its viewport.
    ChatControlsMouse(QTextEdit* transcript, QLineEdit* input, QTreeView* players,
                      std::function<void()> userInformation, std::function<void(const QPoint&)> userMenu)
        : QObject(players), m_transcript(transcript->viewport()), m_input(input), m_players(players->viewport()),
          m_userInformation(std::move(userInformation)), m_userMenu(std::move(userMenu))
    {
        m_transcript->installEventFilter(this);
        m_players->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A disabled control still passes its events through here; it must
        // do nothing, and a disabled input takes no caret.
        if (const auto* control = qobject_cast<QWidget*>(watched); !control || !control->isEnabled())
            return false;
        // Focus moves but the event is not consumed, so the transcript still handles the
        // double-click itself.
        if (watched == m_transcript && event->type() == QEvent::MouseButtonDblClick && m_input &&
            m_input->isEnabled())
            m_input->setFocus();
        if (watched != m_players)
            return false;
        if (event->type() == QEvent::MouseButtonDblClick) {
            m_userInformation();
            // Returning true consumes the double-click so the list does nothing more with it.
            return true;
        }
        if (event->type() != QEvent::MouseButtonRelease)
            return false;
        const auto* mouse = static_cast<const QMouseEvent*>(event);
        if (mouse->button() != Qt::RightButton)
            return false;
        // A global position lets the menu open at the pointer whatever window holds the list.
        m_userMenu(mouse->globalPosition().toPoint());
        return true;
    }

private:
    // The windows delete their controls one by one.
    QPointer<QWidget> m_transcript;
    // Turns null if the input is deleted before this filter, which the check in eventFilter relies
    // on.
    QPointer<QLineEdit> m_input;
    QPointer<QWidget> m_players;
    std::function<void()> m_userInformation;
    std::function<void(const QPoint&)> m_userMenu;
};
} // namespace

void AddChatControlsMouse(QTextEdit* transcript, QLineEdit* input, QTreeView* players,
                          std::function<void()> userInformation,
                          std::function<void(const QPoint& globalPosition)> userMenu)
{
    // The new object is kept alive by its parent, the player list, which deletes it.
    new ChatControlsMouse(transcript, input, players, std::move(userInformation), std::move(userMenu));
}

} // namespace dv::client
