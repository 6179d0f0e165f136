#pragma once
// The album window ("View -> Album"): the rounds of this game or the last as
// thumbnails; the selected round saved as a PNG picture or a timelapse GIF,
// the whole game as a contact sheet PNG. It follows the recorder while open.

#include "client/core/Album.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QWidget>

#include <functional>

namespace dv {
class Dialogs;
}

namespace dv::client {

class wAlbum final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kThumbnailWidth = 169;  // a third of the pad

    wAlbum(AlbumRecorder& album, Dialogs& dialogs, QWidget* parent = nullptr);
    ~wAlbum() override;

    QComboBox* cboGame = nullptr;  // this game, the last game
    QListWidget* lvwRounds = nullptr;
    QLabel* labEmpty = nullptr;
    QPushButton* cmdSavePicture = nullptr;
    QPushButton* cmdSaveTimelapse = nullptr;
    QPushButton* cmdSaveSheet = nullptr;
    QPushButton* cmdClose = nullptr;

    // The rounds of the game the list shows.
    const AlbumGame& shownGame() const;

private:
    void refresh();
    void showButtons();
    const AlbumRound* selectedRound() const;
    void savePicture();
    void saveTimelapse();
    void saveSheet();
    // Asks where to save, then makes the file's bytes and writes them; a
    // failure is told.
    void save(const QString& initialName, const char* filter, const std::function<QByteArray()>& make);

    AlbumRecorder& m_album;
    Dialogs& m_dialogs;
};

} // namespace dv::client
