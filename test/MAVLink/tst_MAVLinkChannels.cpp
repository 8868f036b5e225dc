// MAVLink channel allocation of the link manager.

#include "LinkManager.h"
#include "MAVLinkFrame.h"

#include <QtTest/QtTest>

// Checks how LinkManager hands out MAVLink channel numbers: they rise from 1 to 63, 255 reports
// that none is left, and a freed number is used again. The allocation tests each build their own
// manager, so the count starts at 1 every time. The channel status behind a number belongs to the
// MAVLink library and outlives the manager.
class tst_MAVLinkChannels : public QObject
{
    Q_OBJECT

private slots:
    void firstChannelIsOne();
    void sixtyThreeThenNone();
    void freeAndReuse_data();
    void freeAndReuse();
    void handedOutChannelIsIdle();
    void processWideInstance();
};

void tst_MAVLinkChannels::firstChannelIsOne()
{
    LinkManager manager;
    QCOMPARE(int(manager.allocateMavlinkChannel()), 1);
    QCOMPARE(int(manager.allocateMavlinkChannel()), 2);
}

void tst_MAVLinkChannels::sixtyThreeThenNone()
{
    LinkManager manager;
    for (int expected = 1; expected <= 63; ++expected) {
        QCOMPARE(int(manager.allocateMavlinkChannel()), expected);
    }
    // Puts a held channel in mid-frame, so that a refused allocation that reset it would show.
    mavlink_get_channel_status(5)->parse_state = MAVLINK_PARSE_STATE_GOT_SEQ;
    QTest::ignoreMessage(QtWarningMsg, "allocateMavlinkChannel: all channels reserved!");
    QCOMPARE(int(manager.allocateMavlinkChannel()), 255);
    // The held channels are left alone.
    QCOMPARE(int(mavlink_get_channel_status(5)->parse_state), int(MAVLINK_PARSE_STATE_GOT_SEQ));
}

void tst_MAVLinkChannels::freeAndReuse_data()
{
    QTest::addColumn<int>("freed");
    QTest::addColumn<int>("next");
    QTest::newRow("channel 3 comes back") << 3 << 3;
    // Ten allocations hold 1 to 10, so a free that changes nothing leaves 11 as the next number.
    QTest::newRow("channel 0 stays reserved") << 0 << 11;
    QTest::newRow("200 is no channel") << 200 << 11;
    QTest::newRow("255 is no channel") << 255 << 11;
}

void tst_MAVLinkChannels::freeAndReuse()
{
    QFETCH(int, freed);
    QFETCH(int, next);
    LinkManager manager;
    for (int i = 0; i < 10; ++i) {
        manager.allocateMavlinkChannel();
    }
    manager.freeMavlinkChannel(uint8_t(freed));
    QCOMPARE(int(manager.allocateMavlinkChannel()), next);
}

void tst_MAVLinkChannels::handedOutChannelIsIdle()
{
    LinkManager manager;
    mavlink_status_t *status = mavlink_get_channel_status(1);
    // Leaves the channel dirty, so the idle state and the flag checked below can only come from
    // the allocation.
    status->parse_state = MAVLINK_PARSE_STATE_SIGNATURE_WAIT;
    status->flags = 0;
    QCOMPARE(int(manager.allocateMavlinkChannel()), 1);
    QCOMPARE(int(status->parse_state), int(MAVLINK_PARSE_STATE_IDLE));
    QVERIFY(status->flags & MAVLINK_STATUS_FLAG_OUT_MAVLINK1);
    QVERIFY(!status->signing);
}

void tst_MAVLinkChannels::processWideInstance()
{
    LinkManager *manager = LinkManager::instance();
    QVERIFY(manager);
    QCOMPARE(LinkManager::instance(), manager);
    QCOMPARE(manager->parent(), QCoreApplication::instance());
}

QTEST_GUILESS_MAIN(tst_MAVLinkChannels)
#include "tst_MAVLinkChannels.moc"
