#pragma once

// Flashing talks to a serial port with calls that block for up to tens of seconds, so it runs
// on a thread of its own. The thread controller lives on the GUI thread and owns the thread;
// the worker lives on that thread, watches the serial ports every 500 ms, recognises the
// chosen board when it comes back in its bootloader, opens a Bootloader client on it and, on
// request, erases, programs and verifies it. The two sides talk only through queued signals.
//
// The ports come from a port provider (the platform's ports by default), so that a test or an
// emulator can "plug" and "replug" a board.

#include "MOXLoggingCategory.h"
#include "SerialPortManager.h"
#include "Bootloader.h"

#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QVariantList>

class FirmwareImage;
class QThread;
class QTimer;

MOX_DECLARE_LOGGING_CATEGORY(FirmwareUpgradeThreadLog)
MOX_DECLARE_LOGGING_CATEGORY(FirmwareUpgradeThreadVerboseLog)

class PX4FirmwareUpgradeThreadController;

class PX4FirmwareUpgradeThreadWorker : public QObject
{
    Q_OBJECT

public:
    PX4FirmwareUpgradeThreadWorker(PX4FirmwareUpgradeThreadController *controller,
                                   SerialPortManager::PortProvider portProvider, Bootloader::CancelFlag cancelFlag);
    ~PX4FirmwareUpgradeThreadWorker() override;

    /// The port-list entry the worker publishes for one port.
    static QVariantMap portEntry(const SerialPortManager::Port &port);
    /// A description that marks a port in its bootloader ("BL", or "bootloader" in any case).
    static bool descriptionIsBootloader(const QString &description);

    static constexpr int searchIntervalMs = 500;

signals:
    void updateProgress(int curr, int total);
    void foundBoard(bool firstAttempt, const SerialPortManager::Port &portInfo, int type, const QString &boardName);
    void noBoardFound();
    void boardGone();
    void foundBoardInfo(int bootloaderVersion, int boardID, int flashSize);
    void error(const QString &errorString);
    void status(const QString &statusText);
    void eraseStarted();
    void eraseComplete();
    void flashComplete();
    void portsAvailable(const QVariantList &ports);

private slots:
    void _init();
    void _startFindBoardLoop();
    void _flash();
    void _findBoardOnce();
    void _cancel();
    void _setTargetPort(const QString &systemLocation);

private:
    bool _erase();
    void _closeClient();
    void _resetSearch();
    void _restartTimer();
    bool _cancelRequested() const { return _cancelFlag && _cancelFlag->load(); }

    PX4FirmwareUpgradeThreadController *_controller = nullptr;
    SerialPortManager::PortProvider _portProvider;
    Bootloader::CancelFlag _cancelFlag;
    Bootloader *_bootloader = nullptr;
    QTimer *_timer = nullptr;
    QString _targetPort;
    QString _targetSerialNumber;
    // The client's flash was (perhaps partly) erased and does not hold a verified image yet:
    // such a board is left in its bootloader, never started.
    bool _flashErased = false;
    bool _boardPresent = false;
    bool _firstAttempt = false;
    bool _foundOnce = false;
    QSet<QString> _portsAtTargetTime;
    SerialPortManager::Port _foundBoardPortInfo;

    friend class PX4FirmwareUpgradeThreadController;
};

class PX4FirmwareUpgradeThreadController : public QObject
{
    Q_OBJECT

public:
    explicit PX4FirmwareUpgradeThreadController(QObject *parent = nullptr,
                                                SerialPortManager::PortProvider portProvider = {});
    ~PX4FirmwareUpgradeThreadController() override;

    void startFindBoardLoop();
    void setTargetPort(const QString &systemLocation);
    void flash(const FirmwareImage *image);
    const FirmwareImage *image() const { return _image; }
    /// Ends the attempt; a flash in progress gives up at its next step.
    void cancel();

signals:
    void foundBoard(bool firstAttempt, const SerialPortManager::Port &portInfo, int boardType, const QString &boardName);
    void noBoardFound();
    void boardGone();
    void foundBoardInfo(int bootloaderVersion, int boardID, int flashSize);
    void error(const QString &errorString);
    void status(const QString &status);
    void eraseStarted();
    void eraseComplete();
    void flashComplete();
    void updateProgress(int curr, int total);
    void portsAvailable(const QVariantList &ports);

    void _initThreadWorker();
    void _startFindBoardLoopOnThread();
    void _flashOnThread();
    void _cancel();
    void _setTargetPortOnThread(const QString &systemLocation);

private:
    PX4FirmwareUpgradeThreadWorker *_worker = nullptr;
    QThread *_workerThread = nullptr;
    const FirmwareImage *_image = nullptr;
    Bootloader::CancelFlag _cancelFlag;
};
