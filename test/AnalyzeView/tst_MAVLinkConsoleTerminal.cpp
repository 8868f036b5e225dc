// The console's terminal layout: lines split over messages, carriage returns, the three escape
// sequences it carries out, every other sequence dropped without stalling, the row cap with the
// cursor and home row moving along, and arbitrary bytes.

#include "MAVLinkConsoleTerminal.h"

#include <QtCore/QRandomGenerator>
#include <QtCore/QStringListModel>
#include <QtTest/QtTest>

class MAVLinkConsoleTerminalTest : public QObject
{
    Q_OBJECT

private slots:
    void layout_data();
    void layout();
    void redrawInPlace();
    void rowCapKeepsCursorOnItsText();
    void homeRowDroppedWithTheOldestRows();
    void arbitraryBytesLeaveAUsableConsole();
    void resetEmptiesEverything();
};

void MAVLinkConsoleTerminalTest::layout_data()
{
    QTest::addColumn<QList<QByteArray>>("messages");
    QTest::addColumn<QStringList>("rows");

    const QByteArray nulAndBell("a\x07\x00" "b\n", 5);
    QTest::newRow("line continued in the next message") << QList<QByteArray>{"abc", "def\n"} << QStringList{"abcdef", ""};
    QTest::newRow("several lines in one message") << QList<QByteArray>{"one\ntwo\nthr"} << QStringList{"one", "two", "thr"};
    QTest::newRow("carriage return before line feed") << QList<QByteArray>{"hi\r\n"} << QStringList{"hi", ""};
    QTest::newRow("carriage return overwrites") << QList<QByteArray>{"50%\r60%\n"} << QStringList{"60%", ""};
    QTest::newRow("erase to end of line") << QList<QByteArray>{"hello\rhe\x1b[K\n"} << QStringList{"he", ""};
    QTest::newRow("colour codes dropped") << QList<QByteArray>{"\x1b[1;32mok\x1b[0m\n"} << QStringList{"ok", ""};
    QTest::newRow("unknown sequence after ESC [ 2 dropped") << QList<QByteArray>{"a\x1b[20mb\n"} << QStringList{"ab", ""};
    QTest::newRow("character set choice dropped") << QList<QByteArray>{"a\x1b(Bb\n"} << QStringList{"ab", ""};
    QTest::newRow("save cursor dropped") << QList<QByteArray>{"a\x1b" "7b\n"} << QStringList{"ab", ""};
    QTest::newRow("escape split over messages waits") << QList<QByteArray>{"abc\rab\x1b", "[", "Kx\n"} << QStringList{"abx", ""};
    QTest::newRow("escape cut by a line feed does not stall")
        << QList<QByteArray>{"a\x1b[\nb\n"} << QStringList{"a", "b", ""};
    QTest::newRow("lone escape before a line feed") << QList<QByteArray>{"a\x1b\nb\n"} << QStringList{"a", "b", ""};
    QTest::newRow("escape then a control character") << QList<QByteArray>{"a\x1b\x1b[Kb\n"} << QStringList{"ab", ""};
    QTest::newRow("character split over messages") << QList<QByteArray>{"caf\xc3", "\xa9\n"} << QStringList{QString::fromUtf8("caf\xc3\xa9"), ""};
    QTest::newRow("control characters dropped") << QList<QByteArray>{nulAndBell} << QStringList{"ab", ""};
    QTest::newRow("backspace moves left") << QList<QByteArray>{"abc\b\bX\n"} << QStringList{"aXc", ""};
    QTest::newRow("tab kept") << QList<QByteArray>{"a\tb\n"} << QStringList{"a\tb", ""};
    QTest::newRow("empty lines") << QList<QByteArray>{"\n\n"} << QStringList{"", "", ""};
}

void MAVLinkConsoleTerminalTest::layout()
{
    QFETCH(QList<QByteArray>, messages);
    QFETCH(QStringList, rows);

    QStringListModel model;
    MAVLinkConsoleTerminal terminal(model);
    for (const QByteArray &message : messages) {
        terminal.receive(message);
    }
    QCOMPARE(model.stringList(), rows);
    QVERIFY(terminal.pending().isEmpty());
}

// A refreshing tool (top) sends ESC [ H ESC [ 2 J before every screen: the first home after a
// command marks its first row, the clear empties from there down, and later homes go back there.
void MAVLinkConsoleTerminalTest::redrawInPlace()
{
    QStringListModel model;
    MAVLinkConsoleTerminal terminal(model);
    terminal.receive("nsh> top\n");
    terminal.forgetHome();
    terminal.receive("\x1b[H\x1b[2Jtasks: 3\nload 10%\n");
    QCOMPARE(terminal.cursorHome(), 1);
    QCOMPARE(model.stringList(), (QStringList{"nsh> top", "tasks: 3", "load 10%", ""}));

    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    terminal.receive("\x1b[H\x1b[2J");
    QCOMPARE(model.stringList(), (QStringList{"nsh> top", "", "", ""}));
    QCOMPARE(changes.count(), 1);
    QCOMPARE(changes.first().at(0).value<QModelIndex>().row(), 1);
    QCOMPARE(changes.first().at(1).value<QModelIndex>().row(), 3);

    terminal.receive("tasks: 4\nload 99%\n");
    QCOMPARE(model.stringList(), (QStringList{"nsh> top", "tasks: 4", "load 99%", ""}));
    // Many screens later the console has not grown.
    for (int screen = 0; screen < 50; ++screen) {
        terminal.receive(QByteArray("\x1b[H\x1b[2Jtasks: ") + QByteArray::number(screen) + "\nload 1%\n");
    }
    QCOMPARE(model.rowCount(), 4);
    QCOMPARE(model.stringList().at(1), QStringLiteral("tasks: 49"));

    // Without a home row (no home since the last command) a clear does nothing.
    terminal.forgetHome();
    terminal.receive("\x1b[2J");
    QCOMPARE(model.stringList().at(1), QStringLiteral("tasks: 49"));
}

void MAVLinkConsoleTerminalTest::rowCapKeepsCursorOnItsText()
{
    QStringListModel model;
    MAVLinkConsoleTerminal terminal(model);
    for (int line = 0; line < 700; ++line) {
        terminal.receive(QByteArray("line ") + QByteArray::number(line) + "\n");
    }
    terminal.receive("partial");
    QCOMPARE(model.rowCount(), MAVLinkConsoleTerminal::maxRows);
    QCOMPARE(model.stringList().first(), QStringLiteral("line 201"));
    QCOMPARE(model.stringList().at(498), QStringLiteral("line 699"));
    QCOMPARE(terminal.cursorRow(), 499);

    // The line being written keeps growing on its own row while older rows go.
    terminal.receive(" continued\nnext");
    QCOMPARE(model.rowCount(), MAVLinkConsoleTerminal::maxRows);
    QCOMPARE(model.stringList().at(498), QStringLiteral("partial continued"));
    QCOMPARE(model.stringList().at(499), QStringLiteral("next"));
}

void MAVLinkConsoleTerminalTest::homeRowDroppedWithTheOldestRows()
{
    QStringListModel model;
    MAVLinkConsoleTerminal terminal(model);
    for (int line = 0; line < 450; ++line) {
        terminal.receive(QByteArray("L") + QByteArray::number(line) + "\n");
    }
    terminal.receive("\x1b[H");
    QCOMPARE(terminal.cursorHome(), 450);
    for (int line = 0; line < 100; ++line) {
        terminal.receive(QByteArray("M") + QByteArray::number(line) + "\n");
    }
    QCOMPARE(model.rowCount(), MAVLinkConsoleTerminal::maxRows);
    QCOMPARE(terminal.cursorHome(), 399);
    QCOMPARE(model.stringList().at(399), QStringLiteral("M0"));
    terminal.receive("\x1b[HZ");
    QCOMPARE(model.stringList().at(399), QStringLiteral("Z0"));

    // Once the home row itself is gone there is no home any more.
    for (int line = 0; line < 500; ++line) {
        terminal.receive("x\n");
    }
    QCOMPARE(terminal.cursorHome(), -1);
}

void MAVLinkConsoleTerminalTest::arbitraryBytesLeaveAUsableConsole()
{
    QStringListModel model;
    MAVLinkConsoleTerminal terminal(model);
    QRandomGenerator random(47);
    for (int message = 0; message < 3000; ++message) {
        QByteArray bytes(1 + random.bounded(70), Qt::Uninitialized);
        for (char &byte : bytes) {
            // Escapes and brackets often, so that sequences of every kind begin.
            const quint32 pick = random.bounded(10);
            byte = (pick == 0) ? '\x1b' : ((pick == 1) ? '[' : char(random.bounded(256)));
        }
        terminal.receive(bytes);
        QVERIFY(terminal.pending().size() <= MAVLinkConsoleTerminal::maxEscapeLength);
        QVERIFY(model.rowCount() <= MAVLinkConsoleTerminal::maxRows);
        QVERIFY(terminal.cursorRow() < qMax(1, model.rowCount()));
    }
    // A cursor-home in the noise may have moved the cursor up, so the line may overwrite the start
    // of an older row, as on a terminal.
    terminal.receive("\nafter the noise\n");
    QVERIFY(model.stringList().at(terminal.cursorRow() - 1).startsWith(QStringLiteral("after the noise")));
}

void MAVLinkConsoleTerminalTest::resetEmptiesEverything()
{
    QStringListModel model;
    MAVLinkConsoleTerminal terminal(model);
    terminal.receive("one\ntwo\x1b[");
    terminal.receive("\x1b[H");
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    terminal.reset();
    QCOMPARE(resets.count(), 1);
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(terminal.pending().isEmpty());
    QCOMPARE(terminal.cursorRow(), 0);
    QCOMPARE(terminal.cursorColumn(), 0);
    QCOMPARE(terminal.cursorHome(), -1);
    terminal.receive("fresh\n");
    QCOMPARE(model.stringList(), (QStringList{"fresh", ""}));
}

QTEST_GUILESS_MAIN(MAVLinkConsoleTerminalTest)
#include "tst_MAVLinkConsoleTerminal.moc"
