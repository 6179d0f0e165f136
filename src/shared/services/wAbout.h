#pragma once
// The About window of both programs: the splash picture, the About text
// (Data/Misc/About.dat, rich text) and "Close Window". The client hooks its
// sound to closeClicked and its joke to pictureDoubleClicked.

#include <QDialog>

class QLabel;
class QPushButton;
class QTextBrowser;

namespace dv {

class wAbout : public QDialog {
    Q_OBJECT
public:
    explicit wAbout(QWidget* parent = nullptr);

    // Loads the About text into rtbAbout; when the file is missing or is not
    // rich text, the box holds the error text with the path instead.
    bool loadText(const QString& path);

    // Creates the window with the program's About.dat loaded, centred on the
    // screen, shown modeless; it deletes itself when closed.
    static wAbout* ShowAbout(QWidget* owner);

    QLabel* picAbout = nullptr;
    QTextBrowser* rtbAbout = nullptr;
    QPushButton* cmdClose = nullptr;

    // Larger files are not About texts; reading stops there.
    static constexpr qint64 kMaxAboutBytes = 1 << 20;

Q_SIGNALS:
    // "Close Window" was pressed; emitted before the window closes.
    void closeClicked();
    void pictureDoubleClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

inline constexpr char kAboutFile[] = "Misc/About.dat";
inline constexpr char kAboutLoadError[] = "There was an error loading: ";

} // namespace dv
