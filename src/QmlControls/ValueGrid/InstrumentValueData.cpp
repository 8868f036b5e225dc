/*
 * Binds one grid cell to a fact of a vehicle and works out the colour, icon or opacity that the
 * fact's value selects. The grid supplies the vehicle at construction; setFact() names a group and
 * a fact, and _setFactWorker() resolves them to a live Fact. Raw value changes and range edits run
 * _updateRanges(), which finds the range the value falls in and publishes the matching entry.
 * Because n bounds separate n + 1 ranges, the default entry lists are one longer than
 * _rangeValues.
 */
#include "InstrumentValueData.h"

#include "Fact.h"
#include "FactGroup.h"
#include "FactValueGrid.h"
#include "MOXMath.h"
#include "Vehicle.h"

#include <cmath>

namespace InstrumentValueDataNames {

// Raises only the first letter, so altitudeRelative becomes AltitudeRelative. An empty name has no
// character to index and is returned as it is.
QString capitalised(const QString &name)
{
    if (name.isEmpty()) {
        return name;
    }
    QString result = name;
    result[0] = result.at(0).toUpper();
    return result;
}

QStringList capitalisedAll(const QStringList &names)
{
    QStringList result;
    result.reserve(names.size());
    for (const QString &name : names) {
        result.append(capitalised(name));
    }
    return result;
}

const QString defaultRangeColor = QStringLiteral("green");

} // namespace InstrumentValueDataNames

InstrumentValueData::InstrumentValueData(FactValueGrid *factValueGrid, QObject *parent)
    : QObject(parent)
    , _factValueGrid(factValueGrid)
    , _vehicle(factValueGrid ? factValueGrid->currentVehicle() : nullptr)
{
    _rangeTypeNames = {tr("None"), tr("Color"), tr("Opacity"), tr("Icon")};

    // A change of range type first resets the lists, then recomputes what is shown.
    connect(this, &InstrumentValueData::rangeTypeChanged, this, &InstrumentValueData::_resetRangeInfo);
    connect(this, &InstrumentValueData::rangeTypeChanged, this, &InstrumentValueData::_updateRanges);
    connect(this, &InstrumentValueData::rangeValuesChanged, this, &InstrumentValueData::_updateRanges);
    connect(this, &InstrumentValueData::rangeColorsChanged, this, &InstrumentValueData::_updateRanges);
    connect(this, &InstrumentValueData::rangeOpacitiesChanged, this, &InstrumentValueData::_updateRanges);
    connect(this, &InstrumentValueData::rangeIconsChanged, this, &InstrumentValueData::_updateRanges);
    if (_vehicle) {
        // Fact groups can appear after the cell was created; a cell whose fact was not found then
        // gets another lookup.
        connect(_vehicle, &FactGroup::factGroupNamesChanged, this, &InstrumentValueData::_lookForMissingFact);
        connect(_vehicle, &FactGroup::factGroupNamesChanged, this, &InstrumentValueData::factGroupNamesChanged);
    }
    emit factGroupNamesChanged();
}

QStringList InstrumentValueData::factGroupNames() const
{
    QStringList names {vehicleFactGroupName};
    if (_vehicle) {
        names.append(InstrumentValueDataNames::capitalisedAll(_vehicle->factGroupNames()));
    }
    return names;
}

QStringList InstrumentValueData::factValueNames() const
{
    if (!_vehicle) {
        return {};
    }
    // The vehicle is itself a FactGroup, so its own facts are reached by a cast and other groups
    // by name.
    const FactGroup *group = _factGroupName == vehicleFactGroupName ? static_cast<FactGroup *>(_vehicle.data()) : _vehicle->getFactGroup(_factGroupName);
    return group ? InstrumentValueDataNames::capitalisedAll(group->factNames()) : QStringList();
}

// The names are stored even if no such fact exists yet, so _lookForMissingFact() can try them
// again later.
void InstrumentValueData::setFact(const QString &factGroupName, const QString &factName)
{
    _factGroupName = factGroupName;
    _factName = factName;
    _setFactWorker();
}

void InstrumentValueData::_setFactWorker()
{
    if (_fact) {
        disconnect(_fact, &Fact::rawValueChanged, this, &InstrumentValueData::_updateRanges);
        _fact = nullptr;
    }

    FactGroup *group = nullptr;
    if (_vehicle) {
        group = _factGroupName == vehicleFactGroupName ? static_cast<FactGroup *>(_vehicle.data()) : _vehicle->getFactGroup(_factGroupName);
    }
    if (group) {
        QString lookup = _factName;
        // An empty name selects the first fact of the group, and _factName is then updated to that
        // choice. If the lookup fails, _factName keeps the requested name.
        if (lookup.isEmpty()) {
            const QStringList names = factValueNames();
            lookup = names.isEmpty() ? QString() : names.constFirst();
        }
        if (!lookup.isEmpty() && group->factExists(lookup)) {
            _fact = group->getFact(lookup);
        }
        if (_fact) {
            _factName = lookup;
            connect(_fact, &Fact::rawValueChanged, this, &InstrumentValueData::_updateRanges);
        }
    }

    emit factValueNamesChanged();
    emit factChanged(_fact);
    emit factNameChanged();
    emit factGroupNameChanged();
    _updateRanges();
}

// Resets the fact, label, icon and unit flag but keeps the group name and the ranges. The fields
// change before the first signal, because the grid stores the whole cell in response.
void InstrumentValueData::clearFact()
{
    if (_fact) {
        disconnect(_fact, &Fact::rawValueChanged, this, &InstrumentValueData::_updateRanges);
    }
    _fact = nullptr;
    _factName.clear();
    _text.clear();
    _icon.clear();
    _showUnits = true;

    emit factValueNamesChanged();
    emit factChanged(_fact);
    emit factNameChanged();
    emit factGroupNameChanged();
    emit textChanged(_text);
    emit iconChanged(_icon);
    emit showUnitsChanged(_showUnits);
    _updateRanges();
}

void InstrumentValueData::_lookForMissingFact()
{
    if (!_fact) {
        _setFactWorker();
    }
}

void InstrumentValueData::setText(const QString &text)
{
    if (text != _text) {
        _text = text;
        emit textChanged(_text);
    }
}

void InstrumentValueData::setShowUnits(bool showUnits)
{
    if (showUnits != _showUnits) {
        _showUnits = showUnits;
        emit showUnitsChanged(_showUnits);
    }
}

void InstrumentValueData::setIcon(const QString &icon)
{
    if (icon != _icon) {
        _icon = icon;
        emit iconChanged(_icon);
    }
}

void InstrumentValueData::setRangeType(RangeType rangeType)
{
    // The comparison protects the range lists: a type change discards them through
    // _resetRangeInfo(), so setting the current type again must not emit.
    if (rangeType != _rangeType) {
        _rangeType = rangeType;
        emit rangeTypeChanged(_rangeType);
    }
}

void InstrumentValueData::setRangeValues(const QVariantList &values)
{
    _rangeValues = values;
    emit rangeValuesChanged(_rangeValues);
}

void InstrumentValueData::setRangeColors(const QVariantList &colors)
{
    _rangeColors = colors;
    emit rangeColorsChanged(_rangeColors);
}

void InstrumentValueData::setRangeIcons(const QVariantList &icons)
{
    _rangeIcons = icons;
    emit rangeIconsChanged(_rangeIcons);
}

void InstrumentValueData::setRangeOpacities(const QVariantList &opacities)
{
    _rangeOpacities = opacities;
    emit rangeOpacitiesChanged(_rangeOpacities);
}

QString InstrumentValueData::_firstIconName() const
{
    const QStringList icons = FactValueGrid::iconNames();
    return icons.isEmpty() ? QString() : icons.constFirst();
}

// These signals run _updateRanges() and make the grid save, so callers must finish changing all
// the lists first.
void InstrumentValueData::_emitRangeListsChanged()
{
    emit rangeValuesChanged(_rangeValues);
    emit rangeColorsChanged(_rangeColors);
    emit rangeOpacitiesChanged(_rangeOpacities);
    emit rangeIconsChanged(_rangeIcons);
}

void InstrumentValueData::_resetRangeInfo()
{
    _rangeValues.clear();
    _rangeColors.clear();
    _rangeOpacities.clear();
    _rangeIcons.clear();

    if (_rangeType != NoRangeInfo) {
        // Two bounds make three ranges: up to 0, above 0 up to 100, and above 100. The loop below
        // therefore adds three entries.
        _rangeValues = {0.0, 100.0};
    }
    const int entries = int(_rangeValues.size()) + 1;
    for (int i = 0; i < entries; ++i) {
        switch (_rangeType) {
        case NoRangeInfo:
            break;
        case ColorRange:
            _rangeColors.append(QColor(InstrumentValueDataNames::defaultRangeColor));
            break;
        case OpacityRange:
            _rangeOpacities.append(1.0);
            break;
        case IconSelectRange:
            _rangeIcons.append(_firstIconName());
            break;
        }
    }
    _emitRangeListsChanged();
}

void InstrumentValueData::addRangeValue()
{
    // Without a range type there are no ranges to extend.
    if (_rangeType == NoRangeInfo) {
        return;
    }
    const double last = _rangeValues.isEmpty() ? 0.0 : _rangeValues.constLast().toDouble();
    // The new bound goes one above the last, so an ascending list stays ascending: {0, 100}
    // becomes {0, 100, 101}, and the entry added below covers values above 101. In an empty list
    // the first bound is 0.
    _rangeValues.append(_rangeValues.isEmpty() ? last : last + 1);
    switch (_rangeType) {
    case NoRangeInfo:
        break;
    case ColorRange:
        _rangeColors.append(QColor(InstrumentValueDataNames::defaultRangeColor));
        break;
    case OpacityRange:
        _rangeOpacities.append(1.0);
        break;
    case IconSelectRange:
        _rangeIcons.append(_firstIconName());
        break;
    }
    _emitRangeListsChanged();
}

void InstrumentValueData::removeRangeValue(int index)
{
    if (_rangeValues.size() < 2 || index < 0 || index >= _rangeValues.size()) {
        return;
    }
    _rangeValues.removeAt(index);
    QVariantList *list = nullptr;
    switch (_rangeType) {
    case NoRangeInfo:
        break;
    case ColorRange:
        list = &_rangeColors;
        break;
    case OpacityRange:
        list = &_rangeOpacities;
        break;
    case IconSelectRange:
        list = &_rangeIcons;
        break;
    }
    // Removing a bound merges the ranges on both sides, and the lower one's entry survives. With
    // bounds {0, 50, 100} and four entries, removing index 1 drops the third entry, and the second
    // then covers values above 0 up to 100.
    if (list && index + 1 < list->size()) {
        list->removeAt(index + 1);
    }
    _emitRangeListsChanged();
}

// Returns the position of the first bound not below the value, so a bound belongs to the range
// beneath it. With {0, 100}, -5 and 0 give 0, 50 and 100 give 1, and 101 gives 2. The search
// relies on ascending bounds.
int InstrumentValueData::_findRangeIndex(double value) const
{
    // Comparisons with NaN are false, so without this check NaN would land in the highest range.
    if (std::isnan(value)) {
        return 0;
    }
    for (int i = 0; i < _rangeValues.size(); ++i) {
        if (_rangeValues.at(i).toDouble() >= value) {
            return i;
        }
    }
    return int(_rangeValues.size());
}

void InstrumentValueData::_updateRanges()
{
    const bool haveFact = !_fact.isNull();
    const double value = haveFact ? _fact->rawValue().toDouble() : qQNaN();
    const int index = _findRangeIndex(value);

    // A stored layout may carry lists shorter than the ranges; an entry past the end is neutral.
    QColor color;
    if (_rangeType == ColorRange && haveFact && index < _rangeColors.size()) {
        color = _rangeColors.at(index).value<QColor>();
    }
    if (color != _currentColor) {
        _currentColor = color;
        emit currentColorChanged(_currentColor);
    }

    QString icon;
    if (_rangeType == IconSelectRange && haveFact && index < _rangeIcons.size()) {
        icon = _rangeIcons.at(index).toString();
    }
    if (icon != _currentIcon) {
        _currentIcon = icon;
        emit currentIconChanged(_currentIcon);
    }

    // Fully opaque is the neutral opacity, as an invalid colour and an empty icon name are above.
    double opacity = 1.0;
    if (_rangeType == OpacityRange && haveFact && index < _rangeOpacities.size()) {
        opacity = _rangeOpacities.at(index).toDouble();
    }
    if (!fuzzyCompare(opacity, _currentOpacity)) {
        _currentOpacity = opacity;
        emit currentOpacityChanged(_currentOpacity);
    }
}
