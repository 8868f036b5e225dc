/*
 * Puts log entries into a LogModel and checks what a view would see of them: rows, roles, signals
 * and filter results. The entries come from makeEntry, which gives them fixed values so that
 * formatted strings can be compared exactly. Appended entries wait in a batch before they become
 * rows, so tests either call flushPending before they look or wait with QTRY_COMPARE. No model is
 * shared between tests. The text and CSV export is checked on bare entries, without a model.
 */
#include <QtTest/QtTest>

#include "LogModel.h"

namespace {

// An empty message is replaced by "message n", so n shows in the entry only when no message is
// passed.
LogEntry makeEntry(int n, LogEntry::Level level = LogEntry::Info, const QString &category = QStringLiteral("Comms.UDPLink"),
                   const QString &message = QString())
{
    LogEntry entry;
    entry.timestamp = QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 10));
    entry.level = level;
    entry.category = category;
    entry.message = message.isEmpty() ? QStringLiteral("message %1").arg(n) : message;
    entry.elapsedMs = 12345;
    // Has to follow the assignments above, because formatted joins timestamp, level, category and
    // message into one string.
    entry.updateFormatted();
    return entry;
}

} // namespace

class tst_LogModel : public QObject
{
    Q_OBJECT

private slots:
    void batching();
    void capDropsOldest();
    void capWithFilter();
    void maxEntriesFloor();
    void filters_data();
    void filters();
    void invalidRegex();
    void deferredText();
    void clearFiltersAndClear();
    void cells();
    void textAndCsvForms();
    void categories();
};

void tst_LogModel::batching()
{
    LogModel model;
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    for (int i = 0; i < 250; ++i) {
        model.appendEntry(makeEntry(i));
    }
    // 200 at once, 50 a moment later.
    QCOMPARE(model.totalCount(), 200);
    // One signal for 200 rows: a full batch goes in as a single insert, not row by row.
    QCOMPARE(inserted.count(), 1);
    // QTRY_COMPARE runs the event loop until the count matches. Nothing here calls flushPending,
    // so the last 50 entries arrive only that way.
    QTRY_COMPARE(model.totalCount(), 250);
    QCOMPARE(inserted.count(), 2);
    // The arguments of rowsInserted are parent, first and last, so 50 rows added after 200 give
    // 200 and 249.
    QCOMPARE(inserted.at(1).at(1).toInt(), 200);
    QCOMPARE(inserted.at(1).at(2).toInt(), 249);
    QCOMPARE(model.index(249, 0).data(LogModel::MessageRole).toString(), QStringLiteral("message 249"));
}

void tst_LogModel::capDropsOldest()
{
    LogModel model;
    model.setMaxEntries(1000);
    for (int i = 0; i < 1000; ++i) {
        model.appendEntry(makeEntry(i));
    }
    model.flushPending();
    QCOMPARE(model.totalCount(), 1000);

    // The spies are created after the flush, so they count only what the next ten entries cause.
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    for (int i = 1000; i < 1010; ++i) {
        model.appendEntry(makeEntry(i));
    }
    model.flushPending();
    // Ten entries over the limit take out rows 0 to 9 in one step. The removal comes before the
    // insert: 990 rows are left, so the new ones land on 990 to 999.
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed.at(0).at(1).toInt(), 0);
    QCOMPARE(removed.at(0).at(2).toInt(), 9);
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(inserted.at(0).at(1).toInt(), 990);
    QCOMPARE(inserted.at(0).at(2).toInt(), 999);
    QCOMPARE(model.index(0, 0).data(LogModel::MessageRole).toString(), QStringLiteral("message 10"));

    // A batch bigger than the whole store keeps its newest entries only.
    for (int i = 0; i < 1500; ++i) {
        model.appendEntry(makeEntry(5000 + i));
    }
    model.flushPending();
    QCOMPARE(model.totalCount(), 1000);
    // The batch runs from 5000 to 6499, and its newest 1000 entries begin at 5500.
    QCOMPARE(model.index(0, 0).data(LogModel::MessageRole).toString(), QStringLiteral("message 5500"));
    QCOMPARE(model.index(999, 0).data(LogModel::MessageRole).toString(), QStringLiteral("message 6499"));
}

void tst_LogModel::capWithFilter()
{
    LogModel model;
    model.setMaxEntries(1000);
    model.setFilterLevel(LogEntry::Warning);
    for (int i = 0; i < 1000; ++i) {
        // Odd numbers are warnings, so half of the 1000 entries pass the filter.
        model.appendEntry(makeEntry(i, (i % 2) ? LogEntry::Warning : LogEntry::Debug));
    }
    model.flushPending();
    QCOMPARE(model.rowCount(), 500);
    for (int i = 1000; i < 1010; ++i) {
        model.appendEntry(makeEntry(i, LogEntry::Warning));
    }
    model.flushPending();
    // Ten oldest dropped (five of them shown), ten new shown.
    QCOMPARE(model.totalCount(), 1000);
    QCOMPARE(model.rowCount(), 505);
    // Entries 0 to 9 are gone and 10 is a hidden Debug entry, which makes 11 the first one shown.
    QCOMPARE(model.index(0, 0).data(LogModel::MessageRole).toString(), QStringLiteral("message 11"));
    QCOMPARE(model.index(504, 0).data(LogModel::MessageRole).toString(), QStringLiteral("message 1009"));
}

void tst_LogModel::maxEntriesFloor()
{
    LogModel model;
    QSignalSpy changed(&model, &LogModel::maxEntriesChanged);
    model.setMaxEntries(10);
    // The limit has a floor of 1000; a smaller value is raised to it, not refused.
    QCOMPARE(model.maxEntries(), 1000);
    QCOMPARE(changed.count(), 1);
    // 5 is raised to the 1000 already in force, so there is no change to signal.
    model.setMaxEntries(5);
    QCOMPARE(changed.count(), 1);
}

void tst_LogModel::filters_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("regex");
    QTest::addColumn<QStringList>("expected");
    // Level 0, an empty category and an empty text each leave their filter open, so a row tests
    // only what it fills in.
    QTest::newRow("category contains, any case") << 0 << "comms" << "" << false << QStringList{"udp a", "tcp (b)"};
    // The level is a lower bound: Warning lets the Critical entry through as well.
    QTest::newRow("level") << int(LogEntry::Warning) << "" << "" << false << QStringList{"tcp (b)", "veh c, d"};
    QTest::newRow("text any case") << 0 << "" << "UDP" << false << QStringList{"udp a"};
    // Without regex the text is matched literally. The same "(" with regex on is an invalid
    // pattern, see invalidRegex.
    QTest::newRow("paren plain") << 0 << "" << "(" << false << QStringList{"tcp (b)"};
    QTest::newRow("regex") << 0 << "" << "^(udp|veh)" << true << QStringList{"udp a", "veh c, d"};
    // "Vehicle" occurs in the third entry's category, but its message is "veh c, d", so no row is
    // left.
    QTest::newRow("text does not search category") << 0 << "" << "Vehicle" << false << QStringList{};
}

void tst_LogModel::filters()
{
    QFETCH(int, level);
    QFETCH(QString, category);
    QFETCH(QString, text);
    QFETCH(bool, regex);
    QFETCH(QStringList, expected);
    LogModel model;
    model.appendEntry(makeEntry(0, LogEntry::Info, "Comms.UDPLink", "udp a"));
    model.appendEntry(makeEntry(1, LogEntry::Warning, "Comms.TCPLink", "tcp (b)"));
    model.appendEntry(makeEntry(2, LogEntry::Critical, "Vehicle.Vehicle", "veh c, d"));
    model.flushPending();
    // The filters are set after the entries are in, so they must also apply to rows the model
    // already holds.
    model.setFilterRegex(regex);
    model.setFilterLevel(level);
    model.setFilterCategory(category);
    model.setFilterText(text);
    QStringList shown;
    for (int row = 0; row < model.rowCount(); ++row) {
        shown.append(model.index(row, 0).data(LogModel::MessageRole).toString());
    }
    QCOMPARE(shown, expected);
    // Filtering hides entries but does not remove them from the store.
    QCOMPARE(model.totalCount(), 3);
}

void tst_LogModel::invalidRegex()
{
    LogModel model;
    model.appendEntry(makeEntry(0, LogEntry::Info, "A", "has ( paren"));
    model.appendEntry(makeEntry(1, LogEntry::Info, "A", "plain"));
    model.flushPending();
    model.setFilterRegex(true);
    model.setFilterText(QStringLiteral("("));
    QVERIFY(!model.filterRegexValid());
    // An invalid pattern matches nothing; the model does not fall back to a plain search or to
    // showing all rows.
    QCOMPARE(model.rowCount(), 0);
    model.setFilterRegex(false);
    QVERIFY(model.filterRegexValid());
    // The text is still "(", now read literally, and only the first message contains it.
    QCOMPARE(model.rowCount(), 1);
}

void tst_LogModel::deferredText()
{
    LogModel model;
    model.appendEntry(makeEntry(0, LogEntry::Info, "A", "alpha"));
    model.appendEntry(makeEntry(1, LogEntry::Info, "A", "beta"));
    model.flushPending();
    QSignalSpy textChanged(&model, &LogModel::filterTextChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    model.setFilterTextDeferred(QStringLiteral("a"));
    model.setFilterTextDeferred(QStringLiteral("al"));
    model.setFilterTextDeferred(QStringLiteral("bet"));
    // The event loop has not run since the calls, so none of the three texts is applied yet.
    QCOMPARE(textChanged.count(), 0);
    QTRY_COMPARE(textChanged.count(), 1);
    QCOMPARE(model.filterText(), QStringLiteral("bet"));
    // Only the last text is applied: "a" and "al" cause neither a signal nor a reset of their own.
    QCOMPARE(reset.count(), 1);
    QCOMPARE(model.rowCount(), 1);
}

void tst_LogModel::clearFiltersAndClear()
{
    LogModel model;
    for (int i = 0; i < 5; ++i) {
        model.appendEntry(makeEntry(i, LogEntry::Debug));
    }
    model.flushPending();
    model.setFilterLevel(LogEntry::Warning);
    model.setFilterRegex(true);
    QCOMPARE(model.rowCount(), 0);
    model.clearFilters();
    QCOMPARE(model.filterLevel(), 0);
    QVERIFY(!model.filterRegex());
    QCOMPARE(model.rowCount(), 5);

    QSignalSpy categories(&model, &LogModel::categoriesChanged);
    // Not flushed, so clear() runs while an entry is waiting. Its category differs in no way from
    // the known one, so the single categoriesChanged below comes from the list being emptied.
    model.appendEntry(makeEntry(9));
    model.clear();
    QCOMPARE(model.totalCount(), 0);
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(categories.count(), 1);
    QVERIFY(model.categoriesList().isEmpty());
}

void tst_LogModel::cells()
{
    LogModel model;
    LogEntry withSource = makeEntry(0, LogEntry::Warning, "Comms.UDPLink", "hello");
    withSource.file = QStringLiteral("UDPLink.cpp");
    withSource.line = 42;
    withSource.threadId = 0xABCDEF;
    model.appendEntry(withSource);
    LogEntry fileOnly = makeEntry(1);
    fileOnly.file = QStringLiteral("x.cpp");
    model.appendEntry(fileOnly);
    model.flushPending();

    QCOMPARE(model.columnCount(), 4);
    QCOMPARE(model.index(0, LogEntry::MessageColumn).data().toString(), QStringLiteral("W hello"));
    QCOMPARE(model.index(0, LogEntry::CategoryColumn).data().toString(), QStringLiteral("Comms.UDPLink"));
    QCOMPARE(model.index(0, LogEntry::TimestampColumn).data().toString(), QStringLiteral("07:08:09.010"));
    QCOMPARE(model.index(0, LogEntry::SourceColumn).data().toString(), QStringLiteral("UDPLink.cpp:42"));
    // Without a line number the source cell is the bare file name, with no colon.
    QCOMPARE(model.index(1, LogEntry::SourceColumn).data().toString(), QStringLiteral("x.cpp"));
    QCOMPARE(model.index(0, 0).data(LogModel::ThreadIdRole).toString(), QStringLiteral("abcdef"));
    QCOMPARE(model.index(0, 0).data(LogModel::LevelLabelRole).toString(), QStringLiteral("W"));
    QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Time"));
    QVERIFY(!model.headerData(2, Qt::Vertical).isValid());
    // Pins the number of the role too: 266 is Qt::UserRole (256) plus 10, so a role that moves in
    // the enum fails here.
    QCOMPARE(model.roleNames().value(266), QByteArray("threadId"));

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.setTimestampAsElapsed(true);
    // One signal covers both rows, and its first index lies in the time column.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex().column(), int(LogEntry::TimestampColumn));
    QCOMPARE(changed.at(0).at(1).toModelIndex().row(), 1);
    // 12345 ms is shown as seconds with three decimals.
    QCOMPARE(model.index(0, LogEntry::TimestampColumn).data().toString(), QStringLiteral("12.345"));
    QVERIFY(!model.index(5, 0).data().isValid());
}

void tst_LogModel::textAndCsvForms()
{
    LogEntry plain = makeEntry(0, LogEntry::Info, "Cat", "50% of \"x\", y");
    plain.file = QStringLiteral("f.cpp");
    plain.line = 7;
    LogEntry noFile = makeEntry(1, LogEntry::Critical, "", "line1\nline2");
    QCOMPARE(plain.formatted, QStringLiteral("2024-05-06T07:08:09.010 [I] Cat: 50% of \"x\", y"));

    const QByteArray text = formatLogEntries({plain, noFile}, LogExportFormat::Text);
    // The source in brackets is left out when there is no file, and a line break in a message is
    // written as it is, so one entry can span two lines.
    QCOMPARE(text, QByteArray("2024-05-06T07:08:09.010 [I] Cat: 50% of \"x\", y (f.cpp:7)\n"
                              "2024-05-06T07:08:09.010 [C] : line1\nline2\n"));

    const QByteArray csv = formatLogEntries({plain, noFile}, LogExportFormat::Csv);
    // Fields with a comma, quote or line break are quoted and inner quotes doubled. Without a file
    // both last columns stay empty.
    QCOMPARE(csv, QByteArray("timestamp,level,category,message,file,line\n"
                             "2024-05-06T07:08:09.010,I,Cat,\"50% of \"\"x\"\", y\",f.cpp,7\n"
                             "2024-05-06T07:08:09.010,C,,\"line1\nline2\",,\n"));
    QCOMPARE(LogEntry::levelLabel(9), QStringLiteral("?"));
}

void tst_LogModel::categories()
{
    LogModel model;
    QSignalSpy changed(&model, &LogModel::categoriesChanged);
    model.appendEntry(makeEntry(0, LogEntry::Info, "b.B"));
    model.appendEntry(makeEntry(1, LogEntry::Info, "A.a"));
    model.appendEntry(makeEntry(2, LogEntry::Info, ""));
    model.flushPending();
    QCOMPARE(changed.count(), 1);
    // Sorted, although "b.B" came first, and the empty category is not listed.
    QCOMPARE(model.categoriesList(), (QStringList{"A.a", "b.B"}));
    model.appendEntry(makeEntry(3, LogEntry::Info, "A.a"));
    model.flushPending();
    // "A.a" is known already, so the list does not change and no signal follows.
    QCOMPARE(changed.count(), 1);
}

QTEST_GUILESS_MAIN(tst_LogModel)
#include "tst_LogModel.moc"
