#pragma once

#include "FactPanelController.h"

#include <QtCore/QList>

/// Relays the servo output values of the panel's vehicle to a bar display and keeps the last
/// values for reading one by index.
class ServoOutputMonitorController : public FactPanelController
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int servoCount READ servoCount NOTIFY servoCountChanged)

public:
    static constexpr int initialServoSlots = 16;

    explicit ServoOutputMonitorController(QObject *parent = nullptr);

    int servoCount() const { return _servoCount; }
    /// The last value of a servo output, -1 when none is known at that index.
    Q_INVOKABLE int servoValue(int servoIndex) const;

signals:
    void servoCountChanged(int servoCount);
    void servoValueChanged(int servo, int pwmValue);

private slots:
    void servoValuesChanged(const QList<int> &pwmValues);

private:
    int _servoCount = 0;
    QList<int> _servoValues;
};
