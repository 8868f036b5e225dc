// The fleet rows model merging a new set of rows into its entries: which rows are inserted or
// removed and which roles a changed row signals, and the views' order and filters over it.

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include "Fleet/DroviFleetRowsModel.h"

#include <cmath>

namespace {

// Entries in `values` replace the defaults, so a test names only what differs. Each call makes its
// own NaN for issueLatitude, and since NaN never equals itself, two plain rows compare equal only
// if the model treats NaNs as alike.
QVariantMap row(int vehicleId, const QVariantMap &values = {})
{
    // A connected, fresh aircraft with its mission verified and no issue in any stage.
    QVariantMap row{{"vehicleId", vehicleId},
                    {"connected", true},
                    {"fresh", true},
                    {"parametersReady", true},
                    {"identity", QString()},
                    {"missionCount", 5},
                    {"uploadState", "verified"},
                    {"checkState", "passed"},
                    {"issueItem", -1},
                    {"issueLatitude", std::nan("")},
                    {"lastUpdate", "10:00:00"},
                    {"attention", false},
                    {"inBatch", false}};
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        row.insert(it.key(), it.value());
    }
    return row;
}

// Looks the role up by its name through roleNames(), so the same helper reads the model and the
// views over it. The ids come back in row order, unsorted, which lets callers check order and
// filtering in one comparison.
QList<int> ids(const QAbstractItemModel &model, const char *key = "vehicleId")
{
    const int role = model.roleNames().key(key, -1);
    QList<int> result;
    for (int i = 0; i < model.rowCount(); ++i) {
        result.append(model.index(i, 0).data(role).toInt());
    }
    return result;
}

} // namespace

// The first test drives the model alone through its signals; the second stacks views on one model
// and checks that they follow it.
class tst_DroviFleetRowsModel : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs this with mergesByVehicleId by the _data suffix and runs that test once for
    // each row added here.
    void mergesByVehicleId_data();
    void mergesByVehicleId();
    void issueStagesOrderAndFilter();
};

void tst_DroviFleetRowsModel::mergesByVehicleId_data()
{
    QTest::addColumn<QVariantList>("before");
    QTest::addColumn<QVariantList>("after");
    QTest::addColumn<QList<int>>("inserted");   // vehicle ids
    QTest::addColumn<QList<int>>("removed");    // vehicle ids
    // Names are sorted within one signal but not across signals, so the signals themselves must
    // come in row order.
    QTest::addColumn<QStringList>("changed");   // "id:role" per signalled role, in row order

    QTest::newRow("unchanged, NaN positions alike") << QVariantList{row(1), row(2)} << QVariantList{row(1), row(2)}
                                                    << QList<int>{} << QList<int>{} << QStringList{};
    // The audit hands on the same map for a row it did not build again.
    const QVariantList kept{row(1), row(2)};
    QTest::newRow("the same maps again") << kept << kept << QList<int>{} << QList<int>{} << QStringList{};
    // Row 1 shares its data with the kept map while row 2 is built anew with a fresh NaN, yet only
    // lastUpdate may be signalled.
    QTest::newRow("one value beside a kept map") << kept << QVariantList{kept.at(0), row(2, {{"lastUpdate", "10:00:01"}})}
                                                 << QList<int>{} << QList<int>{} << QStringList{"2:lastUpdate"};
    QTest::newRow("one value of one row") << QVariantList{row(1), row(2)} << QVariantList{row(1), row(2, {{"lastUpdate", "10:00:01"}})}
                                          << QList<int>{} << QList<int>{} << QStringList{"2:lastUpdate"};
    // issueStages is not a key of the row: the model derives it, so a changed uploadState must
    // signal both roles.
    QTest::newRow("a value that makes an issue") << QVariantList{row(1)} << QVariantList{row(1, {{"uploadState", "mismatch"}})}
                                                 << QList<int>{} << QList<int>{} << QStringList{"1:issueStages", "1:uploadState"};
    QTest::newRow("a position that became known") << QVariantList{row(1)} << QVariantList{row(1, {{"issueLatitude", 47.5}})}
                                                  << QList<int>{} << QList<int>{} << QStringList{"1:issueLatitude"};
    QTest::newRow("rows come between and after") << QVariantList{row(2)} << QVariantList{row(1), row(2), row(3)}
                                                 << QList<int>{1, 3} << QList<int>{} << QStringList{};
    // The removed ids 1, 2 and 4 lie on both sides of the surviving row 3, so they cannot go as
    // one range.
    QTest::newRow("rows go, one changes") << QVariantList{row(1), row(2), row(3), row(4)}
                                          << QVariantList{row(3, {{"fresh", false}})}
                                          << QList<int>{} << QList<int>{1, 2, 4} << QStringList{"3:fresh", "3:issueStages"};
    // Ids 5 and 1 swap places in the input, but the model orders by id, so only 3 counts as new
    // and nothing is removed or changed.
    QTest::newRow("rows out of order") << QVariantList{row(1), row(5)} << QVariantList{row(5), row(3), row(1)}
                                       << QList<int>{3} << QList<int>{} << QStringList{};
}

void tst_DroviFleetRowsModel::mergesByVehicleId()
{
    QFETCH(QVariantList, before);
    QFETCH(QVariantList, after);
    QFETCH(QList<int>, inserted);
    QFETCH(QList<int>, removed);
    QFETCH(QStringList, changed);

    DroviFleetRowsModel model;
    // Filled before the connections below, so that the first rows are not recorded as insertions.
    model.setRows(before);
    QList<int> insertedIds;
    QList<int> removedIds;
    QStringList changedRoles;
    int resets = 0;
    const QHash<int, QByteArray> names = model.roleNames();
    const int idRole = model.roleOf(QStringLiteral("vehicleId"));
    connect(&model, &QAbstractItemModel::rowsInserted, this, [&](const QModelIndex &, int first, int last) {
        for (int i = first; i <= last; ++i) {
            insertedIds.append(model.index(i, 0).data(idRole).toInt());
        }
    });
    // Taken before the removal because the ids can still be read then; after rowsRemoved the rows
    // are gone.
    connect(&model, &QAbstractItemModel::rowsAboutToBeRemoved, this, [&](const QModelIndex &, int first, int last) {
        for (int i = first; i <= last; ++i) {
            removedIds.append(model.index(i, 0).data(idRole).toInt());
        }
    });
    connect(&model, &QAbstractItemModel::modelReset, this, [&]() { ++resets; });
    connect(&model, &QAbstractItemModel::dataChanged, this, [&](const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles) {
        // One signal must cover exactly one row. A failure here returns from the lambda only, but
        // still fails the test.
        QCOMPARE(topLeft, bottomRight);
        QStringList named;
        for (const int role : roles) {
            named.append(QStringLiteral("%1:%2").arg(topLeft.data(idRole).toInt()).arg(QString::fromUtf8(names.value(role))));
        }
        // The order of roles within a signal is left open, so the names are sorted to match the
        // expected lists.
        named.sort();
        changedRoles += named;
    });

    model.setRows(after);

    // The model may insert and remove in any sequence; only the set of ids matters here.
    std::sort(insertedIds.begin(), insertedIds.end());
    std::sort(removedIds.begin(), removedIds.end());
    QCOMPARE(insertedIds, inserted);
    QCOMPARE(removedIds, removed);
    QCOMPARE(changedRoles, changed);
    QCOMPARE(resets, 0);
    // Whatever was signalled, the entries are the new rows in ascending id.
    QList<int> expected;
    for (const QVariant &value : after) {
        expected.append(value.toMap().value("vehicleId").toInt());
    }
    std::sort(expected.begin(), expected.end());
    // ids() is not sorted, so this checks the model's own order: input 5, 3, 1 must read 1, 3, 5.
    QCOMPARE(ids(model), expected);
    for (const QVariant &value : after) {
        const QVariantMap map = value.toMap();
        QCOMPARE(model.rowOf(map.value("vehicleId").toInt()).value("lastUpdate"), map.value("lastUpdate"));
    }
}

void tst_DroviFleetRowsModel::issueStagesOrderAndFilter()
{
    // Aircraft 2 lost its link (connection), 3 failed its check (preflight) and needs attention,
    // 4 holds no mission (planning); 1 has no issue.
    DroviFleetRowsModel model;
    QSignalSpy counts(&model, &DroviFleetRowsModel::issueCountsChanged);
    QSignalSpy routeIssues(&model, &DroviFleetRowsModel::routeIssuesChanged);
    model.setRows({row(1), row(2, {{"fresh", false}, {"attention", true}}),
                   row(3, {{"checkState", "failed"}, {"issueItem", 3}, {"attention", true}}), row(4, {{"missionCount", 0}})});
    // One count per stage, by index: aircraft 2 at 0, 4 at 1 and 3 at 3. The attention flags of 2
    // and 3 add nothing at index 4.
    QCOMPARE(model.issueCounts(), (QVariantList{1, 1, 0, 1, 0, 0}));
    QCOMPARE(model.routeIssues().size(), 1);
    QCOMPARE(model.routeIssues().constFirst().toMap().value("issueItem").toInt(), 3);

    DroviFleetRowsView list;
    list.setRows(&model);
    list.setIssuesFirst(true);
    // No stage is chosen yet, so issues-first leaves the plain id order although 2, 3 and 4 have
    // issues.
    QCOMPARE(ids(list), (QList<int>{1, 2, 3, 4}));
    list.setIssueStage(DroviFleetRowsModel::PreflightStage);
    // Aircraft 3 alone has a preflight issue and moves to the front; the rest stay by id.
    QCOMPARE(ids(list), (QList<int>{3, 1, 2, 4}));

    DroviFleetRowsView issues;
    issues.setRows(&model);
    issues.setIssuesOnly(true);
    issues.setIssueStage(DroviFleetRowsModel::ConnectionStage);
    QCOMPARE(ids(issues), (QList<int>{2}));

    DroviFleetRowsView attention;
    attention.setRows(&model);
    attention.setRequiredKey(QStringLiteral("attention"));
    QCOMPARE(ids(attention), (QList<int>{2, 3}));
    QSignalSpy attentionCount(&attention, &DroviFleetRowsView::countChanged);

    // The link comes back to 2 and 1 loses its own: the views follow the changed values alone.
    counts.clear();
    routeIssues.clear();
    // The same four ids, so no row comes or goes in the model and the views must filter again on
    // changed values.
    model.setRows({row(1, {{"fresh", false}, {"attention", true}}), row(2),
                   row(3, {{"checkState", "failed"}, {"issueItem", 3}, {"attention", true}}), row(4, {{"missionCount", 0}})});
    QCOMPARE(ids(list), (QList<int>{3, 1, 2, 4}));
    QCOMPARE(ids(issues), (QList<int>{1}));
    QCOMPARE(ids(attention), (QList<int>{1, 3}));
    // The view holds two aircraft before and after, but one leaves and another enters, so at least
    // one signal is expected; how many is left open.
    QVERIFY(attentionCount.count() > 0);
    QCOMPARE(counts.count(), 0);       // still one with a connection issue
    QCOMPARE(routeIssues.count(), 0);  // the failed check unchanged
    list.setIssueStage(DroviFleetRowsModel::ConnectionStage);
    // Aircraft 1 now has the connection issue and leads, so changing the stage alone must sort the
    // list again from 3, 1, 2, 4.
    QCOMPARE(ids(list), (QList<int>{1, 2, 3, 4}));

    // The compact form: one aircraft.
    attention.setRequiredKey(QString());
    // Aircraft 4 has attention false and was not in this view under the required key.
    attention.setVehicleId(4);
    QCOMPARE(ids(attention), (QList<int>{4}));
}

// Runs with a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(tst_DroviFleetRowsModel)
#include "tst_DroviFleetRowsModel.moc"
