/*
 * Drives a firmware upgrade from the search for a board to the finished flash, and keeps the lists
 * of firmware the page offers. The thread controller reports board and bootloader through signals;
 * flash() or flashFirmwareUrl() then picks a source, which is downloaded if needed, loaded as a
 * FirmwareImage and handed back to the thread controller. Vehicle links are blocked during an
 * attempt and released when it completes or fails. Independently, two catalogues are fetched at
 * construction and parsed on pool threads, and may arrive before or after the board.
 */
#include "FirmwareUpgradeController.h"

#include "Fact.h"
#include "FirmwareImage.h"
#include "FirmwarePluginManager.h"
#include "FirmwareUpgradeSettings.h"
#include "JsonParsing.h"
#include "LinkManager.h"
#include "MOXCompression.h"
#include "MOXCorePlugin.h"
#include "MOXFileDownload.h"
#include "MOXOptions.h"
#include "MOXStaticTables.h"
#include "MultiVehicleManager.h"
#include "PX4FirmwareUpgradeThread.h"
#include "SettingsManager.h"
#include "Vehicle.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QFile>
#include <QtCore/QFutureWatcher>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QMetaEnum>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>

MOX_LOGGING_CATEGORY(FirmwareUpgradeControllerLog, "Vehicle.VehicleSetup.FirmwareUpgradeController")

namespace {

// Doubles as a filter: parseManifest() looks names up with CustomFirmware as the default and drops
// entries that get it. A build type becomes available by adding it here.
const QHash<QString, FirmwareUpgradeController::FirmwareBuildType_t> &fwControllerManifestBuildTypes()
{
    static const QHash<QString, FirmwareUpgradeController::FirmwareBuildType_t> map = {
        {QStringLiteral("OFFICIAL"), FirmwareUpgradeController::StableFirmware},
        {QStringLiteral("BETA"), FirmwareUpgradeController::BetaFirmware},
        {QStringLiteral("DEV"), FirmwareUpgradeController::DeveloperFirmware},
    };
    return map;
}

// Works like the build type table, with DefaultVehicleFirmware as the mark of a vehicle type that
// is not offered. The names are matched exactly, including their case.
const QHash<QString, FirmwareUpgradeController::FirmwareVehicleType_t> &fwControllerManifestVehicleTypes()
{
    static const QHash<QString, FirmwareUpgradeController::FirmwareVehicleType_t> map = {
        {QStringLiteral("Copter"), FirmwareUpgradeController::CopterFirmware},
        {QStringLiteral("HELICOPTER"), FirmwareUpgradeController::HeliFirmware},
        {QStringLiteral("FIXED_WING"), FirmwareUpgradeController::PlaneFirmware},
        {QStringLiteral("GROUND_ROVER"), FirmwareUpgradeController::RoverFirmware},
        {QStringLiteral("SUBMARINE"), FirmwareUpgradeController::SubFirmware},
    };
    return map;
}

// Lets callers append a relative path directly: "host/fw" and "host/fw/" both give "host/fw/". An
// empty text stays empty, because callers read that as "no server configured".
QString fwControllerWithSlash(QString base)
{
    base = base.trimmed();
    if (!base.isEmpty() && !base.endsWith(QLatin1Char('/'))) {
        base += QLatin1Char('/');
    }
    return base;
}

// Tests the beginning of the name only. Plain http counts as a network address too and is turned
// down later, in _downloadFirmware().
bool fwControllerIsNetworkAddress(const QString &name)
{
    return name.startsWith(QStringLiteral("http"), Qt::CaseInsensitive);
}

FirmwareUpgradeSettings *fwControllerFirmwareSettings()
{
    SettingsManager *settings = SettingsManager::instance();
    return settings ? settings->firmwareUpgradeSettings() : nullptr;
}

// The getter is passed as a member pointer so that all server settings share the same null checks
// and slash handling. A missing settings object, a missing fact and an empty value all give an
// empty string.
QString fwControllerSettingText(SettingsFact *(FirmwareUpgradeSettings::*getter)())
{
    FirmwareUpgradeSettings *settings = fwControllerFirmwareSettings();
    if (!settings) {
        return QString();
    }
    SettingsFact *fact = (settings->*getter)();
    return fact ? fwControllerWithSlash(fact->rawValue().toString()) : QString();
}

// Requires an enum registered with Q_ENUM, since the name comes from the meta-object data.
template<typename E>
const char *fwControllerEnumName(E value)
{
    return QMetaEnum::fromType<E>().valueToKey(value);
}

} // namespace

// This constructor lets the environment add ports; the other one uses the provider it is given as
// it is.
FirmwareUpgradeController::FirmwareUpgradeController(QObject *parent)
    : QObject(parent)
{
    _init(portProviderFromEnvironment());
}

SerialPortManager::PortProvider FirmwareUpgradeController::portProviderFromEnvironment()
{
    // Emulated boards on pseudo-terminals are not listed by the platform: a JSON file named by
    // the environment adds them ([{"systemLocation", "description", "boardType"}]), read anew on
    // every search round so that removing an entry "unplugs" the board.
    const QString extraPortsFile = qEnvironmentVariable("DROVISTATION_FIRMWARE_PORTS_FILE");
    // The empty provider means that no extra ports were asked for.
    if (extraPortsFile.isEmpty()) {
        return {};
    }
    // The file name is captured by value because the provider is called long after this function
    // has returned.
    return [extraPortsFile]() {
        QList<SerialPortManager::Port> ports = SerialPortManager::enumeratePlatformPorts();
        QFile file(extraPortsFile);
        if (!file.open(QIODevice::ReadOnly)) {
            // A file that cannot be read adds nothing, and the real ports are still listed. Text
            // that is not a JSON array has the same effect, as it yields an empty array below.
            return ports;
        }
        const QJsonArray extra = QJsonDocument::fromJson(file.readAll()).array();
        for (const QJsonValue &value : extra) {
            const QJsonObject object = value.toObject();
            SerialPortManager::Port port;
            port.systemLocation = object.value(QStringLiteral("systemLocation")).toString();
            // Takes the part behind the last slash, so /dev/pts/3 is shown as 3.
            port.portName = port.systemLocation.section(QLatin1Char('/'), -1);
            port.description = object.value(QStringLiteral("description")).toString();
            const int boardType = object.value(QStringLiteral("boardType")).toInt(MOXSerialPortInfo::Unknown);
            // The number comes from a file, so its range is checked before the cast; anything
            // outside becomes Unknown, as does an entry without the key.
            port.boardClass = (boardType >= MOXSerialPortInfo::Pixhawk && boardType <= MOXSerialPortInfo::Unknown)
                                  ? static_cast<MOXSerialPortInfo::BoardClass>(boardType)
                                  : MOXSerialPortInfo::Unknown;
            port.boardName = port.boardClass == MOXSerialPortInfo::Unknown ? QString() : MOXSerialPortInfo::boardClassText(port.boardClass);
            port.isBootloader = SerialPortManager::isBootloaderFor(port.boardClass, port.description);
            // An entry without a location could not be opened and is left out.
            if (!port.systemLocation.isEmpty()) {
                ports.append(port);
            }
        }
        return ports;
    };
}

FirmwareUpgradeController::FirmwareUpgradeController(SerialPortManager::PortProvider portProvider, QObject *parent)
    : QObject(parent)
{
    _init(std::move(portProvider));
}

// Shared by both constructors. Settings are looked up first, then the worker is created and
// connected, and the catalogue downloads come last, since their handlers use what is set up
// before.
void FirmwareUpgradeController::_init(SerialPortManager::PortProvider portProvider)
{
    if (MOXCorePlugin *core = MOXCorePlugin::instance()) {
        if (MOXOptions *options = core->options()) {
            _singleFirmwareMode = !options->firmwareUpgradeSingleURL().isEmpty();
        }
    }

    // The facts stay null when there are no settings, so each later use tests them and falls back
    // to a default.
    if (FirmwareUpgradeSettings *settings = fwControllerFirmwareSettings()) {
        _apmChibiOSSetting = settings->apmChibiOS();
        _apmVehicleTypeSetting = settings->apmVehicleType();
    }

    // Being a child would be enough to free it, but the destructor deletes it earlier, at a
    // defined moment. The provider is moved in and must not be used here afterwards.
    _threadController = new PX4FirmwareUpgradeThreadController(this, std::move(portProvider));
    using T = PX4FirmwareUpgradeThreadController;
    connect(_threadController, &T::foundBoard, this, &FirmwareUpgradeController::_foundBoard);
    connect(_threadController, &T::noBoardFound, this, &FirmwareUpgradeController::_noBoardFound);
    connect(_threadController, &T::boardGone, this, &FirmwareUpgradeController::_boardGone);
    connect(_threadController, &T::foundBoardInfo, this, &FirmwareUpgradeController::_foundBoardInfo);
    connect(_threadController, &T::error, this, &FirmwareUpgradeController::_error);
    connect(_threadController, &T::status, this, &FirmwareUpgradeController::_status);
    connect(_threadController, &T::updateProgress, this, &FirmwareUpgradeController::_updateProgress);
    connect(_threadController, &T::eraseStarted, this, &FirmwareUpgradeController::_eraseStarted);
    connect(_threadController, &T::eraseComplete, this, &FirmwareUpgradeController::_eraseComplete);
    connect(_threadController, &T::flashComplete, this, &FirmwareUpgradeController::_flashComplete);
    connect(_threadController, &T::portsAvailable, this, &FirmwareUpgradeController::_portsAvailable);

    // Runs only between the start and the end of an erase and stands in for progress during that
    // phase.
    _eraseTimer = new QTimer(this);
    _eraseTimer->setInterval(eraseTickMs);
    connect(_eraseTimer, &QTimer::timeout, this, &FirmwareUpgradeController::_eraseProgressTick);

    if (_arduPilotSupported()) {
        // Both settings are filters of the firmware list, so a change rebuilds it from the
        // manifest already in memory, without a new download.
        if (_apmChibiOSSetting) {
            connect(_apmChibiOSSetting, &Fact::rawValueChanged, this, &FirmwareUpgradeController::_buildAPMFirmwareNames);
        }
        if (_apmVehicleTypeSetting) {
            connect(_apmVehicleTypeSetting, &Fact::rawValueChanged, this, &FirmwareUpgradeController::_buildAPMFirmwareNames);
        }
    }

    // Started without waiting for a board. Either order works: _applyManifest() and
    // _foundBoardInfo() each build the name list if the other side is already there.
    _determinePX4StableVersion();
    if (_arduPilotSupported()) {
        _downloadArduPilotManifest();
    }
}

FirmwareUpgradeController::~FirmwareUpgradeController()
{
    // Closing the page mid-attempt: the download stops, the worker gives up at its next step
    // (the thread controller goes with this object) and links may connect again.
    if (_firmwareDownload) {
        // Set before cancel(), so that a finished signal raised by the cancelling returns early in
        // _firmwareDownloadComplete() and does not start a flash from a dying object.
        _downloadCancelled = true;
        _firmwareDownload->cancel();
    }
    // The worker is stopped before the scratch folder it may still read from goes.
    delete _threadController;
    _threadController = nullptr;
    _workDir.reset();
    // Comes last, when the worker no longer exists, so that links do not compete with it for the
    // port.
    _endLinkSuspension();
}

// False as well when there is no plug-in manager, which then turns off the manifest download and
// the list building together.
bool FirmwareUpgradeController::_arduPilotSupported() const
{
    FirmwarePluginManager *manager = FirmwarePluginManager::instance();
    return manager && manager->isFirmwareClassSupported(MAV_AUTOPILOT_ARDUPILOTMEGA);
}

// Builds the text under which boardFirmwareUrls() stores an address and flash() finds it. Enum
// values 1, 0 and 2 give "1:0:2". Both sides must go through this function to match.
QString FirmwareUpgradeController::firmwareKey(AutoPilotStackType_t stack, FirmwareBuildType_t build,
                                               FirmwareVehicleType_t vehicle)
{
    return QStringLiteral("%1:%2:%3").arg(int(stack)).arg(int(build)).arg(int(vehicle));
}

// ---------------------------------------------------------------------------------------------
// Properties

void FirmwareUpgradeController::setDownloadingFirmwareList(bool downloading)
{
    if (downloading != _downloadingFirmwareList) {
        _downloadingFirmwareList = downloading;
        emit downloadingFirmwareListChanged(downloading);
    }
}

void FirmwareUpgradeController::setBoardType(const QString &boardType)
{
    // A changed name is announced with boardFound, so listeners of that signal can be called
    // without a new board having appeared.
    if (boardType != _boardTypeName) {
        _boardTypeName = boardType;
        emit boardFound();
    }
}

void FirmwareUpgradeController::setSelectedFirmwareBuildType(FirmwareBuildType_t firmwareType)
{
    _selectedFirmwareBuildType = firmwareType;
    emit selectedFirmwareBuildTypeChanged(firmwareType);
    // The build type is one of the filters of the list. The rebuild follows even when the same
    // type is selected again.
    _buildAPMFirmwareNames();
}

void FirmwareUpgradeController::setApmFirmwareNamesBestIndex(int index)
{
    if (index != _apmFirmwareNamesBestIndex) {
        _apmFirmwareNamesBestIndex = index;
        // Names, addresses and best index share one change signal, since a view has to reread them
        // together.
        emit apmFirmwareNamesChanged();
    }
}

void FirmwareUpgradeController::setAvailablePorts(const QVariantList &ports)
{
    if (ports != _availablePorts) {
        _availablePorts = ports;
        emit availablePortsChanged();
    }
}

// Lists only flight controllers and SiK radios, so positions differ from availablePorts: with a
// Pixhawk, another device and a radio, the radio is at 1 here but at 2 there.
QStringList FirmwareUpgradeController::availableBoardsName() const
{
    QStringList names;
    for (const QVariant &entry : _availablePorts) {
        const QVariantMap port = entry.toMap();
        const int type = port.value(QStringLiteral("boardType")).toInt();
        if (type == MOXSerialPortInfo::Pixhawk || type == MOXSerialPortInfo::SiKRadio) {
            names.append(port.value(QStringLiteral("boardName")).toString());
        }
    }
    return names;
}

// ---------------------------------------------------------------------------------------------
// The attempt

void FirmwareUpgradeController::startBoardSearch()
{
    if (LinkManager *links = LinkManager::instance()) {
        // The flag pairs each block with one unblock. Starting a second search while links are
        // still blocked must not block them again.
        if (!_linksSuspended) {
            links->blockConnections(this);
            _linksSuspended = true;
        }
        MultiVehicleManager *vehicles = MultiVehicleManager::instance();
        // With an active vehicle the existing links are left connected here; without one they are
        // closed so that they do not hold a port the search needs.
        if (!vehicles || !vehicles->activeVehicle()) {
            links->disconnectAllLinks();
        }
    }
    // What an earlier search found must be forgotten before the loop starts, or flash() would take
    // the previous bootloader as still connected.
    _bootloaderFound = false;
    _startFlashWhenBootloaderFound = false;
    _threadController->startFindBoardLoop();
}

// Can be called repeatedly and from several endings of an attempt; once the flag is down it does
// nothing.
void FirmwareUpgradeController::_endLinkSuspension()
{
    if (_linksSuspended) {
        if (LinkManager *links = LinkManager::instance()) {
            links->unblockConnections(this);
        }
        _linksSuspended = false;
    }
}

void FirmwareUpgradeController::flashPort(const QString &systemLocation)
{
    qCDebug(FirmwareUpgradeControllerLog) << "flashPort" << systemLocation;
    // A second attempt from the same page suspends links again until it ends.
    if (!_linksSuspended) {
        if (LinkManager *links = LinkManager::instance()) {
            links->blockConnections(this);
            _linksSuspended = true;
        }
    }
    // As in startBoardSearch(), the bootloader counts as unknown until _foundBoardInfo() reports
    // the one on the chosen port. Unlike there, existing links are not disconnected.
    _bootloaderFound = false;
    _startFlashWhenBootloaderFound = false;
    _threadController->setTargetPort(systemLocation);
}

// Stops whatever is under way, be it erase, download or worker. The flag goes up before the
// download is cancelled, so its finished signal is recognised as the result of cancelling and not
// reported as a failure. Calling it with nothing running does no harm to the state, as a new
// download lowers the flag again.
void FirmwareUpgradeController::cancel()
{
    _eraseTimer->stop();
    _downloadCancelled = true;
    if (_firmwareDownload) {
        _firmwareDownload->cancel();
    }
    _threadController->cancel();
}

void FirmwareUpgradeController::_foundBoard(bool firstAttempt, const SerialPortManager::Port &portInfo, int boardType,
                                            const QString &boardName)
{
    // The port is kept because its description later helps to pick the best manifest entry in
    // _buildAPMFirmwareNames().
    _foundBoardPort = portInfo;
    _foundBoardType = boardType;
    // Falls back from the board name to the port description and then to the port name, so the
    // page has something to show even for an unknown board.
    _boardTypeName = !boardName.isEmpty()             ? boardName
                     : !portInfo.description.isEmpty() ? portInfo.description
                                                        : portInfo.portName;
    qCDebug(FirmwareUpgradeControllerLog) << "Found board" << portInfo.description << "type" << boardType << _boardTypeName;

    _startFlashWhenBootloaderFound = false;
    // A radio has just one kind of firmware on offer, so no selection is needed: the choice is
    // stored here and _foundBoardInfo() goes straight to the confirmation. On the first attempt
    // this is skipped, as the board has to be plugged in again.
    if (boardType == MOXSerialPortInfo::SiKRadio && !firstAttempt) {
        _startFlashWhenBootloaderFound = true;
        _startFlashWhenBootloaderFoundFirmwareIdentity = {SiKRadio, StableFirmware, DefaultVehicleFirmware};
    }
    emit boardFound();
    if (firstAttempt) {
        emit boardNeedsReplug();
    }
}

void FirmwareUpgradeController::_noBoardFound()
{
    emit noBoardFound();
}

void FirmwareUpgradeController::_boardGone()
{
    emit boardGone();
}

// The point at which flashing becomes possible: board id and flash size, which later choose the
// firmware and limit the image, are known from here on.
void FirmwareUpgradeController::_foundBoardInfo(int bootloaderVersion, int boardID, int flashSize)
{
    // Raised before the branches below because flash() would otherwise store the request again
    // instead of carrying it out.
    _bootloaderFound = true;
    _bootloaderVersion = static_cast<uint32_t>(bootloaderVersion);
    _bootloaderBoardID = static_cast<uint32_t>(boardID);
    _bootloaderBoardFlashSize = static_cast<uint32_t>(flashSize);

    _logStatus(tr("Connected to bootloader:"));
    _logStatus(tr("  Version: %1").arg(bootloaderVersion));
    _logStatus(tr("  Board ID: %1").arg(boardID));
    _logStatus(tr("  Flash size: %1").arg(_bootloaderBoardFlashSize));

    if (_startFlashWhenBootloaderFound) {
        // A request made while the bootloader was still unknown is carried out now, without
        // showing the selection dialog.
        const FirmwareIdentifier id = _startFlashWhenBootloaderFoundFirmwareIdentity;
        if (id.autopilotStackType == SiKRadio) {
            // A radio is flashed only once the operator has agreed.
            emit showRadioFlashConfirmDlg();
            return;
        }
        flash(id.autopilotStackType, id.firmwareType, id.firmwareVehicleType);
        return;
    }
    // The list depends on the board id, so it is built before the dialog opens. If the manifest is
    // still on its way, _applyManifest() builds it on arrival.
    if (!_rgManifestFirmwareInfo.isEmpty()) {
        _buildAPMFirmwareNames();
    }
    emit showFirmwareSelectDlg();
}

// Answer to showRadioFlashConfirmDlg. It checks the state again, because the radio may have gone
// or another search may have started while the question was open.
void FirmwareUpgradeController::confirmRadioFlash()
{
    if (!_bootloaderFound || _foundBoardType != MOXSerialPortInfo::SiKRadio) {
        qCWarning(FirmwareUpgradeControllerLog) << "Internal Error: radio flash confirmed without a radio";
        return;
    }
    flash(SiKRadio, StableFirmware, DefaultVehicleFirmware);
}

bool FirmwareUpgradeController::radioFirmwareOnServer() const
{
    // Asks for the same key that flash() will use, so a true here means that flash() finds an
    // address for the radio.
    return _bootloaderFound && boardFirmwareUrls(_bootloaderBoardID).contains(firmwareKey(SiKRadio, StableFirmware, DefaultVehicleFirmware));
}

// Concerns the release list that gives version numbers. The PX4 firmware files come from a
// different setting, which boardFirmwareUrls() reads.
bool FirmwareUpgradeController::px4ReleasesServerConfigured() const
{
    return !fwControllerSettingText(&FirmwareUpgradeSettings::px4ReleasesServer).isEmpty();
}

bool FirmwareUpgradeController::apmFirmwareServerConfigured() const
{
    return !fwControllerSettingText(&FirmwareUpgradeSettings::apmFirmwareServer).isEmpty();
}

// Maps firmware keys to addresses for one board. It contains only radio and PX4 entries; ArduPilot
// addresses come from the manifest and reach flashFirmwareUrl() instead. An unknown board or a
// missing server gives an empty map, which flash() reports as firmware not found.
QHash<QString, QString> FirmwareUpgradeController::boardFirmwareUrls(uint32_t boardId) const
{
    QHash<QString, QString> urls;
    const QString apmServer = fwControllerSettingText(&FirmwareUpgradeSettings::apmFirmwareServer);
    const QString px4Server = fwControllerSettingText(&FirmwareUpgradeSettings::px4FirmwareServer);
    const QString radioKey = firmwareKey(SiKRadio, StableFirmware, DefaultVehicleFirmware);
    // The two radio ids are handled first and return at once, so they are never looked up among
    // the PX4 boards.
    if (boardId == 78) {
        if (!apmServer.isEmpty()) {
            urls.insert(radioKey, apmServer + QStringLiteral("SiK/stable/radio~hm_trp.ihx"));
        }
        return urls;
    }
    if (boardId == 80) {
        if (!apmServer.isEmpty()) {
            urls.insert(radioKey, apmServer + QStringLiteral("SiK/stable/radio~hb1060.ihx"));
        }
        return urls;
    }
    const auto it = MOXStaticTables::px4BoardNames.constFind(static_cast<int>(boardId));
    if (it == MOXStaticTables::px4BoardNames.constEnd() || px4Server.isEmpty()) {
        return urls;
    }
    // Both placeholders are filled in one call. For a board named X the stable file is
    // Firmware/stable/X.px4 under the server, and the developer build is in the folder master.
    const QString pattern = px4Server + QStringLiteral("Firmware/%1/%2.px4");
    urls.insert(firmwareKey(AutoPilotStackPX4, StableFirmware, DefaultVehicleFirmware), pattern.arg(QStringLiteral("stable"), *it));
    urls.insert(firmwareKey(AutoPilotStackPX4, BetaFirmware, DefaultVehicleFirmware), pattern.arg(QStringLiteral("beta"), *it));
    urls.insert(firmwareKey(AutoPilotStackPX4, DeveloperFirmware, DefaultVehicleFirmware), pattern.arg(QStringLiteral("master"), *it));
    return urls;
}

void FirmwareUpgradeController::flash(AutoPilotStackType_t stackType, FirmwareBuildType_t firmwareType,
                                      FirmwareVehicleType_t vehicleType)
{
    qCDebug(FirmwareUpgradeControllerLog) << "FirmwareUpgradeController::flash stackType:firmwareType:vehicleType"
                                          << fwControllerEnumName(stackType) << fwControllerEnumName(firmwareType) << fwControllerEnumName(vehicleType);
    if (!_bootloaderFound) {
        // Remembers the choice until _foundBoardInfo() calls this method again. Since
        // _foundBoard() and a new search clear the request, it lasts only if made after the board
        // was seen and before its bootloader answered.
        _startFlashWhenBootloaderFoundFirmwareIdentity = {stackType, firmwareType, vehicleType};
        _startFlashWhenBootloaderFound = true;
        _firmwareFilename.clear();
        return;
    }

    // Worked out anew for each flash, because board and server settings may have changed since the
    // last one.
    _rgFirmwareUrls = boardFirmwareUrls(_bootloaderBoardID);
    if (firmwareType == CustomFirmware) {
        _firmwareFilename.clear();
        _failAndCancel(tr("Custom firmware selected but no filename given."));
    } else {
        const QString key = firmwareKey(stackType, firmwareType, vehicleType);
        // Also the end for a combination that does not fit the board, such as PX4 firmware
        // requested for a radio id.
        if (_rgFirmwareUrls.isEmpty() || !_rgFirmwareUrls.contains(key)) {
            _failAndCancel(tr("Unable to find specified firmware for board type"));
            return;
        }
        _firmwareFilename = _rgFirmwareUrls.value(key);
    }

    if (_firmwareFilename.isEmpty()) {
        _failAndCancel(tr("No firmware file selected"));
        return;
    }
    _downloadFirmware();
}

// Takes a local path, a file URL or a network address; _downloadFirmware() tells them apart. This
// is the way for manifest entries and for files the operator chose.
void FirmwareUpgradeController::flashFirmwareUrl(const QString &firmwareUrl)
{
    _firmwareFilename = firmwareUrl;
    if (_bootloaderFound) {
        _downloadFirmware();
    } else {
        _startFlashWhenBootloaderFound = true;
    }
}

void FirmwareUpgradeController::flashSingleFirmwareMode(FirmwareBuildType_t firmwareType)
{
    flash(SingleFirmwareMode, firmwareType, DefaultVehicleFirmware);
}

// Compares the whole address and returns the hash of the first match. Empty means that the address
// is not from the manifest or that its entry lists no hash.
QString FirmwareUpgradeController::_expectedSha256For(const QString &url) const
{
    for (const ManifestFirmwareInfo &info : _rgManifestFirmwareInfo) {
        if (info.url == url) {
            return info.sha256;
        }
    }
    return QString();
}

void FirmwareUpgradeController::_downloadFirmware()
{
    // Lowered for the new attempt; a flag left from an earlier cancel would make
    // _firmwareDownloadComplete() ignore this download.
    _downloadCancelled = false;
    QString source = _firmwareFilename;
    if (source.startsWith(QStringLiteral("file:"))) {
        // The loader opens plain paths, so the URL form that file dialogs tend to deliver is
        // converted first.
        source = QUrl(source).toLocalFile();
    }
    // Each attempt has its own scratch folder for the downloaded and decompressed files; it
    // goes when the attempt ends.
    _workDir = std::make_unique<QTemporaryDir>();
    // Local files need the folder too, because a JSON image is decompressed into it.
    if (!_workDir->isValid()) {
        _failAndCancel(tr("Unable to create a temporary folder: %1").arg(_workDir->errorString()));
        return;
    }
    if (!fwControllerIsNetworkAddress(source)) {
        // A chosen file is read where it is: no copy, and its name is taken as it is.
        _logStatus(tr("Using firmware file %1").arg(source));
        _loadAndFlash(source);
        return;
    }
    if (fwControllerIsNetworkAddress(source)) {
        // Firmware is code for the vehicle: it only comes over an authenticated connection.
        if (!source.startsWith(QStringLiteral("https:"), Qt::CaseInsensitive)) {
            _failAndCancel(tr("Firmware downloads must use https: %1").arg(source));
            return;
        }
        _logStatus(tr("Downloading firmware from %1").arg(source));
    }

    auto *download = new MOXFileDownload(this);
    _firmwareDownload = download;
    // The name has to survive the download, since FirmwareImage chooses its loader by suffix. The
    // replacement name has none and would be refused there as an unsupported format.
    QString downloadName = QUrl(source).fileName();
    if (downloadName.isEmpty()) {
        downloadName = QStringLiteral("firmware");
    }
    download->setOutputPath(_workDir->filePath(downloadName));
    // Looked up with the text exactly as it was selected, which is how the manifest stores it.
    const QString expectedHash = _expectedSha256For(_firmwareFilename);
    if (!expectedHash.isEmpty()) {
        download->setExpectedHash(expectedHash);
    }
    // The download object frees itself after finishing. Deletion waits for the event loop, so the
    // handler connected next still runs with a living sender.
    connect(download, &MOXFileDownload::finished, download, &QObject::deleteLater);
    connect(download, &MOXFileDownload::finished, this, &FirmwareUpgradeController::_firmwareDownloadComplete);
    connect(download, &MOXFileDownload::downloadProgress, this, &FirmwareUpgradeController::_firmwareDownloadProgress);
    // When the start is refused, the cleanup that otherwise follows the finished signal is done
    // here: delete the object, forget the pointer and end the attempt.
    if (!download->start(source)) {
        const QString reason = download->errorString();
        download->deleteLater();
        _firmwareDownload = nullptr;
        _failAndCancel(reason.isEmpty() ? tr("Firmware download failed") : reason);
    }
}

void FirmwareUpgradeController::_firmwareDownloadProgress(qlonglong curr, qlonglong total)
{
    // Without a known total there is no fraction to show, and the bar keeps its value. 250 of 1000
    // bytes give 0.25.
    if (total > 0) {
        _setProgress(static_cast<double>(curr) / static_cast<double>(total));
    }
}

void FirmwareUpgradeController::_firmwareDownloadComplete(bool success, const QString &localFile, const QString &errorMsg)
{
    // Forgotten first on every path, because the object is about to delete itself and cancel()
    // would otherwise call into it.
    _firmwareDownload = nullptr;
    // Whoever cancelled has dealt with the rest of the attempt, so neither a failure nor an image
    // is passed on.
    if (_downloadCancelled) {
        return;
    }
    if (!success) {
        // A failure without a reason still ends the attempt: links resume, the page stops waiting.
        _failAndCancel(errorMsg.isEmpty() ? tr("Firmware download failed") : errorMsg);
        return;
    }
    if (fwControllerIsNetworkAddress(_firmwareFilename)) {
        _logStatus(tr("Download complete"));
    }
    _loadAndFlash(localFile);
}

// Common end of both sources, a local file and a finished download. From here on the attempt
// belongs to the worker, which answers with the erase, progress, error and flash signals.
void FirmwareUpgradeController::_loadAndFlash(const QString &localFile)
{
    // A download takes time, and a search started meanwhile has lowered the flag.
    if (!_bootloaderFound) {
        _failAndCancel(tr("Bootloader not found"));
        return;
    }
    // Releases the image of the previous attempt, which was kept until now because
    // _flashComplete() reads its metadata.
    delete _image;
    _image = nullptr;
    auto *image = new FirmwareImage(this);
    if (_workDir && _workDir->isValid()) {
        // Puts the decompressed image into the scratch folder, so nothing is written beside a file
        // the operator chose.
        image->setWorkFolder(_workDir->path());
    }
    // Must precede loadFromFile(), which compares sizes while loading. A flash size of 0 means
    // that no limit applies.
    image->setMaxImageSize(_bootloaderBoardFlashSize);
    // Connected before loading, since the loader reports the reason of a failure through this
    // signal and returns only false.
    connect(image, &FirmwareImage::statusMessage, this, &FirmwareUpgradeController::_status);
    connect(image, &FirmwareImage::errorMessage, this, &FirmwareUpgradeController::_error);
    if (!image->loadFromFile(localFile, _bootloaderBoardID)) {
        delete image;
        _failAndCancel(tr("Image load failed"));
        return;
    }
    if (_bootloaderBoardFlashSize != 0 && image->imageByteCount() > _bootloaderBoardFlashSize) {
        const uint32_t imageSize = image->imageByteCount();
        delete image;
        _failAndCancel(tr("Image size of %1 is too large for board flash size %2")
                           .arg(imageSize)
                           .arg(_bootloaderBoardFlashSize));
        return;
    }
    // Stored before the worker starts, as _flashComplete() needs it. The scratch folder has to
    // stay as well, because the path inside the image may point into it.
    _image = image;
    _threadController->flash(image);
}

void FirmwareUpgradeController::_error(const QString &errorString)
{
    // An error from the worker ends the whole attempt, not just the current step.
    _failAndCancel(tr("Error: %1").arg(errorString));
}

void FirmwareUpgradeController::_status(const QString &statusString)
{
    _logStatus(statusString);
}

// Reached only after a successful flash, which makes it the right place to replace the cached
// metadata. Links are released last, after listeners have heard of the completion and the scratch
// files are gone.
void FirmwareUpgradeController::_flashComplete()
{
    _eraseTimer->stop();
    // The metadata describes the firmware now on the board.
    if (_image) {
        _image->cacheMetaData();
    }
    _logStatus(tr("Upgrade complete"), true);
    _workDir.reset();
    emit flashComplete();
    _endLinkSuspension();
}

void FirmwareUpgradeController::_updateProgress(int curr, int total)
{
    if (total > 0) {
        _setProgress(static_cast<double>(curr) / static_cast<double>(total));
    }
}

void FirmwareUpgradeController::_eraseStarted()
{
    // Restarted for each erase; otherwise a second attempt would begin with the bar where the
    // first one stopped.
    _eraseTickCount = 0;
    _eraseTimer->start();
    emit eraseStarted();
}

void FirmwareUpgradeController::_eraseComplete()
{
    _eraseTimer->stop();
}

void FirmwareUpgradeController::_eraseProgressTick()
{
    ++_eraseTickCount;
    // An estimate by the clock, not a measurement: elapsed ticks times their length, divided by
    // the assumed duration. When half of that time has passed the value is 0.5.
    _setProgress(static_cast<double>(_eraseTickCount * eraseTickMs) / assumedEraseMs);
}

void FirmwareUpgradeController::_portsAvailable(const QVariantList &ports)
{
    // Announced on every report, even if the list is the same, unlike in setAvailablePorts().
    _availablePorts = ports;
    emit availablePortsChanged();
}

void FirmwareUpgradeController::_setProgress(double value)
{
    // The progress bar object is optional. The signal is sent in either case, so a page can use
    // one or the other.
    if (_progressBar) {
        _progressBar->setProperty("value", value);
    }
    emit progressChanged(value);
}

// One message goes three ways: to the debug log and the signal as plain text, to the log view
// escaped and, if critical, in bold. A receiver of statusLogAppended that shows rich text has to
// escape it on its own.
void FirmwareUpgradeController::_logStatus(const QString &text, bool critical)
{
    // The log is rich text; what is logged comes in part from outside (file names, port
    // descriptions, device answers), so it is shown as the characters it is.
    const QString escaped = text.toHtmlEscaped();
    const QString line = critical ? QStringLiteral("<b>%1</b>").arg(escaped) : escaped;
    qCDebug(FirmwareUpgradeControllerLog).noquote() << text;
    if (_statusLog) {
        // Called by name, so the log object can be any item with an invokable append method that
        // takes a string.
        QMetaObject::invokeMethod(_statusLog, "append", Q_ARG(QString, line));
    }
    emit statusLogAppended(text);
}

// The single way out for a failed attempt: log the reason, tell the page, stop the work, drop the
// scratch folder and release the links. Callers return right after it, since what they were
// working on is gone. cancel() comes before the folder is removed so that a running download is
// told to stop first.
void FirmwareUpgradeController::_failAndCancel(const QString &message)
{
    _logStatus(message);
    _logStatus(tr("Upgrade cancelled"), true);
    emit error();
    cancel();
    _workDir.reset();
    _endLinkSuspension();
}

// ---------------------------------------------------------------------------------------------
// Catalogues

void FirmwareUpgradeController::_determinePX4StableVersion()
{
    const QString server = fwControllerSettingText(&FirmwareUpgradeSettings::px4ReleasesServer);
    // Without a server the version texts stay as they are, and the rest of the controller works as
    // usual.
    if (server.isEmpty()) {
        qCDebug(FirmwareUpgradeControllerLog) << "PX4 release list server not configured";
        return;
    }
    auto *download = new MOXFileDownload(this);
    connect(download, &MOXFileDownload::finished, download, &QObject::deleteLater);
    connect(download, &MOXFileDownload::finished, this, &FirmwareUpgradeController::_px4ReleasesGithubDownloadComplete);
    // Can be joined directly because the setting text always ends with a slash when it is not
    // empty.
    if (!download->start(server + QStringLiteral("repos/PX4/Firmware/releases"))) {
        qCWarning(FirmwareUpgradeControllerLog) << "PX4 releases github download did not start:" << download->errorString();
        download->deleteLater();
    }
}

// Takes the first release of each kind in list order: for beta A, stable B, beta C, stable D it
// returns B and A. An output for which the list has no release keeps the value the caller passed
// in.
bool FirmwareUpgradeController::parsePx4Releases(const QByteArray &bytes, QString &stable, QString &beta, QString &errorString)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
    if (doc.isNull()) {
        errorString = parseError.errorString();
        return false;
    }
    if (!doc.isArray()) {
        errorString = QStringLiteral("px4 releases json document is not an array");
        return false;
    }
    bool foundStable = false;
    bool foundBeta = false;
    for (const QJsonValue &value : doc.array()) {
        const QJsonObject release = value.toObject();
        const bool prerelease = release.value(QStringLiteral("prerelease")).toBool(false);
        if (!foundStable && !prerelease) {
            stable = release.value(QStringLiteral("name")).toString();
            foundStable = true;
        } else if (!foundBeta && prerelease) {
            beta = release.value(QStringLiteral("name")).toString();
            foundBeta = true;
        }
        // Later entries cannot change the result any more.
        if (foundStable && foundBeta) {
            break;
        }
    }
    return true;
}

namespace {

// Carries the outcome from the pool thread back to the GUI thread, which does the logging and the
// signals.
struct Px4ReleasesReadResult
{
    bool ok = false;
    QString stable;
    QString beta;
    QString errorString;
};

// Runs on a pool thread: only values go in and out.
Px4ReleasesReadResult fwControllerReadPx4Releases(const QString &localFile, const QString &stable, const QString &beta)
{
    Px4ReleasesReadResult result;
    // Starts from the versions known so far, so a list without a beta release returns the old beta
    // and causes no change signal.
    result.stable = stable;
    result.beta = beta;
    QFile file(localFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        result.errorString = QStringLiteral("Unable to open github px4 releases json file %1 %2").arg(localFile, file.errorString());
        return result;
    }
    QString parseError;
    if (!FirmwareUpgradeController::parsePx4Releases(file.readAll(), result.stable, result.beta, parseError)) {
        result.errorString = QStringLiteral("Unable to open px4 releases json document %1 %2").arg(localFile, parseError);
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace

void FirmwareUpgradeController::_px4ReleasesGithubDownloadComplete(bool success, const QString &localFile,
                                                                   const QString &errorMsg)
{
    if (!success) {
        qCWarning(FirmwareUpgradeControllerLog) << "PX4 releases github download failed" << errorMsg;
        return;
    }
    // The list is read and parsed on a pool thread; the watcher is a child of this object, so a
    // page closed meanwhile simply never hears the result.
    auto *watcher = new QFutureWatcher<Px4ReleasesReadResult>(this);
    // Connected before setFuture(), so that a task that finishes at once is still noticed.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher]() {
        const Px4ReleasesReadResult result = watcher->result();
        watcher->deleteLater();
        if (!result.ok) {
            qCWarning(FirmwareUpgradeControllerLog).noquote() << result.errorString;
            return;
        }
        // Compared here on the GUI thread, so the signals report real changes only.
        if (result.stable != _px4StableVersion) {
            _px4StableVersion = result.stable;
            qCDebug(FirmwareUpgradeControllerLog) << "Found px4 stable version" << result.stable;
            emit px4StableVersionChanged(result.stable);
        }
        if (result.beta != _px4BetaVersion) {
            _px4BetaVersion = result.beta;
            qCDebug(FirmwareUpgradeControllerLog) << "Found px4 beta version" << result.beta;
            emit px4BetaVersionChanged(result.beta);
        }
    });
    // The arguments are copied into the task; the worker never reads members of this object.
    watcher->setFuture(QtConcurrent::run(fwControllerReadPx4Releases, localFile, _px4StableVersion, _px4BetaVersion));
}

void FirmwareUpgradeController::_downloadArduPilotManifest()
{
    const QString server = fwControllerSettingText(&FirmwareUpgradeSettings::apmFirmwareServer);
    if (server.isEmpty()) {
        qCDebug(FirmwareUpgradeControllerLog) << "ArduPilot firmware server not configured";
        return;
    }
    // Raised before the start and lowered on each way out: a refused start, a failed download, and
    // both outcomes of _applyManifest(). A new early return has to lower it too, or the page would
    // wait forever.
    setDownloadingFirmwareList(true);
    auto *download = new MOXFileDownload(this);
    connect(download, &MOXFileDownload::finished, download, &QObject::deleteLater);
    connect(download, &MOXFileDownload::finished, this, &FirmwareUpgradeController::_ardupilotManifestDownloadComplete);
    // The manifest is served compressed, hence the request to unpack it.
    download->setAutoDecompress(true);
    if (!download->start(server + QStringLiteral("manifest.json.gz"))) {
        qCWarning(FirmwareUpgradeControllerLog) << "ArduPilot Manifest download did not start:" << download->errorString();
        download->deleteLater();
        setDownloadingFirmwareList(false);
    }
}

// Reads the manifest without touching any object, which is why it can run on a pool thread.
// Entries are appended, so a caller who wants only this manifest passes an empty list. An
// unsuitable entry is skipped, while a document without a firmware array fails as a whole.
bool FirmwareUpgradeController::parseManifest(const QByteArray &bytes, QList<ManifestFirmwareInfo> &entries,
                                              QString &errorString)
{
    QJsonDocument doc;
    if (!JsonParsing::parseJson(bytes, doc, errorString)) {
        return false;
    }
    if (!doc.isObject() || !doc.object().value(QStringLiteral("firmware")).isArray()) {
        errorString = QStringLiteral("manifest has no firmware array");
        return false;
    }
    const QJsonArray firmware = doc.object().value(QStringLiteral("firmware")).toArray();
    entries.reserve(entries.size() + firmware.size());
    for (const QJsonValue &value : firmware) {
        const QJsonObject json = value.toObject();
        const FirmwareVehicleType_t vehicleType =
            fwControllerManifestVehicleTypes().value(json.value(QStringLiteral("mav-type")).toString(), DefaultVehicleFirmware);
        const FirmwareBuildType_t buildType =
            fwControllerManifestBuildTypes().value(json.value(QStringLiteral("mav-firmware-version-type")).toString(), CustomFirmware);
        const QString format = json.value(QStringLiteral("format")).toString();
        const QString platform = json.value(QStringLiteral("platform")).toString();
        // The defaults of the two lookups above serve as "not offered" marks here.
        if (vehicleType == DefaultVehicleFirmware || buildType == CustomFirmware) {
            continue;
        }
        // These are formats that FirmwareImage opens as JSON; other files listed in the manifest
        // could not be loaded that way.
        if (format != QStringLiteral("apj") && format != QStringLiteral("px4")) {
            continue;
        }
        // A helicopter build listed under another vehicle type is dropped, so it does not show up
        // among, say, the plain copter entries.
        if (platform.contains(QStringLiteral("-heli")) && vehicleType != HeliFirmware) {
            continue;
        }
        ManifestFirmwareInfo info;
        info.boardId = static_cast<uint32_t>(json.value(QStringLiteral("board_id")).toInt());
        info.firmwareBuildType = buildType;
        info.vehicleType = vehicleType;
        info.url = json.value(QStringLiteral("url")).toString();
        info.version = json.value(QStringLiteral("mav-firmware-version")).toString();
        // The format decides this flag: "apj" means ChibiOS, and the remaining "px4" means not.
        // _buildAPMFirmwareNames() compares it with the setting.
        info.chibios = format == QStringLiteral("apj");
        info.fmuv2 = platform.contains(QStringLiteral("fmuv2"));
        for (const QJsonValue &name : json.value(QStringLiteral("bootloader_str")).toArray()) {
            info.bootloaderPortNames.append(name.toString());
        }
        const QString brand = json.value(QStringLiteral("brand_name")).toString();
        // Platform steps in for a missing brand: "fmuv3" with version "4.5.0" is listed as "fmuv3
        // - 4.5.0".
        info.friendlyName = QStringLiteral("%1 - %2").arg(brand.isEmpty() ? platform : brand, info.version);
        info.sha256 = json.value(QStringLiteral("sha256")).toString().toLower();
        entries.append(std::move(info));
    }
    return true;
}

// Runs on a pool thread and returns everything by value, including the reason of a failure.
FirmwareUpgradeController::ManifestReadResult FirmwareUpgradeController::readManifestFile(const QString &localFile)
{
    ManifestReadResult result;
    const QByteArray bytes = MOXCompression::readFile(localFile, &result.errorString);
    // Empty bytes alone are not treated as a read error; they go on to the parser, which judges
    // them. Only together with an error text does the reading count as failed.
    if (bytes.isEmpty() && !result.errorString.isEmpty()) {
        return result;
    }
    // Removes a text that the reader may have left, so that a message found later comes from the
    // parser.
    result.errorString.clear();
    result.ok = parseManifest(bytes, result.entries, result.errorString);
    return result;
}

void FirmwareUpgradeController::_ardupilotManifestDownloadComplete(bool success, const QString &localFile,
                                                                   const QString &errorMsg)
{
    if (!success) {
        // Whatever the reason (an empty one included) the list is no longer being fetched.
        qCWarning(FirmwareUpgradeControllerLog) << "ArduPilot Manifest download failed" << errorMsg;
        setDownloadingFirmwareList(false);
        return;
    }
    qCDebug(FirmwareUpgradeControllerLog) << "_ardupilotManifestDownloadFinished" << localFile;
    // A manifest runs to many megabytes: decompressing and parsing it happen on a pool thread and
    // the entries are applied here on the GUI thread. The watcher is a child of this object, so a
    // page closed meanwhile never hears the result.
    auto *watcher = new QFutureWatcher<ManifestReadResult>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher]() {
        const ManifestReadResult result = watcher->result();
        watcher->deleteLater();
        _applyManifest(result);
    });
    // The function is static and gets its own copy of the file name, so the task does not depend
    // on this object staying alive.
    watcher->setFuture(QtConcurrent::run(&FirmwareUpgradeController::readManifestFile, localFile));
}

// The counterpart of readManifestFile() on the GUI thread, the place where the shared entry list
// changes.
void FirmwareUpgradeController::_applyManifest(const ManifestReadResult &result)
{
    if (!result.ok) {
        qCWarning(FirmwareUpgradeControllerLog) << "Json file read failed" << result.errorString;
        setDownloadingFirmwareList(false);
        return;
    }
    _rgManifestFirmwareInfo.append(result.entries);
    // Before the bootloader is known there is no board id to filter by, and _foundBoardInfo()
    // builds the list later.
    if (_bootloaderFound) {
        _buildAPMFirmwareNames();
    }
    // Lowered after the names are built, so a page that reacts to the end of the download finds
    // the list complete.
    setDownloadingFirmwareList(false);
}

void FirmwareUpgradeController::setApmFirmwareNames(const QStringList &names)
{
    if (names != _apmFirmwareNames) {
        _apmFirmwareNames = names;
        emit apmFirmwareNamesChanged();
    }
}

void FirmwareUpgradeController::setApmFirmwareUrls(const QStringList &urls)
{
    if (urls != _apmFirmwareUrls) {
        _apmFirmwareUrls = urls;
        // Uses the signal of the names, because the two lists are read by the same index.
        emit apmFirmwareNamesChanged();
    }
}

// Filters the manifest by build type, ChibiOS, vehicle type and board, and fills two parallel
// lists: the name at an index belongs to the address at the same index. Called when the board, the
// manifest or one of the filters changes.
void FirmwareUpgradeController::_buildAPMFirmwareNames()
{
    if (!_arduPilotSupported()) {
        return;
    }
    // A stored 0 selects ChibiOS, which is also the choice when the setting does not exist.
    const bool chibios = _apmChibiOSSetting ? _apmChibiOSSetting->rawValue().toInt() == 0 : true;
    const auto vehicleType = static_cast<FirmwareVehicleType_t>(
        _apmVehicleTypeSetting ? _apmVehicleTypeSetting->rawValue().toInt() : CopterFirmware);
    // Board 255 searches the entries of board 9, matching the exception FirmwareImage makes when
    // it compares board ids.
    const uint32_t boardId = _bootloaderBoardID == 255 ? 9 : _bootloaderBoardID;
    const QString portDescription = _foundBoardPort.description;
    const bool bootloaderPort = portDescription.endsWith(QStringLiteral("-BL"));
    qCDebug(FirmwareUpgradeControllerLog).noquote()
        << QStringLiteral("_buildAPMFirmwareNames description(%1)").arg(portDescription);

    // The members are rebuilt directly and not through their setters, which would announce
    // half-finished lists; one signal at the end covers all three.
    _apmFirmwareNames.clear();
    _apmFirmwareUrls.clear();
    _apmFirmwareNamesBestIndex = -1;
    for (const ManifestFirmwareInfo &info : std::as_const(_rgManifestFirmwareInfo)) {
        if (info.firmwareBuildType != _selectedFirmwareBuildType || info.chibios != chibios
            || info.vehicleType != vehicleType || info.boardId != boardId) {
            continue;
        }
        // Tests the original id, as the mapped one no longer tells the two boards apart.
        if (info.fmuv2 && _bootloaderBoardID == 255) {
            qCDebug(FirmwareUpgradeControllerLog) << "Skipping fmuv2 manifest entry for fmuv3 board:" << info.friendlyName;
            continue;
        }
        qCDebug(FirmwareUpgradeControllerLog) << "Board id match:" << info.friendlyName;
        if (bootloaderPort && _apmFirmwareNamesBestIndex == -1 && info.bootloaderPortNames.contains(portDescription)) {
            // The size before appending is the index this entry is about to get. The first match
            // wins, because the condition asks for -1.
            _apmFirmwareNamesBestIndex = static_cast<int>(_apmFirmwareNames.size());
            qCDebug(FirmwareUpgradeControllerLog) << "Bootloader best match:" << info.friendlyName;
        }
        _apmFirmwareNames.append(info.friendlyName);
        _apmFirmwareUrls.append(info.url);
    }
    // Without a match the operator has to choose. Two entries become three, headed by a prompt
    // with an empty address in the other list, so the indexes still agree. A single entry gets no
    // prompt and is selected directly by index 0.
    if (_apmFirmwareNamesBestIndex == -1) {
        _apmFirmwareNamesBestIndex = 0;
        if (_apmFirmwareNames.size() > 1) {
            _apmFirmwareNames.prepend(tr("Choose board type"));
            _apmFirmwareUrls.prepend(QString());
        }
    }
    emit apmFirmwareNamesChanged();
}
