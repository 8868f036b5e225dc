/*
 * Checks the JSON helpers from the bottom up: key and type validation first, then file headers and
 * parse errors, then whole files with translation, compression and caching. The validation tests
 * are table driven and compare exact error texts, so rewording a message means changing the tables
 * too. The file tests write their input into one temporary directory that lasts as long as the
 * test object, and then read it back through the functions under test. The translator and the
 * cache of parsed resources belong to the process, so what one test loads is still there for those
 * that run after it.
 */
#include "JsonParsing.h"
#include "TestResourceBundle.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QLibraryInfo>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QResource>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTranslator>
#include <QtTest/QTest>

#include <cmath>

// Lets a list of key rules be stored in a QVariant, which is how a test table column holds its
// values. It has to stand at global scope, ahead of the tests that use the type.
Q_DECLARE_METATYPE(QList<JsonParsing::KeyValidateInfo>)

class tst_JsonParsing : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void validateKeys_data();
    void validateKeys();
    void validateKeysStrict_data();
    void validateKeysStrict();
    void requiredKeysAndKeyTypes();
    void typeNames();
    void fileHeader_data();
    void fileHeader();
    void parseErrorNamesLine();
    void doubleOrNaN();
    void openJsonFileErrors_data();
    void openJsonFileErrors();
    void openJsonFileTranslates();
    void translationKeysDefaults();
    void translatorIsProcessWide();
    void compressedFilesOpenLikePlain_data();
    void compressedFilesOpenLikePlain();
    void resourcesParsedOnceFilesReadEachTime();

private:
    QString writeFile(const QString &name, const QByteArray &content);
    static QJsonObject object(const char *json);

    // Removed with its contents when the test object is destroyed. Since all tests share it,
    // writing a name a second time replaces the earlier file.
    QTemporaryDir _dir;
};

void tst_JsonParsing::initTestCase()
{
    // Runs before the other tests. If it fails, Qt Test does not run them, so they can rely on a
    // usable directory.
    QVERIFY(_dir.isValid());
}

// Returns the full path, or an empty string when the file cannot be opened or is written short, so
// callers test for an empty result. Opening for writing truncates an existing file. The local
// QFile closes on return, which puts the content on disk before the caller reads it.
QString tst_JsonParsing::writeFile(const QString &name, const QByteArray &content)
{
    const QString path = _dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) {
        return QString();
    }
    return path;
}

// Text that does not parse, or whose root is not an object, gives an empty object without any
// error, so a typo in a literal shows up as missing keys.
QJsonObject tst_JsonParsing::object(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

void tst_JsonParsing::validateKeys_data()
{
    using KV = JsonParsing::KeyValidateInfo;
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QList<KV>>("keys");
    QTest::addColumn<QString>("error");

    // Null as the expected type stands for a number that may be missing a value: it takes both
    // numbers and null but no other type. Double is stricter and refuses null, as a row below
    // shows.
    QTest::newRow("null accepts number") << QByteArray(R"({"a":3.5})") << QList<KV>{{"a", QJsonValue::Null, true}} << "";
    QTest::newRow("null accepts null") << QByteArray(R"({"a":null})") << QList<KV>{{"a", QJsonValue::Null, true}} << "";
    QTest::newRow("null rejects string") << QByteArray(R"({"a":"x"})") << QList<KV>{{"a", QJsonValue::Null, true}}
                                         << "Incorrect value type - key:type:expected a:String:NULL";
    QTest::newRow("double rejects null") << QByteArray(R"({"a":null})") << QList<KV>{{"a", QJsonValue::Double, true}}
                                         << "Incorrect value type - key:type:expected a:NULL:Double";
    // The key is optional here, yet its type is still checked. Optional only means that it may be
    // absent.
    QTest::newRow("bool rejects number") << QByteArray(R"({"a":1})") << QList<KV>{{"a", QJsonValue::Bool, false}}
                                         << "Incorrect value type - key:type:expected a:Double:Bool";
    // Undefined as the expected type switches the type check off but not the check for presence,
    // as the next row shows.
    QTest::newRow("undefined accepts any") << QByteArray(R"({"a":[1]})") << QList<KV>{{"a", QJsonValue::Undefined, true}} << "";
    QTest::newRow("undefined still required") << QByteArray(R"({})") << QList<KV>{{"a", QJsonValue::Undefined, true}}
                                              << "The following required keys are missing: a";
    QTest::newRow("optional absent") << QByteArray(R"({"b":1})") << QList<KV>{{"a", QJsonValue::String, false}} << "";
    // Missing keys are looked for across the whole list before any type is checked: c has the
    // wrong type but goes unmentioned. All missing keys are named, in the order of the list and
    // not sorted, hence "x, b".
    QTest::newRow("missing before type")
        << QByteArray(R"({"c":"wrong"})")
        << QList<KV>{{"x", QJsonValue::String, true}, {"c", QJsonValue::Double, true}, {"b", QJsonValue::Bool, true}}
        << "The following required keys are missing: x, b";
    // Both values have the wrong type and only one is reported. It is b, the first in the rule
    // list, although a comes first in the object's sorted order.
    QTest::newRow("first type error in list order")
        << QByteArray(R"({"a":"s","b":"t"})") << QList<KV>{{"b", QJsonValue::Double, true}, {"a", QJsonValue::Bool, true}}
        << "Incorrect value type - key:type:expected b:String:Double";
    // A key with a non-ASCII letter must be read as UTF-8 both in the document and in the rule
    // list, or the two would not match. The next row checks that the name also survives in the
    // message.
    QTest::newRow("utf8 key") << QByteArray(R"({"höhe":1})") << QList<KV>{{"höhe", QJsonValue::Double, true}} << "";
    QTest::newRow("utf8 key missing") << QByteArray(R"({})") << QList<KV>{{"höhe", QJsonValue::Double, true}}
                                      << "The following required keys are missing: höhe";
}

void tst_JsonParsing::validateKeys()
{
    QFETCH(QByteArray, json);
    QFETCH(QList<JsonParsing::KeyValidateInfo>, keys);
    QFETCH(QString, error);

    const QJsonObject obj = QJsonDocument::fromJson(json).object();
    QString errorString;
    // A row with an empty expected error is a row that must succeed, so one column drives both
    // checks. The error string must also still be empty after a success.
    QCOMPARE(JsonParsing::validateKeys(obj, keys, errorString), error.isEmpty());
    QCOMPARE(errorString, error);
}

void tst_JsonParsing::validateKeysStrict_data()
{
    using KV = JsonParsing::KeyValidateInfo;
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QList<KV>>("keys");
    QTest::addColumn<QString>("error");

    // QJsonObject holds its keys sorted, so the first unknown key is a, even though c comes first
    // in the text. Only that one is named.
    QTest::newRow("first unknown in sorted order")
        << QByteArray(R"({"c":1,"a":1,"b":1})") << QList<KV>{{"b", QJsonValue::Double, true}} << "Unknown key: a";
    // An empty rule list allows no keys at all; it does not mean that there is nothing to check.
    QTest::newRow("empty list empty object") << QByteArray("{}") << QList<KV>{} << "";
    QTest::newRow("empty list other object") << QByteArray(R"({"z":0})") << QList<KV>{} << "Unknown key: z";
    // The ordinary validation runs before the search for unknown keys, so the missing a is
    // reported and q is not.
    QTest::newRow("missing wins over unknown")
        << QByteArray(R"({"q":1})") << QList<KV>{{"a", QJsonValue::Double, true}}
        << "The following required keys are missing: a";
    QTest::newRow("all listed") << QByteArray(R"({"a":1,"b":"x"})")
                                << QList<KV>{{"a", QJsonValue::Double, true}, {"b", QJsonValue::String, false}} << "";
}

void tst_JsonParsing::validateKeysStrict()
{
    QFETCH(QByteArray, json);
    QFETCH(QList<JsonParsing::KeyValidateInfo>, keys);
    QFETCH(QString, error);

    const QJsonObject obj = QJsonDocument::fromJson(json).object();
    QString errorString;
    QCOMPARE(JsonParsing::validateKeysStrict(obj, keys, errorString), error.isEmpty());
    QCOMPARE(errorString, error);
}

void tst_JsonParsing::requiredKeysAndKeyTypes()
{
    const QJsonObject obj = object(R"({"a":1,"b":"x"})");
    QString error;
    QVERIFY(JsonParsing::validateRequiredKeys(obj, {"a", "b"}, error));
    // The missing keys are named in the order asked for, and a is left out because it is present.
    QVERIFY(!JsonParsing::validateRequiredKeys(obj, {"c", "a", "d"}, error));
    QCOMPARE(error, "The following required keys are missing: c, d");

    // The two lists are matched by position, so unequal lengths are refused with both sizes named,
    // before any value is looked at.
    QVERIFY(!JsonParsing::validateKeyTypes(obj, {"a", "b"}, {QJsonValue::Double}, error));
    QCOMPARE(error, "Mismatched key and type list sizes: keys=2 types=1");
    // An absent key is no type error. Presence is the business of validateRequiredKeys, so a
    // caller that needs both must make both checks.
    QVERIFY(JsonParsing::validateKeyTypes(obj, {"a", "missing"}, {QJsonValue::Double, QJsonValue::Bool}, error));
    QVERIFY(!JsonParsing::validateKeyTypes(obj, {"a", "b"}, {QJsonValue::Double, QJsonValue::Array}, error));
    QCOMPARE(error, "Incorrect value type - key:type:expected b:String:Array");
}

void tst_JsonParsing::typeNames()
{
    QCOMPARE(JsonParsing::jsonValueTypeName(QJsonValue::Null), "NULL");
    QCOMPARE(JsonParsing::jsonValueTypeName(QJsonValue::Undefined), "Undefined");
    // The number 7 is not a value of QJsonValue::Type. Such a value must give a readable text
    // carrying the number, since the name goes into error messages.
    QCOMPARE(JsonParsing::jsonValueTypeName(7), "Unknown type: 7");
}

void tst_JsonParsing::fileHeader_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("error");

    QTest::newRow("version 1") << QByteArray(R"({"fileType":"MavCmdInfo","version":1})") << true << 1 << "";
    // A fraction is not cut down to 1. QJsonValue::toInt gives its default of 0 for a number that
    // is not whole, and 0 is then refused as too old.
    QTest::newRow("version 1.5") << QByteArray(R"({"fileType":"MavCmdInfo","version":1.5})") << false << 0
                                 << "File version 0 is no longer supported";
    QTest::newRow("version 2") << QByteArray(R"({"fileType":"MavCmdInfo","version":2})") << false << 2
                               << "File version 2 is newer than current supported version 1";
    // The version is still -1 here and in the rows below, because the keys, their types and the
    // file type are checked before the version is handed out. A refused version number, as in the
    // two rows above, is handed out.
    QTest::newRow("version string") << QByteArray(R"({"fileType":"MavCmdInfo","version":"1"})") << false << -1
                                    << "Incorrect value type - key:type:expected version:String:Double";
    QTest::newRow("missing both") << QByteArray(R"({})") << false << -1
                                  << "The following required keys are missing: fileType, version";
    // The file type is compared with regard to case.
    QTest::newRow("wrong file type") << QByteArray(R"({"fileType":"mavcmdinfo","version":1})") << false << -1
                                     << "Incorrect file type key expected:MavCmdInfo actual:mavcmdinfo";
}

void tst_JsonParsing::fileHeader()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, ok);
    QFETCH(int, version);
    QFETCH(QString, error);

    // Starts at a value that no row has in its document, so the last check can tell "not written"
    // from any version that was read.
    int fileVersion = -1;
    QString errorString;
    QCOMPARE(JsonParsing::validateFileHeader(QJsonDocument::fromJson(json).object(), "MavCmdInfo", fileVersion, errorString), ok);
    QCOMPARE(errorString, error);
    QCOMPARE(fileVersion, version);
}

void tst_JsonParsing::parseErrorNamesLine()
{
    // 300 bytes with a syntax error at byte 150.
    QByteArray bytes = "[" + QByteArray(149, ' ') + "x" + QByteArray(148, ' ') + "]";
    QCOMPARE(bytes.size(), 300);
    QCOMPARE(bytes.at(150), 'x');

    // The debug line shows bytes 50 to 249: 100 blanks, "x", 99 blanks.
    QLoggingCategory::setFilterRules("Utilities.Parsing.Json.debug=true");
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Json read error \" {100}x {99}\"$"));
    QJsonDocument doc;
    QString error;
    QVERIFY(!JsonParsing::parseJson(bytes, doc, error));
    QLoggingCategory::setFilterRules(QString());
    QVERIFY(doc.isNull());
    const QRegularExpressionMatch match = QRegularExpression("^(.+) \\(line (\\d+), column (\\d+)\\)$").match(error);
    QVERIFY2(match.hasMatch(), qPrintable(error));
    QCOMPARE(match.captured(2), "1");
    QCOMPARE(match.captured(3), "151");

    // A fault further down is named by its line and its column in that line, as an editor shows
    // it: a cut word at the end of its line (not at the start of the next line, where the parser
    // noticed it); a missing comma at the member that follows it.
    QVERIFY(!JsonParsing::parseJson("{\n  \"a\": 1,\n  \"b\": tru\n}", doc, error));
    // In the third line the cut word takes columns 8 to 10, so column 11 is the place just after
    // it, where the missing letter belongs.
    QVERIFY2(error.endsWith(QLatin1String("(line 3, column 11)")), qPrintable(error));
    QVERIFY(!JsonParsing::parseJson("{\n  \"a\": 1\n  \"b\": 2\n}", doc, error));
    // The third line has two blanks and the opening quote in column 3, which makes column 4 the
    // first letter of the member's name.
    QVERIFY2(error.endsWith(QLatin1String("(line 3, column 4)")), qPrintable(error));

    // The same document and error string are used again after three failures, so a successful
    // parse must replace the document.
    QVERIFY(JsonParsing::parseJson(R"({"a":[1,2]})", doc, error));
    QCOMPARE(doc.object().value("a").toArray().size(), 2);
}

void tst_JsonParsing::doubleOrNaN()
{
    QVERIFY(std::isnan(JsonParsing::doubleOrNaN(QJsonValue(QJsonValue::Null))));
    QCOMPARE(JsonParsing::doubleOrNaN(QJsonValue(2.5)), 2.5);
    QCOMPARE(JsonParsing::doubleOrNaN(QJsonValue("text")), 0.0);
}

void tst_JsonParsing::openJsonFileErrors_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("errorPattern");

    // The patterns begin with .* because the path of the temporary directory differs from run to
    // run. The fixed parts check that each message names the file and carries the text of the step
    // that failed.
    QTest::newRow("root array") << "array.json" << QByteArray("[1,2]") << "^Root of json file is not object: .*/array\\.json$";
    QTest::newRow("wrong type") << "type.json" << QByteArray(R"({"fileType":"Other","version":1})")
                                << "^Json file: '.*/type\\.json'\\. Incorrect file type key expected:MavCmdInfo actual:Other$";
    QTest::newRow("syntax") << "bad.json" << QByteArray("{\"a\":")
                            << "^Unable to parse json file: .*/bad\\.json error: .+ \\(line 1, column \\d+\\)$";
    // An empty name tells the test to write nothing and to use a path that does not exist. The
    // message must then contain the reason for the failed open as well as the path.
    QTest::newRow("missing") << "" << QByteArray()
                             << "^Unable to parse json file: .*/nonexistent\\.json error: Failed to open file: .*nonexistent\\.json - .+$";
}

void tst_JsonParsing::openJsonFileErrors()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, errorPattern);

    const QString path = name.isEmpty() ? _dir.filePath("nonexistent.json") : writeFile(name, content);
    QVERIFY(!path.isEmpty());
    int version = 0;
    QString error;
    const QJsonObject obj = JsonParsing::openJsonFile(path, "MavCmdInfo", version, error);
    // A failure gives an empty object, and the error string says why. The path and the expected
    // file type have to be passed in each case, even where the parse fails before the type is
    // looked at.
    QVERIFY(obj.isEmpty());
    QVERIFY2(QRegularExpression(errorPattern).match(error).hasMatch(), qPrintable(error));
}

void tst_JsonParsing::openJsonFileTranslates()
{
    // A real translation catalogue, compiled by lrelease, loaded into the JSON translator.
    const QString ts = writeFile("json_test.ts", R"(<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>Cmds.json</name>
    <message>
        <source>Hello</source>
        <comment>greeting</comment>
        <translation>Bonjour</translation>
    </message>
    <message>
        <source>Takeoff</source>
        <translation>Décollage</translation>
    </message>
</context>
</TS>
)");
    const QString qm = _dir.filePath("json_test.qm");
    const QString lrelease = QLibraryInfo::path(QLibraryInfo::BinariesPath) + "/lrelease";
    QProcess proc;
    // Uses the lrelease that belongs to the Qt in use when it is there, and otherwise one found
    // through the PATH.
    proc.start(QFileInfo::exists(lrelease) ? lrelease : QStringLiteral("lrelease"), {ts, "-qm", qm});
    // Covers a program that cannot be started and one that runs over 30 seconds, as well as a
    // non-zero exit code. The program's own error output becomes the failure message.
    QVERIFY2(proc.waitForFinished(30000) && proc.exitCode() == 0, proc.readAllStandardError().constData());
    QVERIFY(JsonParsing::translator()->load(qm));

    // The file name is the same as the context name in the catalogue above, so the two must be
    // changed together. The document mixes marked and unmarked texts at several depths to show how
    // far the translation reaches.
    const QString path = writeFile("Cmds.json", R"({
        "fileType": "MavCmdInfo", "version": 1,
        "translateKeys": "label,description, category",
        "label": "Takeoff",
        "other": "#loc.disambiguation#greeting#Hello",
        "list": [
            {"label": "#loc.disambiguation#greeting#Hello"},
            {"label": "#loc.disambiguation#Untranslated"},
            {"label": "#loc.disambiguation#note#Keep # this"},
            7, "plain", [ {"description": "Takeoff"} ]
        ],
        "nested": {"description": "Takeoff", "category": "Takeoff"},
        "values": [1, 2, 3]
    })");

    int version = 0;
    QString error;
    // The default key list is "ignored" on purpose: the document names its own keys, and label
    // being translated below proves that those were used. It has no array-id keys, so those
    // defaults should appear in the result.
    const QJsonObject obj = JsonParsing::openJsonFile(path, "MavCmdInfo", version, error, {"ignored"}, {"rawName", "comment"});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(version, 1);

    QCOMPARE(obj.value("label").toString(), QString::fromUtf8("Décollage"));
    // Not in the key list: kept exactly, marker and all.
    QCOMPARE(obj.value("other").toString(), "#loc.disambiguation#greeting#Hello");
    const QJsonArray list = obj.value("list").toArray();
    // After the marker comes the comment, then a #, then the text: "greeting" selects the message
    // with that comment, and "Hello" is what gets looked up.
    QCOMPARE(list.at(0).toObject().value("label").toString(), "Bonjour");
    // With no further # after the marker there is no comment, and the rest is the text. The
    // catalogue has no entry for it, so the source text is returned without the marker.
    QCOMPARE(list.at(1).toObject().value("label").toString(), "Untranslated");
    // Only the first # after the marker separates comment from text. "note" is dropped, and the
    // later # remains part of the text.
    QCOMPARE(list.at(2).toObject().value("label").toString(), "Keep # this");
    // Array elements that are not objects keep their values.
    QCOMPARE(list.at(3).toDouble(), 7.0);
    QCOMPARE(list.at(4).toString(), "plain");
    // The walk goes through an array inside an array to reach the object, so nesting depth does
    // not stop the translation.
    QCOMPARE(list.at(5).toArray().at(0).toObject().value("description").toString(), QString::fromUtf8("Décollage"));
    QCOMPARE(obj.value("values").toArray(), QJsonArray({1, 2, 3}));
    QCOMPARE(obj.value("nested").toObject().value("description").toString(), QString::fromUtf8("Décollage"));
    // " category" (with the blank) is a different key, so "category" is not translated.
    QCOMPARE(obj.value("nested").toObject().value("category").toString(), "Takeoff");
    // The file's own key list wins over the caller's default; array-id defaults are written.
    QCOMPARE(obj.value("translateKeys").toString(), "label,description, category");
    QCOMPARE(obj.value("_arrayIDKeys").toString(), "rawName,comment");
}

void tst_JsonParsing::translationKeysDefaults()
{
    QJsonObject obj = object(R"({"_arrayIDKeys":"own"})");
    // The object is passed by reference and changed: a missing key list is filled in from the
    // defaults, joined by commas, while the existing "own" stays as it is.
    const QStringList keys = JsonParsing::_translationKeys(obj, {"label", "shortDesc"}, {"name"});
    QCOMPARE(keys, QStringList({"label", "shortDesc"}));
    QCOMPARE(obj.value("translateKeys").toString(), "label,shortDesc");
    QCOMPARE(obj.value("_arrayIDKeys").toString(), "own");

    QJsonObject bare;
    // Empty defaults write nothing, so a document without translation keys does not gain empty
    // entries.
    QVERIFY(JsonParsing::_translationKeys(bare, {}, {}).isEmpty());
    QVERIFY(bare.isEmpty());

    QJsonObject emptyList = object(R"({"translateKeys":""})");
    // A key list that is present but empty still counts as the file's choice: it means translate
    // nothing and is not replaced by the default.
    QVERIFY(JsonParsing::_translationKeys(emptyList, {"label"}, {}).isEmpty());
}

void tst_JsonParsing::translatorIsProcessWide()
{
    QTranslator *first = JsonParsing::translator();
    QVERIFY(first);
    // Callers load a catalogue into this object, as the translation test does, and other readers
    // must see it. A second instance would leave them without the translations.
    QCOMPARE(JsonParsing::translator(), first);
}

void tst_JsonParsing::compressedFilesOpenLikePlain_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QString>("suffix");
    // The -c option makes each tool write to standard output, so the plain file stays in place for
    // the comparison. The tools must be on the PATH.
    QTest::newRow("gzip") << "gzip -c" << ".gz";
    QTest::newRow("xz") << "xz -c" << ".xz";
    QTest::newRow("zstd") << "zstd -q -c" << ".zst";
}

void tst_JsonParsing::compressedFilesOpenLikePlain()
{
    QFETCH(QString, tool);
    QFETCH(QString, suffix);

    const QByteArray content = R"({"fileType":"FactMetaData","version":1,"MOX.MetaData.Facts":[{"name":"a","label":"A"}]})";
    const QString plain = writeFile("meta.json", content);
    const QString compressed = plain + suffix;
    QProcess proc;
    // The plain file is the tool's input and the compressed one collects its output. Going through
    // bash -c lets the table hold the program and its options as one string.
    proc.setStandardInputFile(plain);
    proc.setStandardOutputFile(compressed);
    proc.start("bash", {"-c", tool});
    QVERIFY(proc.waitForFinished(30000) && proc.exitCode() == 0);

    int version = 0;
    QString error;
    const QJsonObject fromPlain = JsonParsing::openJsonFile(plain, "FactMetaData", version, error, {"label"}, {"name"});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QJsonObject fromCompressed = JsonParsing::openJsonFile(compressed, "FactMetaData", version, error, {"label"}, {"name"});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // Comparing whole objects shows that decompression changes nothing, including the default keys
    // that openJsonFile adds to both.
    QCOMPARE(fromCompressed, fromPlain);

    QFile file(compressed);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QJsonDocument doc;
    // The raw compressed bytes go straight into parseJson here, with no file name to go by, so the
    // format has to be recognised from the content.
    QVERIFY(JsonParsing::parseJson(file.readAll(), doc, error));
    QCOMPARE(doc.object().value("version").toInt(), 1);

    // A damaged compressed file is an error, not a shorter document.
    QFile whole(compressed);
    QVERIFY(whole.open(QIODevice::ReadOnly));
    QByteArray cut = whole.readAll();
    whole.close();
    // For gzip the last 8 bytes are checksum and length, so after cutting 6 the compressed data
    // itself is still complete. The document could be unpacked in full, yet it must be refused
    // because its end is damaged.
    cut.chop(6);
    const QString damaged = writeFile("damaged.json" + suffix, cut);
    QVERIFY(JsonParsing::openJsonFile(damaged, "FactMetaData", version, error).isEmpty());
    QVERIFY2(error.startsWith("Unable to parse json file: " + damaged + " error: "), qPrintable(error));
}

void tst_JsonParsing::resourcesParsedOnceFilesReadEachTime()
{
    // A file on disk is read with every call: a changed file gives its new content.
    const QString path = writeFile("changing.json", R"({"fileType":"FactMetaData","version":1,"label":"one"})");
    int version = 0;
    QString error;
    QCOMPARE(JsonParsing::openJsonFile(path, "FactMetaData", version, error).value("label").toString(), "one");
    // Replaces the content under the same path. A cache keyed by path alone would return "one"
    // again below.
    QVERIFY(!writeFile("changing.json", R"({"fileType":"FactMetaData","version":1,"label":"two"})").isEmpty());
    QCOMPARE(JsonParsing::openJsonFile(path, "FactMetaData", version, error).value("label").toString(), "two");
    QJsonDocument doc;
    QVERIFY2(JsonParsing::readJsonFile(path, doc, error), qPrintable(error));
    QCOMPARE(doc.object().value("label").toString(), "two");

    // A file compiled into the program (here a bundle registered while the test runs) is parsed
    // once: read again after its bundle is gone, it is the same document.
    QVERIFY(!writeFile("Bundled.json", R"({"fileType":"FactMetaData","version":1,"label":"bundled","values":[1,2]})").isEmpty());
    QVERIFY(!writeFile("ReadOnce.json", R"({"fileType":"FactMetaData","version":1,"label":"once"})").isEmpty());
    const QString qrc = writeFile("bundle.qrc", R"(<RCC><qresource prefix="/jsonParsingTest"><file>Bundled.json</file><file>ReadOnce.json</file></qresource></RCC>)");
    const QString bundle = _dir.filePath("bundle.rcc");
    QByteArray rccErrors;
    // Compiles the list of files into a binary bundle. Its prefix, followed by the file name,
    // forms the :/jsonParsingTest/ paths used from here on.
    QVERIFY2(TestResourceBundle::make(qrc, bundle, rccErrors), rccErrors.constData());
    QVERIFY(QResource::registerResource(bundle));
    const QString bundled = QStringLiteral(":/jsonParsingTest/Bundled.json");
    // This read has to happen while the bundle is registered, because it is the one that puts the
    // parsed document into the cache.
    const QJsonObject first = JsonParsing::openJsonFile(bundled, "FactMetaData", version, error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(first.value("label").toString(), "bundled");
    // One read once is not kept: its reader holds what it took out of it, nothing else does.
    const QString readOnce = QStringLiteral(":/jsonParsingTest/ReadOnce.json");
    // Reads the second file without keeping it. That is what makes the same path fail further
    // down, once the bundle is gone.
    QCOMPARE(JsonParsing::openJsonFile(readOnce, "FactMetaData", version, error, {}, {}, JsonParsing::ResourceReading::Once)
                 .value("label").toString(), "once");
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(QResource::unregisterResource(bundle));
    // Shows that the path can no longer be read, so the successful reads that follow can only come
    // from the kept document.
    QVERIFY(!QFile::exists(bundled));
    QCOMPARE(JsonParsing::openJsonFile(bundled, "FactMetaData", version, error), first);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // readJsonFile finds the document that openJsonFile stored, so both draw on the same cache.
    // The result equals first because no default keys were passed that would have been added to
    // it.
    QVERIFY(JsonParsing::readJsonFile(bundled, doc, error));
    QCOMPARE(doc.object(), first);
    // A document kept is used by a read once too.
    QVERIFY(JsonParsing::readJsonFile(bundled, doc, error, JsonParsing::ResourceReading::Once));
    QCOMPARE(doc.object(), first);
    QVERIFY(!JsonParsing::readJsonFile(readOnce, doc, error));
    QVERIFY(JsonParsing::openJsonFile(readOnce, "FactMetaData", version, error).isEmpty());

    // What could not be read is not remembered as a document.
    const QString missing = QStringLiteral(":/jsonParsingTest/Missing.json");
    QVERIFY(!JsonParsing::readJsonFile(missing, doc, error));
    QVERIFY(!error.isEmpty());
    // The second attempt goes through the other function and must fail with a message too. Had the
    // first failure been stored, this one could come back empty without an error.
    QVERIFY(JsonParsing::openJsonFile(missing, "FactMetaData", version, error).isEmpty());
    QVERIFY(!error.isEmpty());
}

// Supplies main() with a QCoreApplication, which is enough here since nothing is displayed. The
// .moc include must stay in this file, where the Q_OBJECT class is declared.
QTEST_GUILESS_MAIN(tst_JsonParsing)
#include "tst_JsonParsing.moc"
