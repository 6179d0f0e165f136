#pragma once
// The client's main window: room information, tools and palette, the drawing
// pad, the transcript, the chat input and the player list. It shows what the
// session holds and passes the player's commands to it; server frames go to
// the session, never here.

#include "client/core/ClientPorts.h"
#include "client/core/DrawingPad.h"
#include "client/ui/ChatControls.h"
#include "shared/services/mShellExe.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <functional>
#include <memory>

namespace dv {
class Dialogs;
class wSplash;
}

namespace dv::client {

class Audio;
class ChatSender;
class ClientSession;
class PadWidget;
class PodiumOverlay;
class RoundCountdown;
class WordChoiceBar;
class UserCommands;
class VersionCheck;
class wAlbum;
class wChatBar;
class wServers;
class wSetupGame;
class wUserInfo;
class wUserProfile;

class wMain final : public QMainWindow, public ClientView, public CommandWindows, public PadView {
    Q_OBJECT
public:
    // Window layout in twips, as the design gives it.
    static constexpr int kDesignHeightTwips = 9000;
    // The window's height while the chat bar floats, and after it docks.
    static constexpr int kFloatingHeightTwips = 6330;
    static constexpr int kDockedHeightTwips = 8025;

    wMain();
    ~wMain() override;

    // The session the window shows, the boxes it asks with, and the link
    // addresses of the About menu.
    void attach(ClientSession& session, Dialogs& dialogs, const LinkSettings& links);

    // The load handler: banner, caption, window metrics, tools, palette, the
    // size rule, the maker's names, and the first-run profile question.
    void Load();

    // The start-up's splash window: raised and timed once the window is
    // shown, closed at once when the player is asked for a profile first.
    void setSplash(wSplash* splash);

    void ShowProfileEditor();
    // "Float ChatBar" checked and unchecked: the chat bar's load and unload.
    void FloatChatBar();
    void DockChatBar();
    wChatBar* chatBar() const;
    wServers* serverBrowser() const;
    wUserProfile* profileEditor() const;
    wUserInfo* userInfoWindow() const;

    // ClientView
    void controlsChanged() override;
    void focusChatInput() override;
    void showUserInfo(const QList<QByteArray>& fields) override;
    void playSoundEvent(SoundEvent event) override;
    void addWordListNames(const QList<QByteArray>& names) override;
    void wordListsComplete() override;
    void noWordLists() override;

    // CommandWindows
    void showReservedNickname() override;
    void closeMainWindow() override;
    void nicknameChanged() override;

    // PadView
    void padChanged(const QRect& area) override;

    // The game-setup dialog while it is open.
    wSetupGame* setupGameWindow() const;
    // The machine's name as the setup dialog proposes it for the room.
    std::function<QString()> localHostName;

    // The send rule every chat input shares (its repeat guard included),
    // and the sound player.
    ChatSender& chatSender() { return *m_chatSender; }
    Audio& audio() { return *m_audio; }

    // Menus ("Main", "Edit", "View", "About") and the player-list menu.
    QAction* mCONNECT = nullptr;
    QAction* mDISCONNECT = nullptr;
    QAction* mLOADIMAGE = nullptr;
    QAction* mSAVEIMAGE = nullptr;
    QAction* mEXIT = nullptr;
    QAction* mEDITPROFILE = nullptr;
    QAction* mOPTIONS = nullptr;
    QAction* mCHATBAR_FLOAT = nullptr;
    QAction* mCHATBAR_KEEPONTOP = nullptr;
    QAction* mALBUM = nullptr;
    QAction* mABOUT = nullptr;
    QAction* mFORUM = nullptr;
    QAction* mWEBSITE = nullptr;
    QAction* mCHECKVERSION = nullptr;
    QMenu* mUSERMENU = nullptr;
    QAction* mUSERINFORMATION = nullptr;
    QMenu* mADMINISTRATE = nullptr;
    QAction* mKICKUSER = nullptr;

    // Room information.
    QGroupBox* fraInformation = nullptr;
    QLabel* labRoomName = nullptr;
    QLabel* labAdmin = nullptr;
    QLabel* labWord = nullptr;
    QLabel* labRounds = nullptr;
    RoundCountdown* labTimeLeft = nullptr;
    QPushButton* cmdStartGameSkipGo = nullptr;
    QCheckBox* chkAutoSkipGo = nullptr;

    // Tools column and pad.
    QWidget* fraToolsPalette = nullptr;
    QWidget* tbrTools = nullptr;
    QWidget* tbrBrushes = nullptr;
    QWidget* fraPalette = nullptr;
    QList<QLabel*> labPalette;
    QLabel* labColour = nullptr;
    PadWidget* picPad = nullptr;
    WordChoiceBar* fraWordChoice = nullptr;
    QLabel* labClearMessage[2] = {};  // black text, and white text 12 pixels below

    // Chat and players.
    TranscriptBox* rtbChat = nullptr;
    QLineEdit* txtChat = nullptr;
    QTreeView* lvwUsers = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    void buildInformation(QWidget* central);
    void buildTools(QWidget* central);
    void buildChat(QWidget* central);
    // Tool and brush buttons, palette and pad to the session's pad model.
    void attachPad();
    // Shows the pad model's controls on the bars, palette and clear labels.
    void refreshPad();
    void showToolBar(const PadControls& controls);
    void showBrushBar(const PadControls& controls);
    // After a click on a tool or brush button.
    void showClickedBars();
    QAction* toolAction(ToolKey key) const;
    void loadImage();
    void saveImage();
    void chooseCustomColour();
    // The stored outer geometry; applied again once shown, when the window
    // system's frame is known.
    QRect storedFrame() const;
    void applyFrame(const QRect& frame);
    // Sets the window's outer height, whatever its size rule says.
    void setFrameHeight(int heightTwips);
    void layoutDocked();
    void placeChatBar();

    void connectCommand();
    // The game button: the setup dialog opens unless the click skipped the word.
    void gameButtonClicked();
    void openGameSetup();
    void showAbout();
    void openAlbum();
    void userInformation();
    void kickUser();
    // The entry selected in the list in use: the chat bar's while it
    // floats, else the main window's.
    std::int32_t selectedUserId() const;

    ClientSession* m_session = nullptr;
    Dialogs* m_dialogs = nullptr;
    LinkSettings m_links;
    QWidget* m_central = nullptr;
    QPointer<wServers> m_servers;
    QPointer<wUserProfile> m_profile;
    QPointer<wUserInfo> m_userInfo;
    QPointer<wChatBar> m_chatBar;
    QPointer<wSetupGame> m_setupGame;
    QPointer<wSplash> m_splash;
    QPointer<wAlbum> m_album;
    PodiumOverlay* m_podium = nullptr;
    bool m_noWordListsBox = false;  // the warning is pending or up
    // Chat input, slash commands, sounds and the version check.
    void attachChat();
    std::unique_ptr<UserCommands> m_commands;
    std::unique_ptr<ChatSender> m_chatSender;
    Audio* m_audio = nullptr;
    VersionCheck* m_versionCheck = nullptr;
    // What the bars and palette show now, so a replayed stroke repaints only the pad.
    std::optional<PadControls> m_shownPadControls;
};

} // namespace dv::client
