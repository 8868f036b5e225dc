// The parameter editor against the scripted vehicle: the page's parameter access, categories,
// search and filters, favourites, saving, the comparison of a parameter file with the vehicle
// and sending it, and the editor views under the offscreen platform.

#include "AppSettings.h"
#include "ColoredSvgImageProvider.h"
#include "Fact.h"
#include "FactPanelController.h"
#include "MOXImageProvider.h"
#include "ParameterEditorController.h"
#include "ParameterManager.h"
#include "QmlObjectListModel.h"
#include "ScriptedVehicleParameters.h"
#include "SettingsFact.h"
#include "TestLogCapture.h"
#include "VehicleTestSupport.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

// One scripted vehicle is connected and its parameters are downloaded once, and the tests then
// share it. Each test builds its own controller, which takes no vehicle argument and works on the
// active one. Qt Test runs the slots in the order they are declared and runs a test once per row
// of its _data slot. Checks read the controller's models, the files it writes, or the values the
// scripted vehicle holds. State outlives a test in two places, the vehicle's parameter values and
// the stored favourites setting, so a test that needs a known start sets it itself.
class tst_ParameterEditor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void panelParameterAccess();
    void categoriesAndSearch_data();
    void categoriesAndSearch();
    void favoritesStoredSorted();
    void saveToFileName_data();
    void saveToFileName();
    void saveToFullDiskIsReported();
    void diffFromFile_data();
    void diffFromFile();
    void diffSelectionAndSend();
    void editorViewsLoad_data();
    void editorViewsLoad();

private:
    // Returns the path of a new file in the temporary folder, or an empty string when it cannot be
    // opened, which callers must check.
    QString _writeFile(const QString &text);

    VehicleTestSupport::LinkedVehicle _linked;
    // Set by install() on the scripted vehicle held in _linked; cleared before _linked is replaced
    // so that it does not dangle.
    ScriptedVehicleParameters *_params = nullptr;
    // Removed with its contents when the test object is destroyed, so files from one row stay
    // there for the later ones.
    QTemporaryDir _dir;
    // Gives every written file its own name, so a row cannot read the text of an earlier one.
    int _fileCounter = 0;
};

// The order matters: the link must exist before its local port can be given to the vehicle, and
// the parameters are added before the vehicle starts talking. A QVERIFY that fails here skips all
// the tests.
void tst_ParameterEditor::initTestCase()
{
    VehicleTestSupport::initApplication("tst_ParameterEditor");
    ScriptedVehicle::Options options;
    options.systemId = 14;
    options.autopilot = MAV_AUTOPILOT_GENERIC;
    options.heartbeatIntervalMs = 300;
    _linked.config = VehicleTestSupport::connectUdp(QStringLiteral("Parameter editor link"));
    QVERIFY(_linked.config);
    _linked.scripted = std::make_unique<ScriptedVehicle>(options);
    _params = ScriptedVehicleParameters::install(*_linked.scripted);
    VehicleTestSupport::serveFtpWithoutParameterPack(*_linked.scripted);
    // SYSID_THISMAV, DISARM_DELAY (int8 10), WPNAV_SPEED (1000), FRAME_CLASS and TEST_P004..TEST_P009.
    _params->addDefaultParameters(10);
    QVERIFY(_linked.scripted->startUdp(static_cast<UDPConfiguration *>(_linked.config.get())->localPort()));
    // Sent at once, so that the wait below does not depend on the first 300 ms interval.
    _linked.scripted->sendHeartbeat();
    QVERIFY(QTest::qWaitFor([]() { return MultiVehicleManager::instance()->getVehicleById(14) != nullptr; }, 10000));
    _linked.vehicle = MultiVehicleManager::instance()->getVehicleById(14);
    // Being known is not enough: the controllers in the tests pick up the active vehicle, so it
    // has to be this one before any is built.
    QTRY_COMPARE_WITH_TIMEOUT(MultiVehicleManager::instance()->activeVehicle(), _linked.vehicle, 10000);
    ParameterManager *manager = _linked.vehicle->parameterManager();
    manager->refreshAllParameters();
    QTRY_VERIFY_WITH_TIMEOUT(manager->parametersReady(), 45000);
    // The tests below count on exactly these ten, for example in the group total and the number of
    // search matches.
    QCOMPARE(manager->parameterNames(-1).count(), 10);
}

// The station is reset while the scripted vehicle and the link configuration still exist; only
// then are they let go. A reset that fails returns from the QVERIFY and leaves _linked as it is.
void tst_ParameterEditor::cleanupTestCase()
{
    _params = nullptr;
    QVERIFY(VehicleTestSupport::resetStation());
    _linked = VehicleTestSupport::LinkedVehicle();
}

QString tst_ParameterEditor::_writeFile(const QString &text)
{
    const QString path = _dir.filePath(QStringLiteral("file%1.params").arg(++_fileCounter));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        return QString();
    }
    // The file is flushed and closed when it goes out of scope, so the text is on disk before the
    // caller opens the path.
    file.write(text.toUtf8());
    return path;
}

void tst_ParameterEditor::panelParameterAccess()
{
    FactPanelController controller;
    QCOMPARE(controller.vehicle(), _linked.vehicle);
    QVERIFY(controller.getParameterFact(-1, QStringLiteral("WPNAV_SPEED")));
    QVERIFY(!controller.getParameterFact(-1, QStringLiteral("NO_SUCH_PARAM"), false));
    QVERIFY(!controller.parameterExists(-1, QStringLiteral("NO_SUCH_PARAM")));

    // Suppressing the reboot message twice holds one suppression; releasing it gives it back.
    QSignalSpy suppressed(&controller, &FactPanelController::suppressRebootMessageChanged);
    controller.setSuppressRebootMessage(true);
    controller.setSuppressRebootMessage(true);
    QVERIFY(controller.suppressRebootMessage());
    QCOMPARE(suppressed.count(), 1);
    controller.setSuppressRebootMessage(false);
    controller.setSuppressRebootMessage(false);
    QVERIFY(!controller.suppressRebootMessage());
    QCOMPARE(suppressed.count(), 2);

    // Waiting for a parameter the vehicle has: reported available once it is read again.
    QSignalSpy available(&controller, &FactPanelController::missingParametersAvailable);
    controller.getMissingParameters({QStringLiteral("DISARM_DELAY")});
    QTRY_COMPARE_WITH_TIMEOUT(available.count(), 1, 10000);
    QVERIFY(controller.missingParameters().isEmpty());
}

void tst_ParameterEditor::categoriesAndSearch_data()
{
    QTest::addColumn<QString>("searchText");
    QTest::addColumn<bool>("favoritesOnly");
    QTest::addColumn<int>("rows");   ///< -1: not a search, the first group is shown
    QTest::newRow("spaces only are no search") << QStringLiteral("   ") << false << -1;
    QTest::newRow("case-insensitive word") << QStringLiteral("disarm") << false << 1;
    // No name holds "TEST P00" as one piece of text, but TEST_P004 to TEST_P009 hold both words,
    // which makes six.
    QTest::newRow("every word must match") << QStringLiteral("TEST P00") << false << 6;
    // The character class admits only TEST_P004 and TEST_P005.
    QTest::newRow("regular expression") << QStringLiteral("^TEST_P00[45]$") << false << 2;
    // The open parenthesis makes the pattern invalid. Taken as plain text it occurs in no name, so
    // the result is an empty table and not the full list.
    QTest::newRow("invalid expression matched as text") << QStringLiteral("TEST_P00(") << false << 0;
    // The filter alone, with no text, is enough to switch to the search table.
    QTest::newRow("favourites only without favourites") << QString() << true << 0;
}

void tst_ParameterEditor::categoriesAndSearch()
{
    QFETCH(QString, searchText);
    QFETCH(bool, favoritesOnly);
    QFETCH(int, rows);
    // The setting outlives a controller, so favourites left by another test would change the
    // favourites-only row.
    SettingsManager::instance()->appSettings()->favoriteParameters()->setRawValue(QString());
    ParameterEditorController controller;
    QVERIFY(controller.categories()->count() > 0);
    QVERIFY(controller.currentCategory());
    QVERIFY(controller.currentGroup());
    int total = 0;
    for (int i = 0; i < controller.categories()->count(); ++i) {
        auto *category = controller.categories()->value<ParameterEditorCategory *>(i);
        for (int g = 0; g < category->groups->count(); ++g) {
            total += category->groups->value<ParameterEditorGroup *>(g)->facts.rowCount();
        }
    }
    // Summed over all groups of all categories: a parameter left out, or listed in two groups,
    // would move the total away from ten.
    QCOMPARE(total, 10);

    // Created before the text is set so that no change is missed. The signal is awaited even where
    // the table ends with no rows; without that, the row expecting no search would only check the
    // starting state.
    QSignalSpy searched(controller.searchResults(), &ParameterTableModel::rowCountChanged);
    controller.setSearchText(searchText);
    controller.setShowFavoritesOnly(favoritesOnly);
    QTRY_VERIFY_WITH_TIMEOUT(!searched.isEmpty(), 10000);
    if (rows < 0) {
        QVERIFY(controller.currentCategory());
        QVERIFY(controller.parameters() != controller.searchResults());
        QCOMPARE(controller.searchResults()->rowCount(), 0);
        return;
    }
    // The cast is needed because QCOMPARE takes two values of one type, and parameters() returns
    // the base model pointer.
    QTRY_COMPARE_WITH_TIMEOUT(controller.parameters(), static_cast<QAbstractTableModel *>(controller.searchResults()), 10000);
    QCOMPARE(controller.searchResults()->rowCount(), rows);
    // Search results span groups, so no category or group stays current while they are shown.
    QVERIFY(!controller.currentCategory());
    QVERIFY(!controller.currentGroup());
}

void tst_ParameterEditor::favoritesStoredSorted()
{
    SettingsFact *setting = SettingsManager::instance()->appSettings()->favoriteParameters();
    setting->setRawValue(QString());
    ParameterEditorController controller;
    // Switched on before the toggles, so that the table in view has to follow each of them.
    controller.setShowFavoritesOnly(true);
    QTRY_COMPARE_WITH_TIMEOUT(controller.parameters(), static_cast<QAbstractTableModel *>(controller.searchResults()), 10000);
    controller.toggleFavorite(QStringLiteral("WPNAV_SPEED"));
    controller.toggleFavorite(QStringLiteral("DISARM_DELAY"));
    // Added in the opposite order, so this holds only if the names are sorted before they are
    // stored.
    QCOMPARE(setting->rawValue().toString(), QStringLiteral("DISARM_DELAY,WPNAV_SPEED"));
    // Compared without waiting: a toggle updates the filtered table before it returns.
    QCOMPARE(controller.searchResults()->rowCount(), 2);
    controller.toggleFavorite(QStringLiteral("WPNAV_SPEED"));
    QCOMPARE(controller.favoriteParameterNames(), QStringList{QStringLiteral("DISARM_DELAY")});
    QCOMPARE(controller.searchResults()->rowCount(), 1);
    // A new controller reads the stored favourites.
    ParameterEditorController second;
    QVERIFY(second.isFavorite(QStringLiteral("DISARM_DELAY")));
    second.clearAllFavorites();
    QCOMPARE(setting->rawValue().toString(), QString());
}

void tst_ParameterEditor::saveToFileName_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("written");
    QTest::newRow("no extension") << QStringLiteral("params") << QStringLiteral("params.params");
    // The dot belongs to the folder name, so the file itself has no extension and ".params" is
    // still added.
    QTest::newRow("dot only in the folder") << QStringLiteral("x.dir/params") << QStringLiteral("x.dir/params.params");
    QTest::newRow("own extension kept") << QStringLiteral("a.txt") << QStringLiteral("a.txt");
}

void tst_ParameterEditor::saveToFileName()
{
    QFETCH(QString, given);
    QFETCH(QString, written);
    // mkpath also succeeds when the folder is already there, so every row can call it.
    QVERIFY(QDir(_dir.path()).mkpath(QStringLiteral("x.dir")));
    ParameterEditorController controller;
    controller.saveToFile(_dir.filePath(given));
    QFile file(_dir.filePath(written));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    QVERIFY(text.contains(QStringLiteral("WPNAV_SPEED")));
    QVERIFY(text.contains(QStringLiteral("DISARM_DELAY")));
}

// A write that fails (here a file that is the full device) leaves no silent truncated file:
// the operator is told.
void tst_ParameterEditor::saveToFullDiskIsReported()
{
    const QString path = _dir.filePath(QStringLiteral("full.params"));
    // On Linux /dev/full opens normally and fails each write with "no space left", which reaches
    // the error path after a successful open.
    QVERIFY(QFile::link(QStringLiteral("/dev/full"), path));
    TestLogCapture log;
    ParameterEditorController controller;
    controller.saveToFile(path);
    QVERIFY(log.contains(QStringLiteral("saveToFile: unable to write file"), QtWarningMsg));
    // Still a link: the save wrote through the path and did not put a regular file in its place.
    QVERIFY(QFileInfo(path).isSymLink());
    // Removes the link, not the device it points to.
    QVERIFY(QFile::remove(path));

    // A folder that cannot be made is reported too.
    QFile blocker(_dir.filePath(QStringLiteral("plain-file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The earlier warning also contains the shorter text checked next, so it would satisfy that
    // check if it were kept.
    log.clear();
    controller.saveToFile(_dir.filePath(QStringLiteral("plain-file/params.params")));
    QVERIFY(log.contains(QStringLiteral("saveToFile: unable to"), QtWarningMsg));
}

// Each row is one file and the seven counts it must give against DISARM_DELAY = 10 (int8) and
// WPNAV_SPEED = 1000 (float). A parsed line ends as unchanged, sendable, missing or invalid;
// noVehicle overlaps sendable, as a new parameter counts in both.
void tst_ParameterEditor::diffFromFile_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("result");
    // parsed, unchanged, readOnly, noVehicle, sendable, missing, invalid
    QTest::addColumn<QList<int>>("counts");
    QTest::newRow("whole number written with zeros is unchanged") << QStringLiteral("DISARM_DELAY,10.000\n") << true
                                                                   << QList<int>{1, 1, 0, 0, 0, 0, 0};
    // The spaces around the comma are accepted; it is the value that fails, since 12.5 has no int8
    // form. The line still counts as parsed.
    QTest::newRow("fraction for an integer is invalid") << QStringLiteral("DISARM_DELAY , 12.5\n") << true << QList<int>{1, 0, 0, 0, 0, 0, 1};
    // A float's shortest text of a whole number, as earlier files have it.
    QTest::newRow("whole number in exponent form is unchanged") << QStringLiteral("DISARM_DELAY,1e+01\n") << true << QList<int>{1, 1, 0, 0, 0, 0, 0};
    // 1.25e1 is 12.5, so the notation does not hide the fraction.
    QTest::newRow("fraction in exponent form for an integer is invalid") << QStringLiteral("DISARM_DELAY,1.25e1\n") << true
                                                                         << QList<int>{1, 0, 0, 0, 0, 0, 1};
    // 3e2 is 300, above the int8 maximum of 127.
    QTest::newRow("exponent form out of range for int8") << QStringLiteral("DISARM_DELAY,3e2\n") << true << QList<int>{1, 0, 0, 0, 0, 0, 1};
    QTest::newRow("out of range for int8") << QStringLiteral("DISARM_DELAY\t300\n") << true << QList<int>{1, 0, 0, 0, 0, 0, 1};
    QTest::newRow("changed value is sendable") << QStringLiteral("# comment\nWPNAV_SPEED,1200\n") << true << QList<int>{1, 0, 0, 0, 1, 0, 0};
    // A name and a value carry no type, so a parameter the vehicle lacks cannot be sent and is
    // only listed as missing.
    QTest::newRow("two-field name the vehicle lacks") << QStringLiteral("NOT_THERE,3\n") << true << QList<int>{1, 0, 0, 0, 0, 1, 0};
    // The five fields are vehicle, component, name, value and MAVLink type (6 is INT32). The type
    // is what makes an unknown parameter sendable.
    QTest::newRow("five-field name the vehicle lacks is new")
        << QStringLiteral("14\t1\tNEW_PARAM\t5\t6\n") << true << QList<int>{1, 0, 0, 1, 1, 0, 0};
    // Invalid takes precedence over new: a value that does not convert is counted in neither
    // noVehicle nor sendable.
    QTest::newRow("five-field new value that does not convert")
        << QStringLiteral("14\t1\tNEW_PARAM\tabc\t6\n") << true << QList<int>{1, 0, 0, 0, 0, 0, 1};
    QTest::newRow("nan for a float is invalid") << QStringLiteral("WPNAV_SPEED,nan\n") << true << QList<int>{1, 0, 0, 0, 0, 0, 1};
    QTest::newRow("inf for a float is invalid") << QStringLiteral("WPNAV_SPEED\tinf\n") << true << QList<int>{1, 0, 0, 0, 0, 0, 1};
    // The largest float is about 3.4e38, so -1e39 lies outside its range although it would fit a
    // double.
    QTest::newRow("float beyond its range is invalid") << QStringLiteral("WPNAV_SPEED,-1e39\n") << true << QList<int>{1, 0, 0, 0, 0, 0, 1};
    QTest::newRow("five-field new float nan is invalid")
        << QStringLiteral("14\t1\tNEW_FLOAT\tnan\t9\n") << true << QList<int>{1, 0, 0, 0, 0, 0, 1};
    // Three fields match neither line form and are skipped. With nothing parsed, building the
    // comparison reports false.
    QTest::newRow("three fields and comments only") << QStringLiteral("# only\nA B C\n") << false << QList<int>{0, 0, 0, 0, 0, 0, 0};
}

void tst_ParameterEditor::diffFromFile()
{
    QFETCH(QString, text);
    QFETCH(bool, result);
    QFETCH(QList<int>, counts);
    ParameterEditorController controller;
    const QString path = _writeFile(text);
    QVERIFY(!path.isEmpty());
    QCOMPARE(controller.buildDiffFromFile(path), result);
    QCOMPARE(controller.diffParsedCount(), counts.at(0));
    QCOMPARE(controller.diffUnchangedCount(), counts.at(1));
    QCOMPARE(controller.diffReadOnlyCount(), counts.at(2));
    QCOMPARE(controller.diffNoVehicleCount(), counts.at(3));
    QCOMPARE(controller.diffSendableCount(), counts.at(4));
    // Every sendable entry starts ticked, so both counts agree until the user unticks one.
    QCOMPARE(controller.diffSelectedCount(), counts.at(4));
    QCOMPARE(controller.diffMissingParams().count(), counts.at(5));
    QCOMPARE(controller.diffInvalidParams().count(), counts.at(6));

    // A missing file keeps the comparison that is there.
    QVERIFY(!controller.buildDiffFromFile(_dir.filePath(QStringLiteral("missing.params"))));
    QCOMPARE(controller.diffParsedCount(), counts.at(0));
}

void tst_ParameterEditor::diffSelectionAndSend()
{
    ParameterEditorController controller;
    const QString path = _writeFile(QStringLiteral("WPNAV_SPEED,1250\nTEST_P005,99\nNOT_THERE,1\n"));
    QVERIFY(controller.buildDiffFromFile(path));
    // NOT_THERE appears in the list of three but is not sendable, which leaves two.
    QCOMPARE(controller.diffSendableCount(), 2);
    QCOMPARE(controller.diffList()->count(), 3);
    // Entries keep the order of the file, so index 1 is its second line.
    auto *unticked = controller.diffList()->value<ParameterEditorDiff *>(1);
    QCOMPARE(unticked->name, QStringLiteral("TEST_P005"));
    // The selected count follows the tick directly, without building the comparison again.
    unticked->setLoad(false);
    QCOMPARE(controller.diffSelectedCount(), 1);
    unticked->setLoad(true);
    QCOMPARE(controller.diffSelectedCount(), 2);
    unticked->setLoad(false);

    controller.sendDiff();
    // Read from the scripted vehicle, so it proves that the value arrived there and not just that
    // the station changed its own copy. The vehicle keeps 1250 for the tests that follow.
    QTRY_COMPARE_WITH_TIMEOUT(_params->value(QStringLiteral("WPNAV_SPEED")).toFloat(), 1250.0f, 10000);
    // 35 is the value this parameter started with (5 * 7); the unticked 99 was not sent.
    QCOMPARE(_params->value(QStringLiteral("TEST_P005")).toInt(), 35);
    // Sending leaves the comparison in place; only clearDiff() empties it.
    QCOMPARE(controller.diffList()->count(), 3);
    controller.clearDiff();
    QCOMPARE(controller.diffList()->count(), 0);
    QCOMPARE(controller.diffSendableCount(), 0);
}

void tst_ParameterEditor::editorViewsLoad_data()
{
    QTest::addColumn<QString>("source");
    QTest::newRow("parameter editor") << QStringLiteral("qrc:/qml/Aerivon/Controls/ParameterEditor.qml");
    QTest::newRow("vehicle configuration") << QStringLiteral("qrc:/qml/Aerivon/VehicleSetup/VehicleConfigView.qml");
    QTest::newRow("setup page frame") << QStringLiteral("qrc:/qml/Aerivon/Controls/SetupPage.qml");
}

void tst_ParameterEditor::editorViewsLoad()
{
    QFETCH(QString, source);
    // A broken binding or a missing resource of these views fails the test.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("qrc:/qml/Aerivon/(Controls/(Parameter|SetupPage)|VehicleSetup)|InstrumentValueIcons")));
    // Declared before the component and the root object, so it is destroyed after both, as objects
    // created by an engine need it alive.
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qml"));
    // The engine takes ownership of the providers. They are registered before the view is created,
    // since its images may be requested while it loads.
    engine.addImageProvider(QStringLiteral("coloredsvg"), new ColoredSvgImageProvider());
    engine.addImageProvider(QStringLiteral("MOXImages"), new MOXImageProvider());
    QQmlComponent component(&engine, QUrl(source));
    // A qrc source loads synchronously, so create() can follow at once; it returns null on an
    // error, and the component then holds the reason.
    std::unique_ptr<QObject> root(component.create());
    QVERIFY2(root, qPrintable(component.errorString()));
    if (source.endsWith(QStringLiteral("ParameterEditor.qml"))) {
        auto *controller = root->property("controller").value<ParameterEditorController *>();
        QVERIFY(controller);
        QVERIFY(controller->parameters());
        // The editor opens on a group that has parameters, without any search or selection.
        QVERIFY(controller->parameters()->rowCount() > 0);
    }
    if (source.endsWith(QStringLiteral("VehicleConfigView.qml"))) {
        // With a parameter-ready vehicle the view opens on its setup overview.
        QCOMPARE(root->property("currentPanel").toString(), QStringLiteral("summary"));
        auto *loader = root->findChild<QObject *>(QStringLiteral("vehicleConfig_panelLoader"));
        QVERIFY(loader);
        // Status 1 is Loader.Ready. It is read as a plain property, so the test needs no access to
        // Qt Quick's private loader class.
        QTRY_COMPARE_WITH_TIMEOUT(loader->property("status").toInt(), 1, 10000);
    }
}

// The views need a GUI application object, which QTEST_MAIN creates when the test is built with Qt
// Gui or Widgets.
QTEST_MAIN(tst_ParameterEditor)

#include "tst_ParameterEditor.moc"
