#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointF>
#include <QtCore/QString>
#include <QtCore/QTimer>
#include <QtPositioning/QGeoCoordinate>
#include <QtQml/QJSValue>
#include <QtQml/qqmlregistration.h>

#include "MOXAltitudeFrame.h"
#include "MOXLoggingCategory.h"
#include "QmlUnitsConversion.h"

MOX_DECLARE_LOGGING_CATEGORY(AerivonQmlGlobalLog)

class LinkManager;
class MultiVehicleManager;
class MOXCorePlugin;
class MOXMapEngineManager;
class MOXPalette;
class SettingsManager;

/// The QML singleton "Aerivon" (module MOX) through which every QML file reaches the process-wide
/// services: the core plugin and the managers, a shared palette, the remembered flight-map
/// position and zoom, application constants (z-order layers, file extensions, version, build
/// date) and small utilities (global key/value settings, line intersection, altitude-frame texts,
/// clipboard). It also relays message-dialog requests to the main window.
///
/// The flight-map position and zoom are process-wide: every instance shows the same values. A
/// burst of changes is saved once, 1000 ms after its first change.
class AerivonQmlGlobal : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Aerivon)
    QML_SINGLETON
    Q_MOC_INCLUDE("MOXCorePlugin.h")
    Q_MOC_INCLUDE("MOXPalette.h")
    Q_MOC_INCLUDE("SettingsManager.h")
    Q_MOC_INCLUDE("LinkManager.h")
    Q_MOC_INCLUDE("Vehicle.h")
    Q_MOC_INCLUDE("MultiVehicleManager.h")
    Q_MOC_INCLUDE("MOXMapEngineManager.h")
    Q_PROPERTY(QString appName READ appName CONSTANT)
    Q_PROPERTY(LinkManager *linkManager READ linkManager CONSTANT)
    Q_PROPERTY(QObject *serialPortManager READ serialPortManager CONSTANT)
    Q_PROPERTY(MultiVehicleManager *multiVehicleManager READ multiVehicleManager CONSTANT)
    Q_PROPERTY(MOXMapEngineManager *mapEngineManager READ mapEngineManager CONSTANT)
    Q_PROPERTY(QObject *positionManager READ positionManager CONSTANT)
    Q_PROPERTY(QObject *videoManager READ videoManager CONSTANT)
    Q_PROPERTY(SettingsManager *settingsManager READ settingsManager CONSTANT)
    Q_PROPERTY(QObject *adsbVehicleManager READ adsbVehicleManager CONSTANT)
    Q_PROPERTY(QObject *joystickManager READ joystickManager CONSTANT)
    Q_PROPERTY(MOXCorePlugin *corePlugin READ corePlugin CONSTANT)
    Q_PROPERTY(QObject *missionCommandTree READ missionCommandTree CONSTANT)
    Q_PROPERTY(QObject *mavlinkSigningKeys READ mavlinkSigningKeys CONSTANT)
    Q_PROPERTY(QObject *gpsManager READ gpsManager CONSTANT)
    Q_PROPERTY(MOXPalette *globalPalette READ globalPalette CONSTANT)
    Q_PROPERTY(QmlUnitsConversion *unitsConversion READ unitsConversion CONSTANT)
    Q_PROPERTY(bool singleFirmwareSupport READ singleFirmwareSupport CONSTANT)
    Q_PROPERTY(bool singleVehicleSupport READ singleVehicleSupport CONSTANT)
    Q_PROPERTY(bool px4ProFirmwareSupported READ px4ProFirmwareSupported CONSTANT)
    Q_PROPERTY(bool apmFirmwareSupported READ apmFirmwareSupported CONSTANT)
    Q_PROPERTY(QGeoCoordinate flightMapPosition READ flightMapPosition WRITE setFlightMapPosition NOTIFY flightMapPositionChanged)
    Q_PROPERTY(double flightMapZoom READ flightMapZoom WRITE setFlightMapZoom NOTIFY flightMapZoomChanged)
    Q_PROPERTY(double flightMapInitialZoom READ flightMapInitialZoom CONSTANT)
    Q_PROPERTY(QString parameterFileExtension READ parameterFileExtension CONSTANT)
    Q_PROPERTY(QString telemetryFileExtension READ telemetryFileExtension CONSTANT)
    Q_PROPERTY(QString moxVersion READ moxVersion CONSTANT)
    Q_PROPERTY(QString moxAppDate READ moxAppDate CONSTANT)
    Q_PROPERTY(bool moxDailyBuild READ moxDailyBuild CONSTANT)
    Q_PROPERTY(QString newStableVersion READ newStableVersion NOTIFY newStableVersionChanged)
    Q_PROPERTY(double zOrderTopMost READ zOrderTopMost CONSTANT)
    Q_PROPERTY(double zOrderWidgets READ zOrderWidgets CONSTANT)
    Q_PROPERTY(double zOrderMapItems READ zOrderMapItems CONSTANT)
    Q_PROPERTY(double zOrderVehicles READ zOrderVehicles CONSTANT)
    Q_PROPERTY(double zOrderWaypointIndicators READ zOrderWaypointIndicators CONSTANT)
    Q_PROPERTY(double zOrderTrajectoryLines READ zOrderTrajectoryLines CONSTANT)
    Q_PROPERTY(double zOrderWaypointLines READ zOrderWaypointLines CONSTANT)
    Q_PROPERTY(QString elevationProviderName READ elevationProviderName CONSTANT)
    Q_PROPERTY(QString elevationProviderNotice READ elevationProviderNotice CONSTANT)

public:
    // The planning code's altitude frames (MOXAltitudeFrame.h), offered to QML under the names
    // and numbers plan files and QML use.
    enum AltitudeFrame {
        AltitudeFrameMixed = MOXAltitudeFrame::AltitudeFrameMixed,
        AltitudeFrameRelative = MOXAltitudeFrame::AltitudeFrameRelative,
        AltitudeFrameAbsolute = MOXAltitudeFrame::AltitudeFrameAbsolute,
        AltitudeFrameCalcAboveTerrain = MOXAltitudeFrame::AltitudeFrameCalcAboveTerrain,
        AltitudeFrameTerrain = MOXAltitudeFrame::AltitudeFrameTerrain,
        AltitudeFrameNone = MOXAltitudeFrame::AltitudeFrameNone,
    };
    Q_ENUM(AltitudeFrame)

    static constexpr int kSaveDelayMs = 1000;
    static constexpr double kFlightMapInitialZoom = 17.0;

    explicit AerivonQmlGlobal(QObject *parent = nullptr);
    ~AerivonQmlGlobal() override;

    static QString appName();
    LinkManager *linkManager() const { return _linkManager; }
    MultiVehicleManager *multiVehicleManager() const { return _multiVehicleManager; }
    /// The offline map manager (tile sets, estimates, downloads, import and export).
    static MOXMapEngineManager *mapEngineManager();
    /// The process-wide mission command tree.
    static QObject *missionCommandTree();
    /// The serial port manager and the signing key store (AerivonQmlGlobalComms.cpp).
    static QObject *serialPortManager();
    static QObject *mavlinkSigningKeys();
    /// The GNSS owner and its ground-station position manager (AerivonQmlGlobalComms.cpp).
    static QObject *positionManager();
    static QObject *gpsManager();
    /// The process-wide video manager.
    static QObject *videoManager();
    /// The process-wide ADS-B traffic list.
    static QObject *adsbVehicleManager();
    static QObject *joystickManager();
    MOXCorePlugin *corePlugin() const { return _corePlugin; }
    SettingsManager *settingsManager() const { return _settingsManager; }
    MOXPalette *globalPalette() const { return _globalPalette; }
    QmlUnitsConversion *unitsConversion() { return &_unitsConversion; }

    /// The firmware plugin manager supports exactly one firmware class.
    static bool singleFirmwareSupport();
    /// Exactly one firmware class with exactly one vehicle class.
    static bool singleVehicleSupport();
    static bool px4ProFirmwareSupported();
    static bool apmFirmwareSupported();

    static QGeoCoordinate flightMapPosition();
    /// Stores a different coordinate (latitude, longitude, altitude) process-wide.
    void setFlightMapPosition(const QGeoCoordinate &coordinate);
    static double flightMapZoom();
    /// Stores a different zoom process-wide (a NaN always counts as different).
    void setFlightMapZoom(double zoom);
    double flightMapInitialZoom() const { return _flightMapInitialZoom; }

    static QString parameterFileExtension() { return QStringLiteral("params"); }
    static QString telemetryFileExtension() { return QStringLiteral("tlog"); }
    static QString moxVersion();
    static QString moxAppDate();
    static bool moxDailyBuild() { return true; }
    /// The newest stable version reported by the version check.
    static QString newStableVersion();
    static double zOrderTopMost() { return 1000; }
    static double zOrderWidgets() { return 100; }
    static double zOrderMapItems() { return 50; }
    static double zOrderVehicles() { return 49; }
    static double zOrderWaypointIndicators() { return 50; }
    static double zOrderTrajectoryLines() { return 48; }
    static double zOrderWaypointLines() { return 47; }
    /// The flight-map setting "elevationMapProvider" as text (empty without the settings).
    static QString elevationProviderName();
    static QString elevationProviderNotice() { return elevationProviderName(); }

    /// Key/value settings of the user interface, in the settings group "MOXQml".
    Q_INVOKABLE void saveGlobalSetting(const QString &key, const QString &value);
    Q_INVOKABLE QString loadGlobalSetting(const QString &key, const QString &defaultValue);
    Q_INVOKABLE void saveBoolGlobalSetting(const QString &key, bool value);
    Q_INVOKABLE bool loadBoolGlobalSetting(const QString &key, bool defaultValue);

    /// The simulated link is not part of this system: both do nothing.
    Q_INVOKABLE void startMockLink(const QVariantMap &properties);
    Q_INVOKABLE void stopOneMockLink();

    /// True when the segments cross within both and the crossing is neither end of line 1.
    /// "512B", "1.5KB", "1.0MB", ... (powers of 1024).
    Q_INVOKABLE static QString bigSizeToString(qulonglong size);

    Q_INVOKABLE static bool linesIntersect(const QPointF &xLine1, const QPointF &yLine1, const QPointF &xLine2, const QPointF &yLine2);

    Q_INVOKABLE static QString altitudeFrameExtraUnits(AltitudeFrame altFrame);
    Q_INVOKABLE static QString altitudeFrameShortDescription(AltitudeFrame altFrame);

    /// Asks the main window to show a message dialog (1024 is the Ok button).
    Q_INVOKABLE void showMessageDialog(QObject *owner, const QString &title, const QString &text, int buttons = 1024,
                                       const QJSValue &acceptFunction = QJSValue(), const QJSValue &closeFunction = QJSValue());

    Q_INVOKABLE static void copyToClipboard(const QString &text);

    /// Speaks "Audio test. Volume is N percent" at the configured volume; only a warning while
    /// the speech output is not initialised.
    Q_INVOKABLE static void testAudioOutput();

    /// Writes the remembered flight-map position and zoom now.
    static void saveFlightMapPosition();

signals:
    void isMultiplexingEnabledChanged(bool enabled);
    void mavlinkSystemIDChanged(int id);
    void flightMapPositionChanged(const QGeoCoordinate &flightMapPosition);
    void flightMapZoomChanged(double flightMapZoom);
    void newStableVersionChanged();
    void showMessageDialogRequested(QObject *owner, const QString &title, const QString &text, int buttons,
                                    const QJSValue &acceptFunction, const QJSValue &closeFunction);

private:
    void _startSaveTimer();

    LinkManager *_linkManager = nullptr;
    MultiVehicleManager *_multiVehicleManager = nullptr;
    MOXCorePlugin *_corePlugin = nullptr;
    SettingsManager *_settingsManager = nullptr;
    MOXPalette *_globalPalette = nullptr;
    QmlUnitsConversion _unitsConversion;
    double _flightMapInitialZoom = kFlightMapInitialZoom;
    QTimer _flightMapPositionSaveTimer;
};
