// The video QML module: its format library's rules as data tables, every type created without a
// warning, the video view's fit, and the settings groups following the back end's capabilities.

#include "../Vehicle/VehicleTestSupport.h"
#include "ColoredSvgImageProvider.h"
#include "SettingsFact.h"
#include "SettingsManager.h"
#include "VideoManager.h"
#include "VideoSettings.h"
#include "VideoStreamController.h"

#include <QtCore/QFile>
#include <QtQml/QJSEngine>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QtTest>

#include <memory>

class tst_VideoQmlModule : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void fitMaths_data();
    void fitMaths();
    void bitrateAndDurationTexts_data();
    void bitrateAndDurationTexts();
    void pinchSendsOneStepPerUpdate_data();
    void pinchSendsOneStepPerUpdate();
    void thermalPictureInPictureBox_data();
    void thermalPictureInPictureBox();

    void everyTypeLoadsWithoutWarnings_data();
    void everyTypeLoadsWithoutWarnings();
    void videoViewFitsTheStream_data();
    void videoViewFitsTheStream();
    void settingsGroupsFollowCapabilities_data();
    void settingsGroupsFollowCapabilities();
    void usbFormatNotOfferedShowsAuto();
    void streamOutputRegistersAgainInAnotherWindow();

private:
    // The format library evaluated as plain script: its one QML directive line is dropped.
    QJSValue _library();
    std::unique_ptr<QObject> _create(const QByteArray &qml);
    static QObject *_findByName(QObject *root, const QString &name);
    void _setCapabilities(bool streamTuning, bool pipelineControl, bool gpuVideoPath);

    QJSEngine _scriptEngine;
    QJSValue _libraryObject;
    std::unique_ptr<QQuickWindow> _window;
    std::unique_ptr<QQmlEngine> _engine;
    QList<QQmlError> _warnings;
};

void tst_VideoQmlModule::initTestCase()
{
    VehicleTestSupport::initApplication("tst_VideoQmlModule");
    VideoManager *manager = VideoManager::instance();
    manager->startVideoBackendInit();
    QTRY_VERIFY_WITH_TIMEOUT(manager->backendInitState() != VideoManager::BackendInitState::Initializing, 120000);
    _window = std::make_unique<QQuickWindow>();
    manager->init(_window.get());
    _engine = std::make_unique<QQmlEngine>();
    _engine->addImportPath(QStringLiteral("qrc:/qml"));
    _engine->addImageProvider(QStringLiteral("coloredsvg"), new ColoredSvgImageProvider());
    connect(_engine.get(), &QQmlEngine::warnings, this, [this](const QList<QQmlError> &warnings) { _warnings += warnings; });
}

void tst_VideoQmlModule::cleanupTestCase()
{
    VideoManager::instance()->cleanup();
    _engine.reset();
    _window.reset();
}

void tst_VideoQmlModule::init()
{
    _warnings.clear();
    _setCapabilities(true, true, true);
    VideoSettings *video = SettingsManager::instance()->videoSettings();
    video->videoSource()->setRawValue(VideoSettings::disabledVideoSource());
    video->videoBackend()->setRawValue(VideoSettings::VideoBackendGStreamer);
    video->lowLatencyMode()->setRawValue(false);
    video->videoFit()->setRawValue(VideoSettings::VideoFitHeight);
}

QJSValue tst_VideoQmlModule::_library()
{
    if (_libraryObject.isObject()) {
        return _libraryObject;
    }
    QFile file(QStringLiteral(":/qml/Aerivon/VideoManager/VideoStreamFormat.js"));
    if (!file.open(QIODevice::ReadOnly)) {
        return QJSValue();
    }
    QString source = QString::fromUtf8(file.readAll());
    source.remove(QRegularExpression(QStringLiteral("^\\.pragma[^\\n]*"), QRegularExpression::MultilineOption));
    // Evaluated at the top level, the library's declarations become members of the global object.
    const QJSValue result = _scriptEngine.evaluate(source, file.fileName());
    if (result.isError()) {
        qWarning() << result.toString();
        return QJSValue();
    }
    _libraryObject = _scriptEngine.globalObject();
    return _libraryObject;
}

std::unique_ptr<QObject> tst_VideoQmlModule::_create(const QByteArray &qml)
{
    QQmlComponent component(_engine.get());
    component.setData(qml, QUrl(QStringLiteral("qrc:/tst_VideoQmlModule/Test.qml")));
    std::unique_ptr<QObject> object(component.create());
    if (!object) {
        qWarning() << component.errorString();
        return nullptr;
    }
    if (auto *item = qobject_cast<QQuickItem *>(object.get())) {
        item->setParentItem(_window->contentItem());
    }
    return object;
}

QObject *tst_VideoQmlModule::_findByName(QObject *root, const QString &name)
{
    if (!root) {
        return nullptr;
    }
    if (root->objectName() == name) {
        return root;
    }
    if (QObject *child = root->findChild<QObject *>(name)) {
        return child;
    }
    if (auto *item = qobject_cast<QQuickItem *>(root)) {
        for (QQuickItem *child : item->childItems()) {
            if (QObject *found = _findByName(child, name)) {
                return found;
            }
        }
    }
    return nullptr;
}

// What the back end's capabilities decide: which settings the operator is offered.
void tst_VideoQmlModule::_setCapabilities(bool streamTuning, bool pipelineControl, bool gpuVideoPath)
{
    VideoSettings *video = SettingsManager::instance()->videoSettings();
    for (SettingsFact *fact : {video->lowLatencyMode(), video->rtspAutoReconnect(), video->rtspTimeout()}) {
        fact->setUserVisible(streamTuning);
    }
    for (SettingsFact *fact : {video->videoBackend(), video->forceVideoDecoder(), video->rtpJitterLatencyMs()}) {
        fact->setUserVisible(pipelineControl);
    }
    video->forceCpuVideoPath()->setUserVisible(gpuVideoPath);
}

void tst_VideoQmlModule::fitMaths_data()
{
    QTest::addColumn<double>("viewWidth");
    QTest::addColumn<double>("viewHeight");
    QTest::addColumn<double>("ar");
    QTest::addColumn<int>("fit");
    QTest::addColumn<double>("videoWidth");
    QTest::addColumn<double>("videoHeight");
    QTest::addColumn<bool>("crops");

    const double wide = 16.0 / 9.0;
    // 16:9 video in a 4:3 view.
    QTest::newRow("no crop, 16:9 in 4:3") << 800.0 << 600.0 << wide << 3 << 800.0 << 450.0 << false;
    QTest::newRow("fill, 16:9 in 4:3") << 800.0 << 600.0 << wide << 2 << 600.0 * wide << 600.0 << true;
    QTest::newRow("fit width, 16:9 in 4:3") << 800.0 << 600.0 << wide << 0 << 800.0 << 450.0 << false;
    QTest::newRow("fit height, 16:9 in 4:3") << 800.0 << 600.0 << wide << 1 << 600.0 * wide << 600.0 << true;
    // 4:3 video in a 16:9 view.
    QTest::newRow("no crop, 4:3 in 16:9") << 1600.0 << 900.0 << 4.0 / 3.0 << 3 << 1200.0 << 900.0 << false;
    QTest::newRow("fill, 4:3 in 16:9") << 1600.0 << 900.0 << 4.0 / 3.0 << 2 << 1600.0 << 1200.0 << true;
    QTest::newRow("fit width, 4:3 in 16:9") << 1600.0 << 900.0 << 4.0 / 3.0 << 0 << 1600.0 << 1200.0 << true;
    QTest::newRow("fit height, 4:3 in 16:9") << 1600.0 << 900.0 << 4.0 / 3.0 << 1 << 1200.0 << 900.0 << false;
    // A USB camera before its first frame: the grid spans the whole view.
    QTest::newRow("unknown ratio, no crop") << 800.0 << 600.0 << 0.0 << 3 << 800.0 << 600.0 << false;
    QTest::newRow("unknown ratio, fit height") << 800.0 << 600.0 << 0.0 << 1 << 800.0 << 600.0 << false;
    QTest::newRow("unknown ratio, fill still crops") << 800.0 << 600.0 << 0.0 << 2 << 800.0 << 600.0 << true;
    // Same ratio: nothing to fit.
    QTest::newRow("equal ratio, fill") << 1600.0 << 900.0 << wide << 2 << 1600.0 << 900.0 << true;
    QTest::newRow("equal ratio, no crop") << 1600.0 << 900.0 << wide << 3 << 1600.0 << 900.0 << false;
    // A view not laid out yet.
    QTest::newRow("empty view") << 0.0 << 0.0 << wide << 3 << 0.0 << 0.0 << false;
}

void tst_VideoQmlModule::fitMaths()
{
    QFETCH(double, viewWidth);
    QFETCH(double, viewHeight);
    QFETCH(double, ar);
    QFETCH(int, fit);
    QFETCH(double, videoWidth);
    QFETCH(double, videoHeight);
    QFETCH(bool, crops);
    QJSValue library = _library();
    QVERIFY(library.isObject());
    const QJSValueList args{viewWidth, viewHeight, ar, fit};
    const QJSValue width = library.property(QStringLiteral("fittedWidth")).call(args);
    const QJSValue height = library.property(QStringLiteral("fittedHeight")).call(args);
    QVERIFY2(!width.isError() && !height.isError(), qPrintable(width.toString() + height.toString()));
    QVERIFY2(qAbs(width.toNumber() - videoWidth) < 0.01, qPrintable(QString::number(width.toNumber())));
    QVERIFY2(qAbs(height.toNumber() - videoHeight) < 0.01, qPrintable(QString::number(height.toNumber())));
    QCOMPARE(library.property(QStringLiteral("fitCrops")).call(args).toBool(), crops);
}

void tst_VideoQmlModule::bitrateAndDurationTexts_data()
{
    QTest::addColumn<QString>("function");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("bitrate below a megabit rounds up to 1000 kbit/s") << "bitrateText" << 999.6 << "1000 kbit/s";
    QTest::newRow("bitrate of one megabit") << "bitrateText" << 1000.0 << "1.0 Mbit/s";
    QTest::newRow("bitrate of 12.34 megabit") << "bitrateText" << 12340.0 << "12.3 Mbit/s";
    QTest::newRow("bitrate of 850.4 kbit") << "bitrateText" << 850.4 << "850 kbit/s";
    QTest::newRow("bitrate zero") << "bitrateText" << 0.0 << "0 kbit/s";
    QTest::newRow("duration with hours") << "durationText" << 3723000.0 << "1:02:03";
    QTest::newRow("duration under a minute") << "durationText" << 59000.0 << "0:59";
    QTest::newRow("duration rounds seconds down") << "durationText" << 61999.0 << "1:01";
    QTest::newRow("duration of exactly an hour") << "durationText" << 3600000.0 << "1:00:00";
    QTest::newRow("duration of 59:59") << "durationText" << 3599999.0 << "59:59";
    QTest::newRow("duration zero") << "durationText" << 0.0 << "0:00";
    QTest::newRow("duration past ten hours") << "durationText" << 36005000.0 << "10:00:05";
    QTest::newRow("duration not measured (-1)") << "durationText" << -1.0 << "0:00";
    QTest::newRow("jitter of 3.24 ms") << "jitterText" << 3.24 << "3.2 ms";
    QTest::newRow("jitter zero") << "jitterText" << 0.0 << "0.0 ms";
    QTest::newRow("jitter not measured (-1)") << "jitterText" << -1.0 << "--";
    QTest::newRow("jitter not a number") << "jitterText" << qQNaN() << "--";
}

void tst_VideoQmlModule::bitrateAndDurationTexts()
{
    QFETCH(QString, function);
    QFETCH(double, value);
    QFETCH(QString, text);
    QJSValue library = _library();
    QVERIFY(library.isObject());
    QCOMPARE(library.property(function).call({value}).toString(), text);
}

void tst_VideoQmlModule::pinchSendsOneStepPerUpdate_data()
{
    QTest::addColumn<double>("stepScale");
    QTest::addColumn<QList<double>>("scales");
    QTest::addColumn<QList<int>>("steps");

    // A pinch to 1.6 (target 2) sends two steps over two updates; back to 1.0 sends two the other way.
    QTest::newRow("out to 1.6 and back") << 1.25 << QList<double>{1.6, 1.6, 1.6, 1.0, 1.0, 1.0} << QList<int>{1, 1, 0, -1, -1, 0};
    QTest::newRow("gentle pinch in") << 1.25 << QList<double>{1.05, 1.1, 1.2, 1.3} << QList<int>{0, 0, 1, 0};
    QTest::newRow("pinch together") << 1.25 << QList<double>{0.9, 0.75, 0.64, 0.64} << QList<int>{0, -1, -1, 0};
    QTest::newRow("same scale per step either way") << 2.0 << QList<double>{2.0, 1.0, 0.5} << QList<int>{1, -1, -1};
    QTest::newRow("a bad step scale sends nothing") << 1.0 << QList<double>{3.0, 0.2} << QList<int>{0, 0};
}

void tst_VideoQmlModule::pinchSendsOneStepPerUpdate()
{
    QFETCH(double, stepScale);
    QFETCH(QList<double>, scales);
    QFETCH(QList<int>, steps);
    QJSValue library = _library();
    QVERIFY(library.isObject());
    int sent = 0;
    QList<int> sentSteps;
    for (const double scale : std::as_const(scales)) {
        const int target = library.property(QStringLiteral("pinchTarget")).call({scale, stepScale}).toInt();
        const int step = library.property(QStringLiteral("pinchStep")).call({target, sent}).toInt();
        sent += step;
        sentSteps << step;
    }
    QCOMPARE(sentSteps, steps);
}

void tst_VideoQmlModule::thermalPictureInPictureBox_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("hasCamera");
    QTest::addColumn<double>("ar");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<bool>("pip");

    // Parent 1000 x 600, default font 20 px high and 10 px wide.
    QTest::newRow("full, wide video") << 2 << true << 16.0 / 9.0 << 1000.0 << 562.5 << false;
    QTest::newRow("full, 4:3 video") << 2 << true << 4.0 / 3.0 << 800.0 << 600.0 << false;
    QTest::newRow("blend") << 1 << true << 4.0 / 3.0 << 680.0 << 510.0 << false;
    // Picture in picture: 12 font heights high, the width less the 120 px left margin.
    QTest::newRow("pip, 4:3 video") << 3 << true << 4.0 / 3.0 << 320.0 << 240.0 << true;
    QTest::newRow("pip, very wide video") << 3 << true << 8.0 << 880.0 << 110.0 << true;
    QTest::newRow("no camera") << 3 << false << 4.0 / 3.0 << 0.0 << 0.0 << false;
    QTest::newRow("no aspect ratio") << 2 << true << 0.0 << 0.0 << 0.0 << false;
}

void tst_VideoQmlModule::thermalPictureInPictureBox()
{
    QFETCH(int, mode);
    QFETCH(bool, hasCamera);
    QFETCH(double, ar);
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(bool, pip);
    QJSValue library = _library();
    QVERIFY(library.isObject());
    const QJSValue box = library.property(QStringLiteral("thermalBox")).call({mode, hasCamera, 1000.0, 600.0, ar, 20.0, 10.0});
    QVERIFY2(!box.isError(), qPrintable(box.toString()));
    QVERIFY2(qAbs(box.property(QStringLiteral("width")).toNumber() - width) < 0.01, qPrintable(box.property(QStringLiteral("width")).toString()));
    QVERIFY2(qAbs(box.property(QStringLiteral("height")).toNumber() - height) < 0.01, qPrintable(box.property(QStringLiteral("height")).toString()));
    QCOMPARE(box.property(QStringLiteral("pip")).toBool(), pip);
    // A parent narrower than the margin leaves no room rather than a negative width.
    const QJSValue narrow = library.property(QStringLiteral("thermalBox")).call({3, true, 100.0, 600.0, 4.0 / 3.0, 20.0, 10.0});
    QCOMPARE(narrow.property(QStringLiteral("width")).toNumber(), 0.0);
}

void tst_VideoQmlModule::everyTypeLoadsWithoutWarnings_data()
{
    QTest::addColumn<QByteArray>("qml");
    const QByteArray header = "import QtQuick\nimport MOX\nimport Aerivon.VideoManager\n";
    const auto row = [&](const char *name, const QByteArray &body) { QTest::newRow(name) << (header + body); };
    // A camera stand-in with the properties the views read.
    const QByteArray camera = "QtObject { property int thermalMode: 3; property real thermalOpacity: 40; property bool hasZoom: true; "
                              "property int steps: 0; function stepZoom(d) { steps += d } }";
    row("CameraPinchZoom", "CameraPinchZoom { width: 100; height: 100; camera: " + camera + " }");
    row("NoVideoPlaceholder", "NoVideoPlaceholder { width: 320; height: 240 }");
    row("ThermalVideoOverlay", "Item { width: 640; height: 480; ThermalVideoOverlay { camera: " + camera + " } }");
    row("UVCCameraFormatComboBox", "UVCCameraFormatComboBox { }");
    row("UVCControlSlider", "UVCControlSlider { setting: Aerivon.settingsManager.videoSettings.uvcZoom }");
    row("UVCRecordingCodecComboBox", "UVCRecordingCodecComboBox { }");
    row("UVCStatsGroup", "UVCStatsGroup { monitor: null }");
    row("UVCVideoOutput", "UVCVideoOutput { width: 320; height: 240 }");
    row("VideoDecodingSettingsGroup", "VideoDecodingSettingsGroup { }");
    row("VideoDisplaySettingsGroup", "VideoDisplaySettingsGroup { }");
    row("VideoGridLines", "VideoGridLines { width: 300; height: 300 }");
    row("VideoStatusLabel", "VideoStatusLabel { text: \"WAITING\" }");
    row("VideoStreamFormat", "QtObject { property string text: VideoStreamFormat.durationText(3723000) + VideoStreamFormat.bitrateText(1000) }");
    row("VideoStreamOutput", "VideoStreamOutput { width: 320; height: 240; stream: Aerivon.videoManager.primaryStream }");
    row("VideoStreamPaintedOutput", "VideoStreamPaintedOutput { width: 320; height: 240; stream: Aerivon.videoManager.primaryStream }");
    row("VideoStreamSettingsGroup", "VideoStreamSettingsGroup { }");
    row("VideoStreamStatsGroup", "VideoStreamStatsGroup { stream: Aerivon.videoManager.primaryStream }");
    row("VideoView", "VideoView { width: 640; height: 480 }");
    row("VideoView with a thermal camera", "VideoView { width: 640; height: 480; camera: " + camera + " }");
}

void tst_VideoQmlModule::everyTypeLoadsWithoutWarnings()
{
    QFETCH(QByteArray, qml);
    std::unique_ptr<QObject> object = _create(qml);
    QVERIFY(object);
    _window->resize(800, 600);
    QCoreApplication::processEvents();
    // Switching the source and fit exercises the bindings that read the stream and settings.
    VideoSettings *video = SettingsManager::instance()->videoSettings();
    video->udpUrl()->setRawValue(QStringLiteral("127.0.0.1:%1").arg(VehicleTestSupport::freeUdpPort()));
    video->videoSource()->setRawValue(VideoSettings::udp264VideoSource());
    video->videoFit()->setRawValue(VideoSettings::VideoFitFill);
    video->gridLines()->setRawValue(true);
    QCoreApplication::processEvents();
    video->videoSource()->setRawValue(VideoSettings::disabledVideoSource());
    video->gridLines()->setRawValue(false);
    QCoreApplication::processEvents();
    object.reset();
    QCoreApplication::processEvents();
    QString text;
    for (const QQmlError &warning : std::as_const(_warnings)) {
        text += warning.toString() + QLatin1Char('\n');
    }
    QVERIFY2(_warnings.isEmpty(), qPrintable(text));
}

void tst_VideoQmlModule::videoViewFitsTheStream_data()
{
    QTest::addColumn<int>("fit");
    QTest::addColumn<bool>("widthIsView");
    QTest::addColumn<bool>("heightIsView");
    QTest::addColumn<int>("fillMode");

    // The stream's ratio (16:9 from the setting until a frame arrives) in a 4:3 view.
    QTest::newRow("no crop") << int(VideoSettings::VideoFitNoCrop) << true << false << 1; // PreserveAspectFit
    QTest::newRow("fill") << int(VideoSettings::VideoFitFill) << false << true << 2;      // PreserveAspectCrop
    QTest::newRow("fit width") << int(VideoSettings::VideoFitWidth) << true << false << 1;
    QTest::newRow("fit height") << int(VideoSettings::VideoFitHeight) << false << true << 2;
}

void tst_VideoQmlModule::videoViewFitsTheStream()
{
    QFETCH(int, fit);
    QFETCH(bool, widthIsView);
    QFETCH(bool, heightIsView);
    QFETCH(int, fillMode);
    SettingsManager::instance()->videoSettings()->videoFit()->setRawValue(fit);
    const double ar = VideoManager::instance()->aspectRatio();
    QVERIFY(ar > 4.0 / 3.0);
    std::unique_ptr<QObject> view = _create("import QtQuick\nimport Aerivon.VideoManager\nVideoView { width: 800; height: 600 }");
    QVERIFY(view);
    const double videoWidth = view->property("videoWidth").toDouble();
    const double videoHeight = view->property("videoHeight").toDouble();
    QCOMPARE(videoWidth, widthIsView ? 800.0 : 600.0 * ar);
    QCOMPARE(videoHeight, heightIsView ? 600.0 : 800.0 / ar);
    QObject *output = _findByName(view.get(), QStringLiteral("videoViewStreamOutput"));
    QVERIFY(output);
    QCOMPARE(output->property("fillMode").toInt(), fillMode);
    // The grid follows the fitted size and shows only while the setting is on.
    auto *area = qobject_cast<QQuickItem *>(_findByName(view.get(), QStringLiteral("videoViewFittedArea")));
    QVERIFY(area);
    QCOMPARE(area->width(), videoWidth);
    QCOMPARE(area->height(), videoHeight);
    auto *grid = qobject_cast<QQuickItem *>(_findByName(view.get(), QStringLiteral("videoViewGridLines")));
    QVERIFY(grid && !grid->isVisible());
    SettingsManager::instance()->videoSettings()->gridLines()->setRawValue(true);
    QVERIFY(grid->isVisible());
    SettingsManager::instance()->videoSettings()->gridLines()->setRawValue(false);
    // No stream: the placeholder tells the operator it waits.
    QObject *label = _findByName(view.get(), QStringLiteral("noVideoStatusLabel"));
    QVERIFY(label);
    QCOMPARE(label->property("text").toString(), QStringLiteral("WAITING FOR VIDEO"));
    QVERIFY(!_findByName(view.get(), QStringLiteral("videoLostLabel"))->property("visible").toBool());
    QVERIFY(!_findByName(view.get(), QStringLiteral("videoViewThermal"))->property("visible").toBool());
    // A hidden thermal overlay holds no video output (each one sets up a video context of its
    // own on the render thread).
    QVERIFY(!_findByName(view.get(), QStringLiteral("thermalVideoOutput")));
}

void tst_VideoQmlModule::settingsGroupsFollowCapabilities_data()
{
    QTest::addColumn<bool>("streamTuning");
    QTest::addColumn<bool>("pipelineControl");
    QTest::addColumn<bool>("gpuVideoPath");
    QTest::addColumn<int>("backend");
    QTest::addColumn<bool>("lowLatency");
    // Expected: the stream group, its two rows, the decoding group and its three rows.
    QTest::addColumn<QList<bool>>("shown");

    using L = QList<bool>;
    QTest::newRow("GStreamer, everything offered") << true << true << true << 0 << false << L{true, true, true, true, true, true, true};
    QTest::newRow("low latency hides the jitter latency") << true << true << true << 0 << true << L{true, true, false, true, true, true, true};
    QTest::newRow("Qt Multimedia: no jitter, decoder or CPU path") << true << true << true << 1 << false
                                                                   << L{true, true, false, true, true, false, false};
    QTest::newRow("no stream tuning") << false << true << true << 0 << false << L{true, false, true, true, true, true, true};
    QTest::newRow("no pipeline control") << true << false << true << 0 << false << L{true, true, false, true, false, false, true};
    QTest::newRow("no GPU path") << true << true << false << 0 << false << L{true, true, true, true, true, true, false};
    QTest::newRow("a back end with no controls") << false << false << false << 0 << false << L{false, false, false, false, false, false, false};
}

void tst_VideoQmlModule::settingsGroupsFollowCapabilities()
{
    QFETCH(bool, streamTuning);
    QFETCH(bool, pipelineControl);
    QFETCH(bool, gpuVideoPath);
    QFETCH(int, backend);
    QFETCH(bool, lowLatency);
    QFETCH(QList<bool>, shown);

    // The back end decides the settings' visibility when they are made; the groups are made after.
    _setCapabilities(streamTuning, pipelineControl, gpuVideoPath);
    VideoSettings *video = SettingsManager::instance()->videoSettings();
    video->videoBackend()->setRawValue(backend);
    video->lowLatencyMode()->setRawValue(lowLatency);
    video->udpUrl()->setRawValue(QStringLiteral("127.0.0.1:%1").arg(VehicleTestSupport::freeUdpPort()));
    video->videoSource()->setRawValue(VideoSettings::udp264VideoSource());
    QTRY_VERIFY(VideoManager::instance()->isStreamSource());

    std::unique_ptr<QObject> page = _create("import QtQuick\nimport QtQuick.Layouts\nimport Aerivon.VideoManager\n"
                                            "ColumnLayout { width: 600\n"
                                            "  VideoStreamSettingsGroup { objectName: \"streamGroup\" }\n"
                                            "  VideoDecodingSettingsGroup { objectName: \"decodingGroup\" }\n"
                                            "  VideoDisplaySettingsGroup { objectName: \"displayGroup\" } }");
    QVERIFY(page);
    const QStringList names{QStringLiteral("streamGroup"), QStringLiteral("videoLowLatencyMode"), QStringLiteral("videoRtpJitterLatency"),
                            QStringLiteral("decodingGroup"), QStringLiteral("videoBackend"), QStringLiteral("videoDecoderPriority"),
                            QStringLiteral("videoForceCpuPath")};
    for (int i = 0; i < names.size(); ++i) {
        auto *item = qobject_cast<QQuickItem *>(_findByName(page.get(), names.at(i)));
        QVERIFY2(item, qPrintable(names.at(i)));
        QVERIFY2(item->isVisible() == shown.at(i), qPrintable(names.at(i)));
    }
    // The display group has nothing to do with the back end.
    QVERIFY(qobject_cast<QQuickItem *>(_findByName(page.get(), QStringLiteral("displayGroup")))->isVisible());

    // Without a stream source there is no stream to tune.
    video->videoSource()->setRawValue(VideoSettings::disabledVideoSource());
    QTRY_VERIFY(!VideoManager::instance()->isStreamSource());
    QVERIFY(!qobject_cast<QQuickItem *>(_findByName(page.get(), QStringLiteral("streamGroup")))->isVisible());
    QVERIFY(_warnings.isEmpty());
}

void tst_VideoQmlModule::usbFormatNotOfferedShowsAuto()
{
    // No USB camera controller in this build: whatever is stored, "Auto" is the one choice.
    VideoSettings *video = SettingsManager::instance()->videoSettings();
    video->uvcCameraFormat()->setRawValue(QStringLiteral("1920x1080 30fps MJPEG"));
    std::unique_ptr<QObject> box = _create("import QtQuick\nimport Aerivon.VideoManager\nUVCCameraFormatComboBox { }");
    QVERIFY(box);
    QCOMPARE(box->property("currentIndex").toInt(), 0);
    QCOMPARE(box->property("currentText").toString(), QStringLiteral("Auto"));
    QCOMPARE(box->property("label").toString(), video->uvcCameraFormat()->label());
    // Choosing "Auto" stores the empty text.
    QVERIFY(QMetaObject::invokeMethod(box.get(), "activated", Q_ARG(int, 0)));
    QCOMPARE(video->uvcCameraFormat()->rawValue().toString(), QString());
    QVERIFY(_warnings.isEmpty());
}

void tst_VideoQmlModule::streamOutputRegistersAgainInAnotherWindow()
{
    VideoStreamController *stream = VideoManager::instance()->primaryStream();
    std::unique_ptr<QObject> holder = _create("import QtQuick\nimport MOX\nimport Aerivon.VideoManager\n"
                                              "Item { width: 320; height: 240\n"
                                              "  VideoStreamOutput { objectName: \"first\"; anchors.fill: parent; stream: Aerivon.videoManager.primaryStream } }");
    QVERIFY(holder);
    QObject *first = _findByName(holder.get(), QStringLiteral("first"));
    QVERIFY(first);
    QCOMPARE(static_cast<QObject *>(stream->videoOutput()), first);

    // Another output takes the stream over ...
    std::unique_ptr<QObject> second = _create("import QtQuick\nimport MOX\nimport Aerivon.VideoManager\n"
                                              "VideoStreamOutput { width: 320; height: 240; stream: Aerivon.videoManager.primaryStream }");
    QVERIFY(second);
    QCOMPARE(static_cast<QObject *>(stream->videoOutput()), second.get());

    // ... until the first one is popped out into a window of its own.
    QQuickWindow popOut;
    qobject_cast<QQuickItem *>(holder.get())->setParentItem(popOut.contentItem());
    QTRY_COMPARE(static_cast<QObject *>(stream->videoOutput()), first);

    // A destroyed output lets go of the stream.
    holder.reset();
    QVERIFY(stream->videoOutput() != first);
    second.reset();
    QVERIFY(!stream->videoOutput());
    QVERIFY(_warnings.isEmpty());
}

QTEST_MAIN(tst_VideoQmlModule)

#include "tst_VideoQmlModule.moc"
