#include "MOXStateMachine.h"

#include "ErrorRecoveryState.h"
#include "FunctionState.h"
#include "MOXFinalState.h"
#include "MOXState.h"
#include "StateHistoryRecorder.h"
#include "StateMachineLogger.h"
#include "StateMachineProfiler.h"

#include <QtCore/QEvent>

MOX_LOGGING_CATEGORY(MOXStateMachineLog, "Utilities.MOXStateMachine")

MOXStateMachine::MOXStateMachine(const QString &machineName, Vehicle *vehicle, QObject *parent)
    : QStateMachine(parent)
    , _vehicle(vehicle)
{
    setObjectName(machineName);

    (void) connect(this, &QStateMachine::started, this, &MOXStateMachine::_onStarted);
    (void) connect(this, &QStateMachine::stopped, this, &MOXStateMachine::_onStopped);
    (void) connect(this, &QState::finished, this, &MOXStateMachine::_onFinished);

    if (qEnvironmentVariableIsSet("MOX_STATEMACHINE_HISTORY")) {
        (void) enableHistoryRecorder();
    }
    if (qEnvironmentVariableIsSet("MOX_STATEMACHINE_PROFILE")) {
        (void) enableProfiler();
    }
    if (qEnvironmentVariableIsSet("MOX_STATEMACHINE_LOG")) {
        (void) enableLogger();
    }
}

MOXStateMachine::~MOXStateMachine() = default;

StateHistoryRecorder *MOXStateMachine::enableHistoryRecorder()
{
    if (!_historyRecorder) {
        _historyRecorder = new StateHistoryRecorder(this, this);
        _historyRecorder->setMaxEntries(1000);
        _historyRecorder->startRecording();
    }
    return _historyRecorder;
}

StateMachineProfiler *MOXStateMachine::enableProfiler()
{
    if (!_profiler) {
        _profiler = new StateMachineProfiler(this, this);
        _profiler->enable();
    }
    return _profiler;
}

StateMachineLogger *MOXStateMachine::enableLogger()
{
    if (!_logger) {
        _logger = new StateMachineLogger(this, this);
        _logger->enable();
    }
    return _logger;
}

void MOXStateMachine::_attachDiagnosticsToStates()
{
    // The users create their states after this base class was constructed; the observers pick
    // up every state that exists when the machine is started.
    if (_historyRecorder) {
        _historyRecorder->attachToStates();
    }
    if (_profiler) {
        _profiler->attachToStates();
    }
    if (_logger) {
        _logger->attachToStates();
    }
}

QString MOXStateMachine::currentStateName() const
{
    const QSet<QAbstractState *> activeStates = configuration();
    if (activeStates.isEmpty()) {
        return QString();
    }
    return (*activeStates.cbegin())->objectName();
}

void MOXStateMachine::start()
{
    if (_inProgress) {
        qCCritical(MOXStateMachineLog) << objectName() << "start() called but already in progress - check signal connections";
        return;
    }

    if ((childMode() == QState::ParallelStates) || initialState()) {
        _attachDiagnosticsToStates();
        if (_profiler) {
            _profiler->prepareRun();
        }
        if (_logger) {
            _logger->prepareRun();
        }
        _inProgress = true;
        QStateMachine::start();
        emit inProgressChanged();
    } else {
        qCCritical(MOXStateMachineLog) << objectName() << "start() called without an initial state";
    }
}

void MOXStateMachine::_setInProgress(bool inProgress)
{
    if (_inProgress != inProgress) {
        _inProgress = inProgress;
        emit inProgressChanged();
    }
}

void MOXStateMachine::_onStarted()
{
    qCDebug(MOXStateMachineLog) << "State machine started:" << objectName();
    if (!_inProgress) {
        qCCritical(MOXStateMachineLog) << objectName() << "started without MOXStateMachine::start() - QStateMachine::start() or setRunning() was used";
        _attachDiagnosticsToStates();
        _setInProgress(true);
    }
}

void MOXStateMachine::_onStopped()
{
    _setInProgress(false);
    qCDebug(MOXStateMachineLog) << "State machine stopped:" << objectName();
    if (_deleteOnStop) {
        deleteLater();
    }
}

void MOXStateMachine::_onFinished()
{
    _setInProgress(false);
    qCDebug(MOXStateMachineLog) << "State machine finished:" << objectName();
    if ((_totalWeight > 0) && (_lastProgress < 1.0f)) {
        _lastProgress = 1.0f;
        emit progressUpdate(1.0f);
    }
}

void MOXStateMachine::onEntry(QEvent *event)
{
    QStateMachine::onEntry(event);
    if (_entryCallback) {
        _entryCallback();
    }
    onEnter();
}

void MOXStateMachine::onExit(QEvent *event)
{
    onLeave();
    if (_exitCallback) {
        _exitCallback();
    }
    QStateMachine::onExit(event);
}

bool MOXStateMachine::event(QEvent *e)
{
    if (_eventHandler && (e->type() >= QEvent::User)) {
        if (_eventHandler(e)) {
            return true;
        }
    }
    return QStateMachine::event(e);
}

void MOXStateMachine::setProgressWeights(const ProgressWeights &weights)
{
    for (QAbstractState *state : std::as_const(_progressStates)) {
        if (state) {
            (void) disconnect(state, &QAbstractState::entered, this, &MOXStateMachine::_onProgressStateEntered);
        }
    }

    _progressStates.clear();
    _progressWeights.clear();
    _totalWeight = 0;

    for (const auto &pair : weights) {
        _progressStates.append(pair.first);
        _progressWeights.append(pair.second);
        _totalWeight += pair.second;
        if (pair.first) {
            (void) connect(pair.first, &QAbstractState::entered, this, &MOXStateMachine::_onProgressStateEntered);
        }
    }

    qCDebug(MOXStateMachineLog) << objectName() << "progress tracking enabled for" << _progressStates.size() << "states, total weight:" << _totalWeight;
}

float MOXStateMachine::_computeProgress() const
{
    if ((_totalWeight <= 0) || (_currentProgressIndex < 0)) {
        return 0.0f;
    }

    int weightBefore = 0;
    const int bound = std::min(static_cast<int>(_progressWeights.size()), _currentProgressIndex);
    for (int i = 0; i < bound; ++i) {
        weightBefore += _progressWeights.at(i);
    }
    const int currentWeight = (_currentProgressIndex < _progressWeights.size()) ? _progressWeights.at(_currentProgressIndex) : 1;

    return (static_cast<float>(weightBefore) + (static_cast<float>(currentWeight) * _subProgress)) / static_cast<float>(_totalWeight);
}

void MOXStateMachine::_emitProgressIfHigher()
{
    const float overall = _computeProgress();
    if (overall > _lastProgress) {
        _lastProgress = overall;
        emit progressUpdate(overall);
    }
}

void MOXStateMachine::setSubProgress(float subProgress)
{
    if (subProgress > 1.0f) {
        subProgress = 1.0f;
    }
    if (!(subProgress > 0.0f)) {
        subProgress = 0.0f;
    }
    _subProgress = subProgress;
    _emitProgressIfHigher();
}

void MOXStateMachine::resetProgress()
{
    _currentProgressIndex = -1;
    _subProgress = 0.0f;
    _lastProgress = 0.0f;
}

void MOXStateMachine::_onProgressStateEntered()
{
    QAbstractState *state = qobject_cast<QAbstractState *>(sender());
    if (!state) {
        return;
    }

    const QString name = state->objectName();
    if (!name.isEmpty()) {
        _stateHistory.append(name);
        while (_stateHistory.size() > _stateHistoryLimit) {
            _stateHistory.removeFirst();
        }
        emit stateHistoryChanged();
        emit currentStateNameChanged();
    }

    const int index = static_cast<int>(_progressStates.indexOf(state));
    if ((index >= 0) && (index != _currentProgressIndex)) {
        _currentProgressIndex = index;
        _subProgress = 0.0f;
        _emitProgressIfHigher();
    }
}

void MOXStateMachine::setTimeoutOverride(const QString &stateName, int timeoutMs)
{
    _timeoutOverrides.insert(stateName, timeoutMs);
}

void MOXStateMachine::removeTimeoutOverride(const QString &stateName)
{
    (void) _timeoutOverrides.remove(stateName);
}

std::optional<int> MOXStateMachine::timeoutOverride(const QString &stateName) const
{
    const auto it = _timeoutOverrides.constFind(stateName);
    if (it == _timeoutOverrides.cend()) {
        return std::nullopt;
    }
    return it.value();
}

void MOXStateMachine::recordTimeout(const QString &stateName)
{
    const int count = ++_timeoutCounts[stateName];
    qCDebug(MOXStateMachineLog) << objectName() << "timeout recorded for" << stateName << "total:" << count;
}

void MOXStateMachine::connectGlobalErrorState(MOXState *state)
{
    if (state && _globalErrorState && !state->localErrorState()) {
        (void) state->addTransition(state, &MOXAbstractState::error, _globalErrorState.data());
    }
}

FunctionState *MOXStateMachine::addFunctionState(const QString &name, std::function<void()> function)
{
    FunctionState *const state = new FunctionState(name, this, std::move(function));
    connectGlobalErrorState(state);
    return state;
}

MOXFinalState *MOXStateMachine::addFinalState(const QString &name)
{
    return new MOXFinalState(name.isEmpty() ? QStringLiteral("Final") : name, this);
}

ErrorRecoveryState *MOXStateMachine::addErrorRecoveryState(const QString &name,
                                                           std::function<bool()> action,
                                                           std::function<bool()> fallback,
                                                           std::function<void()> rollback)
{
    return ErrorRecoveryBuilder(this, name)
        .withAction(std::move(action))
        .withFallback(std::move(fallback))
        .withRollback(std::move(rollback))
        .withRetries(0, 0)
        .withTimeout(0)
        .onExhausted(ErrorRecoveryState::EmitError)
        .build();
}
