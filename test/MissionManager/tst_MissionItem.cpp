/*
 * Feeds MissionItem objects through their constructor, both load() overloads, save(), the setters
 * and the Facts, then compares what the getters and signals report. JSON cases parse literals with
 * _json(), while the table-driven tests take rows from the matching _data function. Failure cases
 * start from an item with known values, so a partial write shows up as a changed value. NaN stands
 * for an unset number throughout, which is why parameters are compared with helpers that treat two
 * NaNs as equal. Tests share no state, since each builds its own items.
 */
#include "MissionItem.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

#include <cmath>
#include <functional>
#include <limits>

// One MAVLink mission item: its plan-file forms, the legacy text line and the values derived
// from its parameters.
class tst_MissionItem : public QObject
{
    Q_OBJECT

private slots:
    // QtTest finds tests by running the private slots, and pairs a slot with the one of the same
    // name plus "_data" for its rows. Renaming one of a pair without the other cuts the test off
    // from its table.
    void saveAndLoadRoundTrip();
    void olderJsonForms();
    void badJson_data();
    void badJson();
    void textLine_data();
    void textLine();
    void derivedValues();
    void editsWithAndWithoutFacts_data();
    void editsWithAndWithoutFacts();
    void assignmentCopiesEverything();

private:
    // Text that does not parse gives an empty object, not an error here, so a typo in a literal
    // surfaces later as a failed load() or as an unexpected message.
    static QJsonObject _json(const QByteArray &text) { return QJsonDocument::fromJson(text).object(); }
    static bool _sameParams(const MissionItem &a, const MissionItem &b);
};

// Compares with ==, not with the tolerance QCOMPARE applies to doubles, so a digit lost on the way
// through text is noticed.
bool tst_MissionItem::_sameParams(const MissionItem &a, const MissionItem &b)
{
    const double pa[] = {a.param1(), a.param2(), a.param3(), a.param4(), a.param5(), a.param6(), a.param7()};
    const double pb[] = {b.param1(), b.param2(), b.param3(), b.param4(), b.param5(), b.param6(), b.param7()};
    for (int i = 0; i < 7; i++) {
        // NaN is not equal to itself, so two unset parameters need the isnan branch. NaN against
        // NaN passes, while NaN against 0 fails: unset and zero are different values.
        if (!((std::isnan(pa[i]) && std::isnan(pb[i])) || (pa[i] == pb[i]))) {
            return false;
        }
    }
    return true;
}

// The saved object goes through the file's text and back unchanged; NaN travels as null and
// "doJumpId" is the sequence number, not the stored jump id.
void tst_MissionItem::saveAndLoadRoundTrip()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The arguments are sequence number, command, frame, params 1 to 7, auto-continue and the
    // current-item flag. Here param 4 is NaN and param 7 is 50.
    MissionItem item(7, 16, 3, 1.5, 2, 0, nan, 47.3977419, 8.5455938, 50, false, true);
    QJsonObject first;
    item.save(first);
    QCOMPARE(first.value(QStringLiteral("doJumpId")).toInt(), 7);
    QCOMPARE(first.value(QStringLiteral("type")).toString(), QStringLiteral("SimpleItem"));

    const QByteArray text = QJsonDocument(first).toJson();
    const QJsonObject reread = QJsonDocument::fromJson(text).object();
    // JSON has no NaN, so an unset number must appear as null. Index 3 of the zero-based array is
    // param 4.
    QVERIFY(reread.value(QStringLiteral("params")).toArray().at(3).isNull());

    MissionItem loaded;
    // The spy has to exist before load() runs, or the one expected signal would be missed.
    QSignalSpy sequenceSpy(&loaded, &MissionItem::sequenceNumberChanged);
    QString error;
    QVERIFY2(loaded.load(reread, 7, error), qPrintable(error));
    QCOMPARE(sequenceSpy.count(), 1);
    QCOMPARE(loaded.sequenceNumber(), 7);
    QCOMPARE(loaded.doJumpId(), 7);
    QCOMPARE(loaded.command(), 16);
    QCOMPARE(loaded.frame(), 3);
    QVERIFY(!loaded.autoContinue());
    // The source was built as the current item, yet the loaded one is not: the flag does not come
    // back from the JSON.
    QVERIFY(!loaded.isCurrentItem());
    QVERIFY(_sameParams(item, loaded));

    QJsonObject second;
    loaded.save(second);
    // QJsonObject keeps its keys sorted, so equal objects print as equal text. Comparing the whole
    // text also covers keys that have no check of their own above.
    QCOMPARE(QJsonDocument(second).toJson(), text);
}

void tst_MissionItem::olderJsonForms()
{
    QString error;

    // The first form: single param keys and a separate coordinate.
    MissionItem first;
    // The three coordinate numbers become params 5, 6 and 7, so 47.5, 8.25 and 30 come back
    // through coordinate(). There is no "doJumpId" in this text, and load() must still accept it.
    QVERIFY2(first.load(_json(R"({"type": "missionItem", "frame": 3, "command": 22, "autoContinue": true,
        "param1": 15, "param2": 0, "param3": 0, "param4": 90, "coordinate": [47.5, 8.25, 30]})"), 2, error), qPrintable(error));
    QCOMPARE(first.command(), 22);
    QCOMPARE(first.param1(), 15.0);
    QCOMPARE(first.param4(), 90.0);
    QCOMPARE(first.coordinate(), QGeoCoordinate(47.5, 8.25, 30));

    // The second form: four params and a coordinate; a null altitude stays unspecified.
    MissionItem second;
    QVERIFY2(second.load(_json(R"({"type": "SimpleItem", "frame": 3, "command": 16, "autoContinue": true,
        "params": [0, 0, 0, null], "coordinate": [47.5, 8.25, null]})"), 0, error), qPrintable(error));
    QVERIFY(std::isnan(second.param4()));
    QVERIFY(std::isnan(second.param7()));
    // Latitude and longitude alone make a valid QGeoCoordinate, so the missing altitude must not
    // invalidate the position.
    QVERIFY(second.coordinate().isValid());
}

void tst_MissionItem::badJson_data()
{
    // Column types must match the row data exactly. QtTest stores a bare string literal as a
    // QString, so the rows wrap their JSON in QByteArray.
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("error");

    // The four single params are all there is, and 4 is not 7. The message speaks of the params
    // key although this form does not have one.
    QTest::newRow("first form without coordinate")
        << QByteArray(R"({"type": "missionItem", "frame": 3, "command": 16, "autoContinue": true, "param1": 0, "param2": 0, "param3": 0, "param4": 0})")
        << QStringLiteral("params key must contains 7 values");
    // The coordinate is absent as well, but the expected message names just param3, so the missing
    // param is what gets reported.
    QTest::newRow("first form missing a param")
        << QByteArray(R"({"type": "missionItem", "frame": 3, "command": 16, "autoContinue": true, "param1": 0, "param2": 0, "param4": 0})")
        << QStringLiteral("The following required keys are missing: param3");
    // A coordinate is added to the params instead of replacing the last three: 7 + 3 = 10, which
    // is refused.
    QTest::newRow("params and coordinate give ten values")
        << QByteArray(R"({"type": "SimpleItem", "frame": 3, "command": 16, "autoContinue": true, "params": [0,0,0,0,1,2,3], "coordinate": [1,2,3]})")
        << QStringLiteral("params key must contains 7 values");
    QTest::newRow("coordinate without altitude")
        << QByteArray(R"({"type": "SimpleItem", "frame": 3, "command": 16, "autoContinue": true, "params": [0,0,0,0], "coordinate": [1,2]})")
        << QStringLiteral("Coordinate array must contain 3 values");
    QTest::newRow("coordinate not an array")
        << QByteArray(R"({"type": "SimpleItem", "frame": 3, "command": 16, "autoContinue": true, "params": [0,0,0,0], "coordinate": "here"})")
        << QStringLiteral("Incorrect value type - key:type:expected coordinate:String:Array");
    QTest::newRow("missing frame")
        << QByteArray(R"({"type": "SimpleItem", "command": 16, "autoContinue": true, "params": [0,0,0,0,0,0,0]})")
        << QStringLiteral("The following required keys are missing: frame");
    // The number 1 is not taken as true; the flag has to be a JSON boolean.
    QTest::newRow("auto-continue as number")
        << QByteArray(R"({"type": "SimpleItem", "frame": 3, "command": 16, "autoContinue": 1, "params": [0,0,0,0,0,0,0]})")
        << QStringLiteral("Incorrect value type - key:type:expected autoContinue:Double:Bool");
    QTest::newRow("other type")
        << QByteArray(R"({"type": "ComplexItem", "frame": 3, "command": 16, "autoContinue": true, "params": [0,0,0,0,0,0,0]})")
        << QStringLiteral("Type found: ComplexItem must be: SimpleItem");
    // The first number in the message is the one-based param position, the second the QJsonValue
    // type: 3 is a string, 1 a bool. The "x" at index 2 is therefore "Param 3 incorrect type 3".
    QTest::newRow("string in param 3")
        << QByteArray(R"({"type": "SimpleItem", "frame": 3, "command": 16, "autoContinue": true, "params": [0,0,"x",0,0,0,0]})")
        << QStringLiteral("Param 3 incorrect type 3, must be double or null");
    // A damaged position is refused instead of becoming latitude, longitude or altitude 0.
    QTest::newRow("string in param 6")
        << QByteArray(R"({"type": "SimpleItem", "frame": 3, "command": 16, "autoContinue": true, "params": [0,0,0,0,47,"8.5",30]})")
        << QStringLiteral("Param 6 incorrect type 3, must be double or null");
    QTest::newRow("bool in param 7")
        << QByteArray(R"({"type": "SimpleItem", "frame": 3, "command": 16, "autoContinue": true, "params": [0,0,0,0,47,8,true]})")
        << QStringLiteral("Param 7 incorrect type 1, must be double or null");
    QTest::newRow("command out of range")
        << QByteArray(R"({"type": "SimpleItem", "frame": 3, "command": 70000, "autoContinue": true, "params": [0,0,0,0,0,0,0]})")
        << QStringLiteral("Value 70000 of key command out of range: must be a whole number from 0 to 65535");
    QTest::newRow("negative frame")
        << QByteArray(R"({"type": "SimpleItem", "frame": -1, "command": 16, "autoContinue": true, "params": [0,0,0,0,0,0,0]})")
        << QStringLiteral("Value -1 of key frame out of range: must be a whole number from 0 to 255");
    // The message must quote 16.5 as written. Truncating to 16 first would turn a damaged file
    // into a valid command.
    QTest::newRow("fractional command")
        << QByteArray(R"({"type": "SimpleItem", "frame": 3, "command": 16.5, "autoContinue": true, "params": [0,0,0,0,0,0,0]})")
        << QStringLiteral("Value 16.5 of key command out of range: must be a whole number from 0 to 65535");
}

// Every failing load reports the reason and leaves the item exactly as it was.
void tst_MissionItem::badJson()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, error);

    // The values differ from those in the rows where it matters: command 21 against 16, frame 0
    // against 3, and sequence number 4 against the 9 passed to load(). An early write would show.
    MissionItem item(4, 21, 0, 1, 2, 3, 4, 5, 6, 7, true, true);
    QSignalSpy sequenceSpy(&item, &MissionItem::sequenceNumberChanged);
    QSignalSpy currentSpy(&item, &MissionItem::isCurrentItemChanged);
    QString loadError;
    QVERIFY(!item.load(_json(json), 9, loadError));
    QCOMPARE(loadError, error);
    QCOMPARE(item.command(), 21);
    QCOMPARE(item.frame(), 0);
    QCOMPARE(item.sequenceNumber(), 4);
    QVERIFY(item.isCurrentItem());
    QCOMPARE(item.param1(), 1.0);
    QCOMPARE(item.param7(), 7.0);
    // Silent spies rule out an item that was changed and then put back, which the value checks
    // above could not tell from an untouched one.
    QCOMPARE(sequenceSpy.count(), 0);
    QCOMPARE(currentSpy.count(), 0);
}

void tst_MissionItem::textLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("ok");

    // Twelve tab-separated fields: sequence number, current flag, frame, command, params 1 to 7,
    // auto-continue. In this row 2.5 is param 2, nan is param 4 and 50 is param 7.
    QTest::newRow("complete") << "3\t1\t3\t16\t0\t2.5\t0\tnan\t47.3977419\t8.5455938\t50\t1" << true;
    // The carriage return clings to the last field, so auto-continue must still be read from
    // "1\r".
    QTest::newRow("Windows line end") << "3\t1\t3\t16\t0\t2.5\t0\tnan\t47.3977419\t8.5455938\t50\t1\r" << true;
    QTest::newRow("11 fields") << "3\t1\t3\t16\t0\t0\t0\t0\t47\t8\t50" << false;
    QTest::newRow("13 fields") << "3\t1\t3\t16\t0\t0\t0\t0\t47\t8\t50\t1\t1" << false;
    // A field that does not parse refuses the line instead of reading as 0.
    QTest::newRow("empty param 3") << "3\t1\t3\t16\t0\t2.5\t\tnan\t47.3977419\t8.5455938\t50\t1" << false;
    QTest::newRow("text in latitude") << "3\t1\t3\t16\t0\t2.5\t0\tnan\tnorth\t8.5455938\t50\t1" << false;
    // "nan" leaves a parameter unused, never a position; nothing is infinite.
    QTest::newRow("latitude nan") << "3\t1\t3\t16\t0\t2.5\t0\tnan\tnan\t8.5455938\t50\t1" << false;
    QTest::newRow("param 1 inf") << "3\t1\t3\t16\tinf\t2.5\t0\tnan\t47\t8\t50\t1" << false;
    QTest::newRow("text in command") << "3\t1\t3\tWAYPOINT\t0\t2.5\t0\tnan\t47\t8\t50\t1" << false;
    QTest::newRow("command out of range") << "3\t1\t3\t99999\t0\t2.5\t0\tnan\t47\t8\t50\t1" << false;
}

void tst_MissionItem::textLine()
{
    QFETCH(QString, line);
    QFETCH(bool, ok);

    // Both flags start false and the row supplies 1 for each, so a true value afterwards can only
    // come from the line.
    MissionItem item(9, 21, 0, 1, 2, 3, 4, 5, 6, 7, false, false);
    QString text = line;
    // The stream reads through a pointer to the string, so text must outlive it.
    QTextStream stream(&text);
    QCOMPARE(item.load(stream), ok);
    if (ok) {
        QCOMPARE(item.sequenceNumber(), 3);
        QVERIFY(item.isCurrentItem());
        QCOMPARE(item.frame(), 3);
        QCOMPARE(item.command(), 16);
        QCOMPARE(item.param2(), 2.5);
        QVERIFY(std::isnan(item.param4()));
        QCOMPARE(item.param5(), 47.3977419);
        QCOMPARE(item.param7(), 50.0);
        QVERIFY(item.autoContinue());
    } else {
        QCOMPARE(item.command(), 21);
        QCOMPARE(item.sequenceNumber(), 9);
        // Param 3 starts at 3, so an empty field read as 0 would be caught here.
        QCOMPARE(item.param3(), 3.0);
    }
}

void tst_MissionItem::derivedValues()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();

    // For command 178 the speed comes from param 2 and counts only when above zero: 5 gives 5,
    // while -1 and 0 both give NaN.
    MissionItem speed(0, 178, 2, 1, 5, -1, 0, 0, 0, 0, true, false);
    QCOMPARE(speed.specifiedFlightSpeed(), 5.0);
    QSignalSpy speedSpy(&speed, &MissionItem::specifiedFlightSpeedChanged);
    speed.setParam2(-1);
    QVERIFY(std::isnan(speed.specifiedFlightSpeed()));
    speed.setParam2(0);
    QVERIFY(std::isnan(speed.specifiedFlightSpeed()));
    // Switching the speed off is not announced: going from 5 to -1 to 0 emits nothing, and the
    // signal returns with the usable value 7. Listeners cannot rely on it to learn that a speed
    // has gone.
    QCOMPARE(speedSpy.count(), 0);
    speed.setParam2(7);
    QCOMPARE(speedSpy.count(), 1);
    QCOMPARE(speedSpy.at(0).at(0).toDouble(), 7.0);

    // For command 205, param 1 is the pitch and param 3 the yaw, as long as param 7 is 2. Changing
    // param 7 to 3 makes the yaw NaN although param 3 still holds 30.
    MissionItem mount(0, 205, 2, -45, 0, 30, 0, 0, 0, 2, true, false);
    QCOMPARE(mount.specifiedGimbalPitch(), -45.0);
    QCOMPARE(mount.specifiedGimbalYaw(), 30.0);
    mount.setParam7(3);
    QVERIFY(std::isnan(mount.specifiedGimbalYaw()));

    MissionItem noLatitude(0, 16, 3, 0, 0, 0, 0, nan, 8.5, 50, true, false);
    QVERIFY(!noLatitude.coordinate().isValid());
    MissionItem noAltitude(0, 16, 3, 0, 0, 0, 0, 47, 8.5, nan, true, false);
    QVERIFY(noAltitude.coordinate().isValid());

    // NaN reaches the fact every time (it never equals the stored value).
    QSignalSpy rawSpy(noAltitude.param4Fact(), &Fact::rawValueChanged);
    // Param 4 starts at 0, so the two calls move it to NaN and back to 0. Asking for param4Fact()
    // above has already made the facts, so the setters must write through to them.
    noAltitude.setParam4(nan);
    noAltitude.setParam4(0);
    QCOMPARE(rawSpy.count(), 2);
}

void tst_MissionItem::editsWithAndWithoutFacts_data()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::addColumn<int>("command");
    QTest::addColumn<QList<double>>("params");
    QTest::addColumn<int>("editedParam");
    // The rows write 7.0 and not 7, because QtTest does not convert an int to fit a double column.
    QTest::addColumn<double>("value");
    // Announcements of the flight speed, the gimbal pitch and the gimbal yaw.
    QTest::addColumn<QList<int>>("announced");
    QTest::newRow("new speed") << 178 << QList<double>{1, 5, -1, 0, 0, 0, 0} << 2 << 7.0 << QList<int>{1, 0, 0};
    QTest::newRow("same speed") << 178 << QList<double>{1, 5, -1, 0, 0, 0, 0} << 2 << 5.0 << QList<int>{0, 0, 0};
    QTest::newRow("speed off") << 178 << QList<double>{1, 5, -1, 0, 0, 0, 0} << 2 << -1.0 << QList<int>{0, 0, 0};
    QTest::newRow("gimbal pitch") << 205 << QList<double>{-45, 0, 30, 0, 0, 0, 2} << 1 << -30.0 << QList<int>{0, 1, 0};
    QTest::newRow("gimbal yaw") << 205 << QList<double>{-45, 0, 30, 0, 0, 0, 2} << 3 << 10.0 << QList<int>{0, 0, 1};
    // Param 7 going from 2 to 3 ends both gimbal angles, yet neither is announced, just as with a
    // speed that is switched off.
    QTest::newRow("gimbal mode off") << 205 << QList<double>{-45, 0, 30, 0, 0, 0, 2} << 7 << 3.0 << QList<int>{0, 0, 0};
    QTest::newRow("unset stays unset") << 16 << QList<double>{0, 0, 0, nan, 47, 8, 30} << 4 << nan << QList<int>{0, 0, 0};
    QTest::newRow("latitude") << 16 << QList<double>{0, 0, 0, nan, 47, 8, 30} << 5 << 46.5 << QList<int>{0, 0, 0};
}

void tst_MissionItem::editsWithAndWithoutFacts()
{
    // The values are plain numbers until a fact is first asked for; an item edited before that
    // reads, announces and copies as one whose facts were made first, and its facts, once made,
    // hold its values.
    QFETCH(int, command);
    QFETCH(QList<double>, params);
    QFETCH(int, editedParam);
    QFETCH(double, value);
    QFETCH(QList<int>, announced);
    const auto paramsOf = [](MissionItem &item) {
        return QList<double>{item.param1(), item.param2(), item.param3(), item.param4(), item.param5(), item.param6(), item.param7()};
    };
    const auto sameNumbers = [](const QList<double> &a, const QList<double> &b) {
        for (qsizetype i = 0; i < a.size(); i++) {
            if (!((a.at(i) == b.at(i)) || (std::isnan(a.at(i)) && std::isnan(b.at(i))))) {
                return false;
            }
        }
        return a.size() == b.size();
    };
    QList<double> expected = params;
    // editedParam counts from 1 like the param names, the list from 0.
    expected[editedParam - 1] = value;
    // The same edit runs on a fresh item both ways, and each run must meet the same expectations.
    for (const bool factsFirst : {false, true}) {
        MissionItem item(3, command, 2, params[0], params[1], params[2], params[3], params[4], params[5], params[6], false, false);
        if (factsFirst) {
            (void) item.commandFact();
        }
        // Asking for one fact is enough to make hasFacts() true.
        QCOMPARE(item.hasFacts(), factsFirst);
        // The spies are attached after the facts may have been made, so they count signals from
        // the edit and not from that setup.
        QSignalSpy speed(&item, &MissionItem::specifiedFlightSpeedChanged);
        QSignalSpy pitch(&item, &MissionItem::specifiedGimbalPitchChanged);
        QSignalSpy yaw(&item, &MissionItem::specifiedGimbalYawChanged);
        const std::function<void(double)> setters[] = {
            [&item](double v) { item.setParam1(v); }, [&item](double v) { item.setParam2(v); }, [&item](double v) { item.setParam3(v); },
            [&item](double v) { item.setParam4(v); }, [&item](double v) { item.setParam5(v); }, [&item](double v) { item.setParam6(v); },
            [&item](double v) { item.setParam7(v); },
        };
        setters[editedParam - 1](value);
        QCOMPARE((QList<int>{int(speed.count()), int(pitch.count()), int(yaw.count())}), announced);
        QVERIFY2(sameNumbers(paramsOf(item), expected), factsFirst ? "facts first" : "plain values");
        // Neither the setter nor the getters may create facts as a side effect.
        QCOMPARE(item.hasFacts(), factsFirst);
        MissionItem copy(item);
        // A copy begins with plain values even when its source has facts, and must still carry the
        // edited number.
        QVERIFY(!copy.hasFacts());
        QVERIFY(sameNumbers(paramsOf(copy), expected));
        QCOMPARE(copy.command(), command);
        QCOMPARE(copy.frame(), 2);
        QVERIFY(!copy.autoContinue());
        // Facts made now hold the values; an edit through a fact reaches the item.
        Fact *facts[] = {item.param1Fact(), item.param2Fact(), item.param3Fact(), item.param4Fact(), item.param5Fact(), item.param6Fact(), item.param7Fact()};
        QList<double> factValues;
        for (Fact *fact : facts) {
            factValues.append(fact->rawValue().toDouble());
        }
        QVERIFY(sameNumbers(factValues, expected));
        QCOMPARE(item.commandFact()->rawValue().toInt(), command);
        QCOMPARE(item.frameFact()->rawValue().toInt(), 2);
        QCOMPARE(item.autoContinueFact()->rawValue().toInt(), 0);
        // 12.5 occurs in none of the rows, so reading it back proves that the edit travelled from
        // the fact to the item.
        facts[editedParam - 1]->setRawValue(12.5);
        QCOMPARE(paramsOf(item).at(editedParam - 1), 12.5);
    }
}

void tst_MissionItem::assignmentCopiesEverything()
{
    MissionItem source(5, 21, 0, 1, 2, 3, 4, 47, 8, 30, false, true);
    QString error;
    // The load replaces the constructor's command 21 and frame 0, and gives the item a jump id of
    // 2 that differs from its sequence number 5. A copy that derived one from the other would fail
    // below.
    QVERIFY(source.load(_json(R"({"type": "SimpleItem", "frame": 10, "command": 31, "autoContinue": false, "doJumpId": 2,
        "params": [1,2,3,4,47,8,30]})"), 5, error));
    MissionItem copy(source);
    QCOMPARE(copy.doJumpId(), 2);
    QCOMPARE(copy.command(), 31);
    QCOMPARE(copy.frame(), 10);
    QCOMPARE(copy.sequenceNumber(), 5);
    QVERIFY(!copy.autoContinue());
    QVERIFY(_sameParams(copy, source));
}

// Supplies a main() with a QCoreApplication, so the tests run without a display. The moc include
// after it is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(tst_MissionItem)
#include "tst_MissionItem.moc"
