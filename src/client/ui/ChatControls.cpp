#include "ChatControls.h"

#include "Transcript.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QTextCursor>
#include <QTextDocument>

namespace dv::client {

namespace {
constexpr int kMaxChatLength = 512;
constexpr int kUserColumnWidth = 115;

void MoveCaretToEnd(QTextEdit* box)
{
    QTextCursor end = box->textCursor();
    end.movePosition(QTextCursor::End);
    box->setTextCursor(end);
    box->ensureCursorVisible();
}
} // namespace

QTextEdit* MakeTranscriptBox(QWidget* parent)
{
    auto* box = new QTextEdit(parent);
    box->setObjectName(QStringLiteral("rtbChat"));
    box->setReadOnly(true);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return box;
}

void ShowTranscript(QTextEdit* box, Transcript& transcript)
{
    box->setDocument(&transcript.document());
    transcript.appended = [box] { MoveCaretToEnd(box); };
    MoveCaretToEnd(box);
}

void ReleaseTranscript(QTextEdit* box, Transcript& transcript)
{
    transcript.appended = nullptr;
    box->setDocument(new QTextDocument(box));
}

QLineEdit* MakeChatLine(QWidget* parent)
{
    auto* line = new QLineEdit(parent);
    line->setObjectName(QStringLiteral("txtChat"));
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

PlayerListAction PlayerListMouse(const QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick)
        return PlayerListAction::UserInformation;
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<const QMouseEvent*>(event)->button() == Qt::RightButton)
        return PlayerListAction::UserMenu;
    return PlayerListAction::None;
}

} // namespace dv::client
