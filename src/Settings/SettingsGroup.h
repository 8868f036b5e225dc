#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

#include "FactMetaData.h"
#include "SettingsFact.h"

// A named set of persistent settings. Its metadata comes from the resource
// ":/json/<name>.SettingsGroup.json"; its values live in the settings store under the
// settings-store group (empty: the top level). A derived group offers one accessor per setting,
// which creates the setting's SettingsFact on its first call.
class SettingsGroup : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool userVisible READ userVisible WRITE setUserVisible NOTIFY userVisibleChanged)

public:
    SettingsGroup(const QString &name, const QString &settingsGroup, QObject *parent = nullptr);
    ~SettingsGroup() override;

    QString name() const { return _name; }
    QString settingsGroup() const { return _settingsGroup; }
    QString resourcePath() const;
    const FactMetaData::NameToMetaDataMap &metaDataMap() const { return _nameToMetaDataMap; }

    virtual bool userVisible() const { return _visible; }
    virtual void setUserVisible(bool visible);

signals:
    void userVisibleChanged();

protected:
    // Creates the setting of that name from the group's metadata. A name missing from the metadata
    // ends the process: a group's code and its resource disagree.
    SettingsFact *_createSettingsFact(const QString &factName);
    // The accessor pattern: creates the setting on the first call and caches it.
    SettingsFact *_cachedSettingsFact(SettingsFact *&cache, const QString &factName);
    // The metadata of a setting, or nullptr.
    FactMetaData *_metaDataFor(const QString &factName) const { return _nameToMetaDataMap.value(factName, nullptr); }

    const QString _name;
    const QString _settingsGroup;
    FactMetaData::NameToMetaDataMap _nameToMetaDataMap;
    bool _visible = true;
};
