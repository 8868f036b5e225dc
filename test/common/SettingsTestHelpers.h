#pragma once

// Helpers for tests that need the settings groups: a per-test INI store and a freshly initialised
// SettingsManager over it.

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QSettings>
#include <QtCore/QVariantMap>

#include "MOXCorePlugin.h"
#include "OwnerOnlyFileSecretStore.h"
#include "SettingsManager.h"

#include <QtCore/QRegularExpression>
#include <QtTest/QTest>

namespace SettingsTestHelpers {

// Names the application and selects the INI store (under the test's own HOME).
inline void setUpApplication(const QString &applicationName)
{
    QCoreApplication::setOrganizationName(QStringLiteral("DroviStationTests"));
    QCoreApplication::setApplicationName(applicationName);
    QSettings::setDefaultFormat(QSettings::IniFormat);
}

// Creates the core plugin the settings consult (the base plugin: tests register no vendor plugin).
inline void createCorePlugin()
{
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^No vendor core plugin is registered")));
    MOXCorePlugin::instance();
}

// Empties the store (and the owner-only secrets file beside it), then writes the given keys
// ("Group/key" paths) into it.
inline void resetStore(const QVariantMap &values = {})
{
    QFile::remove(OwnerOnlyFileSecretStore::defaultPath());
    QSettings settings;
    settings.clear();
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        settings.setValue(it.key(), it.value());
    }
    settings.sync();
}

// Destroys the current manager (and with it every group and setting) and returns a new one
// after init().
inline SettingsManager *freshManager()
{
    delete SettingsManager::instance();
    SettingsManager *manager = SettingsManager::instance();
    manager->init();
    return manager;
}

inline void destroyManager()
{
    delete SettingsManager::instance();
}

} // namespace SettingsTestHelpers
