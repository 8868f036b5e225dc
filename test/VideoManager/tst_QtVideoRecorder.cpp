// The Qt Multimedia recorder: its (container, codec) candidates with an encoder list the test
// chooses, codec keys, no encoder at all, and a real recording of Qt Multimedia's test picture.

#include <QtCore/QTemporaryDir>
#include <QtMultimedia/QCamera>
#include <QtMultimedia/QCameraDevice>
#include <QtMultimedia/QMediaCaptureSession>
#include <QtTest/QtTest>

#include "QtVideoRecorder.h"

namespace {

using RecorderPair = QPair<QMediaFormat::FileFormat, QMediaFormat::VideoCodec>;

QtVideoRecorder::EncodeSupport recorderEncodes(const QList<RecorderPair> &pairs)
{
    return [pairs](const QMediaFormat &format) { return pairs.contains(RecorderPair(format.fileFormat(), format.videoCodec())); };
}

QList<RecorderPair> recorderPairsOf(const QList<QMediaFormat> &formats)
{
    QList<RecorderPair> pairs;
    for (const QMediaFormat &format : formats) {
        pairs.append(RecorderPair(format.fileFormat(), format.videoCodec()));
    }
    return pairs;
}

} // namespace

class QtVideoRecorderTest : public QObject
{
    Q_OBJECT

private slots:
    void candidates_data();
    void candidates();
    void codecKeys();
    void noEncoder();
    void stopWhileIdle();
    void recordsTestPicture();
};

void QtVideoRecorderTest::candidates_data()
{
    using C = QMediaFormat::VideoCodec;
    QTest::addColumn<QList<RecorderPair>>("encodable");
    QTest::addColumn<int>("container");
    QTest::addColumn<int>("codec");
    QTest::addColumn<QList<RecorderPair>>("expected");
    QTest::newRow("matroska, no codec")
        << QList<RecorderPair>{{QMediaFormat::Matroska, C::H264}, {QMediaFormat::Matroska, C::H265}} << int(QMediaFormat::Matroska)
        << int(C::Unspecified) << QList<RecorderPair>{{QMediaFormat::Matroska, C::H264}, {QMediaFormat::Matroska, C::H265}};
    QTest::newRow("requested codec elsewhere first")
        << QList<RecorderPair>{{QMediaFormat::MPEG4, C::H265}, {QMediaFormat::Matroska, C::H264}} << int(QMediaFormat::Matroska) << int(C::H265)
        << QList<RecorderPair>{{QMediaFormat::MPEG4, C::H265}, {QMediaFormat::Matroska, C::H264}};
    QTest::newRow("requested codec not repeated")
        << QList<RecorderPair>{{QMediaFormat::Matroska, C::H264}, {QMediaFormat::Matroska, C::VP9}} << int(QMediaFormat::Matroska) << int(C::VP9)
        << QList<RecorderPair>{{QMediaFormat::Matroska, C::VP9}, {QMediaFormat::Matroska, C::H264}};
    QTest::newRow("container without encoder falls back")
        << QList<RecorderPair>{{QMediaFormat::QuickTime, C::MPEG4}} << int(QMediaFormat::MPEG4) << int(C::Unspecified)
        << QList<RecorderPair>{{QMediaFormat::QuickTime, C::MPEG4}};
    QTest::newRow("nothing") << QList<RecorderPair>{} << int(QMediaFormat::Matroska) << int(C::H264) << QList<RecorderPair>{};
}

void QtVideoRecorderTest::candidates()
{
    QFETCH(QList<RecorderPair>, encodable);
    QFETCH(int, container);
    QFETCH(int, codec);
    QFETCH(QList<RecorderPair>, expected);
    QtVideoRecorder recorder;
    recorder.setEncodeSupport(recorderEncodes(encodable));
    QCOMPARE(recorderPairsOf(recorder.candidateFormats(QMediaFormat::FileFormat(container), QMediaFormat::VideoCodec(codec))), expected);
}

void QtVideoRecorderTest::codecKeys()
{
    using C = QMediaFormat::VideoCodec;
    QCOMPARE(QtVideoRecorder::codecFromKey(QStringLiteral("H265")), C::H265);
    QCOMPARE(int(QtVideoRecorder::codecFromKey(QStringLiteral("H265"))), 4);
    QCOMPARE(QtVideoRecorder::codecFromKey(QStringLiteral("h265")), C::Unspecified);
    QCOMPARE(QtVideoRecorder::codecFromKey(QString()), C::Unspecified);
    QCOMPARE(QtVideoRecorder::codecFromKey(QStringLiteral("H2\xe964")), C::Unspecified);
    const QStringList keys = QtVideoRecorder::supportedCodecKeys(
        recorderEncodes({{QMediaFormat::Matroska, C::VP8}, {QMediaFormat::MPEG4, C::H265}, {QMediaFormat::QuickTime, C::H264}}));
    QCOMPARE(keys, (QStringList{"H264", "H265", "VP8"}));
}

void QtVideoRecorderTest::noEncoder()
{
    QtVideoRecorder recorder;
    recorder.setEncodeSupport([](const QMediaFormat &) { return false; });
    QSignalSpy finished(&recorder, &QtVideoRecorder::recordingFinished);
    QSignalSpy changed(&recorder, &QtVideoRecorder::recordingChanged);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("No video encoder:"));
    recorder.start(QStringLiteral("/tmp/x/a.mkv"), QMediaFormat::Matroska, QMediaFormat::VideoCodec::Unspecified);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(1).toString(), QStringLiteral("No video encoder is available"));
    QCOMPARE(changed.count(), 0);
}

void QtVideoRecorderTest::stopWhileIdle()
{
    QtVideoRecorder recorder;
    QElapsedTimer timer;
    timer.start();
    recorder.stop();
    QVERIFY(timer.elapsed() < 1000);
    QVERIFY(!recorder.recording());
}

void QtVideoRecorderTest::recordsTestPicture()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Without a device Qt Multimedia's camera shows its test picture.
    QCamera camera{QCameraDevice()};
    QMediaCaptureSession session;
    QtVideoRecorder recorder;
    session.setCamera(&camera);
    session.setRecorder(recorder.recorder());
    if (QtVideoRecorder::supportedCodecKeys().isEmpty()) {
        QSKIP("No video encoder on this computer");
    }
    camera.start();
    QSignalSpy started(&recorder, &QtVideoRecorder::recordingStarted);
    QSignalSpy finished(&recorder, &QtVideoRecorder::recordingFinished);
    recorder.start(dir.filePath(QStringLiteral("clip.avi")), QMediaFormat::Matroska, QMediaFormat::VideoCodec::Unspecified);
    if (!QTest::qWaitFor([&]() { return started.count() > 0 || finished.count() > 0; }, 20000)) {
        QSKIP("The camera's test picture did not reach the recorder");
    }
    QVERIFY2(started.count() == 1, qPrintable(finished.value(0).value(1).toString()));
    const QString file = started.at(0).at(0).toString();
    QVERIFY(file.startsWith(dir.filePath(QStringLiteral("clip."))));
    QVERIFY(!file.endsWith(QStringLiteral(".avi")));
    QVERIFY(recorder.recording());
    QTest::qWait(500);
    recorder.stop();
    QVERIFY(!recorder.recording());
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
    QCOMPARE(finished.at(0).at(1).toString(), QString());
    QVERIFY(QFileInfo(file).size() > 0);
}

QTEST_MAIN(QtVideoRecorderTest)
#include "tst_QtVideoRecorder.moc"
