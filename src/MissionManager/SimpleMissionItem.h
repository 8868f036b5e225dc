#pragma once

// The visual item made of one MAVLink command: a waypoint, takeoff, land, loiter, region of
// interest, delay, speed change, camera or any other command the command metadata of the plan's
// vehicle offers. It wraps one MissionItem, adds an altitude model with four altitude frames
// (relative, absolute, calculated above terrain, terrain) and owns a camera section and a speed
// section through which a plain waypoint can also carry camera actions and a speed change.
//
// Editing: the command metadata says which parameters the editor shows, with their labels,
// units, limits and choices; the item sorts its parameter facts into text fields, choice boxes
// and fields that may be left unchanged (NaN), each in a normal and an advanced list. A command
// without metadata, auto-continue off, or an altitude frame the item cannot express falls back
// to raw editing of all seven parameters.
//
// Altitude frames and the mission item they write:
//   Relative         MAV_FRAME 3, param 7 = altitude
//   Absolute         MAV_FRAME 0, param 7 = altitude
//   CalcAboveTerrain MAV_FRAME 0, param 7 = terrain height + altitude (NaN until it is known)
//   Terrain          MAV_FRAME 10, param 7 = altitude

#include "Fact.h"
#include "MissionItem.h"
#include "VisualMissionItem.h"

#include <QtCore/QTextStream>

#include <limits>
#include <memory>

class CameraSection;
class FactMetaData;
class MissionCmdParamInfo;
class MissionCommandUIInfo;
class Section;
class SpeedSection;

MOX_DECLARE_LOGGING_CATEGORY(SimpleMissionItemLog)

Q_MOC_INCLUDE("CameraSection.h")
Q_MOC_INCLUDE("SpeedSection.h")

class SimpleMissionItem : public VisualMissionItem, private MissionItem::ValueWatcher
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(QString category READ category NOTIFY commandChanged)
    Q_PROPERTY(bool friendlyEditAllowed READ friendlyEditAllowed NOTIFY friendlyEditAllowedChanged)
    Q_PROPERTY(bool rawEdit READ rawEdit WRITE setRawEdit NOTIFY rawEditChanged)
    Q_PROPERTY(bool specifiesAltitude READ specifiesAltitude NOTIFY commandChanged)
    Q_PROPERTY(Fact *altitude READ altitude CONSTANT)
    Q_PROPERTY(int altitudeFrame READ altitudeFrame WRITE setAltitudeFrame NOTIFY altitudeFrameChanged)
    Q_PROPERTY(Fact *amslAltAboveTerrain READ amslAltAboveTerrain CONSTANT)
    Q_PROPERTY(int command READ command WRITE setCommand NOTIFY commandChanged)
    Q_PROPERTY(bool isLoiterItem READ isLoiterItem NOTIFY isLoiterItemChanged)
    Q_PROPERTY(bool showLoiterRadius READ showLoiterRadius NOTIFY showLoiterRadiusChanged)
    Q_PROPERTY(double loiterRadius READ loiterRadius WRITE setLoiterRadius NOTIFY loiterRadiusChanged)
    Q_PROPERTY(Fact *waypointHoldTime READ waypointHoldTime NOTIFY waypointDetailsChanged)
    Q_PROPERTY(Fact *waypointAcceptanceRadius READ waypointAcceptanceRadius NOTIFY waypointDetailsChanged)
    Q_PROPERTY(QObject *speedSection READ speedSection NOTIFY speedSectionChanged)
    Q_PROPERTY(QObject *cameraSection READ cameraSection NOTIFY cameraSectionChanged)
    Q_PROPERTY(QmlObjectListModel *comboboxFacts READ comboboxFacts CONSTANT)
    Q_PROPERTY(QmlObjectListModel *comboboxFactsAdvanced READ comboboxFactsAdvanced CONSTANT)
    Q_PROPERTY(QmlObjectListModel *textFieldFacts READ textFieldFacts CONSTANT)
    Q_PROPERTY(QmlObjectListModel *textFieldFactsAdvanced READ textFieldFactsAdvanced CONSTANT)
    Q_PROPERTY(QmlObjectListModel *nanFacts READ nanFacts CONSTANT)
    Q_PROPERTY(QmlObjectListModel *nanFactsAdvanced READ nanFactsAdvanced CONSTANT)

public:
    /// A new item (waypoint with defaults), or, with forLoad, an empty one that one of the load
    /// operations fills.
    SimpleMissionItem(PlanMasterController *masterController, bool flyView, bool forLoad);
    /// An item read from the vehicle (or shown in the fly view).
    SimpleMissionItem(PlanMasterController *masterController, bool flyView, const MissionItem &missionItem);
    ~SimpleMissionItem() override;

    MissionItem *missionItem() { return &_missionItem; }
    const MissionItem *missionItem() const { return &_missionItem; }

    // ---- editing ----
    QString category() const;
    bool friendlyEditAllowed() const;
    bool rawEdit() const;
    void setRawEdit(bool rawEdit);
    /// The command's metadata says it specifies a coordinate or only an altitude.
    bool specifiesAltitude() const;
    /// The altitude the user edits, in the frame's sense; made when first asked for.
    Fact *altitude();
    /// terrain height + altitude for the two terrain frames (NaN until known); made when first
    /// asked for.
    Fact *amslAltAboveTerrain();
    double altitudeValue() const;
    void setAltitudeValue(double altitude);
    double amslAltAboveTerrainValue() const;
    int altitudeFrame() const { return _altitudeFrame; }
    void setAltitudeFrame(int altitudeFrame);
    int command() const { return _missionItem.command(); }
    /// Changes the command (new defaults, new sections).
    void setCommand(int command);
    bool isLoiterItem() const;
    bool showLoiterRadius() const;
    double loiterRadius() const;
    void setLoiterRadius(double loiterRadius);
    Fact *waypointHoldTime();
    Fact *waypointAcceptanceRadius();
    QObject *speedSection() const;
    QObject *cameraSection() const;
    CameraSection *cameraSectionObject() const;
    SpeedSection *speedSectionObject() const;
    QmlObjectListModel *comboboxFacts() const { _ensureEditorFacts(); return _factList(_comboboxFacts); }
    QmlObjectListModel *comboboxFactsAdvanced() const { _ensureEditorFacts(); return _factList(_comboboxFactsAdvanced); }
    QmlObjectListModel *textFieldFacts() const { _ensureEditorFacts(); return _factList(_textFieldFacts); }
    QmlObjectListModel *textFieldFactsAdvanced() const { _ensureEditorFacts(); return _factList(_textFieldFactsAdvanced); }
    QmlObjectListModel *nanFacts() const { _ensureEditorFacts(); return _factList(_nanFacts); }
    QmlObjectListModel *nanFactsAdvanced() const { _ensureEditorFacts(); return _factList(_nanFactsAdvanced); }

    /// Where a command that newly needs a coordinate is placed; the command dialog gives the
    /// map's centre before it changes the command.
    Q_INVOKABLE void setMapCenterHintForCommandChange(const QGeoCoordinate &mapCenter) { _mapCenterHint = mapCenter; }

    /// After a load: the camera section, then the speed section, take over the items after
    /// this one that they recognise.
    void scanForSections(QmlObjectListModel *visualItems, int scanIndex);

    // ---- persistence ----
    /// Reads the plan-file object (any of the MissionItem forms, with the altitude keys).
    /// Nothing of the item changes when it fails.
    virtual bool load(const QJsonObject &json, int sequenceNumber, QString &errorString);
    /// Reads one line of a legacy text mission.
    virtual bool load(QTextStream &loadStream);

    // ---- VisualMissionItem ----
    bool dirty() const override { return _dirty; }
    bool isSimpleItem() const override { return true; }
    bool isTakeoffItem() const override { return false; }
    bool isLandCommand() const override;
    bool isStandaloneCoordinate() const override;
    /// Besides what every item has announced: its entry and exit (its coordinate), its altitude
    /// frame and its command with what follows from it.
    bool changeSharedlyAnnounced(const QMetaMethod &signal) const override;
    bool specifiesCoordinate() const override;
    bool specifiesAltitudeOnly() const override;
    QString commandDescription() const override;
    QString commandName() const override;
    QString abbreviation() const override;
    QGeoCoordinate coordinate() const override;
    QGeoCoordinate entryCoordinate() const override { return coordinate(); }
    QGeoCoordinate exitCoordinate() const override { return coordinate(); }
    double editableAltitude() const override { return _missionItem.param7(); }
    double amslEntryAlt() const override;
    double amslExitAlt() const override { return amslEntryAlt(); }
    int sequenceNumber() const override { return _missionItem.sequenceNumber(); }
    double specifiedFlightSpeed() const override;
    double specifiedGimbalYaw() const override;
    double specifiedGimbalPitch() const override;
    double specifiedVehicleYaw() const override;
    void setMissionFlightStatus(const MissionFlightStatus &status) override;
    bool exitCoordinateSameAsEntry() const override { return true; }
    void setDirty(bool dirty) override;
    void setCoordinate(const QGeoCoordinate &coordinate) override;
    void setSequenceNumber(int sequenceNumber) override;
    int lastSequenceNumber() const override;
    ReadyForSaveState readyForSaveState() const override;
    void save(QJsonArray &missionItems) override;
    QString mapVisualQML() const override { return QStringLiteral("SimpleItemMapVisual.qml"); }
    QString geoMapVisualQML() const override { return QStringLiteral("GeoMapWaypointItem.qml"); }
    bool terrainNeededInFlyView() const override { return _altitudeFrame == MOXAltitudeFrame::AltitudeFrameTerrain; }
    void appendMissionItems(QList<MissionItem *> &items, QObject *missionItemParent) override;
    void applyNewAltitude(double newAltitude) override;
    bool hasAltitudeFrame(int altitudeFrame) const override { return _altitudeFrame == altitudeFrame; }
    double additionalTimeDelay() const override;

    /// Plan-file keys of the altitude model.
    static constexpr const char *altitudeModeJsonKey = "AltitudeMode";
    static constexpr const char *altitudeJsonKey = "Altitude";
    static constexpr const char *amslAltAboveTerrainJsonKey = "AMSLAltAboveTerrain";

signals:
    void commandChanged(int command);
    void friendlyEditAllowedChanged(bool friendlyEditAllowed);
    void rawEditChanged(bool rawEdit);
    void cameraSectionChanged(QObject *cameraSection);
    void speedSectionChanged(QObject *cameraSection);
    void altitudeFrameChanged();
    void isLoiterItemChanged();
    void showLoiterRadiusChanged();
    void loiterRadiusChanged(double loiterRadius);
    void loiterDistanceChanged();
    void waypointDetailsChanged();

protected:
    /// The merged command metadata for the plan's vehicle, or null.
    MissionCommandUIInfo *_commandInfo() const;
    /// Sets the frame without a change signal (loading).
    void _setAltitudeFrameSilently(int altitudeFrame) { _altitudeFrame = altitudeFrame; }
    void _altitudeFollowsParam7();
    void _altitudeFrameFollowsFrame();
    bool _isVehicleClass(int vehicleClass) const;
    /// Marks the item dirty and says so.
    void _markDirty();

private slots:
    void _setDirty();
    void _sectionDirtyChanged(bool dirty);
    void _sendCommandChanged();
    void _sendCoordinateChanged();
    void _sendFriendlyEditAllowedChanged();
    void _altitudeChanged();
    void _altitudeFrameChanged();
    void _terrainAltChanged();
    void _updateLastSequenceNumber();
    void _rebuildFacts();
    /// The editor facts follow the command's description for the VTOL mode in force; most
    /// commands (and every vehicle that is no VTOL) have one description for all modes, so a
    /// new mode rebuilds them only when the description or the editing mode differs.
    void _previousVTOLModeChanged();
    /// Only an altitude relative to home moves with the home position, and only when the home's
    /// altitude moved: the announcement that reaches every item costs the others nothing.
    void _plannedHomePositionChanged();
    void _rebuildTextFieldFacts();
    void _possibleAdditionalTimeDelayChanged();
    void _setDefaultsForCommand();
    void _possibleVehicleYawChanged();
    void _signalIfVTOLTransitionCommand();
    void _possibleRadiusChanged();
    void _possibleLoiterDistanceChanged();

private:
    // MissionItem::ValueWatcher: what each change of the mission item's values brings.
    void missionItemValueChanged(MissionItem::Value value) override;
    void missionItemFactsMade() override;
    void _commandValueChanged();
    void _setAmslAltAboveTerrainValue(double amslAltitude);
    /// The announcements that follow the item's own signals, run just before they are emitted
    /// (the item heard them first when it was connected to itself).
    void _announceAltitudeFrameChanged();
    void _announceCoordinateChanged();
    void _announceRawEditChanged();
    void _announceSequenceNumberChanged(int sequenceNumber);
    void _terrainAltitudeAboutToBeAnnounced() override;
    void _wizardModeAboutToBeAnnounced() override;
    void _previousVTOLModeAboutToBeAnnounced() override;
    /// Sets parameter p (1-7) of the mission item.
    void _setParamValue(int param, double value);
    void _setupMetaData();
    void _connectSignals();
    /// Builds the editor's fact lists the first time they are asked for, announcing nothing.
    void _ensureEditorFacts() const;
    void _buildEditorFacts();
    void _rebuildSections();
    void _rebuildNaNFacts();
    void _rebuildComboBoxFacts();
    void _setAltitudesFromFrame(const QJsonObject *altitudeKeys);
    /// Gives parameter fact p (1-7) the description of the metadata.
    void _configureParamFact(int param, const MissionCmdParamInfo *info, bool withEnum);
    Fact *_paramFact(int param);
    static QString _altitudeFrameName(int altitudeFrame);

    MissionItem _missionItem;
    bool _rawEdit = false;
    bool _dirty = false;
    bool _ignoreDirtyChangeSignals = false;
    bool _signalsConnected = false;
    bool _settingCoordinate = false;
    QGeoCoordinate _mapCenterHint;
    // The camera and speed sections, each built the first time something asks for it (the
    // editor, a scan that finds its items): most items of a large mission never need them, and
    // until then an item behaves as with a section that specifies nothing.
    void _buildCameraSection() const;
    void _buildSpeedSection() const;
    void _adoptSection(Section *section) const;
    void _showFlightStatusInSections();
    mutable CameraSection *_cameraSection = nullptr;
    mutable SpeedSection *_speedSection = nullptr;
    // What the sections took from a loaded or downloaded mission, kept as the plain commands
    // they took and the figures they give: a section with its facts costs kilobytes, and only
    // an item's editor needs it. The sections are made again from the commands when something
    // asks for one.
    struct FoldedCommand
    {
        int command = 0;
        int frame = 0;
        bool autoContinue = true;
        double params[7] = {};
    };
    struct FoldedSections
    {
        QList<FoldedCommand> cameraCommands;
        QList<FoldedCommand> speedCommands;
        bool camera = false;
        bool speed = false;
        double gimbalYaw = 0.0;
        double gimbalPitch = 0.0;
        bool specifiesFlightSpeed = false;
        double flightSpeed = 0.0;
    };
    /// Keeps the sections just built by a scan as their commands, and deletes them.
    void _foldSections();
    /// Makes the sections again from the commands kept by _foldSections.
    void _unfoldSections() const;
    mutable std::unique_ptr<FoldedSections> _foldedSections;
    // The speed and gimbal angles in force here, last given by the flight status, for
    // sections built later.
    bool _flightStatusSeen = false;
    double _statusVehicleSpeed = 0.0;
    double _statusGimbalYaw = 0.0;
    double _statusGimbalPitch = 0.0;
    int _altitudeFrame = MOXAltitudeFrame::AltitudeFrameRelative;
    // The two altitudes as plain numbers until their facts are made (the editor, the altitude
    // tools); from then on the facts hold them.
    double _altitude = 0.0;
    double _amslAltAboveTerrain = std::numeric_limits<double>::quiet_NaN();
    Fact *_altitudeFact = nullptr;
    Fact *_amslAltAboveTerrainFact = nullptr;

    // The editor's fact lists, made when first asked for: the fly view never asks.
    QmlObjectListModel *_factList(QmlObjectListModel *&list) const;
    mutable QmlObjectListModel *_textFieldFacts = nullptr;
    mutable QmlObjectListModel *_textFieldFactsAdvanced = nullptr;
    mutable QmlObjectListModel *_nanFacts = nullptr;
    mutable QmlObjectListModel *_nanFactsAdvanced = nullptr;
    mutable QmlObjectListModel *_comboboxFacts = nullptr;
    mutable QmlObjectListModel *_comboboxFactsAdvanced = nullptr;
    FactMetaData *_paramMetaData[7] = {};
    // Set for an item edited in the plan view (the fly view shows its items only).
    bool _editorMetaData = false;
    /// The command description and editing mode the editor facts were last built for (the
    /// description is compared, never used).
    const MissionCommandUIInfo *_factsCommandInfo = nullptr;
    /// The command's description as last looked up, with what it was looked up for: the
    /// figures of a large mission ask for it several times per item and recalculation.
    struct CommandInfoCache
    {
        bool valid = false;
        int command = 0;
        int vtolMode = 0;
        int firmwareClass = 0;
        int vehicleClass = 0;
        MissionCommandUIInfo *info = nullptr;
        bool landCommand = false;
        // The description's flags the walks over a plan ask for per item, read once: the
        // description looks each up by its name.
        bool specifiesCoordinate = false;
        bool standaloneCoordinate = false;
        bool specifiesAltitudeOnly = false;
    };
    mutable CommandInfoCache _commandInfoCache;
    const CommandInfoCache &_cachedCommandInfo() const;
    bool _factsRawEdit = false;
    // The editor's fact lists and the params' descriptions are built when something first asks
    // for them: most items of a large mission are never opened in the editor.
    mutable bool _editorFactsBuilt = false;
    /// The home altitude the AMSL altitudes were last announced with.
    double _homeAltitudeSeen = std::numeric_limits<double>::quiet_NaN();
};
