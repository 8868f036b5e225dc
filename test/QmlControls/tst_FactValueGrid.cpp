/*
 * Builds value grids in the order the QML engine would, edits them through their cells, and reads
 * the result back from QSettings or from another grid. An edit is stored as soon as it is made, so
 * the tests have no save step. A layout is stored under the settings group joined with the vehicle
 * class, which is why the tests switch the type of the offline vehicle to reach another layout.
 * The settings and that vehicle are shared by all tests, so both are put back before each one.
 */
#include "CommsTestSupport.h"
#include "Fact.h"
#include "FactValueGrid.h"
#include "HorizontalFactValueGrid.h"
#include "InstrumentValueData.h"
#include "MAVLinkProtocol.h"
#include "MOXCorePlugin.h"
#include "MultiVehicleManager.h"
#include "QmlObjectListModel.h"
#include "Vehicle.h"

#include <QtTest/QtTest>
#include <memory>

// The editable value grid: its default layout, editing limits, the stored layout per settings
// group and vehicle class, and the range rules of its cells.
class tst_FactValueGrid : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void defaultLayoutAndEditLimits();
    void editsAreStoredAndReadBack();
    void eachVehicleClassKeepsItsLayout();
    void unsupportedVersionFallsBackToDefaults();
    void malformedLayoutIsReadSafely();
    void vehicleCardsShareTheirLayout();

    void colorRange_data();
    void colorRange();
    void rangeListEditing();
    void propertySignals();

private:
    // The same object for all grids of a test. Changing its type makes a living grid switch to
    // another stored layout.
    static Vehicle *vehicle() { return MultiVehicleManager::instance()->offlineEditingVehicle(); }
    static std::unique_ptr<HorizontalFactValueGrid> makeGrid(const QString &group, Vehicle *cardVehicle = nullptr);
    // Indexes count from zero, column first. Returns null when the column entry is not a list
    // model, and the callers use the result unchecked.
    static InstrumentValueData *cell(FactValueGrid *grid, int column, int row);
    static int columnCount(FactValueGrid *grid) { return grid->columns()->count(); }
};

void tst_FactValueGrid::initTestCase()
{
    CommsTestSupport::initApplication("tst_FactValueGrid");
    MOXCorePlugin::instance();
    MAVLinkProtocol::instance()->init();
    // Must be done before the first init(), which already asks the manager for the offline
    // vehicle.
    MultiVehicleManager::instance()->init();
}

void tst_FactValueGrid::init()
{
    QSettings().clear();
    // A test may leave another type behind: eachVehicleClassKeepsItsLayout() ends on a fixed wing.
    // Without this line the next test would look for its layout under the wrong group.
    vehicle()->setOfflineEditingTypes(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
}

std::unique_ptr<HorizontalFactValueGrid> tst_FactValueGrid::makeGrid(const QString &group, Vehicle *cardVehicle)
{
    auto grid = std::make_unique<HorizontalFactValueGrid>();
    // The group and the vehicle are set between classBegin() and componentComplete(), as the QML
    // engine does with properties, so both are known when the grid is completed.
    grid->classBegin();
    grid->setSettingsGroup(group);
    grid->setSpecificVehicleForCard(cardVehicle);
    grid->componentComplete();
    return grid;
}

InstrumentValueData *tst_FactValueGrid::cell(FactValueGrid *grid, int column, int row)
{
    auto *const columnModel = qobject_cast<QmlObjectListModel *>(grid->columns()->get(column));
    return columnModel ? columnModel->value<InstrumentValueData *>(row) : nullptr;
}

void tst_FactValueGrid::defaultLayoutAndEditLimits()
{
    // Connected before the grid is made, so that a save during loading would be counted.
    QSignalSpy saved(FactValueGridLayouts::instance(), &FactValueGridLayouts::saved);
    auto grid = makeGrid(QStringLiteral("TelemetryBarUserSettings"));

    // Nothing stored: the core plugin's layout, and loading it writes nothing.
    QCOMPARE(columnCount(grid.get()), 3);
    QCOMPARE(grid->rowCount(), 2);
    QCOMPARE(cell(grid.get(), 0, 0)->factName(), QStringLiteral("AltitudeRelative"));
    QVERIFY(cell(grid.get(), 0, 0)->fact());
    QVERIFY(!cell(grid.get(), 0, 0)->text().isEmpty());
    QCOMPARE(saved.count(), 0);
    // Asks the store itself as well: the layout's group must not exist there, not even empty.
    QVERIFY(!QSettings().childGroups().contains(grid->layoutGroupName()));

    // One row and two columns go, which takes the grid from 3 by 2 to 1 by 1 with one save for
    // each edit.
    grid->deleteLastRow();
    grid->deleteLastColumn();
    grid->deleteLastColumn();
    QCOMPARE(columnCount(grid.get()), 1);
    QCOMPARE(grid->rowCount(), 1);
    QCOMPARE(saved.count(), 3);

    // The last row and the last column stay.
    grid->deleteLastRow();
    grid->deleteLastColumn();
    QCOMPARE(columnCount(grid.get()), 1);
    QCOMPARE(grid->rowCount(), 1);
    // Still 3: a refused deletion does not save either.
    QCOMPARE(saved.count(), 3);

    grid->appendRow();
    // Called after appendRow(), so the new column must come with two cells to match the row count.
    QmlObjectListModel *added = grid->appendColumn();
    QCOMPARE(added->count(), 2);
    QCOMPARE(grid->rowCount(), 2);
    QCOMPARE(cell(grid.get(), 1, 1)->factName(), QStringLiteral("AltitudeRelative"));
    // The signal names the settings group without the vehicle class that layoutGroupName() adds.
    QCOMPARE(saved.last().at(0).toString(), QStringLiteral("TelemetryBarUserSettings"));
}

void tst_FactValueGrid::editsAreStoredAndReadBack()
{
    {
        // The grid lives only in this block. What is read afterwards comes from the store and not
        // from a grid still in memory.
        auto grid = makeGrid(QStringLiteral("TelemetryBarUserSettings"));
        InstrumentValueData *edited = cell(grid.get(), 1, 1);
        edited->setFact(QStringLiteral("Vehicle"), QStringLiteral("Heading"));
        edited->setText(QStringLiteral("Hdg"));
        edited->setShowUnits(false);
        // The type goes first, because choosing it fills in default values and colours. The lists
        // below then replace those.
        edited->setRangeType(InstrumentValueData::ColorRange);
        edited->setRangeValues({10.0, 20.0});
        // Two values split the scale into three ranges, so there is always one colour more than
        // there are values.
        edited->setRangeColors({QColor("red"), QColor("green"), QColor("blue")});
        grid->setFontSize(FactValueGrid::LargeFontSize);
        // Takes the third column. The edited cell is in the second and stays.
        grid->deleteLastColumn();
    }

    QSettings settings;
    const QString group = QStringLiteral("TelemetryBarUserSettings-%1").arg(int(MAV_TYPE_QUADROTOR));
    QCOMPARE(settings.value(group + QStringLiteral("/version")).toInt(), 1);
    QCOMPARE(settings.value(group + QStringLiteral("/rowCount")).toInt(), 2);
    QCOMPARE(settings.value(group + QStringLiteral("/columns/size")).toInt(), 2);
    // QSettings arrays count from 1, so cell (1, 1) is stored under columns/2/rows/2.
    QCOMPARE(settings.value(group + QStringLiteral("/columns/2/rows/2/factName")).toString(), QStringLiteral("Heading"));

    auto reread = makeGrid(QStringLiteral("TelemetryBarUserSettings"));
    QCOMPARE(columnCount(reread.get()), 2);
    QCOMPARE(reread->fontSize(), FactValueGrid::LargeFontSize);
    InstrumentValueData *loaded = cell(reread.get(), 1, 1);
    QCOMPARE(loaded->factName(), QStringLiteral("Heading"));
    // Compares the pointers: the loaded cell must hold the vehicle's own fact, not a copy. The
    // stored name "Heading" finds it although the vehicle is asked for "heading".
    QCOMPARE(loaded->fact(), vehicle()->getFact(QStringLiteral("heading")));
    QCOMPARE(loaded->text(), QStringLiteral("Hdg"));
    QCOMPARE(loaded->showUnits(), false);
    QCOMPARE(loaded->rangeType(), InstrumentValueData::ColorRange);
    QCOMPARE(loaded->rangeValues(), (QVariantList {10.0, 20.0}));
    QCOMPARE(loaded->rangeColors().at(2).value<QColor>(), QColor("blue"));
    // Only the list that belongs to the range type is filled, so a colour range comes back without
    // opacities.
    QVERIFY(loaded->rangeOpacities().isEmpty());
    // The untouched cell keeps its own fact.
    QCOMPARE(cell(reread.get(), 0, 1)->factName(), QStringLiteral("AltitudeAMSL"));

    reread->resetToDefaults();
    QCOMPARE(columnCount(reread.get()), 3);
    // Resetting removes the stored group instead of writing the defaults into it.
    QVERIFY(!QSettings().childGroups().contains(group));
}

void tst_FactValueGrid::eachVehicleClassKeepsItsLayout()
{
    auto grid = makeGrid(QStringLiteral("TelemetryBarUserSettings"));
    // Stores a layout of two columns for the quadrotor, unlike the default three, so it can be
    // recognised later.
    grid->deleteLastColumn();
    QCOMPARE(columnCount(grid.get()), 2);

    QSignalSpy rebuilt(grid.get(), &FactValueGrid::columnsChanged);
    vehicle()->setOfflineEditingTypes(MAV_AUTOPILOT_PX4, MAV_TYPE_FIXED_WING);
    // The number of rebuilds for one type change is left open; at least one is needed.
    QVERIFY(rebuilt.count() >= 1);
    QCOMPARE(grid->layoutGroupName(), QStringLiteral("TelemetryBarUserSettings-%1").arg(int(MAV_TYPE_FIXED_WING)));
    // Nothing is stored for the fixed wing yet, so it starts from the default and not from the
    // quadrotor's two columns.
    QCOMPARE(columnCount(grid.get()), 3);
    grid->appendColumn();
    QCOMPARE(columnCount(grid.get()), 4);

    vehicle()->setOfflineEditingTypes(MAV_AUTOPILOT_PX4, MAV_TYPE_HEXAROTOR);
    // A hexarotor gets the layout stored for the quadrotor: layouts go by vehicle class, not by
    // exact type.
    QCOMPARE(columnCount(grid.get()), 2);
    vehicle()->setOfflineEditingTypes(MAV_AUTOPILOT_PX4, MAV_TYPE_FIXED_WING);
    QCOMPARE(columnCount(grid.get()), 4);
}

void tst_FactValueGrid::unsupportedVersionFallsBackToDefaults()
{
    const QString group = QStringLiteral("TelemetryBarUserSettings-%1").arg(int(MAV_TYPE_QUADROTOR));
    {
        QSettings settings;
        // The grid writes version 1. The size stored with it, 1 by 1, differs from the default 3
        // by 2, so a layout read in spite of its version would show.
        settings.setValue(group + QStringLiteral("/version"), 2);
        settings.setValue(group + QStringLiteral("/rowCount"), 1);
        settings.setValue(group + QStringLiteral("/columns/size"), 1);
    }
    auto grid = makeGrid(QStringLiteral("TelemetryBarUserSettings"));
    QCOMPARE(columnCount(grid.get()), 3);
    QCOMPARE(grid->rowCount(), 2);
    // The layout that cannot be read is also removed from the store, not just passed over.
    QVERIFY(!QSettings().contains(group + QStringLiteral("/version")));
}

void tst_FactValueGrid::malformedLayoutIsReadSafely()
{
    const QString group = QStringLiteral("TelemetryBarUserSettings-%1").arg(int(MAV_TYPE_QUADROTOR));
    {
        QSettings settings;
        settings.beginGroup(group);
        settings.setValue(QStringLiteral("version"), 1);
        settings.setValue(QStringLiteral("rowCount"), 1);
        settings.beginWriteArray(QStringLiteral("columns"), 1);
        settings.setArrayIndex(0);
        // Three rows are stored against a rowCount of 1. The count decides, so the last two are
        // left out.
        settings.beginWriteArray(QStringLiteral("rows"), 3);
        for (int row = 0; row < 3; ++row) {
            settings.setArrayIndex(row);
            settings.setValue(QStringLiteral("factGroupName"), QStringLiteral("Vehicle"));
            settings.setValue(QStringLiteral("factName"), row == 0 ? QStringLiteral("NoSuchFact") : QStringLiteral("Heading"));
            settings.setValue(QStringLiteral("text"), QStringLiteral("Cell %1").arg(row));
            // A colour range whose colour list is shorter than its ranges.
            settings.setValue(QStringLiteral("rangeType"), 1);
            // One value makes two ranges, below and above -1000, which would take two colours, but
            // the list holds one.
            settings.setValue(QStringLiteral("rangeValues"), QVariantList {-1000.0});
            settings.setValue(QStringLiteral("rangeColors"), QVariantList {QColor("red")});
        }
        settings.endArray();
        settings.endArray();
    }
    auto grid = makeGrid(QStringLiteral("TelemetryBarUserSettings"));
    QCOMPARE(columnCount(grid.get()), 1);
    QCOMPARE(grid->rowCount(), 1);
    InstrumentValueData *only = cell(grid.get(), 0, 0);
    QCOMPARE(only->text(), QStringLiteral("Cell 0"));
    // The unknown name is kept while fact() is null, so code using a cell has to check the fact
    // and not the name.
    QCOMPARE(only->factName(), QStringLiteral("NoSuchFact"));
    QVERIFY(!only->fact());
    QVERIFY(!only->currentColor().isValid());
}

void tst_FactValueGrid::vehicleCardsShareTheirLayout()
{
    auto first = makeGrid(QStringLiteral("VehicleCardUserSettings"), vehicle());
    auto second = makeGrid(QStringLiteral("VehicleCardUserSettings"), vehicle());
    auto bar = makeGrid(QStringLiteral("TelemetryBarUserSettings"));

    // Changed in one grid only. The second shows it without being made again, so grids of one
    // group follow each other while they live.
    cell(first.get(), 0, 0)->setText(QStringLiteral("Shared"));
    QCOMPARE(cell(second.get(), 0, 0)->text(), QStringLiteral("Shared"));
    QVERIFY(cell(bar.get(), 0, 0)->text() != QStringLiteral("Shared"));

    first->deleteLastColumn();
    // Changes to the shape are passed on too, while the bar, with its own group, keeps its three
    // columns.
    QCOMPARE(columnCount(second.get()), 2);
    QCOMPARE(columnCount(bar.get()), 3);
}

void tst_FactValueGrid::colorRange_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    // NaN compares false with every number, so its range depends on how the comparison is written.
    // This row pins it to the first.
    QTest::newRow("NaN takes the first range") << qQNaN() << "red";
    QTest::newRow("below the first value") << -5.0 << "red";
    // A boundary value belongs to the range below it: with values 0 and 100, red goes up to 0,
    // green up to 100, and blue starts above 100.
    QTest::newRow("on the first value") << 0.0 << "red";
    QTest::newRow("between") << 50.0 << "green";
    QTest::newRow("on the last value") << 100.0 << "green";
    QTest::newRow("above the last value") << 100.5 << "blue";
}

void tst_FactValueGrid::colorRange()
{
    QFETCH(double, value);
    QFETCH(QString, expected);

    auto grid = makeGrid(QStringLiteral("TelemetryBarUserSettings"));
    InstrumentValueData *data = cell(grid.get(), 0, 0);
    // Also sets the values to 0 and 100, on which the rows' expectations rest. Only the colours
    // are replaced below.
    data->setRangeType(InstrumentValueData::ColorRange);
    data->setRangeColors({QColor("red"), QColor("green"), QColor("blue")});
    // No other call follows: the change of the fact alone has to bring the new colour.
    data->fact()->setRawValue(value);
    QCOMPARE(data->currentColor(), QColor(expected));
    QVERIFY(!data->isValidColor(data->invalidColor()));

    // Leaving the colour rule gives the neutral colour back.
    data->setRangeType(InstrumentValueData::OpacityRange);
    QVERIFY(!data->currentColor().isValid());
    // The default opacities must give full opacity for each row's value, NaN included.
    QCOMPARE(data->currentOpacity(), 1.0);
}

void tst_FactValueGrid::rangeListEditing()
{
    auto grid = makeGrid(QStringLiteral("TelemetryBarUserSettings"));
    InstrumentValueData *data = cell(grid.get(), 0, 0);

    // A new cell has no range type, so there is no list to add to and the call does nothing.
    data->addRangeValue();
    QVERIFY(data->rangeValues().isEmpty());

    data->setRangeType(InstrumentValueData::ColorRange);
    QCOMPARE(data->rangeValues(), (QVariantList {0.0, 100.0}));
    QCOMPARE(data->rangeColors().size(), 3);
    QCOMPARE(data->rangeColors().at(0).value<QColor>(), QColor("green"));

    // A new type empties the list of the old one and fills its own, again with one entry more than
    // there are values.
    data->setRangeType(InstrumentValueData::IconSelectRange);
    QVERIFY(data->rangeColors().isEmpty());
    QCOMPARE(data->rangeIcons().size(), 3);
    QCOMPARE(data->rangeIcons().at(0).toString(), FactValueGrid::iconNames().value(0));

    data->setRangeType(InstrumentValueData::OpacityRange);
    // The new value is the last one plus 1, so 100 is followed by 101, and the opacities grow from
    // three to four.
    data->addRangeValue();
    QCOMPARE(data->rangeValues(), (QVariantList {0.0, 100.0, 101.0}));
    QCOMPARE(data->rangeOpacities().size(), 4);
    data->setRangeOpacities({0.1, 0.2, 0.3, 0.4});
    // Removing value 1 (100) also removes the opacity above it, at index 2 (0.3), so the ranges on
    // either side merge and keep the lower one's opacity.
    data->removeRangeValue(1);
    QCOMPARE(data->rangeValues(), (QVariantList {0.0, 101.0}));
    QCOMPARE(data->rangeOpacities(), (QVariantList {0.1, 0.2, 0.4}));

    // Out of range or the last value: nothing changes.
    data->removeRangeValue(2);
    data->removeRangeValue(-1);
    // Removes the value 0 and the opacity 0.2, leaving one value. The same call again is refused,
    // as a range needs at least one value.
    data->removeRangeValue(0);
    data->removeRangeValue(0);
    QCOMPARE(data->rangeValues(), (QVariantList {101.0}));
    QCOMPARE(data->rangeOpacities(), (QVariantList {0.1, 0.4}));
}

void tst_FactValueGrid::propertySignals()
{
    auto grid = makeGrid(QStringLiteral("TelemetryBarUserSettings"));
    InstrumentValueData *data = cell(grid.get(), 0, 0);
    QSignalSpy textSpy(data, &InstrumentValueData::textChanged);
    QSignalSpy valuesSpy(data, &InstrumentValueData::rangeValuesChanged);

    data->setText(data->text());
    QCOMPARE(textSpy.count(), 0);
    // Unlike the text, the list is signalled even when it is set to what it already holds, so a
    // handler that writes it back would call itself again.
    data->setRangeValues(data->rangeValues());
    QCOMPARE(valuesSpy.count(), 1);

    const QStringList groups = data->factGroupNames();
    QCOMPARE(groups.value(0), QStringLiteral("Vehicle"));
    QVERIFY(groups.contains(QStringLiteral("Gps")));
    QVERIFY(data->factValueNames().contains(QStringLiteral("AltitudeRelative")));

    // An empty fact name picks the first fact of the group.
    data->setFact(QStringLiteral("Gps"), QString());
    QVERIFY(data->fact());
    QCOMPARE(data->factName(), data->factValueNames().value(0));

    data->clearFact();
    QVERIFY(!data->fact());
    // Clearing drops the fact, its name and the text but keeps the group, so a new choice can
    // start from there.
    QCOMPARE(data->factGroupName(), QStringLiteral("Gps"));
    QVERIFY(data->factName().isEmpty());
    QVERIFY(data->text().isEmpty());
}

QTEST_MAIN(tst_FactValueGrid)
#include "tst_FactValueGrid.moc"
