/*
 * Shows the Podium model's places on a rounded panel laid over the pad widget. The constructor
 * builds a title and three place labels and points the model's changed callback at refresh. The
 * destructor clears that callback, so the model never calls into a destroyed overlay. Each refresh
 * rewrites the lines, then either hides the panel or sizes it and centres it on the pad.
 */
#include "client/ui/PodiumOverlay.h"

#include "client/core/ClientTexts.h"

#include "shared/Text.h"

#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace dv::client {

namespace {
// Gold, silver and bronze for the places' numbers.
const QColor kPlaceColours[] = {QColor(212, 160, 23), QColor(150, 150, 160), QColor(176, 110, 50)};
} // namespace

PodiumOverlay::PodiumOverlay(Podium& podium, QWidget* pad)
    : QWidget(pad->parentWidget()), m_podium(podium), m_pad(pad)
{
    setObjectName(QStringLiteral("podium"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 14, 24, 16);
    layout->setSpacing(4);
    labPodiumTitle = new QLabel(QLatin1String(text::kPodiumTitle), this);
    labPodiumTitle->setObjectName(QStringLiteral("labPodiumTitle"));
    labPodiumTitle->setAlignment(Qt::AlignCenter);
    QFont titleFont = labPodiumTitle->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    labPodiumTitle->setFont(titleFont);
    layout->addWidget(labPodiumTitle);
    for (int i = 0; i < 3; ++i) {
        auto* line = new QLabel(this);
        line->setObjectName(QStringLiteral("labPodiumPlace%1").arg(i + 1));
        QFont font = line->font();
        font.setPointSizeF(font.pointSizeF() * (i == 0 ? 1.3 : 1.1));
        line->setFont(font);
        layout->addWidget(line);
        labPodiumPlaces.append(line);
    }
    hide();
    // This replaces any callback the model already held, so the model reports to this overlay
    // alone.
    m_podium.changed = [this] { refresh(); };
    refresh();
}

PodiumOverlay::~PodiumOverlay()
{
    m_podium.changed = nullptr;
}

void PodiumOverlay::refresh()
{
    const auto& places = m_podium.places();
    for (qsizetype i = 0; i < labPodiumPlaces.size(); ++i) {
        QLabel* line = labPodiumPlaces[i];
        // Lines past the model's count are hidden, so two places show two lines. At most three
        // lines exist, whatever the model holds.
        line->setVisible(std::size_t(i) < places.size());
        if (std::size_t(i) >= places.size())
            continue;
        const PodiumPlace& place = places[std::size_t(i)];
        // The colour index is the place number minus one, capped at 3, so every place after the
        // third is shown in bronze.
        const QColor colour = kPlaceColours[std::min(place.place, 3) - 1];
        // Names are HTML-escaped, so a name that contains markup shows as plain text in the
        // rich-text label.
        line->setText(QStringLiteral("<b style=\"color:%1\">%2.</b>&nbsp;&nbsp;%3&nbsp;&nbsp;<b>%4</b>")
                          .arg(colour.name())
                          .arg(place.place)
                          .arg(FromWire(place.name).toHtmlEscaped())
                          .arg(place.score));
    }
    // m_pad is a QPointer, so once the pad is destroyed it reads null and the panel stays hidden.
    if (!m_podium.visible() || !m_pad) {
        hide();
        return;
    }
    adjustSize();
    const QRect pad = m_pad->geometry();
    // Example: a pad at (10, 40) of size 511 x 322 has its centre at (265, 200). A panel of 200 x
    // 120 is then moved to (165, 140).
    move(pad.center() - QPoint(width() / 2, height() / 2));
    show();
    // Raising keeps the panel above the pad, which is its sibling.
    raise();
}

void PodiumOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(60, 60, 60), 2));
    painter.setBrush(QColor(255, 255, 240, 235));
    // The rectangle is inset by one pixel so the two-pixel border is not cut off at the edges. The
    // fill is nearly opaque, with alpha 235.
    painter.drawRoundedRect(rect().adjusted(1, 1, -1, -1), 10, 10);
}

} // namespace dv::client
