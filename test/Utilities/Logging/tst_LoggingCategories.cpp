/*
 * Follows logging category names from the registry through the enable rules to Qt's category
 * filter, the saved settings and the flat and tree models. initTestCase has to install the filter
 * before the other tests read any category's state. Most of them then share one manager with its
 * settings, so a test that switches a category on also switches it off before it ends. The order
 * of the tests counts as well, since the last one adds a name that stays registered. The rule
 * table and the tree order are checked on objects of their own.
 */
#include <QtCore/QSettings>
#include <QtTest/QtTest>

#include "LoggingCategoryList.h"
#include "LoggingCategorySources.h"
#include "MOXLoggingCategoryManager.h"
#include "MOXLoggingCategoryRegistry.h"
#include "MoxTestPaths.h"

// These names are ones the registry's list holds too, so declaring them here does not raise the
// count of 402. The tests read the effective state of a category through them.
MOX_LOGGING_CATEGORY(TstCommsUdpLog, "Comms.UDPLink")
MOX_LOGGING_CATEGORY(TstVehicleLog, "Vehicle.Vehicle")
MOX_LOGGING_CATEGORY(TstFtpLog, "Vehicle.FTPManager")
MOX_LOGGING_CATEGORY(TstAdsbLog, "ADSB.ADSBVehicle")
MOX_LOGGING_CATEGORY_INFO(TstMainLog, "Main")

// The registry, the enable rules, the category filter and the two category models. The manager
// is process-wide, so this test starts it once with the command-line rules "Comms,Vehicle.Vehicle".
class tst_LoggingCategories : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void registryHoldsEveryNameOnce();
    void everyDeclaredCategoryIsListed();
    void rules_data();
    void rules();
    void filterFollowsManager();
    void storedGroupEntry();
    void disableAllKeepsCommandLine();
    void flatModelSortedAndEditable();
    void treeShape();
    void treeOrderDependsOnRegistration();
    // Has to stay last: Qt Test runs the slots in declaration order, and this one adds a name for
    // the rest of the process, which would upset the checks for 402.
    void lateRegistrationArrivesQueued();

private:
    static QModelIndex findChild(const QAbstractItemModel *model, const QModelIndex &parent, const QString &shortName);
};

void tst_LoggingCategories::initTestCase()
{
    // Names and format come before the first QSettings(), which picks its storage by them. The
    // test's own organization name keeps clear() below away from other settings.
    QCoreApplication::setOrganizationName(QStringLiteral("MOXTest"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_LoggingCategories"));
    QSettings::setDefaultFormat(QSettings::IniFormat);
    // Entries left by an earlier run would switch categories on, so they go before the manager
    // starts.
    QSettings().clear();
    // The blank after the comma does no harm: filterFollowsManager finds Vehicle.Vehicle switched
    // on.
    MOXLoggingCategoryManager::instance()->installFilter(QStringLiteral("Comms, Vehicle.Vehicle"));
}

void tst_LoggingCategories::registryHoldsEveryNameOnce()
{
    const QStringList names = MOXLoggingCategoryRegistry::registeredNames();
    QCOMPARE(MOXLoggingCategoryList::count, 402);
    QCOMPARE(names.size(), 402);
    // A set drops duplicates, so an equal size proves that each name occurs once.
    QCOMPARE(QSet<QString>(names.cbegin(), names.cend()).size(), 402);
    QVERIFY(!names.contains(QStringLiteral("QmlControls.ColoredSvgImageProvider")));
    // A sample of names with unusual case or punctuation, such as the colon in the
    // ParameterManager one. They must match to the letter.
    for (const char *name : {"Main", "mox.utilities.sdl.joystick", "Terrain.terraintile", "AutoPilotPlugins.APM.apmautopilotplugin",
                             "FactSystem.ParameterManager:debugCacheFailure", "GPS.Settings.GPSCorrectionSettings", "API.GraphicsSetup"}) {
        QVERIFY2(names.contains(QString::fromLatin1(name)), name);
    }
    // Parents are registered before the names that extend them.
    QVERIFY(names.indexOf("Utilities.Parsing.Json") < names.indexOf("Utilities.Parsing.Json.Schema"));
    // The tree depends on this order. If a child came first, its parent would later get a second
    // row beside the group row, as treeOrderDependsOnRegistration shows.
    QVERIFY(names.indexOf("API.MOXApplication") < names.indexOf("API.MOXApplication.AppMessage"));

    // A second registration of a known name changes nothing.
    registerLoggingCategory("Comms.UDPLink");
    QCOMPARE(MOXLoggingCategoryRegistry::registeredNames().size(), 402);
}

// A category the list lacks never shows in the logging settings, so its debug output cannot be
// turned on there: every category the core's sources declare is listed, the coloured-SVG image
// provider's alone left out on purpose.
void tst_LoggingCategories::everyDeclaredCategoryIsListed()
{
    // Reads the source tree next to the test folder, so the sources must be present when the test
    // runs, not only when it is built.
    const QStringList declared = LoggingCategorySources::declaredIn(QStringLiteral(QT_TESTCASE_SOURCEDIR "/../src"));
    // Guards against an empty scan. With a wrong path nothing would be declared, nothing missing,
    // and the check below would pass without having looked at a single category.
    QVERIFY(declared.size() > 300);
    const QString missing = LoggingCategorySources::missingFrom(declared, MOXLoggingCategoryRegistry::registeredNames(),
                                                                {QStringLiteral("QmlControls.ColoredSvgImageProvider")});
    // The missing names are held as one string, which becomes the failure message.
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
}

void tst_LoggingCategories::rules_data()
{
    // Each row gives the command-line text, the stored entries, and a name with the answer
    // expected for it.
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("cmd prefix") << "Comms" << QStringList() << "Comms.UDPLink" << true;
    QTest::newRow("cmd deep prefix") << "Comms" << QStringList() << "Comms.Serial.SerialLink" << true;
    // A prefix must end at a dot: "Comm" starts the text "Comms.UDPLink" but is not one of its
    // parts.
    QTest::newRow("cmd not a word prefix") << "Comm" << QStringList() << "Comms.UDPLink" << false;
    QTest::newRow("cmd exact") << "Comms,Vehicle.Vehicle" << QStringList() << "Vehicle.Vehicle" << true;
    QTest::newRow("cmd sibling off") << "Comms,Vehicle.Vehicle" << QStringList() << "Vehicle.FTPManager" << false;
    QTest::newRow("full first") << "full" << QStringList() << "Vehicle.FTPManager" << true;
    // "full" switches everything on only as the first entry; later in the list it has no such
    // effect.
    QTest::newRow("full not first") << "Vehicle.Vehicle,full" << QStringList() << "Vehicle.FTPManager" << false;
    QTest::newRow("cmd case matters") << "comms" << QStringList() << "Comms.UDPLink" << false;
    // A trailing dot marks a group, and a stored group covers the names below it.
    QTest::newRow("stored group") << "" << QStringList{"ADSB."} << "ADSB.ADSBTCPLink" << true;
    QTest::newRow("stored group item itself") << "" << QStringList{"ADSB."} << "ADSB." << true;
    // A stored entry without the trailing dot covers that one name, whereas on the command line
    // "Comms" also covers all that lies below it.
    QTest::newRow("stored exact only") << "" << QStringList{"Vehicle.Vehicle"} << "Vehicle.Vehicle.Sub" << false;
    QTest::newRow("stored exact") << "" << QStringList{"Vehicle.Vehicle"} << "Vehicle.Vehicle" << true;
    // Group rows of the tree are asked about by their dotted name, so the rules must answer for
    // those too.
    QTest::newRow("cmd covers group item") << "Comms" << QStringList() << "Comms.Serial." << true;
    QTest::newRow("nothing") << "" << QStringList() << "Comms.UDPLink" << false;
    // The names the logging dialog shows are accepted as they are shown.
    QTest::newRow("dialog group form") << "Comms.*" << QStringList() << "Comms.Serial.SerialLink" << true;
    QTest::newRow("dialog group form, sibling off") << "Comms.Serial.*" << QStringList() << "Comms.UDPLink" << false;
    QTest::newRow("dialog group form, item itself") << "Comms.Serial.*" << QStringList() << "Comms.Serial." << true;
    // Here the dotted key is given on the command line, where it works like "ADSB.*".
    QTest::newRow("stored group key") << "ADSB." << QStringList() << "ADSB.ADSBTCPLink" << true;
    QTest::newRow("group form among others") << "Vehicle.Vehicle, ADSB.*" << QStringList() << "ADSB.ADSBVehicle" << true;
    QTest::newRow("star alone is no category") << "*" << QStringList() << "Comms.UDPLink" << false;
}

void tst_LoggingCategories::rules()
{
    QFETCH(QString, commandLine);
    QFETCH(QStringList, stored);
    QFETCH(QString, name);
    QFETCH(bool, enabled);
    MOXLoggingEnableRules rules;
    rules.addCommandLine(commandLine);
    // The set is filled directly, so neither the settings nor the process-wide manager take part
    // in this test.
    rules.stored = QSet<QString>(stored.cbegin(), stored.cend());
    QCOMPARE(rules.isEnabled(name), enabled);
}

void tst_LoggingCategories::filterFollowsManager()
{
    QVERIFY(TstCommsUdpLog().isDebugEnabled());
    QVERIFY(TstCommsUdpLog().isInfoEnabled());
    QVERIFY(TstVehicleLog().isDebugEnabled());
    QVERIFY(!TstFtpLog().isDebugEnabled());
    QVERIFY(!TstFtpLog().isInfoEnabled());
    // A category that is switched off loses debug and info but keeps its warnings.
    QVERIFY(TstFtpLog().isWarningEnabled());
    // "Main" starts at info: info on, debug off.
    QVERIFY(TstMainLog().isInfoEnabled());
    QVERIFY(!TstMainLog().isDebugEnabled());

    // Filter rules govern warnings of own categories but never their debug output.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false\n*.warning=false\n*.critical=false\n"));
    // The first of these has its warnings taken by the rule, while the next is on through "Comms"
    // and keeps its debug output despite "*.debug=false".
    QVERIFY(!TstFtpLog().isWarningEnabled());
    QVERIFY(TstCommsUdpLog().isDebugEnabled());
    // The rules hold for the whole process; empty ones bring the warnings back for the tests that
    // follow.
    QLoggingCategory::setFilterRules(QString());
    QVERIFY(TstFtpLog().isWarningEnabled());

    // qt.qml.connections is silenced.
    QLoggingCategory connections("qt.qml.connections");
    // Qt runs the installed filter on a category when it is created, so this one is silenced
    // without any rule being set.
    QVERIFY(!connections.isDebugEnabled());
    // Even warnings are off here, unlike for the own categories above.
    QVERIFY(!connections.isWarningEnabled());
}

void tst_LoggingCategories::storedGroupEntry()
{
    auto *manager = MOXLoggingCategoryManager::instance();
    QSignalSpy changed(manager, &MOXLoggingCategoryManager::enabledCategoriesChanged);
    QVERIFY(!TstAdsbLog().isDebugEnabled());
    manager->setCategoryEnabled(QStringLiteral("ADSB."), true);
    QCOMPARE(changed.count(), 1);
    QVERIFY(TstAdsbLog().isDebugEnabled());
    // One group, two spellings: it is listed as "ADSB.*" but stored under the key "ADSB.".
    QVERIFY(manager->enabledCategories().contains(QStringLiteral("ADSB.*")));
    QCOMPARE(QSettings().value(QStringLiteral("LoggingFilters/ADSB.")).toBool(), true);

    // Disabling a name that is not stored removes nothing, yet re-runs the filter and signals.
    manager->setCategoryEnabled(QStringLiteral("Vehicle.FTPManager"), false);
    QCOMPARE(changed.count(), 2);
    QVERIFY(TstAdsbLog().isDebugEnabled());

    manager->setCategoryEnabled(QStringLiteral("ADSB."), false);
    QVERIFY(!TstAdsbLog().isDebugEnabled());
    // Switching off removes the key and does not write false, so the settings hold only what is
    // on.
    QVERIFY(!QSettings().contains(QStringLiteral("LoggingFilters/ADSB.")));
}

void tst_LoggingCategories::disableAllKeepsCommandLine()
{
    auto *manager = MOXLoggingCategoryManager::instance();
    manager->setCategoryEnabled(QStringLiteral("Vehicle.FTPManager"), true);
    QVERIFY(TstFtpLog().isDebugEnabled());
    manager->disableAllCategories();
    QVERIFY(!TstFtpLog().isDebugEnabled());
    // Only stored entries are wiped. "Comms" comes from the command line and stays in force.
    QVERIFY(TstCommsUdpLog().isDebugEnabled());
    // The list names stored entries only, so it is empty although Comms.UDPLink is still on.
    QVERIFY(manager->enabledCategories().isEmpty());
    QSettings settings;
    settings.beginGroup(QStringLiteral("LoggingFilters"));
    QVERIFY(settings.childKeys().isEmpty());
}

void tst_LoggingCategories::flatModelSortedAndEditable()
{
    auto *manager = MOXLoggingCategoryManager::instance();
    LoggingCategoryFlatModel *flat = manager->flatModel();
    QCOMPARE(flat->rowCount(), 402);
    QStringList names;
    for (int row = 0; row < flat->rowCount(); ++row) {
        names.append(flat->index(row).data(LoggingCategoryFlatModel::FullNameRole).toString());
    }
    QStringList sorted = names;
    // Case-sensitive order puts capitals first, so "mox.utilities.sdl.joystick" comes after
    // "Vehicle.Vehicle".
    sorted.sort(Qt::CaseSensitive);
    QCOMPARE(names, sorted);
    QVERIFY(names.indexOf("Comms.LinkManager") < names.indexOf("Comms.TCPLink"));
    QVERIFY(names.indexOf("Comms.TCPLink") < names.indexOf("Comms.UDPLink"));
    // Pins the number of the role along with its name: 259 is Qt::UserRole (256) plus 3.
    QCOMPARE(flat->roleNames().value(259), QByteArray("categoryEnabled"));

    const QModelIndex ftp = flat->index(int(names.indexOf("Vehicle.FTPManager")));
    // This role is read-only: setData refuses it, and the category stays off although the value
    // passed is true.
    QVERIFY(!flat->setData(ftp, true, LoggingCategoryFlatModel::ShortNameRole));
    QVERIFY(!ftp.data(LoggingCategoryFlatModel::EnabledRole).toBool());

    // Switching a flat row on stores the category; the tree row of the same item announces it.
    QSignalSpy treeChanged(manager->treeModel(), &QAbstractItemModel::dataChanged);
    QVERIFY(flat->setData(ftp, true, LoggingCategoryFlatModel::EnabledRole));
    QVERIFY(TstFtpLog().isDebugEnabled());
    QVERIFY(manager->enabledCategories().contains(QStringLiteral("Vehicle.FTPManager")));
    QVERIFY(treeChanged.count() >= 1);
    // The tree is walked one level at a time, since findChild does not look deeper than the
    // parent's direct children.
    const QModelIndex vehicle = findChild(manager->treeModel(), QModelIndex(), "Vehicle");
    const QModelIndex ftpNode = findChild(manager->treeModel(), vehicle, "FTPManager");
    QVERIFY(ftpNode.data(LoggingCategoryTreeModel::EnabledRole).toBool());
    // Takes the stored entry out again, as the manager is shared with the tests that follow.
    manager->disableAllCategories();

    // The filter proxy matches anywhere in the full name, without regard to case.
    manager->setFilterText(QStringLiteral("udp"));
    // Needed because the loop below would also pass on an empty result.
    QVERIFY(manager->filteredFlatModel()->rowCount() >= 1);
    for (int row = 0; row < manager->filteredFlatModel()->rowCount(); ++row) {
        QVERIFY(manager->filteredFlatModel()->index(row, 0).data(LoggingCategoryFlatModel::FullNameRole).toString().contains("udp", Qt::CaseInsensitive));
    }
    // The filter text belongs to the shared manager, so it is emptied again.
    manager->setFilterText(QString());
}

// Returns the first direct child with this short name, or an invalid index if there is none. An
// invalid parent stands for the top level, so a failed lookup passed on as parent makes the next
// one search there.
QModelIndex tst_LoggingCategories::findChild(const QAbstractItemModel *model, const QModelIndex &parent, const QString &shortName)
{
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex idx = model->index(row, 0, parent);
        if (idx.data(LoggingCategoryTreeModel::ShortNameRole).toString() == shortName) {
            return idx;
        }
    }
    return QModelIndex();
}

void tst_LoggingCategories::treeShape()
{
    const LoggingCategoryTreeModel *tree = MOXLoggingCategoryManager::instance()->treeModel();
    const QModelIndex utilities = findChild(tree, QModelIndex(), "Utilities");
    QVERIFY(utilities.isValid());
    // The trailing dot shows a pure group: "Utilities" is a step on the way to other names, not a
    // category itself.
    QCOMPARE(utilities.data(LoggingCategoryTreeModel::FullNameRole).toString(), QStringLiteral("Utilities."));
    const QModelIndex parsing = findChild(tree, utilities, "Parsing");
    const QModelIndex json = findChild(tree, parsing, "Json");
    // Json is a category and a parent at once. It has no trailing dot, yet Schema hangs below it.
    QCOMPARE(json.data(LoggingCategoryTreeModel::FullNameRole).toString(), QStringLiteral("Utilities.Parsing.Json"));
    const QModelIndex schema = findChild(tree, json, "Schema");
    QCOMPARE(schema.data(LoggingCategoryTreeModel::FullNameRole).toString(), QStringLiteral("Utilities.Parsing.Json.Schema"));
    // parent() must lead back to the index that the child was reached from, or views lose their
    // place in the tree.
    QCOMPARE(tree->parent(schema), json);

    const QModelIndex geoMap = findChild(tree, QModelIndex(), "GeoMap");
    const QModelIndex heightField = findChild(tree, geoMap, "HeightField");
    QCOMPARE(heightField.data(LoggingCategoryTreeModel::FullNameRole).toString(), QStringLiteral("GeoMap.HeightField"));
    QVERIFY(findChild(tree, heightField, "Verbose").isValid());
    const QModelIndex pyramid = findChild(tree, geoMap, "ElevationTilePyramid");
    // The counterpart to HeightField: this row has the dot, so it only groups the names below it.
    QCOMPARE(pyramid.data(LoggingCategoryTreeModel::FullNameRole).toString(), QStringLiteral("GeoMap.ElevationTilePyramid."));

    // Group items follow the command-line rules too.
    const QModelIndex comms = findChild(tree, QModelIndex(), "Comms");
    QVERIFY(comms.data(LoggingCategoryTreeModel::EnabledRole).toBool());
    // A name without dots sits at the top level as a category, not as a group.
    QCOMPARE(findChild(tree, QModelIndex(), "Main").data(LoggingCategoryTreeModel::FullNameRole).toString(), QStringLiteral("Main"));
}

void tst_LoggingCategories::treeOrderDependsOnRegistration()
{
    LoggingCategoryTreeModel forward;
    QObject owner;
    auto *worker = new MOXLoggingCategoryItem("BluetoothBleWorker", "Comms.Bluetooth.BluetoothBleWorker", false, &owner);
    auto *verbose = new MOXLoggingCategoryItem("Verbose", "Comms.Bluetooth.BluetoothBleWorker.Verbose", false, &owner);
    const QStringList workerParts = QString("Comms.Bluetooth.BluetoothBleWorker").split('.');
    const QStringList verboseParts = QString("Comms.Bluetooth.BluetoothBleWorker.Verbose").split('.');
    // Parent first: the worker gets its category row, and Verbose then finds that row and goes
    // below it. Bluetooth has one child, and that child has one.
    forward.insertCategory(workerParts, worker);
    forward.insertCategory(verboseParts, verbose);
    QModelIndex bt = findChild(&forward, findChild(&forward, QModelIndex(), "Comms"), "Bluetooth");
    QCOMPARE(forward.rowCount(bt), 1);
    QCOMPARE(forward.rowCount(forward.index(0, 0, bt)), 1);

    LoggingCategoryTreeModel reverse;
    // Child first: Verbose needs a row for "BluetoothBleWorker" and gets a group. The category
    // that follows does not take over the group but gets a row of its own, hence two rows with one
    // short name.
    reverse.insertCategory(verboseParts, verbose);
    reverse.insertCategory(workerParts, worker);
    bt = findChild(&reverse, findChild(&reverse, QModelIndex(), "Comms"), "Bluetooth");
    QCOMPARE(reverse.rowCount(bt), 2);
    QCOMPARE(reverse.index(0, 0, bt).data(LoggingCategoryTreeModel::ShortNameRole).toString(), QStringLiteral("BluetoothBleWorker"));
    QCOMPARE(reverse.index(1, 0, bt).data(LoggingCategoryTreeModel::ShortNameRole).toString(), QStringLiteral("BluetoothBleWorker"));

    // Three rows on three levels for one deep name in an empty tree.
    LoggingCategoryTreeModel single;
    auto *serial = new MOXLoggingCategoryItem("SerialLink", "Comms.Serial.SerialLink", false, &owner);
    single.insertCategory(QString("Comms.Serial.SerialLink").split('.'), serial);
    const QModelIndex c = single.index(0, 0);
    const QModelIndex s = single.index(0, 0, c);
    const QModelIndex l = single.index(0, 0, s);
    // The two upper rows are groups made on the way, so they carry the dot; only the last row is
    // the category passed in.
    QCOMPARE(c.data(LoggingCategoryTreeModel::FullNameRole).toString(), QStringLiteral("Comms."));
    QCOMPARE(s.data(LoggingCategoryTreeModel::FullNameRole).toString(), QStringLiteral("Comms.Serial."));
    QCOMPARE(l.data(LoggingCategoryTreeModel::FullNameRole).toString(), QStringLiteral("Comms.Serial.SerialLink"));
    QCOMPARE(single.rowCount(l), 0);
}

void tst_LoggingCategories::lateRegistrationArrivesQueued()
{
    auto *manager = MOXLoggingCategoryManager::instance();
    // Compared with the count before, so this test does not rest on the number 402.
    const int before = manager->flatModel()->rowCount();
    // join() makes sure the registration is finished before the next check. The row is still
    // absent then, because this thread's event loop has not run.
    std::thread([]() { registerLoggingCategory("Comms.TestLateCategory"); }).join();
    QCOMPARE(manager->flatModel()->rowCount(), before); // delivered on the manager's thread
    QTRY_COMPARE(manager->flatModel()->rowCount(), before + 1);
    // On from the start without a stored entry, as the command-line rule "Comms" covers names that
    // are registered later too.
    QVERIFY(manager->isCategoryEnabled(QStringLiteral("Comms.TestLateCategory")));
}

// Runs without a GUI application. The event loop it provides is enough for the queued delivery
// above.
QTEST_GUILESS_MAIN(tst_LoggingCategories)
#include "tst_LoggingCategories.moc"
