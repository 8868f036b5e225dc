// The bootloader client against the Python bootloader and SiK emulator on a socat
// pseudo-terminal pair: board information and its rules, erase, programming in 64-byte
// chunks, verification by read-back and by checksum, the SiK radio's AT path, and the texts of
// a device that answers garbage, a wrong status or stops in mid-program.

#include "Bootloader.h"
#include "FirmwareImage.h"
#include "Firmware/BootloaderEmulator.h"

#include <QtCore/QFile>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

// Qt Test pairs a slot with its _data twin by name and runs it once per row. Apart from the
// checksum test, the tests start an emulator process and a Bootloader of their own, so no flash
// contents or error text carry over from one to the next; what they share is the fixture folder.
class BootloaderTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void checksumAndEraseDeadline();
    void boardInfoRules_data();
    void boardInfoRules();
    void flashesAndVerifies_data();
    void flashesAndVerifies();
    void sikRadioFromCommandMode();
    void faultyDevices_data();
    void faultyDevices();
    void impossibleFlashSizeIsRefused_data();
    void impossibleFlashSizeIsRefused();
    void fullAddressSpaceBlockIsProgrammedWhole();
    void failedVerificationLeavesTheBoardInItsBootloader();

private:
    // Filled once by initTestCase and only read afterwards. The folder is removed along with the
    // test object.
    QTemporaryDir _fixtures;
};

void BootloaderTest::initTestCase()
{
    // QTemporaryDir creates its folder in the constructor and can fail, so it is checked before
    // the script is given the path. A failure in initTestCase makes Qt Test skip the test
    // functions, which could not load their images anyway.
    QVERIFY(_fixtures.isValid());
    QVERIFY(FirmwareTestSupport::writeFixtures(_fixtures.path()));
}

// Needs no device: both functions are called on the class with plain numbers.
void BootloaderTest::checksumAndEraseDeadline()
{
    // Oracle: zlib.crc32(data, 0xFFFFFFFF) ^ 0xFFFFFFFF.
    const QByteArray digits("123456789");
    // The last argument is the starting value. With 0 and no final inversion the nine digits give
    // 0x2dfd2d88, whereas the usual CRC-32 of the same digits is 0xcbf43926, so a standard CRC-32
    // helper cannot take this function's place.
    QCOMPARE(Bootloader::crc32(reinterpret_cast<const uint8_t *>(digits.constData()), 9, 0), 0x2dfd2d88u);
    const QByteArray erased(0x100000, char(0xFF));
    QCOMPARE(Bootloader::crc32(reinterpret_cast<const uint8_t *>(erased.constData()), erased.size(), 0), 0x32534668u);

    // Sizes 0 and 2,048,000 both get the 20-second floor, while 2,097,152 (2 MiB) already gets
    // 28,388 ms. The last case feeds in the largest 32-bit size and must end exactly at the cap.
    QCOMPARE(Bootloader::eraseTimeoutMs(0), 20000);
    QCOMPARE(Bootloader::eraseTimeoutMs(2048000), 20000);
    QCOMPARE(Bootloader::eraseTimeoutMs(2097152), 28388);
    // A wrong report cannot hold the page for hours.
    QCOMPARE(Bootloader::eraseTimeoutMs(0xFFFFFFFFu), Bootloader::maxEraseTimeoutMs);
}

// The first three rows pin down when board 9 is reported as 255: it takes both version 5 and the
// larger flash. The last two lie just outside the versions 2 to 5 that the tests here use
// successfully.
void BootloaderTest::boardInfoRules_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("boardId");
    QTest::addColumn<int>("flashSize");
    QTest::addColumn<int>("reportedId");  // -1: refused
    QTest::newRow("v5 board 9 with larger flash is 255") << 5 << 9 << 0x100000 << 255;
    QTest::newRow("v4 board 9 stays 9") << 4 << 9 << 0x100000 << 9;
    // 0xFC000 is 1,032,192 bytes, 16 KiB less than the 0x100000 of the first row, so the same
    // board and version keep their id.
    QTest::newRow("v5 board 9 at 0xFC000 stays 9") << 5 << 9 << 0xFC000 << 9;
    QTest::newRow("v1 unsupported") << 1 << 9 << 0x100000 << -1;
    QTest::newRow("v6 unsupported") << 6 << 9 << 0x100000 << -1;
}

void BootloaderTest::boardInfoRules()
{
    QFETCH(int, version);
    QFETCH(int, boardId);
    QFETCH(int, flashSize);
    QFETCH(int, reportedId);
    BootloaderEmulator emulator;
    // The row's values go to the emulator as decimal text, so the Bootloader learns them over the
    // serial line and not from the test.
    QVERIFY(emulator.start({"--bl-rev", QString::number(version), "--board-id", QString::number(boardId),
                            "--flash-size", QString::number(flashSize)}));
    // False is the argument for a flight controller board; the SiK radio tests pass true.
    Bootloader bootloader(false);
    QVERIFY2(bootloader.open(emulator.stationEnd()), qPrintable(bootloader.errorString()));
    uint32_t blVersion = 0, id = 0, flash = 0;
    const bool ok = bootloader.getBoardInfo(blVersion, id, flash);
    if (reportedId < 0) {
        // Comparing the text as well shows that the version caused the refusal. A timeout or a
        // lost sync would also return false, but with another message.
        QVERIFY(!ok);
        QCOMPARE(bootloader.errorString(),
                 QStringLiteral("Get Board Info: Found unsupported bootloader version: %1").arg(version));
        return;
    }
    QVERIFY2(ok, qPrintable(bootloader.errorString()));
    QCOMPARE(int(blVersion), version);
    // The id is compared with the expected column, not with the one sent: in the first row the
    // device says 9 and the caller must get 255. The flash size has to come through unchanged.
    QCOMPARE(int(id), reportedId);
    QCOMPARE(int(flash), flashSize);
}

void BootloaderTest::flashesAndVerifies_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("file");
    // Version 2 is verified by reading the flash back, versions 3 and 5 by checksum, so the rows
    // cover both ways as well as both file formats.
    QTest::newRow("v2 read-back, padded px4") << 2 << "padded.px4";
    QTest::newRow("v3 checksum, raw bin") << 3 << "plain.bin";
    QTest::newRow("v5 checksum, padded px4") << 5 << "padded.px4";
}

// Runs the whole sequence a real update needs. The order matters: the board id from getBoardInfo
// is needed to load the image, and the flash is erased before it is programmed.
void BootloaderTest::flashesAndVerifies()
{
    QFETCH(int, version);
    QFETCH(QString, file);
    BootloaderEmulator emulator;
    QVERIFY(emulator.start({"--bl-rev", QString::number(version), "--board-id", "9", "--flash-size", "65536"}));

    Bootloader bootloader(false);
    QVERIFY(bootloader.open(emulator.stationEnd()));
    uint32_t blVersion = 0, id = 0, flash = 0;
    QVERIFY2(bootloader.getBoardInfo(blVersion, id, flash), qPrintable(bootloader.errorString()));
    FirmwareImage image;
    QVERIFY(image.loadFromFile(_fixtures.filePath(file), id));

    // Attached before the erase, so no progress signal from there on is missed. Its last entry is
    // read before verifyImage, which keeps anything emitted during verification out of the
    // comparison.
    QSignalSpy progress(&bootloader, &Bootloader::updateProgress);
    QVERIFY2(bootloader.eraseFlash(), qPrintable(bootloader.errorString()));
    QVERIFY2(bootloader.programImage(&image), qPrintable(bootloader.errorString()));
    QVERIFY(!progress.isEmpty());
    QFile binary(image.binaryFilePath());
    QVERIFY(binary.open(QIODevice::ReadOnly));
    const QByteArray expected = binary.readAll();
    // The first argument is the bytes done and the second the total; both must end at the full
    // image size, so the progress may not stop short of the last chunk.
    QCOMPARE(progress.last().at(0).toInt(), expected.size());
    QCOMPARE(progress.last().at(1).toInt(), expected.size());
    QVERIFY2(bootloader.verifyImage(&image), qPrintable(bootloader.errorString()));

    // verifyImage ends with a reboot: the device's flash is the image, padded to whole words,
    // followed by erased bytes.
    QVERIFY(emulator.waitForReboot());
    // Read only after the reboot line has arrived. flash() returns an empty array when the dump
    // cannot be opened, which the size check below then reports.
    const QByteArray flashed = emulator.flash();
    QCOMPARE(flashed.size(), 65536);
    QCOMPARE(flashed.left(expected.size()), expected);
    // Everything behind the image must still read 0xFF, which also catches a write that runs past
    // the image's end.
    QCOMPARE(flashed.mid(expected.size()), QByteArray(65536 - expected.size(), char(0xFF)));
}

void BootloaderTest::sikRadioFromCommandMode()
{
    BootloaderEmulator emulator;
    QVERIFY(emulator.start({"--mode", "sik", "--board-id", "78"}));

    Bootloader bootloader(true);
    QVERIFY(bootloader.open(emulator.stationEnd()));
    // Version and flash size start at 1 because the expected answer for both is 0: the comparisons
    // below then prove that getBoardInfo really set them.
    uint32_t blVersion = 1, id = 0, flash = 1;
    // Three failed syncs at 115200, then "+++" and ATI2 at 57600.
    QVERIFY2(bootloader.getBoardInfo(blVersion, id, flash), qPrintable(bootloader.errorString()));
    QCOMPARE(id, 78u);
    QCOMPARE(blVersion, 0u);
    QCOMPARE(flash, 0u);
    // The radio was identified while still in command mode, so it has to be switched before it can
    // be erased.
    QVERIFY(!bootloader.inBootloaderMode());

    QVERIFY2(bootloader.switchRadioToBootloader(), qPrintable(bootloader.errorString()));
    QVERIFY(bootloader.inBootloaderMode());

    FirmwareImage image;
    QVERIFY(image.loadFromFile(_fixtures.filePath(QStringLiteral("blocks.ihx")), id));
    QVERIFY2(bootloader.eraseFlash(), qPrintable(bootloader.errorString()));
    QVERIFY2(bootloader.programImage(&image), qPrintable(bootloader.errorString()));
    QVERIFY2(bootloader.verifyImage(&image), qPrintable(bootloader.errorString()));
    QVERIFY(emulator.waitForReboot());

    const QByteArray flashed = emulator.flash();
    QCOMPARE(flashed.size(), 0x10000);
    uint16_t address = 0;
    QByteArray bytes;
    // An ihx image is a list of blocks with addresses of their own, so each is looked up in the
    // dump at its address instead of comparing one continuous run.
    for (int i = 0; i < image.blockCount(); ++i) {
        QVERIFY(image.block(i, address, bytes));
        QCOMPARE(flashed.mid(address, bytes.size()), bytes);
    }
    // The 224 bytes from 0x20 up to 0x100 belong to no block and must stay erased: a gap between
    // blocks is skipped, not filled.
    QCOMPARE(flashed.mid(0x20, 0x100 - 0x20), QByteArray(0x100 - 0x20, char(0xFF)));
}

void BootloaderTest::faultyDevices_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("message");
    // Tells which step has to fail: false means getBoardInfo already does, true means the board
    // information and the erase succeed and programImage fails.
    QTest::addColumn<bool>("duringProgram");
    QTest::newRow("garbage") << QStringList{"--fault", "garbage"}
                             << "Get Board Info: Sync: Send Command: Invalid sync response: 0x55 0x10" << false;
    QTest::newRow("wrong status") << QStringList{"--fault", "bad-status"}
                                  << "Flash failed: Command failed: 0x11 (PROTO_FAILED) at address 0x00000000" << true;
    // Three chunks of 64 bytes are answered, 3 * 64 = 192 = 0xc0, so the timeout is reported at
    // the address of the fourth chunk.
    QTest::newRow("stops in mid-program")
        << QStringList{"--stop-after", "3"}
        << "Flash failed: Get Command Response: Timeout waiting for bytes to be available at address 0x000000c0" << true;
}

void BootloaderTest::faultyDevices()
{
    QFETCH(QStringList, options);
    QFETCH(QString, message);
    QFETCH(bool, duringProgram);
    BootloaderEmulator emulator;
    QVERIFY(emulator.start(QStringList{"--board-id", "9", "--flash-size", "65536"} + options));
    Bootloader bootloader(false);
    QVERIFY(bootloader.open(emulator.stationEnd()));
    uint32_t blVersion = 0, id = 0, flash = 0;
    const bool infoOk = bootloader.getBoardInfo(blVersion, id, flash);
    if (!duringProgram) {
        QVERIFY(!infoOk);
        QCOMPARE(bootloader.errorString(), message);
        return;
    }
    QVERIFY2(infoOk, qPrintable(bootloader.errorString()));
    FirmwareImage image;
    QVERIFY(image.loadFromFile(_fixtures.filePath(QStringLiteral("padded.px4")), id));
    // The erase must still pass, otherwise the error text compared below would not come from
    // programming.
    QVERIFY(bootloader.eraseFlash());
    QVERIFY(!bootloader.programImage(&image));
    QCOMPARE(bootloader.errorString(), message);
}

void BootloaderTest::impossibleFlashSizeIsRefused_data()
{
    // Both columns are text: the first is handed to the emulator as written, the second is the
    // decimal number expected in the message. 0xFFFFFFFF must show as 4294967295, not as the -1 a
    // signed int would give.
    QTest::addColumn<QString>("reported");
    QTest::addColumn<QString>("shown");
    QTest::newRow("all bits set") << "0xFFFFFFFF" << "4294967295";
    QTest::newRow("no flash") << "0" << "0";
    // 0x1000001 is 16,777,217, one byte more than 16 MiB.
    QTest::newRow("just past the largest") << "0x1000001" << "16777217";
}

void BootloaderTest::impossibleFlashSizeIsRefused()
{
    QFETCH(QString, reported);
    QFETCH(QString, shown);
    BootloaderEmulator emulator;
    QVERIFY(emulator.start({"--board-id", "50", "--flash-size", "65536", "--reported-flash-size", reported}));
    Bootloader bootloader(false);
    QVERIFY(bootloader.open(emulator.stationEnd()));
    uint32_t blVersion = 0, id = 0, flash = 0;
    // The refusal comes from getBoardInfo itself, before anything could be erased for a size that
    // makes no sense.
    QVERIFY(!bootloader.getBoardInfo(blVersion, id, flash));
    QCOMPARE(bootloader.errorString(),
             QStringLiteral("Get Board Info: Board reported an impossible flash size: %1 bytes").arg(shown));
}

void BootloaderTest::fullAddressSpaceBlockIsProgrammedWhole()
{
    // 65,536 bytes at 0x0000: a 16-bit length would read 0 and program nothing.
    BootloaderEmulator emulator;
    // The radio starts out in its bootloader here, so the test goes straight to the erase without
    // switchRadioToBootloader.
    QVERIFY(emulator.start({"--mode", "sik", "--sik-in-bootloader", "--board-id", "78"}));
    Bootloader bootloader(true);
    QVERIFY(bootloader.open(emulator.stationEnd()));
    uint32_t blVersion = 0, id = 0, flash = 0;
    QVERIFY2(bootloader.getBoardInfo(blVersion, id, flash), qPrintable(bootloader.errorString()));
    FirmwareImage image;
    QVERIFY(image.loadFromFile(_fixtures.filePath(QStringLiteral("full64k.ihx")), id));
    QSignalSpy progress(&bootloader, &Bootloader::updateProgress);
    QVERIFY2(bootloader.eraseFlash(), qPrintable(bootloader.errorString()));
    QVERIFY2(bootloader.programImage(&image), qPrintable(bootloader.errorString()));
    QCOMPARE(progress.last().at(0).toInt(), 65536);
    QVERIFY2(bootloader.verifyImage(&image), qPrintable(bootloader.errorString()));
    QVERIFY(emulator.waitForReboot());
    uint16_t address = 0;
    QByteArray bytes;
    QVERIFY(image.block(0, address, bytes));
    // The block is as large as the flash, so the whole dump can be compared with it directly.
    QCOMPARE(emulator.flash(), bytes);
}

void BootloaderTest::failedVerificationLeavesTheBoardInItsBootloader()
{
    // A board whose flash does not hold the image is not started: it stays where it can be
    // flashed again.
    BootloaderEmulator emulator;
    // Version 2 makes verifyImage read the flash back. The fault spoils the stored data without an
    // error status, so programImage below still succeeds and verification has to find the damage.
    QVERIFY(emulator.start({"--bl-rev", "2", "--board-id", "9", "--flash-size", "65536", "--fault", "corrupt-write"}));
    Bootloader bootloader(false);
    QVERIFY(bootloader.open(emulator.stationEnd()));
    uint32_t blVersion = 0, id = 0, flash = 0;
    QVERIFY2(bootloader.getBoardInfo(blVersion, id, flash), qPrintable(bootloader.errorString()));
    FirmwareImage image;
    QVERIFY(image.loadFromFile(_fixtures.filePath(QStringLiteral("plain.bin")), id));
    QVERIFY(bootloader.eraseFlash());
    QVERIFY(bootloader.programImage(&image));
    QVERIFY(!bootloader.verifyImage(&image));
    QVERIFY2(bootloader.errorString().startsWith(QStringLiteral("Compare failed:")), qPrintable(bootloader.errorString()));
    // A passing run waits here for up to two seconds, since the absence of a reboot can only be
    // shown by giving it time to happen.
    QVERIFY(!emulator.sawLine("FLASHED", 2000));
}

// No window is needed, so a QCoreApplication is enough. The moc file is included below because the
// Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(BootloaderTest)
#include "tst_Bootloader.moc"
