/*
 * Loads a picture file into a QImage and saves the pad as a bitmap. ReadPicture looks at the
 * file's first bytes: a WMF or EMF header sends the whole file through libwmf or libemf2svg to SVG
 * text, which RenderSvg draws onto a transparent image; anything else goes to QImageReader. Every
 * outcome is reported through PictureResult: Done with an image, NotAPicture when nothing could be
 * decoded, or Failed with the file's, reader's or writer's error.
 */
#include "client/core/PictureFiles.h"

#include "client/core/ClientTexts.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QSvgRenderer>
#include <QtEndian>

#include <cstdlib>
#include <memory>

extern "C" {
#include <emf2svg.h>
#include <libwmf/api.h>
#include <libwmf/svg.h>
}

namespace dv::client {

namespace {

using Outcome = PictureResult::Outcome;

// Metafiles larger than this are not pictures a 507 x 318 pad could show.
constexpr qint64 kMaxMetafileBytes = 32 * 1024 * 1024;
// Rendered metafiles are cut to this size; the pad shows less anyway.
constexpr int kMaxRenderedSide = 4096;

// Which converter a file's header calls for; None leaves the file to Qt's image readers.
enum class Metafile { None, Wmf, Emf };

Metafile MetafileKind(const QByteArray& bytes)
{
    // Fewer bytes than a standard 18-byte WMF header can be neither kind; the bytes come from a
    // peek of at most 128.
    if (bytes.size() < 18)
        return Metafile::None;
    const auto* raw = reinterpret_cast<const uchar*>(bytes.constData());
    if (qFromLittleEndian<quint32>(raw) == 0x9AC6CDD7u)  // placeable header
        return Metafile::Wmf;
    // A standard WMF header must declare itself 9 words (18 bytes) long, with type 1 or 2 and
    // version 0x0100 or 0x0300.
    const quint16 type = qFromLittleEndian<quint16>(raw);
    const quint16 headerWords = qFromLittleEndian<quint16>(raw + 2);
    const quint16 version = qFromLittleEndian<quint16>(raw + 4);
    if ((type == 1 || type == 2) && headerWords == 9 && (version == 0x0100 || version == 0x0300))
        return Metafile::Wmf;
    // An EMF starts with a header record of type 1 whose signature lies at byte 40, so the test
    // needs 88 bytes.
    if (bytes.size() >= 88 && qFromLittleEndian<quint32>(raw) == 1 &&
        qFromLittleEndian<quint32>(raw + 40) == 0x464D4520u)  // " EMF"
        return Metafile::Emf;
    return Metafile::None;
}

// Takes the bytes by value because wmf_mem_open wants a writable buffer; data() on the local copy
// gives one without touching the caller's array.
QByteArray WmfToSvg(QByteArray bytes)
{
    wmfAPI* api = nullptr;
    wmfAPI_Options options{};
    options.function = wmf_svg_function;
    const unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
    // Creation can fail after the api was allocated, so it is destroyed here too.
    if (wmf_api_create(&api, flags, &options) != wmf_E_None) {
        if (api)
            wmf_api_destroy(api);
        return {};
    }
    QByteArray svg;
    wmfD_Rect bbox{};
    // The scan fills the bounding box that both the SVG device and wmf_play need.
    if (wmf_mem_open(api, reinterpret_cast<unsigned char*>(bytes.data()), long(bytes.size())) == wmf_E_None &&
        wmf_scan(api, 0, &bbox) == wmf_E_None) {
        wmf_svg_t* device = WMF_SVG_GetData(api);
        device->out = wmf_stream_create(api, nullptr);
        device->bbox = bbox;
        unsigned int width = 0, height = 0;
        // The display size at 96 dpi becomes the SVG's width and height, and so the size RenderSvg
        // draws at.
        wmf_display_size(api, &width, &height, 96, 96);
        device->width = width;
        device->height = height;
        const bool played = wmf_play(api, 0, &bbox) == wmf_E_None;
        char* text = nullptr;
        unsigned long length = 0;
        // The stream is closed even when playing failed; its text is kept only when playing
        // succeeded.
        wmf_stream_destroy(api, device->out, &text, &length);
        if (played && text)
            svg = QByteArray(text, qsizetype(length));  // the buffer goes with the api
        wmf_mem_close(api);
    }
    // Every path past creation ends here, so the SVG must already be copied out of the api's
    // buffer, as the QByteArray constructor does.
    wmf_api_destroy(api);
    return svg;
}

QByteArray EmfToSvg(QByteArray bytes)
{
    generatorOptions options{};
    options.svgDelimiter = true;
    char* text = nullptr;
    size_t length = 0;
    // The return value is not read; a null text is what marks a failed conversion.
    emf2svg(bytes.data(), size_t(bytes.size()), &text, &length, &options);
    // The converter's buffer is freed once it has been copied, or when it is null.
    std::unique_ptr<char, decltype(&std::free)> owned(text, &std::free);
    return text ? QByteArray(text, qsizetype(length)) : QByteArray();
}

// The SVG drawn at its own size on a transparent picture.
QImage RenderSvg(const QByteArray& svg)
{
    QSvgRenderer renderer(svg);
    if (!renderer.isValid())
        return {};
    // An invalid SVG or one without a size gives a null image, which ReadPicture reports as
    // NotAPicture.
    QSize size = renderer.defaultSize();
    if (size.isEmpty())
        return {};
    size = size.boundedTo(QSize(kMaxRenderedSide, kMaxRenderedSide));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // Drawn at its full default size, so a larger picture is cut rather than scaled: a 5000 x 300
    // SVG gives a 4096 x 300 image that lacks its right part.
    renderer.render(&painter, QRectF(QPointF(0, 0), renderer.defaultSize()));
    return image;
}

PictureResult NotAPicture()
{
    PictureResult result;
    result.outcome = Outcome::NotAPicture;
    return result;
}

} // namespace

PictureResult ReadPicture(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        PictureResult result;
        result.outcome = Outcome::Failed;
        result.errorNumber = int(file.error());
        result.errorText = file.errorString();
        return result;
    }
    // peek does not move the read position, so QImageReader below still reads from the start of
    // the file.
    const QByteArray head = file.peek(128);
    if (const Metafile kind = MetafileKind(head); kind != Metafile::None) {
        // Checked before readAll, so an oversized metafile is never loaded into memory.
        if (file.size() > kMaxMetafileBytes)
            return NotAPicture();
        const QByteArray bytes = file.readAll();
        PictureResult result;
        // A failed conversion yields empty SVG, then a null image, then NotAPicture.
        result.image = RenderSvg(kind == Metafile::Wmf ? WmfToSvg(bytes) : EmfToSvg(bytes));
        return result.image.isNull() ? NotAPicture() : result;
    }
    QImageReader reader(&file);
    PictureResult result;
    result.image = reader.read();
    if (!result.image.isNull())
        return result;
    // Bytes no reader understands are not a picture; any other reader error, such as a device
    // error, is a failure with its code.
    if (reader.error() == QImageReader::UnsupportedFormatError || reader.error() == QImageReader::InvalidDataError)
        return NotAPicture();
    result.outcome = Outcome::Failed;
    result.errorNumber = int(reader.error());
    result.errorText = reader.errorString();
    return result;
}

PictureResult WritePicture(const QImage& image, const QString& path)
{
    QImageWriter writer(path, "bmp");
    PictureResult result;
    // On success the default outcome, Done, is returned with no image.
    if (writer.write(image))
        return result;
    result.outcome = Outcome::Failed;
    result.errorNumber = int(writer.error());
    result.errorText = writer.errorString();
    return result;
}

QString DefaultPictureName(const QTime& time)
{
    // For example, 14:05:09 puts "140509" between the prefix and suffix text.
    return QLatin1String(text::kImageNamePrefix) + time.toString(QStringLiteral("HHmmss")) +
           QLatin1String(text::kImageNameSuffix);
}

} // namespace dv::client
