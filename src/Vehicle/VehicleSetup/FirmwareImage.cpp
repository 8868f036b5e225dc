#include "FirmwareImage.h"

#include "FirmwarePlugin.h"
#include "FirmwarePluginManager.h"
#include "JsonParsing.h"
#include "MOXApplication.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>
#include <QtCore/QtEndian>

MOX_LOGGING_CATEGORY(FirmwareImageLog, "Vehicle.VehicleSetup.FirmwareImage")
MOX_LOGGING_CATEGORY(FirmwareImageVerboseLog, "Vehicle.VehicleSetup.FirmwareImage.Verbose")

namespace {

constexpr int kPx4AutopilotValue = 12;

// Two hexadecimal digits at `pos` of the line; false when fewer are left or one is not hex.
bool readHexByte(const QByteArray &line, qsizetype pos, uint8_t &value)
{
    if (pos + 2 > line.size()) {
        return false;
    }
    bool ok = false;
    const uint v = QByteArray(line.constData() + pos, 2).toUInt(&ok, 16);
    if (!ok) {
        return false;
    }
    value = static_cast<uint8_t>(v);
    return true;
}

} // namespace

FirmwareImage::FirmwareImage(QObject *parent)
    : QObject(parent)
    , _parameterCacheFile(MOXApplication::cachedParameterMetaDataFile())
    , _airframeCacheFile(MOXApplication::cachedAirframeMetaDataFile())
{
}

void FirmwareImage::setMetaDataCacheFiles(const QString &parameterFile, const QString &airframeFile)
{
    _parameterCacheFile = parameterFile;
    _airframeCacheFile = airframeFile;
}

void FirmwareImage::_status(const QString &text)
{
    qCDebug(FirmwareImageLog) << text;
    emit statusMessage(text);
}

bool FirmwareImage::loadFromFile(const QString &imageFilename, uint32_t boardId)
{
    _imageSize = 0;
    _boardId = boardId;
    _ihxBlocks.clear();
    _parameterMetaData.clear();
    _airframeMetaData.clear();
    _mavAutopilot = kPx4AutopilotValue;

    if (imageFilename.endsWith(QStringLiteral(".bin"))) {
        _binaryFormat = true;
        return _binLoad(imageFilename);
    }
    if (imageFilename.endsWith(QStringLiteral(".px4")) || imageFilename.endsWith(QStringLiteral(".apj"))) {
        _binaryFormat = true;
        return _jsonLoad(imageFilename);
    }
    if (imageFilename.endsWith(QStringLiteral(".ihx"))) {
        _binaryFormat = false;
        return _ihxLoad(imageFilename);
    }
    _status(tr("Unsupported file format"));
    return false;
}

bool FirmwareImage::block(int index, uint16_t &address, QByteArray &bytes) const
{
    if (index < 0 || index >= _ihxBlocks.size()) {
        return false;
    }
    address = _ihxBlocks[index].address;
    bytes = _ihxBlocks[index].bytes;
    return true;
}

bool FirmwareImage::_binLoad(const QString &imageFilename)
{
    QFile binFile(imageFilename);
    if (!binFile.open(QIODevice::ReadOnly)) {
        _status(tr("Unable to open firmware file %1, %2").arg(imageFilename, binFile.errorString()));
        return false;
    }
    _imageSize = static_cast<uint32_t>(binFile.size());
    binFile.close();
    _binaryFilename = imageFilename;
    return true;
}

bool FirmwareImage::_ihxLoad(const QString &imageFilename)
{
    QFile ihxFile(imageFilename);
    if (!ihxFile.open(QIODevice::ReadOnly | QIODevice::Text)) {
        _status(tr("Unable to open firmware file %1, error: %2").arg(imageFilename, ihxFile.errorString()));
        return false;
    }

    int lineNumber = 0;
    while (true) {
        const QByteArray line = ihxFile.readLine().trimmed();
        ++lineNumber;
        if (!line.startsWith(':')) {
            // Also what a file that ends without an end-of-file record gives.
            _status(tr("Incorrectly formatted .ihx file, line does not begin with :"));
            return false;
        }

        uint8_t count = 0, addressHigh = 0, addressLow = 0, recordType = 0, checksum = 0;
        if (!readHexByte(line, 1, count) || !readHexByte(line, 3, addressHigh) || !readHexByte(line, 5, addressLow)
            || !readHexByte(line, 7, recordType)) {
            _status(tr("Incorrectly formatted line in .ihx file, line too short"));
            return false;
        }
        QByteArray data;
        data.reserve(count);
        uint8_t sum = static_cast<uint8_t>(count + addressHigh + addressLow + recordType);
        for (int i = 0; i < count; ++i) {
            uint8_t value = 0;
            if (!readHexByte(line, 9 + 2 * i, value)) {
                _status(tr("Incorrectly formatted line in .ihx file, line too short"));
                return false;
            }
            data.append(static_cast<char>(value));
            sum = static_cast<uint8_t>(sum + value);
        }
        if (!readHexByte(line, 9 + 2 * count, checksum)) {
            _status(tr("Incorrectly formatted line in .ihx file, line too short"));
            return false;
        }
        // A record whose bytes do not sum to zero was damaged: programming it would put wrong
        // bytes into the radio.
        if (static_cast<uint8_t>(sum + checksum) != 0) {
            _status(tr("Incorrect checksum in .ihx file on line %1").arg(lineNumber));
            return false;
        }

        if (recordType == 1) {
            qCDebug(FirmwareImageLog) << "_ihxLoad - EOF";
            return true;
        }
        if (recordType != 0) {
            _status(tr("Unsupported record type in file: %1").arg(recordType));
            return false;
        }

        const uint32_t address = (static_cast<uint32_t>(addressHigh) << 8) | addressLow;
        if (address + count > 0x10000u) {
            _status(tr("Record on line %1 of .ihx file runs past the 64 KiB address space").arg(lineNumber));
            return false;
        }
        // Two records for the same address would program one over the other.
        for (const IhxBlock &existing : std::as_const(_ihxBlocks)) {
            const uint32_t start = existing.address;
            const uint32_t end = start + static_cast<uint32_t>(existing.bytes.size());
            if (count > 0 && address < end && start < address + count) {
                _status(tr("Overlapping addresses in .ihx file at 0x%1 on line %2")
                            .arg(address, 4, 16, QLatin1Char('0'))
                            .arg(lineNumber));
                return false;
            }
        }

        if (!_ihxBlocks.isEmpty()
            && address == _ihxBlocks.last().address + static_cast<uint32_t>(_ihxBlocks.last().bytes.size())) {
            _ihxBlocks.last().bytes.append(data);
        } else {
            _ihxBlocks.append(IhxBlock{static_cast<uint16_t>(address), data});
            qCDebug(FirmwareImageVerboseLog).noquote()
                << QStringLiteral("_ihxLoad - new block - address:%1 size:%2 block:%3")
                       .arg(address)
                       .arg(count)
                       .arg(_ihxBlocks.size() - 1);
        }
        _imageSize += count;
    }
}

bool FirmwareImage::_decompressJsonValue(const QByteArray &rawText, const QJsonObject &jsonObject,
                                         const QString &sizeKey, const QString &bytesKey,
                                         QByteArray &decompressedBytes)
{
    decompressedBytes.clear();
    if (!jsonObject.contains(sizeKey)) {
        _status(tr("Firmware file missing %1 key").arg(sizeKey));
        return false;
    }
    const int decompressedSize = jsonObject.value(sizeKey).toInt();
    if (decompressedSize <= 0) {
        _status(tr("Firmware file has invalid decompressed size for %1").arg(sizeKey));
        return false;
    }

    // The compressed bytes are cut from the raw text: they can run to megabytes, and the
    // exact layout ("key": "…") is what the build tools write.
    const QByteArray marker = '"' + bytesKey.toUtf8() + "\": \"";
    const qsizetype markerPos = rawText.lastIndexOf(marker);
    if (markerPos < 0) {
        _status(tr("Could not find compressed bytes for %1 in Firmware file").arg(bytesKey));
        return false;
    }
    const qsizetype start = markerPos + marker.size();
    const qsizetype end = rawText.indexOf('"', start);
    if (end < 0) {
        _status(tr("Incorrectly formed compressed bytes section for %1 in Firmware file").arg(bytesKey));
        return false;
    }

    const auto decoded = QByteArray::fromBase64Encoding(rawText.mid(start, end - start),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        _status(tr("Firmware file has invalid base64 data for %1").arg(bytesKey));
        return false;
    }

    QByteArray withLength(4, Qt::Uninitialized);
    qToBigEndian<quint32>(static_cast<quint32>(decompressedSize), withLength.data());
    withLength.append(*decoded);
    decompressedBytes = qUncompress(withLength);

    if (decompressedBytes.isEmpty()) {
        _status(tr("Firmware file has 0 length %1").arg(bytesKey));
        return false;
    }
    if (decompressedBytes.size() != decompressedSize) {
        _status(tr("Size for decompressed %1 does not match stored size: Expected(%1) Actual(%2)")
                    .arg(decompressedSize)
                    .arg(decompressedBytes.size()));
        decompressedBytes.clear();
        return false;
    }
    return true;
}

bool FirmwareImage::_jsonLoad(const QString &imageFilename)
{
    QFile jsonFile(imageFilename);
    if (!jsonFile.open(QIODevice::ReadOnly | QIODevice::Text)) {
        _status(tr("Unable to open firmware file %1, error: %2").arg(imageFilename, jsonFile.errorString()));
        return false;
    }
    const QByteArray rawText = jsonFile.readAll();
    jsonFile.close();

    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(rawText, &parseError);
    if (doc.isNull() || !doc.isObject()) {
        _status(tr("Supplied file is not a valid JSON document"));
        return false;
    }
    const QJsonObject jsonObject = doc.object();

    static const QString kBoardIdKey = QStringLiteral("board_id");
    static const QString kImageKey = QStringLiteral("image");
    static const QString kImageSizeKey = QStringLiteral("image_size");
    static const QString kParamXmlKey = QStringLiteral("parameter_xml");
    static const QString kParamXmlSizeKey = QStringLiteral("parameter_xml_size");
    static const QString kAirframeXmlKey = QStringLiteral("airframe_xml");
    static const QString kAirframeXmlSizeKey = QStringLiteral("airframe_xml_size");
    static const QString kMavAutopilotKey = QStringLiteral("mav_autopilot");

    QString errorString;
    if (!JsonParsing::validateRequiredKeys(jsonObject, {kBoardIdKey, kImageKey, kImageSizeKey}, errorString)) {
        _status(tr("Firmware file missing required key: %1").arg(errorString));
        return false;
    }
    const QStringList keys = {kBoardIdKey,         kImageKey,       kImageSizeKey,       kParamXmlKey,
                              kParamXmlSizeKey,    kAirframeXmlKey, kAirframeXmlSizeKey, kMavAutopilotKey};
    const QList<QJsonValue::Type> types = {QJsonValue::Double, QJsonValue::String, QJsonValue::Double,
                                           QJsonValue::String, QJsonValue::Double, QJsonValue::String,
                                           QJsonValue::Double, QJsonValue::Double};
    if (!JsonParsing::validateKeyTypes(jsonObject, keys, types, errorString)) {
        _status(tr("Firmware file has invalid key: %1").arg(errorString));
        return false;
    }

    const int firmwareBoardId = jsonObject.value(kBoardIdKey).toInt();
    // 255 is the larger-flash variant of board 9, which runs board 9's firmware.
    const bool boardMatches = (static_cast<uint32_t>(firmwareBoardId) == _boardId)
                              || (_boardId == 255 && firmwareBoardId == 9);
    if (!boardMatches) {
        _status(tr("Downloaded firmware board id does not match hardware board id: %1 != %2")
                    .arg(firmwareBoardId)
                    .arg(_boardId));
        return false;
    }

    _mavAutopilot = jsonObject.value(kMavAutopilotKey).toInt(kPx4AutopilotValue);

    // Metadata is only kept here; it reaches the caches after the flash (cacheMetaData).
    QByteArray bytes;
    if (_decompressJsonValue(rawText, jsonObject, kParamXmlSizeKey, kParamXmlKey, bytes)) {
        _parameterMetaData = bytes;
    }
    if (_decompressJsonValue(rawText, jsonObject, kAirframeXmlSizeKey, kAirframeXmlKey, bytes)) {
        _airframeMetaData = bytes;
    }

    _imageSize = static_cast<uint32_t>(qMax(0, jsonObject.value(kImageSizeKey).toInt()));
    QByteArray image;
    if (!_decompressJsonValue(rawText, jsonObject, kImageSizeKey, kImageKey, image)) {
        return false;
    }
    // The bootloader writes whole 32-bit words.
    while (image.size() % 4) {
        image.append(static_cast<char>(0xFF));
    }

    _binaryFilename = QFileInfo(imageFilename).absoluteDir().filePath(QString::fromLatin1(decompressedImageName));
    QFile decompressFile(_binaryFilename);
    if (!decompressFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        _status(tr("Unable to open decompressed file %1 for writing, error: %2")
                    .arg(_binaryFilename, decompressFile.errorString()));
        return false;
    }
    const qint64 written = decompressFile.write(image);
    if (written != image.size()) {
        _status(tr("Write failed for decompressed image file, error: %1").arg(decompressFile.errorString()));
        return false;
    }
    decompressFile.close();
    return true;
}

bool FirmwareImage::_writeCacheFile(const QString &path, const QByteArray &bytes, const QString &openErrorText,
                                    const QString &writeErrorText)
{
    QFile file(path);
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        _status(openErrorText.arg(path, file.errorString()));
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        _status(writeErrorText.arg(file.errorString()));
        file.close();
        file.remove();
        return false;
    }
    file.close();
    return true;
}

void FirmwareImage::cacheMetaData()
{
    if (!_parameterMetaData.isEmpty()) {
        _writeCacheFile(_parameterCacheFile, _parameterMetaData,
                        tr("Unable to open parameter meta data file %1 for writing, error: %2"),
                        tr("Write failed for parameter meta data file, error: %1"));
        if (FirmwarePluginManager *manager = FirmwarePluginManager::instance()) {
            if (FirmwarePlugin *plugin = manager->firmwarePluginForAutopilot(
                    static_cast<MAV_AUTOPILOT>(_mavAutopilot), MAV_TYPE_GENERIC)) {
                plugin->cacheParameterMetaDataFile(_parameterCacheFile);
            }
        }
    }
    if (!_airframeMetaData.isEmpty()) {
        _writeCacheFile(_airframeCacheFile, _airframeMetaData,
                        tr("Unable to open airframe meta data file %1 for writing, error: %2"),
                        tr("Write failed for airframe meta data file, error: %1"));
    }
}
