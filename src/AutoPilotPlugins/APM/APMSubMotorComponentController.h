#pragma once

// The controller of a submarine's thruster test: drives one thruster at a time from its slider
// (a reversed thruster at the mirrored value) and gathers the vehicle's messages about the
// automatic thruster direction detection while that mode runs.

#include "FactPanelController.h"

MOX_DECLARE_LOGGING_CATEGORY(APMSubMotorComponentControllerLog)

class APMSubMotorComponentController : public FactPanelController
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString motorDetectionMessages READ motorDetectionMessages NOTIFY motorDetectionMessagesChanged)

public:
    static constexpr int neutralValue = 50;

    explicit APMSubMotorComponentController(QObject *parent = nullptr);

    QString motorDetectionMessages() const { return _motorDetectionMessages; }

    /// The throttle percent for a thruster's slider value: mirrored about 50 when the thruster's
    /// MOT_<n>_DIRECTION (n one-based) is -1.
    Q_INVOKABLE int thrusterPercent(int index, int sliderValue) const;
    /// Sends the test of one thruster (zero-based index from the page) while the vehicle is armed.
    /// The command numbers thrusters from 1, as MAV_CMD_DO_MOTOR_TEST defines its instance.
    Q_INVOKABLE void testThruster(int index, int sliderValue);

signals:
    void motorDetectionMessagesChanged();

private slots:
    void _handleNewMessages(uint sysid, int componentid, int severity, const QString &text, const QString &description);

private:
    QString _motorDetectionMessages;
};
