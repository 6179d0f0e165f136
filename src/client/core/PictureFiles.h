#pragma once
// Picture files of the pad: loading bitmaps, GIF, JPEG, icons and PNG through
// Qt's image readers and Windows metafiles (WMF through libwmf, EMF through
// libemf2svg, both rendered from SVG), and saving the pad as a bitmap.

#include <QImage>
#include <QString>
#include <QTime>

namespace dv::client {

struct PictureResult {
    enum class Outcome { Done, NotAPicture, Failed };
    Outcome outcome = Outcome::Done;
    QImage image;         // the picture at its own size, when loaded
    int errorNumber = 0;  // the reader's or writer's error, when Failed
    QString errorText;
};

PictureResult ReadPicture(const QString& path);

// Always a Windows bitmap, whatever the name's extension.
PictureResult WritePicture(const QImage& image, const QString& path);

// "Doodlevox" + hhmmss + ".bmp".
QString DefaultPictureName(const QTime& time);

} // namespace dv::client
