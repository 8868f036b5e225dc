#pragma once

// One firmware file made ready for the bootloader client: either a binary image programmed
// byte for byte from the start of the application flash (".bin", and the JSON-wrapped ".px4"
// and ".apj" files whose decompressed image is written to "PX4FlashUpgrade.bin" beside them),
// or a list of address blocks read from Intel HEX (".ihx", the SiK radio images).
//
// The parameter and airframe metadata that a JSON image carries are kept in memory and only
// written to the application's metadata caches by cacheMetaData(), which the upgrade
// controller calls once the board has been flashed: a file that was loaded but never flashed
// must not replace the metadata of the firmware that is really on the board.

#include "MOXLoggingCategory.h"

#include <QtCore/QByteArray>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>

MOX_DECLARE_LOGGING_CATEGORY(FirmwareImageLog)
MOX_DECLARE_LOGGING_CATEGORY(FirmwareImageVerboseLog)

class FirmwareImage : public QObject
{
    Q_OBJECT

public:
    explicit FirmwareImage(QObject *parent = nullptr);

    /// Loads the file for a board of the given id; on failure one statusMessage carries the reason.
    bool loadFromFile(const QString &imageFilename, uint32_t boardId);

    bool isBinaryImage() const { return _binaryFormat; }
    QString binaryFilePath() const { return _binaryFilename; }
    uint32_t imageByteCount() const { return _imageSize; }

    int blockCount() const { return static_cast<int>(_ihxBlocks.size()); }
    bool block(int index, uint16_t &address, QByteArray &bytes) const;

    /// The MAV_AUTOPILOT value a JSON image names (12, PX4, when it names none).
    int mavAutopilot() const { return _mavAutopilot; }
    bool hasParameterMetaData() const { return !_parameterMetaData.isEmpty(); }
    bool hasAirframeMetaData() const { return !_airframeMetaData.isEmpty(); }

    /// Writes the metadata of a loaded JSON image to the application's caches and hands the
    /// parameter file to the firmware plug-in. Failures are reported as status lines.
    void cacheMetaData();

    /// The cache files cacheMetaData() writes (the application's by default).
    void setMetaDataCacheFiles(const QString &parameterFile, const QString &airframeFile);

    /// Where the decompressed image of a JSON file is written; empty (the default) means
    /// beside the loaded file.
    void setWorkFolder(const QString &folder) { _workFolder = folder; }
    /// The largest image the connected board takes (0: no limit). A larger image is refused
    /// before anything is decompressed or written.
    void setMaxImageSize(uint32_t bytes) { _maxImageSize = bytes; }

    /// Name of the decompressed image written beside a JSON image.
    static constexpr const char *decompressedImageName = "PX4FlashUpgrade.bin";

signals:
    void errorMessage(const QString &errorString);
    void statusMessage(const QString &warningString);

private:
    bool _binLoad(const QString &imageFilename);
    bool _jsonLoad(const QString &imageFilename);
    bool _ihxLoad(const QString &imageFilename);
    bool _imageSizeAllowed(uint64_t imageSize);
    bool _decompressJsonValue(const QByteArray &rawText, const QJsonObject &jsonObject, const QString &sizeKey,
                              const QString &bytesKey, QByteArray &decompressedBytes);
    bool _writeCacheFile(const QString &path, const QByteArray &bytes, const QString &openErrorText,
                         const QString &writeErrorText);
    void _status(const QString &text);

    struct IhxBlock
    {
        uint16_t address = 0;
        QByteArray bytes;
    };

    bool _binaryFormat = true;
    uint32_t _boardId = 0;
    QString _binaryFilename;
    QList<IhxBlock> _ihxBlocks;
    uint32_t _imageSize = 0;
    int _mavAutopilot = 12;
    QByteArray _parameterMetaData;
    QByteArray _airframeMetaData;
    QString _parameterCacheFile;
    QString _airframeCacheFile;
    QString _workFolder;
    uint32_t _maxImageSize = 0;
};
