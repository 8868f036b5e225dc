// Geotagging a folder of photos from a flight log end to end: the generated survey log and ten
// stamped JPEGs, read back with exiftool and libexif; preview, bad input, the output-folder
// guards, sub-folders, cancellation and the pairing of triggers with images.

#include "MoxTestPaths.h"
#include "ExifParser.h"
#include "GeoTagController.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <libexif/exif-data.h>
#include <libexif/exif-utils.h>

namespace GeoTagControllerTest {

// Has no slash at the end; callers add one in front of the file name.
QString fixtureDir()
{
    return QStringLiteral(QT_TESTCASE_SOURCEDIR "/AnalyzeView/fixtures/geotag");
}

// Copies the ten fixture photos into `folder`, optionally renaming IMG_000n to a prefix.
bool copyPhotos(const QString &folder, int first = 1, int last = 10, int renumberFrom = 0)
{
    if (!QDir().mkpath(folder)) {
        return false;
    }
    for (int i = first; i <= last; ++i) {
        const QString source = fixtureDir() + QStringLiteral("/IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
        // With renumberFrom 0 the number is kept. Copying 6 to 10 with renumberFrom 1 turns
        // IMG_0006 into IMG_0001 and IMG_0010 into IMG_0005, which gives two folders equal names
        // with different capture times.
        const int number = renumberFrom > 0 ? renumberFrom + (i - first) : i;
        // QFile::copy doesn't overwrite, so a photo already in the folder makes the helper return
        // false.
        if (!QFile::copy(source, folder + QStringLiteral("/IMG_%1.jpg").arg(number, 4, 10, QLatin1Char('0')))) {
            return false;
        }
    }
    return true;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Lists files at any depth by their path relative to `folder`. The iterator promises no order, so
// the list is sorted to let two listings be compared directly.
QStringList filesUnder(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        files.append(QDir(folder).relativeFilePath(it.next()));
    }
    files.sort();
    return files;
}

// Asks exiftool for JSON (-j) with plain numbers (-n). The EXIF: prefix keeps out values from
// other groups, so latitude and longitude come without a sign and the hemisphere has to be read
// from the Ref tags: -33.5 shows up as 33.5 and S.
QJsonObject exiftoolTags(const QString &path)
{
    QProcess process;
    process.start(QStringLiteral("exiftool"), {QStringLiteral("-j"), QStringLiteral("-n"), QStringLiteral("-EXIF:GPSLatitude"),
                                              QStringLiteral("-EXIF:GPSLatitudeRef"), QStringLiteral("-EXIF:GPSLongitude"),
                                              QStringLiteral("-EXIF:GPSLongitudeRef"), QStringLiteral("-EXIF:GPSAltitudeRef"),
                                              QStringLiteral("-EXIF:GPSAltitude"), path});
    // If exiftool can't be started or takes more than 60 s the object is empty, and the callers'
    // comparisons fail on missing values.
    if (!process.waitForFinished(60000)) {
        return {};
    }
    return QJsonDocument::fromJson(process.readAllStandardOutput()).array().first().toObject();
}

// The GPS altitude as the rational stored in the file.
QPair<quint32, quint32> storedAltitude(const QString &path)
{
    // 0/0 stands for a file that can't be loaded or has no altitude tag.
    QPair<quint32, quint32> result{0, 0};
    ExifData *data = exif_data_new_from_file(path.toLocal8Bit().constData());
    if (!data) {
        return result;
    }
    // libexif defines the GPS tags as plain numbers outside its ExifTag enumeration, hence the
    // cast.
    if (ExifEntry *entry = exif_content_get_entry(data->ifd[EXIF_IFD_GPS], static_cast<ExifTag>(EXIF_TAG_GPS_ALTITUDE))) {
        // The entry holds raw bytes in the file's own byte order, so that order has to be passed
        // along for the two numbers to come out right.
        const ExifRational value = exif_get_rational(entry->data, exif_data_get_byte_order(data));
        result = {value.numerator, value.denominator};
    }
    // The entry belongs to `data`, so the numbers are copied into `result` before this call
    // releases both.
    exif_data_unref(data);
    return result;
}

// All triggers share one position, because the pairing tests look at times and at whether a
// trigger is usable.
GeoTagData trigger(qint64 seconds, bool usable = true)
{
    GeoTagData t;
    t.timestamp = seconds;
    t.coordinate = QGeoCoordinate(10, 20, 30);
    t.captureResult = usable ? 1 : 0;
    return t;
}

// Returns true as soon as no run is in progress, which includes a start that was refused. A true
// result therefore doesn't mean success, and callers look at errorMessage() or the counts as well.
// The wait keeps the event loop going, which the controller needs to finish its work.
bool runToEnd(GeoTagController &controller)
{
    controller.startTagging();
    return QTest::qWaitFor([&controller] { return !controller.inProgress(); }, 120000);
}

} // namespace GeoTagControllerTest

using namespace GeoTagControllerTest;

class TestGeoTagController : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void tagsCopiesThatExiftoolReadsBack();
    void previewWritesNothing();
    void badInputWritesNothing_data();
    void badInputWritesNothing();
    void outputFolderMustDifferFromImageFolder();
    void recursiveScanMirrorsSubFoldersAndSkipsEarlierOutput();
    void cancelEndsTheRun();
    void settersCheckTheirInput();
    void pairing_data();
    void pairing();
    void onlyJpegIsWritten();
    void equalFitsAreOfferedNotUsed_data();
    void equalFitsAreOfferedNotUsed();
    void ambiguousRunWritesNothingUntilAnOffsetIsChosen_data();
    void ambiguousRunWritesNothingUntilAnOffsetIsChosen();
    void offsetReadsAsAClock_data();
    void offsetReadsAsAClock();

private:
    // Owned by the class and replaced in init(), which QtTest calls before each test function and
    // each data row, so no test sees files from another.
    QTemporaryDir *_dir = nullptr;
    QString _images;
};

void TestGeoTagController::init()
{
    // Deleting a QTemporaryDir also removes its folder from the disk. On the first call the
    // pointer is null, which delete accepts.
    delete _dir;
    _dir = new QTemporaryDir;
    QVERIFY(_dir->isValid());
    // Only the path is set here. The folder comes into being in copyPhotos() or an explicit
    // mkpath, so a test may also fill sub-folders alone.
    _images = _dir->filePath(QStringLiteral("images"));
}

void TestGeoTagController::tagsCopiesThatExiftoolReadsBack()
{
    QVERIFY(copyPhotos(_images));
    GeoTagController controller;
    controller.setLogFile(fixtureDir() + QStringLiteral("/survey.bin"));
    controller.setImageDirectory(_images);
    QVERIFY2(controller.errorMessage().isEmpty(), qPrintable(controller.errorMessage()));
    // Connected after the setup, so that the signals it records come from the run itself.
    QSignalSpy progress(&controller, &GeoTagController::progressChanged);

    QVERIFY(runToEnd(controller));
    QVERIFY2(controller.errorMessage().isEmpty(), qPrintable(controller.errorMessage()));
    QCOMPARE(controller.taggedCount(), 10);
    QCOMPARE(controller.skippedCount(), 0);
    QCOMPARE(controller.failedCount(), 0);
    QCOMPARE(controller.progress(), 100.0);
    QVERIFY(!progress.isEmpty());
    // The photo times fit the trigger times exactly at the estimated offset, so not even one
    // second is left over.
    QCOMPARE(controller.maxResidualSecs(), 0.0);
    QVERIFY(!controller.calibrationSummary().isEmpty());

    // No save folder was set, so the copies go to TAGGED inside the image folder.
    const QString tagged = _images + QStringLiteral("/TAGGED");
    QCOMPARE(filesUnder(tagged).size(), 10);
    const QJsonObject tags = exiftoolTags(tagged + QStringLiteral("/IMG_0001.jpg"));
    QCOMPARE(tags.value(QStringLiteral("GPSLatitudeRef")).toString(), QStringLiteral("S"));
    QCOMPARE(tags.value(QStringLiteral("GPSLongitudeRef")).toString(), QStringLiteral("E"));
    QCOMPARE(tags.value(QStringLiteral("GPSLatitude")).toDouble(), 33.5);
    QCOMPARE(tags.value(QStringLiteral("GPSLongitude")).toDouble(), 151.25);
    // Altitude reference 1 means below sea level. EXIF stores the height without a sign, so
    // -12.345 m becomes this flag and 1234/100, with the last digit cut off.
    QCOMPARE(tags.value(QStringLiteral("GPSAltitudeRef")).toInt(), 1);
    QCOMPARE(storedAltitude(tagged + QStringLiteral("/IMG_0001.jpg")), (QPair<quint32, quint32>(1234, 100)));
    // The last photo has the last trigger's position: no pair is shifted.
    QVERIFY(qAbs(exiftoolTags(tagged + QStringLiteral("/IMG_0010.jpg")).value(QStringLiteral("GPSLatitude")).toDouble() - 33.5009) < 1e-6);
    // The originals are untouched; the copies still carry their capture time.
    QCOMPARE(fileBytes(_images + QStringLiteral("/IMG_0003.jpg")), fileBytes(fixtureDir() + QStringLiteral("/IMG_0003.jpg")));
    // Adding the position must leave the rest of the EXIF block readable, and the capture time is
    // the part a later run would need for pairing.
    QVERIFY(ExifParser::readTime(fileBytes(tagged + QStringLiteral("/IMG_0003.jpg"))).isValid());

    GeoTagImageModel *model = controller.imageModel();
    QCOMPARE(model->count(), 10);
    for (int row = 0; row < model->count(); ++row) {
        QCOMPARE(model->item(row).status, GeoTagImageModel::Tagged);
        QVERIFY(model->item(row).coordinate.isValid());
    }
}

void TestGeoTagController::previewWritesNothing()
{
    QVERIFY(copyPhotos(_images));
    GeoTagController controller;
    controller.setLogFile(fixtureDir() + QStringLiteral("/survey.bin"));
    controller.setImageDirectory(_images);
    controller.setPreviewMode(true);
    QVERIFY(runToEnd(controller));
    QVERIFY2(controller.errorMessage().isEmpty(), qPrintable(controller.errorMessage()));
    QCOMPARE(controller.taggedCount(), 10);
    // Counts over the whole temporary folder, not just the image folder, so a stray file next to
    // the images would show up too. The ten are the source photos.
    QCOMPARE(filesUnder(_dir->path()).size(), 10);
    QVERIFY(!QFileInfo::exists(_images + QStringLiteral("/TAGGED")));
    // The pairing still reaches the model in a preview, so a user can look at positions before
    // writing. The model keeps the sign that EXIF splits off.
    QCOMPARE(controller.imageModel()->item(0).coordinate.latitude(), -33.5);
}

void TestGeoTagController::badInputWritesNothing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("expected");
    QTest::newRow("photos without EXIF") << "noexif" << "Could not read EXIF data from any images";
    QTest::newRow("log without camera records") << "nocam" << "No CAM (camera) messages found in log";
    QTest::newRow("empty log") << "emptylog" << "Geotagging failed. Log file is empty.";
    QTest::newRow("cut-off log") << "cutlog" << "Invalid DataFlash log format";
    QTest::newRow("folder without photos") << "nophotos"
                                           << "The image directory doesn't contain supported images. Supported formats: JPEG, TIFF, DNG";
}

void TestGeoTagController::badInputWritesNothing()
{
    QFETCH(QString, kind);
    QFETCH(QString, expected);
    // The folder is made here because the cases noexif and nophotos don't go through copyPhotos().
    QVERIFY(QDir().mkpath(_images));
    QString log = fixtureDir() + QStringLiteral("/survey.bin");
    if (kind == QLatin1String("noexif")) {
        // An image drawn and saved by Qt is a valid JPEG without a capture time, so the run gets
        // past the file type and fails on the EXIF data.
        QImage image(32, 24, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        for (int i = 0; i < 3; ++i) {
            QVERIFY(image.save(_images + QStringLiteral("/plain%1.jpg").arg(i), "JPEG"));
        }
    } else if (kind != QLatin1String("nophotos")) {
        // The three cases with a bad log get good photos, so that the log alone can cause the
        // error.
        QVERIFY(copyPhotos(_images));
    } else {
        // Gives the folder a file that is no image, which tests the filter on file types and not
        // just an empty folder.
        QFile text(_images + QStringLiteral("/notes.txt"));
        QVERIFY(text.open(QIODevice::WriteOnly));
    }
    if (kind == QLatin1String("nocam")) {
        log = fixtureDir() + QStringLiteral("/nocam.bin");
    } else if (kind == QLatin1String("emptylog") || kind == QLatin1String("cutlog")) {
        log = _dir->filePath(QStringLiteral("flight.bin"));
        QFile file(log);
        // Opening for writing already creates the file with zero bytes, and emptylog leaves it so.
        // The file is closed at the end of this block, which puts the two bytes of cutlog on disk
        // before the controller reads them.
        QVERIFY(file.open(QIODevice::WriteOnly));
        if (kind == QLatin1String("cutlog")) {
            // Two bytes are less than one message header, so the log isn't recognised as
            // DataFlash, while its size is no longer zero and the check for an empty file passes
            // it.
            file.write(fileBytes(fixtureDir() + QStringLiteral("/survey.bin")).left(2));
        }
    }
    // Taken after the inputs, flight.bin among them, are in place, so any difference at the end
    // comes from the run.
    const QStringList before = filesUnder(_dir->path());
    GeoTagController controller;
    controller.setLogFile(log);
    controller.setImageDirectory(_images);
    QVERIFY(runToEnd(controller));
    QCOMPARE(controller.errorMessage(), expected);
    QCOMPARE(controller.taggedCount(), 0);
    QCOMPARE(filesUnder(_dir->path()), before);
}

void TestGeoTagController::outputFolderMustDifferFromImageFolder()
{
    QVERIFY(copyPhotos(_images));
    GeoTagController controller;
    controller.setLogFile(fixtureDir() + QStringLiteral("/survey.bin"));
    controller.setImageDirectory(_images);
    // The same folder under another spelling.
    controller.setSaveDirectory(_images + QStringLiteral("/./"));
    // The setter reports the clash at once, and startTagging() checks it again, since the folders
    // may be set in either order and a caller may ignore the first message.
    QCOMPARE(controller.errorMessage(), QStringLiteral("The output folder must differ from the image folder."));
    QSignalSpy running(&controller, &GeoTagController::inProgressChanged);
    controller.startTagging();
    QCOMPARE(controller.errorMessage(), QStringLiteral("The output folder must differ from the image folder."));
    // The run is refused before it begins: inProgress doesn't change even for a moment.
    QCOMPARE(running.count(), 0);
    QCOMPARE(fileBytes(_images + QStringLiteral("/IMG_0001.jpg")), fileBytes(fixtureDir() + QStringLiteral("/IMG_0001.jpg")));

    // A preview writes nothing, so it may look at the folder.
    controller.setPreviewMode(true);
    QVERIFY(runToEnd(controller));
    QCOMPARE(controller.taggedCount(), 10);
}

void TestGeoTagController::recursiveScanMirrorsSubFoldersAndSkipsEarlierOutput()
{
    // Two cameras' cards with the same file names.
    QVERIFY(copyPhotos(_images + QStringLiteral("/left"), 1, 5));
    // Photos 6 to 10 take the names 1 to 5, so each name exists in both folders. Writing them all
    // into one flat folder would make copies collide.
    QVERIFY(copyPhotos(_images + QStringLiteral("/right"), 6, 10, 1));
    GeoTagController controller;
    controller.setLogFile(fixtureDir() + QStringLiteral("/survey.bin"));
    controller.setImageDirectory(_images);
    controller.setRecursiveScan(true);
    QVERIFY(runToEnd(controller));
    QVERIFY2(controller.errorMessage().isEmpty(), qPrintable(controller.errorMessage()));
    QCOMPARE(controller.taggedCount(), 10);
    const QString tagged = _images + QStringLiteral("/TAGGED");
    const QStringList written = filesUnder(tagged);
    QCOMPARE(written.size(), 10);
    QVERIFY(written.contains(QStringLiteral("left/IMG_0001.jpg")));
    QVERIFY(written.contains(QStringLiteral("right/IMG_0001.jpg")));
    const double leftLat = exiftoolTags(tagged + QStringLiteral("/left/IMG_0001.jpg")).value(QStringLiteral("GPSLatitude")).toDouble();
    // right/IMG_0001 is really the sixth photo. Each trigger lies 0.0001 degrees further south
    // than the one before, so it belongs at 33.5 + 5 * 0.0001 = 33.5005.
    const double rightLat = exiftoolTags(tagged + QStringLiteral("/right/IMG_0001.jpg")).value(QStringLiteral("GPSLatitude")).toDouble();
    QVERIFY(qAbs(leftLat - 33.5) < 1e-6);
    QVERIFY(qAbs(rightLat - 33.5005) < 1e-6);

    // A second run does not take the tagged copies for input.
    QVERIFY(runToEnd(controller));
    // TAGGED lies inside the scanned folder, so without leaving it out the second scan would find
    // 20 images.
    QCOMPARE(controller.imageModel()->count(), 10);
    QCOMPARE(controller.taggedCount(), 10);
}

void TestGeoTagController::cancelEndsTheRun()
{
    QVERIFY(copyPhotos(_images));
    GeoTagController controller;
    controller.setLogFile(fixtureDir() + QStringLiteral("/survey.bin"));
    controller.setImageDirectory(_images);
    controller.cancelTagging(); // outside a run: nothing
    QVERIFY(controller.errorMessage().isEmpty());
    controller.startTagging();
    // startTagging() sets inProgress before it returns. The event loop hasn't run since, so the
    // cancel below meets the run at its earliest point.
    QVERIFY(controller.inProgress());
    controller.startTagging(); // ignored while running
    controller.cancelTagging();
    // The cancel takes effect at once for the caller, without waiting for work already under way
    // in the background.
    QVERIFY(!controller.inProgress());
    QCOMPARE(controller.errorMessage(), QStringLiteral("Tagging cancelled"));
    // The capture-time job still ends; nothing is written after the cancel.
    QTest::qWait(0);
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(_images + QStringLiteral("/TAGGED")), 10000);
    // The same controller can start again after a cancel, and neither the cancelled state nor a
    // late result of the first run spoils the count.
    QVERIFY(runToEnd(controller));
    QCOMPARE(controller.taggedCount(), 10);
}

void TestGeoTagController::settersCheckTheirInput()
{
    GeoTagController controller;
    // Every comparison with NaN is false, so a plain range check could let it through; it must not
    // become the tolerance. Too large a value is cut to the upper bound, 100 to 60.
    controller.setToleranceSecs(qQNaN());
    QCOMPARE(controller.toleranceSecs(), 0.1);
    controller.setToleranceSecs(100);
    QCOMPARE(controller.toleranceSecs(), 60.0);
    controller.setLogFile(QString());
    QCOMPARE(controller.errorMessage(), QStringLiteral("Empty Filename."));
    controller.setLogFile(_dir->filePath(QStringLiteral("missing.bin")));
    QCOMPARE(controller.errorMessage(), QStringLiteral("Invalid Filename."));
    // A rejected name isn't kept, so a later start can't use it.
    QVERIFY(controller.logFile().isEmpty());
    controller.setImageDirectory(_dir->filePath(QStringLiteral("missing")));
    QCOMPARE(controller.errorMessage(), QStringLiteral("Invalid Directory."));
    // A file URL given as text is accepted and stored as a local path.
    controller.setLogFile(QUrl::fromLocalFile(fixtureDir() + QStringLiteral("/survey.bin")).toString());
    QCOMPARE(controller.logFile(), fixtureDir() + QStringLiteral("/survey.bin"));
    // The log is valid by now, but the image folder was rejected above. That the start asks for
    // one shows the rejected path was not stored.
    controller.startTagging();
    QCOMPARE(controller.errorMessage(), QStringLiteral("Please select an image directory."));

    // One photo is enough to make the folder unfit for output, which keeps existing images from
    // being mixed with or replaced by tagged copies.
    QVERIFY(copyPhotos(_dir->filePath(QStringLiteral("out")), 1, 1));
    controller.setSaveDirectory(_dir->filePath(QStringLiteral("out")));
    QCOMPARE(controller.errorMessage(), QStringLiteral("The save folder already contains images."));
}

// The offset is camera time minus log time, so a photo at 1100 and a trigger at 100 give 1000.
// Expected pairs are listed by trigger: position i holds the index of its image.
void TestGeoTagController::pairing_data()
{
    QTest::addColumn<QList<qint64>>("imageTimes");
    QTest::addColumn<QList<qint64>>("triggerTimes");
    QTest::addColumn<int>("tolerance");
    QTest::addColumn<qint64>("operatorOffset");
    QTest::addColumn<QList<int>>("images");   // image paired with each usable trigger, -1 none
    QTest::addColumn<qint64>("offset");

    // Camera clock 1000 s ahead of the log, a photo every 2 s.
    const QList<qint64> photos{1100, 1102, 1104, 1106, 1108};
    QTest::newRow("aligned") << photos << QList<qint64>{100, 102, 104, 106, 108} << 2 << qint64(0) << QList<int>{0, 1, 2, 3, 4}
                             << qint64(1000);
    // Irregular intervals, as in a real survey. One photo more than triggers at the end:
    // aligning the last entries would shift every pair.
    const QList<qint64> irregular{1100, 1103, 1104, 1108, 1111};
    QTest::newRow("extra photo after the last trigger") << (irregular + QList<qint64>{1113}) << QList<qint64>{100, 103, 104, 108, 111} << 1
                                                        << qint64(0) << QList<int>{0, 1, 2, 3, 4} << qint64(1000);
    // At 1000 the last trigger, 115, would need a photo at 1115. The nearest one is at 1111,
    // outside the tolerance of 1, so it gets none.
    QTest::newRow("last trigger without a photo") << irregular << QList<qint64>{100, 103, 104, 108, 111, 115} << 1 << qint64(0)
                                                  << QList<int>{0, 1, 2, 3, 4, -1} << qint64(1000);
    // The trigger at 97 looks for 1097 and the first photo is 3 s later. The pairs after it keep
    // their places, as they are found by time and not by position in the list.
    QTest::newRow("first trigger without a photo") << irregular << QList<qint64>{97, 100, 103, 104, 108, 111} << 1 << qint64(0)
                                                   << QList<int>{-1, 0, 1, 2, 3, 4} << qint64(1000);
    // The trigger at 104 looks for 1104 and finds nothing within a tolerance of 0. The two after
    // it still get images 2 and 3, so a gap doesn't shift the rest.
    QTest::newRow("photo missing in the middle") << QList<qint64>{1100, 1102, 1106, 1108} << QList<qint64>{100, 102, 104, 106, 108} << 0
                                                 << qint64(0) << QList<int>{0, 1, -1, 2, 3} << qint64(1000);
    // The operator's 2 s are added to the estimate of 1000. At 1002 the trigger at 100 looks for
    // 1102, which is image 1, and the one at 108 looks for 1110, which doesn't exist.
    QTest::newRow("operator offset moves the pairing") << photos << QList<qint64>{100, 102, 104, 106, 108} << 0 << qint64(2)
                                                       << QList<int>{1, 2, 3, 4, -1} << qint64(1002);
    // Time 0 marks a photo whose time can't be read. It stays out of the estimate and of the
    // pairing, but keeps its index, so the others are still images 1 and 2.
    QTest::newRow("unreadable times never pair") << QList<qint64>{0, 1102, 1104} << QList<qint64>{100, 102, 104} << 1 << qint64(0)
                                                 << QList<int>{-1, 1, 2} << qint64(1000);
}

void TestGeoTagController::pairing()
{
    QFETCH(QList<qint64>, imageTimes);
    QFETCH(QList<qint64>, triggerTimes);
    QFETCH(int, tolerance);
    QFETCH(qint64, operatorOffset);
    QFETCH(QList<int>, images);
    QFETCH(qint64, offset);

    QList<GeoTagData> triggers;
    for (qint64 t : triggerTimes) {
        triggers.append(trigger(t));
    }
    // Placed last so that the indices of the usable triggers are the same as in triggerTimes. If
    // it were paired, its index would lie outside `paired`.
    triggers.append(trigger(999, false)); // never usable, counted as skipped
    const GeoTagController::MatchResult match = GeoTagController::matchTriggersToImages(imageTimes, triggers, tolerance, operatorOffset);
    QCOMPARE(match.offsetSecs, offset);
    QCOMPARE(match.skippedTriggers, 1);
    // matchedTriggers and matchedImages run in parallel: entry i of one goes with entry i of the
    // other. Spreading them out by trigger leaves -1 where a trigger has no photo.
    QList<int> paired(triggerTimes.size(), -1);
    for (int i = 0; i < match.matchedTriggers.size(); ++i) {
        paired[match.matchedTriggers.at(i)] = match.matchedImages.at(i);
    }
    QCOMPARE(paired, images);
    // Each image has to land in exactly one of the two lists, an unreadable one included, so that
    // no photo drops out of the result unreported.
    QCOMPARE(match.matchedImages.size() + match.unmatchedImages.size(), imageTimes.size());
    // Only an equal fit at another offset makes the pairing ambiguous.
    // (Two readable photos two seconds apart fit three triggers two seconds apart at two offsets.)
    QCOMPARE(match.ambiguous, QByteArray(QTest::currentDataTag()) == "unreadable times never pair");
}

void TestGeoTagController::onlyJpegIsWritten()
{
    GeoTagData tag = trigger(1);
    // The headers of a little-endian and a big-endian TIFF, which DNG shares. The length is given
    // because the data contains zero bytes, at which a plain C string would end.
    for (QByteArray image : {QByteArray("II*\0\x08\0\0\0rest of a tiff", 20), QByteArray("MM\0*\0\0\0\x08rest of a dng", 20)}) {
        const QByteArray before = image;
        // Refusing must leave the buffer as it was, since the caller still holds it as the image.
        QVERIFY(!ExifParser::write(image, tag));
        QCOMPARE(image, before);
    }
}

void TestGeoTagController::equalFitsAreOfferedNotUsed_data()
{
    QTest::addColumn<QList<qint64>>("imageTimes");
    QTest::addColumn<QList<qint64>>("triggerTimes");
    QTest::addColumn<int>("tolerance");
    QTest::addColumn<QList<qint64>>("candidates"); // most likely first
    QTest::addColumn<qint64>("chosen");
    QTest::addColumn<QList<int>>("chosenPairs");   // image of each trigger at the chosen offset, -1 none

    // Three photos 2 s and 3 s apart; triggers 1-3 and 8-10 of ten have the same gaps.
    const QList<qint64> triggers{100, 102, 105, 108, 112, 115, 119, 124, 126, 129};
    // The gaps 2 and 3 occur from 100 on and again from 124 on, so the offsets 5000 - 100 = 4900
    // and 5000 - 124 = 4876 both fit exactly. The later alignment is listed first; the test picks
    // the other to show that the order doesn't decide.
    QTest::newRow("repeated gaps") << QList<qint64>{5000, 5002, 5005} << triggers << 0 << QList<qint64>{4876, 4900} << qint64(4900)
                                   << QList<int>{0, 1, 2, -1, -1, -1, -1, -1, -1, -1};
    // A single photo has no gaps to compare, so each trigger is a candidate: 5000 less 105, 102
    // and 100. Choosing 4898 leaves it with the middle trigger.
    QTest::newRow("one photo") << QList<qint64>{5000} << QList<qint64>{100, 102, 105} << 0 << QList<qint64>{4895, 4898, 4900} << qint64(4898)
                               << QList<int>{-1, 0, -1};
    // The trigger before lies within the tolerance too: the one chosen, an exact fit, gets it.
    QTest::newRow("one photo, earlier trigger within the tolerance")
        << QList<qint64>{5000} << QList<qint64>{100, 102, 104} << 2 << QList<qint64>{4896, 4898, 4900} << qint64(4898) << QList<int>{-1, 0, -1};
}

void TestGeoTagController::equalFitsAreOfferedNotUsed()
{
    QFETCH(QList<qint64>, imageTimes);
    QFETCH(QList<qint64>, triggerTimes);
    QFETCH(int, tolerance);
    QFETCH(QList<qint64>, candidates);
    QFETCH(qint64, chosen);
    QFETCH(QList<int>, chosenPairs);

    QList<GeoTagData> triggers;
    for (qint64 t : triggerTimes) {
        triggers.append(trigger(t));
    }
    // With no operator offset and no chosen offset the result is an estimate: it is flagged as
    // ambiguous and carries the candidates.
    const GeoTagController::MatchResult estimate = GeoTagController::matchTriggersToImages(imageTimes, triggers, tolerance);
    QVERIFY(estimate.ambiguous);
    QCOMPARE(estimate.candidateOffsets, candidates);

    // The last argument replaces the estimate, and with it the doubt: a confirmed offset isn't
    // reported as ambiguous although the other candidates fit just as well.
    const GeoTagController::MatchResult confirmed = GeoTagController::matchTriggersToImages(imageTimes, triggers, tolerance, 0, chosen);
    QVERIFY(!confirmed.ambiguous);
    QCOMPARE(confirmed.offsetSecs, chosen);
    QList<int> paired(triggerTimes.size(), -1);
    for (int i = 0; i < confirmed.matchedTriggers.size(); ++i) {
        paired[confirmed.matchedTriggers.at(i)] = confirmed.matchedImages.at(i);
    }
    // In the row with tolerance 2 and offset 4898, the trigger at 100 looks for 4998, just 2 s
    // from the photo, and comes first. The one at 102 looks for 5000 and fits exactly, so the
    // photo must go to it.
    QCOMPARE(paired, chosenPairs);
}

void TestGeoTagController::ambiguousRunWritesNothingUntilAnOffsetIsChosen_data()
{
    QTest::addColumn<int>("photos");
    QTest::addColumn<int>("chosenTrigger"); // 1-based, the trigger the first photo goes with
    // Three photos 2 s apart against ten triggers 2 s apart fit at eight alignments; one photo
    // fits every one of the ten triggers.
    QTest::newRow("three photos, the first trigger") << 3 << 1;
    QTest::newRow("one photo, the first trigger") << 1 << 1;
    QTest::newRow("one photo, a middle trigger") << 1 << 6;
    // The last trigger is the one suggested anyway, but it too is used only after it has been
    // chosen.
    QTest::newRow("one photo, the last trigger") << 1 << 10;
}

void TestGeoTagController::ambiguousRunWritesNothingUntilAnOffsetIsChosen()
{
    QFETCH(int, photos);
    QFETCH(int, chosenTrigger);
    QVERIFY(copyPhotos(_images, 1, photos));
    GeoTagController controller;
    controller.setLogFile(fixtureDir() + QStringLiteral("/survey.bin"));
    controller.setImageDirectory(_images);
    QVERIFY(runToEnd(controller));
    // An ambiguous run ends with an explanation in errorMessage(), so that a user learns why no
    // copies appeared.
    QVERIFY2(controller.errorMessage().startsWith(QStringLiteral("Nothing was written")), qPrintable(controller.errorMessage()));
    QCOMPARE(controller.taggedCount(), 0);
    QVERIFY(!QFileInfo::exists(_images + QStringLiteral("/TAGGED")));

    // Every alignment is offered once, in log order of the first photo's trigger, each as the
    // pairing it gives; the most likely (the last entries aligned) is marked, not used.
    const QVariantList choices = controller.offsetChoices();
    // Three photos can start at triggers 1 to 8, which is 10 - 3 + 1, and one photo at any of the
    // ten.
    const int alignments = 10 - photos + 1;
    QCOMPARE(choices.size(), alignments);
    // Starts as NaN, so the check after the loop notices if no choice matched the wanted trigger.
    double chosen = qQNaN();
    for (int i = 0; i < alignments; ++i) {
        const QVariantMap choice = choices.at(i).toMap();
        const QString label = choice.value(QStringLiteral("label")).toString();
        QVERIFY2(label.startsWith(QStringLiteral("IMG_0001.jpg with trigger %1 at ").arg(i + 1)), qPrintable(label));
        // arg() fills both places of %1 with the same number, giving for example "3 of 3 photos
        // paired": every alignment offered takes in all the photos.
        QVERIFY2(choice.value(QStringLiteral("details")).toString().endsWith(QStringLiteral("; %1 of %1 photos paired").arg(photos)),
                 qPrintable(choice.value(QStringLiteral("details")).toString()));
        // The choices run from the first trigger to the last, so the suggested one, with the last
        // entries aligned, is at the end.
        QCOMPARE(choice.value(QStringLiteral("suggested")).toBool(), i == alignments - 1);
        if (i + 1 == chosenTrigger) {
            QVERIFY(choice.value(QStringLiteral("text")).toString().contains(
                QStringLiteral("IMG_0001.jpg taken 2024-05-01 10:00:00 (camera clock) goes with trigger %1 ").arg(chosenTrigger)));
            // The offset is taken from the choice itself and handed back unchanged, as a user
            // interface would do, and not worked out again here.
            chosen = choice.value(QStringLiteral("offsetSecs")).toDouble();
        }
    }
    QVERIFY(!std::isnan(chosen));

    // The chosen pairing is the one written: the first photo gets the trigger picked for it.
    controller.chooseOffset(chosen);
    QVERIFY(controller.offsetChosen());
    // The second run keeps the log and the folder and differs only in the chosen offset, which now
    // settles the pairing.
    QVERIFY(runToEnd(controller));
    QCOMPARE(controller.taggedCount(), photos);
    QVERIFY(controller.offsetChoices().isEmpty());
    QCOMPARE(exiftoolTags(_images + QStringLiteral("/TAGGED/IMG_0001.jpg")).value(QStringLiteral("GPSLatitude")).toDouble(),
             33.5 + (chosenTrigger - 1) * 0.0001);

    // Another image folder forgets the choice, and the choices offered for the photos before.
    controller.clearChosenOffset();
    // Without the choice the same input is ambiguous again, and the full set of choices comes
    // back.
    QVERIFY(runToEnd(controller));
    QCOMPARE(controller.offsetChoices().size(), alignments);
    // Chosen once more so that there is a choice to lose when the folder changes. An offset picked
    // for one set of photos says nothing about another camera's clock.
    controller.chooseOffset(chosen);
    QVERIFY(copyPhotos(_dir->filePath(QStringLiteral("other")), 1, photos));
    controller.setImageDirectory(_dir->filePath(QStringLiteral("other")));
    QVERIFY(!controller.offsetChosen());
    QVERIFY(controller.offsetChoices().isEmpty());
}

// The offset is also what the camera clock showed at log time zero. A value large enough to be a
// date is put as that moment, a small one as a difference between the clocks.
void TestGeoTagController::offsetReadsAsAClock_data()
{
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<QString>("text");
    QTest::newRow("dated camera") << qint64(1714557580) << QStringLiteral("camera clock read 2024-05-01 09:59:40 when the vehicle booted");
    // 3725 s is 3600 + 2 * 60 + 5. The largest unit has no leading zero, while minutes and seconds
    // after it take two digits.
    QTest::newRow("ahead") << qint64(3725) << QStringLiteral("camera clock 1 h 02 min 05 s ahead of the log clock");
    // The sign goes into the word "behind" and the duration is that of 65 s. Units that would be
    // zero at the front are left out.
    QTest::newRow("behind") << qint64(-65) << QStringLiteral("camera clock 1 min 05 s behind the log clock");
    // 90061 s is 86400 + 3600 + 60 + 1, one of each unit; the hours stay unpadded even after a
    // day.
    QTest::newRow("days") << qint64(90061) << QStringLiteral("camera clock 1 d 1 h 01 min 01 s ahead of the log clock");
}

void TestGeoTagController::offsetReadsAsAClock()
{
    QFETCH(qint64, offset);
    QFETCH(QString, text);
    QCOMPARE(GeoTagController::describeOffset(offset), text);
}

// No display is needed here either: QImage draws and saves without a QGuiApplication.
QTEST_GUILESS_MAIN(TestGeoTagController)
#include "tst_GeoTagController.moc"
