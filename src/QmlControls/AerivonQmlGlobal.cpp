/*
 * Backs a QML singleton whose getters mostly hand out process-wide objects, some stored at
 * construction and others looked up on each call. The flight-map position and zoom live in
 * namespace variables, not in the object: the first constructor fills them from QSettings, and the
 * setters change them and emit a signal. That signal starts a one-shot timer whose timeout writes
 * the values back, and the destructor writes them if the timer is still running. The remaining
 * functions keep no state here; they wrap settings, geometry, texts, clipboard and speech.
 */
#include "AerivonQmlGlobal.h"

#include "ADSBVehicleManager.h"

#include "AudioOutput.h"
#include "FirmwarePluginManager.h"
#include "LinkManager.h"
#include "MOXBuildDate.h"
#include "FlightMapSettings.h"
#include "MOXMapEngineManager.h"
#include "MOXCorePlugin.h"
#include "MOXFileHelper.h"
#include "MOXPalette.h"
#include "MOXSubsystemObjects.h"
#include "MOXVersionCheck.h"
#include "MissionCommandTree.h"
#include "Vehicle.h" // before MultiVehicleManager.h, whose inline accessors need the full type
#include "MultiVehicleManager.h"
#include "SettingsManager.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QLineF>
#include <QtCore/QSettings>
#include <QtCore/QSysInfo>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlEngine>

#include <cmath>

MOX_LOGGING_CATEGORY(AerivonQmlGlobalLog, "QMLControls.AerivonQmlGlobal")

namespace AerivonQmlGlobalState {

// Process-wide: every instance shows the same flight-map position and zoom.
QGeoCoordinate sharedPosition(0.0, 0.0);
// This zoom and the position 0, 0 hold until the first constructor reads the store, and they
// remain in use for whatever key is not stored there.
double sharedZoom = 2.0;
bool sharedPositionLoaded = false;

// These names are the storage format: with a changed group or key, the values users have already
// saved are no longer found and the defaults apply.
const QString flightMapPositionGroup = QStringLiteral("FlightMapPosition");
const QString latitudeKey = QStringLiteral("Latitude");
const QString longitudeKey = QStringLiteral("Longitude");
const QString zoomKey = QStringLiteral("FlightMapZoom");
const QString globalSettingsGroup = QStringLiteral("MOXQml");

// Equal within 1e-12: absolute when either value is zero, else relative.
bool fuzzyEqual(double a, double b)
{
    // A relative tolerance would shrink to nothing beside a zero, so that 0 and 1e-13 would
    // differ; the absolute limit makes them equal.
    if ((a == 0.0) || (b == 0.0)) {
        return std::fabs(a - b) <= 1e-12;
    }
    // For values near 100 the tolerance is 1e-10, so 100 and 100.00000000005 are equal. A NaN
    // makes the comparison false and so equals nothing, itself included.
    return std::fabs(a - b) <= 1e-12 * std::fmin(std::fabs(a), std::fabs(b));
}

bool fuzzyEqual(const QPointF &a, const QPointF &b)
{
    return fuzzyEqual(a.x(), b.x()) && fuzzyEqual(a.y(), b.y());
}

} // namespace AerivonQmlGlobalState

// The manager pointers are taken once here and kept for the life of the object, so these
// singletons must be available before it is built. The palette is a child and is deleted with it.
AerivonQmlGlobal::AerivonQmlGlobal(QObject *parent)
    : QObject(parent)
    , _linkManager(LinkManager::instance())
    , _multiVehicleManager(MultiVehicleManager::instance())
    , _corePlugin(MOXCorePlugin::instance())
    , _settingsManager(SettingsManager::instance())
    , _globalPalette(new MOXPalette(this))
{
    using namespace AerivonQmlGlobalState;
    // A member, not a child: QML must never take it for its own.
    QQmlEngine::setObjectOwnership(&_unitsConversion, QQmlEngine::CppOwnership);
    // Read from the store once per process: a later instance must not replace a position that
    // another one changed and has not saved yet.
    if (!sharedPositionLoaded) {
        sharedPositionLoaded = true;
        QSettings settings;
        // The values are assigned directly and not through the setters, so loading emits no change
        // signal and starts no save.
        settings.beginGroup(flightMapPositionGroup);
        sharedPosition.setLatitude(settings.value(latitudeKey, sharedPosition.latitude()).toDouble());
        sharedPosition.setLongitude(settings.value(longitudeKey, sharedPosition.longitude()).toDouble());
        sharedZoom = settings.value(zoomKey, sharedZoom).toDouble();
    }

    // Single shot matters beyond saving once: the timer turns inactive when it fires, which lets
    // _startSaveTimer() start it for the next change and tells the destructor that nothing is
    // waiting.
    _flightMapPositionSaveTimer.setSingleShot(true);
    _flightMapPositionSaveTimer.setInterval(kSaveDelayMs);
    (void)connect(&_flightMapPositionSaveTimer, &QTimer::timeout, this, &AerivonQmlGlobal::saveFlightMapPosition);
    (void)connect(this, &AerivonQmlGlobal::flightMapPositionChanged, this, &AerivonQmlGlobal::_startSaveTimer);
    (void)connect(this, &AerivonQmlGlobal::flightMapZoomChanged, this, &AerivonQmlGlobal::_startSaveTimer);

    // newStableVersion() asks the version check on each read, so its change signal is passed on to
    // make QML bindings read the property again.
    if (MOXVersionCheck *const versionCheck = MOXVersionCheck::instance()) {
        (void)connect(versionCheck, &MOXVersionCheck::newStableVersionChanged, this, &AerivonQmlGlobal::newStableVersionChanged);
    }
}

AerivonQmlGlobal::~AerivonQmlGlobal()
{
    // A change still waiting for its save is not lost when the engine goes away first.
    if (_flightMapPositionSaveTimer.isActive()) {
        saveFlightMapPosition();
    }
}

QString AerivonQmlGlobal::appName()
{
    return QCoreApplication::applicationName();
}

MOXMapEngineManager *AerivonQmlGlobal::mapEngineManager()
{
    return MOXMapEngineManager::instance();
}

QGeoCoordinate AerivonQmlGlobal::flightMapPosition()
{
    return AerivonQmlGlobalState::sharedPosition;
}

void AerivonQmlGlobal::setFlightMapPosition(const QGeoCoordinate &coordinate)
{
    QGeoCoordinate &position = AerivonQmlGlobalState::sharedPosition;
    // The comparison includes the altitude, so a change of altitude alone is stored and announced.
    // An equal coordinate ends here without a signal, which also stops a binding that writes back
    // the value it was just given.
    if (coordinate == position) {
        return;
    }
    position.setLatitude(coordinate.latitude());
    position.setLongitude(coordinate.longitude());
    position.setAltitude(coordinate.altitude());
    emit flightMapPositionChanged(position);
}

double AerivonQmlGlobal::flightMapZoom()
{
    return AerivonQmlGlobalState::sharedZoom;
}

void AerivonQmlGlobal::setFlightMapZoom(double zoom)
{
    double &stored = AerivonQmlGlobalState::sharedZoom;
    if (zoom == stored) {
        return;
    }
    stored = zoom;
    emit flightMapZoomChanged(zoom);
}

// A running timer is left alone; restarting it would put off the save for as long as the map keeps
// moving. With changes at 0, 400 and 900 ms, the one save comes at 1000 ms and writes the values
// of the last change.
void AerivonQmlGlobal::_startSaveTimer()
{
    if (!_flightMapPositionSaveTimer.isActive()) {
        _flightMapPositionSaveTimer.start();
    }
}

// Writes what the shared variables hold at this moment, whichever instance set them. The altitude
// is not stored, so after a restart the position has only latitude and longitude.
void AerivonQmlGlobal::saveFlightMapPosition()
{
    using namespace AerivonQmlGlobalState;
    QSettings settings;
    settings.beginGroup(flightMapPositionGroup);
    settings.setValue(latitudeKey, sharedPosition.latitude());
    settings.setValue(longitudeKey, sharedPosition.longitude());
    settings.setValue(zoomKey, sharedZoom);
}

QString AerivonQmlGlobal::moxVersion()
{
    QString version = QCoreApplication::applicationVersion();
    if (version.isEmpty()) {
        version = QStringLiteral(MOX_APPLICATION_VERSION);
    }
    const QString abi = QSysInfo::buildAbi();
    // The order decides for an ABI text with both numbers: "x86_64-little_endian-ilp32" counts as
    // 32 bit because its pointers are, while "x86_64-little_endian-lp64" has only the 64. With
    // neither number, the version stays without a suffix.
    if (abi.contains(QLatin1String("32"))) {
        version += QStringLiteral(" %1").arg(tr("32 bit"));
    } else if (abi.contains(QLatin1String("64"))) {
        version += QStringLiteral(" %1").arg(tr("64 bit"));
    }
    return version;
}

QString AerivonQmlGlobal::newStableVersion()
{
    const MOXVersionCheck *const versionCheck = MOXVersionCheck::instance();
    return versionCheck ? versionCheck->newStableVersion() : QString();
}

QObject *AerivonQmlGlobal::missionCommandTree()
{
    MissionCommandTree *tree = MissionCommandTree::instance();
    if (tree) {
        // Lives with the application object; QML never owns it.
        QQmlEngine::setObjectOwnership(tree, QQmlEngine::CppOwnership);
    }
    return tree;
}

// This and the three queries after it answer false when there is no plugin manager.
bool AerivonQmlGlobal::singleFirmwareSupport()
{
    FirmwarePluginManager *const firmwarePlugins = FirmwarePluginManager::instance();
    return firmwarePlugins && (firmwarePlugins->supportedFirmwareClasses().count() == 1);
}

bool AerivonQmlGlobal::singleVehicleSupport()
{
    FirmwarePluginManager *const firmwarePlugins = FirmwarePluginManager::instance();
    return firmwarePlugins && firmwarePlugins->hasSingleFirmwareAndVehicleClass();
}

bool AerivonQmlGlobal::px4ProFirmwareSupported()
{
    FirmwarePluginManager *const firmwarePlugins = FirmwarePluginManager::instance();
    return firmwarePlugins && firmwarePlugins->isFirmwareClassSupported(MAV_AUTOPILOT_PX4);
}

bool AerivonQmlGlobal::apmFirmwareSupported()
{
    FirmwarePluginManager *const firmwarePlugins = FirmwarePluginManager::instance();
    return firmwarePlugins && firmwarePlugins->isFirmwareClassSupported(MAV_AUTOPILOT_ARDUPILOTMEGA);
}

void AerivonQmlGlobal::testAudioOutput()
{
    AudioOutput *const audioOutput = AudioOutput::instance();
    if (!audioOutput || !audioOutput->isInitialized()) {
        qCWarning(AudioOutputLog) << "AudioOutput not initialized. Call init() before using testAudioOutput().";
        return;
    }
    // stop() also drops the texts still waiting for the engine.
    audioOutput->stop();
    audioOutput->say(tr("Audio test. Volume is %1 percent").arg(audioOutput->_volume(), 0, 'f', 1));
}

QString AerivonQmlGlobal::elevationProviderName()
{
    // Missing settings at either step give an empty text; the fact for the provider is
    // dereferenced unchecked and must exist whenever the flight-map settings do.
    SettingsManager *const settingsManager = SettingsManager::instance();
    FlightMapSettings *const flightMapSettings = settingsManager ? settingsManager->flightMapSettings() : nullptr;
    return flightMapSettings ? flightMapSettings->elevationMapProvider()->rawValue().toString() : QString();
}

QString AerivonQmlGlobal::bigSizeToString(qulonglong size)
{
    return formatByteSize(size);
}

QString AerivonQmlGlobal::moxAppDate()
{
    return QStringLiteral(MOX_BUILD_DATE_TEXT);
}

// The text and the bool functions share one group, so a key saved through one replaces the same
// key saved through the other.
void AerivonQmlGlobal::saveGlobalSetting(const QString &key, const QString &value)
{
    QSettings settings;
    settings.beginGroup(AerivonQmlGlobalState::globalSettingsGroup);
    settings.setValue(key, value);
}

QString AerivonQmlGlobal::loadGlobalSetting(const QString &key, const QString &defaultValue)
{
    QSettings settings;
    settings.beginGroup(AerivonQmlGlobalState::globalSettingsGroup);
    return settings.value(key, defaultValue).toString();
}

void AerivonQmlGlobal::saveBoolGlobalSetting(const QString &key, bool value)
{
    QSettings settings;
    settings.beginGroup(AerivonQmlGlobalState::globalSettingsGroup);
    settings.setValue(key, value);
}

bool AerivonQmlGlobal::loadBoolGlobalSetting(const QString &key, bool defaultValue)
{
    QSettings settings;
    settings.beginGroup(AerivonQmlGlobalState::globalSettingsGroup);
    // A settings backend that stores plain text returns the bool as "true" or "false"; toBool()
    // reads "false", "0" and an empty text as false and other text as true.
    return settings.value(key, defaultValue).toBool();
}

void AerivonQmlGlobal::startMockLink(const QVariantMap &properties)
{
    Q_UNUSED(properties);
}

void AerivonQmlGlobal::stopOneMockLink()
{
}

bool AerivonQmlGlobal::linesIntersect(const QPointF &xLine1, const QPointF &yLine1, const QPointF &xLine2, const QPointF &yLine2)
{
    const QLineF line1(xLine1, yLine1);
    const QLineF line2(xLine2, yLine2);
    QPointF crossing;
    // Parallel segments have no crossing and those that meet only when extended are unbounded, so
    // both return false here.
    if (line1.intersects(line2, &crossing) != QLineF::BoundedIntersection) {
        return false;
    }
    // The crossing is computed in floating point and can miss an end by a rounding error, hence
    // the tolerant comparison.
    return !AerivonQmlGlobalState::fuzzyEqual(crossing, xLine1) && !AerivonQmlGlobalState::fuzzyEqual(crossing, yLine1);
}

QString AerivonQmlGlobal::altitudeFrameExtraUnits(AltitudeFrame altFrame)
{
    // Without a default case, compilers can warn when a new frame is not handled.
    // AltitudeFrameNone and numbers outside the enum end in the empty text.
    switch (altFrame) {
    case AltitudeFrameMixed:
        return tr("Mixed");
    case AltitudeFrameRelative:
        return tr("Rel");
    case AltitudeFrameAbsolute:
        return tr("AMSL");
    case AltitudeFrameCalcAboveTerrain:
        return tr("AGLC");
    case AltitudeFrameTerrain:
        return tr("AGL");
    case AltitudeFrameNone:
        break;
    }
    return QString();
}

// Puts the short unit text in brackets after the name, as in "Relative (Rel)" or "Above Terrain
// Calculated (AGLC)"; a mixed frame has no unit to add.
QString AerivonQmlGlobal::altitudeFrameShortDescription(AltitudeFrame altFrame)
{
    switch (altFrame) {
    case AltitudeFrameMixed:
        return tr("Mixed");
    case AltitudeFrameRelative:
        return tr("Relative (%1)").arg(altitudeFrameExtraUnits(altFrame));
    case AltitudeFrameAbsolute:
        return tr("Absolute (%1)").arg(altitudeFrameExtraUnits(altFrame));
    case AltitudeFrameCalcAboveTerrain:
        return tr("Above Terrain Calculated (%1)").arg(altitudeFrameExtraUnits(altFrame));
    case AltitudeFrameTerrain:
        return tr("Above Terrain (%1)").arg(altitudeFrameExtraUnits(altFrame));
    case AltitudeFrameNone:
        break;
    }
    return QString();
}

void AerivonQmlGlobal::showMessageDialog(QObject *owner, const QString &title, const QString &text, int buttons,
                                         const QJSValue &acceptFunction, const QJSValue &closeFunction)
{
    // The request is only passed on: the two callbacks are not called here, and nothing is
    // reported back to the caller.
    emit showMessageDialogRequested(owner, title, text, buttons, acceptFunction, closeFunction);
}

void AerivonQmlGlobal::copyToClipboard(const QString &text)
{
    if (QClipboard *const clipboard = QGuiApplication::clipboard()) {
        clipboard->setText(text);
    }
}

QObject *AerivonQmlGlobal::videoManager()
{
    // Looked up by an enum key and returned as a plain QObject, as is the joystick manager, so
    // this code needs neither class's header.
    return MOXSubsystemObjects::instance(MOXSubsystemObjects::Object::VideoManager);
}

QObject *AerivonQmlGlobal::adsbVehicleManager()
{
    return ADSBVehicleManager::instance();
}

QObject *AerivonQmlGlobal::joystickManager()
{
    return MOXSubsystemObjects::instance(MOXSubsystemObjects::Object::JoystickManager);
}
