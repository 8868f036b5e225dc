// The connection import's text rules: the JSON and CSV edge cases with their exact messages,
// alias names, duplicates at any depth, versions, CSV quoting and line breaks, and size limits.

#include <QtTest/QTest>

#include "Mqtt/DroviMqttImportParser.h"

namespace ImportParserTest {

// These texts are compared in full with the parser's error, so rewording a message in the parser
// fails the rows that expect it until the text here changes too.
const QString kObject = QStringLiteral("Enter one JSON object without duplicate fields.");
const QString kTwoNames = QStringLiteral("Do not combine two names for the same configuration field.");
const QString kUnsupported = QStringLiteral("The configuration contains unsupported fields.");
const QString kVersion = QStringLiteral("This configuration version is not supported.");
const QString kRequired = QStringLiteral("Server, port and both MQTT topics are required.");
const QString kPort = QStringLiteral("The MQTT port must be an integer from 1 to 65535.");
const QString kTls = QStringLiteral("TLS must be true or false.");
const QString kText = QStringLiteral("Connection names, topics and credentials must be text.");
const QString kLegacy = QStringLiteral("Legacy local UDP settings have invalid types or ports.");
const QString kCsv = QStringLiteral("CSV needs 4, 5 or 7 fields: server, port, receive topic, send topic[, local UDP port[, username, password]].");
const QString kInvalidSettings = QStringLiteral("The imported server, port, topics or credentials are invalid.");
const QString kTooLarge = QStringLiteral("Connection configuration is limited to 1 MiB.");
const QString kBadText = QStringLiteral("Configuration contains invalid text.");

// The four required fields under their first names, as JSON members without braces.
const QString kRequiredJson = QStringLiteral(R"("host":"broker.local","port":1883,"subscribeTopic":"up","publishTopic":"down")");

// Puts extra after the four required members, so a name that is already there becomes a duplicate.
// The comma is added only when extra has text, because a trailing comma is not valid JSON. For
// example, "qos":0 as extra gives {"host":"broker.local", ... ,"publishTopic":"down","qos":0}.
QString object(const QString &extra = {})
{
    return QLatin1Char('{') + kRequiredJson + (extra.isEmpty() ? QString() : QLatin1Char(',') + extra) + QLatin1Char('}');
}

} // namespace ImportParserTest

// Two tables drive the static functions parse() and splitCsvRecord() with one row per rule, and
// two further tests build inputs too large for a table. No state is kept between rows, so a row
// can be added or removed without touching the others.
class TestDroviMqttImportParser : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void csvSplit_data();
    void csvSplit();
    void sizeLimits();
    void nestingWithoutEnd();
};

// Values in a row must follow the order and types of the columns below. A row with an error needs
// real values only for text and error: parse() returns before it uses the rest, which is why those
// rows carry empty strings and none.
void TestDroviMqttImportParser::parse_data()
{
    using namespace ImportParserTest;
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");
    // On success: a subset of the validated options, the credentials, and the legacy fields.
    QTest::addColumn<QVariantMap>("options");
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QVariantMap>("local");
    // Tells whether the text named TLS at all, not what value it had. The alias row gives false
    // for TLS and still expects true here.
    QTest::addColumn<bool>("tlsGiven");

    const QVariantMap none;
    // The text names no TLS, client id, CA file or version, yet the options must hold them: TLS
    // on, two empty strings and version 1.
    QTest::newRow("json: required fields, defaults for the rest")
        << object() << QString()
        << QVariantMap{{"host", "broker.local"}, {"port", 1883}, {"tls", true}, {"clientId", ""}, {"caFile", ""}, {"version", 1}}
        << QString() << QString() << none << false;
    QTest::newRow("json: alias names only")
        << QStringLiteral(R"({"mqtt_host":" 10.0.0.5 ","mqtt_port":8883,"mqtt_topic_sub":"a/up","mqtt_topic_pub":"a/down","client_id":"c1","mqtt_username":"u","mqtt_password":"p","mqtt_tls":false,"ca_file":"/ca.pem"})")
        << QString()
        << QVariantMap{{"host", "10.0.0.5"}, {"port", 8883}, {"subscribeTopic", "a/up"}, {"publishTopic", "a/down"}, {"clientId", "c1"}, {"tls", false}, {"caFile", "/ca.pem"}}
        << QStringLiteral("u") << QStringLiteral("p") << none << true;
    // U+FEFF is not white space in JSON, so it has to be passed over before the text is recognised
    // as an object.
    QTest::newRow("json: byte-order mark and white space before the object")
        << QChar(0xFEFF) + QStringLiteral("  \n") + object() << QString() << QVariantMap{{"port", 1883}} << QString() << QString() << none << false;
    // JSON has one number type, so 1.0 equals 1 and is accepted, while the text "1" further down
    // is not.
    QTest::newRow("json: version 1.0 accepted") << object(R"("version":1.0)") << QString() << none << QString() << QString() << none << false;
    // Legacy fields are reported in localSettings, apart from the options, and that map is
    // compared whole: an additional key there would fail the row.
    QTest::newRow("json: legacy local fields shown")
        << object(R"("local_host":"192.168.4.2","local_port":14550,"listen_port":14551)") << QString() << none << QString() << QString()
        << QVariantMap{{"local_host", "192.168.4.2"}, {"local_port", 14550}, {"listen_port", 14551}} << false;

    // The object already has "host", so "mqtt_host" is a second name for the same field. This has
    // its own message, different from a repeated name and from an unknown one.
    QTest::newRow("json: both names for one field") << object(R"("mqtt_host":"other")") << kTwoNames << none << QString() << QString() << none << false;
    QTest::newRow("json: duplicate top-level name") << object(R"("host":"again")") << kObject << none << QString() << QString() << none << false;
    // The field "extra" is itself unsupported, but the expected message is the one for duplicates.
    // The duplicate therefore has to win over the unknown field.
    QTest::newRow("json: duplicate inside a nested value")
        << QStringLiteral(R"({"host":"h","port":1,"subscribeTopic":"a","publishTopic":"b","extra":{"x":1,"x":2}})") << kObject << none << QString() << QString() << none << false;
    // Stricter than JSON itself: "host" inside the array belongs to another object, but a name may
    // occur once in the whole text, whatever its depth.
    QTest::newRow("json: name nested at another depth repeats a top-level name")
        << QStringLiteral(R"({"host":"h","port":1,"subscribeTopic":"a","publishTopic":"b","extra":[{"host":1}]})") << kObject << none << QString() << QString() << none << false;
    QTest::newRow("json: escaped duplicate name") << object(R"("po\u0072t":1)") << kObject << none << QString() << QString() << none << false;
    // A text that starts with a bracket is refused as JSON and does not fall through to the CSV
    // message. The deep nesting test relies on the same choice.
    QTest::newRow("json: array") << QStringLiteral("[") + object() + QStringLiteral("]") << kObject << none << QString() << QString() << none << false;
    QTest::newRow("json: trailing text") << object() + QStringLiteral(" x") << kObject << none << QString() << QString() << none << false;
    QTest::newRow("json: unknown field") << object(R"("qos":0)") << kUnsupported << none << QString() << QString() << none << false;
    QTest::newRow("json: version as text 1") << object(R"("version":"1")") << kVersion << none << QString() << QString() << none << false;
    QTest::newRow("json: version 2") << object(R"("version":2)") << kVersion << none << QString() << QString() << none << false;
    QTest::newRow("json: no publish topic")
        << QStringLiteral(R"({"host":"h","port":1,"subscribeTopic":"a"})") << kRequired << none << QString() << QString() << none << false;
    // A port of the wrong type gets the port message. The next two rows have a number with an
    // unusable value, 0 and 1883.5, and get the general settings message instead.
    QTest::newRow("json: port as text") << QStringLiteral(R"({"host":"h","port":"1883","subscribeTopic":"a","publishTopic":"b"})") << kPort << none << QString() << QString() << none << false;
    QTest::newRow("json: port 0") << QStringLiteral(R"({"host":"h","port":0,"subscribeTopic":"a","publishTopic":"b"})") << kInvalidSettings << none << QString() << QString() << none << false;
    QTest::newRow("json: port 1883.5") << QStringLiteral(R"({"host":"h","port":1883.5,"subscribeTopic":"a","publishTopic":"b"})") << kInvalidSettings << none << QString() << QString() << none << false;
    QTest::newRow("json: tls as text") << object(R"("tls":"true")") << kTls << none << QString() << QString() << none << false;
    // Both the CA file and the port have the wrong type here, and one message is reported. This
    // row fixes which one, so reordering the type checks in the parser would fail it.
    QTest::newRow("json: caFile number decides before a text port")
        << QStringLiteral(R"({"host":"h","port":"1883","subscribeTopic":"a","publishTopic":"b","caFile":5})") << kText << none << QString() << QString() << none << false;
    QTest::newRow("json: user name not text") << object(R"("username":7)") << kText << none << QString() << QString() << none << false;
    // 65536 is one above the highest port, 65535. Legacy fields are checked although they are only
    // shown, and a wrong type in the host gives the same message.
    QTest::newRow("json: legacy port out of range") << object(R"("local_port":65536)") << kLegacy << none << QString() << QString() << none << false;
    QTest::newRow("json: legacy host not text") << object(R"("local_host":1)") << kLegacy << none << QString() << QString() << none << false;
    // The + is a wildcard in MQTT and may stand in a subscription but not in a topic that is
    // published to. The import refuses it for the receive topic too.
    QTest::newRow("json: wildcard topic") << QStringLiteral(R"({"host":"h","port":1,"subscribeTopic":"a/+","publishTopic":"b"})") << kInvalidSettings << none << QString() << QString() << none << false;
    QTest::newRow("json: same topic twice") << QStringLiteral(R"({"host":"h","port":1,"subscribeTopic":"a","publishTopic":"a"})") << kInvalidSettings << none << QString() << QString() << none << false;
    QTest::newRow("json: password without user name") << object(R"("password":"secret")") << kInvalidSettings << none << QString() << QString() << none << false;

    // CSV has no field for TLS, so the result must show it switched on by default, with tlsGiven
    // false.
    QTest::newRow("csv: four fields") << QStringLiteral("broker.local,1883,up,down") << QString()
        << QVariantMap{{"host", "broker.local"}, {"port", 1883}, {"subscribeTopic", "up"}, {"publishTopic", "down"}, {"tls", true}}
        << QString() << QString() << none << false;
    QTest::newRow("csv: five fields show the legacy port") << QStringLiteral("h,1883,up,down,14550") << QString() << none << QString() << QString()
        << QVariantMap{{"local_port", 14550}} << false;
    // The comma splits the password "pa,ss" in two, which makes eight fields. The next row shows
    // the accepted form: quotes around the field, and a quote inside it written twice, so that
    // "pa,""ss" is read as pa,"ss.
    QTest::newRow("csv: unquoted comma in the password makes an eighth field") << QStringLiteral("h,1883,up,down,14550,pilot,pa,ss") << kCsv << none << QString() << QString() << none << false;
    QTest::newRow("csv: seven fields, quoted password") << QStringLiteral("h,1883,up,down,14550,pilot,\"pa,\"\"ss\"") << QString() << none
        << QStringLiteral("pilot") << QStringLiteral("pa,\"ss") << QVariantMap{{"local_port", 14550}} << false;
    // Six fields would be a user name without a password field. Credentials come as a pair, so the
    // count goes from five straight to seven.
    QTest::newRow("csv: six fields") << QStringLiteral("h,1883,up,down,14550,pilot") << kCsv << none << QString() << QString() << none << false;
    QTest::newRow("csv: three fields") << QStringLiteral("h,1883,up") << kCsv << none << QString() << QString() << none << false;
    // The splitter leaves spaces in place, as csvSplit_data() shows, so the port has to be trimmed
    // after the split.
    QTest::newRow("csv: port with spaces") << QStringLiteral("h, 1883 ,up,down") << QString() << QVariantMap{{"port", 1883}} << QString() << QString() << none << false;
    // The number of digits is limited as well as the value: 01883 has five and is read as 1883,
    // while 001883 in the next row has six and is refused although its value is the same.
    QTest::newRow("csv: five digits with a leading zero") << QStringLiteral("h,01883,up,down") << QString() << QVariantMap{{"port", 1883}} << QString() << QString() << none << false;
    QTest::newRow("csv: six digits with leading zeros") << QStringLiteral("h,001883,up,down") << kCsv << none << QString() << QString() << none << false;
    QTest::newRow("csv: port 65535") << QStringLiteral("h,65535,up,down") << QString() << QVariantMap{{"port", 65535}} << QString() << QString() << none << false;
    QTest::newRow("csv: port 65536") << QStringLiteral("h,65536,up,down") << kCsv << none << QString() << QString() << none << false;
    // The same port gives the general settings message in JSON, but the field message in CSV.
    QTest::newRow("csv: port 0") << QStringLiteral("h,0,up,down") << kCsv << none << QString() << QString() << none << false;
    QTest::newRow("csv: bad legacy port") << QStringLiteral("h,1883,up,down,x") << kLegacy << none << QString() << QString() << none << false;
    // CR LF counts as one line end and must not remain in the last field, hence the check that the
    // topic is exactly "down". A second line break, as in the next row, is refused.
    QTest::newRow("csv: one CR LF at the end") << QStringLiteral("h,1883,up,down\r\n") << QString() << QVariantMap{{"publishTopic", "down"}} << QString() << QString() << none << false;
    QTest::newRow("csv: two line breaks at the end") << QStringLiteral("h,1883,up,down\n\n") << kCsv << none << QString() << QString() << none << false;
    QTest::newRow("csv: two records") << QStringLiteral("h,1883,up,down\nh,1883,up,down") << kCsv << none << QString() << QString() << none << false;
    QTest::newRow("csv: quoted comma and quote in one field") << QStringLiteral("h,1883,\"a,\"\"b\",down") << QString()
        << QVariantMap{{"subscribeTopic", "a,\"b"}} << QString() << QString() << none << false;
    // Between quotes a line feed is data, so this remains one record and the topic keeps the
    // break.
    QTest::newRow("csv: quoted line break") << QStringLiteral("h,1883,\"up\nlink\",down") << QString()
        << QVariantMap{{"subscribeTopic", "up\nlink"}} << QString() << QString() << none << false;
    // The space already starts an unquoted field, and a quote may not appear inside one.
    QTest::newRow("csv: space before the opening quote") << QStringLiteral("h,1883, \"up\",down") << kCsv << none << QString() << QString() << none << false;
    // The empty sixth field still counts, so the record has its seven fields and splits correctly.
    // It fails later, on the rule that a password needs a user name, as in JSON.
    QTest::newRow("csv: password without user name") << QStringLiteral("h,1883,up,down,14550,,secret") << kInvalidSettings << none << QString() << QString() << none << false;
    // Empty text splits into one empty field, which is none of the accepted counts.
    QTest::newRow("csv: empty text") << QString() << kCsv << none << QString() << QString() << none << false;
    // 0xD800 is the first half of a surrogate pair with no second half. Without it the record
    // would be valid, so the message can come only from the text check.
    QTest::newRow("text: unpaired surrogate") << QStringLiteral("h,1883,up,down") + QChar(0xD800) << kBadText << none << QString() << QString() << none << false;
}

void TestDroviMqttImportParser::parse()
{
    QFETCH(QString, text);
    QFETCH(QString, error);
    QFETCH(QVariantMap, options);
    QFETCH(QString, username);
    QFETCH(QString, password);
    QFETCH(QVariantMap, local);
    QFETCH(bool, tlsGiven);

    const DroviMqttImportParser::Parsed parsed = DroviMqttImportParser::parse(text);
    // The message is compared before the flag, so a failing row prints the text received next to
    // the text expected.
    QCOMPARE(parsed.error, error);
    QCOMPARE(parsed.ok, error.isEmpty());
    // A refused import must not hand out part of its result, so the options and the password have
    // to be empty.
    if (!parsed.ok) {
        QVERIFY(parsed.options.isEmpty());
        QVERIFY(parsed.password.isEmpty());
        return;
    }
    // Rows list just the options they are about. The key is checked first because value() returns
    // an invalid QVariant for a missing key, and the failure would then not name it.
    for (auto it = options.constBegin(); it != options.constEnd(); ++it) {
        QVERIFY2(parsed.options.contains(it.key()), qPrintable(it.key()));
        QCOMPARE(parsed.options.value(it.key()), it.value());
    }
    // Holds for every accepted text, including CSV and JSON without a version, so the rows need
    // not repeat it.
    QCOMPARE(parsed.options.value("version"), QVariant(1));
    QCOMPARE(parsed.username, username);
    QCOMPARE(parsed.password, password);
    QCOMPARE(parsed.localSettings, local);
    QCOMPARE(parsed.tlsGiven, tlsGiven);
    // The expected format is derived from the row: accepted JSON texts contain a brace and the
    // accepted CSV rows do not. A new CSV row with a brace in a field would need another way to
    // tell them apart.
    QCOMPARE(parsed.format, text.contains(QLatin1Char('{')) ? QStringLiteral("JSON") : QStringLiteral("CSV"));
}

void TestDroviMqttImportParser::csvSplit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("fields");

    // Splitting does not judge the number of fields beyond the upper limit; parse() refuses this
    // result afterwards.
    QTest::newRow("empty text is one empty field") << QString() << true << QStringList{QString()};
    QTest::newRow("fields are not trimmed") << QStringLiteral(" a , b") << true << QStringList{" a ", " b"};
    QTest::newRow("seven fields") << QStringLiteral("1,2,3,4,5,6,7") << true << QStringList{"1", "2", "3", "4", "5", "6", "7"};
    // The limit of seven belongs to the splitter. A comma after the seventh field already opens an
    // eighth, even if nothing follows it, as the next row shows.
    QTest::newRow("an eighth field") << QStringLiteral("1,2,3,4,5,6,7,8") << false << QStringList();
    QTest::newRow("a comma after the seventh field") << QStringLiteral("1,2,3,4,5,6,7,") << false << QStringList();
    // CR, LF and CR LF are each accepted as the one line end after the last field.
    QTest::newRow("lone CR at the end") << QStringLiteral("a,b\r") << true << QStringList{"a", "b"};
    QTest::newRow("quote inside an unquoted field") << QStringLiteral("a,b\"c") << false << QStringList();
    // After a closing quote only a comma, a line end or the end of the text may follow.
    QTest::newRow("text after the closing quote") << QStringLiteral("\"a\"b,c") << false << QStringList();
    QTest::newRow("closing quote then line break") << QStringLiteral("a,\"b\"\n") << true << QStringList{"a", "b"};
    QTest::newRow("open quote at the end") << QStringLiteral("a,\"b") << false << QStringList();
    QTest::newRow("quoted CR LF kept") << QStringLiteral("\"a\r\nb\"") << true << QStringList{"a\r\nb"};
    QTest::newRow("empty quoted field") << QStringLiteral("\"\",x") << true << QStringList{"", "x"};
}

void TestDroviMqttImportParser::csvSplit()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(QStringList, fields);
    QStringList split;
    // On failure the content of split is not compared, so these rows promise nothing about what
    // the list holds then.
    QCOMPARE(DroviMqttImportParser::splitCsvRecord(text, split), ok);
    if (ok) {
        QCOMPARE(split, fields);
    }
}

void TestDroviMqttImportParser::sizeLimits()
{
    using namespace ImportParserTest;
    // Padding of spaces before the object: valid JSON of exactly the size asked.
    const QString base = object();
    // The text is plain ASCII, so its length in UTF-16 units equals its size in UTF-8 bytes and
    // the limit is met exactly, whichever of the two is counted. One more space must then be too
    // much.
    const QString atLimit = QString(DroviMqttImportParser::kMaximumSize - base.size(), QLatin1Char(' ')) + base;
    QCOMPARE(atLimit.size(), DroviMqttImportParser::kMaximumSize);
    QVERIFY(DroviMqttImportParser::parse(atLimit).ok);
    QCOMPARE(DroviMqttImportParser::parse(QLatin1Char(' ') + atLimit).error, kTooLarge);

    // Fewer UTF-16 units than the limit, but more UTF-8 bytes: three bytes per character.
    const QString wide(DroviMqttImportParser::kMaximumSize / 3 + 1, QChar(0x20AC));
    // Dividing by three and adding one passes the limit after any rounding. With 1 MiB, 1048576 /
    // 3 + 1 is 349526 characters, which take 1048578 bytes.
    QCOMPARE(DroviMqttImportParser::parse(wide).error, kTooLarge);
}

void TestDroviMqttImportParser::nestingWithoutEnd()
{
    using namespace ImportParserTest;
    // Deep, unterminated nesting must fail cleanly, never recurse away the stack.
    const QString open = QStringLiteral("{\"a\":") + QString(500000, QLatin1Char('['));
    // The text has 500005 characters, well under the size limit, so the size check cannot answer
    // first and the nesting really reaches the JSON code.
    QCOMPARE(DroviMqttImportParser::parse(open).error, kObject);
    // Here the brackets are balanced, so the refusal does not depend on a missing end: the
    // outermost value is an array and not an object.
    const QString deep = QString(200000, QLatin1Char('[')) + QString(200000, QLatin1Char(']'));
    QCOMPARE(DroviMqttImportParser::parse(deep).error, kObject);
}

// The test class is defined in this source file, so the generated moc code has to be included
// after it; otherwise its slots and meta-object would be missing.
QTEST_GUILESS_MAIN(TestDroviMqttImportParser)
#include "tst_DroviMqttImportParser.moc"
