#pragma once

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>

#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(MOXCorePluginLog)

class ComplexMissionItem;
class FactMetaData;
class FactValueGrid;
class LinkInterface;
class LinkManager;
class MOXOptions;
class PlanCreator;
class PlanMasterController;
class QGeoPositionInfoSource;
class QQmlApplicationEngine;
class QmlObjectListModel;
class SettingsManager;
class Vehicle;
class VideoReceiver;
struct MOXPaletteColorInfo;
struct mavlink_message_t;

/// The customisation interface of the application: one object per process through which a
/// build adapts the ground station without touching the subsystems. Every subsystem that offers
/// a point of customisation asks MOXCorePlugin::instance(); the vendor plugin derives from this
/// class and overrides the operations it needs. The defaults here are what the application gets
/// when a build overrides nothing.
class MOXCorePlugin : public QObject
{
    Q_OBJECT
    Q_MOC_INCLUDE("MOXOptions.h")
    Q_MOC_INCLUDE("QmlObjectListModel.h")
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(bool showAdvancedUI READ showAdvancedUI WRITE setShowAdvancedUI NOTIFY showAdvancedUIChanged)
    Q_PROPERTY(bool showTouchAreas READ showTouchAreas WRITE setShowTouchAreas NOTIFY showTouchAreasChanged)
    Q_PROPERTY(bool showInitialSetupVehiclePreferences READ showInitialSetupVehiclePreferences CONSTANT)
    Q_PROPERTY(bool showInitialSetupMeasurementUnits READ showInitialSetupMeasurementUnits CONSTANT)
    Q_PROPERTY(int defaultSettings READ defaultSettings CONSTANT)
    Q_PROPERTY(int initialSetupPromptId READ initialSetupPromptId CONSTANT)
    Q_PROPERTY(MOXOptions *options READ options CONSTANT)
    Q_PROPERTY(QmlObjectListModel *customMapItems READ customMapItems CONSTANT)
    Q_PROPERTY(QmlObjectListModel *customGeoMapItems READ customGeoMapItems CONSTANT)
    Q_PROPERTY(QString showAdvancedUIMessage READ showAdvancedUIMessage CONSTANT)
    Q_PROPERTY(QString stableDownloadUrl READ stableDownloadUrl CONSTANT)
    Q_PROPERTY(QVariantList analyzePages READ analyzePages CONSTANT)
    Q_PROPERTY(QVariantList toolBarIndicators READ toolBarIndicators CONSTANT)

public:
    /// Id of the built-in first-run prompt (initial setup: vehicle preferences, measurement units).
    static constexpr int kInitialSetupPromptId = 3;

    /// One extra button action a build offers to joysticks (name shown to the user, and whether
    /// the action may repeat while the button is held).
    struct JoystickAction
    {
        QString name;
        bool canRepeat = false;
    };

    /// The complex mission item kinds the base plugin knows, by their display and plan-file names.
    enum class ComplexItemKind { Unknown, Survey, CorridorScan, StructureScan, FixedWingLanding, VTOLLanding };
    Q_ENUM(ComplexItemKind)

    /// Creates the vendor plugin object. Registered once, before the first instance() call.
    using Factory = MOXCorePlugin *(*)();

    explicit MOXCorePlugin(QObject *parent = nullptr);
    ~MOXCorePlugin() override;

    /// The process's one core plugin: the registered vendor plugin, or this base class while no
    /// vendor plugin is registered. Created on first use under a mutex, destroyed when the
    /// application object is destroyed (a later call creates a new one); null once static
    /// destruction at process exit has begun. Safe to call from any thread.
    static MOXCorePlugin *instance();

    /// Registers the factory of the build's vendor plugin; call it from a static initialiser.
    /// Returns false (and changes nothing) when a factory is already registered.
    static bool registerVendorPlugin(Factory factory);

    // ---- Virtual operations, in the order of the interface ----

    /// Once, at the start of the application's QML initialisation (before the engine exists).
    virtual void startingQmlInit() {}
    /// Once, during shutdown, after the QML engine was deleted through deleteQmlEngine().
    virtual void cleanupAtShutdown() {}
    /// Once, after the saved link configurations were loaded.
    virtual void linksReady(LinkManager *linkManager);
    /// The analyze view's pages (QmlComponentInfo objects), in button order.
    virtual const QVariantList &analyzePages();
    /// Offered to QML; nothing in the application reads it.
    virtual int defaultSettings() { return 0; }
    virtual MOXOptions *options();
    /// The initial user-visible flag of the settings group of that name.
    virtual bool settingsGroupVisible(const QString &name);
    /// Adjusts a setting's metadata while its fact is created. `settingsGroup` is the group's
    /// name in the settings store (the App group's is empty); `visible` may be cleared.
    virtual void adjustSettingMetaData(const QString &settingsGroup, FactMetaData &metaData, bool &visible);
    /// Once, after SettingsManager created all its groups; a build registers its own groups here.
    virtual void settingsGroupsCreated(SettingsManager *settingsManager);
    virtual QString showAdvancedUIMessage() const;
    virtual bool showInitialSetupVehiclePreferences() const;
    virtual bool showInitialSetupMeasurementUnits() const { return true; }
    /// A custom position source for the ground station, or null for none.
    virtual QGeoPositionInfoSource *createPositionSource(QObject *parent);
    /// Lets a build change the four colours of one palette entry before they are stored.
    virtual void adjustPaletteColor(const QString &colorName, MOXPaletteColorInfo &colorInfo);
    /// Fills an empty telemetry value grid with its default layout.
    virtual void fillDefaultInstrumentValues(FactValueGrid *valueGrid);
    /// Creates the application's QML engine (nothing loaded yet) with the given parent.
    virtual QQmlApplicationEngine *createQmlEngine(QObject *parent);
    /// Deletes the engine made by createQmlEngine(); a null engine is ignored.
    virtual void deleteQmlEngine(QQmlApplicationEngine *qmlEngine);
    /// Loads the root window into the engine.
    virtual void loadMainWindow(QQmlApplicationEngine *qmlEngine);
    /// The receiver of one network video stream.
    virtual VideoReceiver *newVideoReceiver(QObject *parent);
    /// Per-message filter of a vehicle's dispatch: false stops the vehicle handling the message.
    virtual bool acceptMavlinkMessage(Vehicle *vehicle, LinkInterface *link, const mavlink_message_t &message);
    /// Items shown on the map view, one per entry; the GeoMap view shows the same model.
    virtual QmlObjectListModel *customMapItems();
    virtual QmlObjectListModel *customGeoMapItems();
    virtual void beforePlanSave(PlanMasterController *controller, QJsonObject &planJson);
    virtual void afterPlanSave(PlanMasterController *controller, QJsonObject &planJson);
    virtual void beforeMissionSave(PlanMasterController *controller, QJsonObject &missionJson);
    virtual void afterMissionSave(PlanMasterController *controller, QJsonObject &missionJson);
    virtual void beforePlanLoad(PlanMasterController *controller, const QJsonObject &planJson);
    virtual void afterPlanLoad(PlanMasterController *controller, const QJsonObject &planJson);
    /// Not read by any part of the application.
    virtual QString reservedText() const { return QString(); }
    virtual QString stableDownloadUrl() const;
    /// The complex item types offered for the vehicle: maps with "canonicalName" and "translatedName".
    virtual QVariantList complexItemTypes(Vehicle *vehicle);
    /// Creates a complex item by display name or plan-file name (exact case); null when unknown.
    virtual ComplexMissionItem *createComplexMissionItem(const QString &complexItemType, PlanMasterController *controller,
                                                         bool flyView, const QString &kmlOrShpFile = QString());
    /// The plan templates; each is created with the controller as parent.
    virtual QList<PlanCreator *> createPlanCreators(PlanMasterController *controller);
    virtual QList<int> builtInFirstRunPromptIds();
    virtual QList<int> extraFirstRunPromptIds() { return QList<int>(); }
    /// Resource path of the QML dialog of a first-run prompt; empty for an unknown id.
    Q_INVOKABLE virtual QString firstRunPromptResource(int id);
    /// The toolbar indicators (QML file URLs), in order.
    virtual const QVariantList &toolBarIndicators();
    /// For a camera that sends no definition: set `definitionFile` and return true to supply one.
    virtual bool offlineCameraDefinition(const QString &cameraModel, QString &definitionFile);
    /// Extra assignable joystick button actions, appended after the built-in ones.
    virtual QList<JoystickAction> extraJoystickActions();

    // ---- Non-virtual ----

    /// The prompt ids to show at start: built-in then extra ids, less those already shown.
    Q_INVOKABLE QVariantList firstRunPromptsToShow();

    bool showAdvancedUI() const { return _showAdvancedUI; }
    void setShowAdvancedUI(bool show);
    bool showTouchAreas() const { return _showTouchAreas; }
    void setShowTouchAreas(bool show);
    int initialSetupPromptId() const { return kInitialSetupPromptId; }

    /// The base plugin's list of complex item types, with or without "Structure Scan" (which
    /// applies to multi-rotor and VTOL vehicles only).
    static QVariantList complexItemTypeList(bool includeStructureScan);
    /// The kind named by a display name ("Survey") or plan-file name ("survey"), exact case.
    static ComplexItemKind complexItemKindFromTypeName(const QString &complexItemType);
    /// `promptIds` less one entry per id of `shownIds` (an absent id is skipped), as variants.
    static QVariantList removeShownPromptIds(QList<int> promptIds, const QList<int> &shownIds);

signals:
    void showAdvancedUIChanged(bool showAdvancedUI);
    void showTouchAreasChanged(bool showTouchAreas);

protected:
    bool _showAdvancedUI = true;
    bool _showTouchAreas = false;

private:
    MOXOptions *_defaultOptions = nullptr;
    QmlObjectListModel *_customMapItems = nullptr;
};
