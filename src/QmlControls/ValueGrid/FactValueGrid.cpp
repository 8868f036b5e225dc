/*
 * Keeps a grid of instrument value cells in step with QSettings, with one stored layout per
 * settings group and vehicle class. componentComplete() picks the vehicle, then
 * _resetFromSettings() rebuilds the column models from the stored layout or the core plugin's
 * defaults. Later edits reach _saveSettings(), which rewrites the whole group, emits saved() and
 * makes sibling vehicle cards reload. The _loading flag is raised during a rebuild, so the signals
 * it fires do not write a half-built grid over the stored one.
 */
#include "FactValueGrid.h"

#include "Fact.h"
#include "InstrumentValueData.h"
#include "MOXAppMessage.h"
#include "MOXCorePlugin.h"
#include "MOXMAVLink.h"
#include "MultiVehicleManager.h"
#include "QmlObjectListModel.h"
#include "Vehicle.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>

MOX_LOGGING_CATEGORY(FactValueGridLog, "QMLControls.FactValueGrid")

namespace FactValueGridStore {

const QString versionKey = QStringLiteral("version");
const QString fontSizeKey = QStringLiteral("fontSize");
const QString rowCountKey = QStringLiteral("rowCount");
const QString columnsKey = QStringLiteral("columns");
const QString rowsKey = QStringLiteral("rows");
const QString textKey = QStringLiteral("text");
const QString showUnitsKey = QStringLiteral("showUnits");
const QString iconKey = QStringLiteral("icon");
const QString rangeTypeKey = QStringLiteral("rangeType");
const QString rangeValuesKey = QStringLiteral("rangeValues");
const QString rangeColorsKey = QStringLiteral("rangeColors");
const QString rangeOpacitiesKey = QStringLiteral("rangeOpacities");
const QString rangeIconsKey = QStringLiteral("rangeIcons");
const QString factGroupNameKey = QStringLiteral("factGroupName");
const QString factNameKey = QStringLiteral("factName");

const QString defaultFactName = QStringLiteral("AltitudeRelative");

// Returned by reference so that iconNames() can fill the one list shared by the grids and their
// cells.
QStringList &sharedIconNames()
{
    static QStringList names;
    return names;
}

} // namespace FactValueGridStore

// Raw pointers to the completed grids that show a specific vehicle. The destructor takes a grid
// out again, because _saveSettings() dereferences the entries.
QList<FactValueGrid *> FactValueGrid::_vehicleCardGrids;

FactValueGridLayouts *FactValueGridLayouts::instance()
{
    static FactValueGridLayouts layouts;
    return &layouts;
}

FactValueGrid::FactValueGrid(QQuickItem *parent)
    : QQuickItem(parent)
    , _columns(new QmlObjectListModel(this))
{
    // The order matches the FontSize values, so an index into this list is the enum value: 1 is
    // Small, 3 is Large.
    _fontSizeNames = {
        QCoreApplication::translate("FactValueGrid", "Default"),
        QCoreApplication::translate("FactValueGrid", "Small"),
        QCoreApplication::translate("FactValueGrid", "Medium"),
        QCoreApplication::translate("FactValueGrid", "Large"),
    };
    (void) iconNames();
}

FactValueGrid::~FactValueGrid()
{
    _vehicleCardGrids.removeAll(this);
}

QStringList FactValueGrid::iconNames()
{
    QStringList &names = FactValueGridStore::sharedIconNames();
    if (names.isEmpty()) {
        QDir iconDir(QStringLiteral(":/InstrumentValueIcons/"));
        names = iconDir.entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    }
    return names;
}

// Only records the name. The new group takes effect at the next save or _resetFromSettings().
void FactValueGrid::setSettingsGroup(const QString &settingsGroup)
{
    if (settingsGroup != _settingsGroup) {
        _settingsGroup = settingsGroup;
        emit settingsGroupChanged(_settingsGroup);
    }
}

void FactValueGrid::setFontSize(FontSize fontSize)
{
    if (fontSize != _fontSize) {
        _fontSize = fontSize;
        emit fontSizeChanged(_fontSize);
    }
}

// Set this before the component completes: componentComplete() looks at it once to decide between
// registering as a card and following the active vehicle.
void FactValueGrid::setSpecificVehicleForCard(Vehicle *vehicle)
{
    if (vehicle != _specificVehicleForCard) {
        _specificVehicleForCard = vehicle;
        emit specificVehicleForCardChanged(vehicle);
    }
}

Vehicle *FactValueGrid::currentVehicle() const
{
    return _specificVehicleForCard ? _specificVehicleForCard.data() : _activeVehicle.data();
}

QString FactValueGrid::layoutGroupName() const
{
    const Vehicle *vehicle = currentVehicle();
    if (!vehicle) {
        return QString();
    }
    // The class, not the raw MAV_TYPE, goes into the name, so types that map to the same class
    // share a layout. With the settings group TelemetryBarUserSettings and a class value of 2 the
    // result is TelemetryBarUserSettings-2.
    const int vehicleClass = int(MOXMAVLink::vehicleClass(static_cast<MAV_TYPE>(vehicle->vehicleType())));
    return QStringLiteral("%1-%2").arg(_settingsGroup).arg(vehicleClass);
}

QmlObjectListModel *FactValueGrid::_columnAt(int index) const
{
    return qobject_cast<QmlObjectListModel *>(_columns->get(index));
}

void FactValueGrid::classBegin()
{
    QQuickItem::classBegin();
}

void FactValueGrid::componentComplete()
{
    QQuickItem::componentComplete();
    _completed = true;

    // Connected only now, so a font size assigned while QML creates the item does not trigger a
    // save.
    connect(this, &FactValueGrid::fontSizeChanged, this, &FactValueGrid::_saveSettings);

    Vehicle *vehicle = nullptr;
    // A card stays with its own vehicle and ignores active vehicle changes. It joins the list so
    // that a save by another card can reach it.
    if (_specificVehicleForCard) {
        _vehicleCardGrids.append(this);
        vehicle = _specificVehicleForCard;
    } else {
        MultiVehicleManager *const manager = MultiVehicleManager::instance();
        if (manager) {
            connect(manager, &MultiVehicleManager::activeVehicleChanged, this, &FactValueGrid::_activeVehicleChanged);
            vehicle = manager->activeVehicle() ? manager->activeVehicle() : manager->offlineEditingVehicle();
        }
        // Assigned before _initForNewVehicle(), because currentVehicle() and through it
        // layoutGroupName() read it while the layout loads.
        _activeVehicle = vehicle;
    }
    _initForNewVehicle(vehicle);
}

void FactValueGrid::_initForNewVehicle(Vehicle *vehicle)
{
    if (!vehicle) {
        qCCritical(FactValueGridLog) << "FactValueGrid::_initForNewVehicle: vehicle is NULL";
        return;
    }
    // A new vehicle type can mean another class and so another stored layout. UniqueConnection
    // prevents a second reload per change if the same vehicle is passed in again.
    connect(vehicle, &Vehicle::vehicleTypeChanged, this, &FactValueGrid::_resetFromSettings, Qt::UniqueConnection);
    _resetFromSettings();
}

void FactValueGrid::_activeVehicleChanged(Vehicle *activeVehicle)
{
    if (!_activeVehicle) {
        qCCritical(FactValueGridLog) << "FactValueGrid::_activeVehicleChanged: _activeVehicle is NULL";
    } else {
        disconnect(_activeVehicle, &Vehicle::vehicleTypeChanged, this, &FactValueGrid::_resetFromSettings);
    }
    MultiVehicleManager *const manager = MultiVehicleManager::instance();
    // When the active vehicle goes away, the offline editing vehicle takes its place, so there is
    // still a class to choose a layout by.
    _activeVehicle = activeVehicle ? activeVehicle : (manager ? manager->offlineEditingVehicle() : nullptr);
    // Cells stay bound to the vehicle they were created for, so following another vehicle means
    // rebuilding all of them.
    _initForNewVehicle(_activeVehicle);
}

// Builds a cell with the default fact and that fact's short description as its label. The column
// is its QObject parent, so the cell is destroyed with the column.
InstrumentValueData *FactValueGrid::_createCell(QmlObjectListModel *column)
{
    auto *const cell = new InstrumentValueData(this, column);
    cell->setFact(InstrumentValueData::vehicleFactGroupName, FactValueGridStore::defaultFactName);
    cell->setText(cell->fact() ? cell->fact()->shortDescription() : QString());

    // Connected after the defaults are set, so preparing a cell causes no saves; appendColumn()
    // and appendRow() save once when their cells are in place.
    connect(cell, &InstrumentValueData::factNameChanged, this, &FactValueGrid::_saveSettings);
    connect(cell, &InstrumentValueData::factGroupNameChanged, this, &FactValueGrid::_saveSettings);
    connect(cell, &InstrumentValueData::textChanged, this, &FactValueGrid::_saveSettings);
    connect(cell, &InstrumentValueData::showUnitsChanged, this, &FactValueGrid::_saveSettings);
    connect(cell, &InstrumentValueData::iconChanged, this, &FactValueGrid::_saveSettings);
    connect(cell, &InstrumentValueData::rangeTypeChanged, this, &FactValueGrid::_saveSettings);
    connect(cell, &InstrumentValueData::rangeValuesChanged, this, &FactValueGrid::_saveSettings);
    connect(cell, &InstrumentValueData::rangeColorsChanged, this, &FactValueGrid::_saveSettings);
    connect(cell, &InstrumentValueData::rangeOpacitiesChanged, this, &FactValueGrid::_saveSettings);
    connect(cell, &InstrumentValueData::rangeIconsChanged, this, &FactValueGrid::_saveSettings);
    return cell;
}

QmlObjectListModel *FactValueGrid::appendColumn()
{
    auto *const column = new QmlObjectListModel(_columns);
    _columns->append(column);

    // The new column gets one cell per existing row. In an empty grid _rowCount is 0, so one cell
    // is made and _rowCount rises to 1.
    const int cellCount = qMax(_rowCount, 1);
    for (int i = 0; i < cellCount; ++i) {
        column->append(_createCell(column));
    }
    if (cellCount != _rowCount) {
        _rowCount = cellCount;
        emit rowCountChanged(_rowCount);
    }
    _saveSettings();
    return column;
}

void FactValueGrid::deleteLastColumn()
{
    if (_columns->count() < 2) {
        return;
    }
    QObject *const column = _columns->removeAt(_columns->count() - 1);
    // Deletion is deferred because QML may still be using the column and its cells while this call
    // runs.
    column->deleteLater();
    _saveSettings();
}

void FactValueGrid::appendRow()
{
    for (int i = 0; i < _columns->count(); ++i) {
        QmlObjectListModel *const column = _columnAt(i);
        column->append(_createCell(column));
    }
    _rowCount++;
    emit rowCountChanged(_rowCount);
    _saveSettings();
}

void FactValueGrid::deleteLastRow()
{
    if (_rowCount < 2) {
        return;
    }
    for (int i = 0; i < _columns->count(); ++i) {
        QmlObjectListModel *const column = _columnAt(i);
        if (column->count() > 0) {
            column->removeAt(column->count() - 1)->deleteLater();
        }
    }
    _rowCount--;
    emit rowCountChanged(_rowCount);
    _saveSettings();
}

// Removes the stored layout of the current vehicle class only. With the group gone,
// _resetFromSettings() asks the core plugin for defaults, which are not stored until the next
// edit.
void FactValueGrid::resetToDefaults()
{
    const QString group = layoutGroupName();
    if (!group.isEmpty()) {
        QSettings settings;
        settings.remove(group);
    }
    _resetFromSettings();
}

// Writes at the array position that _saveSettings() has opened. Besides the range bounds, only the
// list belonging to the current range type is written, and _loadCell() reads by the same rule.
void FactValueGrid::_saveCell(QSettings &settings, const InstrumentValueData *cell) const
{
    settings.setValue(FactValueGridStore::textKey, cell->text());
    settings.setValue(FactValueGridStore::showUnitsKey, cell->showUnits());
    settings.setValue(FactValueGridStore::iconKey, cell->icon());
    settings.setValue(FactValueGridStore::rangeTypeKey, int(cell->rangeType()));
    if (cell->rangeType() != InstrumentValueData::NoRangeInfo) {
        settings.setValue(FactValueGridStore::rangeValuesKey, cell->rangeValues());
    }
    switch (cell->rangeType()) {
    case InstrumentValueData::NoRangeInfo:
        break;
    case InstrumentValueData::ColorRange:
        settings.setValue(FactValueGridStore::rangeColorsKey, cell->rangeColors());
        break;
    case InstrumentValueData::OpacityRange:
        settings.setValue(FactValueGridStore::rangeOpacitiesKey, cell->rangeOpacities());
        break;
    case InstrumentValueData::IconSelectRange:
        settings.setValue(FactValueGridStore::rangeIconsKey, cell->rangeIcons());
        break;
    }
    settings.setValue(FactValueGridStore::factGroupNameKey, cell->factGroupName());
    settings.setValue(FactValueGridStore::factNameKey, cell->factName());
}

void FactValueGrid::_saveSettings()
{
    // A rebuild runs through the same append and set methods as user edits, and they end up here.
    // Saving then would replace the stored layout with one still being read.
    if (_loading) {
        return;
    }
    const QString group = layoutGroupName();
    if (group.isEmpty()) {
        return;
    }

    {
        // The block closes the group and destroys the QSettings object before saved() is emitted,
        // so listeners reload from a finished layout.
        QSettings settings;
        settings.beginGroup(group);
        // Empties the whole group first. Otherwise entries of deleted columns or rows, or lists of
        // an earlier range type, would remain beside the new data.
        settings.remove(QString());
        settings.setValue(FactValueGridStore::versionKey, settingsVersion);
        settings.setValue(FactValueGridStore::fontSizeKey, int(_fontSize));
        settings.setValue(FactValueGridStore::rowCountKey, _rowCount);

        // Columns and rows are nested QSettings arrays, whose stored indexes start at 1: the text
        // in column 0, row 1 ends up under columns/1/rows/2/text within the group.
        settings.beginWriteArray(FactValueGridStore::columnsKey, _columns->count());
        for (int columnIndex = 0; columnIndex < _columns->count(); ++columnIndex) {
            settings.setArrayIndex(columnIndex);
            QmlObjectListModel *const column = _columnAt(columnIndex);
            settings.beginWriteArray(FactValueGridStore::rowsKey, column->count());
            for (int rowIndex = 0; rowIndex < column->count(); ++rowIndex) {
                settings.setArrayIndex(rowIndex);
                _saveCell(settings, column->value<InstrumentValueData *>(rowIndex));
            }
            settings.endArray();
        }
        settings.endArray();
        settings.endGroup();
    }

    emit FactValueGridLayouts::instance()->saved(_settingsGroup);

    // All vehicle cards of one class show the same layout.
    if (_specificVehicleForCard) {
        // Loops over a copy, so a change to the list during a reload does no harm. The other cards
        // raise their own _loading while they reload, so they do not save in turn.
        const QList<FactValueGrid *> cards = _vehicleCardGrids;
        for (FactValueGrid *card : cards) {
            if (card != this && card->_settingsGroup == _settingsGroup) {
                card->_resetFromSettings();
            }
        }
    }
}

void FactValueGrid::_loadCell(QSettings &settings, InstrumentValueData *cell)
{
    const QString factName = settings.value(FactValueGridStore::factNameKey).toString();
    // With no stored fact name the cell keeps the default fact that _createCell() gave it.
    if (!factName.isEmpty()) {
        cell->setFact(settings.value(FactValueGridStore::factGroupNameKey).toString(), factName);
    }
    cell->setText(settings.value(FactValueGridStore::textKey).toString());
    cell->setIcon(settings.value(FactValueGridStore::iconKey).toString());
    cell->setShowUnits(settings.value(FactValueGridStore::showUnitsKey, true).toBool());

    const int rangeType = settings.value(FactValueGridStore::rangeTypeKey, 0).toInt();
    // The number is checked before the cast to the enum. A cell with an unknown type keeps the
    // fact, label, icon and unit flag loaded above.
    if (rangeType < InstrumentValueData::NoRangeInfo || rangeType > InstrumentValueData::IconSelectRange) {
        qCWarning(FactValueGridLog) << "Ignoring unknown range type" << rangeType;
        return;
    }
    // The type must be set before the lists: setRangeType() refills them with default entries
    // through _resetRangeInfo(), which would wipe stored lists loaded earlier.
    cell->setRangeType(static_cast<InstrumentValueData::RangeType>(rangeType));
    if (cell->rangeType() == InstrumentValueData::NoRangeInfo) {
        return;
    }
    cell->setRangeValues(settings.value(FactValueGridStore::rangeValuesKey).toList());
    switch (cell->rangeType()) {
    case InstrumentValueData::NoRangeInfo:
        break;
    case InstrumentValueData::ColorRange:
        cell->setRangeColors(settings.value(FactValueGridStore::rangeColorsKey).toList());
        break;
    case InstrumentValueData::OpacityRange:
        cell->setRangeOpacities(settings.value(FactValueGridStore::rangeOpacitiesKey).toList());
        break;
    case InstrumentValueData::IconSelectRange:
        cell->setRangeIcons(settings.value(FactValueGridStore::rangeIconsKey).toList());
        break;
    }
}

void FactValueGrid::_resetFromSettings()
{
    _loading = true;

    // The old columns and cells are QObject descendants of the old model and go with it.
    // deleteLater() keeps them alive for now, because QML learns of the new model only at
    // columnsChanged().
    _columns->deleteLater();
    _columns = new QmlObjectListModel(this);
    // appendColumn() sizes a column by _rowCount, so a count left from the previous layout would
    // give the first new column too many cells.
    if (_rowCount != 0) {
        _rowCount = 0;
        emit rowCountChanged(_rowCount);
    }

    const QString group = layoutGroupName();
    QSettings settings;
    MOXCorePlugin *const corePlugin = MOXCorePlugin::instance();
    if (!group.isEmpty() && settings.childGroups().contains(group)) {
        settings.beginGroup(group);
        const int version = settings.value(FactValueGridStore::versionKey, 0).toInt();
        if (version != settingsVersion) {
            MOX::showAppMessage(QCoreApplication::translate("FactValueGrid", "Settings version %1 for %2 is not supported. Setup will be reset to defaults.").arg(version).arg(_settingsGroup),
                                QCoreApplication::translate("FactValueGrid", "Load Settings"));
            // Once the group is empty, the reads below yield 0 rows and 0 columns, so the rebuild
            // is skipped and no stored cells are loaded over the defaults.
            settings.remove(QString());
            if (corePlugin) {
                corePlugin->fillDefaultInstrumentValues(this);
            }
        }

        // Clamped because the stored number is cast to an enum: 7 becomes LargeFontSize (3), -1
        // becomes DefaultFontSize (0).
        setFontSize(static_cast<FontSize>(qBound(int(DefaultFontSize), settings.value(FactValueGridStore::fontSizeKey, 0).toInt(), int(LargeFontSize))));
        const int rowCount = settings.value(FactValueGridStore::rowCountKey, 0).toInt();
        const int columnCount = settings.beginReadArray(FactValueGridStore::columnsKey);

        if (rowCount > 0 && columnCount > 0) {
            // The full shape is built before any cell is loaded. For 2 rows and 3 columns, the
            // first column starts with 1 cell, one appendRow() makes it 2, and two more
            // appendColumn() calls add columns of 2 cells each.
            appendColumn();
            for (int i = 1; i < rowCount; ++i) {
                appendRow();
            }
            for (int i = 1; i < columnCount; ++i) {
                appendColumn();
            }
            for (int columnIndex = 0; columnIndex < columnCount; ++columnIndex) {
                settings.setArrayIndex(columnIndex);
                QmlObjectListModel *const column = _columnAt(columnIndex);
                const int storedRows = settings.beginReadArray(FactValueGridStore::rowsKey);
                // Entries beyond the stored row count address cells that were never built.
                for (int rowIndex = 0; rowIndex < qMin(storedRows, column->count()); ++rowIndex) {
                    settings.setArrayIndex(rowIndex);
                    _loadCell(settings, column->value<InstrumentValueData *>(rowIndex));
                }
                settings.endArray();
            }
        }
        settings.endArray();
        settings.endGroup();
    } else if (corePlugin) {
        // Also reached without a vehicle, when the group name is empty.
        corePlugin->fillDefaultInstrumentValues(this);
    }

    emit columnsChanged(_columns);
    _loading = false;
}
