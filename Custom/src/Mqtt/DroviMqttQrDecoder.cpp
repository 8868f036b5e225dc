/*
 * Reads one QR code from a local image file and returns its text with some facts about the image,
 * or the status of the step that failed. decode() wraps decodeQrImage(), which checks the path,
 * reads a bounded number of bytes, checks format and size, decodes the pixels, turns them grey and
 * searches for symbols. Each stage works on what the one before let through. The cancel flag is
 * polled between stages, so a stage already running finishes first.
 */
#include "DroviMqttQrDecoder.h"

#include <QtCore/QBuffer>
#include <QtCore/QCryptographicHash>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStringDecoder>
#include <QtGui/QImage>
#include <QtGui/QImageReader>
#include <QtGui/QPainter>

#include <exception>
#include <new>

// Must stand before the ZXing include. It makes text() return a UTF-8 std::string, which the
// comparison with toStdString() needs.
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

MOX_LOGGING_CATEGORY(DroviMqttQrDecoderLog, "Drovi.Mqtt.DroviMqttQrDecoder")

namespace {

using Result = DroviMqttQrDecoder::Result;

Result qrStatusOnly(int status)
{
    Result result;
    result.status = status;
    return result;
}

// A null flag counts as not cancelled, so a caller without one can pass it empty.
bool qrCancelRequested(const DroviMqttQrDecoder::CancelFlag &flag)
{
    return flag && flag->load(std::memory_order_acquire);
}

/// Reads at most one byte more than the limit, so an over-long file is told apart from one at it.
int readQrImageFile(const QString &path, QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return DroviMqttQrDecoder::ReadFailed;
    }
    bytes = file.read(DroviMqttQrDecoder::kMaximumFileBytes + 1);
    if (bytes.size() > DroviMqttQrDecoder::kMaximumFileBytes || !file.atEnd()) {
        return DroviMqttQrDecoder::FileTooLarge;
    }
    if (file.error() != QFileDevice::NoError) {
        return DroviMqttQrDecoder::ReadFailed;
    }
    return DroviMqttQrDecoder::Decoded;
}

/// Transparent parts read as white: the code's light modules are usually the transparent ones.
bool flattenQrImageOnWhite(QImage &image)
{
    if (!image.hasAlphaChannel()) {
        return true;
    }
    QImage opaque(image.size(), QImage::Format_RGB32);
    // QImage reports a failed allocation by being null, not by throwing.
    if (opaque.isNull()) {
        return false;
    }
    opaque.fill(Qt::white);
    QPainter painter(&opaque);
    painter.drawImage(0, 0, image);
    // Painting ends before the assignment, so image takes over finished pixels that no painter is
    // still using.
    painter.end();
    image = opaque;
    return true;
}

Result judgeQrSymbol(const ZXing::Result &symbol)
{
    // Both values are -1 for a stand-alone symbol. One part of a sequence holds only a piece of
    // the text, so it is refused even when it reads well.
    const bool partOfSequence = symbol.sequenceIndex() >= 0 && symbol.sequenceSize() >= 0;
    // The search below also returns symbols with errors, so error() has to be tested before the
    // bytes are used.
    if (symbol.format() == ZXing::BarcodeFormat::None || symbol.bytes().empty() || symbol.error() || partOfSequence) {
        return qrStatusOnly(DroviMqttQrDecoder::CodeDamaged);
    }
    if (symbol.contentType() != ZXing::ContentType::Text) {
        return qrStatusOnly(DroviMqttQrDecoder::NotUtf8Text);
    }
    const QByteArray raw(reinterpret_cast<const char *>(symbol.bytes().data()), qsizetype(symbol.bytes().size()));
    // Decoding the raw bytes strictly reports invalid UTF-8, where symbol.text() could rest on a
    // guessed character set.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(raw);
    if (utf8.hasError()) {
        return qrStatusOnly(DroviMqttQrDecoder::NotUtf8Text);
    }
    // With an ECI, text() follows the character set the code declares. The bytes C3 A9 are one
    // character in UTF-8 but two in ISO 8859-1, so a difference shows that the code did not mean
    // UTF-8.
    if (symbol.hasECI() && symbol.text() != text.toStdString()) {
        return qrStatusOnly(DroviMqttQrDecoder::NotUtf8Text);
    }
    Result result;
    result.status = DroviMqttQrDecoder::Decoded;
    result.text = text;
    return result;
}

Result decodeQrImage(const QUrl &fileUrl, const DroviMqttQrDecoder::CancelFlag &cancelled)
{
    if (qrCancelRequested(cancelled)) {
        return qrStatusOnly(DroviMqttQrDecoder::Cancelled);
    }
    const QString path = DroviMqttQrDecoder::localRegularFile(fileUrl);
    if (path.isEmpty()) {
        return qrStatusOnly(DroviMqttQrDecoder::NotLocalFile);
    }
    QByteArray bytes;
    if (const int status = readQrImageFile(path, bytes); status != DroviMqttQrDecoder::Decoded) {
        return qrStatusOnly(status);
    }
    if (qrCancelRequested(cancelled)) {
        return qrStatusOnly(DroviMqttQrDecoder::Cancelled);
    }

    // The buffer refers to bytes without copying, so bytes must stay alive and unchanged until the
    // image has been read.
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly)) {
        return qrStatusOnly(DroviMqttQrDecoder::ReadFailed);
    }
    QImageReader reader(&buffer);
    // The format is judged by the data alone; the path and its extension never reach the reader.
    reader.setDecideFormatFromContent(true);
    const QByteArray format = reader.format();
    if (format != "png" && format != "jpeg" && format != "bmp") {
        return qrStatusOnly(DroviMqttQrDecoder::UnsupportedFormat);
    }
    // The size is asked before read(), so an image over the limits is refused before its pixels
    // are decoded. An invalid QSize means that no size could be determined.
    const QSize announced = reader.size();
    if (announced == QSize()) {
        return qrStatusOnly(DroviMqttQrDecoder::ImageDamaged);
    }
    // The product is formed in 64 bits, so it cannot overflow int before it is compared.
    if (announced.width() <= 0 || announced.height() <= 0 || announced.width() > DroviMqttQrDecoder::kMaximumSide
        || announced.height() > DroviMqttQrDecoder::kMaximumSide
        || qint64(announced.width()) * announced.height() > DroviMqttQrDecoder::kMaximumPixels) {
        return qrStatusOnly(DroviMqttQrDecoder::ImageTooLarge);
    }
    QImage image = reader.read();
    // The limits were tested on the announced size, so an image that turns out different is
    // refused.
    if (image.isNull() || image.size() != announced) {
        qCDebug(DroviMqttQrDecoderLog) << "image not decodable:" << reader.errorString();
        return qrStatusOnly(DroviMqttQrDecoder::ImageDamaged);
    }
    if (qrCancelRequested(cancelled)) {
        return qrStatusOnly(DroviMqttQrDecoder::Cancelled);
    }

    if (!flattenQrImageOnWhite(image)) {
        return qrStatusOnly(DroviMqttQrDecoder::ProcessingFailed);
    }
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    if (gray.isNull()) {
        return qrStatusOnly(DroviMqttQrDecoder::ProcessingFailed);
    }
    // The view only points into gray, which must therefore outlive the search. The row stride is
    // passed because QImage pads rows to four bytes: a width of 101 takes 104 bytes.
    const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum, int(gray.bytesPerLine()), 1);
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    // Two are enough to tell a single code from several, so the search need not go on.
    hints.setMaxNumberOfSymbols(2);
    // Lets a damaged code be reported as CodeDamaged and not as NoCode. It also counts as a second
    // code beside a readable one.
    hints.setReturnErrors(true);
    const ZXing::Results symbols = ZXing::ReadBarcodes(view, hints);
    if (qrCancelRequested(cancelled)) {
        return qrStatusOnly(DroviMqttQrDecoder::Cancelled);
    }
    if (symbols.empty()) {
        return qrStatusOnly(DroviMqttQrDecoder::NoCode);
    }
    if (symbols.size() > 1) {
        return qrStatusOnly(DroviMqttQrDecoder::SeveralCodes);
    }

    Result result = judgeQrSymbol(symbols.front());
    if (result.status == DroviMqttQrDecoder::Decoded) {
        // Attached to a successful result only. The hash covers the bytes of the file, not the
        // decoded pixels.
        result.image = {
            {QStringLiteral("format"), QString::fromLatin1(format)},
            {QStringLiteral("width"), image.width()},
            {QStringLiteral("height"), image.height()},
            {QStringLiteral("sha256"), QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex())},
        };
    }
    return result;
}

} // namespace

// Returns an empty string for a refused URL; a directory exists but fails isFile(). A query or
// fragment is refused because toLocalFile() would leave it out of the path.
QString DroviMqttQrDecoder::localRegularFile(const QUrl &file)
{
    if (!file.isValid() || !file.isLocalFile() || file.hasQuery() || file.hasFragment()) {
        return {};
    }
    const QString path = file.toLocalFile();
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists() || !info.isFile()) {
        return {};
    }
    return path;
}

// Turns an exception from the image or barcode code into ProcessingFailed. bad_alloc is caught
// first, since it derives from std::exception and the next handler would otherwise take it.
DroviMqttQrDecoder::Result DroviMqttQrDecoder::decode(const QUrl &file, const CancelFlag &cancelled)
{
    try {
        return decodeQrImage(file, cancelled);
    } catch (const std::bad_alloc &) {
        qCWarning(DroviMqttQrDecoderLog) << "out of memory while reading a QR-code image";
    } catch (const std::exception &error) {
        qCWarning(DroviMqttQrDecoderLog) << "QR-code reader failed:" << error.what();
    } catch (...) {
        qCWarning(DroviMqttQrDecoderLog) << "QR-code reader failed";
    }
    return qrStatusOnly(ProcessingFailed);
}
