/*
 * Answers feature and layout questions with fixed defaults that a build replaces one accessor at a
 * time. QML reads most of them through properties and native code calls the accessors directly, so
 * both see the same override. A property marked CONSTANT is taken by QML as fixed, while one with
 * a change signal may vary if the subclass emits that signal. The fly view's own switches sit in a
 * separate object reached through flyView().
 */
#pragma once

#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>

#include <memory>

#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(MOXOptionsLog)

class MOXFlyViewOptions;

/// The feature and layout switches of the application that the core plugin hands to the user
/// interface and to native code (MOXCorePlugin::options()). Every switch is a virtual accessor
/// returning a constant here; a build changes a switch by deriving and overriding the accessor.
/// The change signals let a subclass whose answer changes at run time tell QML.
class MOXOptions : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(bool allowJoystickSelection READ allowJoystickSelection NOTIFY allowJoystickSelectionChanged)
    Q_PROPERTY(bool checkFirmwareVersion READ checkFirmwareVersion CONSTANT)
    Q_PROPERTY(bool combineSettingsAndSetup READ combineSettingsAndSetup CONSTANT)
    Q_PROPERTY(bool enableSaveMainWindowPosition READ enableSaveMainWindowPosition CONSTANT)
    Q_PROPERTY(bool guidedActionsRequireRCRSSI READ guidedActionsRequireRCRSSI CONSTANT)
    Q_PROPERTY(bool missionWaypointsOnly READ missionWaypointsOnly NOTIFY missionWaypointsOnlyChanged)
    Q_PROPERTY(bool multiVehicleEnabled READ multiVehicleEnabled NOTIFY multiVehicleEnabledChanged)
    Q_PROPERTY(bool sensorsHaveFixedOrientation READ sensorsHaveFixedOrientation CONSTANT)
    Q_PROPERTY(bool showFirmwareUpgrade READ showFirmwareUpgrade NOTIFY showFirmwareUpgradeChanged)
    Q_PROPERTY(bool showMissionAbsoluteAltitude READ showMissionAbsoluteAltitude NOTIFY showMissionAbsoluteAltitudeChanged)
    Q_PROPERTY(bool showMissionStatus READ showMissionStatus CONSTANT)
    Q_PROPERTY(bool showOfflineMapExport READ showOfflineMapExport NOTIFY showOfflineMapExportChanged)
    Q_PROPERTY(bool showOfflineMapImport READ showOfflineMapImport NOTIFY showOfflineMapImportChanged)
    Q_PROPERTY(bool showPX4LogTransferOptions READ showPX4LogTransferOptions CONSTANT)
    Q_PROPERTY(bool showSensorCalibrationAccel READ showSensorCalibrationAccel NOTIFY showSensorCalibrationAccelChanged)
    Q_PROPERTY(bool showSensorCalibrationAirspeed READ showSensorCalibrationAirspeed NOTIFY showSensorCalibrationAirspeedChanged)
    Q_PROPERTY(bool showSensorCalibrationCompass READ showSensorCalibrationCompass NOTIFY showSensorCalibrationCompassChanged)
    Q_PROPERTY(bool showSensorCalibrationGyro READ showSensorCalibrationGyro NOTIFY showSensorCalibrationGyroChanged)
    Q_PROPERTY(bool showSensorCalibrationLevel READ showSensorCalibrationLevel NOTIFY showSensorCalibrationLevelChanged)
    Q_PROPERTY(bool showSimpleMissionStart READ showSimpleMissionStart NOTIFY showSimpleMissionStartChanged)
    Q_PROPERTY(bool useMobileFileDialog READ useMobileFileDialog CONSTANT)
    Q_PROPERTY(double toolbarHeightMultiplier READ toolbarHeightMultiplier CONSTANT)
    Q_PROPERTY(float devicePixelDensity READ devicePixelDensity NOTIFY devicePixelDensityChanged)
    Q_PROPERTY(float devicePixelRatio READ devicePixelRatio NOTIFY devicePixelRatioChanged)
    Q_PROPERTY(MOXFlyViewOptions *flyView READ flyView CONSTANT)
    Q_PROPERTY(QString firmwareUpgradeSingleURL READ firmwareUpgradeSingleURL CONSTANT)
    Q_PROPERTY(QStringList surveyBuiltInPresetNames READ surveyBuiltInPresetNames CONSTANT)

public:
    explicit MOXOptions(QObject *parent = nullptr);
    // Defined in the source file because MOXFlyViewOptions is only forward-declared here: the
    // unique_ptr member needs the complete type where the destructor is compiled. The same holds
    // for the constructor, so neither can be moved inline or defaulted in this header.
    ~MOXOptions() override;

    // Its property is CONSTANT, so an override must give the same answer for the object's whole
    // life; QML does not re-read it.
    virtual bool combineSettingsAndSetup() const { return false; }
    // A factor, so 1.0 leaves the height it multiplies unchanged.
    virtual double toolbarHeightMultiplier() const { return 1.0; }
    virtual bool showMissionStatus() const { return true; }
    // This colour and the next have no property, so only C++ callers can read them.
    virtual QColor lightColor() const { return QColor(Qt::white); }
    virtual QColor darkColor() const { return QColor(Qt::black); }
    // The five calibration switches are independent and each has its own change signal, so a
    // subclass can hide one sensor at run time without touching the others.
    virtual bool showSensorCalibrationAccel() const { return true; }
    virtual bool showSensorCalibrationAirspeed() const { return true; }
    virtual bool showSensorCalibrationCompass() const { return true; }
    virtual bool showSensorCalibrationGyro() const { return true; }
    virtual bool showSensorCalibrationLevel() const { return true; }
    virtual bool allowJoystickSelection() const { return true; }
    virtual bool checkFirmwareVersion() const { return true; }
    virtual bool guidedActionsRequireRCRSSI() const { return false; }
    virtual bool missionWaypointsOnly() const { return false; }
    virtual bool multiVehicleEnabled() const { return true; }
    virtual bool sensorsHaveFixedOrientation() const { return false; }
    virtual bool showFirmwareUpgrade() const { return true; }
    virtual bool showMissionAbsoluteAltitude() const { return true; }
    virtual bool showOfflineMapExport() const { return true; }
    virtual bool showOfflineMapImport() const { return true; }
    virtual bool showPX4LogTransferOptions() const { return true; }
    virtual bool showSimpleMissionStart() const { return false; }
    virtual bool enableSaveMainWindowPosition() const { return true; }
    // Empty here, so no preset is named unless a build lists its own.
    virtual QStringList surveyBuiltInPresetNames() const { return QStringList(); }
    virtual bool useMobileFileDialog() const { return false; }
    virtual QString firmwareUpgradeSingleURL() const { return QString(); }
    virtual float devicePixelRatio() const { return 0.0F; }
    virtual float devicePixelDensity() const { return 0.0F; }
    // An override may return a different object, but it must be the same one on each call, as the
    // property is CONSTANT. The default object stays owned by this class even when an override
    // replaces it.
    virtual MOXFlyViewOptions *flyView() const;

signals:
    // The base class never emits these signals, since its answers do not change. A subclass should
    // emit only after its accessor already returns the new value, because a QML binding reacts by
    // calling the accessor again.
    void allowJoystickSelectionChanged(bool allow);
    void missionWaypointsOnlyChanged(bool missionWaypointsOnly);
    void multiVehicleEnabledChanged(bool multiVehicleEnabled);
    void showFirmwareUpgradeChanged(bool show);
    // Some signals carry no value, which makes no difference to bindings; a C++ slot connected to
    // one has to ask the accessor.
    void showMissionAbsoluteAltitudeChanged();
    void showOfflineMapExportChanged();
    void showOfflineMapImportChanged();
    void showSensorCalibrationAccelChanged(bool show);
    void showSensorCalibrationAirspeedChanged(bool show);
    void showSensorCalibrationCompassChanged(bool show);
    void showSensorCalibrationGyroChanged(bool show);
    void showSensorCalibrationLevelChanged(bool show);
    void showSimpleMissionStartChanged();
    void devicePixelDensityChanged();
    void devicePixelRatioChanged();

private:
    // The default fly-view options have no QObject parent (a subclass may hand out its own);
    // this options object owns them for its whole life.
    std::unique_ptr<MOXFlyViewOptions> _defaultFlyViewOptions;
};
