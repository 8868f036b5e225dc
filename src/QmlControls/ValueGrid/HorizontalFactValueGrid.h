#pragma once

#include "FactValueGrid.h"

/// The value grid laid out as columns side by side; the telemetry bar and the vehicle cards use
/// it with their own settings groups.
class HorizontalFactValueGrid : public FactValueGrid
{
    Q_OBJECT
    QML_NAMED_ELEMENT(HorizontalFactValueGridTemplate)
    Q_PROPERTY(QString telemetryBarSettingsGroup MEMBER _telemetryBarSettingsGroup CONSTANT)
    Q_PROPERTY(QString vehicleCardSettingsGroup MEMBER _vehicleCardSettingsGroup CONSTANT)

public:
    explicit HorizontalFactValueGrid(QQuickItem *parent = nullptr) : FactValueGrid(parent) {}

private:
    const QString _telemetryBarSettingsGroup = QStringLiteral("TelemetryBarUserSettings");
    const QString _vehicleCardSettingsGroup = QStringLiteral("VehicleCardUserSettings");
};
