#include "SettingsFact.h"

#include "SettingsManager.h"

#include <QtCore/QMutexLocker>
#include <QtCore/QSettings>

#include <cmath>

MOX_LOGGING_CATEGORY(SettingsFactLog, "FactSystem.SettingsFact")

namespace SettingsFactStore {

// The form a raw value takes in the store. Numbers and texts are written by the store itself in a
// locale-independent form; a 32-bit float is written as the shortest text that reads back to the
// same float (the store would otherwise write the widened double, 1.7777769565582275 for 1.777777).
QVariant storedForm(FactMetaData::ValueType_t type, const QVariant &value)
{
    if (type != FactMetaData::valueTypeFloat) {
        return value;
    }
    const float f = value.toFloat();
    if (std::isnan(f) || std::isinf(f)) {
        return QVariant(static_cast<double>(f));
    }
    return QVariant(Fact::floatToShortestText(f));
}

} // namespace SettingsFactStore

QString SettingsFact::storeKey(const QString &settingsGroup, const QString &name)
{
    return settingsGroup.isEmpty() ? name : settingsGroup + QLatin1Char('/') + name;
}

SettingsFact::SettingsFact(const QString &settingsGroup, FactMetaData *metaData, QObject *parent)
    : Fact(0, metaData->name(), metaData->type(), parent)
    , _settingsGroup(settingsGroup)
{
    QSettings settings;
    if (!_settingsGroup.isEmpty()) {
        settings.beginGroup(_settingsGroup);
    }

    SettingsManager::adjustSettingMetaData(_settingsGroup, *metaData, _visible);

    // The fact's own provisional metadata (from the Fact constructor) stays its child; the
    // setting's metadata belongs to the group.
    setMetaData(metaData, false);

    if (metaData->defaultValueAvailable()) {
        QVariant rawValue;
        if (!_visible) {
            rawValue = metaData->rawDefaultValue();
        } else {
            QVariant typedValue;
            QString errorString;
            const QVariant stored = settings.value(_name, metaData->rawDefaultValue());
            metaData->convertAndValidateRaw(stored, true /* convertOnly */, typedValue, errorString);
            rawValue = typedValue;
        }
        _setRawValueSilently(rawValue);
    }

    connect(this, &Fact::rawValueChanged, this, &SettingsFact::_rawValueChanged);
}

SettingsFact::SettingsFact(const SettingsFact &other, QObject *parent)
    : Fact(other, parent)
    , _settingsGroup(other._settingsGroup)
    , _keptInFile(other._keptInFile)
{
}

SettingsFact &SettingsFact::operator=(const SettingsFact &other)
{
    Fact::operator=(other);
    _settingsGroup = other._settingsGroup;
    _visible = true;
    _keptInFile = other._keptInFile;
    return *this;
}

void SettingsFact::_rawValueChanged(const QVariant &value)
{
    if (!_keptInFile) {
        return;
    }
    QSettings settings;
    if (!_settingsGroup.isEmpty()) {
        settings.beginGroup(_settingsGroup);
    }
    settings.setValue(_name, SettingsFactStore::storedForm(_type, value));
}
