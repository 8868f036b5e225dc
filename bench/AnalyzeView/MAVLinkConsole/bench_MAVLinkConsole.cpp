// The MAVLink console while the vehicle's shell floods it (a tool printing as fast as the link
// carries, or a refreshing tool redrawing its screen):
//  - BM_ConsoleIntake: laying out one SERIAL_CONTROL message of 70 bytes into the rows;
//  - BM_ConsoleText: the console's rich text of a full console (500 rows), which the page reads
//    at every redraw;
//  - BM_ConsoleFrame: one redraw of the page with a full console: the text replaced, laid out and
//    the window rendered (offscreen; the software renderer unless QT_QUICK_BACKEND is set).

#include "MAVLinkConsoleController.h"
#include "MAVLinkConsoleTerminal.h"
#include "MultiVehicleManager.h"

#include <benchmark/benchmark.h>

#include <QtCore/QStringListModel>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <memory>

namespace bench_MAVLinkConsole_detail {

/// Shell output cut into the data fields of SERIAL_CONTROL messages. `redraw`: a refreshing tool's
/// screens (home, clear, 20 lines each); otherwise plain lines, a warning now and then.
QList<QByteArray> floodMessages(bool redraw)
{
    QByteArray output;
    for (int line = 0; line < 2000; ++line) {
        if (redraw && ((line % 20) == 0)) {
            output += "\x1b[H\x1b[2J";
        }
        output += (line % 10 == 0) ? "WARN  [sensors] " : "  ";
        output += "task_" + QByteArray::number(line) + "\t 1234  5.6%  \x1b[1mrunning\x1b[0m <stack 2048>\r\n";
    }
    QList<QByteArray> messages;
    for (qsizetype at = 0; at < output.size(); at += 70) {
        messages.append(output.mid(at, 70));
    }
    return messages;
}

void BM_ConsoleIntake(benchmark::State &state)
{
    const QList<QByteArray> messages = floodMessages(state.range(0) != 0);
    QStringListModel model;
    MAVLinkConsoleTerminal terminal(model);
    qsizetype next = 0;
    for (auto _ : state) {
        terminal.receive(messages.at(next));
        next = (next + 1) % messages.size();
        if ((next % 300) == 0) {
            terminal.forgetHome();
        }
    }
    state.SetBytesProcessed(state.iterations() * 70);
    state.SetLabel(state.range(0) != 0 ? "redrawing tool" : "plain lines");
}
BENCHMARK(BM_ConsoleIntake)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

/// A console filled to its 500 rows with the flood.
void fill(MAVLinkConsoleController &controller)
{
    QStringList rows;
    QStringListModel model;
    MAVLinkConsoleTerminal terminal(model);
    for (const QByteArray &message : floodMessages(false)) {
        terminal.receive(message);
    }
    controller.setStringList(model.stringList());
}

void BM_ConsoleText(benchmark::State &state)
{
    MAVLinkConsoleController controller;
    fill(controller);
    qsizetype size = 0;
    for (auto _ : state) {
        const QString text = controller.text();
        size = text.size();
        benchmark::DoNotOptimize(size);
    }
    state.counters["rows"] = controller.rowCount();
    state.counters["characters"] = double(size);
}
BENCHMARK(BM_ConsoleText)->Unit(benchmark::kMicrosecond);

const QByteArray kPageHarness = R"(
import QtQuick
import QtQuick.Window
Window {
    width: 1200
    height: 800
    visible: true
    Loader {
        anchors.fill: parent
        source: "qrc:/qml/Aerivon/AnalyzeView/MAVLinkConsole/MAVLinkConsolePage.qml"
    }
}
)";

QQuickItem *findItem(QQuickItem *item, const QString &name)
{
    if (!item) {
        return nullptr;
    }
    if (item->objectName() == name) {
        return item;
    }
    for (QQuickItem *child : item->childItems()) {
        if (QQuickItem *found = findItem(child, name)) {
            return found;
        }
    }
    return nullptr;
}

void BM_ConsoleFrame(benchmark::State &state)
{
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qml"));
    engine.loadData(kPageHarness);
    auto *window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    QQuickItem *page = window ? findItem(window->contentItem(), QStringLiteral("mavlinkConsolePage")) : nullptr;
    for (int i = 0; (i < 200) && page && !findItem(page, QStringLiteral("mavlinkConsole_body")); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    QQuickItem *body = page ? findItem(page, QStringLiteral("mavlinkConsole_body")) : nullptr;
    auto *controller = page ? qvariant_cast<MAVLinkConsoleController *>(page->property("controller")) : nullptr;
    if (!body || !controller) {
        state.SkipWithError("the console page did not load");
        return;
    }
    fill(*controller);
    const QList<QByteArray> messages = floodMessages(false);
    qsizetype next = 0;
    for (auto _ : state) {
        // One more message of the flood arrives, the page redraws and the window renders.
        (void) QMetaObject::invokeMethod(controller, "_receiveData", Q_ARG(uint8_t, 10), Q_ARG(uint8_t, 1), Q_ARG(uint16_t, 0),
                                         Q_ARG(uint32_t, 0), Q_ARG(QByteArray, messages.at(next)));
        next = (next + 1) % messages.size();
        // The operator follows the output at the end of the view.
        (void) QMetaObject::invokeMethod(body, "scrollToEnd");
        (void) QMetaObject::invokeMethod(body, "redraw");
        const QImage frame = window->grabWindow();
        benchmark::DoNotOptimize(frame.constBits());
        // What the new layout sets off (the view following the cursor to the end).
        QCoreApplication::processEvents();
    }
    state.counters["rows"] = controller->rowCount();
}
BENCHMARK(BM_ConsoleFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace bench_MAVLinkConsole_detail

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) {
        qputenv("QT_QUICK_BACKEND", "software");
    }
    QGuiApplication application(argc, argv);
    (void) MultiVehicleManager::instance();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
