#include "MAVLinkStreamConfig.h"

#include <QtCore/QTimer>

MOX_LOGGING_CATEGORY(MAVLinkStreamConfigLog, "MAVLink.MAVLinkStreamConfig")

MAVLinkStreamConfig::MAVLinkStreamConfig(SetMessageIntervalCb callback, QObject *parent)
    : QObject(parent)
    , _setMessageIntervalCb(std::move(callback))
    , _ackTimer(new QTimer(this))
{
    _ackTimer->setSingleShot(true);
    _ackTimer->setInterval(defaultAckTimeoutMs);
    (void) connect(_ackTimer, &QTimer::timeout, this, [this]() {
        qCWarning(MAVLinkStreamConfigLog) << "No acknowledgement of SET_MESSAGE_INTERVAL, going on";
        onSetMessageIntervalAck();
    });
}

MAVLinkStreamConfig::~MAVLinkStreamConfig() = default;

void MAVLinkStreamConfig::setAckTimeoutMs(int milliseconds)
{
    _ackTimer->setInterval(milliseconds);
}

void MAVLinkStreamConfig::requestRates(const DesiredRates &rates)
{
    _nextDesiredRates = rates;
    _nextState = Configuring;
    if (_state == Idle) {
        _state = RestoringDefaults;
        _restoreNextDefault();
    }
}

void MAVLinkStreamConfig::requestDefaults()
{
    _nextState = RestoringDefaults;
    if (_state == Idle) {
        _state = RestoringDefaults;
        _restoreNextDefault();
    }
}

void MAVLinkStreamConfig::onSetMessageIntervalAck()
{
    _ackTimer->stop();
    switch (_state) {
    case RestoringDefaults:
        _restoreNextDefault();
        break;
    case Configuring:
        _setNextState();
        break;
    case Idle:
        break;
    }
}

void MAVLinkStreamConfig::_send(int messageId, int intervalUs)
{
    qCDebug(MAVLinkStreamConfigLog) << "SET_MESSAGE_INTERVAL" << messageId << intervalUs;
    _ackTimer->start();
    if (_setMessageIntervalCb) {
        _setMessageIntervalCb(messageId, intervalUs);
    }
}

void MAVLinkStreamConfig::_restoreNextDefault()
{
    if (!_changedIds.isEmpty()) {
        const int messageId = _changedIds.takeLast();
        _send(messageId, 0);
        return;
    }
    if (_nextState == Configuring) {
        _state = Configuring;
        _desiredRates = _nextDesiredRates;
        _nextDesiredRates.clear();
        _nextState = 0;
        _setNextState();
        return;
    }
    _nextState = 0;
    _state = Idle;
}

void MAVLinkStreamConfig::_setNextState()
{
    if (_nextState != 0) {
        _desiredRates.clear();
        _state = RestoringDefaults;
        _restoreNextDefault();
        return;
    }
    if (_desiredRates.isEmpty()) {
        _state = Idle;
        return;
    }
    const QPair<int, int> rate = _desiredRates.takeLast();
    _changedIds.append(rate.first);
    _send(rate.first, rate.second);
}
