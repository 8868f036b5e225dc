// The log viewer's page state: natural order of field names, the grouped rows of the fields
// panel with open groups kept across reloads, the selection and its change signals, the source
// of the open log, the stable hash colours of fields and event types, and how the chart's
// timeline bars lay out modes, dropouts and events in pixel columns.

#include "LogTimelineBar.h"
#include "LogViewerController.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

// Checks, with Qt Test, the log viewer controller's field rows, selection, log source and colours,
// and the static layout function behind the timeline bars. The controller tests build a fresh
// controller on the stack, so no state passes from one test to the next and their order does not
// matter. Signal counts come from spies that add up over a whole test, so adding or moving a call
// shifts the later counts. Ordering, colours and timeline layout are driven by tables of rows,
// while the other tests step through a sequence of calls.
class LogViewerControllerTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with the one of the same name plus "_data" and runs the test once per
    // row. Renaming only one of the two breaks the pair.
    void naturalOrder_data();
    void naturalOrder();
    void rowsFollowGroupsAndExpansion();
    void fieldsWithoutGroupGoToOther();
    void selectionSignalsOnlyOnChange();
    void reloadingFieldsEmptiesSelectionKeepsGroupsOpen();
    void clearSignalsOnlyWhatChanged();
    void colours_data();
    void colours();
    void timelineColumns_data();
    void timelineColumns();

private:
    // Kept out of the slots section, as Qt Test would otherwise run a slot without parameters as a
    // test.
    static QStringList rowTexts(const LogViewerController &controller);
};

// "g:<group>" for a group row, "f:<short name>=<full name>" for a field row.
QStringList LogViewerControllerTest::rowTexts(const LogViewerController &controller)
{
    QStringList texts;
    for (const QVariant &row : controller.fieldRows()) {
        const QVariantMap map = row.toMap();
        // Only "group" is matched; a row with another or a missing type is written as a field, so
        // it shows up as an unexpected "f:" entry.
        if (map.value(QStringLiteral("rowType")) == QLatin1String("group")) {
            texts.append(QStringLiteral("g:") + map.value(QStringLiteral("group")).toString());
        } else {
            // The two-argument form of arg() fills both places in one pass, so a "%2" inside a
            // field name would not be replaced.
            texts.append(QStringLiteral("f:%1=%2").arg(map.value(QStringLiteral("shortName")).toString(),
                                                       map.value(QStringLiteral("fullName")).toString()));
        }
    }
    return texts;
}

void LogViewerControllerTest::naturalOrder_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("less");
    // Expected result with the arguments swapped. False in both columns means that the two names
    // are equivalent.
    QTest::addColumn<bool>("greater");

    // The digit runs are "2" and "10": one digit against two, so x2 comes first. Plain text order
    // would put x10 first, because '1' sorts before '2'.
    QTest::newRow("shorter digit run first") << "a.x2" << "a.x10" << true << false;
    QTest::newRow("indexed names") << "GPS[2].Lat" << "GPS[10].Lat" << true << false;
    // Both runs have the value 7, yet they are not equivalent: the length of the run decides, 1
    // against 3, and not the number.
    QTest::newRow("leading zeros make a longer run") << "7" << "007" << true << false;
    QTest::newRow("equal runs compare as text") << "x12" << "x13" << true << false;
    QTest::newRow("equal runs continue after") << "x12a" << "x12b" << true << false;
    QTest::newRow("prefix before longer text") << "ATT" << "ATT.Roll" << true << false;
    QTest::newRow("empty before anything") << "" << "a" << true << false;
    // A name must not be less than itself; sorting algorithms rely on this.
    QTest::newRow("equal texts") << "BARO.Alt" << "BARO.Alt" << false << false;
    // 'Z' is code unit 90 and 'a' is 97, so upper case comes first here.
    QTest::newRow("case sensitive code units") << "Z" << "a" << true << false;
}

void LogViewerControllerTest::naturalOrder()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, less);
    QFETCH(bool, greater);
    QCOMPARE(LogViewerController::naturalLessThan(a, b), less);
    QCOMPARE(LogViewerController::naturalLessThan(b, a), greater);
}

void LogViewerControllerTest::rowsFollowGroupsAndExpansion()
{
    LogViewerController controller;
    // Attached before the first load, so that load is part of the count at the end.
    QSignalSpy rowsSpy(&controller, &LogViewerController::fieldRowsChanged);
    controller.setPlottableFields({"b.x", "a.y", "a.x10", "a.x2"});
    QCOMPARE(controller.plottableFields(), (QStringList{"a.x2", "a.x10", "a.y", "b.x"}));
    // Groups start closed: two group rows and no fields, although four fields are loaded.
    QCOMPARE(rowTexts(controller), (QStringList{"g:a", "g:b"}));

    controller.toggleGroupExpanded(QStringLiteral("a"));
    QVERIFY(controller.isGroupExpanded(QStringLiteral("a")));
    QCOMPARE(rowTexts(controller), (QStringList{"g:a", "f:x2=a.x2", "f:x10=a.x10", "f:y=a.y", "g:b"}));

    controller.toggleGroupExpanded(QStringLiteral("a"));
    QVERIFY(!controller.isGroupExpanded(QStringLiteral("a")));
    QCOMPARE(rowTexts(controller), (QStringList{"g:a", "g:b"}));
    // One signal for the load and one for each of the two toggles.
    QCOMPARE(rowsSpy.count(), 3);
}

void LogViewerControllerTest::fieldsWithoutGroupGoToOther()
{
    LogViewerController controller;
    // The group is the text before the first dot, so "A.b.c" gives group A and short name "b.c". A
    // leading dot leaves no group text and "plain" has no dot; both go to Other and keep their
    // full name as the short name.
    controller.setPlottableFields({".hidden", "plain", "A.b.c"});
    controller.toggleGroupExpanded(QStringLiteral("Other"));
    controller.toggleGroupExpanded(QStringLiteral("A"));
    QCOMPARE(rowTexts(controller), (QStringList{"g:A", "f:b.c=A.b.c", "g:Other", "f:.hidden=.hidden", "f:plain=plain"}));
}

void LogViewerControllerTest::selectionSignalsOnlyOnChange()
{
    LogViewerController controller;
    QSignalSpy spy(&controller, &LogViewerController::selectedFieldsChanged);

    controller.setFieldSelected(QStringLiteral("ATT.Roll"), true);
    // Selecting a field again neither signals nor adds a second entry.
    controller.setFieldSelected(QStringLiteral("ATT.Roll"), true);
    controller.setFieldSelected(QStringLiteral("ATT.Pitch"), true);
    QCOMPARE(spy.count(), 2);
    // The selection keeps the order in which fields were picked; sorted, Pitch would come before
    // Roll.
    QCOMPARE(controller.selectedFields(), (QStringList{"ATT.Roll", "ATT.Pitch"}));
    QVERIFY(!controller.isFieldSelected(QStringLiteral("att.roll")));

    // Deselecting a field that was never selected is silent.
    controller.setFieldSelected(QStringLiteral("ATT.Yaw"), false);
    QCOMPARE(spy.count(), 2);
    controller.setFieldSelected(QStringLiteral("ATT.Roll"), false);
    QCOMPARE(spy.count(), 3);
    QCOMPARE(controller.selectedFields(), (QStringList{"ATT.Pitch"}));

    controller.clearSelection();
    // The second call finds an empty selection, so the count goes only from 3 to 4.
    controller.clearSelection();
    QCOMPARE(spy.count(), 4);
    QVERIFY(controller.selectedFields().isEmpty());
}

void LogViewerControllerTest::reloadingFieldsEmptiesSelectionKeepsGroupsOpen()
{
    LogViewerController controller;
    controller.setPlottableFields({"a.x", "b.y"});
    controller.toggleGroupExpanded(QStringLiteral("b"));
    controller.setFieldSelected(QStringLiteral("a.x"), true);

    // Created after the field is selected, so it counts the reload alone.
    QSignalSpy spy(&controller, &LogViewerController::selectedFieldsChanged);
    // The same list is loaded again: the selection is dropped even though a.x is still present.
    controller.setPlottableFields({"a.x", "b.y"});
    QCOMPARE(spy.count(), 1);
    QVERIFY(controller.selectedFields().isEmpty());
    QCOMPARE(rowTexts(controller), (QStringList{"g:a", "g:b", "f:y=b.y"}));
}

void LogViewerControllerTest::clearSignalsOnlyWhatChanged()
{
    LogViewerController controller;
    QSignalSpy typeSpy(&controller, &LogViewerController::sourceTypeChanged);
    QSignalSpy pathSpy(&controller, &LogViewerController::currentLogPathChanged);

    controller.clear();
    QCOMPARE(typeSpy.count(), 0);
    QCOMPARE(pathSpy.count(), 0);

    controller.openULogFile(QStringLiteral("/logs/flight.ULG"));
    QCOMPARE(controller.sourceType(), LogViewerController::ULog);
    QVERIFY(controller.hasLoadedLog());
    // The path is unchanged, so only the type signals. The type follows the method called and not
    // the file extension, which still reads ULG.
    controller.openBinLog(QStringLiteral("/logs/flight.ULG"));
    QCOMPARE(controller.sourceType(), LogViewerController::Bin);
    QCOMPARE(typeSpy.count(), 2);
    QCOMPARE(pathSpy.count(), 1);

    controller.setPlottableFields({"a.x"});
    controller.toggleGroupExpanded(QStringLiteral("a"));
    // Unlike a reload of the fields, clear() also forgets which groups are open.
    controller.clear();
    QCOMPARE(typeSpy.count(), 3);
    QCOMPARE(pathSpy.count(), 2);
    QCOMPARE(controller.sourceType(), LogViewerController::None);
    QVERIFY(!controller.hasLoadedLog());
    QVERIFY(controller.fieldRows().isEmpty());
    QVERIFY(!controller.isGroupExpanded(QStringLiteral("a")));
}

void LogViewerControllerTest::colours_data()
{
    QTest::addColumn<QString>("eventType");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("fieldColour");
    QTest::addColumn<QString>("eventColour");

    // hash("a") = 97 -> palette[7]; hash("ab") = 97 * 31 + 98 = 3105 -> palette[5].
    QTest::newRow("empty field, mode event") << "mode" << "" << "#3776d6" << "#4a6cd4";
    // The field and event colours of a row are looked up separately; they share a row only to keep
    // the table short.
    QTest::newRow("error event") << "error" << "a" << "#d96a2d" << "#d64e8b";
    QTest::newRow("generic event") << "event" << "ab" << "#d64e8b" << "#2fa9a2";
    QTest::newRow("warning event") << "warning" << "" << "#3776d6" << "#d96a2d";
    // Event types are matched case sensitively: "Mode" does not get the colour of "mode" but the
    // same one as "warning".
    QTest::newRow("other event type") << "Mode" << "" << "#3776d6" << "#d96a2d";
}

void LogViewerControllerTest::colours()
{
    QFETCH(QString, eventType);
    QFETCH(QString, field);
    QFETCH(QString, fieldColour);
    QFETCH(QString, eventColour);
    LogViewerController controller;
    // QColor::name() gives "#rrggbb" in lower case, so the expected colours must be written that
    // way.
    QCOMPARE(controller.fieldColor(field).name(), fieldColour);
    QCOMPARE(controller.eventColor(eventType).name(), eventColour);
}

using Stretches = std::vector<LogTimelineStretch>;
using Runs = QList<LogTimelineRun>;
// Makes the type known to Qt's meta-type system, through which test columns store and fetch their
// values.
Q_DECLARE_METATYPE(Stretches)

void LogViewerControllerTest::timelineColumns_data()
{
    QTest::addColumn<Stretches>("stretches");
    QTest::addColumn<double>("viewMin");
    QTest::addColumn<double>("viewMax");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("minimumColumns");
    QTest::addColumn<Runs>("runs");

    // A stretch is start, end and colour; an expected run is first column, number of columns and
    // colour.
    const Stretches modes{{0, 10, 0}, {10, 30, 1}, {30, 40, 2}};
    QTest::newRow("modes wider than a column") << modes << 0.0 << 40.0 << 40 << 1 << Runs{{0, 10, 0}, {10, 20, 1}, {30, 10, 2}};
    // Ten units over ten columns. Mode 0 is cut to 5..10 and fills columns 0 to 4, mode 1 is cut
    // to 10..15 and fills 5 to 9, and mode 2 lies outside.
    QTest::newRow("zoomed into a window") << modes << 5.0 << 15.0 << 10 << 1 << Runs{{0, 5, 0}, {5, 5, 1}};
    QTest::newRow("one mode over the whole window") << Stretches{{0, 100, 4}} << 10.0 << 20.0 << 10 << 1 << Runs{{0, 10, 4}};
    QTest::newRow("nothing in the window") << Stretches{{0, 1, 0}, {100, 101, 1}} << 10.0 << 20.0 << 10 << 1 << Runs{};
    // A window of zero width has no scale from time to columns, so no runs are expected.
    QTest::newRow("empty window") << modes << 5.0 << 5.0 << 10 << 1 << Runs{};
    // A column spans 10 units, so 50 and 50.01 both fall in column 5. The brief mode takes it, and
    // the next one is pushed to column 6 and keeps the 4 columns left.
    QTest::newRow("a brief mode keeps a column of its own")
        << Stretches{{0, 50, 0}, {50, 50.01, 1}, {50.01, 100, 2}} << 0.0 << 100.0 << 10 << 1 << Runs{{0, 5, 0}, {5, 1, 1}, {6, 4, 2}};

    // An hour of mode changes every second on a bar 100 columns wide: one run per column at
    // most, every column drawn, each in the colour of the first mode that starts in it.
    Stretches changes;
    for (int k = 0; k < 4000; ++k) {
        changes.push_back({double(k), double(k + 1), k % 3});
    }
    Runs perColumn;
    for (int column = 0; column < 100; ++column) {
        // Each column covers 40 changes, so column 1 starts with change 40, colour 40 % 3 = 1, and
        // column 2 with change 80, colour 2. Neighbouring columns differ in colour, so no two
        // could be joined into one run.
        perColumn.append({column, 1, (40 * column) % 3});
    }
    QTest::newRow("thousands of modes, a column each") << changes << 0.0 << 4000.0 << 100 << 1 << perColumn;

    // Time 40 maps to column 40, one past the last. The mark, at least 2 columns wide, is moved
    // back to columns 38 and 39.
    QTest::newRow("a mark at the window's end stays inside") << Stretches{{40, 40, 0}} << 0.0 << 40.0 << 40 << 2 << Runs{{38, 2, 0}};
    // The mark at 5.0 covers columns 5 and 6. The one at 5.5 also falls in column 5, already
    // taken, and gives no run; the one at 8.0 gets columns 8 and 9.
    QTest::newRow("a second mark in the same column does not widen the first")
        << Stretches{{5.0, 5.0, 0}, {5.5, 5.5, 1}, {8.0, 8.0, 1}} << 0.0 << 10.0 << 10 << 2 << Runs{{5, 2, 0}, {8, 2, 1}};
    // Dropouts may overlap; they come in the order of their ends.
    QTest::newRow("overlapping dropouts") << Stretches{{2, 4, 0}, {0, 10, 0}} << 0.0 << 20.0 << 20 << 2 << Runs{{0, 10, 0}};
}

void LogViewerControllerTest::timelineColumns()
{
    QFETCH(Stretches, stretches);
    QFETCH(double, viewMin);
    QFETCH(double, viewMax);
    QFETCH(int, columns);
    QFETCH(int, minimumColumns);
    QFETCH(Runs, runs);
    const Runs laidOut = LogTimelineLayout::layOut(stretches, viewMin, viewMax, columns, minimumColumns);
    // Runs are compared as text such as "5+2:0", which needs no equality operator on the run type
    // and makes a mismatch readable.
    QStringList got;
    for (const LogTimelineRun &run : laidOut) {
        got.append(QStringLiteral("%1+%2:%3").arg(run.first).arg(run.count).arg(run.colour));
    }
    QStringList expected;
    for (const LogTimelineRun &run : runs) {
        expected.append(QStringLiteral("%1+%2:%3").arg(run.first).arg(run.count).arg(run.colour));
    }
    QCOMPARE(got, expected);
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included below
// because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(LogViewerControllerTest)
#include "tst_LogViewerController.moc"
