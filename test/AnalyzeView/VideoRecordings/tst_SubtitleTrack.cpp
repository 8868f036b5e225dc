// The telemetry subtitle reader: the time, coordinate-space, style and override rules as tables,
// malformed input skipped, the events at a position; then real files: ASS made by ffmpeg from
// SRT and hand-written scripts, each compared with ass-compiler (an independent reader, run by
// node from test/npm), and the shared fixture written by the station's own subtitle writer.

#include "MoxTestPaths.h"
#include "RecordingFixtures.h"
#include "SubtitleScript.h"
#include "SubtitleTrack.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <algorithm>

// Feeds subtitle scripts to the parser and to the track object and compares what comes out with
// expected cues. The table tests put a small script together as a string, parse it directly and
// check a rule per row. The track tests point setSource at a file and read back cues, events and
// coordinate space. The last two tests also run a second reader over the same file, sort both
// results alike and compare them. This declaration lets QTest hold a SubtitleCue in a table
// column; the tests share no state but the temporary folder.
Q_DECLARE_METATYPE(SubtitleCue)

namespace {

// Points into the source tree, not the build folder, because the node script, its modules and the
// shared fixtures are read from there.
const QString kTestDir = QStringLiteral(QT_TESTCASE_SOURCEDIR);

// Puts head in front of an [Events] section with the ten usual columns. Each dialogue is passed
// without its "Dialogue: " prefix and must follow that column order, with the text last so that it
// may hold commas.
QString events(std::initializer_list<const char *> dialogues, const QString &head = QString())
{
    // The leading line break ends a head that has no line break of its own, so the section header
    // starts on a fresh line.
    QString text = head + QStringLiteral("\n[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n");
    for (const char *dialogue : dialogues) {
        text += QStringLiteral("Dialogue: ") + QString::fromUtf8(dialogue) + QLatin1Char('\n');
    }
    return text;
}

SubtitleCue cue(qint64 start, qint64 end, const QString &text, double x, double y, int alignment)
{
    // Filled by position, so the arguments must stay in the order of the struct's fields: start,
    // end, text, x, y, alignment.
    return SubtitleCue{start, end, text, x, y, alignment};
}

// Leaves the anchor and alignment out of the order. Two cues with equal times and text keep their
// relative order under stable_sort, and a different anchor still shows up when the lists are
// compared.
bool lessByTimeAndText(const SubtitleCue &a, const SubtitleCue &b)
{
    return std::tie(a.startMs, a.endMs, a.text) < std::tie(b.startMs, b.endMs, b.text);
}

} // namespace

namespace QTest {
// QCOMPARE looks for this specialization in the QTest namespace; it makes a failed comparison
// print both cues. QTest frees the returned buffer.
template<>
char *toString(const SubtitleCue &c)
{
    // The cue 0 to 1000, "Top" at (10, 20) with alignment 7 gives [0..1000 a7 (10, 20) "Top"]. The
    // text goes in last, so a "%1" inside it is not taken for a placeholder, and its line breaks
    // are spelled out to keep the cue on one line.
    return QTest::toString(QStringLiteral("[%1..%2 a%3 (%4, %5) \"%6\"]")
                               .arg(c.startMs)
                               .arg(c.endMs)
                               .arg(c.alignment)
                               .arg(c.x)
                               .arg(c.y)
                               .arg(QString(c.text).replace(QLatin1Char('\n'), QLatin1String("\\n"))));
}
} // namespace QTest

// QTest runs the slots in the order they are declared and calls a slot ending in _data first, to
// fill the table for the slot of the same name.
class tst_SubtitleTrack : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void times_data();
    void times();
    void coordinateSpace_data();
    void coordinateSpace();
    void styles_data();
    void styles();
    void cues_data();
    void cues();
    void malformedInputIsSkipped();

    void eventsFollowThePosition();
    void newSourceReplacesEvents();
    void unreadableFileGivesDefaults();

    void agreesWithIndependentReader_data();
    void agreesWithIndependentReader();
    void readsTheWritersFixture();

private:
    QList<SubtitleCue> _peerCues(const QString &assPath, QJsonObject *peerOut = nullptr);
    // Lives as long as the test object and is deleted with it. Tests that write here use different
    // file names, so none reads another's script.
    QTemporaryDir _dir;
};

void tst_SubtitleTrack::initTestCase()
{
    // A failure in initTestCase stops the whole run, so no test goes on to write into a folder
    // that does not exist.
    QVERIFY(_dir.isValid());
}

// A time has exactly three parts split by colons. Hours and minutes are whole numbers, seconds may
// have a fraction, and the result is rounded to whole milliseconds. Rows marked invalid carry 0
// only as a filler that is not compared.
void tst_SubtitleTrack::times_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<bool>("valid");

    QTest::newRow("centiseconds") << "0:00:01.50" << qint64(1500) << true;
    // 1 h is 3600000 ms, 2 min are 120000 ms and 3.45 s are 3450 ms, together 3723450.
    QTest::newRow("hours and minutes") << "1:02:03.45" << qint64(3723450) << true;
    QTest::newRow("whole seconds") << "0:00:02" << qint64(2000) << true;
    QTest::newRow("milliseconds") << "0:00:01.005" << qint64(1005) << true;
    QTest::newRow("half a millisecond rounds up") << "0:00:00.0005" << qint64(1) << true;
    QTest::newRow("just under half rounds down") << "0:00:00.00049999" << qint64(0) << true;
    // -1.0005 s is -1000.5 ms, which goes to -1001 and not to -1000. The sign in the seconds is
    // accepted here, not rejected.
    QTest::newRow("half away from zero, negative") << "0:00:-1.0005" << qint64(-1001) << true;
    QTest::newRow("2.0005 is exact, not a double's 2.000499") << "0:00:02.0005" << qint64(2001) << true;
    QTest::newRow("surrounding blanks") << "  0:00:03.00 " << qint64(3000) << true;
    // Minutes are not limited to 59: 75 times 60000 is 4500000.
    QTest::newRow("minutes past 59") << "0:75:00.00" << qint64(4500000) << true;
    QTest::newRow("exponent") << "0:00:1e1" << qint64(10000) << true;
    QTest::newRow("two parts") << "00:01.00" << qint64(0) << false;
    QTest::newRow("four parts") << "0:00:01:00" << qint64(0) << false;
    QTest::newRow("letters in hours") << "a:00:01.00" << qint64(0) << false;
    QTest::newRow("fraction in minutes") << "0:0.5:01.00" << qint64(0) << false;
    // A part that is present but empty makes the time invalid; it does not count as zero.
    QTest::newRow("no seconds") << "0:00:" << qint64(0) << false;
    // Qt's number conversion accepts "inf" as a double, so a successful conversion alone would not
    // be enough to reject this row.
    QTest::newRow("infinite seconds") << "0:00:inf" << qint64(0) << false;
    // The hours are a valid 64-bit number, but times 3600000 they come to about 3.6e20 ms, past
    // the qint64 limit of about 9.2e18. The answer must be no value, not a wrapped one.
    QTest::newRow("hours beyond any recording") << "99999999999999:00:00" << qint64(0) << false;
    QTest::newRow("empty") << "" << qint64(0) << false;
}

void tst_SubtitleTrack::times()
{
    QFETCH(QString, text);
    QFETCH(qint64, ms);
    QFETCH(bool, valid);
    const std::optional<qint64> parsed = SubtitleScriptParser::parseTime(text);
    // Checked before the value is read, since QCOMPARE leaves the test on failure and an empty
    // optional must not be dereferenced.
    QCOMPARE(parsed.has_value(), valid);
    if (valid) {
        QCOMPARE(*parsed, ms);
    }
}

// With neither size given the space is 384 x 288. With one given, the other follows from a 4:3
// shape, and a size that is not a positive number counts as not given.
void tst_SubtitleTrack::coordinateSpace_data()
{
    QTest::addColumn<QString>("info");
    QTest::addColumn<int>("playResX");
    QTest::addColumn<int>("playResY");

    QTest::newRow("no script info") << QString() << 384 << 288;
    QTest::newRow("both") << "PlayResX: 1280\nPlayResY: 720" << 1280 << 720;
    // 720 * 4 / 3 is 960.
    QTest::newRow("height alone") << "PlayResY: 720" << 960 << 720;
    // 1280 * 3 / 4 is 960.
    QTest::newRow("width alone") << "PlayResX: 1280" << 1280 << 960;
    // The unusable width is dropped and derived from the height: 600 * 4 / 3 is 800.
    QTest::newRow("width not a number") << "PlayResX: wide\nPlayResY: 600" << 800 << 600;
    QTest::newRow("negative height, no width") << "PlayResY: -5" << 384 << 288;
    // 1 * 3 / 4 would be 0 in whole numbers; the height is held at 1 at least, so the space never
    // has an empty side.
    QTest::newRow("width 1 alone keeps a height") << "PlayResX: 1" << 1 << 1;
    QTest::newRow("later key wins") << "PlayResX: 640\nPlayResX: 800\nPlayResY: 600" << 800 << 600;
    QTest::newRow("keys are case-sensitive") << "playresx: 640\nPlayResY: 480" << 640 << 480;
    // 2000000000 * 4 / 3 is about 2666666666, more than an int can hold, so the width stops at
    // 2147483647.
    QTest::newRow("huge height stays in range") << "PlayResY: 2000000000" << 2147483647 << 2000000000;
}

void tst_SubtitleTrack::coordinateSpace()
{
    QFETCH(QString, info);
    QFETCH(int, playResX);
    QFETCH(int, playResY);
    // A null string means no [Script Info] section at all, which is a different input from a
    // section without the two keys.
    const QString text = info.isNull() ? events({"0,0:00:00.00,0:00:01.00,Default,,0,0,0,,x"})
                                       : events({"0,0:00:00.00,0:00:01.00,Default,,0,0,0,,x"}, QStringLiteral("[Script Info]\n") + info + QLatin1Char('\n'));
    const SubtitleScript script = SubtitleScriptParser::parse(text);
    QCOMPARE(script.playResX, playResX);
    QCOMPARE(script.playResY, playResY);
    // The event must survive whatever the header says; a bad size may change the space but not
    // drop cues.
    QCOMPARE(script.cues.size(), 1);
}

// Alignments follow the number pad: 1 to 3 bottom, 4 to 6 middle, 7 to 9 top, each from left to
// right. Left and top anchors sit at the margin, right and bottom ones at the size less the
// margin, and centred ones at 200 or 150 whatever the margins are.
void tst_SubtitleTrack::styles_data()
{
    QTest::addColumn<QString>("styles");
    QTest::addColumn<double>("fontSize");
    QTest::addColumn<SubtitleCue>("expected");

    const QString format = QStringLiteral("[V4+ Styles]\nFormat: Name, Fontname, Fontsize, Alignment, MarginL, MarginR, MarginV\n");
    // 400 x 300 space; the one event has no override, so its anchor shows the style's alignment
    // and margins.
    QTest::newRow("no style: bottom centre, margins 10, size 20") << QString() << 20.0 << cue(0, 1000, "x", 200, 290, 2);
    // Alignment 9 is top right: x is 400 - 12 = 388 and y is the vertical margin, 13. The size 40
    // shows that the font size comes from the same style as the anchor.
    QTest::newRow("Default after another style wins")
        << format + "Style: Telemetry,Mono,30,7,1,2,3\nStyle: Default,Mono,40,9,11,12,13\n" << 40.0 << cue(0, 1000, "x", 388, 13, 9);
    QTest::newRow("first style named Default stays")
        << format + "Style: Default,Mono,40,9,11,12,13\nStyle: Telemetry,Mono,30,7,1,2,3\n" << 40.0 << cue(0, 1000, "x", 388, 13, 9);
    // With no style called Default the first one is used, not the last. Alignment 4 is middle
    // left: x is the left margin 21 and y is half of 300.
    QTest::newRow("first style without a Default") << format + "Style: Telemetry,Mono,30,4,21,22,23\nStyle: Other,Mono,50,1,1,1,1\n" << 30.0
                                                   << cue(0, 1000, "x", 21, 150, 4);
    // Only the alignment is replaced. The style's own margins still count, so y is 300 - 7 = 293
    // and not the 290 of a script without styles.
    QTest::newRow("alignment out of range becomes 2") << format + "Style: Default,Mono,18,12,5,6,7\n" << 18.0 << cue(0, 1000, "x", 200, 293, 2);
    QTest::newRow("middle right") << format + "Style: Default,Mono,18,6,5,6,7\n" << 18.0 << cue(0, 1000, "x", 394, 150, 6);
    // A style that lacks columns differs from no style at all: its size and margins are 0, not 20
    // and 10, so the bottom right anchor lies exactly in the corner at (400, 300).
    QTest::newRow("missing columns read as 0")
        << QStringLiteral("[V4+ Styles]\nFormat: Name, Alignment\nStyle: Default,3\n") << 0.0 << cue(0, 1000, "x", 400, 300, 3);
    // The Format line decides which value is which: 4 is MarginV, 8 the alignment and 22.5 the
    // size. Reading by fixed position would mix them up.
    QTest::newRow("columns found by name, blanks trimmed")
        << QStringLiteral("[V4+ Styles]\nFormat: MarginV , Name,Alignment, Fontsize\nStyle:  4 , Default , 8 , 22.5\n") << 22.5
        << cue(0, 1000, "x", 200, 4, 8);
    QTest::newRow("section name in any case") << QStringLiteral("[v4+ STYLES]\nFormat: Name, Fontsize, Alignment\nStyle: Default,16,5\n") << 16.0
                                              << cue(0, 1000, "x", 200, 150, 5);
}

void tst_SubtitleTrack::styles()
{
    QFETCH(QString, styles);
    QFETCH(double, fontSize);
    QFETCH(SubtitleCue, expected);
    // The space is set to 400 x 300 so that it differs from the default, and the styles go before
    // the events that depend on them.
    const QString head = QStringLiteral("[Script Info]\nPlayResX: 400\nPlayResY: 300\n\n") + styles;
    const SubtitleScript script = SubtitleScriptParser::parse(events({"0,0:00:00.00,0:00:01.00,Default,,0,0,0,,x"}, head));
    QCOMPARE(script.fontSize, fontSize);
    // Checked first because first() must not be called on an empty list.
    QCOMPARE(script.cues.size(), 1);
    QCOMPARE(script.cues.first(), expected);
}

void tst_SubtitleTrack::cues_data()
{
    QTest::addColumn<QString>("dialogue");
    QTest::addColumn<SubtitleCue>("expected");

    // 400 x 300 space, no style: alignment 2 with margins 10.
    QTest::newRow("plain") << "0,0:00:01.50,0:00:02.50,Default,,0,0,0,,Hello" << cue(1500, 2500, "Hello", 200, 290, 2);
    QTest::newRow("an7 with pos") << "0,0:00:00.00,0:00:01.00,Default,,0,0,0,,{\\an7\\pos(10,20)}Top" << cue(0, 1000, "Top", 10, 20, 7);
    // Without a position the new alignment picks the margins again: top left is (10, 10), not the
    // bottom centre point of the style.
    QTest::newRow("an7 alone: margins") << "0,0:00:00.00,0:00:01.00,Default,,0,0,0,,{\\an7}Top" << cue(0, 1000, "Top", 10, 10, 7);
    // The position replaces the anchor alone and the alignment stays 2. Fractions and points
    // outside the picture are kept as they are.
    QTest::newRow("pos keeps the style alignment") << "0,0:00:00.00,0:00:01.00,Default,,0,0,0,,{\\pos(33.5,-4)}P" << cue(0, 1000, "P", 33.5, -4, 2);
    QTest::newRow("pos with blanks") << "0,0:00:00.00,0:00:01.00,Default,,0,0,0,,{\\pos( 1 , 2 )}P" << cue(0, 1000, "P", 1, 2, 2);
    // Alignment and position are tracked apart, and for each the last one in the line wins: 9
    // replaces 1, and (7, 8) replaces (5, 6), though they stand in different blocks.
    QTest::newRow("later block wins") << "0,0:00:00.00,0:00:01.00,Default,,0,0,0,,{\\an1\\pos(5,6)}a{\\an9}b{\\pos(7,8)}c" << cue(0, 1000, "abc", 7, 8, 9);
    QTest::newRow("other tags removed") << "0,0:00:00.00,0:00:01.00,Default,,0,0,0,,{\\i1}it{\\i0} and {\\c&H00FF00&}green" << cue(0, 1000, "it and green", 200, 290, 2);
    // 0 is outside 1 to 9, so the tag is removed from the text but the style's alignment stays.
    QTest::newRow("an0 is no alignment") << "0,0:00:00.00,0:00:01.00,Default,,0,0,0,,{\\an0}x" << cue(0, 1000, "x", 200, 290, 2);
    // One bad coordinate discards the whole position; the valid 4 is not used on its own.
    QTest::newRow("pos that is no number") << "0,0:00:00.00,0:00:01.00,Default,,0,0,0,,{\\pos(1.2.3,4)}x" << cue(0, 1000, "x", 200, 290, 2);
    // Both \N and \n become a line break, and \h becomes the no-break space U+00A0.
    QTest::newRow("line breaks and hard space") << "0,0:00:00.00,0:00:01.00,Default,,0,0,0,,a\\Nb\\nc\\hd" << cue(0, 1000, QStringLiteral("a\nb\nc\u00a0d"), 200, 290, 2);
    // Text is the tenth column, so splitting has to stop after the ninth comma.
    QTest::newRow("commas stay in the text") << "0,0:00:00.00,0:00:01.00,Default,,0,0,0,,12,3 m, 4,5 m/s" << cue(0, 1000, "12,3 m, 4,5 m/s", 200, 290, 2);
    QTest::newRow("text keeps its leading blanks") << "0,0:00:00.00,0:00:01.00,Default,,0,0,0,,  lead" << cue(0, 1000, "  lead", 200, 290, 2);
    // Without a closing brace there is no override block, so the characters stay in the text and
    // the \an7 in them has no effect.
    QTest::newRow("unclosed brace stays") << "0,0:00:00.00,0:00:01.00,Default,,0,0,0,,{\\an7 open" << cue(0, 1000, "{\\an7 open", 200, 290, 2);
    // Columns missing at the end are allowed once start and end are there. The cue is kept with an
    // empty text.
    QTest::newRow("no text column") << "0,0:00:00.00,0:00:01.00" << cue(0, 1000, "", 200, 290, 2);
}

void tst_SubtitleTrack::cues()
{
    QFETCH(QString, dialogue);
    QFETCH(SubtitleCue, expected);
    // The same layout as events() makes, put together here because the row's dialogue is a QString
    // and events() takes C strings.
    const QString text = QStringLiteral("[Script Info]\nPlayResX: 400\nPlayResY: 300\n\n[Events]\n"
                                        "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\nDialogue: ")
                         + dialogue + QLatin1Char('\n');
    const SubtitleScript script = SubtitleScriptParser::parse(text);
    QCOMPARE(script.cues.size(), 1);
    QCOMPARE(script.cues.first(), expected);
}

void tst_SubtitleTrack::malformedInputIsSkipped()
{
    // The lines end in CR LF, so a parser that left the CR in place would give "kept\r". A second
    // Format line replaces the columns: the old layout below it then has "0" as its start, which
    // is no time. "[Events" is no header, so the section stays open and the dialogue after it
    // counts.
    const QString text = QStringLiteral(
        "Dialogue: 0,0:00:00.00,0:00:09.00,Default,,0,0,0,,before any section\r\n"
        "[Script Info]\r\n"
        "PlayResX: 640\r\n"
        "PlayResY: 480\r\n"
        "Dialogue: 0,0:00:00.00,0:00:09.00,Default,,0,0,0,,in the info section\r\n"
        "a line without a colon\r\n"
        "[Fonts]\r\n"
        "Dialogue: 0,0:00:00.00,0:00:09.00,Default,,0,0,0,,in an unknown section\r\n"
        "[Events]\r\n"
        "Dialogue: 0,0:00:00.00,0:00:09.00,Default,,0,0,0,,before the format\r\n"
        "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\r\n"
        "Dialogue: 0,0:01.00,0:00:03.00,Default,,0,0,0,,two-part start\r\n"
        "Dialogue: 0,0:00:02.00,0:00:02.00,Default,,0,0,0,,zero length\r\n"
        "Dialogue: 0,0:00:03.00,0:00:02.00,Default,,0,0,0,,ends before it starts\r\n"
        "Dialogue: 0,0:00:01.00\r\n"
        "Dialogue:\r\n"
        "Dialogue: 0,0:00:01.00,0:00:0x,Default,,0,0,0,,bad end\r\n"
        "Comment: 0,0:00:00.00,0:00:09.00,Default,,0,0,0,,a comment\r\n"
        "\r\n"
        "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,kept\r\n"
        "Format: Start, End, Text\r\n"
        "Dialogue: 0:00:04.00,0:00:05.00,new format, commas and all\r\n"
        "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,old layout under the new format\r\n"
        "[Events\r\n"
        "Dialogue: 0:00:06.00,0:00:07.00,a broken header is just a line without a known key\r\n"
        "\xef\xbf\xbd\xef\xbf\xbd\x01\x02: binary\r\n");
    const SubtitleScript script = SubtitleScriptParser::parse(text);
    QCOMPARE(script.playResX, 640);
    QCOMPARE(script.playResY, 480);
    // None of the three has an override or a style, so they share the bottom centre anchor of the
    // 640 x 480 space: 640 / 2 = 320 and 480 - 10 = 470.
    const QList<SubtitleCue> expected{
        cue(1000, 2000, "kept", 320, 470, 2),
        cue(4000, 5000, "new format, commas and all", 320, 470, 2),
        cue(6000, 7000, "a broken header is just a line without a known key", 320, 470, 2),
    };
    QCOMPARE(script.cues, expected);

    // Nothing at all, and bytes that are no text, give the defaults.
    for (const QString &noise : {QString(), QStringLiteral("\0\0\0"), QStringLiteral("[Events]\nFormat:\nDialogue: ,,,")}) {
        // The third input does open an event section, but its Format names no columns, so the
        // dialogue has no start or end to read.
        const SubtitleScript empty = SubtitleScriptParser::parse(noise);
        QCOMPARE(empty.playResX, 384);
        QCOMPARE(empty.playResY, 288);
        QCOMPARE(empty.fontSize, 20.0);
        QVERIFY(empty.cues.isEmpty());
    }
}

// A cue is active from its start up to, but not including, its end. The three cues overlap so that
// each step below crosses one of those limits.
void tst_SubtitleTrack::eventsFollowThePosition()
{
    const QString path = _dir.filePath(QStringLiteral("follow.ass"));
    QVERIFY(RecordingFixtures::writeText(path, events({"0,0:00:01.50,0:00:02.50,Default,,0,0,0,,{\\an7\\pos(10,20)}first",
                                     "0,0:00:02.00,0:00:03.00,Default,,0,0,0,,second",
                                     "0,0:00:00.00,0:00:10.00,Default,,0,0,0,,whole"},
                                    QStringLiteral("[Script Info]\nPlayResX: 640\nPlayResY: 360\n"))
                                 .toUtf8()));
    SubtitleTrack track;
    // Connected before the source is set; the count is cleared further down, before it is checked.
    QSignalSpy eventsSpy(&track, &SubtitleTrack::eventsChanged);
    QSignalSpy sourceSpy(&track, &SubtitleTrack::sourceChanged);
    track.setSource(QUrl::fromLocalFile(path));
    QCOMPARE(sourceSpy.size(), 1);
    QCOMPARE(track.playResX(), 640);
    QCOMPARE(track.playResY(), 360);
    QCOMPARE(track.cues().size(), 3);

    // Asks the track anew on each call, so it shows the events at the position set last.
    const auto texts = [&track]() {
        QStringList list;
        for (const QVariant &event : track.events()) {
            list.append(event.toMap().value(QStringLiteral("text")).toString());
        }
        return list;
    };
    // No position has been set yet, and the result is that of position 0: only the cue that starts
    // there is shown.
    QCOMPARE(texts(), QStringList{"whole"});

    struct Step
    {
        qint64 position;
        QStringList texts;
    };
    // The texts come in file order, not by start time: "whole" starts first but is written last.
    // 1499 and 1500 show that the start counts, 2499 and 2500 that the end does not. The jump from
    // 10000 to -5 goes backwards, and no cue covers a negative position.
    const QList<Step> steps{
        {1499, {"whole"}},
        {1500, {"first", "whole"}},
        {2000, {"first", "second", "whole"}},
        {2499, {"first", "second", "whole"}},
        {2500, {"second", "whole"}},
        {3000, {"whole"}},
        {10000, {}},
        {-5, {}},
    };
    for (const Step &step : steps) {
        track.setPosition(step.position);
        // The position is kept as given, even when it is negative or past the last cue.
        QCOMPARE(track.position(), step.position);
        QCOMPARE(texts(), step.texts);
    }

    // The first event carries its anchor and alignment.
    track.setPosition(1500);
    const QVariantMap first = track.events().first().toMap();
    QCOMPARE(first.value(QStringLiteral("x")).toDouble(), 10.0);
    QCOMPARE(first.value(QStringLiteral("y")).toDouble(), 20.0);
    QCOMPARE(first.value(QStringLiteral("alignment")).toInt(), 7);

    // Moving within the same set of cues changes nothing.
    eventsSpy.clear();
    track.setPosition(1600);
    track.setPosition(1999);
    QCOMPARE(eventsSpy.size(), 0);
    track.setPosition(2000);
    // At 2000 the second cue joins the first, so the set changes and exactly one signal is sent.
    QCOMPARE(eventsSpy.size(), 1);

    // An empty source clears everything.
    track.setSource(QUrl());
    QVERIFY(track.events().isEmpty());
    QVERIFY(track.cues().isEmpty());
    QCOMPARE(track.playResX(), 384);
}

void tst_SubtitleTrack::newSourceReplacesEvents()
{
    const QString a = _dir.filePath(QStringLiteral("a.ass"));
    const QString b = _dir.filePath(QStringLiteral("b.ass"));
    QVERIFY(RecordingFixtures::writeText(a, events({"0,0:00:00.00,0:00:05.00,Default,,0,0,0,,from a"}).toUtf8()));
    QVERIFY(RecordingFixtures::writeText(b, events({"0,0:00:00.00,0:00:05.00,Default,,0,0,0,,from b"}).toUtf8()));
    SubtitleTrack track;
    // Set before there is a source: the position must be kept, and loading a file must work out
    // the events for it without another setPosition.
    track.setPosition(1000);
    track.setSource(QUrl::fromLocalFile(a));
    QCOMPARE(track.events().first().toMap().value(QStringLiteral("text")).toString(), QStringLiteral("from a"));
    QSignalSpy eventsSpy(&track, &SubtitleTrack::eventsChanged);
    // Same cue indexes active, other file: the events are those of the new file.
    track.setSource(QUrl::fromLocalFile(b));
    // One signal for the swap, so a listener is not shown an empty list between the two files.
    QCOMPARE(eventsSpy.size(), 1);
    QCOMPARE(track.events().first().toMap().value(QStringLiteral("text")).toString(), QStringLiteral("from b"));
    // The same source again reads nothing.
    QSignalSpy sourceSpy(&track, &SubtitleTrack::sourceChanged);
    track.setSource(QUrl::fromLocalFile(b));
    QCOMPARE(sourceSpy.size(), 0);
}

// A good file is loaded first so that the defaults seen afterwards prove a reset; a fresh track
// would show them anyway.
void tst_SubtitleTrack::unreadableFileGivesDefaults()
{
    const QString good = _dir.filePath(QStringLiteral("good.ass"));
    QVERIFY(RecordingFixtures::writeText(good, events({"0,0:00:00.00,0:00:05.00,Default,,0,0,0,,x"}, QStringLiteral("[Script Info]\nPlayResX: 1920\nPlayResY: 1080\n")).toUtf8()));
    SubtitleTrack track;
    track.setSource(QUrl::fromLocalFile(good));
    QCOMPARE(track.events().size(), 1);

    // The message has to be announced before the call that logs it, and the test fails if it does
    // not come.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Unable to read .*missing\\.ass")));
    track.setSource(QUrl::fromLocalFile(_dir.filePath(QStringLiteral("missing.ass"))));
    QVERIFY(track.events().isEmpty());
    QCOMPARE(track.playResX(), 384);
    QCOMPARE(track.playResY(), 288);
    QCOMPARE(track.fontSize(), 20.0);

    // A folder is no file either.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Unable to read ")));
    track.setSource(QUrl::fromLocalFile(_dir.path()));
    QVERIFY(track.cues().isEmpty());
}

// Runs ass_peer.js on the file and turns its JSON into cues. On failure it logs a warning and
// returns an empty list, and peerOut is left untouched unless the script finished well, so callers
// must check for an empty result before they trust a match.
QList<SubtitleCue> tst_SubtitleTrack::_peerCues(const QString &assPath, QJsonObject *peerOut)
{
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    const QString modules = kTestDir + QStringLiteral("/npm/node_modules");
    if (node.isEmpty() || !QFileInfo::exists(modules + QStringLiteral("/ass-compiler/package.json"))) {
        qWarning() << "node or ass-compiler is missing: run tools/install-deps.sh";
        return {};
    }
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The modules lie in test/npm, which is not on the path node searches upwards from the
    // script's own folder, so it has to be told. The rest of the environment is passed on
    // unchanged.
    environment.insert(QStringLiteral("NODE_PATH"), modules);
    process.setProcessEnvironment(environment);
    process.start(node, {kTestDir + QStringLiteral("/AnalyzeView/VideoRecordings/ass_peer.js"), assPath});
    // Also false when node could not be started, not just after the 60 seconds have run out.
    if (!process.waitForFinished(60000) || (process.exitCode() != 0)) {
        qWarning() << "ass-compiler failed:" << process.readAllStandardError();
        return {};
    }
    // Output that is not valid JSON gives an empty object and so no cues, which callers see as a
    // failure.
    const QJsonObject peer = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    if (peerOut) {
        *peerOut = peer;
    }
    QList<SubtitleCue> cues;
    for (const QJsonValue &value : peer.value(QStringLiteral("cues")).toArray()) {
        const QJsonObject c = value.toObject();
        // Times are read as 64-bit integers, without a detour through double or int.
        cues.append(cue(c.value(QStringLiteral("startMs")).toInteger(), c.value(QStringLiteral("endMs")).toInteger(),
                        c.value(QStringLiteral("text")).toString(), c.value(QStringLiteral("x")).toDouble(),
                        c.value(QStringLiteral("y")).toDouble(), c.value(QStringLiteral("alignment")).toInt()));
    }
    return cues;
}

// cueCount is the number of cues the second reader must find, so that two readers that both lose
// cues do not count as agreeing.
void tst_SubtitleTrack::agreesWithIndependentReader_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("cueCount");

    // SRT turned into ASS by ffmpeg: real-world scripts with a 384 x 288 space and a Default style.
    QTest::newRow("srt: rounding and overlap") << QStringLiteral("1\n00:00:01,500 --> 00:00:02,500\nHello, world\n\n"
                                                                 "2\n00:00:02,004 --> 00:00:03,996\n<i>second</i> line\nover two\n\n"
                                                                 "3\n00:59:59,999 --> 01:00:01,000\nacross the hour\n")
                                               << "srt" << 3;
    QTest::newRow("srt: alignment tags") << QStringLiteral("1\n00:00:00,000 --> 00:00:01,000\n{\\an7}top left\n\n"
                                                           "2\n00:00:00,000 --> 00:00:01,000\n{\\an9}top right\n\n"
                                                           "3\n00:00:00,000 --> 00:00:01,000\n{\\an5}middle\n")
                                         << "srt" << 3;
    // Three entries but two cues: the last one starts and ends at 2,000 and has no length.
    QTest::newRow("srt: long telemetry") << QStringLiteral("1\n00:00:00,000 --> 00:00:01,000\nAlt: 12.3 m, Speed: 4.5 m/s, Heading: 270\n\n"
                                                           "2\n00:00:01,000 --> 00:00:02,000\nBattery: 87 %\n\n"
                                                           "3\n00:00:02,000 --> 00:00:02,000\nzero length\n")
                                         << "srt" << 2;

    // Hand-written scripts for what SRT cannot say.
    QTest::newRow("ass: an7 and pos(10,20), Default style second")
        << QStringLiteral("[Script Info]\nPlayResX: 1280\nPlayResY: 720\n\n[V4+ Styles]\n"
                          "Format: Name, Fontname, Fontsize, PrimaryColour, Alignment, MarginL, MarginR, MarginV\n"
                          "Style: Telemetry,Mono,30,&H00FFFFFF,5,1,2,3\nStyle: Default,Mono,36,&H00FFFFFF,1,25,35,45\n\n[Events]\n"
                          "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
                          "Dialogue: 0,0:00:00.00,0:00:01.00,Default,,0,0,0,,{\\an7\\pos(10,20)}pinned\n"
                          "Dialogue: 0,0:00:00.005,0:00:01.5,Default,,0,0,0,,{\\an7}top left by margins\n"
                          "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,bottom left by style\n"
                          "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,{\\an3}a\\Nb\\hc, d\n"
                          "Dialogue: 0,1:00:00.00,1:00:00.01,Default,,0,0,0,,{\\pos(640.5,360.25)}centre\n")
        << "ass" << 5;
}

void tst_SubtitleTrack::agreesWithIndependentReader()
{
    QFETCH(QString, source);
    QFETCH(QString, kind);
    QFETCH(int, cueCount);

    // Row names contain colons, blanks and brackets, so their hash is used to get a plain file
    // name that differs from row to row.
    const QString base = _dir.filePath(QStringLiteral("peer_") + QString::number(QTest::currentDataTag() ? qHash(QString::fromUtf8(QTest::currentDataTag())) : 0));
    const QString assPath = base + QStringLiteral(".ass");
    if (kind == QLatin1String("srt")) {
        const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
        QVERIFY2(!ffmpeg.isEmpty(), "ffmpeg is not installed (tools/install-deps.sh installs it)");
        QVERIFY(RecordingFixtures::writeText(base + QStringLiteral(".srt"), source.toUtf8()));
        QProcess process;
        // ffmpeg must not wait for anyone: -nostdin keeps it off the input and -y overwrites
        // without asking. It picks both formats from the file suffixes.
        process.start(ffmpeg, {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
                               QStringLiteral("-i"), base + QStringLiteral(".srt"), assPath});
        QVERIFY(process.waitForFinished(60000));
        QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
    } else {
        QVERIFY(RecordingFixtures::writeText(assPath, source.toUtf8()));
    }

    QJsonObject peer;
    QList<SubtitleCue> expected = _peerCues(assPath, &peer);
    // Checked before the count, so a missing node or module is reported as such and not as a wrong
    // number of cues.
    QVERIFY2(!peer.isEmpty(), "the independent reader gave nothing");
    QCOMPARE(expected.size(), cueCount);

    SubtitleTrack track;
    track.setSource(QUrl::fromLocalFile(assPath));
    QCOMPARE(track.playResX(), peer.value(QStringLiteral("playResX")).toInt());
    QCOMPARE(track.playResY(), peer.value(QStringLiteral("playResY")).toInt());
    QCOMPARE(track.fontSize(), peer.value(QStringLiteral("fontSize")).toDouble());
    QList<SubtitleCue> actual = track.cues();
    // The two readers need not list cues in the same order. In the alignment row the three cues
    // have equal times, so there the text decides.
    std::stable_sort(actual.begin(), actual.end(), lessByTimeAndText);
    std::stable_sort(expected.begin(), expected.end(), lessByTimeAndText);
    QCOMPARE(actual, expected);
}

void tst_SubtitleTrack::readsTheWritersFixture()
{
    // The file the station's subtitle writer produces (test/VideoManager checks that the writer
    // reproduces it byte for byte), with the expected parse beside it.
    const QString fixture = kTestDir + QStringLiteral("/VideoManager/fixtures/telemetry_1280x720.ass");
    QFile expectedFile(kTestDir + QStringLiteral("/VideoManager/fixtures/telemetry_1280x720.json"));
    QVERIFY(QFileInfo::exists(fixture));
    // Only the JSON is opened here; the track opens the script itself.
    QVERIFY(expectedFile.open(QIODevice::ReadOnly));
    const QJsonObject expected = QJsonDocument::fromJson(expectedFile.readAll()).object();

    SubtitleTrack track;
    track.setSource(QUrl::fromLocalFile(fixture));
    QCOMPARE(track.playResX(), expected.value(QStringLiteral("playResX")).toInt());
    QCOMPARE(track.playResY(), expected.value(QStringLiteral("playResY")).toInt());
    QCOMPARE(track.fontSize(), expected.value(QStringLiteral("style")).toObject().value(QStringLiteral("fontSize")).toDouble());

    QList<SubtitleCue> cues;
    for (const QJsonValue &value : expected.value(QStringLiteral("events")).toArray()) {
        const QJsonObject e = value.toObject();
        QStringList lines;
        for (const QJsonValue &line : e.value(QStringLiteral("lines")).toArray()) {
            lines.append(line.toString());
        }
        // The JSON lists the lines of a cue one by one, while a cue holds them in one text with
        // line breaks.
        cues.append(cue(e.value(QStringLiteral("startMs")).toInteger(), e.value(QStringLiteral("endMs")).toInteger(), lines.join(QLatin1Char('\n')),
                        e.value(QStringLiteral("x")).toDouble(), e.value(QStringLiteral("y")).toDouble(), e.value(QStringLiteral("alignment")).toInt()));
    }
    // The reader drops the blank at the very end of a line, as any ASS reader does.
    for (SubtitleCue &c : cues) {
        // Trims the end of the whole text only: "a \nb " becomes "a \nb", and a blank before an
        // inner line break has to be there in the track's cue too.
        while (c.text.endsWith(QLatin1Char(' '))) {
            c.text.chop(1);
        }
    }
    // Compared without sorting, so the track must also keep the order of the file.
    QCOMPARE(track.cues(), cues);

    // Seven lines a second, all of them shown: three label columns, three value columns, the date.
    track.setPosition(500);
    QCOMPARE(track.events().size(), 7);
    // The last millisecond before the end at 3723450, which is 1:02:03.45. One step later nothing
    // is shown, as the end does not belong to the cue.
    track.setPosition(3723449);
    QCOMPARE(track.events().size(), 7);
    QCOMPARE(track.events().last().toMap().value(QStringLiteral("text")).toString(), QStringLiteral("15/12/2026"));
    track.setPosition(3723450);
    QVERIFY(track.events().isEmpty());

    // The independent reader agrees on the same file.
    QList<SubtitleCue> peer = _peerCues(fixture);
    // _peerCues gives an empty list when node is missing, so the count turns that into a clear
    // failure here.
    QCOMPARE(peer.size(), 14);
    // A sorted copy; the comparison with the JSON above relied on the original order.
    QList<SubtitleCue> actual = track.cues();
    std::stable_sort(actual.begin(), actual.end(), lessByTimeAndText);
    std::stable_sort(peer.begin(), peer.end(), lessByTimeAndText);
    QCOMPARE(actual, peer);
}

// Runs with a core application only, so no display is needed. The moc file is included after the
// class because the class is declared in this source file.
QTEST_GUILESS_MAIN(tst_SubtitleTrack)
#include "tst_SubtitleTrack.moc"
