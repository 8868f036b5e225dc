// Custom MAVLink actions: the actions file named by a setting is read from the save path's
// "MavlinkActions" folder (all of it or nothing, faults reported with where they are), the list
// follows the setting, and an action reaches a vehicle as the COMMAND_LONG it describes.

#include "../Vehicle/VehicleTestSupport.h"
#include "AppSettings.h"
#include "Fact.h"
#include "MavlinkAction.h"
#include "MavlinkActionManager.h"
#include "MavlinkActionsSettings.h"
#include "QmlObjectListModel.h"
#include "ScriptedVehicleCommands.h"
#include "SettingsManager.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// Writes small JSON action files below a temporary save path, names them through the shared
// settings fact and checks the list and error that a MavlinkActionManager then holds. The fact
// outlives the single tests, so the file tests start from an empty name and clear it again. The
// list is read directly after the fact is set, with no turn of the event loop, so loading has to
// finish inside setRawValue(). The vehicle test uses no file: it builds an action in code and
// compares what a scripted vehicle received with it.
class tst_MavlinkActions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void readsFile_data();
    void readsFile();
    void followsSetting();
    void sendsToVehicle();

private:
    QString _writeActions(const QString &name, const QByteArray &content) const;
    Fact *_fileFact() const { return SettingsManager::instance()->mavlinkActionsSettings()->flyViewActionsFile(); }

    QTemporaryDir _savePath;
};

// Returns the full path of the written file, or an empty string on failure, which callers check.
// The folder is not created here, so initTestCase() has to have run.
QString tst_MavlinkActions::_writeActions(const QString &name, const QByteArray &content) const
{
    const QString path = QDir(_savePath.path()).filePath(QStringLiteral("MavlinkActions/") + name);
    QFile file(path);
    // Truncating keeps no tail of a longer file written earlier under the same name, as the data
    // rows reuse theirs. A short write counts as a failure too. Leaving the function closes the
    // file, so its content is flushed before a caller names it.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size()) {
        return QString();
    }
    return path;
}

void tst_MavlinkActions::initTestCase()
{
    VehicleTestSupport::initApplication("tst_MavlinkActions");
    QVERIFY(_savePath.isValid());
    SettingsManager::instance()->appSettings()->savePath()->setRawValue(_savePath.path());
    // Nothing in this test makes the folder: it appears in consequence of the new save path, so
    // wait for it before any file is written.
    QTRY_VERIFY(QDir(_savePath.path()).exists(QStringLiteral("MavlinkActions")));
}

void tst_MavlinkActions::cleanupTestCase()
{
    // The temporary folder is deleted with the test object, so the setting must not go on naming a
    // file in it.
    _fileFact()->setRawValue(QString());
    (void) VehicleTestSupport::resetStation();
}

void tst_MavlinkActions::readsFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QString>("errorPattern");  // empty: the file loads

    // Ends in a comma so that each row can add its "actions" key. The rows about the version or
    // the file type spell out the whole object instead, since both are fixed here.
    const QByteArray header = R"("fileType": "MavlinkActions", "version": 1, )";
    // Covers optional keys as well: "Drop" has no compId or parameters, and its unknown key is no
    // fault.
    QTest::newRow("two actions") << QByteArray("{" + header + R"("actions": [
            {"label": "Lights", "description": "Lights on", "mavCmd": 183, "compId": 1, "param1": 9, "param2": 1900},
            {"label": "Drop", "description": "Release", "mavCmd": 211, "unknownKey": true}]})")
                                 << QStringList{QStringLiteral("Lights"), QStringLiteral("Drop")} << QString();
    // An empty list is valid. It differs from a failed load only by the empty error text.
    QTest::newRow("no actions") << QByteArray("{" + header + R"("actions": []})") << QStringList() << QString();
    // A fault in the second action drops the first one too.
    QTest::newRow("missing mavCmd") << QByteArray("{" + header + R"("actions": [
            {"label": "A", "description": "a", "mavCmd": 1},
            {"label": "B", "description": "b"}]})")
                                    << QStringList() << QStringLiteral("^Custom actions file - incorrect format: .*missing.*mavCmd");
    QTest::newRow("wrong type") << QByteArray("{" + header + R"("actions": [{"label": 5, "description": "d", "mavCmd": 1}]})")
                                << QStringList() << QStringLiteral("^Custom actions file - incorrect format: .*label");
    QTest::newRow("not an object") << QByteArray("{" + header + R"("actions": [3]})")
                                   << QStringList() << QStringLiteral("^Custom actions file - incorrect format: JsonValue not an object$");
    QTest::newRow("actions not a list") << QByteArray("{" + header + R"("actions": {}})")
                                        << QStringList() << QStringLiteral("^Custom actions file - incorrect format: .*actions");
    // The pattern expects the name bad.json, which readsFile() gives to the file of each row that
    // has an error pattern.
    QTest::newRow("version 2") << QByteArray(R"({"fileType": "MavlinkActions", "version": 2, "actions": []})")
                               << QStringList() << QStringLiteral("^Failed to load custom actions file: `.*/bad\\.json` error: `.*version.*`$");
    QTest::newRow("other file type") << QByteArray(R"({"fileType": "Plan", "version": 1, "actions": []})")
                                     << QStringList() << QStringLiteral("^Failed to load custom actions file: `.*` error: `.*Plan.*`$");
    // A file that does not parse names the line (and column) of the fault.
    QTest::newRow("does not parse") << QByteArray("{\n  \"fileType\": \"MavlinkActions\",\n  \"version\": 1\n  \"actions\": []\n}\n")
                                    << QStringList() << QStringLiteral("^Failed to load custom actions file: `.*` error: `Unable to parse json file: .* \\(line 4, column 4\\)`$");
}

void tst_MavlinkActions::readsFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, labels);
    QFETCH(QString, errorPattern);

    const QString name = errorPattern.isEmpty() ? QStringLiteral("good.json") : QStringLiteral("bad.json");
    QVERIFY(!_writeActions(name, content).isEmpty());
    // A failed check returns before the clearing at the end. Clearing here as well makes the name
    // set below a real change, even if the row before used the same one.
    _fileFact()->setRawValue(QString());
    // Made while the name is empty, so the load under test comes from the fact's change and not
    // from the constructor.
    MavlinkActionManager manager(_fileFact(), nullptr);
    _fileFact()->setRawValue(name);

    QStringList loaded;
    for (int i = 0; i < manager.actions()->count(); ++i) {
        loaded << qobject_cast<MavlinkAction *>(manager.actions()->get(i))->label();
    }
    // For the faulty rows `labels` is empty, so this also shows that no action read before the
    // fault was kept.
    QCOMPARE(loaded, labels);
    if (errorPattern.isEmpty()) {
        QCOMPARE(manager.loadError(), QString());
    } else {
        // match() finds a hit anywhere in the text, so the patterns carry their own ^ and, where
        // the whole message matters, $.
        QVERIFY2(QRegularExpression(errorPattern).match(manager.loadError()).hasMatch(), qPrintable(manager.loadError()));
    }
    _fileFact()->setRawValue(QString());
}

void tst_MavlinkActions::followsSetting()
{
    QVERIFY(!_writeActions(QStringLiteral("one.json"), R"({"fileType": "MavlinkActions", "version": 1, "actions": [
            {"label": "Whole", "description": "d", "mavCmd": 183.5, "compId": 2.5, "param7": 1.25}]})").isEmpty());
    const QString absolute = _writeActions(QStringLiteral("two.json"), R"({"fileType": "MavlinkActions", "version": 1, "actions": [
            {"label": "X", "description": "x", "mavCmd": 31000}, {"label": "Y", "description": "y", "mavCmd": 31001}]})");
    QVERIFY(!absolute.isEmpty());

    _fileFact()->setRawValue(QString());
    MavlinkActionManager manager;
    QCOMPARE(manager.actions()->count(), 0);
    manager.setActionFileNameFact(_fileFact());

    // Numbers that are not whole read as the defaults; absent parameters are 0.
    _fileFact()->setRawValue(QStringLiteral("one.json"));
    QCOMPARE(manager.actions()->count(), 1);
    const auto *action = qobject_cast<MavlinkAction *>(manager.actions()->get(0));
    // 183.5 gives command 0, not 183, and 2.5 below gives component 1, not 2: nothing is rounded
    // or cut off.
    QCOMPARE(action->command(), 0);
    QCOMPARE(action->componentId(), 1);
    // param() counts from 1 as the file's keys do. 1.25 is exact as a float, so no rounding enters
    // the comparison.
    QCOMPARE(action->param(7), 1.25f);
    QCOMPARE(action->param(1), 0.0f);
    // Without explicit C++ ownership, the QML engine could garbage-collect a parentless object
    // returned to it from a method call.
    QCOMPARE(QQmlEngine::objectOwnership(const_cast<MavlinkAction *>(action)), QQmlEngine::CppOwnership);

    // An absolute name is used as it is; a missing file and a cleared name give an empty list
    // without a message.
    _fileFact()->setRawValue(absolute);
    QCOMPARE(manager.actions()->count(), 2);
    _fileFact()->setRawValue(QStringLiteral("missing.json"));
    // Two actions were listed before, so 0 shows that the old list is dropped when the new file
    // cannot be found.
    QCOMPARE(manager.actions()->count(), 0);
    QCOMPARE(manager.loadError(), QString());
    _fileFact()->setRawValue(QStringLiteral("two.json"));
    QCOMPARE(manager.actions()->count(), 2);
    _fileFact()->setRawValue(QString());
    QCOMPARE(manager.actions()->count(), 0);
    QCOMPARE(manager.loadError(), QString());

    // Only the current fact names the file.
    Fact other(0, QStringLiteral("other"), FactMetaData::valueTypeString);
    // Named before the manager gets the fact, so the two actions must be loaded by
    // setActionFileNameFact() itself, without a change signal.
    other.setRawValue(QStringLiteral("two.json"));
    manager.setActionFileNameFact(&other);
    QCOMPARE(manager.actions()->count(), 2);
    // one.json holds a single action: a manager still following the earlier fact would now show 1
    // instead of 2.
    _fileFact()->setRawValue(QStringLiteral("one.json"));
    QCOMPARE(manager.actions()->count(), 2);
    _fileFact()->setRawValue(QString());
}

void tst_MavlinkActions::sendsToVehicle()
{
    VehicleTestSupport::LinkedVehicle linked;
    ScriptedVehicle::Options options;
    options.systemId = 7;
    QVERIFY(linked.start(options));
    ScriptedVehicleCommands *commands = ScriptedVehicleCommands::install(*linked.scripted);
    linked.scripted->setCommandHandler(MAV_CMD_DO_SET_SERVO, [](ScriptedVehicle &, const ScriptedVehicle::Command &) {
        return ScriptedVehicle::CommandReply{MAV_RESULT_ACCEPTED};
    });

    MavlinkAction::Definition definition;
    definition.label = QStringLiteral("Servo");
    definition.command = MAV_CMD_DO_SET_SERVO;
    definition.componentId = 1;
    // Entries 0 to 6 are param1 to param7. The fractions in param5 and param6 would not fit
    // unscaled into the integer x and y fields of a COMMAND_INT.
    definition.params = {9.0f, 1900.0f, 0.0f, 0.0f, 47.5f, 8.25f, 3.0f};
    MavlinkAction action(definition, nullptr);

    action.sendTo(nullptr);  // nothing happens
    action.sendTo(linked.vehicle);
    // The command arrives through the event loop, hence the wait of up to 10 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(commands->receivedCount(MAV_CMD_DO_SET_SERVO), 1, 10000);
    const ScriptedVehicle::Command received = commands->lastReceived(MAV_CMD_DO_SET_SERVO);
    QVERIFY(!received.isCommandInt);
    for (int i = 0; i < 7; ++i) {
        QCOMPARE(received.params[i], definition.params[size_t(i)]);
    }
    // The received command was copied out above, so the comparisons are done before the scripted
    // vehicle goes.
    linked.scripted.reset();
    (void) VehicleTestSupport::resetStation();
}

// Runs on a QCoreApplication without any window system; the waits above still get their event
// loop.
QTEST_GUILESS_MAIN(tst_MavlinkActions)
#include "tst_MavlinkActions.moc"
