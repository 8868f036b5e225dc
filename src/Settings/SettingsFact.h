#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

#include "Fact.h"
#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(SettingsFactLog)

// A Fact whose raw value is loaded from and saved to the per-user settings store, under the
// settings-store group and the setting's name. Loading emits nothing; every later raw value change
// is written to the store at once.
class SettingsFact : public Fact
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(bool userVisible READ userVisible CONSTANT)
    Q_PROPERTY(bool keptInSettingsFile READ keptInSettingsFile CONSTANT)

public:
    SettingsFact(const QString &settingsGroup, FactMetaData *metaData, QObject *parent = nullptr);
    SettingsFact(const SettingsFact &other, QObject *parent = nullptr);

    SettingsFact &operator=(const SettingsFact &other);

    QString settingsGroup() const { return _settingsGroup; }
    bool userVisible() const { return _visible; }
    // Replaces the visible flag after loading (a service's capability decides it); emits nothing.
    void setUserVisible(bool visible) { _visible = visible; }

    // Whether raw value changes are written to the settings store (true unless a secret store
    // keeps the value elsewhere).
    void setKeptInSettingsFile(bool kept) { _keptInFile = kept; }
    bool keptInSettingsFile() const { return _keptInFile; }

    // The store key of a setting: the settings-store group, a slash and the name.
    static QString storeKey(const QString &settingsGroup, const QString &name);

private slots:
    void _rawValueChanged(const QVariant &value);

private:
    QString _settingsGroup;
    bool _visible = true;
    bool _keptInFile = true;
};
