#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtQml/qqmlregistration.h>

#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(RCToParamDialogControllerLog)

class Fact;

/// Backs the dialog that maps a radio tuning channel onto a vehicle parameter: the scale,
/// centre, minimum and maximum as editable facts, filled from the parameter, and `ready` once
/// the vehicle has confirmed the parameter's current value.
class RCToParamDialogController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("Fact.h")
    Q_PROPERTY(Fact *tuningFact READ tuningFact WRITE setTuningFact NOTIFY tuningFactChanged)
    Q_PROPERTY(Fact *scale READ scale CONSTANT)
    Q_PROPERTY(Fact *center READ center CONSTANT)
    Q_PROPERTY(Fact *min READ min CONSTANT)
    Q_PROPERTY(Fact *max READ max CONSTANT)
    Q_PROPERTY(bool ready READ ready WRITE setReady NOTIFY readyChanged)

public:
    explicit RCToParamDialogController(QObject *parent = nullptr);
    ~RCToParamDialogController() override;

    Fact *tuningFact() const { return _tuningFact; }
    /// Always takes effect, also with the fact already set: refills the values and asks the
    /// vehicle for the parameter again.
    void setTuningFact(Fact *fact);

    Fact *scale() const { return _scaleFact; }
    Fact *center() const { return _centerFact; }
    Fact *min() const { return _minFact; }
    Fact *max() const { return _maxFact; }

    bool ready() const { return _ready; }
    void setReady(bool ready);

signals:
    void tuningFactChanged(Fact *fact);
    void readyChanged(bool ready);

private slots:
    void _parameterUpdated();

private:
    Fact *_createFact(const QString &name);
    void _refreshFromVehicle(const QString &parameterName);

    QPointer<Fact> _tuningFact;
    Fact *_scaleFact = nullptr;
    Fact *_centerFact = nullptr;
    Fact *_minFact = nullptr;
    Fact *_maxFact = nullptr;
    bool _ready = false;
};
