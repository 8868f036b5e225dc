/*
 * Table-driven tests for turning argument lists into a parse result and for reading and comparing
 * version strings. Each function ending in _data fills a table, and Qt Test runs the function of
 * the same name without that suffix once per row, where QFETCH picks the columns up by name. The
 * argument tests go from the pure list rewriting to the full parse, so a failure in the first
 * group usually explains one in the second. The version tests are independent of the parser.
 */
#include <QtTest/QtTest>

#include "MOXCommandLineParser.h"
#include "MOXVersionCheck.h"

using MOXCommandLineParser::Status;

class tst_MOXCommandLineParser : public QObject
{
    Q_OBJECT

private slots:
    void normalizeArgs_data();
    void normalizeArgs();
    void systemId_data();
    void systemId();
    void positionalArguments_data();
    void positionalArguments();
    void flags();
    void versionParse_data();
    void versionParse();
    void versionIsNewer_data();
    void versionIsNewer();
    void versionCheckInstance();
};

void tst_MOXCommandLineParser::normalizeArgs_data()
{
    QTest::addColumn<QStringList>("in");
    QTest::addColumn<QStringList>("out");
    QTest::newRow("colon value") << QStringList{"p", "--system-id:7"} << QStringList{"p", "--system-id", "7"};
    // A colon with nothing after it must not leave an empty argument behind: the result has two
    // elements, not three.
    QTest::newRow("colon nothing") << QStringList{"p", "--logging:"} << QStringList{"p", "--logging"};
    // The split happens at the first colon, so a value may contain colons itself: "a:b" stays in
    // one piece.
    QTest::newRow("first colon only") << QStringList{"p", "--logging:a:b"} << QStringList{"p", "--logging", "a:b"};
    // Normalizing leaves single-dash options alone, although the full parse does accept them, as
    // the "single dash" row of systemId_data shows.
    QTest::newRow("single dash untouched") << QStringList{"p", "-system-id:7"} << QStringList{"p", "-system-id:7"};
    QTest::newRow("equals untouched") << QStringList{"p", "--system-id=7"} << QStringList{"p", "--system-id=7"};
    QTest::newRow("plain") << QStringList{"p", "--swrast", "x"} << QStringList{"p", "--swrast", "x"};
}

void tst_MOXCommandLineParser::normalizeArgs()
{
    QFETCH(QStringList, in);
    QFETCH(QStringList, out);
    QCOMPARE(MOXCommandLineParser::normalizeArgs(in), out);
}

void tst_MOXCommandLineParser::systemId_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<quint32>("id");
    QTest::addColumn<QString>("error");
    // 4294967295 is 2^32 - 1, the largest quint32. The "too big" row is one higher, a value that
    // would wrap to 0 if it were cut to 32 bits, so it has to be rejected before any narrowing.
    QTest::newRow("max") << QStringList{"--system-id", "4294967295"} << true << quint32(4294967295u) << QString();
    QTest::newRow("one") << QStringList{"--system-id=1"} << true << quint32(1) << QString();
    QTest::newRow("colon form") << QStringList{"--system-id:7"} << true << quint32(7) << QString();
    QTest::newRow("single dash") << QStringList{"-system-id", "12"} << true << quint32(12) << QString();
    // Zero fits the type but lies outside the allowed range. The message repeats the rejected text
    // as it was typed.
    QTest::newRow("zero") << QStringList{"--system-id", "0"} << false << quint32(0)
                          << QStringLiteral("Invalid System ID (must be 1-4294967295): 0");
    QTest::newRow("too big") << QStringList{"--system-id", "4294967296"} << false << quint32(0)
                             << QStringLiteral("Invalid System ID (must be 1-4294967295): 4294967296");
    QTest::newRow("word") << QStringList{"--system-id", "abc"} << false << quint32(0)
                          << QStringLiteral("Invalid System ID (must be 1-4294967295): abc");
    QTest::newRow("negative") << QStringList{"--system-id=-3"} << false << quint32(0)
                              << QStringLiteral("Invalid System ID (must be 1-4294967295): -3");
}

void tst_MOXCommandLineParser::systemId()
{
    QFETCH(QStringList, args);
    QFETCH(bool, ok);
    QFETCH(quint32, id);
    QFETCH(QString, error);
    // The first list element is the program name, as in argv, so the row's arguments have to
    // follow it.
    const auto result = MOXCommandLineParser::parseCommandLine(QStringList{"DroviStation"} + args);
    if (ok) {
        QCOMPARE(result.status, Status::Ok);
        QVERIFY(result.systemId.has_value());
        QCOMPARE(*result.systemId, id);
    } else {
        QCOMPARE(result.status, Status::Error);
        // With value_or a missing message shows up as a failed comparison instead of the
        // dereference of an empty optional.
        QCOMPARE(result.errorString.value_or(QString()), error);
        // A rejected ID leaves the optional empty, so callers can't mistake the 0 in the table for
        // a parsed value.
        QVERIFY(!result.systemId.has_value());
    }
    QVERIFY(result.parser);
}

void tst_MOXCommandLineParser::positionalArguments_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("error");
    QTest::newRow("one") << QStringList{"stray"} << QStringLiteral("Unexpected positional arguments: stray");
    // The option --swrast takes no value, so the "a" after it counts as positional too. Both
    // strays are reported in the order given.
    QTest::newRow("two in order") << QStringList{"b", "--swrast", "a"} << QStringLiteral("Unexpected positional arguments: b, a");
}

void tst_MOXCommandLineParser::positionalArguments()
{
    QFETCH(QStringList, args);
    QFETCH(QString, error);
    const auto result = MOXCommandLineParser::parseCommandLine(QStringList{"DroviStation"} + args);
    QCOMPARE(result.status, Status::Error);
    QCOMPARE(*result.errorString, error);
}

void tst_MOXCommandLineParser::flags()
{
    // Mixes single and double dashes on purpose: "-swrast" has to be read as one long option, not
    // as a bundle of one-letter options.
    auto result = MOXCommandLineParser::parseCommandLine({"DroviStation", "-swrast", "--clear-settings", "--clear-cache", "-logging", "Comms,Vehicle",
                                                          "--log-output", "--simple-boot-test", "--fake-mobile", "--allow-multiple",
                                                          "--no-windows-assert-ui"});
    QCOMPARE(result.status, Status::Ok);
    QVERIFY(result.useSwRast && result.clearSettings && result.clearCache && result.logOutput && result.simpleBootTest
            && result.fakeMobile && result.allowMultiple && result.noWindowsAssertUI);
    QCOMPARE(result.loggingOptions.value_or(QString()), QStringLiteral("Comms,Vehicle"));
    // Name and version are process-wide QCoreApplication state, not part of the result, and must
    // hold these values once the parse is done.
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("DroviStation"));
    QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral("v0.0.0"));

    // Moving keeps the parser alive with the result.
    MOXCommandLineParser::CommandLineParseResult moved = std::move(result);
    QVERIFY(moved.parser);
    QVERIFY(moved.parser->isSet(QStringLiteral("swrast")));

    // With the program name alone the parse succeeds, the flags checked here stay false and the
    // optionals stay empty.
    const auto empty = MOXCommandLineParser::parseCommandLine({"DroviStation"});
    QCOMPARE(empty.status, Status::Ok);
    QVERIFY(!empty.useSwRast && !empty.clearSettings && !empty.loggingOptions && !empty.systemId);
}

void tst_MOXCommandLineParser::versionParse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // Surrounding blanks and the "-rc" suffix are dropped, while the leading "v" and all three
    // numbers are required, as the next two rows show.
    QTest::newRow("rc suffix, blanks") << QStringLiteral("  v4.2.1-rc ") << QStringLiteral("4.2.1");
    QTest::newRow("no v") << QStringLiteral("4.2.1") << QString();
    QTest::newRow("two parts") << QStringLiteral("v4.2") << QString();
    QTest::newRow("big") << QStringLiteral("v10.20.300") << QStringLiteral("10.20.300");
}

void tst_MOXCommandLineParser::versionParse()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    const auto version = MOXVersionCheck::parseVersion(text);
    // An empty expected string stands for "no version", so the presence of a result is compared
    // first and its text only if there is one.
    QCOMPARE(version.has_value(), !expected.isEmpty());
    if (version) {
        QCOMPARE(version->toString(), expected);
    }
}

void tst_MOXCommandLineParser::versionIsNewer_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("newer");
    QTest::newRow("minor") << "v4.3.0" << "v4.2.9" << true;
    QTest::newRow("equal") << "v4.2.0" << "v4.2.0" << false;
    // The parts compare as numbers: 2 is less than 10, whereas a text comparison would put "4.2"
    // after "4.10".
    QTest::newRow("older") << "v4.2.0" << "v4.10.0" << false;
    // A readable version beats an unreadable one, but an unreadable first argument is never newer,
    // not even against another unreadable one.
    QTest::newRow("b unparsable") << "v1.0.0" << "garbage" << true;
    QTest::newRow("a unparsable") << "garbage" << "v1.0.0" << false;
    QTest::newRow("both unparsable") << "x" << "y" << false;
}

void tst_MOXCommandLineParser::versionIsNewer()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, newer);
    QCOMPARE(MOXVersionCheck::isNewer(a, b), newer);
}

void tst_MOXCommandLineParser::versionCheckInstance()
{
    MOXVersionCheck *first = MOXVersionCheck::instance();
    QVERIFY(first);
    QCOMPARE(MOXVersionCheck::instance(), first);
    // Nothing in this test starts a check, so no newer version may be known yet.
    QVERIFY(first->newStableVersion().isEmpty());
}

// Runs with a QCoreApplication, so no display is needed. The .moc include below is required
// because the Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(tst_MOXCommandLineParser)
#include "tst_MOXCommandLineParser.moc"
