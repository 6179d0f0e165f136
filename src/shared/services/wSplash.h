#pragma once
// The splash window both programs show while they load. The program's
// start-up starts tmrSplash; the window closes itself when it fires.

#include <QPixmap>
#include <QWidget>

class QLabel;
class QTimer;

namespace dv {

class wSplash : public QWidget {
    Q_OBJECT
public:
    explicit wSplash(QWidget* parent = nullptr);

    // The picture of the splash (also shown at the top of the About window).
    static QPixmap Picture(const QWidget* forScreenOf = nullptr);

    // Centres on the screen, belowCentreTwips lower, shows, paints at once
    // and stays on top.
    void showCentred(int belowCentreTwips);
    // The client lets a click close the splash at once.
    void setClosesOnClick(bool closes) { m_closesOnClick = closes; }

    QLabel* picSplash = nullptr;
    QTimer* tmrSplash = nullptr;

    static constexpr int kSplashMs = 1500;
    static constexpr int kServerBelowCentreTwips = 850;
    static constexpr int kWidthTwips = 4335;
    static constexpr int kHeightTwips = 2085;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_closesOnClick = false;
};

} // namespace dv
