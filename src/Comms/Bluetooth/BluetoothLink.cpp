/*
 * Keeps a Bluetooth link's public side on its own thread and hands the radio work to a worker in a
 * separate QThread. The constructor picks the worker from the configuration's mode and wires the
 * signals; the thread starts at the first _connect() that has the permission. Requests reach the
 * worker as queued calls, and its queued signals set _connected and feed the LinkInterface
 * signals. A true result from _connect() therefore means that the request was queued, not that the
 * device answered.
 */
#include "BluetoothLink.h"
#include "BluetoothBleWorker.h"
#include "BluetoothClassicWorker.h"
#include "BluetoothPermission.h"

#include <QtCore/QThread>

MOX_LOGGING_CATEGORY(BluetoothLinkLog, "Comms.Bluetooth.BluetoothLink")

BluetoothLink::BluetoothLink(const SharedLinkConfigurationPtr &config, QObject *parent)
    : LinkInterface(config, parent)
    , _bluetoothConfig(qobject_cast<BluetoothConfiguration *>(config.get()))
{
    if (!_bluetoothConfig) {
        qCCritical(BluetoothLinkLog) << "Invalid BluetoothConfiguration";
        // _worker and _workerThread stay null, which _connect(), disconnect() and the destructor
        // test for.
        return;
    }
    _workerThread = new QThread(this);
    const bool lowEnergy = _bluetoothConfig->mode() == BluetoothConfiguration::ModeLowEnergy;
    if (lowEnergy) {
        _worker = new BluetoothBleWorker(*_bluetoothConfig);
    } else {
        _worker = new BluetoothClassicWorker(*_bluetoothConfig);
    }
    _workerThread->setObjectName((lowEnergy ? QStringLiteral("BLE_%1") : QStringLiteral("Bluetooth_%1")).arg(_bluetoothConfig->name()));
    // The worker gets no parent, because moveToThread() cannot move an object that has one. Its
    // lifetime is tied to the thread through finished and deleteLater instead.
    _worker->moveToThread(_workerThread);

    (void) connect(_workerThread, &QThread::started, _worker, &BluetoothWorker::setupConnection);
    (void) connect(_workerThread, &QThread::finished, _worker, &QObject::deleteLater);
    (void) connect(_worker, &BluetoothWorker::connected, this, &BluetoothLink::_onConnected, Qt::QueuedConnection);
    (void) connect(_worker, &BluetoothWorker::disconnected, this, &BluetoothLink::_onDisconnected, Qt::QueuedConnection);
    (void) connect(_worker, &BluetoothWorker::errorOccurred, this, &BluetoothLink::_onErrorOccurred, Qt::QueuedConnection);
    (void) connect(_worker, &BluetoothWorker::dataReceived, this, &BluetoothLink::_onDataReceived, Qt::QueuedConnection);
    (void) connect(_worker, &BluetoothWorker::dataSent, this, &BluetoothLink::_onDataSent, Qt::QueuedConnection);
    (void) connect(_worker, &BluetoothWorker::rssiUpdated, this, &BluetoothLink::_onRssiUpdated, Qt::QueuedConnection);
    (void) connect(_bluetoothConfig, &BluetoothConfiguration::errorOccurred, this, &BluetoothLink::_onErrorOccurred);
}

BluetoothLink::~BluetoothLink()
{
    if (_workerThread && _workerThread->isRunning() && _connected) {
        QMetaObject::invokeMethod(_worker, "disconnectLink", Qt::QueuedConnection);
    }
    // The workers never block their thread (the radio objects are event driven), so the thread
    // stops on request and is not terminated.
    if (_workerThread && _workerThread->isRunning()) {
        _shutdownWorkerThread(_workerThread, BluetoothLinkLog(), false);
    } else if (_worker) {
        // A thread that never ran emits no finished signal, so the worker must be deleted
        // directly. The QPointer reads null if deleteLater has already removed it.
        delete _worker;
    }
}

bool BluetoothLink::_startWorker()
{
    // Needs a non-null _workerThread, which _connect() checks first. While the thread runs,
    // another connect skips the permission check.
    if (_workerThread->isRunning()) {
        return true;
    }
    // Undetermined fails here just like Denied; this method does not ask the user.
    if (BluetoothPermission::status() != BluetoothPermission::Status::Granted) {
        qCWarning(BluetoothLinkLog) << "Bluetooth Permission Denied";
        _onErrorOccurred(tr("Bluetooth Permission Denied"));
        return false;
    }
    qCDebug(BluetoothLinkLog) << "Bluetooth Permission Granted";
    _workerThread->start(QThread::InheritPriority);
    // isRunning() is already true when start() returns, unless the thread could not be created.
    if (!_workerThread->isRunning()) {
        qCCritical(BluetoothLinkLog) << "Failed to start worker thread";
        _onErrorOccurred(tr("Failed to start Bluetooth worker thread"));
        return false;
    }
    return true;
}

bool BluetoothLink::_connect()
{
    if (!_worker || !_workerThread) {
        return false;
    }
    // Checked here, where the link manager hears the outcome: a denied permission fails the
    // connect instead of leaving a live link that never starts.
    if (!_startWorker()) {
        return false;
    }
    _bluetoothConfig->stopScan();
    _noteConnectRequested();
    // The slot is looked up by name at run time, so renaming it means changing this string too. On
    // a fresh thread, started runs setupConnection before the event loop takes up this call.
    return QMetaObject::invokeMethod(_worker, "connectLink", Qt::QueuedConnection);
}

void BluetoothLink::disconnect()
{
    if (!_worker) {
        return;
    }
    _noteDisconnectRequested();
    if (_workerThread && _workerThread->isRunning()) {
        (void) QMetaObject::invokeMethod(_worker, "disconnectLink", Qt::QueuedConnection);
    } else {
        // A stopped thread would not handle a queued call, so the disconnected state is reported
        // directly.
        _onDisconnected();
    }
}

void BluetoothLink::_writeBytes(const QByteArray &bytes)
{
    if (_worker) {
        (void) QMetaObject::invokeMethod(_worker, "writeData", Qt::QueuedConnection, Q_ARG(QByteArray, bytes));
    }
}

void BluetoothLink::_onConnected()
{
    // Set before the notification, so that code reacting to it already sees isConnected() as true.
    _connected = true;
    _transportConnected(BluetoothLinkLog());
}

void BluetoothLink::_onDisconnected()
{
    _connected = false;
    _transportDisconnected();
}

void BluetoothLink::_onErrorOccurred(const QString &errorString)
{
    qCWarning(BluetoothLinkLog) << "Communication error:" << errorString;
    const bool lowEnergy = _bluetoothConfig && _bluetoothConfig->mode() == BluetoothConfiguration::ModeLowEnergy;
    const QString linkType = lowEnergy ? tr("Bluetooth Low Energy") : tr("Bluetooth");
    // The three-value arg() substitutes in one pass, so a link name that itself contains "%2" is
    // not expanded again.
    emit communicationError(tr("%1 Link Error").arg(linkType),
                            tr("Link %1: (Device: %2) %3")
                                .arg(_bluetoothConfig ? _bluetoothConfig->name() : QString(),
                                     _bluetoothConfig ? _bluetoothConfig->deviceName() : QString(), errorString));
}

void BluetoothLink::_onDataReceived(const QByteArray &data)
{
    emit bytesReceived(this, data);
}

void BluetoothLink::_onDataSent(const QByteArray &data)
{
    emit bytesSent(this, data);
}

void BluetoothLink::_onRssiUpdated(short rssi)
{
    if (_bluetoothConfig) {
        _bluetoothConfig->setConnectedRssi(rssi);
    }
}
