// Recordings: the telemetry subtitle file beside them (its exact text, read back by a small ASS
// reader and by ffprobe, and a shared fixture), the names the recording service gives and
// refuses, starting across the primary and thermal streams through the video manager, the
// operator's messages, the pruning of the video folder to the storage limit (also with sizes
// beyond 32 bits), and a subtitle file that runs into a file size limit.

#include "MoxTestPaths.h"
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThreadPool>
#include <QtMultimedia/QMediaFormat>
#include <QtMultimedia/QVideoSink>
#include <QtQuick/QQuickItem>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

#include <csignal>
#include <sys/resource.h>

#include "../Vehicle/VehicleTestSupport.h"
#include "AppSettings.h"
#include "AutoConnectSettings.h"
#include "MultiVehicleManager.h"
#include "SettingsManager.h"
#include "SettingsProviders.h"
#include "SettingsTestHelpers.h"
#include "SubtitleWriter.h"
#include "Vehicle.h"
#include "VideoManager.h"
#include "VideoReceiver.h"
#include "VideoRecordingService.h"
#include "VideoSettings.h"
#include "VideoStreamController.h"
#include "VideoTelemetryOverlay.h"
#include "VideoBackendTestSupport.h"
#include "GstVideoReceiver.h"
#include "VideoTestStreams.h"

#include <gst/gst.h>

namespace tst_VideoRecording_helpers {

// One Dialogue line as the tests compare it. The defaulted equality covers every field, so two
// events match only when the time text, the parsed milliseconds, the placement and the lines all
// agree. An x or y of -1 means that the line carried no position tag.
struct AssEvent
{
    // The times are kept as text beside the milliseconds so that a test can check the exact
    // format, which the parsed number no longer shows.
    QString start;
    QString end;
    qint64 startMs = -1;
    qint64 endMs = -1;
    // Starts as the alignment of the style and is replaced when the line has its own \an tag.
    int alignment = 0;
    int x = -1;
    int y = -1;
    QStringList lines;

    friend bool operator==(const AssEvent &, const AssEvent &) = default;
};

struct AssScript
{
    // Stays false in the default-constructed script that parseAss returns on a refusal, so a
    // refused file also has no events and no style.
    bool valid = false;
    QMap<QString, QString> info;
    QString styleName;
    QString fontName;
    int fontSize = 0;
    int styleAlignment = 0;
    QList<AssEvent> events;
};

// Turns H:MM:SS.cc into milliseconds, or gives -1 when the text has another form. The last two
// digits are hundredths and count ten each: 1:02:03.45 gives 3600000 + 120000 + 3000 + 450 =
// 3723450.
qint64 parseTime(const QString &text)
{
    // Anchored at both ends with exactly two digits in each field after the hours, so a writer
    // that drops a leading zero is caught. Hours may have any number of digits, as a recording can
    // run past nine hours.
    static const QRegularExpression pattern(QStringLiteral("^(\\d+):(\\d\\d):(\\d\\d)\\.(\\d\\d)$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch()) {
        return -1;
    }
    return match.captured(1).toLongLong() * 3600000 + match.captured(2).toLongLong() * 60000 + match.captured(3).toLongLong() * 1000
           + match.captured(4).toLongLong() * 10;
}

// A small reader of what a player needs: script info, the style and each Dialogue's times,
// placement and lines. Anything it does not understand makes the script invalid.
AssScript parseAss(const QByteArray &bytes)
{
    AssScript script;
    QString section;
    // Splitting at the line feed and chopping a carriage return below reads both kinds of line
    // ending. The newline at the end of the file leaves one empty last line, which is skipped.
    const QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r'))) {
            line.chop(1);
        }
        if (line.isEmpty()) {
            continue;
        }
        // A bracketed line only switches the section. The branches below test the section together
        // with the key, so a line with a colon that fits none of them, such as a Format line, is
        // passed over.
        if (line.startsWith(QLatin1Char('['))) {
            section = line;
            continue;
        }
        // The first colon ends the key. Later ones belong to the value: in a Dialogue line the
        // times and the labels contain colons too.
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon < 0) {
            return {};
        }
        const QString key = line.left(colon);
        // One space follows the colon; the rest, trailing spaces included, is the value.
        QString value = line.mid(colon + 1);
        if (value.startsWith(QLatin1Char(' '))) {
            value.remove(0, 1);
        }
        if (section == QLatin1String("[Script Info]")) {
            script.info.insert(key, value);
        } else if ((section == QLatin1String("[V4+ Styles]")) && (key == QLatin1String("Style"))) {
            // A V4+ style has 23 fields. Name, font and size come first, and the alignment is the
            // nineteenth, hence index 18. Any other count means that the indexes below would read
            // the wrong fields.
            const QStringList fields = value.split(QLatin1Char(','));
            if (fields.size() != 23) {
                return {};
            }
            script.styleName = fields.at(0);
            script.fontName = fields.at(1);
            script.fontSize = fields.at(2).toInt();
            script.styleAlignment = fields.at(18).toInt();
        } else if ((section == QLatin1String("[Events]")) && (key == QLatin1String("Dialogue"))) {
            // A Dialogue has nine fields before its text. The text may itself contain commas, so
            // there can be more than ten pieces but not fewer.
            const QStringList fields = value.split(QLatin1Char(','));
            if (fields.size() < 10) {
                return {};
            }
            AssEvent event;
            event.start = fields.at(1);
            event.end = fields.at(2);
            event.startMs = parseTime(event.start);
            event.endMs = parseTime(event.end);
            // The style name is empty until a Style line has been read, so an event that names a
            // style before its definition, or names a different one, refuses the whole script.
            if ((event.startMs < 0) || (event.endMs < 0) || (fields.at(3) != script.styleName)) {
                return {};
            }
            // Puts back the commas that the split took out of the text.
            QString text = fields.mid(9).join(QLatin1Char(','));
            event.alignment = script.styleAlignment;
            if (text.startsWith(QLatin1Char('{'))) {
                const qsizetype close = text.indexOf(QLatin1Char('}'));
                // The leading override block without its braces. For example {\an3\pos(285,690)}
                // gives alignment 3, x 285 and y 690. What follows the closing brace is the
                // visible text.
                const QString tags = text.mid(1, close - 1);
                static const QRegularExpression an(QStringLiteral("\\\\an(\\d)"));
                static const QRegularExpression pos(QStringLiteral("\\\\pos\\((\\d+),(\\d+)\\)"));
                if (const auto m = an.match(tags); m.hasMatch()) {
                    event.alignment = m.captured(1).toInt();
                }
                if (const auto m = pos.match(tags); m.hasMatch()) {
                    event.x = m.captured(1).toInt();
                    event.y = m.captured(2).toInt();
                }
                text = text.mid(close + 1);
            }
            // Splitting an empty text would give a list with one empty string. The empty list lets
            // the column tests count zero lines for a column without values.
            event.lines = text.isEmpty() ? QStringList() : text.split(QStringLiteral("\\N"));
            script.events.append(event);
        }
    }
    // A style is all that validity asks for here. A file with its header and no events is
    // therefore valid, which is what a recording without telemetry leaves.
    script.valid = !script.styleName.isEmpty();
    return script;
}

// Gives empty bytes for a file that cannot be opened. parseAss turns these into an invalid script
// with no events, so a test can poll a file that does not exist yet.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The number of subtitle packets ffprobe's ASS demuxer reads, or -1 when it refuses the file.
int ffprobePackets(const QString &path)
{
    // The query asks for the codec name of the stream and the time of each packet, printed one per
    // line. Fourteen packets and the line "ass" make fifteen lines, so the count is the number of
    // lines less one.
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                            QStringLiteral("stream=codec_name:packet=pts"), QStringLiteral("-of"), QStringLiteral("csv=p=0"), path});
    // waitForFinished also returns false when the program could not be started, so a missing
    // ffprobe gives -1 just as a refused file does.
    if (!probe.waitForFinished(30000) || (probe.exitCode() != 0)) {
        return -1;
    }
    const QStringList lines = QString::fromUtf8(probe.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (!lines.contains(QStringLiteral("ass"))) {
        return -1;
    }
    return int(lines.size()) - 1;
}

// Makes a file of the given length without writing its content, which lets file systems with
// sparse files hold several GB at almost no cost. QVERIFY leaves only this function on a failure,
// so the caller runs on although the test is already marked as failed.
void makeFile(const QString &path, qint64 size, const QDateTime &modified)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.resize(size));
    // The time is set last, because resizing the file changes its modification time, and while the
    // file is still open, because setFileTime needs an open file.
    QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
    file.close();
}

// The names are sorted, so callers compare them with lists written in the same order. Folders are
// left out; symbolic links to files are included, which the prune test relies on.
QStringList namesIn(const QString &dir)
{
    QStringList names = QDir(dir).entryList(QDir::Files | QDir::System, QDir::Name);
    return names;
}

} // namespace tst_VideoRecording_helpers

using namespace tst_VideoRecording_helpers;

// Named for this file only: the test programs are unity builds.
class RecordingTestBackend : public VideoBackend
{
public:
    Capabilities capabilities() const override { return Capabilities{true, true, true, false}; }
    // No receiver comes from the backend. The tests that use this class give the manager a
    // receiver factory of their own, either for RecordingTestReceiver or for the real GStreamer
    // receiver.
    VideoReceiver *createReceiver(QObject *) override { return nullptr; }
    GStreamer::Environment::ValidationResult prepareEnvironment() override { return {}; }
    bool initialize(const InitRequest &) override { return true; }
    bool selfTest() override { return true; }
    void setCodecPriorities(int) override {}
    QList<VideoDecoder::Options> availableDecoderFamilies() const override { return {}; }
    void setDebugLevel(int) override {}
    void onMainWindowReady(QQuickWindow *) override {}
};

// A receiver that notes each request and does nothing else. The test plays the part of the stream:
// it calls _setRecording and emits recordingStarted and recordingFinished itself. The using
// declarations make those setters callable from the test.
class RecordingTestReceiver : public VideoReceiver
{
public:
    using VideoReceiver::VideoReceiver;
    using VideoReceiver::_setRecording;
    using VideoReceiver::_setVideoSize;

    // Grows in step with formats, one entry for each start request, so equal indexes belong to the
    // same request.
    QStringList paths;
    QList<VideoReceiver::FileFormat> formats;
    int stops = 0;

protected:
    void onSourceChanged() override {}
    void onActiveChanged() override {}
    void onRestart() override {}
    void onVideoOutputChanged() override {}
    // Neither changes the recording flag nor emits a signal. That gap between request and
    // confirmation is what lets a test see that the manager does not report a recording too early.
    void onStartRecording(const QString &path, VideoReceiver::FileFormat format) override
    {
        paths.append(path);
        formats.append(format);
    }
    void onStopRecording() override { ++stops; }
};

// What the recording service uses of a USB camera controller, found through its meta-object.
class FakeUsbRecorder : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool recording MEMBER recording)

public:
    // The property has no notify signal, so a change is not announced by itself. A test sets this
    // flag first and then emits recordingChanged on the camera.
    bool recording = false;
    int stops = 0;
    // Only the key h264 is known; every other key gives -1.
    Q_INVOKABLE int codecFromKey(const QString &key) const { return (key == QLatin1String("h264")) ? int(QMediaFormat::VideoCodec::H264) : -1; }
    Q_INVOKABLE void requestStop() { ++stops; }
};

// Supplies the picture size for the subtitles of a USB recording: its width of 640 must come back
// as PlayResX.
class FakeUsbMonitor : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QSize videoSize MEMBER videoSize)

public:
    QSize videoSize{640, 480};
};

// The service reaches this object by the names of its properties, signals and invokable methods. A
// renamed member would still compile and fail only when the test runs, so the names here have to
// match the ones that the service looks up.
class FakeUsbCamera : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *recorder READ recorder CONSTANT)
    Q_PROPERTY(QObject *monitor READ monitor CONSTANT)

public:
    FakeUsbRecorder *recorderObject = new FakeUsbRecorder;
    FakeUsbMonitor *monitorObject = new FakeUsbMonitor;
    bool running = true;
    QStringList paths;
    QList<QMediaFormat::FileFormat> formats;
    QList<QMediaFormat::VideoCodec> codecs;

    // The recorder and the monitor are created without a parent by the member initializers. Taking
    // them as children here makes the camera delete them with itself.
    FakeUsbCamera()
    {
        recorderObject->setParent(this);
        monitorObject->setParent(this);
    }
    QObject *recorder() const { return recorderObject; }
    QObject *monitor() const { return monitorObject; }
    Q_INVOKABLE bool isRunning() const { return running; }
    // Notes the three arguments in parallel lists. As with the stream receiver, nothing is written
    // and nothing is confirmed.
    Q_INVOKABLE void startRecording(const QString &path, QMediaFormat::FileFormat format, QMediaFormat::VideoCodec codec)
    {
        paths.append(path);
        formats.append(format);
        codecs.append(codec);
    }

signals:
    void recordingChanged(bool recording);
    void recordingStarted(const QString &file);
    void recordingFinished(const QString &file, const QString &error);
};

// Qt Test runs initTestCase once, and init and cleanup around every test function and every data
// row. Each row thus starts with an empty message list, a fresh save folder and no active vehicle,
// and a test may rely on nothing that an earlier one left.
class VideoRecordingTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void timestamp_data();
    void timestamp();
    void subtitlePath_data();
    void subtitlePath();
    void fixtureIsWhatTheWriterWrites();
    void headerAndPositions_data();
    void headerAndPositions();
    void columns_data();
    void columns();
    void snapshotEndingAtItsStartIsDropped();
    void nothingWithoutVehicle();
    void liveVehicleOncePerSecond();
    void unopenableSubtitleFile();
    void fileSizeLimitEndsSubtitles();

    void uniqueBaseName_data();
    void uniqueBaseName();
    void callerNames_data();
    void callerNames();
    void refusedStarts_data();
    void refusedStarts();
    void primaryAndThermal();
    void primaryAndThermalThroughGStreamer();
    void failedRecordingTellsTheOperator();
    void usbCamera();
    void prune_data();
    void prune();
    void pruneKeepsFilesBornAfterTheRequest();
    void storageLimitBeyond32Bits_data();
    void storageLimitBeyond32Bits();

    void overlayLine_data();
    void overlayLine();
    void overlayFollowsSettingAndVehicle();

private:
    // A VideoManager on the fake backend whose streams have recording receivers. After
    // construction the primary stream is active, unless the rig was built without a source.
    struct Rig
    {
        // The settings and the backend must stay declared before the manager: it is built from
        // their addresses, and members are destroyed in reverse order, so it goes before the
        // objects it points to.
        VideoSettings settings;
        RecordingTestBackend backend;
        VideoManager manager{&settings, &backend};

        explicit Rig(bool withSource = true)
        {
            // The factory has to be in place before _createVideoReceivers runs below, since the
            // receivers are made there.
            manager.setReceiverFactory([](QObject *parent) { return new RecordingTestReceiver(parent); });
            settings.streamEnabled()->setRawValue(true);
            settings.udpUrl()->setRawValue(QStringLiteral("127.0.0.1:5600"));
            settings.videoSource()->setRawValue(withSource ? VideoSettings::udp264VideoSource() : VideoSettings::disabledVideoSource());
            manager.startVideoBackendInit();
            manager._createVideoReceivers();
        }
        // The static cast holds only because the factory of this rig makes nothing but
        // RecordingTestReceiver objects.
        RecordingTestReceiver *primary() const { return static_cast<RecordingTestReceiver *>(manager.primaryStream()->receiver()); }
        RecordingTestReceiver *thermal() const { return static_cast<RecordingTestReceiver *>(manager.thermalStream()->receiver()); }
    };

    // The writer with an open file of the given play size and one pending snapshot.
    static void openWith(SubtitleWriter &writer, const QString &videoFile, QSize size, const SubtitleWriter::Entry &pending)
    {
        writer.startCapturingTelemetry(videoFile, size);
        writer._pending = pending;
    }
    // Numbers the items, L0: with 0 m, L1: with 1 m and so on, so that a label that lands beside
    // the wrong value or in the wrong column can be told from the text alone.
    static SubtitleWriter::Entry entry(qint64 startMs, int count)
    {
        SubtitleWriter::Entry e;
        e.startMs = startMs;
        e.dateText = QStringLiteral("15/12/2026");
        for (int i = 0; i < count; ++i) {
            e.labels.append(QStringLiteral("L%1:").arg(i));
            e.values.append(QStringLiteral("%1 m").arg(i));
        }
        return e;
    }
    void setSavePath(const QString &path) { SettingsManager::instance()->appSettings()->savePath()->setRawValue(path); }

    QStringList _messages;
    QTemporaryDir _dir;
    QString _videoDir;
    // Made only by the tests that need a vehicle. It must live until it is no longer the active
    // one, which cleanup sees to.
    std::unique_ptr<Vehicle> _vehicle;
};

// Prepares the application once: test settings first, then the MAVLink protocol and the vehicle
// manager that are used with them. Automatic UDP connection is switched off, so that no outside
// link adds a vehicle to tests that count on having none.
void VideoRecordingTest::initTestCase()
{
    SettingsTestHelpers::setUpApplication(QStringLiteral("tst_VideoRecording"));
    SettingsTestHelpers::createCorePlugin();
    SettingsManager *settings = SettingsTestHelpers::freshManager();
    settings->autoConnectSettings()->autoConnectUDP()->setRawValue(false);
    settings->autoConnectSettings()->udpListenPort()->setRawValue(1);
    qRegisterMetaType<mavlink_message_t>();
    MAVLinkProtocol::instance()->init();
    MultiVehicleManager::instance()->init();
    Vehicle::setInitialConnectEnabled(false);
    // Collects what the operator would be shown. Tests compare the whole list, so an unexpected
    // extra message fails them as well.
    SettingsProviders::setAppMessage([this](const QString &message, const QString &) { _messages.append(message); });
}

// Gives each row an empty save folder and its video folder. The order matters: the settings are
// reset before the save path is set, and the video folder is asked for only afterwards because it
// is derived from that path.
void VideoRecordingTest::init()
{
    SettingsTestHelpers::resetStore();
    _messages.clear();
    QVERIFY(_dir.isValid());
    // removeRecursively deletes the folder itself as well as its content, so it has to be made
    // again before the save path points to it.
    QDir(_dir.path()).removeRecursively();
    QVERIFY(QDir().mkpath(_dir.path()));
    setSavePath(_dir.path());
    _videoDir = AppSettings::savePathSubdirectory(QStringLiteral("Video"));
    QVERIFY(!_videoDir.isEmpty());
    QVERIFY(QDir().mkpath(_videoDir));
}

// Undoes what a test left in the shared objects, in an order that keeps every pointer valid.
void VideoRecordingTest::cleanup()
{
    MultiVehicleManager::instance()->setActiveVehicle(nullptr);
    // The active vehicle does not necessarily change within the call, so the test waits until it
    // is null. Only then may the vehicle be destroyed, or the manager would still refer to it.
    QTRY_COMPARE_WITH_TIMEOUT(MultiVehicleManager::instance()->activeVehicle(), nullptr, 10000);
    _vehicle.reset();
    // Work that a recording start handed to the thread pool must end before the next init removes
    // the folder, or it would act on the files of another test.
    QThreadPool::globalInstance()->waitForDone();
    setSavePath(QString());
}

// ---- Subtitle file ----

void VideoRecordingTest::timestamp_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    QTest::newRow("start") << qint64(0) << QStringLiteral("0:00:00.00");
    QTest::newRow("0.4 s") << qint64(400) << QStringLiteral("0:00:00.40");
    // 59999 ms is 59.999 s. Cutting gives 59.99, while rounding to hundredths would carry over to
    // 0:01:00.00 and let an event end after its real time.
    QTest::newRow("hundredths cut, not rounded") << qint64(59999) << QStringLiteral("0:00:59.99");
    QTest::newRow("1 h 2 min 3.456 s") << qint64(3723456) << QStringLiteral("1:02:03.45");
    QTest::newRow("hours beyond one digit") << qint64(36000000 + 61000) << QStringLiteral("10:01:01.00");
}

void VideoRecordingTest::timestamp()
{
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    QCOMPARE(SubtitleWriter::_timestamp(ms), text);
    // Reading the text back gives the time cut to whole hundredths: 3723456 becomes 3723450.
    QCOMPARE(parseTime(text), ms - ms % 10);
}

void VideoRecordingTest::subtitlePath_data()
{
    QTest::addColumn<QString>("video");
    QTest::addColumn<QString>("subtitles");
    QTest::newRow("time-stamped") << QStringLiteral("/v/2024-05-01_13.07.42.mkv") << QStringLiteral("/v/2024-05-01_13.07.42.ass");
    // Only the last suffix is exchanged. Recording names have dots in their time stamp, so cutting
    // at the first dot would lose part of the name.
    QTest::newRow("several dots") << QStringLiteral("/v/a.b.mkv") << QStringLiteral("/v/a.b.ass");
    QTest::newRow("continued part") << QStringLiteral("/v/base_part2.mp4") << QStringLiteral("/v/base_part2.ass");
    QTest::newRow("UTF-8 folder") << QStringLiteral("/vidéo/flug.mov") << QStringLiteral("/vidéo/flug.ass");
}

void VideoRecordingTest::subtitlePath()
{
    QFETCH(QString, video);
    QFETCH(QString, subtitles);
    QCOMPARE(SubtitleWriter::subtitlePathFor(video), subtitles);
}

void VideoRecordingTest::fixtureIsWhatTheWriterWrites()
{
    // The shared fixture: the writer reproduces it byte for byte from its two snapshots, the
    // reader gives the expected parse, and ffprobe's ASS demuxer reads all fourteen events.
    const QString fixture = QStringLiteral(QT_TESTCASE_SOURCEDIR "/VideoManager/fixtures/telemetry_1280x720.ass");
    const QString expectedPath = QStringLiteral(QT_TESTCASE_SOURCEDIR "/VideoManager/fixtures/telemetry_1280x720.json");
    QVERIFY(!fixture.isEmpty() && !expectedPath.isEmpty());

    SubtitleWriter::Entry first;
    first.startMs = 0;
    first.labels = QStringList{QStringLiteral("Altitude:"), QStringLiteral("Ground Speed:"), QStringLiteral("Heading:"), QStringLiteral("Flight Time:"),
                               QStringLiteral("Distance to Home:"), QStringLiteral("Battery:"), QStringLiteral("Satellites:")};
    first.values = QStringList{QStringLiteral("12.3 m"), QStringLiteral("4.5 m/s"), QStringLiteral("270 °"), QStringLiteral("00:01:05 "),
                               QStringLiteral("15.0 m"), QStringLiteral("87 %"), QStringLiteral("11 ")};
    first.dateText = QStringLiteral("15/12/2026");
    // The second snapshot has eight items, not seven, and a label beyond ASCII, so the fixture
    // covers a changed column layout and the UTF-8 encoding.
    SubtitleWriter::Entry second = first;
    second.startMs = 1000;
    second.labels.append(QStringLiteral("Höhe über Grund:"));
    second.values = QStringList{QStringLiteral("12.5 m"), QStringLiteral("4.4 m/s"), QStringLiteral("271 °"), QStringLiteral("00:01:06 "),
                                QStringLiteral("15.9 m"), QStringLiteral("86 %"), QStringLiteral("12 "), QStringLiteral("3.0 m")};

    const QString video = _videoDir + QStringLiteral("/fixture.mp4");
    {
        SubtitleWriter writer;
        openWith(writer, video, QSize(1280, 720), first);
        // The two calls give one event group from 0 to 1000 ms and one from 1000 to 3723456 ms.
        // The second ends at 1:02:03.45, which puts an hour digit and a cut hundredth into the
        // fixture.
        writer._writeEntry(writer._pending, 1000);
        writer._pending = second;
        writer._writeEntry(writer._pending, 3723456);
        // Stopping writes a snapshot that is still pending. Emptying it first keeps the file at
        // the two groups written above and free of any real elapsed time.
        writer._pending = SubtitleWriter::Entry();
        writer.stopCapturingTelemetry();
    }
    const QByteArray written = readAll(_videoDir + QStringLiteral("/fixture.ass"));
    // Compares bytes and not parsed content, so line endings, spaces and the order of the header
    // lines are checked too. A wanted change of the format needs a new fixture, and new
    // expectations in the JSON file where the parse changes.
    QCOMPARE(written, readAll(fixture));

    const QJsonObject expected = QJsonDocument::fromJson(readAll(expectedPath)).object();
    const AssScript script = parseAss(readAll(fixture));
    QVERIFY(script.valid);
    QCOMPARE(script.info.value(QStringLiteral("Title")), expected.value(QStringLiteral("title")).toString());
    QCOMPARE(script.info.value(QStringLiteral("ScriptType")), expected.value(QStringLiteral("scriptType")).toString());
    QCOMPARE(script.info.value(QStringLiteral("PlayResX")).toInt(), expected.value(QStringLiteral("playResX")).toInt());
    QCOMPARE(script.info.value(QStringLiteral("PlayResY")).toInt(), expected.value(QStringLiteral("playResY")).toInt());
    const QJsonObject style = expected.value(QStringLiteral("style")).toObject();
    QCOMPARE(script.styleName, style.value(QStringLiteral("name")).toString());
    QCOMPARE(script.fontName, style.value(QStringLiteral("fontName")).toString());
    QCOMPARE(script.fontSize, style.value(QStringLiteral("fontSize")).toInt());
    QCOMPARE(script.styleAlignment, style.value(QStringLiteral("alignment")).toInt());
    QList<AssEvent> expectedEvents;
    for (const QJsonValue &value : expected.value(QStringLiteral("events")).toArray()) {
        const QJsonObject e = value.toObject();
        AssEvent event;
        event.start = e.value(QStringLiteral("start")).toString();
        event.end = e.value(QStringLiteral("end")).toString();
        event.startMs = e.value(QStringLiteral("startMs")).toInteger();
        event.endMs = e.value(QStringLiteral("endMs")).toInteger();
        event.alignment = e.value(QStringLiteral("alignment")).toInt();
        event.x = e.value(QStringLiteral("x")).toInt();
        event.y = e.value(QStringLiteral("y")).toInt();
        for (const QJsonValue &line : e.value(QStringLiteral("lines")).toArray()) {
            event.lines.append(line.toString());
        }
        expectedEvents.append(event);
    }
    // Two snapshots of seven events each: a label and a value event for each of three columns, and
    // one for the date. The count is checked first because a JSON file that could not be read
    // would give an empty list.
    QCOMPARE(expectedEvents.size(), 14);
    QCOMPARE(script.events, expectedEvents);

    // The skip comes last, so that a machine without ffprobe has still run every check above.
    if (QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty()) {
        QSKIP("ffprobe is not installed");
    }
    QCOMPARE(ffprobePackets(fixture), 14);
}

void VideoRecordingTest::headerAndPositions_data()
{
    QTest::addColumn<QSize>("videoSize");
    QTest::addColumn<QSize>("playSize");
    QTest::addColumn<int>("fontSize");
    QTest::addColumn<QList<int>>("labelX");
    QTest::addColumn<QList<int>>("valueX");
    QTest::addColumn<int>("y");
    // The font size is the height divided by 30 (720 / 30 = 24) and the columns stand 30 above the
    // bottom edge (720 - 30 = 690). Each value column starts 10 to the right of its label column.
    // The 1080 row follows the same rules with 36 and 1050.
    QTest::newRow("1280x720") << QSize(1280, 720) << QSize(1280, 720) << 24 << QList<int>{285, 630, 975} << QList<int>{295, 640, 985} << 690;
    QTest::newRow("1920x1080") << QSize(1920, 1080) << QSize(1920, 1080) << 36 << QList<int>{445, 950, 1455} << QList<int>{455, 960, 1465} << 1050;
    // Without a usable size the script is laid out for 1920x1080. A size with only one usable
    // dimension, as in the next row, is treated the same way and not filled in by half.
    QTest::newRow("unknown size") << QSize() << QSize(1920, 1080) << 36 << QList<int>{445, 950, 1455} << QList<int>{455, 960, 1465} << 1050;
    QTest::newRow("no height") << QSize(640, 0) << QSize(1920, 1080) << 36 << QList<int>{445, 950, 1455} << QList<int>{455, 960, 1465} << 1050;
}

void VideoRecordingTest::headerAndPositions()
{
    // A 0.4 s recording: the header and one snapshot of seven events from the start to the stop.
    QFETCH(QSize, videoSize);
    QFETCH(QSize, playSize);
    QFETCH(int, fontSize);
    QFETCH(QList<int>, labelX);
    QFETCH(QList<int>, valueX);
    QFETCH(int, y);
    {
        SubtitleWriter writer;
        openWith(writer, _videoDir + QStringLiteral("/clip.mkv"), videoSize, entry(0, 7));
        QVERIFY(writer._timer.isActive());
        writer._writeEntry(writer._pending, 400);
        writer._pending = SubtitleWriter::Entry();
        writer.stopCapturingTelemetry();
        QVERIFY(!writer._timer.isActive());
        QCOMPARE(writer.videoFile(), _videoDir + QStringLiteral("/clip.mkv"));
    }
    const QByteArray bytes = readAll(_videoDir + QStringLiteral("/clip.ass"));
    QVERIFY(bytes.startsWith("[Script Info]\nTitle: Aerivon Subtitle Telemetry file\nScriptType: v4.00+\n"));
    const AssScript script = parseAss(bytes);
    QVERIFY(script.valid);
    QCOMPARE(script.info.value(QStringLiteral("PlayResX")).toInt(), playSize.width());
    QCOMPARE(script.info.value(QStringLiteral("PlayResY")).toInt(), playSize.height());
    QCOMPARE(script.fontSize, fontSize);
    QCOMPARE(script.events.size(), 7);
    for (int column = 0; column < 3; ++column) {
        // The order of a group is fixed: the labels and values of column 0, then 1, then 2, and
        // the date last. Columns therefore use indexes 0 to 5 and the date has index 6.
        const AssEvent &labels = script.events.at(column * 2);
        const AssEvent &values = script.events.at(column * 2 + 1);
        // Alignment 3 is bottom right and 1 is bottom left. Labels end at their x and values begin
        // at theirs, so the pairs meet at the gap whatever their lengths.
        QCOMPARE(labels.alignment, 3);
        QCOMPARE(values.alignment, 1);
        QCOMPARE(labels.x, labelX.at(column));
        QCOMPARE(values.x, valueX.at(column));
        QCOMPARE(labels.y, y);
        QCOMPARE(values.y, y);
    }
    const AssEvent &date = script.events.last();
    // The date has the same place in every row of the table; unlike the columns it does not move
    // with the picture size.
    QCOMPARE(QPoint(date.x, date.y), QPoint(10, 35));
    QCOMPARE(date.lines, QStringList{QStringLiteral("15/12/2026")});
    for (const AssEvent &event : script.events) {
        QCOMPARE(event.start, QStringLiteral("0:00:00.00"));
        QCOMPARE(event.end, QStringLiteral("0:00:00.40"));
    }
}

void VideoRecordingTest::columns_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("perColumn");
    // A snapshot without items is still written in full: seven events, of which the six column
    // events are empty. That differs from having no vehicle, where nothing is written.
    QTest::newRow("none, vehicle active") << 0 << QList<int>{0, 0, 0};
    QTest::newRow("one") << 1 << QList<int>{1, 0, 0};
    // A column holds a third of the items, rounded up. Four items give two per column, so the
    // first two columns take them all and the third stays empty; seven give three, three and one.
    QTest::newRow("four") << 4 << QList<int>{2, 2, 0};
    QTest::newRow("seven") << 7 << QList<int>{3, 3, 1};
    QTest::newRow("eight") << 8 << QList<int>{3, 3, 2};
    QTest::newRow("nine") << 9 << QList<int>{3, 3, 3};
}

void VideoRecordingTest::columns()
{
    // The columns fill from the left; the labels and values of a column keep their pairing.
    QFETCH(int, count);
    QFETCH(QList<int>, perColumn);
    {
        SubtitleWriter writer;
        openWith(writer, _videoDir + QStringLiteral("/cols.mp4"), QSize(1280, 720), entry(0, count));
        writer._writeEntry(writer._pending, 1000);
        writer._pending = SubtitleWriter::Entry();
    }
    const AssScript script = parseAss(readAll(_videoDir + QStringLiteral("/cols.ass")));
    QVERIFY(script.valid);
    QCOMPARE(script.events.size(), 7);
    // Runs on across the columns, so the items must continue in their original order from one
    // column to the next. Its final value shows that none was lost or repeated.
    int next = 0;
    for (int column = 0; column < 3; ++column) {
        const QStringList labels = script.events.at(column * 2).lines;
        const QStringList values = script.events.at(column * 2 + 1).lines;
        QCOMPARE(labels.size(), perColumn.at(column));
        QCOMPARE(values.size(), perColumn.at(column));
        for (int i = 0; i < labels.size(); ++i, ++next) {
            QCOMPARE(labels.at(i), QStringLiteral("L%1:").arg(next));
            QCOMPARE(values.at(i), QStringLiteral("%1 m").arg(next));
        }
    }
    QCOMPARE(next, count);
}

void VideoRecordingTest::snapshotEndingAtItsStartIsDropped()
{
    // A stop at the very moment of the last tick writes nothing more.
    {
        SubtitleWriter writer;
        openWith(writer, _videoDir + QStringLiteral("/edge.mp4"), QSize(1280, 720), entry(2000, 3));
        // The snapshot starts at 2000 ms. An end at the same time would give an event without
        // duration, and the next call asks for an end before the start; neither may reach the
        // file.
        writer._writeEntry(writer._pending, 2000);
        writer._writeEntry(writer._pending, 1999);
    }
    QCOMPARE(parseAss(readAll(_videoDir + QStringLiteral("/edge.ass"))).events.size(), 0);
}

void VideoRecordingTest::nothingWithoutVehicle()
{
    // Ticks without an active vehicle write nothing; the file keeps its header only.
    QCOMPARE(MultiVehicleManager::instance()->activeVehicle(), nullptr);
    {
        SubtitleWriter writer;
        writer.startCapturingTelemetry(_videoDir + QStringLiteral("/novehicle.mov"), QSize(1280, 720));
        // An empty date text marks that no snapshot is pending, and the live test checks the
        // opposite.
        QVERIFY(writer._pending.dateText.isEmpty());
        QTest::qWait(20);
        // The tick is called directly, so the test does not have to wait for the timer. The short
        // waits let some time pass, so a snapshot written by mistake would have a duration and
        // would not be dropped as empty.
        writer._onTimer();
        QTest::qWait(20);
        writer._onTimer();
        writer.stopCapturingTelemetry();
    }
    const QByteArray bytes = readAll(_videoDir + QStringLiteral("/novehicle.ass"));
    // This Format line is the last line of the header, so ending with it proves that nothing was
    // appended.
    QVERIFY(bytes.endsWith("Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"));
    QCOMPARE(parseAss(bytes).events.size(), 0);
}

void VideoRecordingTest::liveVehicleOncePerSecond()
{
    // With an active vehicle the writer takes a snapshot each second from the telemetry bar's
    // facts: groups of seven events, each group starting where the previous ended, the first at
    // zero, the label and value columns of equal length. ffprobe reads the file.
    _vehicle = std::make_unique<Vehicle>(nullptr, 1, MAV_COMP_ID_AUTOPILOT1, MAV_AUTOPILOT_GENERIC, MAV_TYPE_QUADROTOR);
    MultiVehicleManager::instance()->setActiveVehicle(_vehicle.get());
    // The vehicle must be active before the capture starts: the checks below expect the first
    // snapshot at once, without a tick.
    QTRY_COMPARE_WITH_TIMEOUT(MultiVehicleManager::instance()->activeVehicle(), _vehicle.get(), 10000);

    const QString ass = _videoDir + QStringLiteral("/live.ass");
    SubtitleWriter writer;
    writer.startCapturingTelemetry(_videoDir + QStringLiteral("/live.mp4"), QSize(1280, 720));
    QVERIFY(!writer._pending.dateText.isEmpty());
    QVERIFY(!writer._facts.isEmpty());
    QCOMPARE(writer._pending.labels.size(), writer._facts.size());
    // Fourteen events are two ticks. The file is read while the writer still has it open, so this
    // also needs each group to reach the disk when it is written and not only at the end.
    QTRY_VERIFY_WITH_TIMEOUT(parseAss(readAll(ass)).events.size() >= 14, 20000);
    writer.stopCapturingTelemetry();

    const AssScript script = parseAss(readAll(ass));
    QVERIFY(script.valid);
    // The two groups seen before the stop are 14 events. The stop adds the pending snapshot as a
    // third group, which makes at least 21; without that, the last part of a recording would have
    // no telemetry.
    QVERIFY(script.events.size() >= 21);
    QCOMPARE(script.events.size() % 7, 0);
    qint64 expectedStart = 0;
    for (qsizetype group = 0; group < script.events.size() / 7; ++group) {
        const AssEvent &head = script.events.at(group * 7);
        QCOMPARE(head.startMs, expectedStart);
        QVERIFY(head.endMs > head.startMs);
        for (int i = 1; i < 7; ++i) {
            QCOMPARE(script.events.at(group * 7 + i).start, head.start);
            QCOMPARE(script.events.at(group * 7 + i).end, head.end);
        }
        qsizetype items = 0;
        for (int column = 0; column < 3; ++column) {
            QCOMPARE(script.events.at(group * 7 + column * 2).lines.size(), script.events.at(group * 7 + column * 2 + 1).lines.size());
            items += script.events.at(group * 7 + column * 2).lines.size();
            for (const QString &label : script.events.at(group * 7 + column * 2).lines) {
                QVERIFY2(label.endsWith(QLatin1Char(':')), qPrintable(label));
            }
        }
        QCOMPARE(items, writer._facts.size());
        QVERIFY(!script.events.at(group * 7 + 6).lines.isEmpty());
        // The next group must start exactly here, at the hundredths written to the file. A gap
        // would make the text blink, and an overlap would show two snapshots at once.
        expectedStart = head.endMs;
    }
    if (QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty()) {
        QSKIP("ffprobe is not installed");
    }
    QCOMPARE(ffprobePackets(ass), int(script.events.size()));
}

void VideoRecordingTest::unopenableSubtitleFile()
{
    // A folder that does not exist: a warning, no capture, and nothing is written anywhere.
    SubtitleWriter writer;
    // Has to be set before the call that logs. It also makes the test fail when the warning does
    // not come.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Unable to write subtitle file")));
    writer.startCapturingTelemetry(_videoDir + QStringLiteral("/missing/rec.mp4"), QSize(1280, 720));
    QVERIFY(!writer._timer.isActive());
    QVERIFY(!writer._file.isOpen());
    // Stopping a capture that never began must do nothing. The check that follows shows that the
    // missing folder was not created on the way.
    writer.stopCapturingTelemetry();
    QVERIFY(!QFileInfo::exists(_videoDir + QStringLiteral("/missing")));
}

void VideoRecordingTest::fileSizeLimitEndsSubtitles()
{
    // A file that can grow no further (a full disk; here a file size limit): the writer ends the
    // capture with a warning instead of writing on, and the file keeps what fitted.
    constexpr rlim_t limit = 4096;
    struct rlimit old{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
    // The default action of SIGXFSZ ends the process, so the signal is ignored before the limit is
    // lowered. A write past the limit then fails with an error, much as on a full disk.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit is lowered. A process without privileges cannot raise its hard limit
    // again, and the old value has to be restored for the tests that follow.
    small.rlim_cur = limit;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The limit applies to the whole process, and a failing QVERIFY returns early. The guard
    // restores it on every way out, and puts the signal handler back only after the limit.
    const auto restore = qScopeGuard([&]() {
        (void) setrlimit(RLIMIT_FSIZE, &old);
        (void) std::signal(SIGXFSZ, oldHandler);
    });

    SubtitleWriter writer;
    openWith(writer, _videoDir + QStringLiteral("/full.mp4"), QSize(1280, 720), entry(0, 9));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Unable to write subtitle file")));
    int ticks = 0;
    // The writer closes its file when a write fails, and that ends the loop. The bound of 1000
    // keeps the test from running forever if it does not, and is checked right after.
    for (; writer._file.isOpen() && (ticks < 1000); ++ticks) {
        writer._writeEntry(entry(ticks * 1000, 9), ticks * 1000 + 1000);
    }
    QVERIFY(ticks < 1000);
    QVERIFY(!writer._file.isOpen());
    QVERIFY(!writer._timer.isActive());
    writer.stopCapturingTelemetry();
    QVERIFY(QFileInfo(_videoDir + QStringLiteral("/full.ass")).size() <= qint64(limit));
}

// ---- Recording service ----

void VideoRecordingTest::uniqueBaseName_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("expected");
    const QString stamp = QStringLiteral("2024-05-01_13.07.42");
    QTest::newRow("empty folder") << QStringList() << stamp;
    // Any file with the stamp and a further suffix takes the name, be it a video, a subtitle file
    // or a thermal recording. Otherwise a new recording could overwrite what belongs to an older
    // one.
    QTest::newRow("recording of that second") << QStringList{stamp + QStringLiteral(".mp4")} << stamp + QStringLiteral("_2");
    QTest::newRow("leftover subtitle file alone") << QStringList{stamp + QStringLiteral(".ass")} << stamp + QStringLiteral("_2");
    QTest::newRow("thermal recording alone") << QStringList{stamp + QStringLiteral(".thermalVideo.mkv")} << stamp + QStringLiteral("_2");
    // The numbers count on until one is free: the plain stamp and _2 are both taken, one by an mp4
    // and the other by a mov, so the result is _3.
    QTest::newRow("second taken too") << QStringList{stamp + QStringLiteral(".mp4"), stamp + QStringLiteral("_2.mov")} << stamp + QStringLiteral("_3");
    // The stamp is followed by _part2 here and not by a dot, so the file does not count as a
    // recording of that name.
    QTest::newRow("continued part does not block") << QStringList{stamp + QStringLiteral("_part2.mp4")} << stamp;
    QTest::newRow("other second") << QStringList{QStringLiteral("2024-05-01_13.07.43.mp4")} << stamp;
}

void VideoRecordingTest::uniqueBaseName()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, expected);
    for (const QString &name : existing) {
        makeFile(_videoDir + QLatin1Char('/') + name, 1, QDateTime::currentDateTime());
    }
    QCOMPARE(VideoRecordingService::uniqueBaseName(_videoDir, QDateTime(QDate(2024, 5, 1), QTime(13, 7, 42))), expected);
}

void VideoRecordingTest::callerNames_data()
{
    // A caller's name gets the same collision suffix as a generated one; names that would leave
    // the video folder are refused.
    QTest::addColumn<QString>("baseName");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("expectedPath");
    QTest::newRow("free name") << QStringLiteral("flight") << QStringList() << QStringLiteral("flight.mp4");
    QTest::newRow("taken name is suffixed") << QStringLiteral("flight") << QStringList{QStringLiteral("flight.mp4")} << QStringLiteral("flight_2.mp4");
    QTest::newRow("taken by its subtitles") << QStringLiteral("flight") << QStringList{QStringLiteral("flight.ass")} << QStringLiteral("flight_2.mp4");
    // Used as a file pattern, f* would match flight.mp4 and the name would seem taken. The
    // expected f*.mp4 without a suffix shows that the characters are compared as they are.
    QTest::newRow("wildcards are plain text") << QStringLiteral("f*") << QStringList{QStringLiteral("flight.mp4")} << QStringLiteral("f*.mp4");
    QTest::newRow("UTF-8") << QStringLiteral("Überflug") << QStringList() << QStringLiteral("Überflug.mp4");
    QTest::newRow("parent folder") << QStringLiteral("../escape") << QStringList() << QString();
    QTest::newRow("dot dot") << QStringLiteral("..") << QStringList() << QString();
    QTest::newRow("sub folder") << QStringLiteral("a/b") << QStringList() << QString();
    QTest::newRow("absolute") << QStringLiteral("/tmp/x") << QStringList() << QString();
    QTest::newRow("backslash") << QStringLiteral("a\\b") << QStringList() << QString();
    QTest::newRow("blank") << QStringLiteral("  ") << QStringList() << QString();
}

void VideoRecordingTest::callerNames()
{
    QFETCH(QString, baseName);
    QFETCH(QStringList, existing);
    QFETCH(QString, expectedPath);
    for (const QString &name : existing) {
        makeFile(_videoDir + QLatin1Char('/') + name, 10, QDateTime::currentDateTime());
    }
    // The fake receiver creates no file, so the folder must hold the same names afterwards whether
    // the name was accepted or refused.
    const QStringList before = namesIn(_videoDir);
    Rig rig;
    QVERIFY(rig.primary()->active());
    if (expectedPath.isEmpty()) {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Recording name refused")));
    }
    rig.manager.startRecording(baseName);
    if (expectedPath.isEmpty()) {
        // A refused name must stop the start before a receiver hears of it. The refusal is told
        // twice, as a warning in the log and as a message to the operator.
        QCOMPARE(rig.primary()->paths, QStringList());
        QCOMPARE(_messages, QStringList{QStringLiteral("Unable to record video: \"%1\" is not a valid file name.").arg(baseName)});
    } else {
        QCOMPARE(rig.primary()->paths, QStringList{_videoDir + QLatin1Char('/') + expectedPath});
        QCOMPARE(_messages, QStringList());
    }
    QCOMPARE(namesIn(_videoDir), before);
    // Looks one level up, where a name such as ../escape would have put its file.
    QVERIFY(QDir(_dir.path()).entryList(QDir::Files).isEmpty());
}

void VideoRecordingTest::refusedStarts_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("savePath");
    QTest::addColumn<bool>("withSource");
    QTest::addColumn<QString>("message");
    QTest::newRow("format 3, stream active") << 3 << QStringLiteral("saves") << true << QStringLiteral("Invalid video format defined.");
    QTest::newRow("no save path") << 2 << QString() << true
                                  << QStringLiteral("Unable to record video. Video save path must be specified in Settings.");
    // The name "file" is an ordinary file made by the test, so no folder can be created beneath
    // it.
    QTest::newRow("save path that cannot be made") << 2 << QStringLiteral("file/saves") << true
                                       << QStringLiteral("Unable to record video. Video save path must be specified in Settings.");
    QTest::newRow("no active stream") << 2 << QStringLiteral("saves") << false << QStringLiteral("Unable to record video: no video stream is active.");
}

void VideoRecordingTest::refusedStarts()
{
    QFETCH(int, format);
    QFETCH(QString, savePath);
    QFETCH(bool, withSource);
    QFETCH(QString, message);
    if (savePath == QLatin1String("saves")) {
        QVERIFY(QDir(_dir.path()).mkpath(savePath));
    }
    makeFile(_dir.filePath(QStringLiteral("file")), 1, QDateTime::currentDateTime());
    setSavePath(savePath.isEmpty() ? QString() : _dir.filePath(savePath));
    const QString videoDir = AppSettings::savePathSubdirectory(QStringLiteral("Video"));
    // An old file over the smallest storage limit: any prune would delete it.
    const QString old = (videoDir.isEmpty() ? _videoDir : videoDir) + QStringLiteral("/old.mp4");
    QVERIFY(QDir().mkpath(QFileInfo(old).path()));
    // 200 MB, a day old, against a limit of 100 MB. That it survives shows that a refused start
    // deletes nothing: the operator must not lose old recordings for one that never begins.
    makeFile(old, qint64(200) << 20, QDateTime::currentDateTime().addDays(-1));
    Rig rig(withSource);
    rig.settings.recordingFormat()->setRawValue(format);
    rig.settings.enableStorageLimit()->setRawValue(true);
    rig.settings.maxVideoSize()->setRawValue(100);
    rig.manager.startRecording();
    QCOMPARE(_messages, QStringList{message});
    // The receiver may be null, so its list is read only when there is one.
    if (RecordingTestReceiver *primary = rig.primary()) {
        QCOMPARE(primary->paths, QStringList());
    }
    // Pruning happens in the thread pool. Without this wait the file could still be there merely
    // because the deletion had not run yet.
    QThreadPool::globalInstance()->waitForDone();
    QVERIFY(QFileInfo::exists(old));
    QVERIFY(!rig.manager.recording());
}

void VideoRecordingTest::primaryAndThermal()
{
    // Both streams active with MKV: base.mkv and base.thermalVideo.mkv, the subtitle file beside
    // the primary one only; the flag follows the sources' confirmations, not the request.
    Rig rig;
    rig.settings.recordingFormat()->setRawValue(int(VideoReceiver::Mkv));
    rig.thermal()->setActive(true);
    QSignalSpy recordingChanged(&rig.manager, &VideoManager::recordingChanged);
    rig.manager.startRecording(QStringLiteral("both"));
    const QString primaryPath = _videoDir + QStringLiteral("/both.mkv");
    const QString thermalPath = _videoDir + QStringLiteral("/both.thermalVideo.mkv");
    QCOMPARE(rig.primary()->paths, QStringList{primaryPath});
    QCOMPARE(rig.thermal()->paths, QStringList{thermalPath});
    QCOMPARE(rig.primary()->formats, QList<VideoReceiver::FileFormat>{VideoReceiver::Mkv});
    QVERIFY(!rig.manager.recording());
    QCOMPARE(recordingChanged.count(), 0);

    // The size has to be known before recordingStarted is emitted, since the subtitle file is
    // opened on that signal and its header holds the play size.
    rig.primary()->_setVideoSize(QSize(1280, 720));
    rig.primary()->_setRecording(true);
    emit rig.primary()->recordingStarted(primaryPath);
    rig.thermal()->_setRecording(true);
    emit rig.thermal()->recordingStarted(thermalPath);
    QVERIFY(rig.manager.recording());
    // Two streams were confirmed but the flag changed once: the second one finds it already set.
    QCOMPARE(recordingChanged.count(), 1);
    // The fake receivers write no video, so the only file is the one that the service itself
    // makes. There is no subtitle file for the thermal recording.
    QCOMPARE(namesIn(_videoDir), QStringList{QStringLiteral("both.ass")});
    QCOMPARE(parseAss(readAll(_videoDir + QStringLiteral("/both.ass"))).info.value(QStringLiteral("PlayResX")), QStringLiteral("1280"));
    QCOMPARE(rig.manager.recordingService()->subtitleWriter()->videoFile(), primaryPath);

    rig.manager.stopRecording();
    QCOMPARE(rig.primary()->stops, 1);
    QCOMPARE(rig.thermal()->stops, 1);
    rig.primary()->_setRecording(false);
    emit rig.primary()->recordingFinished(primaryPath, QString());
    // The flag stays set while the thermal stream still records, whereas the subtitles end with
    // the primary recording that they belong to.
    QVERIFY(rig.manager.recording());
    QVERIFY(!rig.manager.recordingService()->subtitleWriter()->_file.isOpen());
    rig.thermal()->_setRecording(false);
    emit rig.thermal()->recordingFinished(thermalPath, QString());
    QVERIFY(!rig.manager.recording());
    QCOMPARE(recordingChanged.count(), 2);
    QCOMPARE(_messages, QStringList());

    // A second start of the same name in the folder now holding both.ass: both_2.
    rig.manager.startRecording(QStringLiteral("both"));
    // Only both.ass exists in the folder, and it is enough to take the name. Reusing it would
    // overwrite the telemetry of the first recording.
    QCOMPARE(rig.primary()->paths.last(), _videoDir + QStringLiteral("/both_2.mkv"));
}

void VideoRecordingTest::primaryAndThermalThroughGStreamer()
{
    // The real receivers with two senders on loopback: MP4 files for both streams that start at
    // a key frame at time 0, and the subtitle file beside the primary one.
    QVERIFY(VideoBackendTestSupport::startBackend());
    if (!gst_registry_check_feature_version(gst_registry_get(), "x264enc", 1, 0, 0) || QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty()) {
        QSKIP("x264enc or ffprobe is not installed; run tools/install-deps.sh");
    }
    // At 30 frames per second key-int-max=15 gives a key frame at least every half second, so a
    // recording that has to wait for one starts soon. config-interval=1 repeats the stream
    // parameters, which lets a receiver that joins late decode the stream.
    const QString sender = QStringLiteral("videotestsrc is-live=true ! video/x-raw,width=320,height=240,framerate=30/1 ! "
                                          "x264enc tune=zerolatency speed-preset=ultrafast key-int-max=15 ! rtph264pay config-interval=1 pt=96 ! "
                                          "udpsink host=127.0.0.1 port=%1");
    const quint16 primaryPort = VideoTestStreams::freeUdpPort();
    const quint16 thermalPort = VideoTestStreams::freeUdpPort();
    VideoTestStreams::LaunchedSender primarySender;
    VideoTestStreams::LaunchedSender thermalSender;
    QVERIFY(primarySender.start(sender.arg(primaryPort)));
    QVERIFY(thermalSender.start(sender.arg(thermalPort)));

    VideoSettings settings;
    RecordingTestBackend backend;
    VideoManager manager(&settings, &backend);
    manager.setReceiverFactory([](QObject *parent) { return new GstVideoReceiver(parent); });
    settings.streamEnabled()->setRawValue(true);
    settings.udpUrl()->setRawValue(QStringLiteral("127.0.0.1:%1").arg(primaryPort));
    settings.videoSource()->setRawValue(VideoSettings::udp264VideoSource());
    settings.recordingFormat()->setRawValue(int(VideoReceiver::Mp4));
    manager.startVideoBackendInit();
    manager._createVideoReceivers();
    VideoReceiver *primary = manager.primaryStream()->receiver();
    VideoReceiver *thermal = manager.thermalStream()->receiver();
    QVERIFY(primary && thermal);
    // The thermal slot has no camera stream of its own: it is fed by hand once its controller
    // has applied its (empty) source.
    QTest::qWait(200);
    VideoReceiver::SourceConfig thermalSource;
    thermalSource.uri = QStringLiteral("udp://127.0.0.1:%1").arg(thermalPort);
    thermal->setSource(thermalSource);
    thermal->setActive(true);
    QTRY_COMPARE_WITH_TIMEOUT(primary->state(), VideoReceiver::Streaming, 60000);
    QTRY_COMPARE_WITH_TIMEOUT(thermal->state(), VideoReceiver::Streaming, 60000);

    manager.startRecording(QStringLiteral("base"));
    QTRY_VERIFY_WITH_TIMEOUT(manager.recording(), 60000);
    QTest::qWait(2000);
    manager.stopRecording();
    // The flag falls only when both streams have finished, so both files are complete before they
    // are listed and probed.
    QTRY_VERIFY_WITH_TIMEOUT(!manager.recording(), 60000);
    QCOMPARE(namesIn(_videoDir), (QStringList{QStringLiteral("base.ass"), QStringLiteral("base.mp4"), QStringLiteral("base.thermalVideo.mp4")}));
    for (const QString &name : {QStringLiteral("base.mp4"), QStringLiteral("base.thermalVideo.mp4")}) {
        QProcess probe;
        // The read interval limits ffprobe to the first packet. It prints the time and the flags
        // of that packet, separated by a comma.
        probe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), QStringLiteral("v:0"),
                                                 QStringLiteral("-show_entries"), QStringLiteral("packet=pts_time,flags"), QStringLiteral("-read_intervals"),
                                                 QStringLiteral("%+#1"), QStringLiteral("-of"), QStringLiteral("csv=p=0"), _videoDir + QLatin1Char('/') + name});
        QVERIFY(probe.waitForFinished(60000));
        QCOMPARE(probe.exitCode(), 0);
        const QStringList first = QString::fromUtf8(probe.readAllStandardOutput()).trimmed().split(QLatin1Char('\n')).value(0).split(QLatin1Char(','));
        QCOMPARE(first.size(), 2);
        // At 30 frames per second a frame lasts about 33 ms, so 0.05 s leaves room for less than
        // two frames. A recording that kept the running time of the stream would begin much later.
        QVERIFY2(qAbs(first.at(0).toDouble()) < 0.05, qPrintable(name + QLatin1Char(' ') + first.at(0)));
        // K marks a key frame. A file that starts with any other frame cannot show a picture until
        // the next key frame.
        QVERIFY2(first.at(1).startsWith(QLatin1Char('K')), qPrintable(name));
    }
    QCOMPARE(_messages, QStringList());
}

void VideoRecordingTest::failedRecordingTellsTheOperator()
{
    // A source that cannot write (a full disk) reports the failure; the operator reads which file
    // and why, and the subtitle file of that recording ends with it.
    Rig rig;
    rig.manager.startRecording(QStringLiteral("disk"));
    const QString path = _videoDir + QStringLiteral("/disk.mp4");
    // The signal alone opens the subtitle file; the recording flag of the receiver was never set
    // in this test.
    emit rig.primary()->recordingStarted(path);
    QVERIFY(rig.manager.recordingService()->subtitleWriter()->_file.isOpen());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Recording .*disk.mp4.* failed: .*No space left on device")));
    emit rig.primary()->recordingFinished(path, QStringLiteral("No space left on device"));
    // The operator sees only the file name and the reason. The list has one entry, so the failure
    // is told once.
    QCOMPARE(_messages, QStringList{QStringLiteral("Video recording disk.mp4 failed: No space left on device")});
    QVERIFY(!rig.manager.recordingService()->subtitleWriter()->_file.isOpen());
}

void VideoRecordingTest::usbCamera()
{
    // The USB camera records when it runs and does not record yet: the container's Qt Multimedia
    // format and the codec of the setting, its subtitles at the monitor's size, its recorder's
    // flag, its recorder asked to stop; a camera that is not running leaves no stream to record.
    VideoSettings settings;
    settings.recordingFormat()->setRawValue(int(VideoReceiver::Mov));
    settings.uvcRecordingCodec()->setRawValue(QStringLiteral("h264"));
    FakeUsbCamera camera;
    // The service is built directly with the camera as its only source, so a camera that takes no
    // part leaves nothing to record.
    VideoRecordingService service(&settings, nullptr, nullptr, &camera);
    QSignalSpy recordingChanged(&service, &VideoRecordingService::recordingChanged);

    service.startRecording(QStringLiteral("usb"));
    const QString path = _videoDir + QStringLiteral("/usb.mov");
    QCOMPARE(camera.paths, QStringList{path});
    QCOMPARE(camera.formats, QList<QMediaFormat::FileFormat>{QMediaFormat::QuickTime});
    QCOMPARE(camera.codecs, QList<QMediaFormat::VideoCodec>{QMediaFormat::VideoCodec::H264});
    // As with the streams, the request alone does not count as recording.
    QVERIFY(!service.recording());

    // The flag is set before the signal, so that a service that reads the property on hearing the
    // signal finds the new value.
    camera.recorderObject->recording = true;
    emit camera.recordingChanged(true);
    emit camera.recordingStarted(path);
    QVERIFY(service.recording());
    QCOMPARE(recordingChanged.count(), 1);
    QCOMPARE(parseAss(readAll(_videoDir + QStringLiteral("/usb.ass"))).info.value(QStringLiteral("PlayResX")), QStringLiteral("640"));

    // Already recording: the camera takes no part in another start.
    service.startRecording(QStringLiteral("again"));
    QCOMPARE(camera.paths.size(), 1);
    QCOMPARE(_messages, QStringList{QStringLiteral("Unable to record video: no video stream is active.")});

    service.stopRecording();
    // The stop goes to the recorder object and not to the camera, and the fake only counts it. The
    // end is played by hand in the lines that follow.
    QCOMPARE(camera.recorderObject->stops, 1);
    camera.recorderObject->recording = false;
    emit camera.recordingChanged(false);
    emit camera.recordingFinished(path, QString());
    QVERIFY(!service.recording());
    QVERIFY(!service.subtitleWriter()->_file.isOpen());

    _messages.clear();
    camera.running = false;
    service.startRecording();
    QCOMPARE(camera.paths.size(), 1);
    QCOMPARE(_messages, QStringList{QStringLiteral("Unable to record video: no video stream is active.")});
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Recording .* failed:")));
    // The file was never announced as started, and no recording is running. The error is reported
    // all the same, so a camera that fails before its first frame does not fail unnoticed.
    emit camera.recordingFinished(_videoDir + QStringLiteral("/late.mov"), QStringLiteral("The USB camera isn't running"));
    QCOMPARE(_messages.last(), QStringLiteral("Video recording late.mov failed: The USB camera isn't running"));
}

void VideoRecordingTest::prune_data()
{
    // Files: name, size in MB, modification time in seconds relative to the request (negative:
    // before it). The request lies a minute ahead, so that every file here was made before it.
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<int>>("sizesMb");
    QTest::addColumn<QList<int>>("ageS");
    QTest::addColumn<int>("limitMb");
    QTest::addColumn<QStringList>("deleted");
    // The total is 150 MB. Without a.mp4 it is 100, which still reaches the limit, so b.mkv goes
    // as well and 50 MB remain. Subtitle files count towards the total like videos.
    QTest::newRow("150 MB over a 100 MB limit") << QStringList{QStringLiteral("a.mp4"), QStringLiteral("b.mkv"), QStringLiteral("c.ass")}
                                                << QList<int>{50, 50, 50} << QList<int>{-300, -200, -100} << 100
                                                << QStringList{QStringLiteral("a.mp4"), QStringLiteral("b.mkv")};
    // Reaching the limit is enough: 60 + 40 = 100 deletes the older file, while the 99 MB of the
    // next row delete nothing.
    QTest::newRow("exactly the limit deletes the oldest") << QStringList{QStringLiteral("a.mov"), QStringLiteral("b.mp4")} << QList<int>{60, 40}
                                                          << QList<int>{-300, -200} << 100 << QStringList{QStringLiteral("a.mov")};
    QTest::newRow("below the limit") << QStringList{QStringLiteral("a.mov"), QStringLiteral("b.mp4")} << QList<int>{60, 39} << QList<int>{-300, -200}
                                     << 100 << QStringList();
    // The new file alone is far over the limit and still stays, as it may be a recording that has
    // just begun. Only the old one may go.
    QTest::newRow("changed after the request is kept") << QStringList{QStringLiteral("new.mp4"), QStringLiteral("old.mp4")} << QList<int>{500, 10}
                                                       << QList<int>{10, -100} << 5 << QStringList{QStringLiteral("old.mp4")};
    QTest::newRow("modified at the request is kept") << QStringList{QStringLiteral("now.mp4")} << QList<int>{50} << QList<int>{0} << 1
                                                     << QStringList();
    // The two foreign files hold 1000 MB, are the oldest and stand against a limit of 100 MB. If
    // they counted, a.mp4 would be deleted for them. A name must end in a recording suffix, so
    // x.MP4.part is not one.
    QTest::newRow("other files neither count nor go") << QStringList{QStringLiteral("notes.txt"), QStringLiteral("x.MP4.part"), QStringLiteral("a.mp4")}
                                                      << QList<int>{500, 500, 10} << QList<int>{-900, -800, -100} << 100 << QStringList();
    // The cut file is ten bytes long whatever the size column says. It is the oldest and goes
    // first; the 20 MB left are still over 10, so the whole one follows.
    QTest::newRow("truncated recording goes by age") << QStringList{QStringLiteral("cut.mp4"), QStringLiteral("whole.mp4")} << QList<int>{0, 20}
                                                     << QList<int>{-300, -200} << 10
                                                     << QStringList{QStringLiteral("cut.mp4"), QStringLiteral("whole.mp4")};
    // With a limit of 0 even an empty folder reaches it, so pruning ends only when no deletable
    // file is left.
    QTest::newRow("limit 0 clears old files") << QStringList{QStringLiteral("a.ass"), QStringLiteral("b.mp4")} << QList<int>{0, 1}
                                              << QList<int>{-300, -200} << 0 << QStringList{QStringLiteral("a.ass"), QStringLiteral("b.mp4")};
}

void VideoRecordingTest::prune()
{
    QFETCH(QStringList, names);
    QFETCH(QList<int>, sizesMb);
    QFETCH(QList<int>, ageS);
    QFETCH(int, limitMb);
    QFETCH(QStringList, deleted);
    const QDateTime cutoff = QDateTime::currentDateTimeUtc().addSecs(60);
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString path = _videoDir + QLatin1Char('/') + names.at(i);
        if (names.at(i) == QLatin1String("cut.mp4")) {
            // A recording cut off in its header.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The length is given because the data begins with zero bytes. The literal is split
            // after \x18 since the f that follows is a hexadecimal digit and would be read as part
            // of the escape.
            file.write("\0\0\0\x18" "ftypis", 10);
            // The bytes must be written before the time is set. Left in the buffer, they would be
            // written on close and move the modification time to the present.
            QVERIFY(file.flush());
            QVERIFY(file.setFileTime(cutoff.addSecs(ageS.at(i)), QFileDevice::FileModificationTime));
            file.close();
        } else {
            makeFile(path, qint64(sizesMb.at(i)) << 20, cutoff.addSecs(ageS.at(i)));
        }
    }
    // A symbolic link to a big old recording outside the folder is never counted nor deleted.
    makeFile(_dir.filePath(QStringLiteral("elsewhere.mp4")), qint64(1000) << 20, cutoff.addDays(-10));
    // With 1000 MB and an age of ten days, the target would push the rows that expect no deletion
    // over their limit, and it would be the first to go, if links were followed.
    QVERIFY(QFile::link(_dir.filePath(QStringLiteral("elsewhere.mp4")), _videoDir + QStringLiteral("/link.mp4")));

    // The result lists the deleted paths in the order of deletion. It is compared unsorted, so
    // oldest first is part of what is checked.
    QStringList removed = VideoRecordingService::pruneStorage(_videoDir, quint64(limitMb) << 20, cutoff);
    for (QString &path : removed) {
        path = QFileInfo(path).fileName();
    }
    QCOMPARE(removed, deleted);
    QStringList kept = names;
    for (const QString &name : deleted) {
        kept.removeOne(name);
    }
    kept.append(QStringLiteral("link.mp4"));
    kept.sort();
    QCOMPARE(namesIn(_videoDir), kept);
    QVERIFY(QFileInfo::exists(_dir.filePath(QStringLiteral("elsewhere.mp4"))));
}

void VideoRecordingTest::pruneKeepsFilesBornAfterTheRequest()
{
    // Old modification time, but made after the request (copied in with its time kept).
    const QDateTime cutoff = QDateTime::currentDateTimeUtc().addSecs(-60);
    const QString path = _videoDir + QStringLiteral("/copied.mp4");
    makeFile(path, 1 << 20, cutoff.addDays(-1));
    if (!QFileInfo(path).birthTime().isValid()) {
        QSKIP("The file system gives no birth times");
    }
    // With a limit of 0 the file would have to go, so the empty result shows that the birth time
    // protected it.
    QCOMPARE(VideoRecordingService::pruneStorage(_videoDir, 0, cutoff), QStringList());
    QVERIFY(QFileInfo::exists(path));
    // Without a cutoff nothing is protected.
    QCOMPARE(VideoRecordingService::pruneStorage(_videoDir, 0, QDateTime()), QStringList{path});
}

void VideoRecordingTest::storageLimitBeyond32Bits_data()
{
    // Sparse files of several GB: the limit in bytes needs 64 bits.
    QTest::addColumn<int>("limitMb");
    QTest::addColumn<QList<int>>("sizesMb");
    QTest::addColumn<int>("deletedCount");
    // 3000 + 1096 = 4096 MB is exactly 2 to the power of 32 bytes, a number that becomes 0 in 32
    // bits. The older file goes; one MB less, as in the next row, deletes nothing.
    QTest::newRow("4096 MB, at the limit") << 4096 << QList<int>{3000, 1096} << 1;
    QTest::newRow("4096 MB, below") << 4096 << QList<int>{3000, 1095} << 0;
    QTest::newRow("10240 MB, at the limit") << 10240 << QList<int>{6000, 4240} << 1;
    // 100 + 6000 + 4240 = 10340 MB. Without the first file the total is 10240, still at the limit,
    // so the second one is deleted too and 4240 MB remain.
    QTest::newRow("10240 MB, over by two files") << 10240 << QList<int>{100, 6000, 4240} << 2;
}

void VideoRecordingTest::storageLimitBeyond32Bits()
{
    QFETCH(int, limitMb);
    QFETCH(QList<int>, sizesMb);
    QFETCH(int, deletedCount);
    QStringList paths;
    for (qsizetype i = 0; i < sizesMb.size(); ++i) {
        paths.append(_videoDir + QStringLiteral("/old%1.mp4").arg(i));
        // Each file is a minute younger than the one before, so deletion follows the index and the
        // check below can ask for the first deletedCount files.
        makeFile(paths.last(), qint64(sizesMb.at(i)) << 20, QDateTime::currentDateTime().addSecs(-3600 + i * 60));
    }
    // The request comes after every file was made.
    const QDateTime made = QFileInfo(paths.last()).birthTime();
    // Files made at or after the request are kept, so the request must come clearly later than the
    // birth of the last file; 5 ms are allowed for coarse clocks. Without birth times there is
    // nothing to wait for.
    QTRY_VERIFY(!made.isValid() || (QDateTime::currentDateTimeUtc() > made.addMSecs(5)));

    Rig rig;
    rig.settings.enableStorageLimit()->setRawValue(true);
    rig.settings.maxVideoSize()->setRawValue(limitMb);
    rig.manager.startRecording();
    // The deletion runs in the thread pool, so it has to end before the files are checked.
    QThreadPool::globalInstance()->waitForDone();
    for (qsizetype i = 0; i < paths.size(); ++i) {
        QCOMPARE(QFileInfo::exists(paths.at(i)), i >= deletedCount);
    }
    QCOMPARE(rig.primary()->paths.size(), 1);
}

// ---- Overlay ----

void VideoRecordingTest::overlayLine_data()
{
    using Pairs = QList<TelemetryBarValues::LabeledValue>;
    QTest::addColumn<Pairs>("values");
    QTest::addColumn<QString>("text");
    // The no-break space keeps a label, its value and its unit on one line. The separator is made
    // of ordinary spaces, so a long overlay wraps between the items.
    const QString nbsp(QChar(0x00A0));
    QTest::newRow("none") << Pairs{} << QString();
    QTest::newRow("value without units loses its trailing space") << Pairs{{QStringLiteral("Satellites"), QStringLiteral("11 ")}}
                                                                    << QStringLiteral("Satellites:") + nbsp + QStringLiteral("11");
    QTest::newRow("spaces inside items never break, separators do")
        << Pairs{{QStringLiteral("Ground Speed"), QStringLiteral("4.5 m/s")}, {QStringLiteral("Alt"), QStringLiteral("12 m")}}
        << QStringLiteral("Ground Speed: 4.5 m/s").replace(QLatin1Char(' '), nbsp) + QStringLiteral("    ")
               + QStringLiteral("Alt: 12 m").replace(QLatin1Char(' '), nbsp);
}

void VideoRecordingTest::overlayLine()
{
    QFETCH(QList<TelemetryBarValues::LabeledValue>, values);
    QFETCH(QString, text);
    QCOMPARE(VideoTelemetryOverlay::formatLine(values), text);
}

void VideoRecordingTest::overlayFollowsSettingAndVehicle()
{
    // Off: no text. On without a vehicle: still none. With an active vehicle the telemetry bar's
    // values arrive within a tick and become the displayed sink's subtitle; off again clears it.
    Rig rig;
    QVideoSink sink;
    QQuickItem output;
    // A plain item with a property of this name is enough as a video output: the stream finds the
    // sink through the property, and no video element has to be loaded.
    output.setProperty("videoSink", QVariant::fromValue(&sink));
    rig.manager.primaryStream()->registerVideoOutput(&output);
    QSignalSpy changed(&rig.manager, &VideoManager::telemetryOverlayTextChanged);

    rig.settings.showTelemetryOverlay()->setRawValue(false);
    QCOMPARE(rig.manager.telemetryOverlayText(), QString());
    rig.settings.showTelemetryOverlay()->setRawValue(true);
    // Long enough for an update to come if one were going to. The text must stay empty and, as the
    // count below shows, no change may be signalled for an empty text that is still empty.
    QTest::qWait(700);
    QCOMPARE(rig.manager.telemetryOverlayText(), QString());
    QCOMPARE(changed.count(), 0);

    _vehicle = std::make_unique<Vehicle>(nullptr, 1, MAV_COMP_ID_AUTOPILOT1, MAV_AUTOPILOT_GENERIC, MAV_TYPE_QUADROTOR);
    MultiVehicleManager::instance()->setActiveVehicle(_vehicle.get());
    QTRY_VERIFY_WITH_TIMEOUT(!rig.manager.telemetryOverlayText().isEmpty(), 10000);
    const QString text = rig.manager.telemetryOverlayText();
    QVERIFY(text.contains(QChar(0x00A0)));
    // The separator is four ordinary spaces, so after the split no ordinary space may be left in
    // an item. One that is left would be a place where the line could break inside it.
    for (const QString &item : text.split(QStringLiteral("    "))) {
        QVERIFY2(!item.contains(QLatin1Char(' ')), qPrintable(item));
        QVERIFY2(item.contains(QLatin1Char(':')), qPrintable(item));
    }
    QCOMPARE(sink.subtitleText(), text);

    rig.settings.showTelemetryOverlay()->setRawValue(false);
    // Checked without waiting: switching the overlay off has to clear the text and the subtitle of
    // the sink at once, not at the next tick.
    QCOMPARE(rig.manager.telemetryOverlayText(), QString());
    QCOMPARE(sink.subtitleText(), QString());
    // The output and the sink are declared after the rig and are destroyed before it, so they are
    // taken away from the stream while both still exist.
    rig.manager.primaryStream()->registerVideoOutput(nullptr);
}

// The classes with Q_OBJECT are defined in this .cpp, so the moc output has to be included after
// them, at the end.
QTEST_MAIN(VideoRecordingTest)
#include "tst_VideoRecording.moc"
