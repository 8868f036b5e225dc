/*
 * Checks the rules that single settings groups add: choices that depend on what providers report,
 * corrected or refused values, side effects on other settings, and folders on disk. A typical test
 * installs its providers, seeds the store and then builds a fresh manager, in that order, because
 * groups read both while they are built. It then edits facts and looks at the fact, at QSettings
 * or at a signal count. cleanup() drops the manager, the stored values and the providers again.
 * For the unit defaults the program starts itself as a child process, which main() answers before
 * any test runs.
 */
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QSettings>
#include <QtCore/QStandardPaths>
#include <QtTest/QtTest>

#include "APMMavlinkStreamRateSettings.h"
#include "AppSettings.h"
#include "BatteryIndicatorSettings.h"
#include "JoystickSettings.h"
#include "MOXPalette.h"
#include "RemoteIDSettings.h"
#include "SettingsProviders.h"
#include "SettingsTestHelpers.h"
#include "UnitsSettings.h"
#include "VideoSettings.h"

// The behaviour that single settings groups add to the common settings machinery.
class SettingsGroupsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test calls this after each test and each data row, also after a failed one, so a check
    // that returns early leaves nothing to the next test.
    void cleanup();

    void firmwareClassesFollowThePlugins_data();
    void firmwareClassesFollowThePlugins();
    void preferredClassesFeedOfflineEditing();
    void savePathAndFolders();
    void emptySavePathCreatesNothing();
    void languageChoices();
    void firstRunPrompts();
    void colourSchemeAndHiddenAndroidSettings();

    void unitsDefaultsFollowTheLocale_data();
    void unitsDefaultsFollowTheLocale();

    void euOperatorIdCheck_data();
    void euOperatorIdCheck();
    void euOperatorIdKeepsPublicPart();
    void regionSideEffectsAndFlags();

    void videoSourcesAndDecoders();
    void videoVisibilityFollowsBackend();
    void absentVideoDeviceFallsBackToDisabled();

    void batteryThresholds_data();
    void batteryThresholds();
    void batteryThresholdDirectCorrections();
    void streamRateChangesAreRequested();
    void joystickSettingsUseTheirOwnStoreGroup();

private:
    static void installDefaultProviders();
};

// A null provider puts a group back to its behaviour without one. Some tests install lambdas that
// hold references to their own locals, such as the reload counter and the request list, so these
// must be gone before the next manager is built.
void SettingsGroupsTest::installDefaultProviders()
{
    SettingsProviders::setSupportedFirmwareClasses(nullptr);
    SettingsProviders::setVideoBackendCapabilities(nullptr);
    SettingsProviders::setAvailableVideoDecoderFamilies(nullptr);
    SettingsProviders::setVideoInputList(nullptr);
    SettingsProviders::setDataStreamRequest(nullptr);
    SettingsProviders::setLanguageReload(nullptr);
    SettingsProviders::setSimpleBootTest(nullptr);
}

void SettingsGroupsTest::initTestCase()
{
    SettingsTestHelpers::setUpApplication(QStringLiteral("tst_SettingsGroups"));
    SettingsTestHelpers::createCorePlugin();
}

void SettingsGroupsTest::cleanup()
{
    // The manager goes first, so its facts are no longer around when the store is emptied.
    SettingsTestHelpers::destroyManager();
    SettingsTestHelpers::resetStore();
    installDefaultProviders();
}

void SettingsGroupsTest::firmwareClassesFollowThePlugins_data()
{
    QTest::addColumn<QList<int>>("supported");
    QTest::addColumn<int>("storedPreferred");
    QTest::addColumn<int>("storedOffline");
    QTest::addColumn<QVariantList>("preferredChoices");
    QTest::addColumn<uint>("preferred");
    QTest::addColumn<uint>("offline");

    // The stored 3 is not supported here. The preferred class then falls back to 0, while the
    // offline class falls to 12, the one supported value other than 0.
    QTest::newRow("PX4 only") << QList<int>{ 12, 0 } << 3 << 3 << QVariantList{ 0u, 12u } << 0u << 12u;
    QTest::newRow("ArduPilot only") << QList<int>{ 3, 0 } << 12 << 12 << QVariantList{ 0u, 3u } << 0u << 3u;
    // With both supported, the stored 3 survives in both settings. The choices come out as 0, 3,
    // 12 although the provider lists 0 last.
    QTest::newRow("both") << QList<int>{ 3, 12, 0 } << 3 << 3 << QVariantList{ 0u, 3u, 12u } << 3u << 3u;
}

void SettingsGroupsTest::firmwareClassesFollowThePlugins()
{
    QFETCH(QList<int>, supported);
    QFETCH(int, storedPreferred);
    QFETCH(int, storedOffline);
    QFETCH(QVariantList, preferredChoices);
    QFETCH(uint, preferred);
    QFETCH(uint, offline);

    // The list is captured by value because the provider stays installed until cleanup(), after
    // this function has returned.
    SettingsProviders::setSupportedFirmwareClasses([supported] { return supported; });
    // These keys have no group prefix, unlike "Video/..." or "RemoteID/...": the application
    // settings sit at the top level of the store.
    SettingsTestHelpers::resetStore({ { QStringLiteral("preferredFirmwareClass"), storedPreferred }, { QStringLiteral("offlineEditingFirmwareClass"), storedOffline } });
    AppSettings *app = SettingsTestHelpers::freshManager()->appSettings();
    QCOMPARE(app->preferredFirmwareClass()->enumValues(), preferredChoices);
    QCOMPARE(app->preferredFirmwareClass()->rawValue().toUInt(), preferred);
    QCOMPARE(app->offlineEditingFirmwareClass()->rawValue().toUInt(), offline);
}

// The link runs from the preferred class to the offline editing class, and a preferred class of 0
// is not passed on.
void SettingsGroupsTest::preferredClassesFeedOfflineEditing()
{
    AppSettings *app = SettingsTestHelpers::freshManager()->appSettings();
    app->preferredVehicleClass()->setRawValue(10u);
    QCOMPARE(app->offlineEditingVehicleClass()->rawValue().toUInt(), 10u);
    app->preferredVehicleClass()->setRawValue(0u);
    // Still 10 from the edit before: going back to 0 does not wipe the offline choice.
    QCOMPARE(app->offlineEditingVehicleClass()->rawValue().toUInt(), 10u);
    app->preferredFirmwareClass()->setRawValue(3u);
    QCOMPARE(app->offlineEditingFirmwareClass()->rawValue().toUInt(), 3u);
}

void SettingsGroupsTest::savePathAndFolders()
{
    AppSettings *app = SettingsTestHelpers::freshManager()->appSettings();
    // The last part is the application name given in initTestCase(), so the default path changes
    // with it.
    const QString expected = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).filePath(QStringLiteral("tst_SettingsGroups"));
    QCOMPARE(app->savePath()->rawValue().toString(), expected);
    // The default is also written to the store, which is why the boot test part below has to reset
    // the store first.
    QCOMPARE(QSettings().value(QStringLiteral("savePath")).toString(), expected);
    // The folders exist as soon as the manager is built, with no edit of the path.
    for (const QString &folder : AppSettings::savePathFolders()) {
        QVERIFY2(QFileInfo(QDir(expected).filePath(folder)).isDir(), qPrintable(folder));
    }
    QCOMPARE(AppSettings::savePathFolders().count(), 9);
    QCOMPARE(app->settingsSavePath(), expected + QStringLiteral("/Settings"));
    // A static call, so it has to find the current save path without being given the settings
    // object.
    QCOMPARE(AppSettings::savePathSubdirectory(QStringLiteral("Telemetry")), expected + QStringLiteral("/Telemetry"));

    // A new save path gets its folders at once and is announced.
    QTemporaryDir other;
    QSignalSpy pathsSpy(app, &AppSettings::savePathsChanged);
    // Neither "nested" nor "path" exists yet, so the missing parent has to be created along with
    // the folders.
    const QString otherPath = other.filePath(QStringLiteral("nested/path"));
    app->savePath()->setRawValue(otherPath);
    QCOMPARE(pathsSpy.count(), 1);
    QVERIFY(QFileInfo(otherPath + QStringLiteral("/MavlinkActions")).isDir());

    // The simple boot test keeps its files in the temporary folder.
    SettingsProviders::setSimpleBootTest([] { return true; });
    // Without this reset the path set above would be loaded from the store, and the default for
    // the boot test would not show.
    SettingsTestHelpers::resetStore();
    app = SettingsTestHelpers::freshManager()->appSettings();
    QCOMPARE(app->savePath()->rawValue().toString(), QDir(QDir::tempPath()).filePath(QStringLiteral("tst_SettingsGroups")));
}

void SettingsGroupsTest::emptySavePathCreatesNothing()
{
    QTemporaryDir workDir;
    const QString previous = QDir::currentPath();
    // An empty path joined with a folder name is a relative path, so stray folders would land in
    // the current directory. An empty temporary directory makes them visible.
    QDir::setCurrent(workDir.path());
    AppSettings *app = SettingsTestHelpers::freshManager()->appSettings();
    app->savePath()->setRawValue(QString());
    // Restored before the checks, because a failing QVERIFY returns at once and later tests would
    // run in a directory that is deleted with workDir.
    QDir::setCurrent(previous);
    QVERIFY(QDir(workDir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    // The log path must be empty too, not a relative "Logs" that a caller would then write to.
    QVERIFY(app->logSavePath().isEmpty());

    app->savePath()->setRawValue(workDir.filePath(QStringLiteral("gone")));
    // Setting the path has just created the folders; they are removed behind the settings' back to
    // see what a lookup gives for a folder that has vanished.
    QDir(workDir.filePath(QStringLiteral("gone"))).removeRecursively();
    QVERIFY(AppSettings::savePathSubdirectory(QStringLiteral("Logs")).isEmpty());
}

void SettingsGroupsTest::languageChoices()
{
    int reloads = 0;
    // Installed before the manager is built, since the first reload counted below happens during
    // construction.
    SettingsProviders::setLanguageReload([&reloads] { reloads++; });
    // 303 is not kept as the language: the setting comes up as 0.
    SettingsTestHelpers::resetStore({ { QStringLiteral("qLocaleLanguage"), 303 } });
    AppSettings *app = SettingsTestHelpers::freshManager()->appSettings();
    Fact *language = app->qLocaleLanguage();
    QCOMPARE(language->rawValue().toUInt(), 0u);
    QCOMPARE(reloads, 1);

    const QStringList strings = language->enumStrings();
    QCOMPARE(strings.count(), 21);
    // The order is part of the check, and these eight names carry no suffix; the "(Test Only)"
    // entries start at index 8.
    QCOMPARE(strings.mid(0, 8), QStringList({ QStringLiteral("System"), QStringLiteral("Azerbaijani (Azerbaijani)"), QStringLiteral("中文 (Chinese)"),
                                              QStringLiteral("English"), QStringLiteral("日本語 (Japanese)"), QStringLiteral("한국어 (Korean)"),
                                              QStringLiteral("Português (Portuguese)"), QStringLiteral("Pусский (Russian)") }));
    QCOMPARE(strings.at(8), QStringLiteral("български (Bulgarian) (Test Only)"));
    QCOMPARE(strings.last(), QStringLiteral("Türk (Turkish) (Test Only)"));
    // Index 3 is English in the strings above and 75 here, so names and values have to stay in
    // step when a language is added.
    QCOMPARE(language->enumValues().at(3).toUInt(), 75u);
    // The first letter is a Latin P, not the Cyrillic letter that looks the same. This pins the
    // literal used above, so that retyping it in pure Cyrillic gets noticed.
    QVERIFY(QStringLiteral("Pусский").at(0) == QLatin1Char('P'));

    language->setRawValue(75u);
    QCOMPARE(reloads, 2);
}

void SettingsGroupsTest::firstRunPrompts()
{
    // An empty entry is dropped, but one that is not a number becomes 0: "1,x,,3" gives 1, 0, 3.
    QCOMPARE(AppSettings::idListFromVariant(QStringLiteral("1,x,,3")), QList<int>({ 1, 0, 3 }));
    SettingsTestHelpers::resetStore({ { QStringLiteral("firstRunPromptIdsShown"), QStringLiteral("1,,2") } });
    AppSettings *app = SettingsTestHelpers::freshManager()->appSettings();
    app->firstRunPromptIdsMarkIdAsShown(3);
    // Adding an id rewrites the whole list, so the empty entry in the stored "1,,2" disappears as
    // well.
    QCOMPARE(app->firstRunPromptIdsShown()->rawValue().toString(), QStringLiteral("1,2,3"));
    // Created after the first edit, so it counts just the second call. Id 2 is already in the
    // list, and marking it again must not signal a change.
    QSignalSpy spy(app->firstRunPromptIdsShown(), &Fact::rawValueChanged);
    app->firstRunPromptIdsMarkIdAsShown(2);
    QCOMPARE(spy.count(), 0);
    QCOMPARE(MOXCorePlugin::instance()->firstRunPromptsToShow(), QVariantList());
}

void SettingsGroupsTest::colourSchemeAndHiddenAndroidSettings()
{
    AppSettings *app = SettingsTestHelpers::freshManager()->appSettings();
    // The core plugin makes "Indoor" (dark) the default colour scheme.
    QCOMPARE(app->indoorPalette()->rawValue().toUInt(), 1u);
    QCOMPARE(MOXPalette::globalTheme(), MOXPalette::Dark);
    app->indoorPalette()->setRawValue(0u);
    // The edit alone switches the global theme; no restart or separate call is needed.
    QCOMPARE(MOXPalette::globalTheme(), MOXPalette::Light);
    QVERIFY(!app->androidDontSaveToSDCard()->userVisible());
    QVERIFY(!app->androidUsePosixSerial()->userVisible());
    // An ordinary setting stays visible, so the two checks above cannot pass merely because
    // everything is hidden.
    QVERIFY(app->audioMuted()->userVisible());
}

void SettingsGroupsTest::unitsDefaultsFollowTheLocale_data()
{
    QTest::addColumn<QString>("locale");
    // Seven raw values in the order main() prints them: horizontal distance, vertical distance,
    // area, speed, temperature, weight, coordinate format.
    QTest::addColumn<QString>("defaults");
    QTest::newRow("metric") << QStringLiteral("de_DE.UTF-8") << QStringLiteral("1 1 1 1 0 0 0");
    QTest::newRow("United States") << QStringLiteral("en_US.UTF-8") << QStringLiteral("0 0 5 2 1 2 0");
    // Differs from the United States in the sixth value alone, the weight: 0 instead of 2.
    QTest::newRow("United Kingdom") << QStringLiteral("en_GB.UTF-8") << QStringLiteral("0 0 5 2 1 0 0");
}

// The defaults follow the locale that a process gets from its environment at start, so each row
// needs a new process. It runs this same program with an argument that main() looks for.
void SettingsGroupsTest::unitsDefaultsFollowTheLocale()
{
    QFETCH(QString, locale);
    QFETCH(QString, defaults);
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // All three variables are set, so that none inherited from the caller's environment can decide
    // the result.
    environment.insert(QStringLiteral("LC_ALL"), locale);
    environment.insert(QStringLiteral("LC_MEASUREMENT"), locale);
    environment.insert(QStringLiteral("LANG"), locale);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--child-units-defaults") });
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitCode(), 0);
    // trimmed() takes off the line end that the child prints; any other output on stdout would
    // break the comparison.
    QCOMPARE(QString::fromLatin1(child.readAllStandardOutput()).trimmed(), defaults);
}

void SettingsGroupsTest::euOperatorIdCheck_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("valid");
    // Three upper-case country letters, twelve lower-case letters or digits, the check character 8
    // and three secret characters make 19. The 20-character form puts a hyphen before the secret
    // part.
    QTest::newRow("19 characters") << QStringLiteral("FIN87astrdge12k8xyz") << true;
    QTest::newRow("20 with hyphen") << QStringLiteral("FIN87astrdge12k8-xyz") << true;
    // Still 20 characters, but the hyphen comes one place early, so a check of the length alone
    // would let it pass.
    QTest::newRow("hyphen misplaced") << QStringLiteral("FIN87astrdge12k-8xyz") << false;
    QTest::newRow("lower-case country") << QStringLiteral("fin87astrdge12k8xyz") << false;
    QTest::newRow("upper-case body") << QStringLiteral("FIN87Astrdge12k8xyz") << false;
    // Just the sixteenth character differs from the first row, 9 instead of 8, so the shape is
    // right and the check character has to catch it.
    QTest::newRow("wrong check") << QStringLiteral("FIN87astrdge12k9xyz") << false;
    QTest::newRow("too short") << QStringLiteral("FIN87astrdge12k8xy") << false;
}

void SettingsGroupsTest::euOperatorIdCheck()
{
    QFETCH(QString, id);
    QFETCH(bool, valid);
    QCOMPARE(RemoteIDSettings::_isEUOperatorIDValid(id), valid);
}

void SettingsGroupsTest::euOperatorIdKeepsPublicPart()
{
    RemoteIDSettings *remoteId = SettingsTestHelpers::freshManager()->remoteIDSettings();
    Fact *operatorId = remoteId->operatorIDEU();
    const QString refused = QStringLiteral("Invalid Operator ID. Enter the full 19 or 20 character ID including the 3 secret characters.");

    QVERIFY(operatorId->validate(QStringLiteral("FIN87astrdge12k8-xyz"), false).isEmpty());
    operatorId->setRawValue(QStringLiteral("FIN87astrdge12k8-xyz"));
    // The hyphen and the three secret characters are cut off, which leaves 16 of the 20
    // characters. The store is checked next, as the secret part must not reach it either.
    QCOMPARE(operatorId->rawValue().toString(), QStringLiteral("FIN87astrdge12k8"));
    QCOMPARE(QSettings().value(QStringLiteral("RemoteID/operatorIDEU")).toString(), QStringLiteral("FIN87astrdge12k8"));

    // What the setting itself holds must be accepted again, although it is shorter than the 19
    // characters asked of a new ID. With a wrong last character the short form is refused.
    QVERIFY(operatorId->validate(QStringLiteral("FIN87astrdge12k8"), false).isEmpty());
    QCOMPARE(operatorId->validate(QStringLiteral("FIN87astrdge12k9"), false), refused);
    // Empty is allowed, so an ID can be taken out again.
    QVERIFY(operatorId->validate(QString(), false).isEmpty());

    operatorId->setRawValue(QStringLiteral("FIN87astrdge12k8xyz"));
    QCOMPARE(operatorId->rawValue().toString(), QStringLiteral("FIN87astrdge12k8"));
}

void SettingsGroupsTest::regionSideEffectsAndFlags()
{
    RemoteIDSettings *remoteId = SettingsTestHelpers::freshManager()->remoteIDSettings();
    QVERIFY(!remoteId->operatorIDValidForRegion());
    QVERIFY(!remoteId->basicIDValid());

    QSignalSpy regionFlagSpy(remoteId, &RemoteIDSettings::operatorIDValidForRegionChanged);
    remoteId->operatorIDFAA()->setRawValue(QStringLiteral("FA3ABCDEFG"));
    // The region is still at its default, for which the FAA ID counts.
    QVERIFY(remoteId->operatorIDValidForRegion());
    QCOMPARE(regionFlagSpy.count(), 1);

    remoteId->region()->setRawValue(1u);
    QCOMPARE(remoteId->sendOperatorID()->rawValue(), QVariant(true));
    // Region 1 goes by the EU ID, which is empty here, so the flag drops although the FAA ID is
    // still set.
    QVERIFY(!remoteId->operatorIDValidForRegion());

    // Set while region 1 is active: going back to region 0 changes the location type from 2 to 1.
    remoteId->locationType()->setRawValue(2u);
    remoteId->region()->setRawValue(0u);
    QCOMPARE(remoteId->locationType()->rawValue().toUInt(), 1u);
    // The FAA ID was kept through the change of region, so the flag returns without a new entry.
    QVERIFY(remoteId->operatorIDValidForRegion());

    QSignalSpy basicSpy(remoteId, &RemoteIDSettings::basicIDValidChanged);
    remoteId->basicID()->setRawValue(QStringLiteral("SN123"));
    QVERIFY(remoteId->basicIDValid());
    remoteId->basicIDType()->setRawValue(1u);
    // The ID made the flag true and sent the one signal. Changing the type leaves the flag true,
    // so no second signal may follow.
    QCOMPARE(basicSpy.count(), 1);
}

void SettingsGroupsTest::videoSourcesAndDecoders()
{
    VideoSettings *video = SettingsTestHelpers::freshManager()->videoSettings();
    const QVariantList sources = video->videoSource()->enumValues();
    // Ten is the count without any camera, as no video input provider is installed.
    QCOMPARE(sources.count(), 10);
    QCOMPARE(sources.first().toString(), QStringLiteral("Video Stream Disabled"));
    QCOMPARE(sources.last().toString(), QStringLiteral("Herelink Hotspot"));
    QCOMPARE(video->videoSource()->rawValue().toString(), QStringLiteral("Video Stream Disabled"));

    // VideoToolbox (5) and Vulkan (7) are never offered by the GStreamer back end.
    QCOMPARE(video->forceVideoDecoder()->enumValues(), QVariantList({ 0u, 1u, 8u, 2u, 3u, 4u, 6u }));

    // Picked because the provider installed next offers only family 3, so the current choice is
    // about to vanish.
    video->forceVideoDecoder()->setRawValue(4u);
    SettingsProviders::setAvailableVideoDecoderFamilies([] { return QList<int>{ 3 }; });
    QSignalSpy enumsSpy(video->forceVideoDecoder(), &Fact::enumsChanged);
    // Called directly, as installing a provider does not by itself rebuild the list of an existing
    // group.
    video->_adjustDecoderEnumInfo();
    QCOMPARE(enumsSpy.count(), 1);
    // 0, 1 and 8 stay whatever families are reported; of 2, 3, 4 and 6 just the reported 3 is
    // left.
    QCOMPARE(video->forceVideoDecoder()->enumValues(), QVariantList({ 0u, 1u, 8u, 3u }));
    // The lost choice 4 becomes 0 in the fact and, on the next line, in the store, so it does not
    // come back at the next start.
    QCOMPARE(video->forceVideoDecoder()->rawValue().toUInt(), 0u);
    QCOMPARE(QSettings().value(QStringLiteral("Video/forceVideoDecoder")).toUInt(), 0u);
}

void SettingsGroupsTest::videoVisibilityFollowsBackend()
{
    SettingsProviders::setVideoBackendCapabilities([] {
        SettingsProviders::VideoBackendCapabilities capabilities;
        capabilities.streamTuning = false;
        capabilities.pipelineControl = false;
        capabilities.gpuVideoPath = true;
        return capabilities;
    });
    VideoSettings *video = SettingsTestHelpers::freshManager()->videoSettings();
    QVERIFY(!video->rtspTimeout()->userVisible());
    QVERIFY(!video->videoBackend()->userVisible());
    QVERIFY(video->forceCpuVideoPath()->userVisible());
    QVERIFY(video->gridLines()->userVisible());
    // Without pipeline tuning the decoder list stays whole.
    QCOMPARE(video->forceVideoDecoder()->enumValues().count(), 9);
}

void SettingsGroupsTest::absentVideoDeviceFallsBackToDisabled()
{
    SettingsProviders::setVideoInputList([] { return QStringList{ QStringLiteral("USB Camera A") }; });
    SettingsTestHelpers::resetStore({ { QStringLiteral("Video/videoSource"), QStringLiteral("USB Camera A") } });
    VideoSettings *video = SettingsTestHelpers::freshManager()->videoSettings();
    // The ten fixed sources plus the one camera.
    QCOMPARE(video->videoSource()->enumValues().count(), 11);
    QCOMPARE(video->videoSource()->rawValue().toString(), QStringLiteral("USB Camera A"));

    // The camera is gone but its name is still stored, so the next manager loads a source that is
    // no longer offered. It has to replace it in the store as well as in the fact.
    SettingsProviders::setVideoInputList(nullptr);
    video = SettingsTestHelpers::freshManager()->videoSettings();
    QCOMPARE(video->videoSource()->rawValue().toString(), QStringLiteral("Video Stream Disabled"));
    QCOMPARE(QSettings().value(QStringLiteral("Video/videoSource")).toString(), QStringLiteral("Video Stream Disabled"));
}

void SettingsGroupsTest::batteryThresholds_data()
{
    QTest::addColumn<int>("threshold1");
    QTest::addColumn<int>("threshold2");
    // Each row changes one threshold; -1 in the other column means that it is left alone.
    QTest::addColumn<int>("set1");
    QTest::addColumn<int>("set2");
    QTest::addColumn<int>("expected1");
    QTest::addColumn<int>("expected2");

    // The handler corrects every change again: 10 becomes 17, which must stay above threshold 2.
    QTest::newRow("threshold1 too low") << 80 << 60 << 10 << -1 << 61 << 60;
    // 99 is the upper limit of threshold 1, so 150 is cut back to it.
    QTest::newRow("threshold1 too high") << 80 << 60 << 150 << -1 << 99 << 60;
    QTest::newRow("threshold1 below threshold2") << 80 << 60 << 50 << -1 << 61 << 60;
    QTest::newRow("threshold1 fine") << 80 << 60 << 70 << -1 << 70 << 60;
    // 5 is raised to 16, the lowest value for threshold 2. Threshold 1 stays at 80, as the setting
    // being edited is the one that gives way.
    QTest::newRow("threshold2 too low") << 80 << 60 << -1 << 5 << 80 << 16;
    // 90 would pass threshold 1, so it is pulled down to one below it: 80 - 1 = 79.
    QTest::newRow("threshold2 above threshold1") << 80 << 60 << -1 << 90 << 80 << 79;
    QTest::newRow("threshold2 fine") << 80 << 60 << -1 << 40 << 80 << 40;
}

void SettingsGroupsTest::batteryThresholdDirectCorrections()
{
    BatteryIndicatorSettings *battery = SettingsTestHelpers::freshManager()->batteryIndicatorSettings();
    // With threshold 2 at its lowest value, one above it is 17, the same as the lowest value of
    // threshold 1. Both corrections then agree, and 16 and 10 end at 17.
    battery->threshold2()->setRawValue(16);
    battery->setThreshold1(16);
    QCOMPARE(battery->threshold1()->rawValue().toInt(), 17);
    battery->setThreshold1(10);
    QCOMPARE(battery->threshold1()->rawValue().toInt(), 17);
    battery->setThreshold1(150);
    QCOMPARE(battery->threshold1()->rawValue().toInt(), 99);
}

void SettingsGroupsTest::batteryThresholds()
{
    QFETCH(int, threshold1);
    QFETCH(int, threshold2);
    QFETCH(int, set1);
    QFETCH(int, set2);
    QFETCH(int, expected1);
    QFETCH(int, expected2);

    BatteryIndicatorSettings *battery = SettingsTestHelpers::freshManager()->batteryIndicatorSettings();
    // These two columns are the defaults, not values to set; the corrections expected below are
    // worked out from 80 and 60.
    QCOMPARE(battery->threshold1()->rawValue().toInt(), threshold1);
    QCOMPARE(battery->threshold2()->rawValue().toInt(), threshold2);
    if (set1 >= 0) {
        battery->threshold1()->setRawValue(set1);
    }
    if (set2 >= 0) {
        battery->threshold2()->setRawValue(set2);
    }
    QCOMPARE(battery->threshold1()->rawValue().toInt(), expected1);
    QCOMPARE(battery->threshold2()->rawValue().toInt(), expected2);
}

void SettingsGroupsTest::streamRateChangesAreRequested()
{
    QList<QPair<int, int>> requests;
    // Installed before the manager is built, so that a request sent during construction would be
    // recorded too.
    SettingsProviders::setDataStreamRequest([&requests](int stream, quint16 rate) { requests.append({ stream, rate }); });
    APMMavlinkStreamRateSettings *rates = SettingsTestHelpers::freshManager()->apmMavlinkStreamRateSettings();
    QCOMPARE(rates->streamRatePosition()->enumStrings().first(), QStringLiteral("Controlled By Vehicle"));
    QCOMPARE(rates->streamRatePosition()->enumValues().count(), 14);
    // Loading the rates is not a change, so building the group must not ask the vehicle for
    // anything.
    QVERIFY(requests.isEmpty());

    rates->streamRatePosition()->setRawValue(50);
    // -1 must cause no request; the comparison below has no entry for it.
    rates->streamRateExtra3()->setRawValue(-1);
    // Set through its display text, which has to arrive as the number 4 in the request.
    rates->streamRateExtra1()->setEnumStringValue(QStringLiteral("4 hz"));
    // Stream number and rate in the order of the edits. The outer parentheses keep the commas in
    // the braces from being read as separate macro arguments.
    QCOMPARE(requests, (QList<QPair<int, int>>{ { 6, 50 }, { 10, 4 } }));
}

void SettingsGroupsTest::joystickSettingsUseTheirOwnStoreGroup()
{
    SettingsTestHelpers::freshManager();
    QCOMPARE(JoystickSettings::storeGroupForJoystick(QStringLiteral("Gamepad X")), QStringLiteral("JoystickSettingsV2/Gamepad X"));
    // QSettings takes a slash as a group separator, so a joystick name that contains one would
    // open a nested group; it is replaced by an underscore.
    QCOMPARE(JoystickSettings::storeGroupForJoystick(QStringLiteral("a/b")), QStringLiteral("JoystickSettingsV2/a_b"));
    JoystickSettings first(QStringLiteral("Joystick"), JoystickSettings::storeGroupForJoystick(QStringLiteral("Gamepad X")));
    first.calibrated()->setRawValue(true);
    QCOMPARE(QSettings().value(QStringLiteral("JoystickSettingsV2/Gamepad X/calibrated")).toString(), QStringLiteral("true"));
    // A second object on the same store group, built while the first still exists, has to pick up
    // the calibrated flag from the store.
    JoystickSettings same(QStringLiteral("Joystick"), JoystickSettings::storeGroupForJoystick(QStringLiteral("Gamepad X")));
    QCOMPARE(same.calibrated()->rawValue(), QVariant(true));
    QCOMPARE(same.axisFrequencyHz()->rawValue().toDouble(), 25.0);
}

// Written out instead of using a Qt Test main macro, because the child call has to be caught
// before the arguments reach qExec(), which does not know that option.
int main(int argc, char *argv[])
{
    if (argc > 1 && qstrcmp(argv[1], "--child-units-defaults") == 0) {
        QCoreApplication app(argc, argv);
        // An application name of its own keeps the child's reset away from the store of the
        // parent, which is in the middle of a test.
        SettingsTestHelpers::setUpApplication(QStringLiteral("tst_SettingsGroups_units"));
        SettingsTestHelpers::resetStore();
        UnitsSettings units;
        QTextStream out(stdout);
        // The order must match the strings in unitsDefaultsFollowTheLocale_data(). The stream is
        // flushed when it goes out of scope at the return.
        out << units.horizontalDistanceUnits()->rawValue().toUInt() << ' ' << units.verticalDistanceUnits()->rawValue().toUInt() << ' '
            << units.areaUnits()->rawValue().toUInt() << ' ' << units.speedUnits()->rawValue().toUInt() << ' '
            << units.temperatureUnits()->rawValue().toUInt() << ' ' << units.weightUnits()->rawValue().toUInt() << ' '
            << units.coordinateFormat()->rawValue().toUInt() << '\n';
        return 0;
    }
    QApplication app(argc, argv);
    SettingsGroupsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_SettingsGroups.moc"
