/*
 * Derives the state of the ports page from parameter values and turns the user's choices into
 * parameter writes. The constructor collects the port-function parameters, records their values
 * and builds the rows; _update then recomputes the rows from the current values. The setters never
 * touch a row: they write parameters, and the rawValueChanged signals of the tracked ones lead
 * back to _update. Baud and option parameters that are not loaded yet are requested by _update
 * itself, and their arrival or failure runs it once more.
 */
#include "PX4SerialPortsController.h"

#include "Fact.h"
#include "MOXLoggingCategory.h"
#include "ParameterManager.h"
#include "QmlObjectListModel.h"
#include "Vehicle.h"

#include <QtCore/QMap>

MOX_LOGGING_CATEGORY(PX4SerialPortsControllerLog, "AutoPilotPlugins.PX4SerialPortsController")


PX4SerialPortRow::PX4SerialPortRow(int portId, const QString &label, const QStringList &names, const QStringList &labels, QObject *parent)
    : QObject(parent), _portId(portId), _label(label), _names(names), _labels(labels)
{
}

QString PX4SerialPortRow::paramNameAt(int index) const
{
    // With "None" hidden the visible entries start at the second name, so visible 0 maps to 1. An
    // index of -1 then maps to 0, the empty name, and still reads as no parameter.
    const int full = _noneOffered ? index : index + 1;
    return (full >= 0 && full < _names.count()) ? _names.at(full) : QString();
}

int PX4SerialPortRow::indexOf(const QString &paramName) const
{
    // Position 0 is "None", so an empty name is rejected together with an unknown one. In a list
    // of "None", GPS and RC, the parameter of RC yields 2 while "None" is shown and 1 while it is
    // hidden.
    const int full = int(_names.indexOf(paramName));
    if (full <= 0) {
        return -1;
    }
    return _noneOffered ? full : full - 1;
}

PX4SerialPortsController::PX4SerialPortsController(QObject *parent)
    : FactPanelController(parent), _ports(new QmlObjectListModel(this))
{
    // Without a vehicle the model stays empty and nothing is connected; later calls return early
    // on the null manager.
    _parameters = _vehicle ? _vehicle->parameterManager() : nullptr;
    if (!_parameters) {
        return;
    }
    setSuppressRebootMessage(true);
    (void) connect(_parameters, &ParameterManager::factAdded, this, &PX4SerialPortsController::_factAdded);
    (void) connect(_parameters, &ParameterManager::_paramRequestReadFailure, this,
                   [this](int componentId, const QString &name, int) { _parameterReadFailed(componentId, name); });
    // Tracking comes before the first _update, because _update compares with the recorded first
    // values to find the ports that changed.
    _functionFacts = PX4SerialPorts::findPortFunctionFacts(_parameters);
    for (Fact *fact : std::as_const(_functionFacts)) {
        _track(fact);
    }
    const QList<PX4SerialPorts::PortFunction> functions = _functions();
    QMap<int, QString> portLabels;
    for (const PX4SerialPorts::PortFunction &function : functions) {
        for (const auto &choice : function.choices) {
            if (!portLabels.contains(choice.first)) {
                portLabels.insert(choice.first, choice.second);
            }
        }
    }
    // One row per port that a function lists, in ascending id order. Names and labels are appended
    // in pairs after the "None" entry, so equal positions always belong together.
    for (auto it = portLabels.cbegin(); it != portLabels.cend(); ++it) {
        QStringList names{QString()};
        QStringList labels{tr("None")};
        for (const PX4SerialPorts::PortFunction &function : PX4SerialPorts::portFunctions(functions, it.key())) {
            names.append(function.paramName);
            labels.append(function.label);
        }
        // The model is the parent, so the rows are destroyed with it at the latest.
        _ports->append(new PX4SerialPortRow(it.key(), it.value(), names, labels, _ports));
    }
    _update();
}

PX4SerialPortRow *PX4SerialPortsController::row(int portId) const
{
    for (int i = 0; i < _ports->count(); ++i) {
        auto *row = qobject_cast<PX4SerialPortRow *>(_ports->get(i));
        if (row && row->portId() == portId) {
            return row;
        }
    }
    return nullptr;
}

Fact *PX4SerialPortsController::_fact(const QString &name) const
{
    // Existence is checked first, so callers get null for a parameter that is not loaded and can
    // request it.
    if (!_parameters || name.isEmpty() || !_parameters->parameterExists(-1, name)) {
        return nullptr;
    }
    return _parameters->getParameter(-1, name);
}

QList<PX4SerialPorts::PortFunction> PX4SerialPortsController::_functions() const
{
    // Built anew from the current values on each call, so no decision rests on an earlier
    // assignment.
    QList<PX4SerialPorts::PortFunction> functions;
    for (Fact *fact : _functionFacts) {
        functions.append(PX4SerialPorts::portFunction(fact));
    }
    return functions;
}

void PX4SerialPortsController::_track(Fact *fact)
{
    // _update passes the same baud and option parameters here on every run. Entering one twice
    // would overwrite its first value with the current one, which would lose the reboot mark, and
    // would connect the signal again.
    if (!fact || _tracked.contains(fact)) {
        return;
    }
    _tracked.insert(fact);
    _firstSeen.insert(fact->name(), fact->rawValue());
    (void) connect(fact, &Fact::rawValueChanged, this, &PX4SerialPortsController::_update);
}

void PX4SerialPortsController::_request(const QString &name)
{
    if (!_parameters || _requested.contains(name)) {
        return;
    }
    // Both sets are filled before the request goes out, so an answer delivered during the call is
    // still recognized.
    _requested.insert(name);
    _pending.insert(name);
    _parameters->refreshParameter(-1, name, true);
}

void PX4SerialPortsController::_factAdded(int componentId, Fact *fact)
{
    // Requests go to the default component, so a parameter of the same name on another component
    // does not count as the answer.
    if (!fact || !_parameters || (componentId != -1 && (!_vehicle || componentId != _vehicle->defaultComponentId()))) {
        return;
    }
    if (_pending.remove(fact->name())) {
        // Queued because _update itself sends requests: a direct call could re-enter it if the
        // parameter arrived during such a request.
        QMetaObject::invokeMethod(this, &PX4SerialPortsController::_update, Qt::QueuedConnection);
    }
}

void PX4SerialPortsController::_parameterReadFailed(int, const QString &paramName)
{
    // A failed name leaves _pending but stays in _requested, so this run ends the loading state
    // and does not ask again.
    if (_pending.remove(paramName)) {
        _update();
    }
}

int PX4SerialPortsController::_firstSeenPort(const QString &name, int builtinPort) const
{
    // A first value of 0, or none recorded, stands for the built-in port: 0 with built-in port 300
    // gives 300, while 201 gives 201.
    const QVariant first = _firstSeen.value(name);
    const int value = first.isValid() ? first.toInt() : 0;
    return value != 0 ? value : builtinPort;
}

// Works in two passes. The first sets the visible state of each row and may send requests or start
// tracking parameters; the second marks the changed ports and needs the baud and option maps
// filled for all rows. Each value is compared before it is stored, so a signal goes out only for a
// real change.
void PX4SerialPortsController::_update()
{
    if (!_parameters) {
        return;
    }
    const QList<PX4SerialPorts::PortFunction> functions = _functions();
    for (int i = 0; i < _ports->count(); ++i) {
        auto *row = qobject_cast<PX4SerialPortRow *>(_ports->get(i));
        const int port = row->portId();
        QList<PX4SerialPorts::PortFunction> onPort;
        bool defaultOnPort = false;
        for (const PX4SerialPorts::PortFunction &function : functions) {
            if (port != 0 && function.port == port) {
                onPort.append(function);
                defaultOnPort = defaultOnPort || function.builtinPort == port;
            }
        }
        // Equal flags mean the row is out of date, since "None" is offered exactly when no
        // function is here on its built-in port. This has to precede functionLabels and indexOf,
        // which both shift by one with _noneOffered.
        if (row->_noneOffered == defaultOnPort) {
            row->_noneOffered = !defaultOnPort;
            emit row->functionLabelsChanged();
            emit row->defaultFunctionOnPortChanged();
        }
        const QStringList labels = row->functionLabels();
        // With several functions the first in parameter-name order is selected. A function the row
        // does not offer gives -1, which qMax turns into 0.
        const int index = onPort.isEmpty() ? 0 : qMax(0, row->indexOf(onPort.first().paramName));
        if (index != row->_functionIndex) {
            row->_functionIndex = index;
            emit row->functionIndexChanged();
        }
        // Runs parallel to functionLabels; "None" is on just when nothing uses the port.
        QVariantList enabled;
        for (int entry = 0; entry < labels.count(); ++entry) {
            const QString name = row->paramNameAt(entry);
            bool on = false;
            if (name.isEmpty()) {
                on = onPort.isEmpty();
            } else {
                for (const PX4SerialPorts::PortFunction &function : std::as_const(onPort)) {
                    on = on || function.paramName == name;
                }
            }
            enabled.append(on);
        }
        if (enabled != row->_functionEnabled) {
            row->_functionEnabled = enabled;
            emit row->functionEnabledChanged();
        }
        QStringList assignments;
        for (const PX4SerialPorts::PortFunction &function : std::as_const(onPort)) {
            assignments.append(function.rawValue == 0 ? tr("%1 = %2 (default port)").arg(function.paramName).arg(0)
                                                      : QStringLiteral("%1 = %2").arg(function.paramName).arg(function.rawValue));
        }
        if (assignments != row->_assignments) {
            row->_assignments = assignments;
            emit row->assignmentsChanged();
        }
        const auto labelOf = [row, &labels](const PX4SerialPorts::PortFunction &function) {
            // A function on its built-in port may be absent from the row's list; it then keeps its
            // own label.
            const int at = row->indexOf(function.paramName);
            return at >= 0 && at < labels.count() ? labels.at(at) : function.label;
        };
        QString conflict;
        // The shared port holds several functions without conflict. Elsewhere the wording depends
        // on whether one of them is on its built-in port, since that one leaves only by being
        // assigned to another port.
        if (onPort.count() > 1 && !row->shared()) {
            const PX4SerialPorts::PortFunction *builtin = nullptr;
            for (const PX4SerialPorts::PortFunction &function : std::as_const(onPort)) {
                if (function.builtinPort == port) {
                    builtin = &function;
                    break;
                }
            }
            if (builtin) {
                QStringList others;
                for (const PX4SerialPorts::PortFunction &function : std::as_const(onPort)) {
                    // Functions are told apart by address, which works because both loops walk the
                    // same list through as_const, so it does not detach in between.
                    if (&function != builtin) {
                        others.append(labelOf(function));
                    }
                }
                conflict = tr("%1 always uses this port unless it is assigned to another port, so %2 will not work here.")
                               .arg(labelOf(*builtin), others.join(QStringLiteral(", ")));
            } else if (onPort.count() == 2) {
                conflict = tr("%1 and %2 are both assigned to this port. Only one of them will start.").arg(labelOf(onPort.at(0)), labelOf(onPort.at(1)));
            } else {
                QStringList all;
                for (const PX4SerialPorts::PortFunction &function : std::as_const(onPort)) {
                    all.append(labelOf(function));
                }
                conflict = tr("%1 are all assigned to this port. Only one of them will start.").arg(all.join(QStringLiteral(", ")));
            }
        }
        if (conflict != row->_conflictText) {
            row->_conflictText = conflict;
            emit row->conflictTextChanged();
        }

        const QString baudName = PX4SerialPorts::baudParamName(port);
        Fact *baud = nullptr;
        if (!baudName.isEmpty()) {
            baud = _fact(baudName);
            if (baud) {
                _track(baud);
                _baudNames.insert(port, baudName);
            } else {
                _request(baudName);
            }
        }
        // A name requested earlier may have failed by now, so a missing parameter alone does not
        // count as loading; it has to be pending.
        const bool baudLoading = !baud && _pending.contains(baudName);
        if (baud != row->_baudFact) {
            row->_baudFact = baud;
            emit row->baudFactChanged();
        }
        if (baudLoading != row->_baudLoading) {
            row->_baudLoading = baudLoading;
            emit row->baudLoadingChanged();
        }

        // Options are collected for every function on the shared port, but elsewhere only for a
        // single function: in a conflict none are listed.
        QList<PX4SerialPorts::PortFunction> withOptions;
        if (row->shared()) {
            withOptions = onPort;
        } else if (onPort.count() == 1) {
            withOptions = onPort;
        }
        QVariantList options;
        bool optionsLoading = false;
        for (const PX4SerialPorts::PortFunction &function : std::as_const(withOptions)) {
            for (const QString &name : PX4SerialPorts::optionParamNames(function.paramName, port)) {
                if (Fact *option = _fact(name)) {
                    _track(option);
                    options.append(QVariant::fromValue(option));
                    _optionPort.insert(name, port);
                } else {
                    _request(name);
                    optionsLoading = optionsLoading || _pending.contains(name);
                }
            }
        }
        if (options != row->_optionFacts) {
            row->_optionFacts = options;
            emit row->optionFactsChanged();
        }
        if (optionsLoading != row->_optionsLoading) {
            row->_optionsLoading = optionsLoading;
            emit row->optionsLoadingChanged();
        }
    }

    int changed = 0;
    for (int i = 0; i < _ports->count(); ++i) {
        auto *row = qobject_cast<PX4SerialPortRow *>(_ports->get(i));
        const int port = row->portId();
        QStringList names;
        if (_baudNames.contains(port)) {
            names.append(_baudNames.value(port));
        }
        for (auto it = _optionPort.cbegin(); it != _optionPort.cend(); ++it) {
            if (it.value() == port) {
                names.append(it.key());
            }
        }
        // A moved function counts at both ends: going from 101 to 102 marks 102 through its
        // current port and 101 through its first one.
        for (const PX4SerialPorts::PortFunction &function : functions) {
            if (function.port == port || _firstSeenPort(function.paramName, function.builtinPort) == port) {
                names.append(function.paramName);
            }
        }
        bool reboot = false;
        for (const QString &name : std::as_const(names)) {
            const Fact *fact = _fact(name);
            // Compares with the first value, so setting a parameter back clears the mark again.
            reboot = reboot || (fact && _firstSeen.contains(name) && fact->rawValue() != _firstSeen.value(name));
        }
        if (reboot != row->_rebootRequired) {
            row->_rebootRequired = reboot;
            emit row->rebootRequiredChanged();
        }
        changed += reboot ? 1 : 0;
    }
    if (changed != _changedPortCount) {
        _changedPortCount = changed;
        emit changedPortCountChanged();
    }
}

void PX4SerialPortsController::_apply(const QList<PX4SerialPorts::Write> &writes)
{
    for (const PX4SerialPorts::Write &write : writes) {
        // A write to a parameter that is not loaded is skipped. Each setRawValue may run _update,
        // which cannot disturb the loop because the list of writes was finished before the first
        // one.
        if (Fact *fact = _fact(write.paramName)) {
            qCDebug(PX4SerialPortsControllerLog) << "write" << write.paramName << write.value;
            fact->setRawValue(write.value);
        }
    }
}

void PX4SerialPortsController::setPortFunction(int portId, int functionIndex)
{
    PX4SerialPortRow *target = row(portId);
    if (!target || target->shared() || !_parameters) {
        return;
    }
    // "None" arrives here as an empty name. All writes are worked out from the current values
    // before any of them is applied.
    _apply(PX4SerialPorts::assignmentWrites(_functions(), portId, target->paramNameAt(functionIndex)));
}

void PX4SerialPortsController::setPortFunctionEnabled(int portId, int functionIndex, bool enabled)
{
    PX4SerialPortRow *target = row(portId);
    if (!target || !target->shared() || !_parameters) {
        return;
    }
    const QString name = target->paramNameAt(functionIndex);
    // "None" is no switch on the shared port; functions there are taken off one at a time.
    if (name.isEmpty()) {
        return;
    }
    _apply(enabled ? PX4SerialPorts::assignmentWrites(_functions(), portId, name) : PX4SerialPorts::removalWrites(_functions(), portId, name));
}

void PX4SerialPortsController::revertChanges()
{
    // While writes are outstanding the call is dropped, not postponed, so it has to be repeated
    // afterwards.
    if (!_parameters || _parameters->pendingWrites()) {
        return;
    }
    for (auto it = _firstSeen.cbegin(); it != _firstSeen.cend(); ++it) {
        Fact *fact = _fact(it.key());
        // Covers baud and option parameters as well as functions, and writes just those that
        // differ from their first value.
        if (fact && fact->rawValue() != it.value()) {
            fact->setRawValue(it.value());
        }
    }
}
