// Format detection, single-stream decompression (file, memory, device, readFile) against
// streams made by the real compressors, with truncated streams, size caps and the per-thread
// error state.

#include "CompressionTestSupport.h"
#include "MOXCompression.h"
#include "MOXDecompressDevice.h"
#include "TestResourceBundle.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QResource>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtTest/QTest>

namespace CTS = CompressionTestSupport;

// The slots share one temporary directory and one payload. Files stay in the directory until the
// object is destroyed, so each test must use base names of its own. Qt Test runs the private slots
// in declaration order and calls a slot ending in _data first to fill the rows of its namesake.
class tst_MOXDecompression : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void suffixDetection_data();
    void suffixDetection();
    void contentDetection();
    void strippedOutputPath_data();
    void strippedOutputPath();
    void streams_data();
    void streams();
    void truncatedStreams_data();
    void truncatedStreams();
    void sizeCaps();
    void facadeErrors();
    void errorStateIsPerThread();
    void device();
    void compressedResource();

private:
    QString path(const QString &name) const { return _dir.filePath(name); }
    // Gives back the path of the compressed file, or an empty string when writing or the tool
    // fails; callers check for that before using it.
    QString compress(const QString &tool, const QString &suffix, const QByteArray &data, const QString &base);

    QTemporaryDir _dir;
    QByteArray _payload;
};

void tst_MOXDecompression::initTestCase()
{
    // Without a directory, each later failure would only be a consequence of this one, so the run
    // stops here.
    QVERIFY(_dir.isValid());
    // Text and random bytes, longer than several 128 KiB blocks once decompressed.
    _payload = QByteArray("{\"hello\": \"world\"}\n").repeated(10000) + CTS::randomBytes(300000, 3);
}

QString tst_MOXDecompression::compress(const QString &tool, const QString &suffix, const QByteArray &data, const QString &base)
{
    // The path is placed between single quotes in the shell command, so a base name must not
    // contain one.
    const QString plain = path(base);
    if (!CTS::writeFile(plain, data)) {
        return QString();
    }
    const QString output = plain + suffix;
    // The tool reads standard input and writes standard output, so it never sees a file name and
    // cannot refuse an unfamiliar suffix or delete its input. The three-argument arg() fills the
    // markers in one pass, so a percent sign in a path is not taken for a marker.
    const CTS::RunResult result = CTS::shell(QString("%1 < '%2' > '%3'").arg(tool, plain, output));
    if (!result.ok) {
        qWarning() << result.output;
        return QString();
    }
    // The stripped output path of most tests is this very file. If it stayed, a decompressor that
    // wrote nothing would still seem to have produced the right content.
    QFile::remove(plain);
    return output;
}

// The format travels as int and suffixDetection casts the result to match. The rows cover upper
// case, short forms such as .tgz, compound suffixes that must win over the plain one, and names
// without a known suffix.
void tst_MOXDecompression::suffixDetection_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("format");
    QTest::newRow("LOGS.TAR.GZ") << "LOGS.TAR.GZ" << int(MOXCompression::TarGz);
    QTest::newRow("tgz") << "x.tgz" << int(MOXCompression::TarGz);
    QTest::newRow("tbz") << "x.tbz" << int(MOXCompression::TarBz2);
    QTest::newRow("lzma") << "x.lzma" << int(MOXCompression::Xz);
    QTest::newRow("gzip") << "x.gzip" << int(MOXCompression::Gzip);
    // No short form exists for TAR with LZ4, so this name stays undecided instead of being
    // reported as plain LZ4.
    QTest::newRow("tlz4") << "x.tlz4" << int(MOXCompression::Auto);
    QTest::newRow("tar.zstd") << "a/b.tar.zstd" << int(MOXCompression::TarZstd);
    QTest::newRow("7z") << "x.7z" << int(MOXCompression::SevenZip);
    // A known suffix decides without opening the file. The next row has no known suffix and no
    // content to look at, so it ends as Auto.
    QTest::newRow("missing gz") << "/no/such/missing.gz" << int(MOXCompression::Gzip);
    QTest::newRow("missing bin") << "/no/such/missing.bin" << int(MOXCompression::Auto);
}

void tst_MOXDecompression::suffixDetection()
{
    QFETCH(QString, name);
    QFETCH(int, format);
    QCOMPARE(int(MOXCompression::detectFormat(name)), format);
}

void tst_MOXDecompression::contentDetection()
{
    // The length is passed explicitly, as the data is binary. All four signature bytes are
    // present, yet five bytes are still too few: recognition starts at six, which the next check
    // reaches by adding one zero byte.
    const QByteArray zip5("PK\x03\x04\x14", 5);
    QCOMPARE(MOXCompression::detectFormatFromData(zip5), MOXCompression::Auto);
    QCOMPARE(MOXCompression::detectFormatFromData(zip5 + '\0'), MOXCompression::Zip);
    // Starting with PK is not enough. This signature belongs to a ZIP central directory entry, not
    // to the local file header that opens a normal archive.
    QCOMPARE(MOXCompression::detectFormatFromData(QByteArray("PK\x01\x02xxxx", 8)), MOXCompression::Auto);

    // The TAR magic sits at offset 257 and ends at 257 + 5 = 262, so this buffer holds all of it.
    // Detection still wants one byte more: 262 bytes are not TAR, 263 are, whatever the last byte
    // is.
    QByteArray tar262(262, 'a');
    tar262.replace(257, 5, "ustar");
    QVERIFY(MOXCompression::detectFormatFromData(tar262) != MOXCompression::Tar);
    QCOMPARE(MOXCompression::detectFormatFromData(tar262 + 'a'), MOXCompression::Tar);

    // Content decides when the name says nothing; a gzip-compressed TAR shows as GZIP.
    const QString gz = compress("gzip -c", ".gz", _payload, "tile");
    QVERIFY(!gz.isEmpty());
    // The new suffix is unknown, which forces detectFormat to read the content.
    QVERIFY(QFile::rename(gz, path("tile.bin")));
    QCOMPARE(MOXCompression::detectFormat(path("tile.bin")), MOXCompression::Gzip);

    const QString tarGz = path("t.tar.gz");
    QVERIFY(CTS::shell(QString("mkdir -p '%1/tg' && echo x > '%1/tg/x' && tar -czf '%2' -C '%1/tg' x").arg(_dir.path(), tarGz)).ok);
    // Only the outer layer is visible in the bytes. TarGz can come from the name, as in the suffix
    // rows, but not from the data alone.
    QCOMPARE(MOXCompression::detectFormatFromData(CTS::readFile(tarGz)), MOXCompression::Gzip);

    QCOMPARE(MOXCompression::formatName(MOXCompression::Xz), "XZ/LZMA");
    QCOMPARE(MOXCompression::formatExtension(MOXCompression::TarZstd), ".tar.zst");
    QCOMPARE(MOXCompression::formatExtension(MOXCompression::Auto), QString());
    QCOMPARE(MOXCompression::formatFromMimeType("application/x-bzip-compressed-tar"), MOXCompression::TarBz2);
    // MIME types are compared with case, unlike file suffixes, so the upper-case spelling is
    // unknown.
    QCOMPARE(MOXCompression::formatFromMimeType("APPLICATION/ZIP"), MOXCompression::Auto);
    // Auto means undecided and belongs to neither group, so code that branches on these two checks
    // needs a third case.
    QVERIFY(!MOXCompression::isArchiveFormat(MOXCompression::Auto) && !MOXCompression::isCompressionFormat(MOXCompression::Auto));
}

// Only the canonical suffix of a compression format is cut off, in either case, and the rest of
// the name keeps its spelling. A recognised but non-canonical suffix gets ".decompressed"
// appended, so the output never coincides with the input. Archives and plain files come back
// unchanged.
void tst_MOXDecompression::strippedOutputPath_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");
    QTest::newRow("json.gz") << "a/b.json.gz" << "a/b.json";
    QTest::newRow("upper") << "Data.JSON.GZ" << "Data.JSON";
    QTest::newRow("gzip") << "a/b.gzip" << "a/b.gzip.decompressed";
    QTest::newRow("zip") << "a/b.zip" << "a/b.zip";
    QTest::newRow("plain") << "a/plain.txt" << "a/plain.txt";
}

void tst_MOXDecompression::strippedOutputPath()
{
    QFETCH(QString, input);
    QFETCH(QString, output);
    QCOMPARE(MOXCompression::strippedOutputPath(input), output);
}

// truncatedStreams_data reuses these rows, so a new one is tested both whole and cut. The row name
// becomes part of a file name and must be unique and free of characters that a path or the shell
// quoting cannot take.
void tst_MOXDecompression::streams_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<int>("format");
    QTest::newRow("gzip") << "gzip -c" << ".gz" << int(MOXCompression::Gzip);
    QTest::newRow("xz") << "xz -c" << ".xz" << int(MOXCompression::Xz);
    // The older LZMA container is reported as the same format as .xz, but only its suffix
    // identifies it. That is why the tests treat this row apart.
    QTest::newRow("lzma") << "xz --format=lzma -c" << ".lzma" << int(MOXCompression::Xz);
    QTest::newRow("zstd") << "zstd -q -c" << ".zst" << int(MOXCompression::Zstd);
    QTest::newRow("bzip2") << "bzip2 -c" << ".bz2" << int(MOXCompression::Bzip2);
    QTest::newRow("lz4") << "lz4 -q -c" << ".lz4" << int(MOXCompression::Lz4);
}

// Sends one compressed file through each way of reading it (file to file, on demand, whole into
// memory, buffer to buffer, device) and expects the same payload from all of them.
void tst_MOXDecompression::streams()
{
    QFETCH(QString, tool);
    QFETCH(QString, suffix);
    QFETCH(int, format);

    const QString base = QString("stream_%1.json").arg(QTest::currentDataTag());
    const QString compressed = compress(tool, suffix, _payload, base);
    QVERIFY(!compressed.isEmpty());
    QCOMPARE(int(MOXCompression::detectFormat(compressed)), format);
    if (suffix != ".lzma") {
        QCOMPARE(int(MOXCompression::detectFormatFromData(CTS::readFile(compressed))), format);
    }

    // To a file next to the input, without the suffix; progress counts compressed bytes.
    qint64 lastTotal = 0;
    // (".lzma" is not the canonical suffix of its format, so that output gets ".decompressed").
    const QString expectedOutput = suffix == ".lzma" ? compressed + ".decompressed" : path(base);
    QCOMPARE(MOXCompression::strippedOutputPath(compressed), expectedOutput);
    // With an empty output path the target is the one strippedOutputPath gives. The callback keeps
    // the last total it was told, which has to equal the size of the compressed file and not that
    // of the payload.
    QVERIFY(MOXCompression::decompressFile(compressed, QString(), [&lastTotal](qint64, qint64 total) { lastTotal = total; return true; }));
    QCOMPARE(CTS::readFile(expectedOutput), _payload);
    QCOMPARE(lastTotal, QFileInfo(compressed).size());
    // Removed so that decompressIfNeeded has to write the file again; otherwise the next
    // comparison could pass on the old output.
    QFile::remove(expectedOutput);

    QCOMPARE(MOXCompression::decompressIfNeeded(compressed), expectedOutput);
    QCOMPARE(CTS::readFile(expectedOutput), _payload);

    QString error;
    QCOMPARE(MOXCompression::readFile(compressed, &error), _payload);
    QVERIFY(error.isEmpty());

    // In memory: raw LZMA has no signature, so only the signed formats are tried.
    if (suffix != ".lzma") {
        QCOMPARE(MOXCompression::decompressData(CTS::readFile(compressed)), _payload);
    }

    // Through the device in small reads.
    MOXDecompressDevice device(compressed);
    QVERIFY2(device.open(QIODevice::ReadOnly), qPrintable(device.errorString()));
    QByteArray collected;
    // 777 divides neither the payload nor a 128 KiB block (131072 = 168 * 777 + 536), so reads
    // straddle the block borders and any byte lost or repeated there shows up in the comparison.
    char chunk[777];
    qint64 count;
    while ((count = device.read(chunk, sizeof(chunk))) > 0) {
        collected.append(chunk, count);
    }
    // The loop ends on 0 as well as on -1. Only the final count tells a proper end of stream from
    // a decoding error.
    QCOMPARE(count, qint64(0));
    QCOMPARE(collected, _payload);
    QVERIFY(!device.hasDecodeError());
}

void tst_MOXDecompression::truncatedStreams_data()
{
    streams_data();
}

void tst_MOXDecompression::truncatedStreams()
{
    QFETCH(QString, tool);
    QFETCH(QString, suffix);

    const QString base = QString("cut_%1.json").arg(QTest::currentDataTag());
    const QString whole = compress(tool, suffix, _payload, base);
    QVERIFY(!whole.isEmpty());
    QByteArray bytes = CTS::readFile(whole);
    // The text part shrinks to very little while the random part does not shrink, so half of the
    // stream ends inside the random bytes: past the header, well before the end.
    bytes.truncate(bytes.size() / 2);
    QVERIFY(CTS::writeFile(whole, bytes));

    // An existing output is left exactly as it was.
    QVERIFY(CTS::writeFile(path(base), "previous content"));
    QVERIFY(!MOXCompression::decompressFile(whole));
    // The file exists and its format is known, so damage has to be reported as IOError and not as
    // a missing or unsupported file.
    QCOMPARE(MOXCompression::lastError(), MOXCompression::IOError);
    QCOMPARE(MOXCompression::lastErrorString(), "Decompression failed: " + whole);
    QCOMPARE(CTS::readFile(path(base)), QByteArray("previous content"));
    // The two entries are the cut stream and the previous content. A partial output or a temporary
    // file named after the base would be a third. This also covers the .lzma row, whose output
    // would have been cut_lzma.json.lzma.decompressed and not the file holding the previous
    // content.
    QCOMPARE(QDir(_dir.path()).entryList({base + "*"}, QDir::Files | QDir::Hidden).size(), 2);

    // Failure is signalled by an empty path, and no partial file may remain under the requested
    // name.
    QVERIFY(MOXCompression::decompressIfNeeded(whole, path(base + ".out")).isEmpty());
    QVERIFY(!QFileInfo::exists(path(base + ".out")));

    // Reading the whole file reports the damage instead of returning the part before it.
    QString error;
    QVERIFY(MOXCompression::readFile(whole, &error).isEmpty());
    // (Formats whose first block is already damaged fail when the stream is opened.)
    QVERIFY2(error.startsWith("Failed to read compressed file: " + whole)
                 || error == "Failed to open compressed file: " + whole, qPrintable(error));

    if (suffix != ".lzma") {
        QVERIFY(MOXCompression::decompressData(bytes).isEmpty());
    }

    MOXDecompressDevice device(whole);
    // Both outcomes are valid. A format that can decode nothing from the cut stream may refuse to
    // open, and then an error text is all there is to check.
    if (!device.open(QIODevice::ReadOnly)) {
        QVERIFY(!device.errorString().isEmpty());
        return;
    }
    QByteArray collected;
    char chunk[4096];
    qint64 count;
    while ((count = device.read(chunk, sizeof(chunk))) > 0) {
        collected.append(chunk, count);
    }
    // Damage must end in -1. With 0 a reader would take the cut stream for a complete one.
    QCOMPARE(count, qint64(-1));
    QVERIFY(device.hasDecodeError());
    // What was delivered before the damage has to be correct, so it must be a true beginning of
    // the payload, and shorter than the whole.
    QVERIFY(_payload.startsWith(collected));
    QVERIFY(collected.size() < _payload.size());
}

// The cap is inclusive and counts decompressed bytes: 1000 bytes pass a cap of 1000, 1001 do not,
// and a refused output leaves no file behind.
void tst_MOXDecompression::sizeCaps()
{
    const QString exact = compress("gzip -c", ".gz", QByteArray(1000, 'z'), "cap1000");
    const QString over = compress("gzip -c", ".gz", QByteArray(1001, 'z'), "cap1001");
    QVERIFY(MOXCompression::decompressFile(exact, path("out1000"), {}, 1000));
    QCOMPARE(QFileInfo(path("out1000")).size(), 1000);
    QVERIFY(!MOXCompression::decompressFile(over, path("out1001"), {}, 1000));
    QVERIFY(!QFileInfo::exists(path("out1001")));
    // 0 (or negative) asks for no limit.
    QVERIFY(MOXCompression::decompressFile(over, path("out1001"), {}, 0));

    // A small stream that expands past the default in-memory cap is refused unless the caller
    // raises the cap.
    const qint64 bombSize = MOXCompression::kDefaultMaxInMemoryBytes + 1024;
    // Zeros are piped straight into gzip, so the expanded data never lies on disk.
    const CTS::RunResult made = CTS::shell(QString("head -c %1 /dev/zero | gzip -1 -c > '%2'").arg(bombSize).arg(path("bomb.gz")));
    QVERIFY2(made.ok, made.output.constData());
    const QByteArray bomb = CTS::readFile(path("bomb.gz"));
    // The input is under 1 MiB, which shows that the refusal below depends on the expanded size
    // and not on the size of the buffer passed in.
    QVERIFY(bomb.size() < 1024 * 1024);
    QVERIFY(MOXCompression::decompressData(bomb).isEmpty());
    // A cap equal to the expanded size is enough, the same inclusive rule as for files. The whole
    // result is held in memory here.
    QCOMPARE(MOXCompression::decompressData(bomb, bombSize).size(), bombSize);
    QString error;
    QVERIFY(MOXCompression::readFile(path("bomb.gz"), &error).isEmpty());
    QVERIFY(!error.isEmpty());
    QCOMPARE(MOXCompression::readFile(path("bomb.gz"), &error, 0).size(), bombSize);
}

// The steps build on each other: z.txt and z.zip are made partway through and serve the later
// checks as the plain file and the archive.
void tst_MOXDecompression::facadeErrors()
{
    const QString missing = path("missing.json.gz");
    QVERIFY(!MOXCompression::decompressFile(missing));
    QCOMPARE(MOXCompression::lastError(), MOXCompression::FileNotFound);
    QCOMPARE(MOXCompression::lastErrorString(), "File does not exist: " + missing);

    // Buffers too short to recognise, and archives, are not decompressed.
    QVERIFY(MOXCompression::decompressData("abc").isEmpty());
    QCOMPARE(MOXCompression::lastError(), MOXCompression::FileNotFound);
    QVERIFY(CTS::shell(QString("cd '%1' && echo hi > z.txt && zip -q z.zip z.txt").arg(_dir.path())).ok);
    const QByteArray zip = CTS::readFile(path("z.zip"));
    QVERIFY(MOXCompression::decompressData(zip).isEmpty());
    QCOMPARE(MOXCompression::lastError(), MOXCompression::UnsupportedFormat);
    QCOMPARE(MOXCompression::lastErrorString(), "ZIP is not a compression format");

    // An archive handed to decompressFile is extracted into the stripped path.
    QVERIFY(MOXCompression::decompressFile(path("z.zip")));
    QCOMPARE(CTS::readFile(path("z/z.txt")), QByteArray("hi\n"));

    // readFile: plain, missing plain, missing compressed, archive as raw bytes.
    QString error;
    // Archives are not unpacked by readFile; the caller receives the same bytes that are on disk.
    QCOMPARE(MOXCompression::readFile(path("z.zip"), &error), zip);
    QVERIFY(MOXCompression::readFile(path("nothing.txt"), &error).isEmpty());
    // The text after the dash gives the reason and can differ between systems, so only the
    // beginning is compared. The message for a compressed file, below, has no such tail and is
    // compared whole.
    QVERIFY2(error.startsWith("Failed to open file: " + path("nothing.txt") + " - "), qPrintable(error));
    QVERIFY(MOXCompression::readFile(path("nothing.gz"), &error).isEmpty());
    QCOMPARE(error, "Failed to open compressed file: " + path("nothing.gz"));
    QVERIFY(MOXCompression::readFile(QString(), &error).isEmpty());
    QCOMPARE(error, "File path is empty");

    // A plain file is returned as it is by decompressIfNeeded, and nothing is written.
    QCOMPARE(MOXCompression::decompressIfNeeded(path("z.txt")), path("z.txt"));
    QCOMPARE(MOXCompression::decompressIfNeeded(path("z.zip")), path("z.zip"));

    // A .gzip suffix is not the canonical one: the output gets ".decompressed".
    const QString gz = compress("gzip -c", ".gzip", "data", "odd");
    QVERIFY(MOXCompression::decompressFile(gz));
    QCOMPARE(CTS::readFile(gz + ".decompressed"), QByteArray("data"));

    // Validation and archive checks.
    MOXCompression::Format format = MOXCompression::Auto;
    QVERIFY(!MOXCompression::validateArchiveFile(gz, format));
    QCOMPARE(MOXCompression::lastErrorString(), "GZIP is not an archive format");
    QVERIFY(CTS::writeFile(path("unknown.bin"), QByteArray(64, '\x01')));
    // Set back to Auto so that nothing the previous call may have stored in it influences this
    // detection.
    format = MOXCompression::Auto;
    QVERIFY(!MOXCompression::validateFile(path("unknown.bin"), format));
    QCOMPARE(MOXCompression::lastError(), MOXCompression::UnsupportedFormat);
    // 42 lies outside the enumeration and must reach the fallback text.
    QCOMPARE(MOXCompression::errorString(MOXCompression::Error(42)), "Unknown error");
    QCOMPARE(MOXCompression::errorString(MOXCompression::FileNotInArchive), "File not found in archive");
}

void tst_MOXDecompression::errorStateIsPerThread()
{
    MOXCompression::Format format = MOXCompression::Auto;
    // Earlier tests leave errors behind on this thread. A successful validation sets the state to
    // None, giving the final comparison a known start.
    QVERIFY(MOXCompression::validateFile(compress("gzip -c", ".gz", "x", "thread"), format));
    QCOMPARE(MOXCompression::lastError(), MOXCompression::None);

    // Starts as None, so FileNotFound can only come from the worker.
    MOXCompression::Error seenThere = MOXCompression::None;
    QThread *thread = QThread::create([&seenThere, this] {
        MOXCompression::decompressFile(path("not-here.gz"));
        seenThere = MOXCompression::lastError();
    });
    thread->start();
    // The worker writes seenThere through a reference, so it may be read only after the thread has
    // finished. The limit turns a hang into a failure.
    QVERIFY(thread->wait(30000));
    // QThread::create hands ownership to the caller, and a thread object may be deleted only once
    // it has finished.
    delete thread;
    QCOMPARE(seenThere, MOXCompression::FileNotFound);
    QCOMPARE(MOXCompression::lastError(), MOXCompression::None);
}

void tst_MOXDecompression::device()
{
    const QString gz = compress("gzip -c", ".gz", _payload, "dev.bin");
    MOXDecompressDevice device(gz);
    // ReadOnly is the only accepted mode, even without added flags such as Text. A refused open
    // must leave the object usable, since the same device is opened properly further down.
    QVERIFY(!device.open(QIODevice::ReadOnly | QIODevice::Text));
    QCOMPARE(device.errorString(), "MOXDecompressDevice only supports ReadOnly mode");
    QVERIFY(!device.open(QIODevice::ReadWrite));

    MOXDecompressDevice missing(path("none.gz"));
    QVERIFY(!missing.open(QIODevice::ReadOnly));
    QCOMPARE(missing.errorString(), "Failed to open file: " + path("none.gz"));

    QVERIFY(device.open(QIODevice::ReadOnly));
    QVERIFY(device.isSequential());
    QCOMPARE(device.read(10), _payload.left(10));
    // Only ten bytes have been consumed, so the device must still announce data; code that polls a
    // sequential device relies on this.
    QVERIFY(device.bytesAvailable() > 0);
    QCOMPARE(device.write("x"), qint64(-1));
    device.close();
    // Reopening starts decoding from the beginning. Any state kept from the first round would make
    // the result lack its first ten bytes or more.
    QVERIFY(device.open(QIODevice::ReadOnly));
    QCOMPARE(device.readAll(), _payload);
    device.close();

    // A plain file passes through unchanged.
    QVERIFY(CTS::writeFile(path("plain.txt"), "not compressed at all\n"));
    MOXDecompressDevice plain(path("plain.txt"));
    QVERIFY(plain.open(QIODevice::ReadOnly));
    QCOMPARE(plain.readAll(), QByteArray("not compressed at all\n"));
}

void tst_MOXDecompression::compressedResource()
{
    // A resource bundle made by rcc at test time, holding a gzip stream.
    const QString gz = compress("gzip -c", ".gz", _payload, "res.json");
    // The alias gives the resource a fixed name, independent of where the temporary directory
    // lies.
    QVERIFY(CTS::writeFile(path("res.qrc"), QString("<RCC><qresource prefix=\"/fixtures\"><file alias=\"res.json.gz\">%1</file></qresource></RCC>").arg(gz).toUtf8()));
    QByteArray rccErrors;
    // rcc may compress entries on its own. Switching that off keeps the stored bytes identical to
    // the gzip stream, so a single layer is tested.
    QVERIFY2(TestResourceBundle::make(path("res.qrc"), path("res.rcc"), rccErrors, {QStringLiteral("-no-compress")}), rccErrors.constData());
    QVERIFY(QResource::registerResource(path("res.rcc")));

    QCOMPARE(MOXCompression::detectFormat(":/fixtures/res.json.gz"), MOXCompression::Gzip);
    MOXDecompressDevice device(":/fixtures/res.json.gz");
    QVERIFY(device.open(QIODevice::ReadOnly));
    QCOMPARE(device.readAll(), _payload);
    QString error;
    QCOMPARE(MOXCompression::readFile("qrc:/fixtures/res.json.gz", &error), _payload);
    // Qt resources cannot be written to, so the output path has to be given; the stripped path
    // would lie inside the resource tree.
    QVERIFY(MOXCompression::decompressFile(":/fixtures/res.json.gz", path("from_resource.json")));
    QCOMPARE(CTS::readFile(path("from_resource.json")), _payload);
    // The registration is global to the process and would otherwise outlive this test. Qt returns
    // true only if nothing refers to the bundle any more.
    QVERIFY(QResource::unregisterResource(path("res.rcc")));
}

// Starts a QCoreApplication, so no display is needed. The .moc include that follows is required
// because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(tst_MOXDecompression)
#include "tst_MOXDecompression.moc"
