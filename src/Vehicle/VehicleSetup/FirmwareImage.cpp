/*
 * Loads one firmware file into members that the flashing side reads back through the getters.
 * loadFromFile() clears the previous result, picks a loader by file suffix and accepts the outcome
 * only if it holds at least one byte. The binary and JSON paths end in a file on disk plus a byte
 * count, the Intel HEX path in a list of address blocks. Size limit and work folder are read
 * during the load, so they must be set before it. Metadata found on the way stays in memory until
 * cacheMetaData() writes it.
 */
#include "FirmwareImage.h"

#include "FirmwareImageParsing.h"

#include "FirmwarePlugin.h"
#include "FirmwarePluginManager.h"
#include "JsonParsing.h"
#include "MOXApplication.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>

MOX_LOGGING_CATEGORY(FirmwareImageLog, "Vehicle.VehicleSetup.FirmwareImage")
MOX_LOGGING_CATEGORY(FirmwareImageVerboseLog, "Vehicle.VehicleSetup.FirmwareImage.Verbose")

namespace {

// Start value of each load and fallback when a JSON file names no autopilot, so ".bin" and ".ihx"
// files report it too. The default of _mavAutopilot in the class repeats the number and has to
// agree with it.
constexpr int firmwareImageKPx4AutopilotValue = 12;

} // namespace

// The cache paths start as the application's own and are used by cacheMetaData() alone, so they
// can be redirected at any time before that call.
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

// Failures travel as statusMessage too; what marks them as failures is the false that the
// reporting method returns right after.
void FirmwareImage::_status(const QString &text)
{
    qCDebug(FirmwareImageLog) << text;
    emit statusMessage(text);
}

// The suffix comparison is case-sensitive and looks at the name, not the content: "fw.px4" goes to
// the JSON loader, "fw.PX4" ends as unsupported.
bool FirmwareImage::loadFromFile(const QString &imageFilename, uint32_t boardId)
{
    // One object can load several files in turn. Without this reset a ".bin" loaded after a ".px4"
    // would keep the metadata of the earlier file, and cacheMetaData() would write it for the
    // wrong firmware. The zero size also lets the check at the end detect a loader that found
    // nothing.
    _imageSize = 0;
    _boardId = boardId;
    _ihxBlocks.clear();
    _parameterMetaData.clear();
    _airframeMetaData.clear();
    _mavAutopilot = firmwareImageKPx4AutopilotValue;

    bool loaded = false;
    if (imageFilename.endsWith(QStringLiteral(".bin"))) {
        _binaryFormat = true;
        loaded = _binLoad(imageFilename);
    } else if (imageFilename.endsWith(QStringLiteral(".px4")) || imageFilename.endsWith(QStringLiteral(".apj"))) {
        _binaryFormat = true;
        loaded = _jsonLoad(imageFilename);
    } else if (imageFilename.endsWith(QStringLiteral(".ihx"))) {
        // False tells the user of this object to read block() instead of binaryFilePath().
        _binaryFormat = false;
        loaded = _ihxLoad(imageFilename);
    } else {
        _status(tr("Unsupported file format"));
        return false;
    }
    if (!loaded) {
        return false;
    }
    // An image that programs nothing would leave an erased board reported as flashed.
    if (_imageSize == 0) {
        _status(tr("Firmware file %1 holds no image to program").arg(QFileInfo(imageFilename).fileName()));
        return false;
    }
    return true;
}

// Takes 64 bits so that a size is compared before it is narrowed to the 32-bit _imageSize: a file
// of 4294967552 bytes would otherwise look like 256. A size equal to the limit passes, and a limit
// of 0 switches the check off.
bool FirmwareImage::_imageSizeAllowed(uint64_t imageSize)
{
    if (_maxImageSize != 0 && imageSize > _maxImageSize) {
        _status(tr("Image size of %1 is too large for board flash size %2").arg(imageSize).arg(_maxImageSize));
        return false;
    }
    return true;
}

// Valid indexes run from 0 to blockCount() - 1. For others the two output arguments keep what the
// caller had in them.
bool FirmwareImage::block(int index, uint16_t &address, QByteArray &bytes) const
{
    if (index < 0 || index >= _ihxBlocks.size()) {
        return false;
    }
    address = _ihxBlocks[index].address;
    bytes = _ihxBlocks[index].bytes;
    return true;
}

// The content is not read here: opening proves that the file is readable, and its size is all that
// is needed. The file itself becomes the image to program, so it must stay in place until the
// flash is over.
bool FirmwareImage::_binLoad(const QString &imageFilename)
{
    QFile binFile(imageFilename);
    if (!binFile.open(QIODevice::ReadOnly)) {
        _status(tr("Unable to open firmware file %1, %2").arg(imageFilename, binFile.errorString()));
        return false;
    }
    const qint64 fileSize = binFile.size();
    binFile.close();
    if (!_imageSizeAllowed(static_cast<uint64_t>(fileSize))) {
        return false;
    }
    _imageSize = static_cast<uint32_t>(fileSize);
    _binaryFilename = imageFilename;
    return true;
}

// Parses the whole text first and copies the blocks only when everything was accepted, so a
// refused file leaves _ihxBlocks empty.
bool FirmwareImage::_ihxLoad(const QString &imageFilename)
{
    QFile ihxFile(imageFilename);
    if (!ihxFile.open(QIODevice::ReadOnly | QIODevice::Text)) {
        _status(tr("Unable to open firmware file %1, error: %2").arg(imageFilename, ihxFile.errorString()));
        return false;
    }

    QList<FirmwareImageParsing::Block> blocks;
    QString errorString;
    // The parser writes its count straight into _imageSize. It is the sum of the data bytes, not
    // the highest address: 16 bytes at 0x0000 and 16 at 0x0400 give 32.
    if (!FirmwareImageParsing::parseIntelHex(ihxFile.readAll(), blocks, _imageSize, errorString)) {
        _status(errorString);
        return false;
    }
    if (!_imageSizeAllowed(_imageSize)) {
        return false;
    }
    for (int i = 0; i < blocks.size(); ++i) {
        qCDebug(FirmwareImageVerboseLog).noquote() << QStringLiteral("_ihxLoad - new block - address:%1 size:%2 block:%3")
                                                          .arg(blocks[i].address)
                                                          .arg(blocks[i].bytes.size())
                                                          .arg(i);
        // Blocks keep the order in which they appear in the file; nothing sorts them by address.
        _ihxBlocks.append(IhxBlock{blocks[i].address, blocks[i].bytes});
    }
    qCDebug(FirmwareImageLog) << "_ihxLoad - EOF";
    return true;
}

// Inflates the section named by bytesKey to the size stated under sizeKey. The size comes from the
// parsed object, the compressed bytes from the raw text, so both must belong to the same file. On
// failure the reason has been reported and the caller decides whether the section was essential.
bool FirmwareImage::_decompressJsonValue(const QByteArray &rawText, const QJsonObject &jsonObject,
                                         const QString &sizeKey, const QString &bytesKey,
                                         QByteArray &decompressedBytes)
{
    decompressedBytes.clear();
    if (!jsonObject.contains(sizeKey)) {
        _status(tr("Firmware file missing %1 key").arg(sizeKey));
        return false;
    }
    // toInt() gives 0 for a value that is no whole number or does not fit an int, so 12.5 is
    // refused below just like 0 or -1.
    const int decompressedSize = jsonObject.value(sizeKey).toInt();
    if (decompressedSize <= 0) {
        _status(tr("Firmware file has invalid decompressed size for %1").arg(sizeKey));
        return false;
    }

    QString errorString;
    if (!FirmwareImageParsing::decompressSection(rawText, bytesKey, decompressedSize, decompressedBytes, errorString)) {
        _status(errorString);
        return false;
    }
    return true;
}

// The checks run from cheap to costly: document, keys, board id, stated size, and only then is the
// image inflated and written. The metadata sections are the exception, as they are inflated before
// the image size is looked at.
bool FirmwareImage::_jsonLoad(const QString &imageFilename)
{
    QFile jsonFile(imageFilename);
    if (!jsonFile.open(QIODevice::ReadOnly | QIODevice::Text)) {
        _status(tr("Unable to open firmware file %1, error: %2").arg(imageFilename, jsonFile.errorString()));
        return false;
    }
    // Kept next to the parsed document because the compressed sections are cut out of this text
    // later.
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
    // Only these three keys are demanded. Metadata and autopilot may be absent without failing the
    // load.
    if (!JsonParsing::validateRequiredKeys(jsonObject, {kBoardIdKey, kImageKey, kImageSizeKey}, errorString)) {
        _status(tr("Firmware file missing required key: %1").arg(errorString));
        return false;
    }
    // The two lists are matched by position: the second key, the image, must be the second type, a
    // string. A key added to one list needs its type at the same place in the other.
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
    // The exception works in one direction: board 255 accepts a file for board 9, while board 9
    // refuses a file for board 255.
    if (!boardMatches) {
        _status(tr("Downloaded firmware board id does not match hardware board id: %1 != %2")
                    .arg(firmwareBoardId)
                    .arg(_boardId));
        return false;
    }

    _mavAutopilot = jsonObject.value(kMavAutopilotKey).toInt(firmwareImageKPx4AutopilotValue);

    // Metadata is only kept here; it reaches the caches after the flash (cacheMetaData).
    QByteArray bytes;
    // A metadata section that is missing or broken costs a status line and nothing more; the image
    // can still be flashed. The buffer can serve both sections because each call clears it first.
    if (_decompressJsonValue(rawText, jsonObject, kParamXmlSizeKey, kParamXmlKey, bytes)) {
        _parameterMetaData = bytes;
    }
    if (_decompressJsonValue(rawText, jsonObject, kAirframeXmlSizeKey, kAirframeXmlKey, bytes)) {
        _airframeMetaData = bytes;
    }

    // Checked before anything is inflated or written: the stated size is what would land on disk.
    if (!_imageSizeAllowed(static_cast<uint64_t>(qMax(0.0, jsonObject.value(kImageSizeKey).toDouble())))) {
        return false;
    }
    // The lower bound keeps a negative number from wrapping into a huge unsigned size. A resulting
    // 0 is refused by the next call, which reads the same key.
    _imageSize = static_cast<uint32_t>(qMax(0, jsonObject.value(kImageSizeKey).toInt()));
    QByteArray image;
    if (!_decompressJsonValue(rawText, jsonObject, kImageSizeKey, kImageKey, image)) {
        return false;
    }
    // The bootloader writes whole 32-bit words.
    while (image.size() % 4) {
        // An image of 1001 bytes gets three fill bytes and becomes 1004; one of 1000 is left
        // alone.
        image.append(static_cast<char>(0xFF));
    }

    const QDir folder = _workFolder.isEmpty() ? QFileInfo(imageFilename).absoluteDir() : QDir(_workFolder);
    _binaryFilename = folder.filePath(QString::fromLatin1(decompressedImageName));
    QFile decompressFile(_binaryFilename);
    // Truncating matters when the same folder is used again: a longer image from before would
    // otherwise leave its tail behind the new one.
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

// The two texts arrive translated but with open placeholders: the first takes path and error, the
// second only the error.
bool FirmwareImage::_writeCacheFile(const QString &path, const QByteArray &bytes, const QString &openErrorText,
                                    const QString &writeErrorText)
{
    QFile file(path);
    // Opening a file for writing does not create its folder, which may not exist before the first
    // caching.
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        _status(openErrorText.arg(path, file.errorString()));
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        _status(writeErrorText.arg(file.errorString()));
        file.close();
        // A half-written file is removed so that it cannot be taken for complete metadata
        // afterwards.
        file.remove();
        return false;
    }
    file.close();
    return true;
}

// The two parts are independent, and an empty one is skipped. After loading a ".bin" or ".ihx"
// file both are empty, so the caches keep what they had.
void FirmwareImage::cacheMetaData()
{
    if (!_parameterMetaData.isEmpty()) {
        _writeCacheFile(_parameterCacheFile, _parameterMetaData,
                        tr("Unable to open parameter meta data file %1 for writing, error: %2"),
                        tr("Write failed for parameter meta data file, error: %1"));
        // The plug-in is chosen by the autopilot the image named, with a generic vehicle type
        // since the file does not tell the vehicle. Without a manager or plug-in the hand-over is
        // skipped.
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
