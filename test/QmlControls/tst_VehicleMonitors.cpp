/*
 * Feeds made-up pulse widths to two monitor controllers by emitting the vehicle's signals by hand,
 * then counts what the controllers pass on. The offline editing vehicle stands in for a real one;
 * it comes from MultiVehicleManager, so initTestCase has to run the manager's init() first. One
 * update gives one value signal per channel, but a count signal only when the number of channels
 * changes.
 */
#include "CommsTestSupport.h"
#include "MAVLinkProtocol.h"
#include "MultiVehicleManager.h"
#include "RCChannelMonitorController.h"
#include "ServoOutputMonitorController.h"
#include "Vehicle.h"

#include <QtTest/QtTest>

// The radio channel and servo output monitors relay the panel vehicle's values.
class tst_VehicleMonitors : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void channelCountFollowsUpdates();
    void clampedOrRawChannels();
    void servoValues();

private:
    static Vehicle *vehicle() { return MultiVehicleManager::instance()->offlineEditingVehicle(); }
    // pwm(4, 900) gives 900, 901, 902, 903: every value differs, so a mixed-up channel shows.
    static QList<int> pwm(int count, int base) {
        QList<int> values;
        for (int i = 0; i < count; ++i) {
            values.append(base + i);
        }
        return values;
    }
};

void tst_VehicleMonitors::initTestCase()
{
    CommsTestSupport::initApplication("tst_VehicleMonitors");
    MAVLinkProtocol::instance()->init();
    MultiVehicleManager::instance()->init();
}

void tst_VehicleMonitors::channelCountFollowsUpdates()
{
    RCChannelMonitorController controller;
    QCOMPARE(controller.channelCount(), 0);
    QVERIFY(controller.clampValues());
    QSignalSpy count(&controller, &RCChannelMonitorController::channelCountChanged);
    QSignalSpy values(&controller, &RCChannelMonitorController::channelValueChanged);

    emit vehicle()->rcChannelsClampedChanged(pwm(16, 1000));
    QCOMPARE(count.count(), 1);
    QCOMPARE(values.count(), 16);

    emit vehicle()->rcChannelsClampedChanged(pwm(8, 1500));
    QCOMPARE(count.count(), 2);
    QCOMPARE(count.last().at(0).toInt(), 8);
    // The spy adds up over updates: 16 + 8 = 24. The last signal is index 7 with 1500 + 7 = 1507.
    QCOMPARE(values.count(), 24);
    QCOMPARE(values.last(), (QList<QVariant> {7, 1507}));

    // Still 8 channels, so new values arrive (24 + 8 = 32) without another count signal.
    emit vehicle()->rcChannelsClampedChanged(pwm(8, 1600));
    QCOMPARE(count.count(), 2);
    QCOMPARE(values.count(), 32);
}

void tst_VehicleMonitors::clampedOrRawChannels()
{
    RCChannelMonitorController controller;
    QSignalSpy values(&controller, &RCChannelMonitorController::channelValueChanged);
    QSignalSpy clampChanged(&controller, &RCChannelMonitorController::clampValuesChanged);

    // Clamping is on by default, so raw updates are ignored until it is switched off.
    emit vehicle()->rcChannelsRawChanged(pwm(4, 900));
    QCOMPARE(values.count(), 0);

    controller.setClampValues(false);
    controller.setClampValues(false);
    QCOMPARE(clampChanged.count(), 1);
    // With clamping off the roles swap: clamped updates are now the ignored ones.
    emit vehicle()->rcChannelsClampedChanged(pwm(4, 1000));
    QCOMPARE(values.count(), 0);
    emit vehicle()->rcChannelsRawChanged(pwm(4, 900));
    QCOMPARE(values.count(), 4);
    QCOMPARE(values.first(), (QList<QVariant> {0, 900}));
}

void tst_VehicleMonitors::servoValues()
{
    ServoOutputMonitorController controller;
    QSignalSpy count(&controller, &ServoOutputMonitorController::servoCountChanged);
    QSignalSpy values(&controller, &ServoOutputMonitorController::servoValueChanged);
    // -1 means no value for that index: before the first update, past the end (8 of 8), or
    // negative.
    QCOMPARE(controller.servoValue(3), -1);

    emit vehicle()->servoOutputsChanged(pwm(8, 1100));
    QCOMPARE(controller.servoCount(), 8);
    QCOMPARE(count.count(), 1);
    QCOMPARE(values.count(), 8);
    QCOMPARE(controller.servoValue(7), 1107);
    QCOMPARE(controller.servoValue(8), -1);
    QCOMPARE(controller.servoValue(-1), -1);
}

QTEST_GUILESS_MAIN(tst_VehicleMonitors)
#include "tst_VehicleMonitors.moc"
