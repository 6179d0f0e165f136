// Handlers of the game messages and of relayed drawing commands. The
// dispatcher already routes every game word and drawing code here; what each
// one does on the game display and the pad is added by the game display and
// drawing work. Until then they leave the room unchanged.

#include "ClientSession.h"

namespace dv::client {

void ClientSession::HandleGameRunning(const Fields&, const QByteArray&) {}
void ClientSession::HandleGameIsBeingSetUp(const Fields&, const QByteArray&) {}
void ClientSession::HandleNewRound(const Fields&, const QByteArray&) {}
void ClientSession::HandleNewArtist(const Fields&, const QByteArray&) {}
void ClientSession::HandleNewWord(const Fields&, const QByteArray&) {}
void ClientSession::HandleHint(const Fields&, const QByteArray&) {}
void ClientSession::HandleWordFound(const Fields&, const QByteArray&) {}
void ClientSession::HandlePointsChange(const Fields&, const QByteArray&) {}
void ClientSession::HandleResetScores(const Fields&, const QByteArray&) {}
void ClientSession::HandleWordSkipped(const Fields&, const QByteArray&) {}
void ClientSession::HandleEndOfRound(const Fields&, const QByteArray&) {}
void ClientSession::HandleWinner(const Fields&, const QByteArray&) {}
void ClientSession::HandleNoWordLists(const Fields&, const QByteArray&) {}
void ClientSession::AddWordlistNames(const Fields&, const QByteArray&) {}
void ClientSession::HandleWordListEnd(const Fields&, const QByteArray&) {}
void ClientSession::HandleDrawCommand(const Fields&, const QByteArray&) {}

} // namespace dv::client
