// Reading connection settings from QR-code images. Every fixture is made at test time with
// qrencode and ImageMagick and first confirmed with an independent reader (zbarimg); then the
// decoder must give the status its content calls for. The connection import's image path on top:
// the preview of a decoded image, the messages of refused images, and cancellation while a decode
// runs, whose late result may change nothing but the busy flag.

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include "Mqtt/DroviMqttImport.h"
#include "Mqtt/DroviMqttQrDecoder.h"

namespace QrDecoderTest {

// The import tests read this text back field by field: the preview must give "broker.local" as
// host, and the taken import 1883 as port. It has no newline at its end, so the one that
// zbarCodes() may cut off is never part of the text.
const QString kConfiguration = QStringLiteral(R"({"host":"broker.local","port":1883,"subscribeTopic":"up","publishTopic":"down"})");
// Has letters outside ASCII on purpose: in UTF-8 "ö" takes two bytes and "空" three. A decoder that
// read the bytes as Latin-1 would give one character per byte, and the text comparison would fail.
const QString kUtf8Csv = QStringLiteral("bröker.example,1883,空/up,空/down");
// The largest file size that must still decode. The limit is inclusive: sixteen.png has exactly
// 16777216 bytes and decodes, over.png has 16777217 and is refused.
constexpr qint64 kSixteenMiB = 16 * 1024 * 1024;

struct Run
{
    // Stays -1 unless the program ended by itself, so a tool that is not installed, hangs or
    // crashes can never look like success to callers that compare with 0.
    int exitCode = -1;
    QByteArray output;
};

// Runs a program to its end and blocks meanwhile, up to 10 s for the start and 60 s for the work.
// Failure to start and timeout both return the default Run, with exit code -1 and no output.
Run run(const QString &program, const QStringList &arguments, const QByteArray &input = {})
{
    QProcess process;
    // Keeps warnings on standard error out of `output`, which callers compare byte for byte.
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(10000)) {
        return {};
    }
    if (!input.isEmpty()) {
        process.write(input);
    }
    // Ends the program's standard input once the pending bytes are written. A tool that reads
    // until end of file, as qrencode does here, would otherwise wait until the timeout.
    process.closeWriteChannel();
    if (!process.waitForFinished(60000)) {
        process.kill();
        return {};
    }
    // After a crash exitCode() has no meaning, so the exit status is checked first and a crash is
    // mapped to -1.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput()};
}

/// The "QR-Code:" texts zbarimg reads from `path` (raw bytes, one per symbol).
QList<QByteArray> zbarCodes(const QString &path)
{
    // With --raw the text comes without its "QR-Code:" prefix, and binary mode keeps the reader
    // from converting the bytes to another encoding. The whole output becomes a single list entry,
    // so a comparison with a one-entry list also fails if a second code added its text.
    const Run result = run(QStringLiteral("zbarimg"), {QStringLiteral("-q"), QStringLiteral("--raw"), QStringLiteral("-Sbinary"), path});
    QList<QByteArray> codes;
    if (result.exitCode == 0 && !result.output.isEmpty()) {
        QByteArray output = result.output;
        // Takes off one newline at most, so that the entry equals the bytes given to qrencode
        // whether or not the tool ends its output with a newline.
        if (output.endsWith('\n')) {
            output.chop(1);
        }
        codes.append(output);
    }
    return codes;
}

int zbarSymbolCount(const QString &path)
{
    // Without --raw each symbol is printed with its type in front, so the prefixes can be counted.
    // A non-zero exit counts as 0 symbols, which is also how zbarimg reports that it found
    // nothing.
    const Run result = run(QStringLiteral("zbarimg"), {QStringLiteral("-q"), path});
    return result.exitCode == 0 ? int(result.output.count("QR-Code:")) : 0;
}

bool pad(const QString &path, qint64 size)
{
    // ReadWrite keeps the copied image; WriteOnly would truncate it first. Growing the file with
    // resize() leaves the image at the front and adds only bytes behind it.
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.resize(size);
}

DroviMqttQrDecoder::Result decode(const QString &path)
{
    // The flag is created here and nobody else holds it, so it stays false and the decode runs to
    // its end on the calling thread.
    return DroviMqttQrDecoder::decode(QUrl::fromLocalFile(path), std::make_shared<std::atomic_bool>(false));
}

} // namespace QrDecoderTest

// The image files are made once in initTestCase() and only read afterwards, so the tests can run
// in any order or alone. If initTestCase() fails, Qt Test runs none of the others. Each import
// test builds its own DroviMqttImport, so no staged preview or busy flag carries over.
class TestDroviMqttQrDecoder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void decodeStatus_data();
    void decodeStatus();
    void notLocalFile_data();
    void notLocalFile();
    void cancelledBeforeAndDuringDecode();
    void importPreviewFromImage();
    void importRefusedImagesShowMessage_data();
    void importRefusedImagesShowMessage();
    void editingDuringDecodeOnlyEndsBusy();
    void secondImageWhileBusy();

private:
    // Builds the path without looking for the file, which is why the "missing file" row can name
    // absent.png.
    QString _path(const QString &name) const { return _dir.filePath(name); }
    bool _qrencode(const QStringList &arguments, const QByteArray &input);
    bool _convert(const QStringList &arguments);

    QTemporaryDir _dir;
};

bool TestDroviMqttQrDecoder::_qrencode(const QStringList &arguments, const QByteArray &input)
{
    // The text goes through standard input, not the argument list, so bytes that are not valid
    // text, such as the lone 0xE9 of latin1.png, reach the tool unchanged.
    return QrDecoderTest::run(QStringLiteral("qrencode"), arguments, input).exitCode == 0;
}

bool TestDroviMqttQrDecoder::_convert(const QStringList &arguments)
{
    return QrDecoderTest::run(QStringLiteral("convert"), arguments).exitCode == 0;
}

// The order matters: plain.png is made and confirmed first, because most of the other images are
// copies or conversions of it. An unexpected decoder status then points at the decoder and not at
// a fixture.
void TestDroviMqttQrDecoder::initTestCase()
{
    using namespace QrDecoderTest;
    QVERIFY(_dir.isValid());
    const QByteArray configuration = kConfiguration.toUtf8();

    // qrencode: plain code, UTF-8 text, Micro QR, one symbol of a structured-append set, raw Latin-1 bytes.
    QVERIFY(_qrencode({"-s", "4", "-m", "4", "-o", _path("plain.png")}, configuration));
    QCOMPARE(zbarCodes(_path("plain.png")), QList<QByteArray>{configuration});
    QVERIFY(_qrencode({"-s", "4", "-o", _path("utf8.png")}, kUtf8Csv.toUtf8()));
    QCOMPARE(zbarCodes(_path("utf8.png")), QList<QByteArray>{kUtf8Csv.toUtf8()});
    QVERIFY(_qrencode({"-M", "-s", "6", "-m", "2", "-o", _path("micro.png")}, "h,1,a,b"));
    QCOMPARE(zbarSymbolCount(_path("micro.png")), 0); // not a Model 2 code: zbar reads no QR Code there either
    // The configuration has 79 bytes and a version 2 symbol holds 32 at most, so the text must be
    // split into several numbered files, sequence-01.png onwards.
    QVERIFY(_qrencode({"-S", "-v", "2", "-s", "4", "-o", _path("sequence.png")}, configuration));
    // Proves that the text was really split. With a single symbol, the two structured-append rows
    // would have nothing to test.
    QVERIFY(QFile::exists(_path("sequence-02.png")));
    // zbar reads a structured-append set only whole: all its symbols side by side give the text.
    QStringList sequence = QDir(_dir.path()).entryList({QStringLiteral("sequence-*.png")}, QDir::Files, QDir::Name);
    // entryList() returns bare names sorted by number, while convert runs in another directory and
    // needs full paths. The sorting puts the symbols side by side in their sequence order.
    for (QString &name : sequence) {
        name = _path(name);
    }
    QVERIFY(_convert(sequence + QStringList{"+append", _path("sequence.png")}));
    QCOMPARE(zbarCodes(_path("sequence.png")), QList<QByteArray>{configuration});
    QCOMPARE(zbarSymbolCount(_path("sequence-01.png")), 0);
    // The option -8 makes qrencode store the bytes as they are. 0xE9 starts a three-byte UTF-8
    // sequence, but a comma follows, so the content cannot be valid UTF-8. Only the symbol count
    // is checked here, so it does not matter how zbarimg prints that byte.
    QVERIFY(_qrencode({"-8", "-s", "4", "-o", _path("latin1.png")}, QByteArrayLiteral("caf\xe9,1883,up,down")));
    QCOMPARE(zbarSymbolCount(_path("latin1.png")), 1);

    // ImageMagick: two codes side by side; the code on a transparent background whose hidden
    // colour is black (dropping the alpha channel leaves a black square); a GIF named .png; a
    // PNG named .jpg; a BMP; canvases at and over the size limits.
    QVERIFY(_convert({_path("plain.png"), _path("plain.png"), "+append", _path("two.png")}));
    QCOMPARE(zbarSymbolCount(_path("two.png")), 2);
    QVERIFY(_convert({_path("plain.png"), "-transparent", "white", "-background", "black", "-alpha", "background", _path("transparent.png")}));
    QCOMPARE(zbarSymbolCount(_path("transparent.png")), 0);
    // Shows that the code in transparent.png is intact and only its background is hidden: placed
    // on white, the same image reads correctly. The decoder has to do the same to pass its row.
    QVERIFY(_convert({_path("transparent.png"), "-background", "white", "-flatten", _path("transparent-on-white.png")}));
    QCOMPARE(zbarCodes(_path("transparent-on-white.png")), QList<QByteArray>{configuration});
    // The "gif:" prefix sets the format whatever the extension says, so the file holds GIF data
    // under a .png name.
    QVERIFY(_convert({_path("plain.png"), "gif:" + _path("gif.png")}));
    QCOMPARE(zbarSymbolCount(_path("gif.png")), 1);
    QVERIFY(QFile::copy(_path("plain.png"), _path("png.jpg")));
    QVERIFY(_convert({_path("plain.png"), "bmp3:" + _path("code.bmp")}));
    QCOMPARE(zbarSymbolCount(_path("code.bmp")), 1);
    QVERIFY(_convert({_path("plain.png"), "-quality", "95", _path("code.jpeg")}));
    QCOMPARE(zbarSymbolCount(_path("code.jpeg")), 1);
    // One pixel too wide but only 8193 pixels in all, so nothing but the limit per side can refuse
    // it.
    QVERIFY(_convert({"-size", "8193x1", "xc:white", _path("wide.png")}));
    // Both sides are well under 8192, but 4097 x 4097 = 16785409 pixels is more than 16777216, so
    // only the limit on the pixel count can refuse it.
    QVERIFY(_convert({"-size", "4097x4097", "xc:white", _path("square.png")}));
    // Sits on both limits at once: 8192 is the longest side allowed and 8192 x 2048 = 16777216 the
    // largest pixel count. It holds no code, so the status NoCode proves that the size check let
    // it through.
    QVERIFY(_convert({"-size", "8192x2048", "xc:white", _path("limit.png")}));
    QCOMPARE(zbarSymbolCount(_path("limit.png")), 0);

    // 16 MiB and one byte more: the code's PNG with zeros after its end.
    QVERIFY(QFile::copy(_path("plain.png"), _path("sixteen.png")));
    QVERIFY(pad(_path("sixteen.png"), kSixteenMiB));
    // Confirms that an independent reader ignores the added bytes, so the decoder is asked for
    // nothing unusual when it must accept this file.
    QCOMPARE(zbarSymbolCount(_path("sixteen.png")), 1);
    QVERIFY(QFile::copy(_path("plain.png"), _path("over.png")));
    QVERIFY(pad(_path("over.png"), kSixteenMiB + 1));

    // Not images, and an image cut short after its header.
    QFile text(_path("notes.png"));
    QVERIFY(text.open(QIODevice::WriteOnly));
    // The line is itself an importable configuration, so a refusal can only come from the file not
    // being an image.
    text.write("host,1883,up,down\n");
    text.close();
    QFile source(_path("plain.png"));
    QVERIFY(source.open(QIODevice::ReadOnly));
    QFile cut(_path("cut.png"));
    QVERIFY(cut.open(QIODevice::WriteOnly));
    // A PNG starts with an 8-byte signature and a 25-byte header chunk, 33 bytes together. The
    // first 60 bytes therefore still give format and size, but not the complete pixel data, which
    // leads to ImageDamaged and not to UnsupportedFormat.
    cut.write(source.read(60));
    cut.close();
    // Opening for writing creates the file with no content, and the temporary QFile closes it at
    // the end of the statement.
    QVERIFY(QFile(_path("empty.png")).open(QIODevice::WriteOnly));
}

// A refused row expects an empty text. Its format column is only a filler, because decodeStatus()
// returns before it compares the format.
void TestDroviMqttQrDecoder::decodeStatus_data()
{
    using namespace QrDecoderTest;
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("format");

    QTest::newRow("plain code") << "plain.png" << int(DroviMqttQrDecoder::Decoded) << kConfiguration << "png";
    QTest::newRow("UTF-8 text") << "utf8.png" << int(DroviMqttQrDecoder::Decoded) << kUtf8Csv << "png";
    // The expected format is "png" despite the name: the decoder has to go by the content, just as
    // it refuses the GIF named .png.
    QTest::newRow("PNG named .jpg") << "png.jpg" << int(DroviMqttQrDecoder::Decoded) << kConfiguration << "png";
    QTest::newRow("BMP") << "code.bmp" << int(DroviMqttQrDecoder::Decoded) << kConfiguration << "bmp";
    QTest::newRow("JPEG") << "code.jpeg" << int(DroviMqttQrDecoder::Decoded) << kConfiguration << "jpeg";
    QTest::newRow("transparent background") << "transparent.png" << int(DroviMqttQrDecoder::Decoded) << kConfiguration << "png";
    QTest::newRow("exactly 16 MiB") << "sixteen.png" << int(DroviMqttQrDecoder::Decoded) << kConfiguration << "png";
    QTest::newRow("16 MiB and one byte") << "over.png" << int(DroviMqttQrDecoder::FileTooLarge) << QString() << QString();
    QTest::newRow("GIF named .png") << "gif.png" << int(DroviMqttQrDecoder::UnsupportedFormat) << QString() << QString();
    QTest::newRow("text named .png") << "notes.png" << int(DroviMqttQrDecoder::UnsupportedFormat) << QString() << QString();
    QTest::newRow("empty file") << "empty.png" << int(DroviMqttQrDecoder::UnsupportedFormat) << QString() << QString();
    QTest::newRow("8193 x 1") << "wide.png" << int(DroviMqttQrDecoder::ImageTooLarge) << QString() << QString();
    QTest::newRow("4097 x 4097") << "square.png" << int(DroviMqttQrDecoder::ImageTooLarge) << QString() << QString();
    QTest::newRow("8192 x 2048 passes the size rule") << "limit.png" << int(DroviMqttQrDecoder::NoCode) << QString() << QString();
    QTest::newRow("cut after the header") << "cut.png" << int(DroviMqttQrDecoder::ImageDamaged) << QString() << QString();
    QTest::newRow("Micro QR alone") << "micro.png" << int(DroviMqttQrDecoder::NoCode) << QString() << QString();
    QTest::newRow("two codes") << "two.png" << int(DroviMqttQrDecoder::SeveralCodes) << QString() << QString();
    QTest::newRow("structured append, first symbol") << "sequence-01.png" << int(DroviMqttQrDecoder::CodeDamaged) << QString() << QString();
    QTest::newRow("structured append, second symbol") << "sequence-02.png" << int(DroviMqttQrDecoder::CodeDamaged) << QString() << QString();
    QTest::newRow("Latin-1 bytes") << "latin1.png" << int(DroviMqttQrDecoder::NotUtf8Text) << QString() << QString();
}

void TestDroviMqttQrDecoder::decodeStatus()
{
    QFETCH(QString, file);
    QFETCH(int, status);
    QFETCH(QString, text);
    QFETCH(QString, format);

    const DroviMqttQrDecoder::Result result = QrDecoderTest::decode(_path(file));
    QCOMPARE(result.status, status);
    QCOMPARE(result.text, text);
    // A refused file must carry no image details. The return is also needed because the checks
    // below load the file as an image, which several of the refused fixtures are not.
    if (status != DroviMqttQrDecoder::Decoded) {
        QVERIFY(result.image.isEmpty());
        return;
    }
    QCOMPARE(result.image.value("format").toString(), format);
    // The format is named explicitly so that the reference image does not depend on the file's
    // extension, which is wrong for png.jpg.
    const QImage image(_path(file), format.toLatin1());
    QCOMPARE(result.image.value("width").toInt(), image.width());
    QCOMPARE(result.image.value("height").toInt(), image.height());
    // The digest of the whole file, as the independent sha256sum tool gives it.
    const QrDecoderTest::Run digest = QrDecoderTest::run(QStringLiteral("sha256sum"), {_path(file)});
    // sha256sum prints 64 hexadecimal digits and then the file name, so only the first 64
    // characters are the digest.
    QCOMPARE(result.image.value("sha256").toString(), QString::fromLatin1(digest.output.left(64)));
}

void TestDroviMqttQrDecoder::notLocalFile_data()
{
    QTest::addColumn<QUrl>("url");
    const QUrl plain = QUrl::fromLocalFile(_path("plain.png"));
    QUrl withQuery = plain;
    // Apart from the query the URL names a file that exists and decodes, so the query alone must
    // cause the refusal. The fragment row works the same way.
    withQuery.setQuery(QStringLiteral("x=1"));
    QUrl withFragment = plain;
    withFragment.setFragment(QStringLiteral("top"));
    QTest::newRow("query") << withQuery;
    QTest::newRow("fragment") << withFragment;
    QTest::newRow("directory") << QUrl::fromLocalFile(_dir.path());
    QTest::newRow("missing file") << QUrl::fromLocalFile(_path("absent.png"));
    QTest::newRow("remote URL") << QUrl(QStringLiteral("http://127.0.0.1/plain.png"));
    QTest::newRow("empty URL") << QUrl();
}

void TestDroviMqttQrDecoder::notLocalFile()
{
    QFETCH(QUrl, url);
    QCOMPARE(DroviMqttQrDecoder::decode(url, std::make_shared<std::atomic_bool>(false)).status, int(DroviMqttQrDecoder::NotLocalFile));
}

void TestDroviMqttQrDecoder::cancelledBeforeAndDuringDecode()
{
    // The largest image allowed, without a code: a decode that ignored the flag would end in
    // NoCode, which cannot be mistaken for Cancelled.
    const QUrl url = QUrl::fromLocalFile(_path("limit.png"));
    auto flag = std::make_shared<std::atomic_bool>(true);
    QCOMPARE(DroviMqttQrDecoder::decode(url, flag).status, int(DroviMqttQrDecoder::Cancelled));

    // Set while the 16-megapixel search runs: the status says cancelled, not "no code".
    flag = std::make_shared<std::atomic_bool>(false);
    // The task gets its own copy of the shared pointer, so the flag stays alive as long as either
    // thread uses it.
    QFuture<DroviMqttQrDecoder::Result> future = QtConcurrent::run(&DroviMqttQrDecoder::decode, url, flag);
    // The store may land before the worker starts or in the middle of its search. Cancelled is the
    // required status in both cases, so the test does not depend on timing.
    flag->store(true);
    future.waitForFinished();
    QCOMPARE(future.result().status, int(DroviMqttQrDecoder::Cancelled));
    QVERIFY(future.result().image.isEmpty());
}

void TestDroviMqttQrDecoder::importPreviewFromImage()
{
    DroviMqttImport import;
    QSignalSpy changed(&import, &DroviMqttImport::importChanged);
    // The call returns true with the busy flag already set, and the result comes later.
    // QTRY_VERIFY keeps the event loop running so that it can be delivered.
    QVERIFY(import.prepareImportImage(QUrl::fromLocalFile(_path("png.jpg"))));
    QVERIFY(import.importBusy());
    QTRY_VERIFY_WITH_TIMEOUT(!import.importBusy(), 20000);
    QCOMPARE(import.importError(), QString());
    const QVariantMap preview = import.importPreview();
    QCOMPARE(preview.value("source").toString(), _path("png.jpg"));
    QCOMPARE(preview.value("format").toString(), QStringLiteral("JSON"));
    QCOMPARE(preview.value("options").toMap().value("host").toString(), QStringLiteral("broker.local"));
    const QVariantMap image = preview.value("image").toMap();
    QCOMPARE(image.value("format").toString(), QStringLiteral("png"));
    QCOMPARE(image.value("sha256").toString().size(), 64);
    // A lower bound and not an exact count, so that an additional notification does not break the
    // test.
    QVERIFY(changed.count() >= 2);
    // The token from the preview identifies what is taken, so the caller gets exactly the import
    // it was shown.
    const QVariantMap taken = import.takeImport(preview.value("token").toString());
    QCOMPARE(taken.value("options").toMap().value("port").toInt(), 1883);
}

void TestDroviMqttQrDecoder::importRefusedImagesShowMessage_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("message");
    QTest::newRow("text named .png") << "notes.png" << "QR-code images must use PNG, JPEG or BMP format.";
    QTest::newRow("cut image") << "cut.png" << "The QR-code image is damaged or could not be decoded.";
    QTest::newRow("too many pixels") << "square.png"
                                     << "QR-code images are limited to 16 megapixels and 8192 pixels per side. Crop or resize the image first.";
    QTest::newRow("over 16 MiB") << "over.png" << "QR-code images are limited to 16 MiB.";
    QTest::newRow("two codes") << "two.png" << "More than one QR code was found. Crop the image to one device configuration.";
    QTest::newRow("Micro QR") << "micro.png" << "No QR code was found. Choose a clear image containing the complete code and its border.";
    QTest::newRow("sequence") << "sequence-01.png"
                              << "The QR code is damaged or is part of a multi-code sequence. Choose one complete configuration code.";
    QTest::newRow("Latin-1") << "latin1.png" << "The QR code must contain UTF-8 configuration text with matching character encoding.";
    // An empty file name stands for the fixture directory itself; the test function swaps in its
    // path.
    QTest::newRow("directory") << "" << "Choose a local PNG, JPEG or BMP QR-code image.";
}

void TestDroviMqttQrDecoder::importRefusedImagesShowMessage()
{
    QFETCH(QString, file);
    QFETCH(QString, message);
    DroviMqttImport import;
    // A preview staged from text first: the refused image must clear it.
    QVERIFY(import.prepareImportText(QStringLiteral("h,1883,up,down")));
    // Returns true even for a file that will be refused: the refusal is only known after the
    // decode and is reported through importError().
    QVERIFY(import.prepareImportImage(QUrl::fromLocalFile(file.isEmpty() ? _dir.path() : _path(file))));
    QTRY_VERIFY_WITH_TIMEOUT(!import.importBusy(), 20000);
    QCOMPARE(import.importError(), message);
    QVERIFY(import.importPreview().isEmpty());
}

void TestDroviMqttQrDecoder::editingDuringDecodeOnlyEndsBusy()
{
    DroviMqttImport import;
    QVERIFY(import.prepareImportImage(QUrl::fromLocalFile(_path("plain.png"))));
    import.cancelImport(); // the dialog's text was edited
    // Read after the cancellation, so the comparison at the end shows whether the late result
    // changed the id.
    const QString requestId = import.importRequestId();
    // Cancelling does not clear the busy flag; it falls only when the running decode has come
    // back.
    QVERIFY(import.importBusy());
    // Created after cancelImport(), so the single signal expected below is the one for the end of
    // the busy state.
    QSignalSpy changed(&import, &DroviMqttImport::importChanged);

    QTRY_VERIFY_WITH_TIMEOUT(!import.importBusy(), 20000);
    QCOMPARE(changed.count(), 1);
    QVERIFY(import.importPreview().isEmpty());
    QCOMPARE(import.importError(), QString());
    QCOMPARE(import.importRequestId(), requestId);
    QVERIFY(import.takeImport(QString()).isEmpty());
}

void TestDroviMqttQrDecoder::secondImageWhileBusy()
{
    DroviMqttImport import;
    QVERIFY(import.prepareImportImage(QUrl::fromLocalFile(_path("plain.png"))));
    // A second image is refused at once with a false return and a message, while the first decode
    // keeps running.
    QVERIFY(!import.prepareImportImage(QUrl::fromLocalFile(_path("plain.png"))));
    const QString wait = QStringLiteral("Wait for the current image to finish processing before loading another.");
    QCOMPARE(import.importError(), wait);
    // Text still works while the image runs.
    QVERIFY(import.prepareImportText(QStringLiteral("h,1883,up,down")));
    // A copy taken while the decode still runs, to be compared once its result has arrived.
    const QVariantMap preview = import.importPreview();
    QTRY_VERIFY_WITH_TIMEOUT(!import.importBusy(), 20000);
    // The cancelled image's late result leaves the text preview alone.
    QCOMPARE(import.importPreview(), preview);
    // The "Wait for..." message set above must be gone as well, and the late result must not put
    // another in its place.
    QCOMPARE(import.importError(), QString());
}

QTEST_MAIN(TestDroviMqttQrDecoder)
#include "tst_DroviMqttQrDecoder.moc"
