// Firmware files as the flasher reads them: JSON-wrapped images with their board check,
// padding and metadata, raw binaries, and Intel HEX with its record checks. The fixtures are
// written by a Python script with its own zlib and base64.

#include "FirmwareImage.h"
#include "Firmware/FirmwareTestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

// Each slot loads fixture files into a fresh FirmwareImage and judges three things: what
// loadFromFile returns, what the getters report, and which statusMessage signals came out. The
// slots ending in _data feed rows to the slot of the same name.
class FirmwareImageTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void jsonImageIsDecompressedPaddedAndChecked();
    void metaDataReachesTheCachesOnlyWhenAsked();
    void boardIdRules_data();
    void boardIdRules();
    void binaryFileIsTakenAsItIs();
    void intelHexBlocks();
    void badFilesAreRefused_data();
    void badFilesAreRefused();
    void imagesThatProgramNothingAreRefused_data();
    void imagesThatProgramNothingAreRefused();
    void oversizedImageIsRefusedBeforeAnythingIsWritten();
    void fullAddressSpaceBlockKeepsItsLength();

private:
    QString _path(const QString &name) const { return _fixtures.filePath(name); }
    // Shared by all slots and removed together with the test object, so paths from _path hold only
    // during the run.
    QTemporaryDir _fixtures;
};

void FirmwareImageTest::initTestCase()
{
    // When a check fails in initTestCase, Qt Test skips the test slots, so they can count on the
    // fixtures being there.
    QVERIFY(_fixtures.isValid());
    QVERIFY(FirmwareTestSupport::writeFixtures(_fixtures.path()));
}

void FirmwareImageTest::jsonImageIsDecompressedPaddedAndChecked()
{
    FirmwareImage image;
    QSignalSpy status(&image, &FirmwareImage::statusMessage);
    QVERIFY(image.loadFromFile(_path(QStringLiteral("padded.px4")), 9));
    QVERIFY(image.isBinaryImage());
    // The count is that of the decompressed image, before padding. The file on disk is longer, as
    // the size check further down shows.
    QCOMPARE(image.imageByteCount(), 1001u);
    // A file with both metadata keys loads without a single message, so any message from a good
    // load points to something missing.
    QCOMPARE(status.count(), 0);
    QVERIFY(image.hasParameterMetaData());
    QVERIFY(image.hasAirframeMetaData());

    QCOMPARE(image.binaryFilePath(), _path(QStringLiteral("PX4FlashUpgrade.bin")));
    QFile written(image.binaryFilePath());
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    QFile expected(_path(QStringLiteral("padded.expected")));
    QVERIFY(expected.open(QIODevice::ReadOnly));
    // Padding goes up to a whole number of 4-byte words: 1001 bytes are 250 words and one byte, so
    // three bytes of 0xFF bring the file to 251 words, or 1004 bytes.
    QCOMPARE(bytes.size(), 1004);
    QCOMPARE(bytes.left(1001), expected.readAll());
    QCOMPARE(bytes.mid(1001), QByteArray(3, char(0xFF)));

    // Without the optional metadata keys the load goes on and says what is missing.
    FirmwareImage plain;
    QSignalSpy plainStatus(&plain, &FirmwareImage::statusMessage);
    QVERIFY(plain.loadFromFile(_path(QStringLiteral("plain.apj")), 50));
    QVERIFY(!plain.hasParameterMetaData());
    // The first message is taken, not the last, because the load carries on after it and may
    // report more.
    QCOMPARE(plainStatus.first().first().toString(), QStringLiteral("Firmware file missing parameter_xml_size key"));
    QCOMPARE(plain.imageByteCount(), 4096u);
}

void FirmwareImageTest::metaDataReachesTheCachesOnlyWhenAsked()
{
    // The folder starts empty, so the mere existence of a file in it shows that something was
    // cached.
    QTemporaryDir cache;
    const QString parameterFile = cache.filePath(QStringLiteral("params.xml"));
    const QString airframeFile = cache.filePath(QStringLiteral("airframes.xml"));

    FirmwareImage image;
    image.setMetaDataCacheFiles(parameterFile, airframeFile);
    QVERIFY(image.loadFromFile(_path(QStringLiteral("padded.px4")), 9));
    // Loading alone must not replace what the caches hold for the firmware on the board.
    QVERIFY(!QFile::exists(parameterFile));
    QVERIFY(!QFile::exists(airframeFile));

    // cacheMetaData writes what the load before it found, so the load has to come first. Checking
    // the start and the end of the parameter text shows that it arrived whole, with nothing after
    // the closing tag.
    image.cacheMetaData();
    QFile params(parameterFile);
    QVERIFY(params.open(QIODevice::ReadOnly));
    const QByteArray paramBytes = params.readAll();
    QVERIFY(paramBytes.startsWith("<parameters>"));
    QVERIFY(paramBytes.endsWith("</parameters>"));
    QFile airframes(airframeFile);
    QVERIFY(airframes.open(QIODevice::ReadOnly));
    QVERIFY(airframes.readAll().startsWith("<airframes>"));
}

void FirmwareImageTest::boardIdRules_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<uint>("boardId");
    // The rows must match the column types exactly, hence 255u and 9u for the uint column. Plain
    // string literals are the exception, as Qt Test turns them into QString.
    QTest::addColumn<bool>("loads");
    QTest::newRow("board 9 firmware on the larger-flash 255") << "padded.px4" << 255u << true;
    // The exception for 255 works in one direction: firmware for 9 loads on board 255, but
    // firmware for 255 does not load on board 9.
    QTest::newRow("board 255 firmware on board 9") << "board255.px4" << 9u << false;
    QTest::newRow("mismatch") << "plain.apj" << 9u << false;
}

void FirmwareImageTest::boardIdRules()
{
    QFETCH(QString, file);
    QFETCH(uint, boardId);
    QFETCH(bool, loads);
    FirmwareImage image;
    QSignalSpy status(&image, &FirmwareImage::statusMessage);
    QCOMPARE(image.loadFromFile(_path(file), boardId), loads);
    if (!loads) {
        // The reason for a refusal is the last message. Only its beginning is compared, because
        // the ids follow the colon.
        QVERIFY(status.last().first().toString().startsWith(
            QStringLiteral("Downloaded firmware board id does not match hardware board id: ")));
    }
}

void FirmwareImageTest::binaryFileIsTakenAsItIs()
{
    FirmwareImage image;
    QVERIFY(image.loadFromFile(_path(QStringLiteral("plain.bin")), 1));
    QVERIFY(image.isBinaryImage());
    QCOMPARE(image.imageByteCount(), 777u);
    // A raw binary is used in place: the path is the source file itself, not a PX4FlashUpgrade.bin
    // written next to it as for a JSON image.
    QCOMPARE(image.binaryFilePath(), _path(QStringLiteral("plain.bin")));
}

void FirmwareImageTest::intelHexBlocks()
{
    FirmwareImage image;
    QVERIFY(image.loadFromFile(_path(QStringLiteral("blocks.ihx")), 78));
    QVERIFY(!image.isBinaryImage());
    QCOMPARE(image.blockCount(), 2);
    // 32 bytes at 0x0000 and 8 at 0x0100 make 40. The gap from 0x0020 to 0x00FF starts a new block
    // and is neither filled nor counted.
    QCOMPARE(image.imageByteCount(), 40u);
    // Starts at 1 so that the comparison with 0 proves that block() set it.
    uint16_t address = 1;
    QByteArray bytes;
    QVERIFY(image.block(0, address, bytes));
    QCOMPARE(address, uint16_t(0x0000));
    QCOMPARE(bytes.size(), 32);
    QCOMPARE(uint8_t(bytes[16]), uint8_t(2));  // the second record's first byte follows the first's
    QVERIFY(image.block(1, address, bytes));
    QCOMPARE(address, uint16_t(0x0100));
    QCOMPARE(bytes.size(), 8);
    // The valid indexes are 0 and 1. One past the end returns false.
    QVERIFY(!image.block(2, address, bytes));

    // What objcopy and srec_cat write for a 1000-byte radio image: one contiguous block.
    QFile raw(_path(QStringLiteral("radio.bin.raw")));
    QVERIFY(raw.open(QIODevice::ReadOnly));
    const QByteArray radio = raw.readAll();
    for (const char *tool : {"objcopy.ihx", "srec.ihx"}) {
        FirmwareImage toolImage;
        QVERIFY2(toolImage.loadFromFile(_path(QString::fromLatin1(tool)), 78), tool);
        QCOMPARE(toolImage.blockCount(), 1);
        QCOMPARE(toolImage.imageByteCount(), 1000u);
        QVERIFY(toolImage.block(0, address, bytes));
        // Comparing all 1000 bytes with the raw file shows that the records were joined in order,
        // with nothing lost or added where they meet.
        QCOMPARE(bytes, radio);
    }
}

void FirmwareImageTest::badFilesAreRefused_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("message");
    QTest::newRow("no space after the colon") << "nospace.px4" << "Could not find compressed bytes for image in Firmware file";
    QTest::newRow("broken json") << "broken.px4" << "Supplied file is not a valid JSON document";
    QTest::newRow("broken base64") << "badbase64.px4" << "Firmware file has invalid base64 data for image";
    QTest::newRow("stored size differs") << "wrongsize.px4"
                                         << "Size for decompressed 65 does not match stored size: Expected(65) Actual(64)";
    // Leaving this key out merely gives a message, as plain.apj shows. Having it with the wrong
    // type ends the load.
    QTest::newRow("wrong key type") << "badtype.px4"
                                    << "Firmware file has invalid key: Incorrect value type - key:type:expected parameter_xml_size:String:Double";
    QTest::newRow("required keys missing") << "missingkeys.px4"
                                           << "Firmware file missing required key: The following required keys are missing: image, image_size";
    // The ending is matched by case: plain.bin loads, upper.BIN does not.
    QTest::newRow("upper-case ending") << "upper.BIN" << "Unsupported file format";
    // Types 02 and 04 carry extended addresses. block() hands out 16-bit addresses, so data placed
    // beyond 64 KiB could not be described and the file is refused.
    QTest::newRow("record type 02") << "ext02.ihx" << "Unsupported record type in file: 2";
    QTest::newRow("record type 04") << "ext04.ihx" << "Unsupported record type in file: 4";
    QTest::newRow("srec_cat extended address") << "srec04.ihx" << "Unsupported record type in file: 4";
    QTest::newRow("wrong checksum") << "badchecksum.ihx" << "Incorrect checksum in .ihx file on line 1";
    QTest::newRow("overlapping records") << "overlap.ihx" << "Overlapping addresses in .ihx file at 0x0008 on line 2";
    QTest::newRow("no end record") << "noeof.ihx" << "Incorrectly formatted .ihx file, line does not begin with :";
    QTest::newRow("short line") << "short.ihx" << "Incorrectly formatted line in .ihx file, line too short";
    QTest::newRow("missing file") << "absent.bin" << "Unable to open firmware file";
}

void FirmwareImageTest::badFilesAreRefused()
{
    QFETCH(QString, file);
    QFETCH(QString, message);
    FirmwareImage image;
    QSignalSpy status(&image, &FirmwareImage::statusMessage);
    QVERIFY(!image.loadFromFile(_path(file), 9));
    // last() must not be called on an empty list, so this check has to stay ahead of it.
    QVERIFY(!status.isEmpty());
    QVERIFY2(status.last().first().toString().startsWith(message), qPrintable(status.last().first().toString()));
}

void FirmwareImageTest::imagesThatProgramNothingAreRefused_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("0-byte binary") << "empty.bin";
    QTest::newRow("hex file with only its end record") << "eofonly.ihx";
}

void FirmwareImageTest::imagesThatProgramNothingAreRefused()
{
    // Accepted, such a file would have the board erased and then reported as flashed.
    QFETCH(QString, file);
    FirmwareImage image;
    QSignalSpy status(&image, &FirmwareImage::statusMessage);
    QVERIFY(!image.loadFromFile(_path(file), 78));
    QVERIFY(!status.isEmpty());
    // The message carries the bare file name, although the load was given the full path.
    QCOMPARE(status.last().first().toString(), QStringLiteral("Firmware file %1 holds no image to program").arg(file));
}

void FirmwareImageTest::oversizedImageIsRefusedBeforeAnythingIsWritten()
{
    QTemporaryDir work;
    FirmwareImage image;
    image.setWorkFolder(work.path());
    // 1024 * 1024 is the 1048576 that the message names as the flash size.
    image.setMaxImageSize(1024 * 1024);
    QSignalSpy status(&image, &FirmwareImage::statusMessage);
    QVERIFY(!image.loadFromFile(_path(QStringLiteral("huge.px4")), 9));
    QCOMPARE(status.last().first().toString(),
             QStringLiteral("Image size of 60000000 is too large for board flash size 1048576"));
    // An empty folder shows that the size was checked before any output file was created. This has
    // to be tested before the second load, which writes to the same folder.
    QVERIFY(QDir(work.path()).isEmpty());

    // Within the limit the decompressed image goes to the work folder, not beside the file.
    FirmwareImage fits;
    fits.setWorkFolder(work.path());
    fits.setMaxImageSize(1024 * 1024);
    QVERIFY(fits.loadFromFile(_path(QStringLiteral("padded.px4")), 9));
    QCOMPARE(fits.binaryFilePath(), QDir(work.path()).filePath(QStringLiteral("PX4FlashUpgrade.bin")));
    QVERIFY(QFile::exists(fits.binaryFilePath()));
}

void FirmwareImageTest::fullAddressSpaceBlockKeepsItsLength()
{
    FirmwareImage image;
    QVERIFY(image.loadFromFile(_path(QStringLiteral("full64k.ihx")), 78));
    // 65536 is one more than a uint16_t can hold, so a length kept in 16 bits would wrap to 0. The
    // count, the block and its bytes must all carry the full size.
    QCOMPARE(image.imageByteCount(), 65536u);
    QCOMPARE(image.blockCount(), 1);
    uint16_t address = 1;
    QByteArray bytes;
    QVERIFY(image.block(0, address, bytes));
    QCOMPARE(address, uint16_t(0));
    QCOMPARE(bytes.size(), 65536);
}

QTEST_GUILESS_MAIN(FirmwareImageTest)
#include "tst_FirmwareImage.moc"
