#pragma once

// One row of a setup component's summary: a caption, its formatted value, how the value is
// drawn and the heading the row is grouped under.

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

namespace VehicleSummaryState {
Q_NAMESPACE
QML_ELEMENT

enum State {
    Normal = 0,
    Attention = 1, ///< a value that needs the user's eye
    Muted = 2,     ///< a value of lesser interest
};
Q_ENUM_NS(State)
} // namespace VehicleSummaryState

class VehicleSummaryItem
{
    Q_GADGET
    QML_VALUE_TYPE(vehicleSummaryItem)
    Q_PROPERTY(QString caption MEMBER caption)
    Q_PROPERTY(QString value MEMBER value)
    Q_PROPERTY(VehicleSummaryState::State state MEMBER state)
    Q_PROPERTY(QString group MEMBER group)

public:
    QString caption;
    QString value;
    VehicleSummaryState::State state = VehicleSummaryState::Normal;
    QString group;

    bool operator==(const VehicleSummaryItem &other) const = default;
};
