#pragma once
// A client view for the pad benchmarks: the session's windows are not
// measured, so every call to them does nothing.

#include "client/core/ClientPorts.h"

namespace dv::client::bench {

class NullView final : public ClientView {
public:
    void controlsChanged() override {}
    void focusChatInput() override {}
    void showUserInfo(const QList<QByteArray>& /*fields*/) override {}
    void addWordListNames(const QList<QByteArray>& /*names*/) override {}
    void wordListsComplete() override {}
    void noWordLists() override {}
    void playSoundEvent(SoundEvent /*event*/) override {}
};

} // namespace dv::client::bench
