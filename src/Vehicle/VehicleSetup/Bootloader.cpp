/*
 * Flashes firmware over a serial port: bootloader commands go out as an opcode, optional data and
 * an end byte, and nearly all of them then block for the device's data and a two-byte reply. The
 * higher steps rest on _write, _readBytes and _readReply, which set _errorString, and callers
 * often prefix it on the way out. getBoardInfo has to come first, because the version and flash
 * size it stores decide the erase deadline, the checksum padding and the way verifyImage checks.
 * Programming a binary leaves its checksum in _imageCRC for that check, so both steps must run on
 * the same object.
 */
#include "Bootloader.h"

#include "FirmwareImage.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QThread>
#include <QtSerialPort/QSerialPort>

#include <array>

MOX_LOGGING_CATEGORY(FirmwareUpgradeLog, "VehicleSetup.FirmwareUpgrade")
MOX_LOGGING_CATEGORY(FirmwareUpgradeVerboseLog, "VehicleSetup.FirmwareUpgrade:verbose")

namespace {

constexpr int bootloaderKReplyTimeoutMs = 2000;
// Applied once to the data bytes and again to the reply that follows, so one query can block for
// about twice this long.
constexpr int bootloaderKDeviceInfoTimeoutMs = 2000;
// Longer than the ordinary reply timeout because the board answers with a checksum over its whole
// flash.
constexpr int bootloaderKCrcTimeoutMs = 5000;
// Upper bound of one wait inside the read loops; a cancel request is noticed by _readBytes after
// about this long at the latest.
constexpr int bootloaderKPollStepMs = 100;
constexpr int bootloaderKRadioSettleMs = 1000;
constexpr int bootloaderKRebootSettleMs = 1000;
constexpr int bootloaderKRadioCommandModeWaitMs = 2000;
constexpr int bootloaderKRadioUpdateWaitMs = 1500;
// Covers a whole line, not the gap between two characters, so a device that keeps sending without
// a line end cannot hold the caller.
constexpr int bootloaderKRadioLineBudgetMs = 2000;
// Progress is published at most this many times per operation (plus its last step).
constexpr int bootloaderKProgressSteps = 200;

// Pads to eight digits for addresses: 0x400 becomes "00000400". The callers' messages add the 0x
// themselves.
QString bootloaderHex8(uint32_t value)
{
    return QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0'));
}

QString bootloaderHex2(uint8_t value)
{
    return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0'));
}

// Each entry is the CRC of one byte value, worked out by eight shift steps with the reflected
// polynomial; entry 1 is 0x77073096. The table is built on first use, and the language guarantees
// a single initialisation even if threads arrive together.
const std::array<uint32_t, 256> &bootloaderCrcTable()
{
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
            }
            t[i] = c;
        }
        return t;
    }();
    return table;
}

} // namespace

Bootloader::Bootloader(bool sikRadio, QObject *parent)
    : QObject(parent)
    , _port(new QSerialPort(this))
    , _sikRadio(sikRadio)
{
}

// Closes the port if the caller has not; the port object itself is a child and is deleted by
// QObject afterwards.
Bootloader::~Bootloader()
{
    close();
}

// Takes the running state and returns the new one, so a long input can be fed in pieces: the
// result of one call is the state of the next, and the total equals one pass over everything. A
// zero length returns the state unchanged. Results differ from the common zlib CRC-32, which
// inverts at both ends.
uint32_t Bootloader::crc32(const uint8_t *src, size_t len, uint32_t state)
{
    const auto &table = bootloaderCrcTable();
    for (size_t i = 0; i < len; ++i) {
        state = table[(state ^ src[i]) & 0xFF] ^ (state >> 8);
    }
    return state;
}

// The formula counts the whole flash at 4 s per million bytes on top of 20 s, so the deadline
// steps up just past the base size, from 20 s to about 28 s. For 16 MiB it gives 16.777216 * 4000
// + 20000, about 87.1 s. A size of 0, as stored for radios, yields the 20 s minimum.
int Bootloader::eraseTimeoutMs(uint32_t flashSize)
{
    constexpr uint32_t kBaseFlash = 0x1F4000;
    if (flashSize <= kBaseFlash) {
        return 20000;
    }
    // Sizes past maxFlashSize are refused when the board is identified; the bound keeps a
    // wrong report from holding the page for hours all the same.
    const double timeoutMs = static_cast<double>(flashSize) / 1000000.0 * 4000.0 + 20000.0;
    return static_cast<int>(qMin(timeoutMs, static_cast<double>(maxEraseTimeoutMs)));
}

// Replaces whatever error was recorded with the cancel message, so the caller sees the cancel and
// not a timeout it may have caused. Without a flag nothing can be cancelled. The flag is only read
// here, so once raised it also stops later steps.
bool Bootloader::_cancelled()
{
    if (_cancelFlag && _cancelFlag->load()) {
        _errorString = tr("Cancelled");
        return true;
    }
    return false;
}

// Maps the position onto 0 to 200 and emits only when that step changes. With a total of 1,000,000
// bytes a step is 5,000 bytes, so 64-byte chunks cause a signal about every 78 chunks instead of
// each time. The product is computed in 64 bits, and a total of zero returns before the division.
void Bootloader::_progress(qint64 curr, qint64 total)
{
    if (total <= 0) {
        return;
    }
    const int step = static_cast<int>(curr * bootloaderKProgressSteps / total);
    if (step != _lastProgressStep || curr >= total) {
        _lastProgressStep = step;
        emit updateProgress(static_cast<int>(curr), static_cast<int>(total));
    }
}

// Drops bytes left from earlier traffic, which would otherwise be taken for the start of the next
// reply.
void Bootloader::_discardInput()
{
    _port->readAll();
    _port->clear(QSerialPort::Input);
}

bool Bootloader::open(const QString &portName)
{
    _port->setPortName(portName);
    if (!_port->open(QIODevice::ReadWrite)) {
        _errorString = tr("Open failed on port %1: %2").arg(portName, _port->errorString());
        return false;
    }
    // Every session starts at the bootloader's speed; getBoardInfo lowers it only when a radio
    // turns out to be running its normal firmware.
    _port->setBaudRate(QSerialPort::Baud115200);
    _port->setDataBits(QSerialPort::Data8);
    _port->setParity(QSerialPort::NoParity);
    _port->setStopBits(QSerialPort::OneStop);
    _port->setFlowControl(QSerialPort::NoFlowControl);
    if (_sikRadio) {
        QThread::msleep(bootloaderKRadioSettleMs);
    }
    return true;
}

// Does nothing on a port that is already closed, so the destructor can follow an explicit close.
void Bootloader::close()
{
    if (_port && _port->isOpen()) {
        _port->close();
    }
}

// Success means the port accepted all bytes, not that they have left: QSerialPort buffers writes,
// and they go out on flush or while a later wait runs.
bool Bootloader::_write(const char *data, qint64 count)
{
    const qint64 written = _port->write(data, count);
    if (written < 0) {
        _errorString = tr("Write failed: %1").arg(_port->errorString());
        qCWarning(FirmwareUpgradeLog) << _errorString;
        return false;
    }
    if (written != count) {
        _errorString = tr("Incorrect number of bytes returned for write: actual(%1) expected(%2)").arg(written).arg(count);
        qCWarning(FirmwareUpgradeLog) << _errorString;
        return false;
    }
    return true;
}

// Waits until all requested bytes are buffered and only then reads, so a timeout leaves a partial
// answer in the port and buf untouched. The deadline covers the whole count. Cancel is checked
// only while waiting; bytes that are already there are returned without looking at the flag.
bool Bootloader::_readBytes(uint8_t *buf, qint64 count, int readTimeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (_port->bytesAvailable() < count) {
        if (_cancelled()) {
            return false;
        }
        if (timer.elapsed() > readTimeoutMs) {
            _errorString = tr("Timeout waiting for bytes to be available");
            return false;
        }
        _port->waitForReadyRead(bootloaderKPollStepMs);
    }
    const qint64 bytesRead = _port->read(reinterpret_cast<char *>(buf), count);
    if (bytesRead != count) {
        _errorString = tr("Read failed: error: %1").arg(_port->errorString());
        return false;
    }
    return true;
}

// Reads the two bytes that close a command: the sync byte, then the status. Commands that return
// data send it before this pair, so callers must read the data first or it would be taken for the
// sync byte.
bool Bootloader::_readReply(int responseTimeoutMs)
{
    uint8_t reply[2] = {0, 0};
    if (!_readBytes(reply, 2, responseTimeoutMs)) {
        // Errors grow from the inside out as callers prepend their step. A silent board ends as
        // "Get Board Info: Sync: Send Command: Get Command Response: Timeout waiting for bytes to
        // be available".
        _errorString.prepend(tr("Get Command Response: "));
        return false;
    }
    if (reply[0] != PROTO_INSYNC) {
        _errorString = tr("Invalid sync response: 0x%1 0x%2").arg(bootloaderHex2(reply[0]), bootloaderHex2(reply[1]));
        return false;
    }
    if (reply[1] == PROTO_OK) {
        return true;
    }
    if (reply[1] == PROTO_BAD_SILICON_REV) {
        _errorString = tr("This board is using a microcontroller with faulty silicon and an incorrect configuration "
                          "and should be put out of service.");
        return false;
    }
    QString responseCode;
    switch (reply[1]) {
    case PROTO_FAILED:
        responseCode = QStringLiteral("PROTO_FAILED");
        break;
    case PROTO_INVALID:
        responseCode = QStringLiteral("PROTO_INVALID");
        break;
    default:
        responseCode = tr("Unknown response code");
        break;
    }
    _errorString = tr("Command failed: 0x%1 (%2)").arg(bootloaderHex2(reply[1]), responseCode);
    return false;
}

// For commands without data in either direction. The timeout is the caller's because the reply
// comes only when the work is done: a sync answers quickly, while an erase may take many seconds.
bool Bootloader::_sendOpcode(uint8_t opcode, int responseTimeoutMs)
{
    const char buf[2] = {static_cast<char>(opcode), static_cast<char>(PROTO_EOC)};
    if (!_write(buf, 2)) {
        _errorString.prepend(tr("Send Command: "));
        return false;
    }
    _port->flush();
    if (!_readReply(responseTimeoutMs)) {
        _errorString.prepend(tr("Send Command: "));
        return false;
    }
    return true;
}

// Asks for one 32-bit value, leaving the output unchanged on failure.
bool Bootloader::_queryDeviceInfo(uint8_t param, uint32_t &value)
{
    const char buf[3] = {static_cast<char>(PROTO_GET_DEVICE), static_cast<char>(param), static_cast<char>(PROTO_EOC)};
    uint8_t bytes[4] = {0, 0, 0, 0};
    // The comma operator puts the flush between write and read inside one condition; its result is
    // discarded and only the read decides.
    if (!_write(buf, 3) || (_port->flush(), !_readBytes(bytes, 4, bootloaderKDeviceInfoTimeoutMs))
        || !_readReply(bootloaderKDeviceInfoTimeoutMs)) {
        _errorString.prepend(tr("Get Device: "));
        return false;
    }
    // The value arrives low byte first: 00 00 20 00 gives 0x00200000, which is 2,097,152.
    value = static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8)
            | (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
    return true;
}

// Tries up to three times, so a silent device costs about 6 s. Success sets _inBootloaderMode,
// which nothing here clears again and which reboot later uses to choose its command.
bool Bootloader::_syncWithBootloader()
{
    _discardInput();
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (_sendOpcode(PROTO_GET_SYNC, bootloaderKReplyTimeoutMs)) {
            _inBootloaderMode = true;
            return true;
        }
        _errorString.prepend(tr("Sync: "));
        if (_cancelled()) {
            return false;
        }
    }
    return false;
}

// Fills the members that later steps depend on, and copies them to the output arguments only at
// the end, so a failure leaves the caller's variables as they were. A radio is probed for its
// bootloader first and asked through AT commands otherwise; both ways report version 0 and flash
// size 0.
bool Bootloader::getBoardInfo(uint32_t &bootloaderVersion, uint32_t &boardId, uint32_t &flashSize)
{
    auto fail = [this]() {
        qCDebug(FirmwareUpgradeLog) << "getBoardInfo failed:" << _errorString;
        _errorString.prepend(tr("Get Board Info: "));
        return false;
    };

    if (_sikRadio) {
        (void) _syncWithBootloader();
        if (_inBootloaderMode) {
            qCDebug(FirmwareUpgradeLog) << "Radio in bootloader mode already";
            // The radio form of this query has no parameter byte and returns two bytes instead of
            // four; only the first is used, as the board id.
            const char buf[2] = {static_cast<char>(PROTO_GET_DEVICE), static_cast<char>(PROTO_EOC)};
            uint8_t bytes[2] = {0, 0};
            if (!_write(buf, 2) || (_port->flush(), !_readBytes(bytes, 2, bootloaderKDeviceInfoTimeoutMs))
                || !_readReply(bootloaderKDeviceInfoTimeoutMs)) {
                _errorString.prepend(tr("Get Board Id: "));
                return fail();
            }
            _boardID = bytes[0];
            _bootloaderVersion = 0;
            _boardFlashSize = 0;
        } else {
            qCDebug(FirmwareUpgradeLog) << "Radio in normal mode";
            _discardInput();
            _port->setBaudRate(QSerialPort::Baud57600);
            _write("+++", 3);
            _port->flush();
            // Looks at the buffer first because waitForReadyRead reports new data only; an answer
            // that had already arrived would otherwise end in a timeout.
            if (!_port->bytesAvailable() && !_port->waitForReadyRead(bootloaderKRadioCommandModeWaitMs)) {
                _errorString = tr("Unable to put radio into command mode +++");
                return fail();
            }
            const QByteArray answer = _port->readAll();
            if (!answer.contains("OK")) {
                _errorString = tr("Radio did not respond to command mode");
                return fail();
            }
            _write("ATI2\r\n", 6);
            _port->flush();
            // The first line expected back is the radio's echo of the command; the id follows on
            // the next line.
            if (_readRadioLine() != QStringLiteral("ATI2")) {
                _errorString = tr("Radio did not respond to ATI2 command");
                return fail();
            }
            bool ok = false;
            const QString idLine = _readRadioLine();
            const int id = idLine.toInt(&ok);
            if (idLine.isEmpty() || !ok) {
                _errorString = tr("Radio did not return board id");
                return fail();
            }
            _boardID = static_cast<uint32_t>(id);
            _bootloaderVersion = 0;
            _boardFlashSize = 0;
        }
    } else {
        if (!_syncWithBootloader()) {
            return fail();
        }
        if (!_queryDeviceInfo(INFO_BL_REV, _bootloaderVersion)) {
            return fail();
        }
        // The accepted range matters to verifyImage too: version 2 reads a binary back, while 3 to
        // 5 compare checksums.
        if (_bootloaderVersion < 2 || _bootloaderVersion > 5) {
            _errorString = tr("Found unsupported bootloader version: %1").arg(_bootloaderVersion);
            return fail();
        }
        if (!_queryDeviceInfo(INFO_BOARD_ID, _boardID)) {
            return fail();
        }
        if (!_queryDeviceInfo(INFO_FLASH_SIZE, _boardFlashSize)) {
            qCWarning(FirmwareUpgradeLog) << _errorString;
            return fail();
        }
        // No autopilot has no flash or more than maxFlashSize: such a report is a broken or
        // foreign device, and the erase deadline and the size checks would follow it.
        if (_boardFlashSize == 0 || _boardFlashSize > maxFlashSize) {
            _errorString = tr("Board reported an impossible flash size: %1 bytes").arg(_boardFlashSize);
            return fail();
        }
        // Board 9 with a bootloader of version 5 and more than 0xFC000 bytes of flash is the
        // larger-flash variant, known as board 255.
        if (_boardID == 9 && _bootloaderVersion >= 5 && _boardFlashSize > 0xFC000) {
            _boardID = 255;
        }
    }

    bootloaderVersion = _bootloaderVersion;
    boardId = _boardID;
    flashSize = _boardFlashSize;
    return true;
}

// Collects characters up to a line feed that comes after a carriage return, and leaves both out:
// "ATI2\r\n" returns "ATI2". A line feed before any carriage return is kept as text. A timeout
// returns an empty string and drops what was collected, so callers cannot tell it from an empty
// line.
QString Bootloader::_readRadioLine()
{
    QElapsedTimer timer;
    timer.start();
    QByteArray line;
    bool sawCarriageReturn = false;
    while (timer.elapsed() < bootloaderKRadioLineBudgetMs) {
        if (!_port->bytesAvailable()) {
            _port->waitForReadyRead(bootloaderKPollStepMs);
            continue;
        }
        char c = 0;
        if (_port->read(&c, 1) != 1) {
            continue;
        }
        if (c == '\r') {
            sawCarriageReturn = true;
            continue;
        }
        if (c == '\n' && sawCarriageReturn) {
            return QString::fromLatin1(line);
        }
        line.append(c);
    }
    return QString();
}

// Relies on getBoardInfo having left the radio in command mode at 57600 baud. Any byte coming back
// counts as acceptance; the speed then has to change before the sync, since the bootloader is
// spoken to at 115200.
bool Bootloader::switchRadioToBootloader()
{
    _write("AT&UPDATE\r\n", 11);
    _port->flush();
    if (!_port->bytesAvailable() && !_port->waitForReadyRead(bootloaderKRadioUpdateWaitMs)) {
        _errorString = tr("Unable to reboot radio (ready read)");
        return false;
    }
    _port->setBaudRate(QSerialPort::Baud115200);
    return _syncWithBootloader();
}

// The deadline follows the flash size stored by getBoardInfo.
bool Bootloader::eraseFlash()
{
    if (!_sendOpcode(PROTO_CHIP_ERASE, eraseTimeoutMs(_boardFlashSize))) {
        _errorString = tr("Erase failed: %1").arg(_errorString);
        return false;
    }
    return true;
}

bool Bootloader::programImage(const FirmwareImage *image)
{
    // Forgets the previous operation's position, so the first step is published even if an earlier
    // run stopped at the same one.
    _lastProgressStep = -1;
    return image->isBinaryImage() ? _programBinary(image) : _ihxProgram(image);
}

// Ihx images and old bootloaders are checked byte by byte, newer ones by the checksum that
// _programBinary left behind. The result speaks for the comparison alone; whether the reboot
// command could be sent does not change it.
bool Bootloader::verifyImage(const FirmwareImage *image)
{
    _lastProgressStep = -1;
    bool result = false;
    if (!image->isBinaryImage()) {
        result = _ihxVerifyBytes(image);
    } else if (_bootloaderVersion <= 2) {
        result = _readBackBinary(image);
    } else {
        result = _compareFlashChecksum();
    }
    // Only a board that holds the image is started: one whose flash differs stays in its
    // bootloader, where it can be flashed again.
    if (result) {
        reboot();
    }
    return result;
}

// Sends the file in chunks of up to 64 bytes, each acknowledged before the next: 200 bytes go as
// 64, 64, 64 and 8. No address is sent with them, so they must go in file order without gaps.
bool Bootloader::_programBinary(const FirmwareImage *image)
{
    QFile firmwareFile(image->binaryFilePath());
    if (!firmwareFile.open(QIODevice::ReadOnly)) {
        _errorString = tr("Unable to open firmware file %1: %2").arg(image->binaryFilePath(), firmwareFile.errorString());
        return false;
    }
    const qint64 imageSize = firmwareFile.size();
    _imageCRC = 0;
    qint64 bytesSent = 0;
    char data[PROG_MULTI_MAX];
    while (bytesSent < imageSize) {
        if (_cancelled()) {
            return false;
        }
        const qint64 bytesToSend = qMin<qint64>(PROG_MULTI_MAX, imageSize - bytesSent);
        const qint64 bytesRead = firmwareFile.read(data, bytesToSend);
        if (bytesRead != bytesToSend) {
            _errorString = tr("Firmware file read failed: %1").arg(firmwareFile.errorString());
            return false;
        }
        const bool ok = _write(PROTO_PROG_MULTI) && _write(static_cast<uint8_t>(bytesToSend)) && _write(data, bytesToSend)
                        && _write(PROTO_EOC) && _readReply(bootloaderKReplyTimeoutMs);
        if (!ok) {
            _errorString = tr("Flash failed: %1 at address 0x%2").arg(_errorString, bootloaderHex8(static_cast<uint32_t>(bytesSent)));
            return false;
        }
        // Counted only after the board has acknowledged the chunk, and carried on from the
        // previous state so the chunks add up to one checksum.
        _imageCRC = crc32(reinterpret_cast<const uint8_t *>(data), static_cast<size_t>(bytesToSend), _imageCRC);
        bytesSent += bytesToSend;
        _progress(bytesSent, imageSize);
    }
    firmwareFile.close();
    // Catches an empty file and one that is now shorter than the image's byte count.
    if (bytesSent == 0 || bytesSent < static_cast<qint64>(image->imageByteCount())) {
        _errorString = tr("Programmed %1 of the image's %2 bytes").arg(bytesSent).arg(image->imageByteCount());
        return false;
    }

    // The bootloader's checksum covers the whole flash: the unprogrammed rest reads 0xFF.
    if (bytesSent < static_cast<qint64>(_boardFlashSize)) {
        // Feeds the padding in blocks of 1,024 bytes. A 1,000,000-byte image on 2,080,768 bytes of
        // flash needs 1,080,768 more: 1,055 full blocks and a last one of 448. With a stored flash
        // size of 0 this part is skipped.
        static const QByteArray erased(PROG_MULTI_MAX * 16, char(0xFF));
        qint64 remaining = static_cast<qint64>(_boardFlashSize) - bytesSent;
        while (remaining > 0) {
            const qint64 n = qMin<qint64>(remaining, erased.size());
            _imageCRC = crc32(reinterpret_cast<const uint8_t *>(erased.constData()), static_cast<size_t>(n), _imageCRC);
            remaining -= n;
        }
    }
    return true;
}

// Sends the address low byte first: 0x1234 goes out as 0x34, 0x12 between opcode and end byte.
bool Bootloader::_setAddress(uint16_t address)
{
    const bool ok = _write(PROTO_LOAD_ADDRESS) && _write(static_cast<uint8_t>(address & 0xFF))
                    && _write(static_cast<uint8_t>((address >> 8) & 0xFF)) && _write(PROTO_EOC);
    if (!ok) {
        return false;
    }
    _port->flush();
    return _readReply(bootloaderKReplyTimeoutMs);
}

// Sets the address once per block and sends the block's chunks in order after it, so gaps between
// blocks are not written. _imageCRC is not touched, which is why such images are verified by
// reading them back.
bool Bootloader::_ihxProgram(const FirmwareImage *image)
{
    const qint64 total = image->imageByteCount();
    qint64 bytesSent = 0;
    for (int index = 0; index < image->blockCount(); ++index) {
        uint16_t flashAddress = 0;
        QByteArray bytes;
        if (!image->block(index, flashAddress, bytes)) {
            _errorString = tr("Unable to retrieve block from ihx: index %1").arg(index);
            return false;
        }
        qCDebug(FirmwareUpgradeVerboseLog).noquote()
            << QStringLiteral("Bootloader::_ihxProgram - address:0x%1 size:%2 block:%3")
                   .arg(flashAddress, 0, 16)
                   .arg(bytes.size())
                   .arg(index);
        if (!_setAddress(flashAddress)) {
            _errorString = tr("Unable to set flash start address: 0x%2").arg(bootloaderHex8(flashAddress));
            return false;
        }
        // A block may fill the whole 64 KiB address space: its length does not fit 16 bits.
        const qsizetype blockLength = bytes.size();
        qsizetype offset = 0;
        while (offset < blockLength) {
            if (_cancelled()) {
                return false;
            }
            const qsizetype n = qMin<qsizetype>(PROG_MULTI_MAX, blockLength - offset);
            bool ok = _write(PROTO_PROG_MULTI) && _write(static_cast<uint8_t>(n)) && _write(bytes.constData() + offset, n)
                      && _write(PROTO_EOC);
            if (ok) {
                _port->flush();
                ok = _readReply(bootloaderKReplyTimeoutMs);
            }
            if (!ok) {
                _errorString = tr("Flash failed: %1 at address 0x%2").arg(_errorString, bootloaderHex8(flashAddress));
                return false;
            }
            offset += n;
            bytesSent += n;
            _progress(bytesSent, total);
        }
    }
    // Compares the sum over all blocks with the image's own count, so an image without blocks, or
    // with blocks that do not add up, is not reported as programmed.
    if (bytesSent == 0 || bytesSent != total) {
        _errorString = tr("Programmed %1 of the image's %2 bytes").arg(bytesSent).arg(total);
        return false;
    }
    return true;
}

// Reads flash in pieces of up to 40 bytes and compares them with the file, stopping at the first
// difference. Only the file's length is checked; flash beyond it is not looked at.
bool Bootloader::_readBackBinary(const FirmwareImage *image)
{
    QFile firmwareFile(image->binaryFilePath());
    if (!firmwareFile.open(QIODevice::ReadOnly)) {
        _errorString = tr("Unable to open firmware file %1: %2").arg(image->binaryFilePath(), firmwareFile.errorString());
        return false;
    }
    const qint64 imageSize = firmwareFile.size();
    // Here the opcode goes out without address bytes, unlike in _setAddress; the addresses in the
    // messages below count from the start of the file.
    if (!_sendOpcode(PROTO_LOAD_ADDRESS, bootloaderKReplyTimeoutMs)) {
        return false;
    }
    qint64 bytesVerified = 0;
    char fileBuf[READ_MULTI_MAX];
    uint8_t flashBuf[READ_MULTI_MAX];
    while (bytesVerified < imageSize) {
        if (_cancelled()) {
            return false;
        }
        const qint64 n = qMin<qint64>(READ_MULTI_MAX, imageSize - bytesVerified);
        if (firmwareFile.read(fileBuf, n) != n) {
            _errorString = tr("Firmware file read failed: %1").arg(firmwareFile.errorString());
            return false;
        }
        bool ok = _write(PROTO_READ_MULTI) && _write(static_cast<uint8_t>(n)) && _write(PROTO_EOC);
        if (ok) {
            _port->flush();
            ok = _readBytes(flashBuf, n, bootloaderKReplyTimeoutMs) && _readReply(bootloaderKReplyTimeoutMs);
        }
        if (!ok) {
            _errorString = tr("Read failed: %1 at address: 0x%2").arg(_errorString, bootloaderHex8(static_cast<uint32_t>(bytesVerified)));
            return false;
        }
        for (qint64 i = 0; i < n; ++i) {
            // The cast matters where char is signed: 0xFF from the file would otherwise compare as
            // -1 against 255 and never match.
            if (static_cast<uint8_t>(fileBuf[i]) != flashBuf[i]) {
                _errorString = tr("Compare failed: expected(0x%1) actual(0x%2) at address: 0x%3")
                                   .arg(bootloaderHex2(static_cast<uint8_t>(fileBuf[i])), bootloaderHex2(flashBuf[i]),
                                        bootloaderHex8(static_cast<uint32_t>(bytesVerified + i)));
                return false;
            }
        }
        bytesVerified += n;
        _progress(bytesVerified, imageSize);
    }
    return true;
}

// Mirrors _ihxProgram with reads: one address per block, then consecutive pieces of up to 40
// bytes. Any difference, failed read or cancel ends it with false.
bool Bootloader::_ihxVerifyBytes(const FirmwareImage *image)
{
    const qint64 total = image->imageByteCount();
    qint64 bytesVerified = 0;
    for (int index = 0; index < image->blockCount(); ++index) {
        uint16_t readAddress = 0;
        QByteArray bytes;
        if (!image->block(index, readAddress, bytes)) {
            _errorString = tr("Unable to retrieve block from ihx: index %1").arg(index);
            return false;
        }
        qCDebug(FirmwareUpgradeLog).noquote() << QStringLiteral("Bootloader::_ihxVerifyBytes - address:0x%1 size:%2 block:%3")
                                                     .arg(readAddress, 0, 16)
                                                     .arg(bytes.size())
                                                     .arg(index);
        if (!_setAddress(readAddress)) {
            _errorString = tr("Unable to set read start address: 0x%2").arg(bootloaderHex8(readAddress));
            return false;
        }
        const qsizetype blockLength = bytes.size();
        qsizetype offset = 0;
        uint8_t flashBuf[READ_MULTI_MAX];
        while (offset < blockLength) {
            if (_cancelled()) {
                return false;
            }
            const qsizetype n = qMin<qsizetype>(READ_MULTI_MAX, blockLength - offset);
            bool ok = _write(PROTO_READ_MULTI) && _write(static_cast<uint8_t>(n)) && _write(PROTO_EOC);
            if (ok) {
                _port->flush();
                ok = _readBytes(flashBuf, n, bootloaderKReplyTimeoutMs) && _readReply(bootloaderKReplyTimeoutMs);
            }
            if (!ok) {
                _errorString = tr("Read failed: %1 at address: 0x%2").arg(_errorString, bootloaderHex8(readAddress));
                return false;
            }
            for (qsizetype i = 0; i < n; ++i) {
                const auto expected = static_cast<uint8_t>(bytes[offset + i]);
                if (expected != flashBuf[i]) {
                    // The address names the exact byte: block start 0x0400, offset 40 and index 3
                    // give 0000042b.
                    _errorString = tr("Compare failed: expected(0x%1) actual(0x%2) at address: 0x%3")
                                       .arg(bootloaderHex2(expected), bootloaderHex2(flashBuf[i]),
                                            bootloaderHex8(static_cast<uint32_t>(readAddress + offset + i)));
                    return false;
                }
            }
            offset += n;
            bytesVerified += n;
            _progress(bytesVerified, total);
        }
    }
    // Without this an image with no blocks would pass, as nothing would have been compared.
    if (bytesVerified == 0 || bytesVerified != total) {
        _errorString = tr("Verified %1 of the image's %2 bytes").arg(bytesVerified).arg(total);
        return false;
    }
    return true;
}

// Needs _programBinary to have run on this object, since _imageCRC holds the expected value
// including the 0xFF padding. The board sends its checksum low byte first and then the usual
// reply, which is read with the shorter timeout.
bool Bootloader::_compareFlashChecksum()
{
    const char buf[2] = {static_cast<char>(PROTO_GET_CRC), static_cast<char>(PROTO_EOC)};
    uint8_t bytes[4] = {0, 0, 0, 0};
    if (!_write(buf, 2)) {
        return false;
    }
    _port->flush();
    if (!_readBytes(bytes, 4, bootloaderKCrcTimeoutMs) || !_readReply(bootloaderKReplyTimeoutMs)) {
        return false;
    }
    const uint32_t flashCRC = static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8)
                              | (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
    if (flashCRC != _imageCRC) {
        _errorString = tr("CRC mismatch: board(0x%1) file(0x%2)")
                           .arg(flashCRC, 4, 16, QLatin1Char('0'))
                           .arg(_imageCRC, 4, 16, QLatin1Char('0'));
        return false;
    }
    return true;
}

// Boards, and radios known to be in their bootloader, get the protocol command; a radio in normal
// firmware gets ATZ. No reply is awaited, so true means the command was handed to the port, not
// that the device restarted.
bool Bootloader::reboot()
{
    if (!_port->isOpen()) {
        return false;
    }
    bool success = false;
    if (!_sikRadio || _inBootloaderMode) {
        qCDebug(FirmwareUpgradeLog) << "reboot";
        success = _write(PROTO_REBOOT) && _write(PROTO_EOC);
    } else {
        qCDebug(FirmwareUpgradeLog) << "reboot ATZ";
        _discardInput();
        success = _write("ATZ\r\n", 5);
    }
    // Pushes the buffered command out before the pause, so it is not still waiting when the caller
    // closes the port.
    _port->flush();
    if (success) {
        QThread::msleep(bootloaderKRebootSettleMs);
    }
    return success;
}
