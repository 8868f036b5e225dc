#include "PX4FirmwareUpgradeThread.h"

#include "FirmwareImage.h"

#include <QtCore/QThread>
#include <QtCore/QTimer>

MOX_LOGGING_CATEGORY(FirmwareUpgradeThreadLog, "Vehicle.VehicleSetup.PX4FirmwareUpgradeThread")
MOX_LOGGING_CATEGORY(FirmwareUpgradeThreadVerboseLog, "Vehicle.VehicleSetup.PX4FirmwareUpgradeThread.Verbose")

// ---------------------------------------------------------------------------------------------
// Worker (runs on the flasher's thread)

PX4FirmwareUpgradeThreadWorker::PX4FirmwareUpgradeThreadWorker(PX4FirmwareUpgradeThreadController *controller,
                                                               SerialPortManager::PortProvider portProvider,
                                                               Bootloader::CancelFlag cancelFlag)
    : _controller(controller)
    , _portProvider(portProvider ? std::move(portProvider)
                                 : SerialPortManager::PortProvider(&SerialPortManager::enumeratePlatformPorts))
    , _cancelFlag(std::move(cancelFlag))
{
}

PX4FirmwareUpgradeThreadWorker::~PX4FirmwareUpgradeThreadWorker()
{
    // An attempt still open when the page goes: the board is left in its bootloader and the
    // port released.
    if (_bootloader) {
        _bootloader->close();
        delete _bootloader;
        _bootloader = nullptr;
    }
}

bool PX4FirmwareUpgradeThreadWorker::descriptionIsBootloader(const QString &description)
{
    return description.contains(QStringLiteral("BL")) || description.contains(QStringLiteral("bootloader"), Qt::CaseInsensitive);
}

QVariantMap PX4FirmwareUpgradeThreadWorker::portEntry(const SerialPortManager::Port &port)
{
    const bool recognized = port.boardClass != MOXSerialPortInfo::Unknown;
    QString displayName = port.portName;
    if (!port.description.isEmpty()) {
        displayName += QStringLiteral(" — ") + port.description;
    }
    if (recognized && !port.boardName.isEmpty()) {
        displayName += QStringLiteral(" [") + port.boardName + QStringLiteral("]");
    }
    return QVariantMap{
        {QStringLiteral("systemLocation"), port.systemLocation},
        {QStringLiteral("portName"), port.portName},
        {QStringLiteral("description"), port.description},
        {QStringLiteral("manufacturer"), QString()},
        {QStringLiteral("boardType"), static_cast<int>(port.boardClass)},
        {QStringLiteral("boardName"), recognized ? port.boardName : QString()},
        {QStringLiteral("recognized"), recognized},
        {QStringLiteral("displayName"), displayName},
    };
}

void PX4FirmwareUpgradeThreadWorker::_init()
{
    _timer = new QTimer(this);
    _timer->setSingleShot(true);
    _timer->setInterval(searchIntervalMs);
    connect(_timer, &QTimer::timeout, this, &PX4FirmwareUpgradeThreadWorker::_findBoardOnce);
}

void PX4FirmwareUpgradeThreadWorker::_restartTimer()
{
    if (_timer) {
        _timer->start();
    }
}

void PX4FirmwareUpgradeThreadWorker::_startFindBoardLoop()
{
    _boardPresent = false;
    _firstAttempt = true;
    _targetPort.clear();
    _targetSerialNumber.clear();
    _foundOnce = false;
    _portsAtTargetTime.clear();
    _findBoardOnce();
}

void PX4FirmwareUpgradeThreadWorker::_setTargetPort(const QString &systemLocation)
{
    qCDebug(FirmwareUpgradeThreadLog) << "_setTargetPort" << systemLocation;
    _targetPort = systemLocation;
    _targetSerialNumber.clear();
    _foundOnce = false;
    _boardPresent = false;
    _portsAtTargetTime.clear();

    bool targetListed = false;
    bool targetInBootloader = false;
    for (const SerialPortManager::Port &port : _portProvider()) {
        if (port.systemLocation == systemLocation) {
            targetListed = true;
            _targetSerialNumber = port.stableId;
            targetInBootloader = port.isBootloader || descriptionIsBootloader(port.description);
        } else {
            _portsAtTargetTime.insert(port.systemLocation);
        }
    }
    _firstAttempt = targetListed && !targetInBootloader;
}

void PX4FirmwareUpgradeThreadWorker::_findBoardOnce()
{
    qCDebug(FirmwareUpgradeThreadVerboseLog) << "_findBoardOnce";
    const QList<SerialPortManager::Port> ports = _portProvider();

    QVariantList list;
    list.reserve(ports.size());
    for (const SerialPortManager::Port &port : ports) {
        list.append(portEntry(port));
    }
    emit portsAvailable(list);

    if (_targetPort.isEmpty()) {
        _restartTimer();
        return;
    }

    const SerialPortManager::Port *match = nullptr;
    for (const SerialPortManager::Port &port : ports) {
        qCDebug(FirmwareUpgradeThreadVerboseLog) << "Serial Port --------------";
        qCDebug(FirmwareUpgradeThreadVerboseLog) << "\tport name:" << port.portName;
        qCDebug(FirmwareUpgradeThreadVerboseLog) << "\tdescription:" << port.description;
        qCDebug(FirmwareUpgradeThreadVerboseLog) << "\tsystem location:" << port.systemLocation;
        const bool flashable = port.boardClass == MOXSerialPortInfo::Pixhawk || port.boardClass == MOXSerialPortInfo::SiKRadio;
        if (port.systemLocation == _targetPort
            || (!_targetSerialNumber.isEmpty() && !port.stableId.isEmpty() && port.stableId == _targetSerialNumber)
            || (_foundOnce && !_boardPresent && flashable && !_portsAtTargetTime.contains(port.systemLocation))) {
            match = &port;
            break;
        }
    }

    if (!match) {
        if (_boardPresent) {
            _boardPresent = false;
            qCDebug(FirmwareUpgradeThreadLog) << "Target port gone";
            emit boardGone();
        }
        _firstAttempt = false;
        _restartTimer();
        return;
    }

    if (_boardPresent) {
        _firstAttempt = false;
        _restartTimer();
        return;
    }

    _boardPresent = true;
    _foundOnce = true;
    _foundBoardPortInfo = *match;
    if (_targetSerialNumber.isEmpty() && !match->stableId.isEmpty()) {
        _targetSerialNumber = match->stableId;
    }
    const int boardType = static_cast<int>(match->boardClass);
    const QString boardName = match->boardClass == MOXSerialPortInfo::Unknown ? QString() : match->boardName;
    emit foundBoard(_firstAttempt, _foundBoardPortInfo, boardType, boardName);

    if (_firstAttempt) {
        // Running its normal firmware: the user unplugs it and plugs it back in.
        _firstAttempt = false;
        _restartTimer();
        return;
    }

    _bootloader = new Bootloader(boardType == MOXSerialPortInfo::SiKRadio, this);
    _bootloader->setCancelFlag(_cancelFlag);
    connect(_bootloader, &Bootloader::updateProgress, this, &PX4FirmwareUpgradeThreadWorker::updateProgress);

    uint32_t bootloaderVersion = 0, boardId = 0, flashSize = 0;
    if (_bootloader->open(_foundBoardPortInfo.systemLocation)
        && _bootloader->getBoardInfo(bootloaderVersion, boardId, flashSize)) {
        emit foundBoardInfo(static_cast<int>(bootloaderVersion), static_cast<int>(boardId), static_cast<int>(flashSize));
    } else if (!_cancelRequested()) {
        emit error(_bootloader->errorString());
    }
    // The search pauses while the client exists, until a flash or a cancel ends it.
}

void PX4FirmwareUpgradeThreadWorker::_flash()
{
    qCDebug(FirmwareUpgradeThreadLog) << "PX4FirmwareUpgradeThreadWorker::_flash";
    const FirmwareImage *image = _controller->image();
    if (!_bootloader || !image) {
        qCDebug(FirmwareUpgradeThreadLog) << "_flash: bootloader gone, aborting";
        _resetSearch();
        return;
    }

    if (_foundBoardPortInfo.boardClass == MOXSerialPortInfo::SiKRadio && !_bootloader->inBootloaderMode()) {
        if (!_bootloader->switchRadioToBootloader()) {
            if (!_cancelRequested()) {
                emit error(_bootloader->errorString());
            }
            _resetSearch();
            return;
        }
    }

    // Nothing is erased for an image that would program nothing.
    if (image->imageByteCount() == 0 || (!image->isBinaryImage() && image->blockCount() == 0)) {
        emit error(tr("The firmware image holds no bytes to program"));
        _closeClient();
        _resetSearch();
        return;
    }

    if (!_erase()) {
        return;
    }

    emit status(tr("Programming new version..."));
    if (!_bootloader->programImage(image)) {
        qCDebug(FirmwareUpgradeThreadLog) << "Program failed:" << _bootloader->errorString();
    } else {
        qCDebug(FirmwareUpgradeThreadLog) << "Program complete";
        emit status(tr("Verifying program..."));
        if (!_bootloader->verifyImage(image)) {
            qCDebug(FirmwareUpgradeThreadLog) << "Verify failed:" << _bootloader->errorString();
        } else {
            qCDebug(FirmwareUpgradeThreadLog) << "Verify complete";
            _flashErased = false;
            emit status(tr("Rebooting board"));
            _closeClient();
            emit flashComplete();
            _resetSearch();
            return;
        }
    }

    if (!_cancelRequested()) {
        emit error(_bootloader->errorString());
    }
    _closeClient();
    _resetSearch();
}

bool PX4FirmwareUpgradeThreadWorker::_erase()
{
    qCDebug(FirmwareUpgradeThreadLog) << "PX4FirmwareUpgradeThreadWorker::_erase";
    emit eraseStarted();
    emit status(tr("Erasing previous program..."));
    _flashErased = true;
    if (_bootloader->eraseFlash()) {
        qCDebug(FirmwareUpgradeThreadLog) << "Erase complete";
        emit status(tr("Erase complete"));
        emit eraseComplete();
        return true;
    }
    qCDebug(FirmwareUpgradeThreadLog) << "Erase failed:" << _bootloader->errorString();
    if (!_cancelRequested()) {
        emit error(_bootloader->errorString());
    }
    _closeClient();
    _resetSearch();
    return false;
}

void PX4FirmwareUpgradeThreadWorker::_closeClient()
{
    if (!_bootloader) {
        return;
    }
    if (_flashErased) {
        qCDebug(FirmwareUpgradeThreadLog) << "Board left in its bootloader: its flash was erased and holds no verified image";
        emit status(tr("The board stays in its bootloader: its flash was erased and holds no verified firmware. Flash it again."));
    } else {
        _bootloader->reboot();
    }
    _flashErased = false;
    _bootloader->close();
    _bootloader->deleteLater();
    _bootloader = nullptr;
}

void PX4FirmwareUpgradeThreadWorker::_resetSearch()
{
    _targetPort.clear();
    _targetSerialNumber.clear();
    _foundOnce = false;
    _portsAtTargetTime.clear();
    _boardPresent = false;
    if (_timer && !_timer->isActive()) {
        _timer->start();
    }
}

void PX4FirmwareUpgradeThreadWorker::_cancel()
{
    qCDebug(FirmwareUpgradeThreadLog) << "_cancel";
    _targetPort.clear();
    _targetSerialNumber.clear();
    _foundOnce = false;
    _portsAtTargetTime.clear();
    _boardPresent = false;
    _closeClient();
    // The request this flag carried has now been served.
    if (_cancelFlag) {
        _cancelFlag->store(false);
    }
    if (_timer && !_timer->isActive()) {
        _timer->start();
    }
}

// ---------------------------------------------------------------------------------------------
// Thread controller (GUI thread)

PX4FirmwareUpgradeThreadController::PX4FirmwareUpgradeThreadController(QObject *parent,
                                                                       SerialPortManager::PortProvider portProvider)
    : QObject(parent)
    , _cancelFlag(std::make_shared<std::atomic<bool>>(false))
{
    qRegisterMetaType<SerialPortManager::Port>("SerialPortManager::Port");
    _worker = new PX4FirmwareUpgradeThreadWorker(this, std::move(portProvider), _cancelFlag);
    _workerThread = new QThread(this);
    _workerThread->setObjectName(QStringLiteral("FirmwareUpgrade"));
    _worker->moveToThread(_workerThread);
    connect(_workerThread, &QThread::finished, _worker, &QObject::deleteLater);

    using W = PX4FirmwareUpgradeThreadWorker;
    using C = PX4FirmwareUpgradeThreadController;
    connect(_worker, &W::updateProgress, this, &C::updateProgress);
    connect(_worker, &W::foundBoard, this, &C::foundBoard);
    connect(_worker, &W::noBoardFound, this, &C::noBoardFound);
    connect(_worker, &W::boardGone, this, &C::boardGone);
    connect(_worker, &W::foundBoardInfo, this, &C::foundBoardInfo);
    connect(_worker, &W::error, this, &C::error);
    connect(_worker, &W::status, this, &C::status);
    connect(_worker, &W::eraseStarted, this, &C::eraseStarted);
    connect(_worker, &W::eraseComplete, this, &C::eraseComplete);
    connect(_worker, &W::flashComplete, this, &C::flashComplete);
    connect(_worker, &W::portsAvailable, this, &C::portsAvailable);

    connect(this, &C::_initThreadWorker, _worker, &W::_init);
    connect(this, &C::_startFindBoardLoopOnThread, _worker, &W::_startFindBoardLoop);
    connect(this, &C::_flashOnThread, _worker, &W::_flash);
    connect(this, &C::_cancel, _worker, &W::_cancel);
    connect(this, &C::_setTargetPortOnThread, _worker, &W::_setTargetPort);

    _workerThread->start(QThread::InheritPriority);
    emit _initThreadWorker();
}

PX4FirmwareUpgradeThreadController::~PX4FirmwareUpgradeThreadController()
{
    // A flash in progress gives up at its next step instead of holding the GUI thread here
    // until it has run to its end; the worker then goes with its thread's last events.
    _cancelFlag->store(true);
    _workerThread->quit();
    _workerThread->wait();
    delete _workerThread;
}

void PX4FirmwareUpgradeThreadController::startFindBoardLoop()
{
    qCDebug(FirmwareUpgradeThreadLog) << "PX4FirmwareUpgradeThreadController::findBoard";
    emit _startFindBoardLoopOnThread();
}

void PX4FirmwareUpgradeThreadController::setTargetPort(const QString &systemLocation)
{
    emit _setTargetPortOnThread(systemLocation);
}

void PX4FirmwareUpgradeThreadController::flash(const FirmwareImage *image)
{
    _image = image;
    emit _flashOnThread();
}

void PX4FirmwareUpgradeThreadController::cancel()
{
    qCDebug(FirmwareUpgradeThreadLog) << "PX4FirmwareUpgradeThreadController::cancel";
    _cancelFlag->store(true);
    emit _cancel();
}
