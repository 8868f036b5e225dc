// Runs the Qt Quick tests of the settings view and its pages against a fresh settings store, with
// the program's QML modules and image providers.

#include "ColoredSvgImageProvider.h"
#include "LogManager.h"
#include "MOXCorePlugin.h"
#include "MOXImageProvider.h"
#include "SettingsFact.h"
#include "SettingsGroup.h"
#include "SettingsManager.h"

#include <QtCore/QCoreApplication>
#include <QtMultimedia/QCameraDevice>
#include <QtMultimedia/QAudioDevice>
#include <QtMultimedia/QMediaDevices>
#include <QtMultimedia/QMediaFormat>
#include <QtCore/QSettings>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>
#include <QtQuickTest/quicktest.h>

// Stands in for the reruzaraz plugin's settings group (stored under "Drovi"), for the rows of the
// reruzaraz page that show only once the plugin has registered it.
class DroviSettingsFixture : public SettingsGroup
{
    Q_OBJECT
    Q_PROPERTY(Fact *networkMode READ networkMode CONSTANT)
    Q_PROPERTY(Fact *showFleetPanel READ showFleetPanel CONSTANT)
    Q_PROPERTY(Fact *advancedSettings READ advancedSettings CONSTANT)
    Q_PROPERTY(Fact *meshEndpoint READ meshEndpoint CONSTANT)
    Q_PROPERTY(Fact *meshShowTopology READ meshShowTopology CONSTANT)
    Q_PROPERTY(Fact *meshMapLinks READ meshMapLinks CONSTANT)
    Q_PROPERTY(Fact *fleetJournalMaximumAge READ fleetJournalMaximumAge CONSTANT)
    Q_PROPERTY(Fact *fleetJournalMaximumSize READ fleetJournalMaximumSize CONSTANT)

public:
    DroviSettingsFixture() : SettingsGroup(QStringLiteral("DroviFixture"), QStringLiteral("Drovi")) {}

    SettingsFact *networkMode() { return _cachedSettingsFact(_networkMode, QStringLiteral("networkMode")); }
    SettingsFact *showFleetPanel() { return _cachedSettingsFact(_showFleetPanel, QStringLiteral("showFleetPanel")); }
    SettingsFact *advancedSettings() { return _cachedSettingsFact(_advancedSettings, QStringLiteral("advancedSettings")); }
    SettingsFact *meshEndpoint() { return _cachedSettingsFact(_meshEndpoint, QStringLiteral("meshEndpoint")); }
    SettingsFact *meshShowTopology() { return _cachedSettingsFact(_meshShowTopology, QStringLiteral("meshShowTopology")); }
    SettingsFact *meshMapLinks() { return _cachedSettingsFact(_meshMapLinks, QStringLiteral("meshMapLinks")); }
    SettingsFact *fleetJournalMaximumAge() { return _cachedSettingsFact(_fleetJournalMaximumAge, QStringLiteral("fleetJournalMaximumAge")); }
    SettingsFact *fleetJournalMaximumSize() { return _cachedSettingsFact(_fleetJournalMaximumSize, QStringLiteral("fleetJournalMaximumSize")); }

private:
    SettingsFact *_networkMode = nullptr;
    SettingsFact *_showFleetPanel = nullptr;
    SettingsFact *_advancedSettings = nullptr;
    SettingsFact *_meshEndpoint = nullptr;
    SettingsFact *_meshShowTopology = nullptr;
    SettingsFact *_meshMapLinks = nullptr;
    SettingsFact *_fleetJournalMaximumAge = nullptr;
    SettingsFact *_fleetJournalMaximumSize = nullptr;
};

// What the tests read of the settings store itself: a change made in a page must be stored, not
// only shown.
class SettingsStoreProbe : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    Q_INVOKABLE QVariant stored(const QString &key) const
    {
        QSettings settings;
        return settings.value(key);
    }

    // The stored form of a setting, under its own store key.
    Q_INVOKABLE QVariant storedForFact(QObject *fact) const
    {
        auto *setting = qobject_cast<SettingsFact *>(fact);
        if (!setting) {
            return QVariant();
        }
        QSettings settings;
        return settings.value(SettingsFact::storeKey(setting->settingsGroup(), setting->name()));
    }

    Q_INVOKABLE bool contains(const QString &key) const
    {
        QSettings settings;
        return settings.contains(key);
    }

};

class SettingsPagesTestSetup : public QObject
{
    Q_OBJECT

public slots:
    void applicationAvailable()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("DroviStationTests"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_SettingsPages"));
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings().clear();
        MOXCorePlugin::instance();
        SettingsManager::instance()->init();
        // The reruzaraz plugin registers its group at start-up, before any QML runs.
        SettingsManager::instance()->registerCustomSettingsGroup(QStringLiteral("droviSettings"), new DroviSettingsFixture());
        new LogManager(QCoreApplication::instance());
        // The video page lists the system's cameras. Qt Multimedia's first use also opens the
        // sound server and warns when the machine has none; that warning belongs to the machine,
        // so it is had here, before the pages' tests turn warnings into failures.
        (void) QMediaDevices::videoInputs();
        (void) QMediaDevices::audioOutputs();
        (void) QMediaFormat().supportedVideoCodecs(QMediaFormat::Encode);
    }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/qml"));
        engine->addImageProvider(QStringLiteral("coloredsvg"), new ColoredSvgImageProvider());
        engine->addImageProvider(QStringLiteral("MOXImages"), new MOXImageProvider());
        engine->rootContext()->setContextProperty(QStringLiteral("settingsStore"), new SettingsStoreProbe(engine));
    }
};

QUICK_TEST_MAIN_WITH_SETUP(SettingsPages, SettingsPagesTestSetup)

#include "tst_SettingsPages.moc"
