/*
 * Tests the settings manager end to end: which groups and settings exist, where values are stored,
 * how override files change them, and how custom groups and unit changes behave. Tests share one
 * manager instance, one settings store and one folder of override files, so each test starts a new
 * manager through the helpers and cleanup() clears all three afterwards. An override test starts a
 * manager, writes its files, then starts another manager that takes them in. Two tests need a
 * process of their own and start this same program again with a flag, which main() handles before
 * any test runs.
 */
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QMetaProperty>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QSettings>
#include <QtTest/QtTest>

#include <cmath>

#include "AppSettings.h"
#include "FlyViewSettings.h"
#include "GPSCorrectionSettings.h"
#include "NTRIPSettings.h"
#include "SettingsGroup.h"
#include "SettingsManager.h"
#include "SettingsTestHelpers.h"
#include "UnitsSettings.h"
#include "VideoSettings.h"

namespace {

// A group that asks for a setting its resource does not have.
class BrokenGroup : public SettingsGroup
{
public:
    // Uses the name of an existing group, so the FlyView resource is found and only the lookup of
    // the setting fails.
    BrokenGroup()
        : SettingsGroup(QStringLiteral("FlyView"), QStringLiteral("FlyView"))
    {
    }
    // Ends the process, so a caller never gets control back. The child branch of main() depends on
    // this: its return 0 is reached only if the call comes back.
    void askForUnknownSetting() { _createSettingsFact(QStringLiteral("noSuchSetting")); }
};

// A custom group of a plug-in.
class PluginGroup : public SettingsGroup
{
public:
    // Takes two different names, unlike BrokenGroup. The tests need just an instance that is not
    // one of the manager's own groups.
    PluginGroup()
        : SettingsGroup(QStringLiteral("LogViewer"), QStringLiteral("PluginGroup"))
    {
    }
};

// Lives outside the test class because a Qt message handler is a plain function and carries no
// pointer to a test object. Clear it before each capture.
QStringList capturedMessages;
void captureMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    capturedMessages << message;
}

// Reads through a new QSettings object. Objects for the same store share their pending changes
// within a process, so a value written by a fact is seen here without a sync.
QVariant storedValue(const QString &key)
{
    QSettings settings;
    return settings.value(key);
}

} // namespace

// Qt Test runs the private slots in the order of declaration. A slot ending in _data supplies the
// rows for the slot of the same name, and cleanup() runs after each row, not just after each test.
// The two helpers at the end are plain methods so that they are not run as tests.
class SettingsManagerTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void everyGroupAndSettingIsCreatedWithoutWarnings();
    void settingsAreStoredAtTheirKeys_data();
    void settingsAreStoredAtTheirKeys();
    void loadingConvertsAndNeverWrites();
    void settingWithoutDefaultNeverReadsTheStore();
    void floatIsStoredAsShortText();
    void storeIsOwnerOnly();
    void unknownSettingNameEndsTheProcess();
    void managerEndsWithTheApplication();

    void overrideFiles_data();
    void overrideFiles();
    void laterOverrideFileReplacesEarlier();
    void brokenOverrideFilesAreSkipped_data();
    void brokenOverrideFilesAreSkipped();
    void hiddenSettingStartsAtDefaultButStillSaves();
    void secretValuesAreNotLogged();

    void registerCustomSettingsGroup();
    void unitSwitchChangesCookedValuesOnce();

private:
    void writeOverride(const QString &fileName, const QByteArray &contents);
    QString settingsFolder() const;
};

void SettingsManagerTest::initTestCase()
{
    SettingsTestHelpers::setUpApplication(QStringLiteral("tst_SettingsManager"));
    SettingsTestHelpers::createCorePlugin();
}

// Runs after failed tests too, so one failure does not leak into the next test. An override file
// left behind would be read by the next manager and change its defaults.
void SettingsManagerTest::cleanup()
{
    SettingsTestHelpers::destroyManager();
    const QString folder = settingsFolder();
    if (!folder.isEmpty()) {
        // Lists plain files only; the folder itself stays for the next test.
        QDir dir(folder);
        for (const QString &file : dir.entryList(QDir::Files)) {
            dir.remove(file);
        }
    }
    SettingsTestHelpers::resetStore();
}

// The path contains the application name given in initTestCase(). Both must change together, or
// override files land where no manager looks for them.
QString SettingsManagerTest::settingsFolder() const
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).filePath(QStringLiteral("tst_SettingsManager/Settings"));
}

// Writes raw bytes, so tests can also store text that is not valid JSON. The file has no effect on
// a manager that is already running; start a new one after the last write.
void SettingsManagerTest::writeOverride(const QString &fileName, const QByteArray &contents)
{
    QDir().mkpath(settingsFolder());
    QFile file(QDir(settingsFolder()).filePath(fileName));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(contents), contents.size());
}

void SettingsManagerTest::everyGroupAndSettingIsCreatedWithoutWarnings()
{
    // Turns any warning into a failure. It has to be set before the manager starts, so that
    // warnings from startup and from creating each setting both count.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    SettingsManager *manager = SettingsTestHelpers::freshManager();
    const QMetaObject &managerMeta = SettingsManager::staticMetaObject;
    int groups = 0;
    int settings = 0;
    // Starts at propertyOffset() to leave out what the manager inherits, so each property visited
    // has to be a settings group.
    for (int i = managerMeta.propertyOffset(); i < managerMeta.propertyCount(); i++) {
        auto *group = qobject_cast<SettingsGroup *>(managerMeta.property(i).read(manager).value<QObject *>());
        QVERIFY2(group, managerMeta.property(i).name());
        QVERIFY(group->userVisible());
        QCOMPARE(group->parent(), manager);
        groups++;
        const QMetaObject *groupMeta = group->metaObject();
        // Starts after the properties of SettingsGroup itself, so its own ones are not taken for
        // settings. Counting from the base class, not from the group's own offset, also covers
        // classes in between.
        for (int p = SettingsGroup::staticMetaObject.propertyCount(); p < groupMeta->propertyCount(); p++) {
            const QMetaProperty property = groupMeta->property(p);
            if (property.metaType() != QMetaType::fromType<Fact *>()) {
                continue;
            }
            // Reading the property calls the accessor, so the setting really gets created here and
            // any warning it gives is caught.
            Fact *fact = property.read(group).value<Fact *>();
            QVERIFY2(fact, property.name());
            // The name in the resource and the name of the C++ property have to match, since other
            // tests and override files find settings by that name.
            QCOMPARE(fact->name(), QString::fromLatin1(property.name()));
            QVERIFY(!fact->label().isEmpty());
            QVERIFY(qobject_cast<SettingsFact *>(fact));
            settings++;
        }
    }
    // Fixed totals catch a group or setting that drops out unnoticed. Adding or removing one means
    // changing these numbers too.
    QCOMPARE(groups, 25);
    QCOMPARE(settings, 255);
}

// Each row gives the property names for the lookup, a value that fits the setting's type, and the
// full key expected in the store. A key without a slash is at the top level, and one group may
// store under another group's name: rtcmUdpInputPort of gpsCorrectionSettings goes to
// NTRIP/rtcmUdpInputPort.
void SettingsManagerTest::settingsAreStoredAtTheirKeys_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("key");

    QTest::newRow("App at top level") << QStringLiteral("appSettings") << QStringLiteral("audioMuted") << QVariant(true) << QStringLiteral("audioMuted");
    QTest::newRow("Mavlink at top level") << QStringLiteral("mavlinkSettings") << QStringLiteral("gcsMavlinkSystemID") << QVariant(42u) << QStringLiteral("gcsMavlinkSystemID");
    QTest::newRow("Units") << QStringLiteral("unitsSettings") << QStringLiteral("speedUnits") << QVariant(4u) << QStringLiteral("Units/speedUnits");
    QTest::newRow("GPSCorrection shares NTRIP") << QStringLiteral("gpsCorrectionSettings") << QStringLiteral("rtcmUdpInputPort") << QVariant(14000u)
                                                << QStringLiteral("NTRIP/rtcmUdpInputPort");
    QTest::newRow("FlyView double") << QStringLiteral("flyViewSettings") << QStringLiteral("guidedMinimumAltitude") << QVariant(3.5) << QStringLiteral("FlyView/guidedMinimumAltitude");
    QTest::newRow("Video text") << QStringLiteral("videoSettings") << QStringLiteral("udpUrl") << QVariant(QStringLiteral("0.0.0.0:5601")) << QStringLiteral("Video/udpUrl");
}

void SettingsManagerTest::settingsAreStoredAtTheirKeys()
{
    QFETCH(QString, group);
    QFETCH(QString, setting);
    QFETCH(QVariant, value);
    QFETCH(QString, key);

    SettingsManager *manager = SettingsTestHelpers::freshManager();
    QObject *groupObject = manager->property(group.toLatin1().constData()).value<QObject *>();
    QVERIFY(groupObject);
    Fact *fact = groupObject->property(setting.toLatin1().constData()).value<Fact *>();
    QVERIFY(fact);
    fact->setRawValue(value);

    QSettings settings;
    settings.sync();
    // Compared as text because a store kept as text returns strings: 42u is written as 42 and read
    // back as "42".
    QCOMPARE(settings.value(key).toString(), value.toString());

    // A new manager reads it back.
    manager = SettingsTestHelpers::freshManager();
    // Group and fact are looked up again because the earlier pointers belong to the manager that
    // was just replaced.
    groupObject = manager->property(group.toLatin1().constData()).value<QObject *>();
    fact = groupObject->property(setting.toLatin1().constData()).value<Fact *>();
    // Compares the value itself, not its text, so it also covers the conversion back to the type
    // of the setting.
    QCOMPARE(fact->rawValue(), value);
}

void SettingsManagerTest::loadingConvertsAndNeverWrites()
{
    // Fills the store before the manager starts, so the facts meet these values when they are
    // created.
    SettingsTestHelpers::resetStore({
        { QStringLiteral("Units/horizontalDistanceUnits"), 3 },
        { QStringLiteral("FlyView/maxGoToLocationDistance"), QStringLiteral("1234.5") },
    });
    SettingsManager *manager = SettingsTestHelpers::freshManager();

    // Stored values are taken with conversion only: 3 is no choice of the enum but is kept.
    QCOMPARE(manager->unitsSettings()->horizontalDistanceUnits()->rawValue(), QVariant(3u));
    // Number text is read in the C locale, whatever the process locale is.
    QCOMPARE(manager->flyViewSettings()->maxGoToLocationDistance()->rawValue(), QVariant(1234.5));

    // Creating a setting that is not stored writes nothing.
    QSignalSpy rawSpy(manager->flyViewSettings()->allowForceArm(), &Fact::rawValueChanged);
    QSettings settings;
    QVERIFY(!settings.contains(QStringLiteral("FlyView/allowForceArm")));
    QCOMPARE(rawSpy.count(), 0);
}

void SettingsManagerTest::settingWithoutDefaultNeverReadsTheStore()
{
    SettingsTestHelpers::freshManager();
    // The key is built from the group name and the name in the metadata, so both facts below look
    // at Plugin/count, which holds 7.
    SettingsTestHelpers::resetStore({ { QStringLiteral("Plugin/count"), 7 } });
    FactMetaData metaData(FactMetaData::valueTypeInt32, QStringLiteral("count"));
    metaData.setLabel(QStringLiteral("Count"));
    SettingsFact withoutDefault(QStringLiteral("Plugin"), &metaData);
    // With no default the fact starts at 0, the zero of its type, although 7 is stored.
    QCOMPARE(withoutDefault.rawValue(), QVariant(0));

    // Both facts use the same metadata object, so the first has to be built before the default is
    // added. With a default present the stored 7 is read and wins over 1.
    metaData.setRawDefaultValue(1);
    SettingsFact withDefault(QStringLiteral("Plugin"), &metaData);
    QCOMPARE(withDefault.rawValue(), QVariant(7));

    // Group visibility is announced on every write.
    PluginGroup group;
    QSignalSpy visibleSpy(&group, &SettingsGroup::userVisibleChanged);
    group.setUserVisible(true);
    group.setUserVisible(true);
    QCOMPARE(visibleSpy.count(), 2);
}

void SettingsManagerTest::floatIsStoredAsShortText()
{
    SettingsManager *manager = SettingsTestHelpers::freshManager();
    // A float widened to double would print as about 1.3333330154. The stored text has to be the
    // short form, which still reads back as exactly the same float.
    manager->videoSettings()->aspectRatio()->setRawValue(1.333333f);
    QSettings settings;
    QCOMPARE(settings.value(QStringLiteral("Video/aspectRatio")).toString(), QStringLiteral("1.333333"));
    manager = SettingsTestHelpers::freshManager();
    QCOMPARE(manager->videoSettings()->aspectRatio()->rawValue(), QVariant(1.333333f));
}

void SettingsManagerTest::storeIsOwnerOnly()
{
    SettingsTestHelpers::freshManager();
    QSettings settings;
    const QFileInfo file(settings.fileName());
    QVERIFY(file.exists());
    // Collects the six group and other bits. A permission set masked with it has to come out
    // empty, whatever the owner may do.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    QCOMPARE(file.permissions() & others, QFileDevice::Permissions());
    QVERIFY(file.permissions().testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    const QFileInfo folder(file.absolutePath());
    QCOMPARE(folder.permissions() & others, QFileDevice::Permissions());

    // Rewriting the store keeps the permissions.
    SettingsManager::instance()->appSettings()->mapboxToken()->setRawValue(QStringLiteral("secret-token"));
    settings.sync();
    // Uses a new QFileInfo because the earlier one may hold cached permissions. The check follows
    // sync(), which writes the changed value to disk and can put a new file in place of the old
    // one.
    QCOMPARE(QFileInfo(settings.fileName()).permissions() & others, QFileDevice::Permissions());
}

// The lookup failure ends the whole process, so it is provoked in a child process and judged by
// exit code and error output.
void SettingsManagerTest::unknownSettingNameEndsTheProcess()
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--child-unknown-setting") });
    QVERIFY(child.waitForFinished(30000));
    // A normal exit with code 255 tells a deliberate exit from a crash. If the call returned, the
    // child would end with 0 and fail the next check.
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 255);
    QVERIFY2(child.readAllStandardError().contains("Fact name  \"noSuchSetting\" not found in \":/json/FlyView.SettingsGroup.json\""),
             "critical message missing");
}

// The child reports through its exit code: 0 means the manager died with its application object
// and a new one could be made, 2 that it outlived it, 3 that no new one came.
void SettingsManagerTest::managerEndsWithTheApplication()
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--child-lifetime") });
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
}

// Rows hold just the groups part; overrideFiles() adds the file header. Each row states the raw
// value and visibility expected from a manager that has read the file.
void SettingsManagerTest::overrideFiles_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("visible");

    QTest::newRow("default") << QByteArray(R"({"groups": {"FlyView": {"maxGoToLocationDistance": {"default": 500, "min": 10, "max": 600}}}})")
                             << QStringLiteral("flyViewSettings") << QStringLiteral("maxGoToLocationDistance") << QVariant(500.0) << true;
    // Overrides are matched by store group, not by the group's name. App settings are stored
    // without a group prefix, so the key "App" matches nothing and the volume stays at 100.
    QTest::newRow("App keyed by name has no effect") << QByteArray(R"({"groups": {"App": {"audioVolume": {"default": 10}}}})")
                                                     << QStringLiteral("appSettings") << QStringLiteral("audioVolume") << QVariant(100.0) << true;
    QTest::newRow("App keyed by empty store group") << QByteArray(R"({"groups": {"": {"audioVolume": {"default": 10}}}})")
                                                    << QStringLiteral("appSettings") << QStringLiteral("audioVolume") << QVariant(10.0) << true;
    QTest::newRow("NTRIP reaches GPSCorrection") << QByteArray(R"({"groups": {"NTRIP": {"rtcmUdpInputPort": {"default": 2000}}}})")
                                                 << QStringLiteral("gpsCorrectionSettings") << QStringLiteral("rtcmUdpInputPort") << QVariant(2000u) << true;
    QTest::newRow("visible false") << QByteArray(R"({"groups": {"FlyView": {"allowForceArm": {"visible": false}}}})")
                                   << QStringLiteral("flyViewSettings") << QStringLiteral("allowForceArm") << QVariant(false) << false;
    // A text is not a JSON boolean and counts as false, so even "yes" hides the setting.
    QTest::newRow("visible as text hides") << QByteArray(R"({"groups": {"FlyView": {"allowForceArm": {"visible": "yes"}}}})")
                                           << QStringLiteral("flyViewSettings") << QStringLiteral("allowForceArm") << QVariant(false) << false;
    // Forcing a value also hides the setting: 30 is taken over the default of 20, and visible
    // becomes false without being named.
    QTest::newRow("forceRawValue wins over default") << QByteArray(R"({"groups": {"FlyView": {"requestControlTimeout": {"default": 20, "forceRawValue": 30}}}})")
                                                     << QStringLiteral("flyViewSettings") << QStringLiteral("requestControlTimeout") << QVariant(30u) << false;
    // The combination drops the whole override object, including its default of 20, so the
    // built-in 10 and the visibility stay.
    QTest::newRow("forceRawValue with visible is ignored") << QByteArray(R"({"groups": {"FlyView": {"requestControlTimeout": {"default": 20, "forceRawValue": 30, "visible": true}}}})")
                                                           << QStringLiteral("flyViewSettings") << QStringLiteral("requestControlTimeout") << QVariant(10u) << true;
    // 100 is refused by the limits, so the value stays 10, but the setting is still hidden.
    QTest::newRow("forced value outside limits keeps default") << QByteArray(R"({"groups": {"FlyView": {"requestControlTimeout": {"forceRawValue": 100}}}})")
                                                               << QStringLiteral("flyViewSettings") << QStringLiteral("requestControlTimeout") << QVariant(10u) << false;
    QTest::newRow("Units default") << QByteArray(R"({"groups": {"Units": {"speedUnits": {"default": 0}}}})")
                                            << QStringLiteral("unitsSettings") << QStringLiteral("speedUnits") << QVariant(0u) << true;
    // One unknown key makes the whole object invalid. The valid default of true is dropped with it
    // and the value stays false.
    QTest::newRow("invalid override object") << QByteArray(R"({"groups": {"FlyView": {"allowForceArm": {"default": true, "colour": "red"}}}})")
                                             << QStringLiteral("flyViewSettings") << QStringLiteral("allowForceArm") << QVariant(false) << true;
}

void SettingsManagerTest::overrideFiles()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, group);
    QFETCH(QString, setting);
    QFETCH(QVariant, value);
    QFETCH(bool, visible);

    QByteArray contents = file;
    // Only the outermost brace is directly followed by "groups", so the header goes in once:
    // {"groups": ...} becomes {"fileType": "Settings", "version": 1, "groups": ...}.
    contents.replace("{\"groups\"", "{\"fileType\": \"Settings\", \"version\": 1, \"groups\"");
    // AppSettings creates the save path (and its Settings folder) on the first start.
    SettingsTestHelpers::freshManager();
    writeOverride(QStringLiteral("a.settings"), contents);
    // Expected warnings have to be announced before the manager starts and the setting is read. An
    // announced message that never arrives fails the row, so each is tied to its own tag.
    if (QTest::currentDataTag() == QLatin1String("forced value outside limits keeps default")) {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Attempt to set default value which is outside min/max range")));
    } else if (QTest::currentDataTag() == QLatin1String("forceRawValue with visible is ignored")) {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Ignoring settings file override which combines 'forceRawValue' and 'visible' keys")));
    } else if (QTest::currentDataTag() == QLatin1String("invalid override object")) {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Unknown key: colour")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Ignoring settings file override which failed validation")));
    }
    SettingsManager *manager = SettingsTestHelpers::freshManager();
    QObject *groupObject = manager->property(group.toLatin1().constData()).value<QObject *>();
    // The cast is needed because userVisible() is asked of a SettingsFact, while the property is
    // declared as a Fact.
    auto *fact = qobject_cast<SettingsFact *>(groupObject->property(setting.toLatin1().constData()).value<Fact *>());
    QVERIFY(fact);
    QCOMPARE(fact->rawValue(), value);
    QCOMPARE(fact->userVisible(), visible);
}

void SettingsManagerTest::laterOverrideFileReplacesEarlier()
{
    SettingsTestHelpers::freshManager();
    writeOverride(QStringLiteral("a.settings"), R"({"fileType": "Settings", "version": 1, "groups": {"FlyView": {"guidedMaximumAltitude": {"default": 50, "max": 60}}}})");
    writeOverride(QStringLiteral("B.settings"), R"({"fileType": "Settings", "version": 1, "groups": {"FlyView": {"guidedMaximumAltitude": {"default": 70}}}})");
    // The last name in order, but with another extension. If it were read, the value would be 90
    // instead of 70.
    writeOverride(QStringLiteral("c.json"), R"({"fileType": "Settings", "version": 1, "groups": {"FlyView": {"guidedMaximumAltitude": {"default": 90}}}})");
    SettingsManager *manager = SettingsTestHelpers::freshManager();
    Fact *fact = manager->flyViewSettings()->guidedMaximumAltitude();
    // "B" follows "a" in name order ignoring case; its object replaces the whole earlier one.
    QCOMPARE(fact->rawValue().toDouble(), 70.0);
    // The maximum of 60 came from the first file and must be gone; merging the two objects would
    // have kept it and put the default of 70 outside the limits.
    QVERIFY(fact->metaData()->rawMax().toDouble() > 1e300);
}

// The rows go from the header inwards: version, type, missing groups, unreadable text, then a
// group and a setting of the wrong JSON type. Each has its own warning.
void SettingsManagerTest::brokenOverrideFilesAreSkipped_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("warning");

    QTest::newRow("newer version") << QByteArray(R"({"fileType": "Settings", "version": 2, "groups": {}})")
                                   << QStringLiteral("^Settings file failed validation: .* File version 2 is newer than current supported version 1");
    QTest::newRow("wrong type") << QByteArray(R"({"fileType": "Plan", "version": 1, "groups": {}})")
                                << QStringLiteral("^Settings file failed validation: .* Incorrect file type key expected:Settings actual:Plan");
    QTest::newRow("no groups") << QByteArray(R"({"fileType": "Settings", "version": 1})")
                               << QStringLiteral("^Settings file incorrect format: .* The following required keys are missing: groups");
    QTest::newRow("not json") << QByteArray("{ this is not json") << QStringLiteral("^Failed to load settings file:");
    QTest::newRow("group not object") << QByteArray(R"({"fileType": "Settings", "version": 1, "groups": {"FlyView": 3}})")
                                      << QStringLiteral("^Settings file incorrect format, group is not an object:");
    QTest::newRow("setting not object") << QByteArray(R"({"fileType": "Settings", "version": 1, "groups": {"FlyView": {"allowForceArm": false}}})")
                                        << QStringLiteral("^Settings file incorrect format, setting is not an object:");
}

void SettingsManagerTest::brokenOverrideFilesAreSkipped()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, warning);
    SettingsTestHelpers::freshManager();
    writeOverride(QStringLiteral("broken.settings"), file);
    // Sorts after broken.settings, so its default can only arrive if reading goes on past the
    // broken file.
    writeOverride(QStringLiteral("good.settings"), R"({"fileType": "Settings", "version": 1, "groups": {"FlyView": {"allowForceArm": {"default": true}}}})");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
    SettingsManager *manager = SettingsTestHelpers::freshManager();
    QCOMPARE(manager->flyViewSettings()->allowForceArm()->rawValue(), QVariant(true));
}

void SettingsManagerTest::hiddenSettingStartsAtDefaultButStillSaves()
{
    SettingsTestHelpers::freshManager();
    writeOverride(QStringLiteral("hide.settings"), R"({"fileType": "Settings", "version": 1, "groups": {"FlyView": {"lockNoseUpCompass": {"visible": false}}}})");
    {
        QSettings settings;
        // Stores the opposite of the default, so the check below can tell whether the stored value
        // was ignored.
        settings.setValue(QStringLiteral("FlyView/lockNoseUpCompass"), true);
    }
    SettingsManager *manager = SettingsTestHelpers::freshManager();
    SettingsFact *fact = manager->flyViewSettings()->lockNoseUpCompass();
    QVERIFY(!fact->userVisible());
    QCOMPARE(fact->rawValue(), QVariant(false));
    // Goes to true first so that setting false is a real change. The store already held true, so
    // finding "false" there proves that a hidden setting is still written.
    fact->setRawValue(true);
    fact->setRawValue(false);
    QCOMPARE(storedValue(QStringLiteral("FlyView/lockNoseUpCompass")).toString(), QStringLiteral("false"));
}

void SettingsManagerTest::secretValuesAreNotLogged()
{
    SettingsTestHelpers::freshManager();
    // Covers two ways for a secret to come from a file: a forced value and a default.
    writeOverride(QStringLiteral("secret.settings"),
                  R"({"fileType": "Settings", "version": 1, "groups": {"NTRIP": {"ntripPassword": {"forceRawValue": "hunter2-password"}}, "": {"mapboxToken": {"default": "pk.secret-token"}}}})");
    SettingsManager *manager = SettingsTestHelpers::freshManager();

    capturedMessages.clear();
    QLoggingCategory::setFilterRules(QStringLiteral("Utilities.SettingsManager.debug=true"));
    // Has to be in place before the two accessor calls, since the override is logged when a
    // setting is created. The filter rule switches on the debug lines, which are the ones that
    // could show a value.
    const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
    Fact *password = manager->ntripSettings()->ntripPassword();
    Fact *token = manager->appSettings()->mapboxToken();
    // The earlier handler is put back before the checks, so that Qt Test reports normally again.
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());

    QCOMPARE(password->rawValue().toString(), QStringLiteral("hunter2-password"));
    QCOMPARE(token->rawValue().toString(), QStringLiteral("pk.secret-token"));
    // Proves that the override was logged at all; without this, an empty capture would pass the
    // loop below.
    QVERIFY(capturedMessages.join(QLatin1Char('\n')).contains(QLatin1String("Setting forceRawValue to")));
    for (const QString &message : std::as_const(capturedMessages)) {
        QVERIFY2(!message.contains(QLatin1String("hunter2")) && !message.contains(QLatin1String("secret-token")), qPrintable(message));
    }
}

// Checks ownership along with the result. A group that is turned down is deleted at once, which
// the QPointer shows by becoming null, and an accepted one becomes a child of the manager. Callers
// must not use their pointer after a refusal.
void SettingsManagerTest::registerCustomSettingsGroup()
{
    SettingsManager *manager = SettingsTestHelpers::freshManager();

    QPointer<SettingsGroup> builtInName = new PluginGroup;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^registerCustomSettingsGroup: accessor collides with a built-in settings group")));
    manager->registerCustomSettingsGroup(QStringLiteral("appSettings"), builtInName);
    QVERIFY(builtInName.isNull());

    // Accessor names have to start with a lower-case letter.
    QPointer<SettingsGroup> upperCase = new PluginGroup;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^registerCustomSettingsGroup: invalid accessor name or null group")));
    manager->registerCustomSettingsGroup(QStringLiteral("PluginSettings"), upperCase);
    QVERIFY(upperCase.isNull());

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^registerCustomSettingsGroup: invalid accessor name or null group")));
    manager->registerCustomSettingsGroup(QStringLiteral("nullSettings"), nullptr);

    QPointer<SettingsGroup> plugin = new PluginGroup;
    manager->registerCustomSettingsGroup(QStringLiteral("pluginSettings"), plugin);
    QVERIFY(!plugin.isNull());
    QCOMPARE(plugin->parent(), manager);
    QCOMPARE(manager->value(QStringLiteral("pluginSettings")).value<QObject *>(), plugin.data());

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^registerCustomSettingsGroup: accessor already registered")));
    // Registering the same group again is refused but must not delete it, because the manager is
    // still using it.
    manager->registerCustomSettingsGroup(QStringLiteral("pluginSettings"), plugin);
    QVERIFY(!plugin.isNull());

    // A different group under a taken name is deleted, and the first one stays registered.
    QPointer<SettingsGroup> second = new PluginGroup;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^registerCustomSettingsGroup: accessor already registered")));
    manager->registerCustomSettingsGroup(QStringLiteral("pluginSettings"), second);
    QVERIFY(second.isNull());
    QCOMPARE(manager->value(QStringLiteral("pluginSettings")).value<QObject *>(), plugin.data());
}

void SettingsManagerTest::unitSwitchChangesCookedValuesOnce()
{
    // Stores 0, which selects feet, before the manager starts, so the test does not depend on the
    // default unit.
    SettingsTestHelpers::resetStore({ { QStringLiteral("Units/verticalDistanceUnits"), 0 } });
    SettingsManager *manager = SettingsTestHelpers::freshManager();

    Fact altitude(0, QStringLiteral("altitude"), FactMetaData::valueTypeDouble);
    altitude.metaData()->setRawUnits(QStringLiteral("vertical m"));
    altitude.setRawValue(10.0);
    QCOMPARE(altitude.cookedUnits(), QStringLiteral("ft"));
    // 10 m times 3.28084 is 32.8084 ft.
    QVERIFY(std::abs(altitude.cookedValue().toDouble() - 32.8084) < 1e-3);
    QCOMPARE(altitude.decimalPlaces(), 2);

    Fact integerAltitude(0, QStringLiteral("integerAltitude"), FactMetaData::valueTypeInt32);
    integerAltitude.metaData()->setRawUnits(QStringLiteral("vertical m"));
    // An integer cannot hold the fraction a conversion gives, so integer facts stay in metres
    // whatever unit is chosen.
    QCOMPARE(integerAltitude.cookedUnits(), QStringLiteral("m"));
    QVERIFY(!integerAltitude.metaData()->followsUnitsPreference());

    QSignalSpy unitsSpy(altitude.metaData(), &FactMetaData::appSettingsUnitsChanged);
    QSignalSpy cookedSpy(&altitude, &Fact::cookedValuesChanged);
    QSignalSpy valueSpy(&altitude, &Fact::valueChanged);
    manager->unitsSettings()->verticalDistanceUnits()->setRawValue(1u);
    // One change of the setting must give one signal at each stage. A second one would mean that
    // the fact or its metadata is connected twice.
    QCOMPARE(unitsSpy.count(), 1);
    QCOMPARE(cookedSpy.count(), 1);
    QCOMPARE(valueSpy.count(), 1);
    // The signal carries the value in the new unit; in metres this equals the raw 10.
    QCOMPARE(valueSpy.at(0).at(0).toDouble(), 10.0);
    QCOMPARE(altitude.cookedUnits(), QStringLiteral("m"));
    QCOMPARE(altitude.decimalPlaces(), 3);

    manager->unitsSettings()->verticalDistanceUnits()->setRawValue(0u);
    QCOMPARE(unitsSpy.count(), 2);
    QCOMPARE(altitude.cookedUnits(), QStringLiteral("ft"));
    altitude.setCookedValue(100.0);
    // The way back: 100 ft times 0.3048 is 30.48 m, and the raw value is always kept in metres.
    QVERIFY(std::abs(altitude.rawValue().toDouble() - 30.48) < 1e-9);
}

// The child flags are handled first, because Qt allows one application object at a time and each
// branch builds its own.
int main(int argc, char *argv[])
{
    if (argc > 1 && qstrcmp(argv[1], "--child-lifetime") == 0) {
        // The manager lives as long as the application object; asking again afterwards gives a new one.
        QPointer<SettingsManager> first;
        {
            // The inner scope destroys this application object before the second one is built.
            QCoreApplication app(argc, argv);
            first = SettingsManager::instance();
        }
        if (!first.isNull()) {
            return 2;
        }
        QCoreApplication app(argc, argv);
        return SettingsManager::instance() ? 0 : 3;
    }
    if (argc > 1 && qstrcmp(argv[1], "--child-unknown-setting") == 0) {
        QCoreApplication app(argc, argv);
        SettingsTestHelpers::setUpApplication(QStringLiteral("tst_SettingsManager_child"));
        SettingsManager::instance()->init();
        BrokenGroup group;
        group.askForUnknownSetting();
        // Reached only if the unknown setting did not end the process; the parent then sees 0
        // instead of 255.
        return 0;
    }
    QApplication app(argc, argv);
    SettingsManagerTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_SettingsManager.moc"
