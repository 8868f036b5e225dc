/*
 * Splits the ports page into passive rows and a controller that computes them. A row fixes its
 * port, names and labels at construction; the rest of its state is written by the controller's
 * _update, which is a friend's access and also emits the row's signals. QML reads the properties
 * and calls back with a port id and an index into functionLabels, so the index has to come from
 * the list as it is currently shown.
 */
#pragma once

// The controller of the PX4 serial ports page: one row per port the vehicle's port-function
// parameters name, showing the functions on it, conflicts, its baud rate and the options of its
// function, and which ports changed since the page opened (they take effect after a reboot).

#include "FactPanelController.h"
#include "PX4SerialPorts.h"

#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtQml/qqmlregistration.h>

class Fact;
class ParameterManager;
class QmlObjectListModel;

class PX4SerialPortRow : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by PX4SerialPortsController")
    Q_PROPERTY(int portId READ portId CONSTANT)
    Q_PROPERTY(QString label READ label CONSTANT)
    Q_PROPERTY(QStringList functionLabels READ functionLabels NOTIFY functionLabelsChanged)
    Q_PROPERTY(bool shared READ shared CONSTANT)
    Q_PROPERTY(int functionIndex READ functionIndex NOTIFY functionIndexChanged)
    Q_PROPERTY(QVariantList functionEnabled READ functionEnabled NOTIFY functionEnabledChanged)
    Q_PROPERTY(QString conflictText READ conflictText NOTIFY conflictTextChanged)
    Q_PROPERTY(QStringList assignments READ assignments NOTIFY assignmentsChanged)
    Q_PROPERTY(bool defaultFunctionOnPort READ defaultFunctionOnPort NOTIFY defaultFunctionOnPortChanged)
    Q_PROPERTY(Fact *baudFact READ baudFact NOTIFY baudFactChanged)
    Q_PROPERTY(bool baudLoading READ baudLoading NOTIFY baudLoadingChanged)
    Q_PROPERTY(QVariantList optionFacts READ optionFacts NOTIFY optionFactsChanged)
    Q_PROPERTY(bool optionsLoading READ optionsLoading NOTIFY optionsLoadingChanged)
    Q_PROPERTY(bool rebootRequired READ rebootRequired NOTIFY rebootRequiredChanged)

public:
    PX4SerialPortRow(int portId, const QString &label, const QStringList &names, const QStringList &labels, QObject *parent);

    int portId() const { return _portId; }
    QString label() const { return _label; }
    // Dropping "None" shifts the visible entries by one against _labels; paramNameAt and indexOf
    // undo that shift.
    QStringList functionLabels() const { return _noneOffered ? _labels : _labels.mid(1); }
    bool shared() const { return _portId == PX4SerialPorts::ethernetPort; }
    int functionIndex() const { return _functionIndex; }
    QVariantList functionEnabled() const { return _functionEnabled; }
    QString conflictText() const { return _conflictText; }
    QStringList assignments() const { return _assignments; }
    bool defaultFunctionOnPort() const { return !_noneOffered; }
    Fact *baudFact() const { return _baudFact; }
    bool baudLoading() const { return _baudLoading; }
    QVariantList optionFacts() const { return _optionFacts; }
    bool optionsLoading() const { return _optionsLoading; }
    bool rebootRequired() const { return _rebootRequired; }

    /// The parameter behind an entry of functionLabels (empty for "None" or an index outside).
    QString paramNameAt(int index) const;
    /// The entry of functionLabels of a parameter, -1 when the port does not offer it.
    int indexOf(const QString &paramName) const;
    QStringList paramNames() const { return _names; }

signals:
    void functionLabelsChanged();
    void functionIndexChanged();
    void functionEnabledChanged();
    void conflictTextChanged();
    void assignmentsChanged();
    void defaultFunctionOnPortChanged();
    void baudFactChanged();
    void baudLoadingChanged();
    void optionFactsChanged();
    void optionsLoadingChanged();
    void rebootRequiredChanged();

private:
    friend class PX4SerialPortsController;

    const int _portId;
    const QString _label;
    const QStringList _names;  ///< parallel to _labels, empty for "None"
    const QStringList _labels; ///< "None" first
    // False while a function runs here on its built-in port: a value of 0 would leave it on this
    // port, so "None" could not take it off.
    bool _noneOffered = true;
    int _functionIndex = 0;
    QVariantList _functionEnabled;
    QString _conflictText;
    QStringList _assignments;
    // Not owned by the row; null while the parameter is loading and when it could not be read.
    Fact *_baudFact = nullptr;
    bool _baudLoading = false;
    QVariantList _optionFacts;
    bool _optionsLoading = false;
    bool _rebootRequired = false;
};

class PX4SerialPortsController : public FactPanelController
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QmlObjectListModel *ports READ ports CONSTANT)
    Q_PROPERTY(int changedPortCount READ changedPortCount NOTIFY changedPortCountChanged)

public:
    explicit PX4SerialPortsController(QObject *parent = nullptr);

    QmlObjectListModel *ports() const { return _ports; }
    int changedPortCount() const { return _changedPortCount; }
    // Null when no row has this port id.
    PX4SerialPortRow *row(int portId) const;

    // Ignored on the shared port, where functions are switched one by one with
    // setPortFunctionEnabled.
    Q_INVOKABLE void setPortFunction(int portId, int functionIndex);
    Q_INVOKABLE void setPortFunctionEnabled(int portId, int functionIndex, bool enabled);
    Q_INVOKABLE void revertChanges();

signals:
    void changedPortCountChanged();

private slots:
    void _update();
    void _factAdded(int componentId, Fact *fact);
    void _parameterReadFailed(int componentId, const QString &paramName);

private:
    QList<PX4SerialPorts::PortFunction> _functions() const;
    void _track(Fact *fact);
    void _request(const QString &name);
    Fact *_fact(const QString &name) const;
    void _apply(const QList<PX4SerialPorts::Write> &writes);
    int _firstSeenPort(const QString &name, int builtinPort) const;

    // Turns null when the manager is destroyed, so the null checks in the methods also cover a
    // manager that goes away before the controller.
    QPointer<ParameterManager> _parameters;
    QmlObjectListModel *_ports = nullptr;
    // Filled once by the constructor, in parameter-name order, which decides the function selected
    // on a port that has several.
    QList<Fact *> _functionFacts;
    QSet<Fact *> _tracked;
    // Value of each parameter at the time it was first tracked, by name. It must not be
    // overwritten, being the reference for the reboot marks and for revertChanges.
    QHash<QString, QVariant> _firstSeen;
    // Names stay here after success or failure, so repeated _update runs send no second request.
    QSet<QString> _requested;
    // The part of _requested still waiting for an answer; it drives the loading flags.
    QSet<QString> _pending;
    // Port under which an option parameter was last shown. The entry outlives the function's stay,
    // so a changed option still counts for that port.
    QHash<QString, int> _optionPort;
    // Baud parameter name by port id, entered once the parameter has been found.
    QHash<int, QString> _baudNames;
    // Counts rows, not parameters: moving one function between two otherwise unchanged ports gives
    // 2.
    int _changedPortCount = 0;
};
