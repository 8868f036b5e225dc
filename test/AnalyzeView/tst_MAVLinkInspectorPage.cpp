// The MAVLink inspector page on a real X display, fed by the scripted vehicle on UDP loopback:
// the message list, the detail pane with vehicle text shown as plain text, and a field charted
// with a click, drawn live by the chart. Starts itself again under xvfb-run; pictures in
// <build>/screenshots/inspector.

#include "ColoredSvgImageProvider.h"
#include "MAVLinkChartController.h"
#include "ScreenshotTestSupport.h"
#include "ScriptedVehicleCommands.h"
#include "ScriptedVehicleInspectorStreams.h"
#include "ScriptedVehicleMessages.h"
#include "../Vehicle/VehicleTestSupport.h"
#include "../UI/MainWindowTestSupport.h"

#include <QtCharts/QXYSeries>
#include <QtCore/QDir>
#include <QtQml/QQmlApplicationEngine>
#include <QtGui/QStyleHints>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

namespace {

const QByteArray kPageHarness = R"(
import QtQuick
import QtQuick.Window
Window {
    width: 1400
    height: 950
    visible: true
    color: "#222222"
    Loader {
        objectName: "pageLoader"
        anchors.fill: parent
        source: "qrc:/qml/Aerivon/AnalyzeView/MAVLinkInspector/MAVLinkInspectorPage.qml"
    }
}
)";

// An analyze page whose header grows after it was laid out, as the inspector's does when a second
// system or component brings its choice boxes.
const QByteArray kGrowingHeaderHarness = R"(
import QtQuick
import QtQuick.Window
import QtQuick.Layouts
import Aerivon.AnalyzeView
Window {
    width: 900
    height: 600
    visible: true
    Item {
        anchors.fill: parent
        AnalyzePage {
            headerComponent: Component {
                RowLayout {
                    width: parent ? parent.width : implicitWidth
                    Rectangle { objectName: "growingHeaderPart"; implicitWidth: 40; implicitHeight: 20 }
                }
            }
            pageComponent: Component {
                Rectangle { objectName: "growingHeaderBody"; width: 200; height: 100 }
            }
        }
    }
}
)";

using MainWindowTestSupport::findVisibleItem;

} // namespace

class tst_MAVLinkInspectorPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void chartsAFieldLive();
    void bodyStaysBelowAGrowingHeader();

private:
    /// Clicks the centre of the visible item of that name, found after a layout that just changed
    /// has settled (the message list rebuilds its buttons as new messages arrive). False when no
    /// such item is shown then.
    static bool _click(QQuickWindow *window, const QString &objectName);
    /// Clicks a check box where a user sees it: the centre of its square indicator.
    static bool _clickBox(QQuickWindow *window, const QString &objectName);
    /// Clicks the message's button until the detail pane shows it: a message that arrives for the
    /// first time may move the buttons between finding one and clicking it.
    static bool _select(QQuickWindow *window, const QString &name);
    VehicleTestSupport::LinkedVehicle _linked;
};

void tst_MAVLinkInspectorPage::initTestCase()
{
    QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"), "the test runs under a virtual X server (xvfb-run)");
    VehicleTestSupport::initApplication("tst_MAVLinkInspectorPage");
}

void tst_MAVLinkInspectorPage::cleanupTestCase()
{
    _linked.scripted.reset();
    QVERIFY(VehicleTestSupport::resetStation());
}

namespace {
/// The item a click should reach, taken after a wait that lets a changed layout settle and keeps
/// two clicks on one control from being taken for a double click.
QQuickItem *settledItem(QQuickWindow *window, const QString &objectName)
{
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 100);
    return findVisibleItem(window->contentItem(), objectName);
}

void clickCentre(QQuickWindow *window, QQuickItem *item)
{
    const QPoint point = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, point);
}
} // namespace

bool tst_MAVLinkInspectorPage::_click(QQuickWindow *window, const QString &objectName)
{
    QQuickItem *item = settledItem(window, objectName);
    if (!item) {
        return false;
    }
    clickCentre(window, item);
    return true;
}

bool tst_MAVLinkInspectorPage::_clickBox(QQuickWindow *window, const QString &objectName)
{
    QQuickItem *box = settledItem(window, objectName);
    if (!box) {
        return false;
    }
    auto *indicator = box->property("indicator").value<QQuickItem *>();
    if (!indicator || indicator->width() <= 0 || indicator->height() <= 0) {
        return false;
    }
    clickCentre(window, indicator);
    return true;
}

void tst_MAVLinkInspectorPage::bodyStaysBelowAGrowingHeader()
{
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qml"));
    engine.addImageProvider(QStringLiteral("coloredsvg"), new ColoredSvgImageProvider());
    engine.loadData(kGrowingHeaderHarness);
    QCOMPARE(engine.rootObjects().size(), 1);
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QQuickItem *root = window->contentItem();
    QTRY_VERIFY(findVisibleItem(root, QStringLiteral("growingHeaderBody")));
    QQuickItem *part = findVisibleItem(root, QStringLiteral("growingHeaderPart"));
    QQuickItem *body = findVisibleItem(root, QStringLiteral("growingHeaderBody"));
    QVERIFY(part);
    const auto partBottom = [part]() { return part->mapToScene(QPointF(0, part->height())).y(); };
    const auto bodyTop = [body]() { return body->mapToScene(QPointF(0, 0)).y(); };
    QTRY_VERIFY2(bodyTop() >= partBottom(),
                 qPrintable(QStringLiteral("body at %1, header to %2").arg(bodyTop()).arg(partBottom())));

    part->setImplicitHeight(90);
    QTRY_COMPARE(part->height(), 90.0);
    QTRY_VERIFY2(bodyTop() >= partBottom(),
                 qPrintable(QStringLiteral("body at %1, header to %2").arg(bodyTop()).arg(partBottom())));
}

bool tst_MAVLinkInspectorPage::_select(QQuickWindow *window, const QString &name)
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        (void) _click(window, QStringLiteral("mavlinkInspector_message_") + name);
        if (QTest::qWaitFor([window, name]() {
                QQuickItem *label = findVisibleItem(window->contentItem(), QStringLiteral("mavlinkInspector_messageName"));
                return label && label->property("text").toString().startsWith(name + QStringLiteral(" ("));
            }, 500)) {
            return true;
        }
    }
    return false;
}

void tst_MAVLinkInspectorPage::chartsAFieldLive()
{
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qml"));
    engine.addImageProvider(QStringLiteral("coloredsvg"), new ColoredSvgImageProvider());
    engine.loadData(kPageHarness);
    QCOMPARE(engine.rootObjects().size(), 1);
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QQuickItem *root = window->contentItem();
    QTRY_VERIFY_WITH_TIMEOUT(findVisibleItem(root, QStringLiteral("mavlinkInspectorPage")), 20000);
    QCOMPARE(findVisibleItem(root, QStringLiteral("mavlinkInspector_header"))->property("text").toString(),
             QStringLiteral("Inspect real time MAVLink messages."));

    // The vehicle comes after the page, as it would on a running station.
    _linked.config = VehicleTestSupport::connectUdp(QStringLiteral("Inspector page link"));
    QVERIFY(_linked.config);
    ScriptedVehicle::Options options;
    options.systemId = 31;
    _linked.scripted = std::make_unique<ScriptedVehicle>(options);
    (void) ScriptedVehicleCommands::install(*_linked.scripted);
    (void) ScriptedVehicleMessages::install(*_linked.scripted);
    (void) ScriptedVehicleInspectorStreams::install(*_linked.scripted);
    QVERIFY(_linked.scripted->startUdp(static_cast<UDPConfiguration *>(_linked.config.get())->localPort()));

    // Vehicle text: all fifty characters, markup shown as it came.
    QTRY_VERIFY_WITH_TIMEOUT(findVisibleItem(root, QStringLiteral("mavlinkInspector_message_STATUSTEXT")), 20000);
    QVERIFY(_select(window, QStringLiteral("STATUSTEXT")));
    QTRY_VERIFY_WITH_TIMEOUT(findVisibleItem(root, QStringLiteral("mavlinkInspector_value_text")), 10000);
    QQuickItem *textValue = findVisibleItem(root, QStringLiteral("mavlinkInspector_value_text"));
    QTRY_COMPARE_WITH_TIMEOUT(textValue->property("text").toString(), QString::fromLatin1(ScriptedVehicleInspectorStreams::statusText), 10000);
    QCOMPARE(textValue->property("textFormat").toInt(), 0);  // Text.PlainText
    QCOMPARE(findVisibleItem(root, QStringLiteral("mavlinkInspector_messageName"))->property("text").toString(), QStringLiteral("STATUSTEXT (253)"));

    // Chart ATTITUDE's roll on the first chart.
    QVERIFY(_select(window, QStringLiteral("ATTITUDE")));
    QTRY_VERIFY_WITH_TIMEOUT(findVisibleItem(root, QStringLiteral("mavlinkInspector_plot1_roll")), 10000);
    QVERIFY(!findVisibleItem(root, QStringLiteral("mavlinkInspector_chart1")));
    // Clicked on its square while ATTITUDE streams at 10 Hz, as a user would.
    QVERIFY(_clickBox(window, QStringLiteral("mavlinkInspector_plot1_roll")));
    QTRY_VERIFY_WITH_TIMEOUT(findVisibleItem(root, QStringLiteral("mavlinkInspector_chart1")), 10000);
    QVERIFY(!findVisibleItem(root, QStringLiteral("mavlinkInspector_chart2")));
    QVERIFY(findVisibleItem(root, QStringLiteral("mavlinkInspector_plot1_roll"))->property("checked").toBool());
    // A charted field cannot go on the other chart as well.
    QVERIFY(!findVisibleItem(root, QStringLiteral("mavlinkInspector_plot2_roll"))->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(findVisibleItem(root, QStringLiteral("mavlinkInspector_message_ATTITUDE"))->property("message").value<QObject *>()->property("fieldSelected").toBool(), true, 5000);

    auto *chart = findVisibleItem(root, QStringLiteral("mavlinkInspector_chart1"))->findChild<MAVLinkChartController *>(QStringLiteral("mavlinkChart_controller"));
    QVERIFY(chart);
    QCOMPARE(chart->fieldCount(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(chart->plotPixelWidth() > 100, 10000);
    auto *field = chart->chartFields().first().value<QObject *>();
    QVERIFY(field);
    // A couple of seconds of the 10 Hz stream on the line.
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QXYSeries *>(field->property("series").value<QObject *>())
                                 && qobject_cast<QXYSeries *>(field->property("series").value<QObject *>())->count() >= 20,
                             20000);
    // The roll is constant: the value axis is the value plus and minus one.
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(chart->rangeYMin() - (0.1 - 1.0)) < 1e-6 && qAbs(chart->rangeYMax() - (0.1 + 1.0)) < 1e-6, 5000);

    const QString outputDir = qEnvironmentVariable("MOX_TEST_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots/inspector");
    QVERIFY(QDir().mkpath(outputDir));
    const QImage picture = window->grabWindow();
    QVERIFY(!picture.isNull());
    QVERIFY(picture.save(outputDir + QStringLiteral("/inspector-chart.png")));
    QVERIFY(ScreenshotTestSupport::distinctColors(picture) > 20);

    // Unchecking takes the field off and hides the empty chart.
    QVERIFY(_clickBox(window, QStringLiteral("mavlinkInspector_plot1_roll")));
    QTRY_VERIFY_WITH_TIMEOUT(!findVisibleItem(root, QStringLiteral("mavlinkInspector_chart1")), 10000);
    QCOMPARE(chart->fieldCount(), 0);
    QVERIFY(!chart->refreshing());
}

int main(int argc, char **argv)
{
    if (const int code = ScreenshotTestSupport::rerunUnderXvfb(argc, argv); code >= 0) {
        return code;
    }
    QApplication app(argc, argv);
    tst_MAVLinkInspectorPage test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_MAVLinkInspectorPage.moc"
