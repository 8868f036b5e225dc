/*
 * Loads a group's metadata map from its JSON resource on construction, then turns entries into
 * SettingsFact objects on request, each a child of the group and kept in a pointer supplied by the
 * caller.
 */
#include "SettingsGroup.h"

#include "SettingsManager.h"

#include <QtCore/QCoreApplication>
#include <QtQml/QJSEngine>

#include <cstdlib>

SettingsGroup::SettingsGroup(const QString &name, const QString &settingsGroup, QObject *parent)
    : QObject(parent)
    , _name(name)
    , _settingsGroup(settingsGroup)
{
    _visible = SettingsManager::corePluginSettingsGroupVisible(name);
    // Keeps the QML garbage collector from deleting a group that a script has held.
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
    _nameToMetaDataMap = FactMetaData::createMapFromJsonFile(resourcePath(), this);
}

SettingsGroup::~SettingsGroup() = default;

QString SettingsGroup::resourcePath() const
{
    return QStringLiteral(":/json/%1.SettingsGroup.json").arg(_name);
}

void SettingsGroup::setUserVisible(bool visible)
{
    _visible = visible;
    emit userVisibleChanged();
}

SettingsFact *SettingsGroup::_createSettingsFact(const QString &factName)
{
    FactMetaData *metaData = _nameToMetaDataMap.value(factName, nullptr);
    if (!metaData) {
        qCCritical(SettingsManagerLog) << "Fact name " << factName << "not found in" << resourcePath();
        std::exit(-1);
    }
    if (metaData->label().isEmpty()) {
        qCCritical(SettingsManagerLog) << "Missing or empty label for" << factName << "in" << resourcePath();
    }
    // An empty label is only logged; the setting is still created.
    return new SettingsFact(_settingsGroup, metaData, this);
}

// The pointer is taken by reference so the caller's own variable is filled; it must start as null.
SettingsFact *SettingsGroup::_cachedSettingsFact(SettingsFact *&cache, const QString &factName)
{
    if (!cache) {
        cache = _createSettingsFact(factName);
    }
    return cache;
}
