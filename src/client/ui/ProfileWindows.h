#pragma once
// The two profile windows share one layout: a bold frame with the six fields
// and their right-aligned labels, and the buttons below it.
//   wUserProfile  edits the player's own profile (stored in Client.ini)
//   wUserInfo     shows another player's profile, read-only, from "USERINFO"

#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QList>
#include <QPushButton>
#include <QRadioButton>

namespace dv {
class Dialogs;
}

namespace dv::client {

class Audio;
class ClientSession;

class ProfileFields final : public QGroupBox {
    Q_OBJECT
public:
    ProfileFields(const QString& caption, const QString& homepageLabel, QWidget* parent);

    void fill(const QString& nickname, const QString& age, bool male, const QString& location,
              const QString& homepage, const QString& quote);
    bool isMale() const { return optGender[0]->isChecked(); }

    QLineEdit* txtPlayerName;
    QLineEdit* txtPlayerAge;
    QRadioButton* optGender[2];  // 0 "Male", 1 "Female"
    QLineEdit* txtLocation;
    QLineEdit* txtHomepage;
    QLineEdit* txtQuote;
};

class wUserProfile final : public QDialog {
    Q_OBJECT
public:
    wUserProfile(ClientSession& session, Audio& audio, Dialogs& dialogs, QWidget* parent);

    // Shows the window with the whole nickname selected, so typing replaces it.
    void showWithNicknameSelected();
    // The nickname changed while the editor was open ("/nick"): show the
    // new one, so that Save does not write the old one back.
    void refillNickname();

    ProfileFields* fraInformation;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

private:
    void save();
    void cancel();

    ClientSession& m_session;
    Audio& m_audio;
    Dialogs& m_dialogs;
};

class wUserInfo final : public QDialog {
    Q_OBJECT
public:
    explicit wUserInfo(QWidget* owner);

    // Nickname, age, gender, location, homepage, quote as the server sent them.
    void fill(const QList<QByteArray>& fields);

    ProfileFields* fraInformation;
    QPushButton* cmdClose;
};

} // namespace dv::client
