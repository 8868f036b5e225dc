// The MAVLink console against a scripted vehicle whose shell device is a real shell in a
// pseudo-terminal: commands reach the shell and its answers come back as rows, long commands are
// cut into SERIAL_CONTROL messages of 70 bytes, pasted lines are sent whole, the console follows
// the active vehicle, and noise on SERIAL_CONTROL leaves a usable console. Without a vehicle: the
// history rules and the rich text with its WARN and ERROR colours.

#include "MAVLinkConsoleController.h"
#include "MOXPalette.h"
#include "ScriptedVehicleSerialControl.h"
#include "../Vehicle/VehicleTestSupport.h"

#include <QtCore/QRandomGenerator>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtTest/QtTest>

#include <memory>

namespace ConsoleControllerTestDetail {

// An upper limit for answers that need a real shell to start and run. The waits end as soon as
// their condition holds, so a large value costs time only when a test fails.
constexpr int kControllerShellTimeoutMs = 30000;

// One decoded SERIAL_CONTROL message. sentSerialControl() fills it by position, so the order of
// the fields must match the list there.
struct SentMessage
{
    uint8_t device = 0;
    uint8_t flags = 0;
    // How many bytes of `data` are meant; the rest is padding.
    int count = 0;
    QByteArray data;  ///< all 70 bytes of the data field
    uint8_t targetSystem = 0;
    uint8_t targetComponent = 0;
    uint8_t senderComponent = 0;
};

// Picks the SERIAL_CONTROL messages out of everything the scripted vehicle has received, in order
// of arrival, whatever else the station sent in between.
QList<SentMessage> sentSerialControl(const ScriptedVehicle &vehicle)
{
    QList<SentMessage> sent;
    for (const mavlink_message_t &message : vehicle.received()) {
        if (message.msgid != MAVLINK_MSG_ID_SERIAL_CONTROL) {
            continue;
        }
        mavlink_serial_control_t packet{};
        mavlink_msg_serial_control_decode(&message, &packet);
        // Copies the whole array and not just `count` bytes, so that tests can check the padding
        // too. The explicit length matters: the data may contain zeros.
        sent.append({packet.device, packet.flags, packet.count, QByteArray(reinterpret_cast<const char *>(packet.data), sizeof(packet.data)),
                     packet.target_system, packet.target_component, message.compid});
    }
    return sent;
}

/// Whether the shell's answer `text` is on a row: alone, or after the prompt when several
/// commands were typed ahead (the shell prints its prompt before the next answer).
bool hasAnswer(const QStringList &rows, const QString &text)
{
    for (const QString &row : rows) {
        // The "> " keeps the echo of a command from passing as its answer. For "second", the rows
        // "second" and "$> second" count, but "$> echo second" does not, as its end is "echo
        // second".
        if ((row == text) || row.endsWith(QStringLiteral("> ") + text)) {
            return true;
        }
    }
    return false;
}

} // namespace ConsoleControllerTestDetail

using namespace ConsoleControllerTestDetail;

// The tests with a vehicle share one order: _startVehicle() first, then the console, which takes
// the active vehicle when it is constructed, then commands or output through the bridge. Local
// objects are destroyed in reverse, so the console goes before its vehicle. Each of these tests
// uses system ids of its own, 31 to 37.
class MAVLinkConsoleControllerTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void history_data();
    void history();
    void richTextAndColours();

    void echoComesBackAsARow();
    void commandsCutIntoMessages_data();
    void commandsCutIntoMessages();
    void pasteSendsCompleteLines();
    void followsTheActiveVehicle();
    void noiseOnSerialControl();
    void closingReleasesTheShell();

private:
    /// A vehicle with the shell bridge, active in the station, and a console on it.
    bool _startVehicle(VehicleTestSupport::LinkedVehicle &linked, uint32_t systemId, ScriptedVehicleSerialControl **bridge);
};

void MAVLinkConsoleControllerTest::initTestCase()
{
    VehicleTestSupport::initApplication("tst_MAVLinkConsoleController");
}

// Runs after each test and each data row, failed ones included. history() depends on it, as it
// expects to start without an active vehicle.
void MAVLinkConsoleControllerTest::cleanup()
{
    QVERIFY(VehicleTestSupport::resetStation());
}

// Sets `*bridge` only once the link is up; on a false return before that the caller's pointer
// stays null. Callers use the bridge but never delete it.
bool MAVLinkConsoleControllerTest::_startVehicle(VehicleTestSupport::LinkedVehicle &linked, uint32_t systemId, ScriptedVehicleSerialControl **bridge)
{
    ScriptedVehicle::Options options;
    options.systemId = systemId;
    if (!linked.start(options, QStringLiteral("Console link %1").arg(systemId))) {
        return false;
    }
    *bridge = ScriptedVehicleSerialControl::install(*linked.scripted);
    MultiVehicleManager::instance()->setActiveVehicle(linked.vehicle);
    // The active vehicle may change only after the event loop has run, so the function waits for
    // it. A console created earlier could still pick up the previous vehicle.
    return QTest::qWaitFor([&linked]() { return MultiVehicleManager::instance()->activeVehicle() == linked.vehicle; }, 10000);
}

void MAVLinkConsoleControllerTest::history_data()
{
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QStringList>("entries");

    QStringList distinct;
    // 101 different commands, "cmd 0" to "cmd 100". The expected list starts at "cmd 1", so the
    // history holds 100.
    for (int i = 0; i < 101; ++i) {
        distinct.append(QStringLiteral("cmd %1").arg(i));
    }
    // Only a direct repetition is merged: the last "ls" is stored again because "ps" came in
    // between.
    QTest::newRow("same command twice stored once") << QStringList{"ls", "ls", "ps", "ls"} << QStringList{"ls", "ps", "ls"};
    QTest::newRow("101st command drops the oldest") << distinct << distinct.mid(1);
    QTest::newRow("empty command leaves the history") << QStringList{"ls", ""} << QStringList{"ls"};
    // The blank line between the two commands leaves no entry.
    QTest::newRow("each line of a multi-line command") << QStringList{"ls\n\npwd"} << QStringList{"ls", "pwd"};
}

void MAVLinkConsoleControllerTest::history()
{
    QFETCH(QStringList, commands);
    QFETCH(QStringList, entries);

    MAVLinkConsoleController controller;
    QVERIFY(!controller.vehicle());
    for (const QString &command : commands) {
        // Has to be announced before each command. Qt Test fails when an announced message does
        // not come, so this also checks that a command without a vehicle, even an empty one, warns
        // and is still handled for the history.
        QTest::ignoreMessage(QtWarningMsg, "_sendSerialData called with no active vehicle");
        controller.sendCommand(command);
    }
    QCOMPARE(controller.history().entries(), entries);
    // After a command the position is one past the newest entry, so the first Up returns the
    // newest.
    QCOMPARE(controller.history().index(), entries.size());

    // The walk: Down with nothing newer keeps the typed text, Up steps back to the oldest and
    // then keeps the typed text, Down comes back and ends with an empty command.
    QCOMPARE(controller.historyDown(QStringLiteral("typed")), QStringLiteral("typed"));
    // For ls, ps, ls this reads the entries at 2, 1 and 0. The extra Up after the loop finds
    // nothing older and returns what was typed.
    for (qsizetype i = entries.size() - 1; i >= 0; --i) {
        QCOMPARE(controller.historyUp(QStringLiteral("typed")), entries.at(i));
    }
    QCOMPARE(controller.historyUp(QStringLiteral("typed")), QStringLiteral("typed"));
    // Starts at 1 because the walk up ended on entry 0. With a single entry the loop does nothing
    // and the next Down already leaves the history.
    for (qsizetype i = 1; i < entries.size(); ++i) {
        QCOMPARE(controller.historyDown(QString()), entries.at(i));
    }
    // The step past the newest entry gives an empty command, whatever was typed; the one after it
    // no longer moves and keeps the typed text.
    QCOMPARE(controller.historyDown(QStringLiteral("x")), QString());
    QCOMPARE(controller.historyDown(QStringLiteral("x")), QStringLiteral("x"));
}

void MAVLinkConsoleControllerTest::richTextAndColours()
{
    MAVLinkConsoleController controller;
    MOXPalette palette;
    // The expected colours are read from the palette and not written out, so a changed theme does
    // not break the test. The enabled group is selected because its colours differ from the
    // disabled ones.
    palette.setColorGroupEnabled(true);
    const QString orange = palette.colorOrange().name(QColor::HexRgb);
    const QString red = palette.colorRed().name(QColor::HexRgb);

    controller.setStringList({"WARN  [commander] low battery", "ERROR x", "warning lower case", "a <b> & \"c\"\td", "WARNING"});
    // Splitting at <br> is reliable because a "<" inside a row is escaped to &lt; and cannot look
    // like a row break.
    const QStringList lines = controller.text().split(QStringLiteral("<br>"));
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines.at(0), QStringLiteral("<font color=\"%1\">WARN</font>&nbsp;&nbsp;[commander]&nbsp;low&nbsp;battery").arg(orange));
    QCOMPARE(lines.at(1), QStringLiteral("<font color=\"%1\">ERROR</font>&nbsp;x").arg(red));
    QCOMPARE(lines.at(2), QStringLiteral("warning&nbsp;lower&nbsp;case"));
    // Covers the escapes in one row: angle brackets, ampersand and quotes become entities, and the
    // tab becomes four non-breaking spaces.
    QCOMPARE(lines.at(3), QStringLiteral("a&nbsp;&lt;b&gt;&nbsp;&amp;&nbsp;&quot;c&quot;&nbsp;&nbsp;&nbsp;&nbsp;d"));
    // Only the leading WARN is coloured, even as part of a longer word; the lower-case row above
    // stays plain.
    QCOMPARE(lines.at(4), QStringLiteral("<font color=\"%1\">WARN</font>ING").arg(orange));

    // Rows kept formatted between reads follow every change of the model.
    controller.setStringList({"a", "b", "c"});
    // This read matters for the next steps: it makes the controller format the rows, so the
    // changes below act on formatted rows and not on a model that was never read.
    QCOMPARE(controller.text(), QStringLiteral("a<br>b<br>c"));
    // The changes pile up without a read in between. Two empty rows are added at 3 and 4, row 4
    // becomes "ERROR e", row 0 is removed so that everything moves up by one, and the new row 0,
    // once "b", becomes "B B". The result is B B, c, an empty row and ERROR e.
    QVERIFY(controller.insertRows(3, 2));
    QVERIFY(controller.setData(controller.index(4), QStringLiteral("ERROR e")));
    QVERIFY(controller.removeRows(0, 1));
    QVERIFY(controller.setData(controller.index(0), QStringLiteral("B B")));
    QCOMPARE(controller.text(), QStringLiteral("B&nbsp;B<br>c<br><br><font color=\"%1\">ERROR</font>&nbsp;e").arg(red));
    controller.setStringList({});
    QCOMPARE(controller.text(), QString());
}

void MAVLinkConsoleControllerTest::echoComesBackAsARow()
{
    VehicleTestSupport::LinkedVehicle linked;
    ScriptedVehicleSerialControl *bridge = nullptr;
    QVERIFY(_startVehicle(linked, 31, &bridge));
    MAVLinkConsoleController controller;
    QCOMPARE(controller.vehicle(), linked.vehicle.data());

    controller.sendCommand(QStringLiteral("echo hi"));
    // Looks for a row that is exactly "hi". The echoed command ends in "echo hi" and does not
    // match, so this waits for the real answer.
    QTRY_VERIFY_WITH_TIMEOUT(controller.stringList().contains(QStringLiteral("hi")), kControllerShellTimeoutMs);
    QVERIFY(bridge->shellRunning());
    // The shell's echo of the command shows on a row of its own before the answer.
    const QStringList rows = controller.stringList();
    const qsizetype answer = rows.indexOf(QStringLiteral("hi"));
    // Must be above 0, as the next check reads the row before it.
    QVERIFY(answer > 0);
    QVERIFY2(rows.at(answer - 1).endsWith(QStringLiteral("echo hi")), qPrintable(rows.join(QLatin1Char('|'))));
    QVERIFY(controller.text().contains(QStringLiteral("<br>hi<br>")));

    // A second command's answer follows the first.
    controller.sendCommand(QStringLiteral("echo WARN two"));
    QTRY_VERIFY_WITH_TIMEOUT(controller.stringList().contains(QStringLiteral("WARN two")), kControllerShellTimeoutMs);
    QVERIFY(controller.stringList().indexOf(QStringLiteral("WARN two")) > answer);
}

void MAVLinkConsoleControllerTest::commandsCutIntoMessages_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<QList<int>>("counts");

    // The counts include the line feed that ends a command: 0 + 1 = 1, 69 + 1 = 70, 70 + 1 = 71
    // and so 70 and 1, 150 + 1 = 151 and so 70, 70 and 11.
    QTest::newRow("empty command: a line feed alone") << 0 << QList<int>{1};
    QTest::newRow("69 bytes fill one message") << 69 << QList<int>{70};
    QTest::newRow("70 bytes spill one") << 70 << QList<int>{70, 1};
    QTest::newRow("150 bytes") << 150 << QList<int>{70, 70, 11};
}

void MAVLinkConsoleControllerTest::commandsCutIntoMessages()
{
    QFETCH(int, length);
    QFETCH(QList<int>, counts);

    VehicleTestSupport::LinkedVehicle linked;
    ScriptedVehicleSerialControl *bridge = nullptr;
    QVERIFY(_startVehicle(linked, 32, &bridge));
    // cat takes the bytes without running them as commands. It is set before the first command is
    // sent, so it is in place when input arrives.
    bridge->setShellCommand({QStringLiteral("/bin/cat")});
    MAVLinkConsoleController controller;
    QCOMPARE(controller.vehicle(), linked.vehicle.data());

    // "#" lines are comments to a shell; the letters show where each message starts.
    QByteArray command;
    for (int i = 0; i < length; ++i) {
        // The letters repeat every 26 bytes and 70 is not a multiple of 26, so the messages begin
        // differently: "#" at 0, "s" at 70, "k" at 140. Swapped or repeated pieces would show in
        // the comparison.
        command.append((i == 0) ? '#' : char('a' + (i % 26)));
    }
    controller.sendCommand(QString::fromLatin1(command));
    QTRY_COMPARE_WITH_TIMEOUT(bridge->inputCounts(), counts, 10000);
    QCOMPARE(bridge->input(), command + '\n');

    const QList<SentMessage> sent = sentSerialControl(*linked.scripted);
    // Exactly as many messages as pieces: no extra one before, between or after them.
    QCOMPARE(sent.size(), counts.size());
    const QByteArray expected = command + '\n';
    for (qsizetype i = 0; i < sent.size(); ++i) {
        const SentMessage &message = sent.at(i);
        QCOMPARE(message.device, uint8_t(10));
        QCOMPARE(message.flags, uint8_t(0x16));
        QCOMPARE(message.targetSystem, uint8_t(32));
        QCOMPARE(message.targetComponent, uint8_t(linked.vehicle->defaultComponentId()));
        QCOMPARE(message.senderComponent, uint8_t(190));
        // For 150 bytes the third piece is the 11 bytes from 140 on, followed by 59 zeros.
        // Comparing all 70 bytes shows that nothing from the previous piece is left behind in the
        // padding.
        QByteArray padded = expected.mid(i * 70, 70);
        padded.append(QByteArray(70 - padded.size(), '\0'));
        QCOMPARE(message.data, padded);
    }
}

void MAVLinkConsoleControllerTest::pasteSendsCompleteLines()
{
    VehicleTestSupport::LinkedVehicle linked;
    ScriptedVehicleSerialControl *bridge = nullptr;
    QVERIFY(_startVehicle(linked, 33, &bridge));
    MAVLinkConsoleController controller;

    // The clipboard continues the typed "ech": together they make "echo first", "echo second" and
    // the unfinished "echo thi". The two complete lines are sent, the rest comes back for the
    // input field. A CR LF counts as one line break and reaches the shell as a single line feed.
    QGuiApplication::clipboard()->setText(QStringLiteral("o first\r\necho second\necho thi"));
    QCOMPARE(controller.handleClipboard(QStringLiteral("ech")), QStringLiteral("echo thi"));
    QTRY_COMPARE_WITH_TIMEOUT(bridge->input(), QByteArray("echo first\necho second\n"), 10000);
    // The answers come in the order of the commands, so once "second" is there, "first" can be
    // checked without waiting.
    QTRY_VERIFY_WITH_TIMEOUT(hasAnswer(controller.stringList(), QStringLiteral("second")), kControllerShellTimeoutMs);
    QVERIFY(hasAnswer(controller.stringList(), QStringLiteral("first")));
    // The unfinished line is not in the history, as it was never sent.
    QCOMPARE(controller.history().entries(), (QStringList{"echo first", "echo second"}));

    // Without a line break nothing is sent: the text goes back to be edited.
    QGuiApplication::clipboard()->setText(QStringLiteral("rd"));
    QCOMPARE(controller.handleClipboard(QStringLiteral("echo thi")), QStringLiteral("echo third"));
    QCOMPARE(bridge->input(), QByteArray("echo first\necho second\n"));
}

void MAVLinkConsoleControllerTest::followsTheActiveVehicle()
{
    VehicleTestSupport::LinkedVehicle first;
    ScriptedVehicleSerialControl *firstBridge = nullptr;
    QVERIFY(_startVehicle(first, 34, &firstBridge));
    VehicleTestSupport::LinkedVehicle second;
    ScriptedVehicleSerialControl *secondBridge = nullptr;
    QVERIFY(_startVehicle(second, 35, &secondBridge));
    // Starting the second vehicle made it the active one, so the first has to be selected again
    // before the console is created.
    MultiVehicleManager::instance()->setActiveVehicle(first.vehicle);
    QTRY_COMPARE(MultiVehicleManager::instance()->activeVehicle(), first.vehicle.data());

    MAVLinkConsoleController controller;
    QCOMPARE(controller.vehicle(), first.vehicle.data());
    firstBridge->sendOutput("from the first\n");
    QTRY_VERIFY_WITH_TIMEOUT(controller.stringList().contains(QStringLiteral("from the first")), 10000);
    controller.sendCommand(QStringLiteral("echo one"));

    // Created after the first vehicle's output has arrived, so it counts only resets caused by the
    // switch.
    QSignalSpy resets(&controller, &QAbstractItemModel::modelReset);
    MultiVehicleManager::instance()->setActiveVehicle(second.vehicle);
    QTRY_COMPARE(controller.vehicle(), second.vehicle.data());
    // The switch empties the rows in a single reset, while the history is kept: commands typed for
    // one vehicle can be recalled for the next.
    QCOMPARE(resets.count(), 1);
    QCOMPARE(controller.rowCount(), 0);
    QCOMPARE(controller.history().entries(), QStringList{"echo one"});

    // Output of the vehicle left behind no longer reaches the console; the new one's does.
    firstBridge->sendOutput("late from the first\n");
    secondBridge->sendOutput("from the second\n");
    QTRY_VERIFY_WITH_TIMEOUT(controller.stringList().contains(QStringLiteral("from the second")), 10000);
    QVERIFY(!controller.stringList().contains(QStringLiteral("late from the first")));

    // Commands go to the new vehicle.
    controller.sendCommand(QStringLiteral("echo two"));
    QTRY_COMPARE_WITH_TIMEOUT(secondBridge->input(), QByteArray("echo two\n"), 10000);
    // Still only the command from before the switch.
    QCOMPARE(firstBridge->input(), QByteArray("echo one\n"));
}

void MAVLinkConsoleControllerTest::noiseOnSerialControl()
{
    VehicleTestSupport::LinkedVehicle linked;
    ScriptedVehicleSerialControl *bridge = nullptr;
    QVERIFY(_startVehicle(linked, 36, &bridge));
    MAVLinkConsoleController controller;

    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    QRandomGenerator random(4747);
    QByteArray noise(64 * 1024, Qt::Uninitialized);
    for (char &byte : noise) {
        // Picks 0 and 1 out of 12 give ESC and "[", the start of a terminal control sequence, far
        // more often than even random bytes would. The pair appears at about one position in 144,
        // some 450 times in 64 KiB, and is followed by arbitrary bytes.
        const quint32 pick = random.bounded(12);
        byte = (pick == 0) ? '\x1b' : ((pick == 1) ? '[' : char(random.bounded(256)));
    }
    bridge->sendOutput(noise);
    // The leading line feed ends whatever row the noise left open. The check needs a row with
    // exactly this text, so it fails if the terminal is still caught in a sequence or adds
    // leftovers to the row.
    bridge->sendOutput("\nafter the noise\n");
    QTRY_VERIFY_WITH_TIMEOUT(controller.stringList().contains(QStringLiteral("after the noise")), 20000);
    // The noise contains plenty of line feeds, so the rows must stay within the terminal's limit
    // and not grow with the input.
    QVERIFY(controller.rowCount() <= MAVLinkConsoleTerminal::maxRows);
    QVERIFY(controller.terminal().pending().isEmpty());
    QVERIFY(!controller.text().isEmpty());

    // The shell still works afterwards.
    controller.sendCommand(QStringLiteral("echo still here"));
    QTRY_VERIFY_WITH_TIMEOUT(controller.stringList().contains(QStringLiteral("still here")), kControllerShellTimeoutMs);
}

void MAVLinkConsoleControllerTest::closingReleasesTheShell()
{
    VehicleTestSupport::LinkedVehicle linked;
    ScriptedVehicleSerialControl *bridge = nullptr;
    QVERIFY(_startVehicle(linked, 37, &bridge));
    // Held by pointer so the test can destroy the console while vehicle and bridge live on and can
    // be examined.
    auto controller = std::make_unique<MAVLinkConsoleController>();
    controller->sendCommand(QStringLiteral("echo open"));
    QTRY_VERIFY_WITH_TIMEOUT(bridge->shellRunning(), kControllerShellTimeoutMs);
    // Drops the messages of the command above, so that what is counted later comes from closing
    // alone. This has to happen after the shell is seen running, when the command has arrived.
    linked.scripted->clearReceived();

    controller.reset();
    QTRY_VERIFY_WITH_TIMEOUT(!bridge->shellRunning(), 10000);
    const QList<SentMessage> sent = sentSerialControl(*linked.scripted);
    // Destroying the console sends a single message without data and with all flags cleared, and
    // the shell on the vehicle's side ends. Commands carry the flags 0x16 instead, see
    // commandsCutIntoMessages().
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().count, 0);
    QCOMPARE(sent.first().flags, uint8_t(0));
}

// Needs a GUI application, unlike the log reader tests, because pasting goes through
// QGuiApplication::clipboard().
QTEST_MAIN(MAVLinkConsoleControllerTest)
#include "tst_MAVLinkConsoleController.moc"
