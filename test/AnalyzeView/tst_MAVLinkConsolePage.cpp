// The MAVLink Console page driven through its text area with key presses, against a scripted
// vehicle whose shell device is a real shell in a pseudo-terminal: a typed command is answered,
// the console part cannot be edited, Up and Down walk the history, a paste of several lines sends
// the complete lines, and output waits while the view is scrolled up.

#include "MAVLinkConsoleController.h"
#include "ScriptedVehicleSerialControl.h"
#include "../UI/MainWindowTestSupport.h"
#include "../Vehicle/VehicleTestSupport.h"

#include <QtCore/QDir>
#include <QtGui/QClipboard>
#include <QtGui/QImage>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QtTest>

#include <memory>

namespace ConsolePageTestDetail {

const QByteArray kPageHarness = R"(
import QtQuick
import QtQuick.Window
Window {
    width: 900
    height: 600
    visible: true
    Loader {
        anchors.fill: parent
        source: "qrc:/qml/Aerivon/AnalyzeView/MAVLinkConsole/MAVLinkConsolePage.qml"
    }
}
)";

constexpr int kPageShellTimeoutMs = 30000;

} // namespace ConsolePageTestDetail

using namespace ConsolePageTestDetail;

class MAVLinkConsolePageTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void typedCommandIsAnswered();
    void consolePartCannotBeEdited();
    void historyKeys();
    void pasteSendsCompleteLines();
    void outputWaitsWhileScrolledUp();

private:
    /// The area's whole text as plain text, one line per row.
    QString _plainText() const;
    /// The command being typed: everything after the console part.
    QString _command() const;
    int _outputLength() const { return _body->property("outputLength").toInt(); }
    int _cursor() const { return _area->property("cursorPosition").toInt(); }
    void _waitUntilShown(const QString &row);
    /// Types the characters one key press each.
    void _type(const QString &text);

    VehicleTestSupport::LinkedVehicle _linked;
    ScriptedVehicleSerialControl *_bridge = nullptr;
    std::unique_ptr<QQmlApplicationEngine> _engine;
    QQuickWindow *_window = nullptr;
    MAVLinkConsoleController *_controller = nullptr;
    QQuickItem *_body = nullptr;
    QQuickItem *_area = nullptr;
    QQuickItem *_flickable = nullptr;
};

void MAVLinkConsolePageTest::initTestCase()
{
    VehicleTestSupport::initApplication("tst_MAVLinkConsolePage");
    ScriptedVehicle::Options options;
    options.systemId = 41;
    QVERIFY(_linked.start(options, QStringLiteral("Console page link")));
    _bridge = ScriptedVehicleSerialControl::install(*_linked.scripted);
    QTRY_VERIFY_WITH_TIMEOUT(MultiVehicleManager::instance()->activeVehicle() == _linked.vehicle, 10000);

    _engine = std::make_unique<QQmlApplicationEngine>();
    _engine->addImportPath(QStringLiteral("qrc:/qml"));
    _engine->loadData(kPageHarness);
    QCOMPARE(_engine->rootObjects().size(), 1);
    _window = qobject_cast<QQuickWindow *>(_engine->rootObjects().first());
    QVERIFY(_window);
    QVERIFY(QTest::qWaitForWindowExposed(_window));
    _window->requestActivate();

    QQuickItem *root = _window->contentItem();
    QTRY_VERIFY_WITH_TIMEOUT(MainWindowTestSupport::findVisibleItem(root, QStringLiteral("mavlinkConsole_text")), 20000);
    QQuickItem *page = MainWindowTestSupport::findVisibleItem(root, QStringLiteral("mavlinkConsolePage"));
    QVERIFY(page);
    _controller = qvariant_cast<MAVLinkConsoleController *>(page->property("controller"));
    QVERIFY(_controller);
    QCOMPARE(_controller->vehicle(), _linked.vehicle.data());
    _body = MainWindowTestSupport::findVisibleItem(root, QStringLiteral("mavlinkConsole_body"));
    _area = MainWindowTestSupport::findVisibleItem(root, QStringLiteral("mavlinkConsole_text"));
    _flickable = MainWindowTestSupport::findVisibleItem(root, QStringLiteral("mavlinkConsole_flickable"));
    QVERIFY(_body && _area && _flickable);
    QTRY_VERIFY_WITH_TIMEOUT(_area->hasActiveFocus(), 10000);
    // The console starts with a prompt of its own, and the command after it.
    QCOMPARE(_plainText(), QStringLiteral("> "));
    QCOMPARE(_outputLength(), 2);
}

void MAVLinkConsolePageTest::cleanupTestCase()
{
    _engine.reset();
    _linked.scripted.reset();
    QVERIFY(VehicleTestSupport::resetStation());
}

QString MAVLinkConsolePageTest::_plainText() const
{
    QString text;
    (void) QMetaObject::invokeMethod(_area, "getText", Q_RETURN_ARG(QString, text), Q_ARG(int, 0), Q_ARG(int, _area->property("length").toInt()));
    text.replace(QChar(0x2028), QLatin1Char('\n')).replace(QChar::ParagraphSeparator, QLatin1Char('\n')).replace(QChar(0x00a0), QLatin1Char(' '));
    return text;
}

QString MAVLinkConsolePageTest::_command() const
{
    return _plainText().mid(_outputLength());
}

void MAVLinkConsolePageTest::_type(const QString &text)
{
    for (const QChar c : text) {
        QTest::keyClick(_window, c.toLatin1());
    }
}

void MAVLinkConsolePageTest::_waitUntilShown(const QString &row)
{
    // Alone, or after the prompt when several commands were typed ahead.
    const auto shown = [this, &row]() {
        const QStringList rows = _plainText().left(_outputLength()).split(QLatin1Char('\n'));
        for (const QString &candidate : rows) {
            if ((candidate == row) || candidate.endsWith(QStringLiteral("> ") + row)) {
                return true;
            }
        }
        return false;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(shown(), qPrintable(QStringLiteral("rows: %1; controller: %2; view at %3 of %4 (height %5)")
                                                       .arg(_plainText().right(300), _controller->stringList().join(QLatin1Char('|')).right(300))
                                                       .arg(_flickable->property("contentY").toReal())
                                                       .arg(_flickable->property("contentHeight").toReal())
                                                       .arg(_flickable->height())),
                              kPageShellTimeoutMs);
}

void MAVLinkConsolePageTest::typedCommandIsAnswered()
{
    _type(QStringLiteral("echo hi"));
    QCOMPARE(_command(), QStringLiteral("echo hi"));
    QTest::keyClick(_window, Qt::Key_Return);
    QCOMPARE(_command(), QString());
    QCOMPARE(_bridge->input(), QByteArray("echo hi\n"));
    _waitUntilShown(QStringLiteral("hi"));
    QCOMPARE(_controller->history().entries(), QStringList{"echo hi"});
}

void MAVLinkConsolePageTest::consolePartCannotBeEdited()
{
    _type(QStringLiteral("ab"));
    QCOMPARE(_command(), QStringLiteral("ab"));
    const QString before = _plainText();
    QTest::keyClick(_window, Qt::Key_Left);
    QTest::keyClick(_window, Qt::Key_Left);
    QCOMPARE(_cursor(), _outputLength());
    // At the start of the command Left and Backspace do nothing.
    QTest::keyClick(_window, Qt::Key_Left);
    QCOMPARE(_cursor(), _outputLength());
    QTest::keyClick(_window, Qt::Key_Backspace);
    QCOMPARE(_plainText(), before);

    // A key typed with the cursor in the console part lands at the end of the command.
    (void) _area->setProperty("cursorPosition", 0);
    _type(QStringLiteral("c"));
    QCOMPARE(_command(), QStringLiteral("abc"));
    QCOMPARE(_plainText().left(_outputLength()), before.left(_outputLength()));
    // Tab is swallowed.
    QTest::keyClick(_window, Qt::Key_Tab);
    QCOMPARE(_command(), QStringLiteral("abc"));
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(_window, Qt::Key_Backspace);
    }
    QCOMPARE(_command(), QString());
}

void MAVLinkConsolePageTest::historyKeys()
{
    _type(QStringLiteral("echo 'two  <b>'"));
    QTest::keyClick(_window, Qt::Key_Return);
    _waitUntilShown(QStringLiteral("two  <b>"));

    _type(QStringLiteral("typed"));
    QTest::keyClick(_window, Qt::Key_Up);
    QCOMPARE(_command(), QStringLiteral("echo 'two  <b>'"));
    QCOMPARE(_cursor(), _area->property("length").toInt());
    QTest::keyClick(_window, Qt::Key_Up);
    QCOMPARE(_command(), QStringLiteral("echo hi"));
    QTest::keyClick(_window, Qt::Key_Up);
    QCOMPARE(_command(), QStringLiteral("echo hi"));
    QTest::keyClick(_window, Qt::Key_Down);
    QCOMPARE(_command(), QStringLiteral("echo 'two  <b>'"));
    QTest::keyClick(_window, Qt::Key_Down);
    QCOMPARE(_command(), QString());
}

void MAVLinkConsolePageTest::pasteSendsCompleteLines()
{
    QGuiApplication::clipboard()->setText(QStringLiteral("cho one\necho two\nech"));
    _type(QStringLiteral("eo"));
    QTest::keyClick(_window, Qt::Key_Left);
    QTest::keySequence(_window, QKeySequence::Paste);
    // The unfinished last line stays as the command, before what followed the cursor.
    QCOMPARE(_command(), QStringLiteral("echo"));
    QCOMPARE(_cursor(), _outputLength() + 3);
    QTRY_VERIFY_WITH_TIMEOUT(_bridge->input().endsWith("echo one\necho two\n"), 10000);
    _waitUntilShown(QStringLiteral("one"));
    _waitUntilShown(QStringLiteral("two"));
    QCOMPARE(_command(), QStringLiteral("echo"));
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(_window, Qt::Key_Backspace);
    }
    QTest::keyClick(_window, Qt::Key_End);
    QTest::keyClick(_window, Qt::Key_Backspace);
    QCOMPARE(_command(), QString());
}

void MAVLinkConsolePageTest::outputWaitsWhileScrolledUp()
{
    QByteArray many;
    for (int line = 0; line < 200; ++line) {
        many += "filler " + QByteArray::number(line) + "\n";
    }
    _bridge->sendOutput(many);
    _waitUntilShown(QStringLiteral("filler 199"));
    QTRY_VERIFY_WITH_TIMEOUT(_flickable->property("contentHeight").toReal() > _flickable->height() * 2, 10000);

    _type(QStringLiteral("pending"));
    (void) _flickable->setProperty("contentY", 0);
    _bridge->sendOutput("while scrolled up\n");
    QTRY_VERIFY_WITH_TIMEOUT(_controller->stringList().contains(QStringLiteral("while scrolled up")), 10000);
    // Several redraw periods go by without the view moving.
    QTest::qWait(300);
    QVERIFY(!_plainText().contains(QStringLiteral("while scrolled up")));
    QCOMPARE(_flickable->property("contentY").toReal(), 0.0);

    // Typing scrolls to the end, which lets the output in; the command survives the redraw.
    _type(QStringLiteral("!"));
    _waitUntilShown(QStringLiteral("while scrolled up"));
    QCOMPARE(_command(), QStringLiteral("pending!"));

    // A picture of the page for review, where the platform can render one.
    const QImage picture = _window->grabWindow();
    if (!picture.isNull()) {
        const QString folder = qEnvironmentVariable("MOX_TEST_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots/console");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(picture.save(folder + QStringLiteral("/console-page.png")));
    }
}

QTEST_MAIN(MAVLinkConsolePageTest)
#include "tst_MAVLinkConsolePage.moc"
