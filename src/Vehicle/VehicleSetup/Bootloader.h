#pragma once

// The station's end of the serial protocol of autopilot boards and SiK radios sitting in
// their bootloader, plus the few AT commands a SiK radio's normal firmware needs to be told
// apart and sent into its bootloader. One object serves one flashing attempt on the upgrade
// worker's thread: open, board information, then erase, program, verify, reboot. Every call
// blocks the calling thread and returns false with a readable errorString() on failure.

#include "MOXLoggingCategory.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <atomic>
#include <memory>

class FirmwareImage;
class QSerialPort;

MOX_DECLARE_LOGGING_CATEGORY(FirmwareUpgradeLog)
MOX_DECLARE_LOGGING_CATEGORY(FirmwareUpgradeVerboseLog)

class Bootloader : public QObject
{
    Q_OBJECT

public:
    /// A cancel request any thread may raise; the blocking calls give up at their next step.
    using CancelFlag = std::shared_ptr<std::atomic<bool>>;

    explicit Bootloader(bool sikRadio, QObject *parent = nullptr);
    ~Bootloader() override;

    bool open(const QString &portName);
    bool getBoardInfo(uint32_t &bootloaderVersion, uint32_t &boardId, uint32_t &flashSize);
    bool switchRadioToBootloader();
    bool eraseFlash();
    bool programImage(const FirmwareImage *image);
    bool verifyImage(const FirmwareImage *image);
    bool reboot();
    void close();

    QString errorString() const { return _errorString; }
    bool inBootloaderMode() const { return _inBootloaderMode; }
    uint32_t imageCRC() const { return _imageCRC; }

    void setCancelFlag(CancelFlag flag) { _cancelFlag = std::move(flag); }

    /// The largest flash an autopilot board may report; a larger or zero size is refused.
    static constexpr uint32_t maxFlashSize = 16u * 1024u * 1024u;
    /// The longest an erase is waited for, whatever the flash size.
    static constexpr int maxEraseTimeoutMs = 120000;

    /// Deadline of an erase: 20 s up to 2,048,000 bytes of flash, growing with larger flash,
    /// never past maxEraseTimeoutMs.
    static int eraseTimeoutMs(uint32_t flashSize);
    /// The image checksum step: reflected CRC-32, no initial or final inversion.
    static uint32_t crc32(const uint8_t *src, size_t len, uint32_t state);

    // Protocol bytes.
    enum : uint8_t {
        PROTO_INSYNC = 0x12,
        PROTO_EOC = 0x20,
        PROTO_OK = 0x10,
        PROTO_FAILED = 0x11,
        PROTO_INVALID = 0x13,
        PROTO_BAD_SILICON_REV = 0x14,
        PROTO_GET_SYNC = 0x21,
        PROTO_GET_DEVICE = 0x22,
        PROTO_CHIP_ERASE = 0x23,
        PROTO_LOAD_ADDRESS = 0x24,
        PROTO_PROG_MULTI = 0x27,
        PROTO_READ_MULTI = 0x28,
        PROTO_GET_CRC = 0x29,
        PROTO_REBOOT = 0x30,
        INFO_BL_REV = 1,
        INFO_BOARD_ID = 2,
        INFO_FLASH_SIZE = 4,
        PROG_MULTI_MAX = 64,
        READ_MULTI_MAX = 40,
    };

signals:
    void updateProgress(int curr, int total);

private:
    bool _write(const char *data, qint64 count);
    bool _write(uint8_t byte) { const char c = static_cast<char>(byte); return _write(&c, 1); }
    bool _readBytes(uint8_t *buf, qint64 count, int readTimeoutMs);
    bool _readReply(int responseTimeoutMs);
    bool _sendOpcode(uint8_t opcode, int responseTimeoutMs);
    bool _queryDeviceInfo(uint8_t param, uint32_t &value);
    bool _syncWithBootloader();
    bool _setAddress(uint16_t address);
    QString _readRadioLine();
    bool _programBinary(const FirmwareImage *image);
    bool _ihxProgram(const FirmwareImage *image);
    bool _readBackBinary(const FirmwareImage *image);
    bool _ihxVerifyBytes(const FirmwareImage *image);
    bool _compareFlashChecksum();
    bool _cancelled();
    void _progress(qint64 curr, qint64 total);
    void _discardInput();

    QSerialPort *_port = nullptr;
    const bool _sikRadio;
    bool _inBootloaderMode = false;
    uint32_t _boardID = 0;
    uint32_t _boardFlashSize = 0;
    uint32_t _bootloaderVersion = 0;
    uint32_t _imageCRC = 0;
    QString _errorString;
    CancelFlag _cancelFlag;
    int _lastProgressStep = -1;
};
