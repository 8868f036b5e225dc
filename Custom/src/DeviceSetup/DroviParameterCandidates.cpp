#include "DroviParameterCandidates.h"

#include "Fact.h"
#include "ParameterManager.h"

namespace DroviParameterCandidates {

QStringList installationOffset(int instance, const QString &axis)
{
    return {QStringLiteral("GPS%1_POS_").arg(instance) + axis, QStringLiteral("GPS_POS%1_").arg(instance) + axis};
}

QStringList baselineMode(int instance)
{
    return {QStringLiteral("GPS%1_MB_TYPE").arg(instance), QStringLiteral("GPS_MB%1_TYPE").arg(instance)};
}

QString baselineOffset(const QString &modeName, const QString &axis)
{
    return modeName.chopped(qMin<qsizetype>(4, modeName.size())) + QStringLiteral("OFS_") + axis;
}

QStringList canDriverProtocol(int driver)
{
    return {QStringLiteral("CAN_D%1_PROTOCOL").arg(driver)};
}

QStringList canPortDriver(int port)
{
    return {QStringLiteral("CAN_P%1_DRIVER").arg(port)};
}

QStringList batteryMonitor(int instance)
{
    return {instance == 2 ? QStringLiteral("BATT2_MONITOR") : QStringLiteral("BATT_MONITOR")};
}

QStringList gnssType(int instance)
{
    return {QStringLiteral("GPS%1_TYPE").arg(instance), instance == 2 ? QStringLiteral("GPS_TYPE2") : QStringLiteral("GPS_TYPE")};
}

Fact *firstExisting(ParameterManager *parameters, const QStringList &candidates)
{
    if (!parameters) {
        return nullptr;
    }
    for (const QString &name : candidates) {
        if (parameters->parameterExists(ParameterManager::defaultComponentId, name)) {
            return parameters->getParameter(ParameterManager::defaultComponentId, name);
        }
    }
    return nullptr;
}

} // namespace DroviParameterCandidates
