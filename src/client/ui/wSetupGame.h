#pragma once
// The game-setup dialog: fetches the server's word-list names as it loads,
// lets the player tick lists and set the rounds, and sends "STARTGAME". It is
// modeless and closes itself after Start Game or Cancel; the main window
// opens a fresh one for every setup and for an answer that finds it closed.

#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

namespace dv::client {

class ClientSession;
struct GameTimes;
struct NumberRange;

class wSetupGame final : public QDialog {
    Q_OBJECT
public:
    // A server has a handful of lists; rows past this many are dropped, so
    // a server that repeats its answer without end cannot fill the memory.
    static constexpr int kMaxWordlists = 1000;

    wSetupGame(ClientSession& session, QWidget* owner);

    // The loading steps: room name from the host name, status, shown
    // centred on the owner, then "GETWORDLISTS".
    void Load(const QString& hostName);

    // The server's answers.
    void AddWordlistNames(const QList<QByteArray>& names);
    void WordlistComplete();
    void NoWordlists();

    QGroupBox* fraInformation;
    QLabel* labInformation;
    QGroupBox* Frame2;
    QLabel* labRoomName;
    QLineEdit* txtRoomName;
    QLineEdit* txtDescription;
    QLineEdit* txtPlayerLimit;
    QToolButton* cmdPlayerLimitUp;
    QToolButton* cmdPlayerLimitDown;
    QLineEdit* txtTotalRounds;
    QToolButton* cmdTotalRoundsUp;
    QToolButton* cmdTotalRoundsDown;
    // Enabled when the server lets a game set its round length and hints
    // (the caption of the second then reads "Number of hints").
    QLabel* labTimePerRound;
    QLineEdit* txtTimePerRound;
    QToolButton* cmdTimePerRoundUp;
    QToolButton* cmdTimePerRoundDown;
    QLabel* labHintTime;
    QLineEdit* txtHintTime;
    QToolButton* cmdHintTimeUp;
    QToolButton* cmdHintTimeDown;
    QTreeWidget* lvwWordlist;
    QLabel* labStatus;
    QPushButton* cmdStartGame;
    QPushButton* cmdCancel;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The server's round length and hints, to be changed within their ranges.
    void offerTimes(GameTimes times);
    void showStatus(const char* status);
    void startGame();

    ClientSession& m_session;
};

} // namespace dv::client
