/*
 * Links one parameter fact to four editable facts owned for the dialog. Setting the tuning fact
 * fills centre, minimum and maximum from it, starts listening for its vehicleUpdated signal and
 * then asks the active vehicle to send the parameter again. The answer comes back through that
 * signal and raises ready.
 */
#include "RCToParamDialogController.h"

#include "Fact.h"
#include "FactMetaData.h"
#include "Vehicle.h"
#include "MultiVehicleManager.h" // after Vehicle.h, whose full type its inline accessors need

#include <QtCore/QMetaMethod>

MOX_LOGGING_CATEGORY(RCToParamDialogControllerLog, "QMLControls.RCToParamDialogController")

namespace RCToParamDialogControllerDetail {

// Loaded once and shared by every controller; it outlives them all.
const FactMetaData::NameToMetaDataMap &sharedMetaData()
{
    static const FactMetaData::NameToMetaDataMap metaData =
        FactMetaData::createMapFromJsonFile(QStringLiteral(":/json/RCToParamDialog.FactMetaData.json"), nullptr);
    return metaData;
}

} // namespace RCToParamDialogControllerDetail

RCToParamDialogController::RCToParamDialogController(QObject *parent)
    : QObject(parent)
    , _scaleFact(_createFact(QStringLiteral("Scale")))
    , _centerFact(_createFact(QStringLiteral("CenterValue")))
    , _minFact(_createFact(QStringLiteral("MinValue")))
    , _maxFact(_createFact(QStringLiteral("MaxValue")))
{
}

RCToParamDialogController::~RCToParamDialogController() = default;

// Runs from the member initialisers, so it must not use the other members, which may not be set
// yet. A name without metadata still yields a usable fact, with a warning.
Fact *RCToParamDialogController::_createFact(const QString &name)
{
    auto *const fact = new Fact(-1, name, FactMetaData::valueTypeDouble, this);
    if (FactMetaData *const metaData = RCToParamDialogControllerDetail::sharedMetaData().value(name)) {
        fact->setMetaData(metaData, true);
    } else {
        qCWarning(RCToParamDialogControllerLog) << "no metadata for" << name;
    }
    return fact;
}

void RCToParamDialogController::setTuningFact(Fact *fact)
{
    // The old fact must be let go first, or a late update of the previous parameter would raise
    // ready for the new one.
    if (_tuningFact) {
        (void) disconnect(_tuningFact, &Fact::vehicleUpdated, this, &RCToParamDialogController::_parameterUpdated);
    }
    _tuningFact = fact;
    emit tuningFactChanged(fact);
    // Null only clears the link: the four facts keep their last values and no vehicle is asked.
    if (!fact) {
        return;
    }
    // The centre is the parameter's current value, not the middle of its range: 4 within 0 to 10
    // gives 4. The scale is left as it is.
    _centerFact->setRawValue(fact->rawValue().toDouble());
    _minFact->setRawValue(fact->rawMin().toDouble());
    _maxFact->setRawValue(fact->rawMax().toDouble());
    (void) connect(fact, &Fact::vehicleUpdated, this, &RCToParamDialogController::_parameterUpdated);
    _refreshFromVehicle(fact->name());
}

void RCToParamDialogController::_refreshFromVehicle(const QString &parameterName)
{
    MultiVehicleManager *const manager = MultiVehicleManager::instance();
    Vehicle *const vehicle = manager ? manager->activeVehicle() : nullptr;
    if (!vehicle) {
        qCWarning(RCToParamDialogControllerLog) << "No active vehicle to refresh" << parameterName;
        return;
    }
    // The vehicle's parameter manager answers with the parameter's value, which confirms it.
    const QMetaObject *const metaObject = vehicle->metaObject();
    // The method is looked up by its text signature at run time, so renaming it or changing its
    // parameter types shows up as -1 here, not as a build error.
    const int refresh = metaObject->indexOfMethod("refreshParameter(int,QString)");
    if (refresh < 0) {
        qCWarning(RCToParamDialogControllerLog) << "The vehicle cannot refresh parameters:" << parameterName;
        return;
    }
    (void) metaObject->method(refresh).invoke(vehicle, Qt::DirectConnection, Q_ARG(int, vehicle->defaultComponentId()),
                                              Q_ARG(QString, parameterName));
}

void RCToParamDialogController::_parameterUpdated()
{
    setReady(true);
}

void RCToParamDialogController::setReady(bool ready)
{
    // Repeated updates from the vehicle are announced once.
    if (ready == _ready) {
        return;
    }
    _ready = ready;
    emit readyChanged(ready);
}
