#include "client/ui/wChatBar.h"

#include "client/ui/ChatControls.h"
#include "client/ui/ChatInputBox.h"
#include "client/core/ClientSession.h"
#include "shared/services/mAPI.h"

#include <QCloseEvent>

namespace dv::client {

namespace {
// The layout on every resize, in twips of the inner size W x H.
constexpr int kTranscriptFromWidth = 2760;
constexpr int kTranscriptFromHeight = 375;
constexpr int kInputFromHeight = 300;
constexpr int kPlayersFromWidth = 2715;
constexpr int kPlayersFromHeight = 15;
constexpr int kPlayersWidth = 2715;
} // namespace

wChatBar::wChatBar(ClientSession& session, ChatSender& sender, QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Window), m_session(session)
{
    setObjectName(QStringLiteral("wChatBar"));
    setWindowTitle(QStringLiteral("ChatBar..."));
    setAttribute(Qt::WA_DeleteOnClose);

    rtbChat = new TranscriptBox(this);
    txtChat = MakeChatLine(this);
    // The bar's input keeps its own recall slot and plays no key click.
    m_input = new ChatInputBox(txtChat, sender);
    lvwUsers = MakePlayerListView(this);
    AddChatControlsMouse(
        rtbChat, txtChat, lvwUsers, [this] { Q_EMIT userInformationRequested(); },
        [this](const QPoint& at) { Q_EMIT userMenuRequested(at); });

    rtbChat->Show(session.chat().transcript());
    ShowPlayers(lvwUsers, &session.barPlayers());
    resize(mAPI::TwipsToPixelsX(kWidthTwips, this), mAPI::TwipsToPixelsY(kHeightTwips, this));
}

wChatBar::~wChatBar()
{
    release();
}

void wChatBar::release()
{
    // Once, when the bar closes: a bar opened right after this one may
    // already show the session's state while this one waits to be deleted.
    if (m_released)
        return;
    m_released = true;
    rtbChat->Release(m_session.chat().transcript());
    lvwUsers->setModel(nullptr);
}

void wChatBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const auto x = [this](int twips) { return std::max(0, mAPI::TwipsToPixelsX(twips, this)); };
    const auto y = [this](int twips) { return std::max(0, mAPI::TwipsToPixelsY(twips, this)); };
    const int w = width() * mAPI::TwipsPerPixelX(this);
    const int h = height() * mAPI::TwipsPerPixelY(this);
    const int transcriptWidth = x(w - kTranscriptFromWidth);
    rtbChat->setGeometry(0, 0, transcriptWidth, y(h - kTranscriptFromHeight));
    txtChat->setGeometry(0, y(h - kInputFromHeight), transcriptWidth, y(kInputFromHeight));
    lvwUsers->setGeometry(x(w - kPlayersFromWidth), 0, x(kPlayersWidth), y(h - kPlayersFromHeight));
}

void wChatBar::closeEvent(QCloseEvent* event)
{
    // Let go of the transcript first: the main window shows it as it docks.
    release();
    Q_EMIT closing();
    event->accept();
}

} // namespace dv::client
