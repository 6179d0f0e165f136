/*
 * Turns a recorded album round back into pictures: RoundReplay feeds the round's draw commands, in
 * time order, to a pad of its own, and ForEachTimelapseFrame samples that pad at even steps of the
 * round's length, puts a caption band on frames near a find, and ends with the round's final
 * picture. TimelapseGif passes those frames to a GifWriter. RoundCaption, Thumbnail and
 * ContactSheet build stills from the finished rounds, the contact sheet laying out a thumbnail and
 * three caption lines per round in rows of three.
 */
#include "client/core/Timelapse.h"

#include "client/core/ClientTexts.h"
#include "client/core/GifWriter.h"

#include "shared/Constants.h"
#include "shared/Text.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace dv::client {

namespace t = text;

namespace {
QString S(const char* text)
{
    // The text is read as Latin-1.
    return QLatin1String(text);
}

QString Clock(std::int64_t ms)
{
    // Minutes are not capped at an hour: 75500 ms gives "1:15" and 3725000 ms gives "62:05".
    const std::int64_t seconds = ms / 1000;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// Captions are drawn without smoothing, so a frame keeps few colours and its
// GIF colour table stays exact.
QFont CaptionFont(int pixelSize, bool bold = false)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

// The lines at the foot of the picture on a dark band.
QImage WithCaption(const QImage& picture, const QStringList& lines)
{
    if (lines.isEmpty())
        return picture;
    // The band is painted onto this converted image; the picture passed in is not drawn on.
    QImage framed = picture.convertToFormat(QImage::Format_RGB32);
    QPainter painter(&framed);
    const QFont font = CaptionFont(14, true);
    const int lineHeight = QFontMetrics(font).height();
    // Three pixels of padding above and below the lines: two lines of height 17 make a 40-pixel
    // band.
    const int bandHeight = lineHeight * int(lines.size()) + 6;
    const QRect band(0, framed.height() - bandHeight, framed.width(), bandHeight);
    painter.fillRect(band, QColor(32, 32, 32));
    painter.setFont(font);
    painter.setPen(Qt::white);
    for (qsizetype i = 0; i < lines.size(); ++i)
        painter.drawText(QRect(6, band.top() + 3 + int(i) * lineHeight, band.width() - 12, lineHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, lines[i]);
    return framed;
}
} // namespace

// ---- replay ----------------------------------------------------------------------------

RoundReplay::RoundReplay(const AlbumRound& round)
    : m_round(round), m_random(MakeRandomSource(1)), m_pad(m_clock, *m_random, [](const DrawCommand&) {})
{
    // The pen the round started with, set the way a receiver learns it.
    DrawCommand fillType{DrawCode::FT, {round.startPen.fillStyle == FillStyle::Hollow ? 1.0 : 0.0}};
    // A fixed seed makes every replay of the same round draw alike, and the pad's output callback
    // discards what it emits.
    DrawCommand palette{DrawCode::PA, {double(round.startPalette)}};
    DrawCommand width{DrawCode::DW, {0, double(round.startPen.penWidth)}};
    // The pen is set by replaying these three commands in this order before any of the round's
    // frames.
    for (const DrawCommand& command : {fillType, palette, width})
        m_pad.Replay(command);
}

void RoundReplay::AdvanceTo(std::int64_t ms)
{
    const auto& frames = m_round.frames;
    // m_next remembers how far the replay has gone, so times must not go backwards: asking for an
    // earlier time replays nothing and cannot undo what is drawn.
    for (; m_next < frames.size() && frames[m_next].atMs <= ms; ++m_next)
        m_pad.Replay(frames[m_next].command);
}

void RoundReplay::AdvanceToEnd()
{
    for (; m_next < m_round.frames.size(); ++m_next)
        m_pad.Replay(m_round.frames[m_next].command);
}

// ---- timelapse -------------------------------------------------------------------------

int TimelapseFrameCount(std::int64_t lengthMs)
{
    // One frame per 100 ms of play: a 2500 ms round gives 25 frames, and anything under 100 ms
    // still gives 1, up to kTimelapseMaxFrames.
    const std::int64_t playFrames = lengthMs / (1000 / 10);  // 10 a second of play
    return int(std::clamp<std::int64_t>(playFrames, 1, kTimelapseMaxFrames));
}

void ForEachTimelapseFrame(const AlbumRound& round, const std::function<void(const QImage&, int)>& take)
{
    const int count = TimelapseFrameCount(round.lengthMs);
    // A caption lasts kCaptionFrames frames' worth of round time, whatever the frame count.
    const std::int64_t captionSpan = round.lengthMs * kCaptionFrames / count;
    RoundReplay replay(round);
    // Frames 1 to count-1 are sampled, so with the final picture the GIF holds exactly `count`
    // frames; for 2500 ms they are taken at 100, 200, ..., 2400 ms, and a one-frame round shows
    // only the final picture.
    for (int i = 1; i < count; ++i) {
        const std::int64_t at = round.lengthMs * i / count;
        replay.AdvanceTo(at);
        QStringList lines;
        // A find is captioned from its own time until captionSpan after it, so overlapping finds
        // stack as several lines.
        for (const AlbumFind& find : round.finds)
            if (find.atMs <= at && at < find.atMs + captionSpan)
                lines << FromWire(find.name) + S(t::kFoundIt) + Clock(find.atMs);
        take(WithCaption(replay.picture(), lines), kTimelapseFrameCs);
    }
    // What the player saw as the round ended, spray dots and all.
    take(round.finalPicture, kTimelapseHoldCs);
}

QByteArray TimelapseGif(const AlbumRound& round)
{
    // The GIF takes the final picture's size, which each sampled frame is expected to match.
    GifWriter gif(round.finalPicture.size());
    ForEachTimelapseFrame(round, [&gif](const QImage& picture, int delayCs) { gif.AddFrame(picture, delayCs); });
    return gif.Finish();
}

// ---- stills ----------------------------------------------------------------------------

QStringList RoundCaption(const AlbumRound& round)
{
    QString title = S(t::kRoundCaption);
    // A round number of 0 or less leaves the number out of the title.
    if (round.number > 0)
        title += QLatin1Char(' ') + QString::number(round.number);
    if (!round.word.isEmpty())
        title += QStringLiteral(" - ") + FromWire(round.word);
    QStringList lines{title, S(t::kDrawnBy) + FromWire(round.artist)};
    QStringList finders;
    for (const AlbumFind& find : round.finds)
        finders << QStringLiteral("%1 %2").arg(FromWire(find.name), Clock(find.atMs));
    if (!finders.isEmpty())
        lines << S(t::kFoundBy) + finders.join(QStringLiteral(", "));
    else
        lines << S(round.skipped ? t::kRoundSkipped : t::kNobodyFound);
    return lines;
}

QImage Thumbnail(const AlbumRound& round, int width)
{
    // A round without a final picture shows the blank pad.
    const QImage& picture = round.finalPicture.isNull() ? BlankPadImage() : round.finalPicture;
    return picture.scaledToWidth(width, Qt::SmoothTransformation);
}

QImage ContactSheet(const AlbumGame& game)
{
    constexpr int kColumns = 3;
    constexpr int kMargin = 12;
    const int cellWidth = kPadWidth / 2;
    // Every cell is given the height of a blank pad's thumbnail at half the pad's width.
    const int pictureHeight = Thumbnail(AlbumRound{}, cellWidth).height();
    const QFont font = CaptionFont(12);
    const QFont titleFont = CaptionFont(12, true);
    const int lineHeight = QFontMetrics(font).height();
    // RoundCaption always gives three lines, so three line heights plus a 4-pixel gap fit every
    // cell.
    const int cellHeight = pictureHeight + 4 + 3 * lineHeight;
    // An empty game still makes a one-cell sheet of background.
    const int count = std::max(1, int(game.rounds.size()));
    const int columns = std::min(kColumns, count);
    // Rows are rounded up: 7 rounds give 3 columns and 3 rows.
    const int rows = (count + kColumns - 1) / kColumns;

    QImage sheet(kMargin + columns * (cellWidth + kMargin), kMargin + rows * (cellHeight + kMargin),
                 QImage::Format_RGB32);
    sheet.fill(QColor(240, 240, 240));
    QPainter painter(&sheet);
    painter.setPen(Qt::black);
    for (std::size_t i = 0; i < game.rounds.size(); ++i) {
        const AlbumRound& round = game.rounds[i];
        const int x = kMargin + int(i % kColumns) * (cellWidth + kMargin);
        const int y = kMargin + int(i / kColumns) * (cellHeight + kMargin);
        painter.drawImage(x, y, Thumbnail(round, cellWidth));
        // The frame lies one pixel outside the thumbnail on every side.
        painter.drawRect(x - 1, y - 1, cellWidth + 1, pictureHeight + 1);
        const QStringList lines = RoundCaption(round);
        for (qsizetype line = 0; line < lines.size(); ++line) {
            painter.setFont(line == 0 ? titleFont : font);
            const QRect box(x, y + pictureHeight + 4 + int(line) * lineHeight, cellWidth, lineHeight);
            painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter,
                             QFontMetrics(painter.font()).elidedText(lines[line], Qt::ElideRight, cellWidth));
        }
    }
    return sheet;
}

} // namespace dv::client
