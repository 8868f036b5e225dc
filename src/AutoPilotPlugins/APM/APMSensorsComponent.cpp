/*
 * Judges from parameter values whether the compasses and accelerometers still need calibration.
 * The two static tests read values through a function passed in, so they work without a vehicle;
 * the member versions pass one that reads the vehicle's parameters. The trigger list is built from
 * the same name tables as the tests, which keeps the two in step.
 */
#include "APMSensorsComponent.h"

#include "Fact.h"
#include "ParameterManager.h"
#include "Vehicle.h"

namespace {

// The parameter names of one compass; the offsets are listed in the order X, Y, Z.
struct CompassParameters {
    QString deviceId;
    QString use;
    QStringList offsets;
};

const QList<CompassParameters> &compassParameters()
{
    static const QList<CompassParameters> compasses = {
        {QStringLiteral("COMPASS_DEV_ID"), QStringLiteral("COMPASS_USE"),
         {QStringLiteral("COMPASS_OFS_X"), QStringLiteral("COMPASS_OFS_Y"), QStringLiteral("COMPASS_OFS_Z")}},
        {QStringLiteral("COMPASS_DEV_ID2"), QStringLiteral("COMPASS_USE2"),
         {QStringLiteral("COMPASS_OFS2_X"), QStringLiteral("COMPASS_OFS2_Y"), QStringLiteral("COMPASS_OFS2_Z")}},
        {QStringLiteral("COMPASS_DEV_ID3"), QStringLiteral("COMPASS_USE3"),
         {QStringLiteral("COMPASS_OFS3_X"), QStringLiteral("COMPASS_OFS3_Y"), QStringLiteral("COMPASS_OFS3_Z")}},
    };
    return compasses;
}

const QStringList &accelOffsetParameters()
{
    static const QStringList names = {QStringLiteral("INS_ACCOFFS_X"), QStringLiteral("INS_ACCOFFS_Y"), QStringLiteral("INS_ACCOFFS_Z")};
    return names;
}

QUrl apmPage(const char *file)
{
    return QUrl::fromUserInput(QStringLiteral("qrc:/qml/Aerivon/AutoPilotPlugins/APM/") + QLatin1String(file));
}

} // namespace

APMSensorsComponent::APMSensorsComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, const QString &name, QObject *parent)
    : VehicleComponent(vehicle, autopilot, AutoPilotPlugin::KnownSensorsVehicleComponent, parent)
    , _name(name)
{
}

QString APMSensorsComponent::description() const
{
    return tr("Configure and calibrate compass, accelerometer, and other onboard sensors.");
}

QUrl APMSensorsComponent::setupSource() const
{
    return apmPage("APMSensorsComponent.qml");
}

QUrl APMSensorsComponent::summaryQmlSource() const
{
    return apmPage("APMSensorsComponentSummary.qml");
}

QStringList APMSensorsComponent::setupCompleteTriggerParameters() const
{
    // Built once by the lambda and then shared: three device ids, three use flags, nine compass
    // offsets and three accelerometer offsets.
    static const QStringList triggers = [] {
        QStringList names;
        for (const CompassParameters &compass : compassParameters()) {
            names.append(compass.deviceId);
        }
        for (const CompassParameters &compass : compassParameters()) {
            names.append(compass.use);
        }
        for (const CompassParameters &compass : compassParameters()) {
            names.append(compass.offsets);
        }
        names.append(accelOffsetParameters());
        return names;
    }();
    return triggers;
}

QVariant APMSensorsComponent::_parameterValue(const QString &name) const
{
    ParameterManager *parameters = _vehicle ? _vehicle->parameterManager() : nullptr;
    // A missing parameter gives an invalid value instead of a zero, because a zero offset means
    // "not calibrated" to the tests below.
    if (!parameters || !parameters->parameterExists(-1, name)) {
        return QVariant();
    }
    return parameters->getParameter(-1, name)->rawValue();
}

bool APMSensorsComponent::compassSetupNeeded(const ParameterValue &value)
{
    for (const CompassParameters &compass : compassParameters()) {
        const QVariant deviceId = value(compass.deviceId);
        const QVariant use = value(compass.use);
        // A compass that is absent or switched off is passed over, so it cannot hold up the setup.
        if (!deviceId.isValid() || deviceId.toLongLong() == 0 || !use.isValid() || use.toInt() == 0) {
            continue;
        }
        for (const QString &offset : compass.offsets) {
            const QVariant offsetValue = value(offset);
            // One zero axis is enough: offsets of 12, 0 and -40 ask for calibration. A missing
            // offset does not.
            if (offsetValue.isValid() && offsetValue.toDouble() == 0.0) {
                return true;
            }
        }
    }
    return false;
}

bool APMSensorsComponent::accelSetupNeeded(const ParameterValue &value)
{
    // The opposite rule to the compasses: all three offsets must be present and zero. Offsets of
    // 0, 0 and 0.3 count as calibrated, and so does a vehicle lacking one of the parameters.
    for (const QString &name : accelOffsetParameters()) {
        const QVariant offset = value(name);
        if (!offset.isValid() || offset.toDouble() != 0.0) {
            return false;
        }
    }
    return true;
}

bool APMSensorsComponent::compassSetupNeeded() const
{
    return compassSetupNeeded([this](const QString &name) { return _parameterValue(name); });
}

bool APMSensorsComponent::accelSetupNeeded() const
{
    return accelSetupNeeded([this](const QString &name) { return _parameterValue(name); });
}

bool APMSensorsComponent::setupComplete() const
{
    // With no vehicle all values are invalid, neither test asks for calibration, and the setup
    // counts as complete.
    return !compassSetupNeeded() && !accelSetupNeeded();
}
