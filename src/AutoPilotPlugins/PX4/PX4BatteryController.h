#pragma once

// The controller of the PX4 battery page. PX4 leaves the parameters of modules that are not
// running out of its initial download, so the page asks for every parameter of its table by name.
// A name the vehicle does not answer is remembered per parameter manager, so that it is asked for
// only once per vehicle connection however often the page opens. Settings that arrive close
// together are handed on together, at most once a frame, so that the page builds its rows once
// per batch rather than once per setting.

#include "FactPanelController.h"

#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QStringList>
#include <QtCore/QTimer>
#include <QtQml/qqmlregistration.h>

class Fact;
class ParameterManager;

class PX4BatteryController : public FactPanelController
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList pendingParams READ pendingParams NOTIFY pendingParamsChanged)
    Q_PROPERTY(int addedParamCount READ addedParamCount NOTIFY addedParamCountChanged)

public:
    explicit PX4BatteryController(QObject *parent = nullptr);

    QStringList pendingParams() const { return QStringList(_pending.cbegin(), _pending.cend()); }
    int addedParamCount() const { return _addedParamCount; }

    Q_INVOKABLE void requestParameters(const QStringList &names);
    Q_INVOKABLE bool parameterReady(const QString &name) const;

    /// Names the manager failed to read (for tests and diagnostics).
    static QSet<QString> unansweredNames(const ParameterManager *manager);

signals:
    void pendingParamsChanged();
    void addedParamCountChanged();

private slots:
    void _factAdded(int componentId, Fact *fact);
    void _parameterReadFailed(int componentId, const QString &paramName);

private:
    void _handOnArrivals();
    int _defaultComponentId() const;

    QPointer<ParameterManager> _manager;
    QSet<QString> _requested;
    QSet<QString> _pending;
    int _addedParamCount = 0;
    QStringList _arrivedNames;
    QTimer _arrivalTimer;
};
