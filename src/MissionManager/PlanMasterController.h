#pragma once

// One plan: a mission, a geofence and rally points, edited for the controller vehicle and
// exchanged with the manager vehicle (the active vehicle, or the controller vehicle while
// offline). It runs the upload, download and removal of the three elements in turn, tracks
// whether the plan needs saving or uploading, and saves and loads plan files
// (PlanMasterControllerFile.cpp). Every mission item is a child of its plan's master controller
// and reads the controller vehicle, the manager vehicle and the mission controller from it.

#include "MAVLinkLib.h"
#include "MOXLoggingCategory.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

class GeoFenceController;
class MissionController;
class QmlObjectListModel;
class RallyPointController;
class Vehicle;
class VisualMissionItem;
struct PlanFileData;

MOX_DECLARE_LOGGING_CATEGORY(PlanMasterControllerLog)

Q_MOC_INCLUDE("GeoFenceController.h")
Q_MOC_INCLUDE("MissionController.h")
Q_MOC_INCLUDE("RallyPointController.h")
Q_MOC_INCLUDE("Vehicle.h")

Q_MOC_INCLUDE("QmlObjectListModel.h")

class PlanMasterController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool flyView READ flyView WRITE setFlyView)
    /// Whether the view this plan serves is on screen (true unless the view says otherwise). A
    /// plan that is not shown takes a new mission from its vehicle once it is shown again: the
    /// plan view and the fly view do not both build the same large mission, and a mission the
    /// operator has not opened the plan view for is built once, for the fly view's map.
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)
    Q_PROPERTY(Vehicle *controllerVehicle READ controllerVehicle CONSTANT)
    Q_PROPERTY(Vehicle *managerVehicle READ managerVehicle NOTIFY managerVehicleChanged)
    Q_PROPERTY(MissionController *missionController READ missionController CONSTANT)
    Q_PROPERTY(GeoFenceController *geoFenceController READ geoFenceController CONSTANT)
    Q_PROPERTY(RallyPointController *rallyPointController READ rallyPointController CONSTANT)
    Q_PROPERTY(bool offline READ offline NOTIFY offlineChanged)
    Q_PROPERTY(bool containsItems READ containsItems NOTIFY containsItemsChanged)
    Q_PROPERTY(bool syncInProgress READ syncInProgress NOTIFY syncInProgressChanged)
    /// A vehicle is connected whose plan the station still reads as part of connecting to it; its
    /// plan shows once that is over.
    Q_PROPERTY(bool awaitingVehiclePlan READ awaitingVehiclePlan NOTIFY awaitingVehiclePlanChanged)
    Q_PROPERTY(bool dirtyForSave READ dirtyForSave NOTIFY dirtyForSaveChanged)
    Q_PROPERTY(bool dirtyForUpload READ dirtyForUpload NOTIFY dirtyForUploadChanged)
    Q_PROPERTY(QString fileExtension READ fileExtension CONSTANT)
    Q_PROPERTY(QString kmlFileExtension READ kmlFileExtension CONSTANT)
    Q_PROPERTY(QString currentPlanFile READ currentPlanFile NOTIFY currentPlanFileChanged)
    Q_PROPERTY(QString currentPlanFileName READ currentPlanFileName NOTIFY currentPlanFileChanged)
    Q_PROPERTY(QStringList loadNameFilters READ loadNameFilters CONSTANT)
    Q_PROPERTY(QStringList saveNameFilters READ saveNameFilters CONSTANT)
    /// The plan templates offered for the manager vehicle's class (PlanMasterControllerTemplates.cpp).
    Q_PROPERTY(QmlObjectListModel *planCreators READ planCreators NOTIFY planCreatorsChanged)
    /// The plan is empty and the user has not chosen to plan without a template.
    Q_PROPERTY(bool showCreateFromTemplate READ showCreateFromTemplate NOTIFY showCreateFromTemplateChanged)
    Q_PROPERTY(bool userSelectedManualCreation READ userSelectedManualCreation WRITE setUserSelectedManualCreation NOTIFY userSelectedManualCreationChanged)

public:
    /// A plan edited for the offline-editing firmware and vehicle class of the settings.
    explicit PlanMasterController(QObject *parent = nullptr);
    /// A plan edited for one firmware and vehicle type.
    PlanMasterController(MAV_AUTOPILOT firmwareType, MAV_TYPE vehicleType, QObject *parent = nullptr);
    ~PlanMasterController() override;

    bool flyView() const { return _flyView; }
    void setFlyView(bool flyView) { _flyView = flyView; }
    bool shown() const { return _shown; }
    void setShown(bool shown);
    Vehicle *controllerVehicle() const { return _controllerVehicle; }
    /// The vehicle the plan belongs to: the controller vehicle until a vehicle is bound.
    Vehicle *managerVehicle() const;
    MissionController *missionController() const { return _missionController; }
    GeoFenceController *geoFenceController() const { return _geoFenceController; }
    RallyPointController *rallyPointController() const { return _rallyPointController; }
    bool offline() const { return _offline; }
    bool containsItems() const;
    bool syncInProgress() const;
    bool awaitingVehiclePlan() const;
    bool dirtyForSave() const { return _dirtyForSave; }
    bool dirtyForUpload() const { return _dirtyForUpload; }
    static QString fileExtension() { return QStringLiteral("plan"); }
    static QString kmlFileExtension() { return QStringLiteral("kml"); }
    QString currentPlanFile() const { return _currentPlanFile; }
    QString currentPlanFileName() const;
    QStringList loadNameFilters() const;
    QStringList saveNameFilters() const;

    /// Makes the plan ready for editing and follows the active vehicle.
    Q_INVOKABLE void start();
    /// Binds the plan to one vehicle (null: back to the controller vehicle); with
    /// deleteWhenSendCompleted the controller deletes itself after its first completed upload.
    Q_INVOKABLE void startStaticActiveVehicle(Vehicle *vehicle, bool deleteWhenSendCompleted = false);

    Q_INVOKABLE void loadFromVehicle();
    Q_INVOKABLE void sendToVehicle();
    Q_INVOKABLE void removeAll();
    Q_INVOKABLE void removeAllFromVehicle();
    Q_INVOKABLE void showPlanFromManagerVehicle();
    /// Whether the plan can be saved or uploaded now (VisualMissionItem::ReadyForSaveState): the
    /// state of the first mission item that is not ready, else ready.
    Q_INVOKABLE int readyForSaveState() const;
    /// How many mission items are not ready to be saved (counted natively: a large mission has
    /// thousands).
    Q_INVOKABLE int incompleteItemCount() const;

    /// Plan files of at least this size are read on a worker thread: checking a document of
    /// thousands of items would hold the GUI thread for tens of milliseconds. loadFromFile() then
    /// returns true at once, and the outcome follows as for a large mission's build.
    static constexpr qint64 backgroundReadBytes = 256 * 1024;

    /// Whether a load succeeded, with the message when it did not.
    using LoadFinished = std::function<void(bool ok, const QString &errorString)>;
    /// Loads a plan file, a legacy text mission or (by the "kml" suffix) a KML route; false with
    /// a message shown when it fails, the plan then being unchanged. A large mission is built a
    /// few items at a time and taken later: true then means the build started.
    /// fileLoadFinished tells the outcome, at once or after the build.
    Q_INVOKABLE bool loadFromFile(const QString &filename);
    /// The same, with `finished` called once the plan changed (or failed to), at once or after a
    /// build in steps.
    bool loadFromFileThen(const QString &filename, const LoadFinished &finished);
    /// Replaces the mission by the waypoints of the one route of a KML file (fences and rally
    /// points stay); refused in the fly view and during a transfer.
    Q_INVOKABLE bool importKmlFromFile(const QString &filename);
    QmlObjectListModel *planCreators() const { return _planCreators; }
    bool showCreateFromTemplate() const { return _showCreateFromTemplate; }
    bool userSelectedManualCreation() const { return _userSelectedManualCreation; }
    void setUserSelectedManualCreation(bool userSelectedManualCreation);

    /// An upload sequence is running.
    bool sendInProgress() const { return _sendStep != 0; }
    /// Writes the plan ("plan" is appended to a name without a suffix); the previous file stays
    /// intact when the write fails.
    Q_INVOKABLE bool saveToFile(const QString &filename);
    Q_INVOKABLE bool saveToCurrent();
    /// Writes the mission as KML (flight path and item placemarks); "kml" is appended to a name
    /// without a suffix.
    Q_INVOKABLE bool saveToKml(const QString &filename);
    /// The plan file document (also used by the benchmarks).
    QJsonDocument saveToJson() const;
    /// Loads plan file bytes (plain or compressed JSON); false with errorString, plan unchanged.
    /// With `finished`, a large mission is built a few items at a time: true then means the file
    /// was read and the build started, and `finished` tells the outcome once the plan changed
    /// (or did not); otherwise (and always without `finished`) the plan has changed on return.
    bool loadFromBytes(const QByteArray &bytes, QString &errorString, const LoadFinished &finished = {});

signals:
    void shownChanged(bool shown);
    void containsItemsChanged();
    void syncInProgressChanged();
    void awaitingVehiclePlanChanged();
    void dirtyForSaveChanged(bool dirtyForSave);
    void dirtyForUploadChanged(bool dirtyForUpload);
    void offlineChanged(bool offlineEditing);
    void currentPlanFileChanged();
    void managerVehicleChanged(Vehicle *managerVehicle);
    void promptForPlanUsageOnVehicleChange();
    void planCreatorsChanged(QmlObjectListModel *planCreators);
    void showCreateFromTemplateChanged();
    void userSelectedManualCreationChanged();
    /// A load started by loadFromFile() ended: the plan changed (ok) or it did not.
    void fileLoadFinished(bool ok);
    /// Each element's send ended; error when any of them failed.
    void sendToVehicleComplete(bool error);

private:
    /// Plain or compressed plan file bytes, checked whole (any thread: touches nothing else).
    static bool _readPlanBytes(const QByteArray &bytes, PlanFileData &data, QString &errorString);
    /// Reads the bytes on a worker thread and then takes the plan as loadFromBytes() would,
    /// `taken` telling the outcome; when the plan was replaced meanwhile (another plan, a
    /// download, a clear) the file is dropped and `replaced` is told instead.
    void _readPlanInBackground(const QByteArray &bytes, const LoadFinished &taken, const LoadFinished &replaced);
    /// Builds the read plan's mission and takes it, in steps when large and `finished` is given.
    bool _takeReadPlan(const std::shared_ptr<PlanFileData> &data, QString &errorString, const LoadFinished &finished);
    /// Takes a read plan with its built mission items.
    /// `initialised`: the items were connected to the mission controller while being built.
    void _applyLoadedPlan(const PlanFileData &data, const QList<VisualMissionItem *> &items, bool initialised);
    /// The file's altitude frame, fence and rally points, the core plugin's part and the warnings.
    void _applyLoadedPlanBesideMission(const PlanFileData &data);
    void _init();
    void _startElements();
    void _activeVehicleChanged(Vehicle *vehicle);
    void _showStep();
    void _loadMissionComplete();
    void _loadGeoFenceComplete();
    void _loadRallyPointsComplete();
    void _sendMissionComplete(bool error);
    void _sendGeoFenceComplete(bool error);
    void _sendRallyPointsComplete(bool error);
    void _updateOverallDirty();
    /// The vehicle's mission asked for by a show is all in the list.
    void _vehiclePlanShown();
    void _clearElementDirtyFlags();
    void _setDirtyForSave(bool dirty);
    void _setDirtyFlags(bool dirtyForSave, bool dirtyForUpload);
    void _setCurrentPlanFile(const QString &file);
    bool _supportsFence() const;
    bool _supportsRally() const;
    bool _transferRefused(const char *operation, const QString &highLatencyMessage);
    void _updateShowCreateFromTemplate();
    void _setShowCreateFromTemplate(bool show);
    void _updatePlanCreatorsList();

    QmlObjectListModel *_planCreators = nullptr;
    int _planCreatorsVehicleClass = -1;
    bool _showCreateFromTemplate = true;
    bool _userSelectedManualCreation = false;

    bool _flyView = false;
    bool _shown = true;
    bool _started = false;
    Vehicle *_controllerVehicle = nullptr;
    QPointer<Vehicle> _managerVehicle;
    MissionController *_missionController = nullptr;
    GeoFenceController *_geoFenceController = nullptr;
    RallyPointController *_rallyPointController = nullptr;
    QList<QMetaObject::Connection> _vehicleConnections;
    bool _offline = true;
    int _loadStep = 0;
    int _sendStep = 0;
    bool _sendFailed = false;
    /// An element was edited while the plan went up: what the vehicle got is not the plan.
    bool _editedWhileSending = false;
    QString _currentPlanFile;
    bool _deleteWhenSendCompleted = false;
    bool _dirtyForSave = false;
    bool _dirtyForUpload = false;
    bool _dirtyUpdateGuard = false;
    bool _showingVehiclePlan = false;  ///< a show of the vehicle's plan is taking the mission in
};
