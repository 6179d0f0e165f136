#pragma once
// The profile of one connection, read-only, as the operator's "User Info".

#include <QDialog>

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace dv {

struct ConnectionSlot;

class wUserInfo : public QDialog {
    Q_OBJECT
public:
    explicit wUserInfo(const ConnectionSlot& slot, QWidget* parent = nullptr);

    QLineEdit* txtPlayerName = nullptr;
    QLineEdit* txtAge = nullptr;
    QLineEdit* txtLocation = nullptr;
    QLineEdit* txtHomepage = nullptr;
    QRadioButton* optMale = nullptr;
    QRadioButton* optFemale = nullptr;
    QLineEdit* txtQuote = nullptr;
    QPushButton* cmdClose = nullptr;
};

} // namespace dv
