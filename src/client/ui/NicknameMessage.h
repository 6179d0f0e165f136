#pragma once
// The box that explains why a nickname was refused.

class QWidget;

namespace dv {
class Dialogs;
}

namespace dv::client {

enum class ReservedNicknameForm {
    Ok,     // the profile window: "Click OK and please change your nickname."
    YesNo,  // the connect paths: Yes opens the profile window
};

// True when the player answered Yes (the Yes/No form only).
bool ShowReservedNicknameMessage(QWidget* parent, ReservedNicknameForm form, Dialogs& dialogs);

} // namespace dv::client
