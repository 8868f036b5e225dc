/*
 * Checks how VehicleMessageWatchers hands MAVLink messages to handlers that are registered for
 * sets of message ids. The handlers append a name to a list, so one comparison with the expected
 * list checks both who was called and in which order. The messages carry nothing but an id and go
 * straight into deliver(), with no link or vehicle involved. Beyond plain routing, the tests
 * change the watchers from inside a running handler: they add one, remove one and destroy the
 * whole object.
 */
#include "VehicleMessageWatchers.h"

#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtTest/QTest>

#include <memory>

namespace tst_VehicleMessageWatchers_helpers {

mavlink_message_t messageOfId(uint32_t id)
{
    mavlink_message_t message{};
    message.msgid = id;
    return message;
}

} // namespace tst_VehicleMessageWatchers_helpers

using namespace tst_VehicleMessageWatchers_helpers;

class tst_VehicleMessageWatchers : public QObject
{
    Q_OBJECT

private slots:
    void routesByMessageId_data();
    void routesByMessageId();
    void addedWhileDeliveringWaitsForTheNextMessage();
    void removedWhileDeliveringGetsNothingMore_data();
    void removedWhileDeliveringGetsNothingMore();
    void endsWithItsContext();
    void ownerDestroyedByAHandler();
};

void tst_VehicleMessageWatchers::routesByMessageId_data()
{
    QTest::addColumn<uint32_t>("messageId");
    QTest::addColumn<QStringList>("expected");

    // Watchers: a {0, 33}, b {33}, c {30, 0, 33}, d {24 + 512}.
    QTest::newRow("heartbeat, in watching order") << uint32_t(0) << QStringList{"a", "c"};
    // The order is that of the watch() calls, not of the ids in a watcher's set: c names 30 and 0
    // before 33 and still comes after a and b.
    QTest::newRow("position, all three in order") << uint32_t(33) << QStringList{"a", "b", "c"};
    QTest::newRow("attitude, one") << uint32_t(30) << QStringList{"c"};
    QTest::newRow("an id nobody watches") << uint32_t(74) << QStringList{};
    QTest::newRow("a high id") << uint32_t(24 + 512) << QStringList{"d"};
    // 24 + 512 is 536, whose low byte is 24 again (536 - 2 * 256). A lookup by the low bits alone
    // would hand this message to d.
    QTest::newRow("the low id that shares its bits") << uint32_t(24) << QStringList{};
    QTest::newRow("a position id with a high bit") << uint32_t(33 + 512) << QStringList{};
}

void tst_VehicleMessageWatchers::routesByMessageId()
{
    QFETCH(uint32_t, messageId);
    QFETCH(QStringList, expected);

    VehicleMessageWatchers watchers;
    QObject context;
    QStringList handed;
    (void) watchers.watch(&context, {0, 33}, [&handed](const mavlink_message_t &) { handed.append(QStringLiteral("a")); });
    (void) watchers.watch(&context, {33}, [&handed](const mavlink_message_t &) { handed.append(QStringLiteral("b")); });
    (void) watchers.watch(nullptr, {30, 0, 33}, [&handed](const mavlink_message_t &message) {
        handed.append(QStringLiteral("c"));
        // A failing QVERIFY in a lambda records the failure but returns from the lambda only, so
        // the test function still goes on to its own comparisons.
        QVERIFY(message.msgid == 30 || message.msgid == 0 || message.msgid == 33);
    });
    (void) watchers.watch(&context, {24 + 512}, [&handed](const mavlink_message_t &) { handed.append(QStringLiteral("d")); });
    QCOMPARE(watchers.count(), 4);

    watchers.deliver(messageOfId(messageId));
    QCOMPARE(handed, expected);
    // Each message once.
    handed.clear();
    watchers.deliver(messageOfId(messageId));
    QCOMPARE(handed, expected);
}

void tst_VehicleMessageWatchers::addedWhileDeliveringWaitsForTheNextMessage()
{
    VehicleMessageWatchers watchers;
    QStringList handed;
    int added = 0;
    (void) watchers.watch(nullptr, {33}, [&](const mavlink_message_t &) {
        handed.append(QStringLiteral("first"));
        // Adds on the first run only. Without the counter the second message would add yet another
        // watcher, and the final count would be 4 instead of 3.
        if (added++ == 0) {
            (void) watchers.watch(nullptr, {33}, [&handed](const mavlink_message_t &) { handed.append(QStringLiteral("added")); });
        }
    });
    (void) watchers.watch(nullptr, {33}, [&handed](const mavlink_message_t &) { handed.append(QStringLiteral("second")); });

    watchers.deliver(messageOfId(33));
    QCOMPARE(handed, (QStringList{"first", "second"}));
    handed.clear();
    watchers.deliver(messageOfId(33));
    QCOMPARE(handed, (QStringList{"first", "second", "added"}));
    QCOMPARE(watchers.count(), 3);
}

void tst_VehicleMessageWatchers::removedWhileDeliveringGetsNothingMore_data()
{
    QTest::addColumn<bool>("removeItself");
    QTest::addColumn<QStringList>("firstMessage");
    QTest::addColumn<QStringList>("secondMessage");

    // The remover runs first and ends the later watcher before its turn, so that one misses even
    // the message under way.
    QTest::newRow("a later watcher") << false << QStringList{"remover"} << QStringList{"remover"};
    QTest::newRow("itself") << true << QStringList{"remover", "later"} << QStringList{"later"};
}

void tst_VehicleMessageWatchers::removedWhileDeliveringGetsNothingMore()
{
    QFETCH(bool, removeItself);
    QFETCH(QStringList, firstMessage);
    QFETCH(QStringList, secondMessage);

    VehicleMessageWatchers watchers;
    QStringList handed;
    int remover = 0;
    int later = 0;
    // Both handles are captured by reference because they are known only once watch() has
    // returned. The handler runs no earlier than deliver(), when both are set.
    remover = watchers.watch(nullptr, {0, 33}, [&](const mavlink_message_t &) {
        handed.append(QStringLiteral("remover"));
        watchers.unwatch(removeItself ? remover : later);
    });
    later = watchers.watch(nullptr, {33}, [&handed](const mavlink_message_t &) { handed.append(QStringLiteral("later")); });

    watchers.deliver(messageOfId(33));
    QCOMPARE(handed, firstMessage);
    handed.clear();
    watchers.deliver(messageOfId(33));
    QCOMPARE(handed, secondMessage);
    QCOMPARE(watchers.count(), 1);
    // An ended handle is ignored.
    watchers.unwatch(removeItself ? remover : later);
    QCOMPARE(watchers.count(), 1);
}

void tst_VehicleMessageWatchers::endsWithItsContext()
{
    VehicleMessageWatchers watchers;
    QStringList handed;
    auto first = std::make_unique<QObject>();
    QObject second;
    (void) watchers.watch(first.get(), {33}, [&handed](const mavlink_message_t &) { handed.append(QStringLiteral("first")); });
    (void) watchers.watch(&second, {33}, [&handed](const mavlink_message_t &) { handed.append(QStringLiteral("second")); });
    (void) watchers.watch(&second, {0}, [&handed](const mavlink_message_t &) { handed.append(QStringLiteral("second heartbeat")); });

    // Destroying the context is enough to end its watcher: the count falls from 3 to 2 without a
    // call to unwatch().
    first.reset();
    watchers.deliver(messageOfId(33));
    QCOMPARE(handed, QStringList{"second"});
    QCOMPARE(watchers.count(), 2);

    // All of a context's watchers end together.
    handed.clear();
    watchers.unwatch(&second);
    watchers.deliver(messageOfId(33));
    watchers.deliver(messageOfId(0));
    QCOMPARE(handed, QStringList{});
    QCOMPARE(watchers.count(), 0);
}

void tst_VehicleMessageWatchers::ownerDestroyedByAHandler()
{
    auto watchers = std::make_unique<VehicleMessageWatchers>();
    QObject context;
    QStringList handed;
    (void) watchers->watch(&context, {33}, [&](const mavlink_message_t &) {
        handed.append(QStringLiteral("destroyer"));
        // This destroys the object whose deliver() is still running further up the stack. When the
        // handler returns, deliver() must not touch its members again or go on to the next
        // watcher, which is why "after" may not appear.
        watchers.reset();
    });
    (void) watchers->watch(&context, {33}, [&handed](const mavlink_message_t &) { handed.append(QStringLiteral("after")); });

    watchers->deliver(messageOfId(33));
    QCOMPARE(handed, QStringList{"destroyer"});
    QVERIFY(!watchers);
}

QTEST_GUILESS_MAIN(tst_VehicleMessageWatchers)
#include "tst_VehicleMessageWatchers.moc"
