// JSON schema validation: verdicts compared with python-jsonschema on the same schemas and
// documents, error texts, the schema and validated-document caches.

#include "JsonParsing.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <algorithm>

// The slots share one temporary folder, and each writes its schemas under names no other slot
// uses, so a result cached for a path in one slot cannot answer for another.
class tst_JsonSchema : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void verdictsAgreeWithPythonJsonschema();
    void errorTexts();
    void versionRangeIsLeftToTheReader();
    void missingSchemaIsRetried();
    void passedDocumentsAreRemembered();

private:
    // Returns the full path of the written file, or an empty string if the file could not be
    // opened.
    QString writeJson(const QString &name, const QJsonValue &value);

    QTemporaryDir _dir;
};

// Qt Test skips the other slots if this one fails, so they can use the folder without checking it
// again.
void tst_JsonSchema::initTestCase()
{
    QVERIFY(_dir.isValid());
}

// An existing file of the same name is replaced, since WriteOnly truncates it. A value that is
// neither array nor object is written as an empty object. The QFile destructor closes the file on
// return, so the path can be handed straight to a reader, including another process.
QString tst_JsonSchema::writeJson(const QString &name, const QJsonValue &value)
{
    const QString path = _dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return QString();
    }
    const QJsonDocument doc = value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    file.write(doc.toJson());
    return path;
}

// The text has to be well-formed JSON: unparsable text gives a null document, which comes out as
// an empty object and not as an error.
static QJsonValue parse(const char *text)
{
    const QJsonDocument doc = QJsonDocument::fromJson(text);
    return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
}

// Writes the schema and all documents to disk, lets one Python process judge them together, then
// runs the C++ validator over the same list and compares the two by index.
void tst_JsonSchema::verdictsAgreeWithPythonJsonschema()
{
    // A schema in the shape of component metadata, and smaller schemas for single keywords.
    const char *metadataSchema = R"({
        "$schema": "http://json-schema.org/draft-07/schema#",
        "type": "object",
        "required": ["version", "parameters"],
        "properties": {
            "version": {"type": "integer"},
            "parameters": {"type": "array", "items": {"$ref": "#/definitions/parameter"}}
        },
        "definitions": {
            "parameter": {
                "type": "object",
                "required": ["name", "type"],
                "additionalProperties": false,
                "properties": {
                    "name": {"type": "string", "pattern": "^[A-Z][A-Z0-9_]{0,15}$"},
                    "type": {"enum": ["Uint8", "Int32", "Float"]},
                    "default": {"type": "number"},
                    "min": {"type": "number"}, "max": {"type": "number"},
                    "increment": {"type": "number", "exclusiveMinimum": 0},
                    "bitmask": {"type": "array", "uniqueItems": true, "items": {"type": "object",
                        "properties": {"index": {"type": "integer", "minimum": 0, "maximum": 31}}}},
                    "values": {"type": "array", "minItems": 1},
                    "units": {"type": "string", "maxLength": 8},
                    "group": {"oneOf": [{"type": "string"}, {"type": "null"}]},
                    "flags": {"anyOf": [{"type": "integer"}, {"type": "boolean"}]},
                    "reboot": {"const": true}
                }
            }
        }
    })";
    // The documents with index 0, 1, 2, 14 and 18 satisfy the schema. The others break it, such as
    // a bitmask index of 32 over the maximum of 31, or a ten-letter unit over the limit of 8.
    const QStringList docs = {
        R"({"version": 1, "parameters": []})",
        R"({"version": 1, "parameters": [{"name": "BAT_CAP", "type": "Float", "default": 1.5}]})",
        R"({"version": 1.0, "parameters": [{"name": "A", "type": "Uint8"}]})",
        R"({"version": 1.5, "parameters": []})",
        R"({"version": "1", "parameters": []})",
        R"({"parameters": []})",
        R"({"version": 1, "parameters": [{"name": "lower", "type": "Float"}]})",
        R"({"version": 1, "parameters": [{"name": "A", "type": "Double"}]})",
        R"({"version": 1, "parameters": [{"name": "A", "type": "Float", "extra": 1}]})",
        R"({"version": 1, "parameters": [{"name": "A", "type": "Float", "increment": 0}]})",
        R"({"version": 1, "parameters": [{"name": "A", "type": "Float", "bitmask": [{"index": 32}]}]})",
        R"({"version": 1, "parameters": [{"name": "A", "type": "Float", "bitmask": [{"index": 1}, {"index": 1}]}]})",
        R"({"version": 1, "parameters": [{"name": "A", "type": "Float", "values": []}]})",
        R"({"version": 1, "parameters": [{"name": "A", "type": "Float", "units": "kilometres"}]})",
        R"({"version": 1, "parameters": [{"name": "A", "type": "Float", "group": null, "flags": true}]})",
        R"({"version": 1, "parameters": [{"name": "A", "type": "Float", "group": 3}]})",
        R"({"version": 1, "parameters": [{"name": "A", "type": "Float", "flags": 2.5}]})",
        R"({"version": 1, "parameters": [{"name": "A", "type": "Float", "reboot": false}]})",
        R"({"version": 4294967296, "parameters": [{"name": "A", "type": "Int32", "min": -4294967296}]})",
        R"({"version": 1, "parameters": {"name": "A"}})",
        R"([1, 2, 3])",
    };

    // Each case names its schema by file name only. The script looks for it beside cases.json, so
    // both files have to be written to the same folder.
    QJsonArray cases;
    for (const QString &doc : docs) {
        cases.append(QJsonObject{{"schema", "metadata.schema.json"}, {"doc", parse(doc.toUtf8().constData())}});
    }
    const QString schemaPath = writeJson("metadata.schema.json", parse(metadataSchema));
    const QString casesPath = writeJson("cases.json", cases);

    const QString script = R"(
import json, os, sys
from jsonschema import Draft7Validator
base = os.path.dirname(sys.argv[1])
cases = json.load(open(sys.argv[1]))
out = []
for case in cases:
    schema = json.load(open(os.path.join(base, case["schema"])))
    out.append(Draft7Validator(schema).is_valid(case["doc"]))
print(json.dumps(out))
)";
    // Debian's interpreter, which python3-jsonschema belongs to, when there is one.
    QProcess python;
    // The script goes in through -c and the path of the cases file follows it, which makes that
    // path sys.argv[1].
    python.start(QFileInfo::exists("/usr/bin/python3") ? QStringLiteral("/usr/bin/python3") : QStringLiteral("python3"),
                 {"-c", script, casesPath});
    // If the interpreter or the jsonschema module is missing, the test fails here with Python's
    // error output; it is not skipped.
    QVERIFY2(python.waitForFinished(60000) && python.exitCode() == 0, python.readAllStandardError().constData());
    const QJsonArray verdicts = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
    // Output that is not a JSON array parses to an empty one and is caught here, before the loop
    // indexes into it.
    QCOMPARE(verdicts.size(), docs.size());

    // Five of the 21 documents pass. The check after the loop accepts 4 to 11, so a pair of
    // validators that agree by accepting or refusing everything still fails.
    int passed = 0;
    for (qsizetype i = 0; i < docs.size(); ++i) {
        QString error;
        const bool ours = JsonParsing::validateWithSchema(QJsonDocument::fromJson(docs[i].toUtf8()), schemaPath, error);
        QVERIFY2(ours == verdicts[i].toBool(), qPrintable(QString("case %1: %2 -> ours %3, jsonschema %4 (%5)")
                                                             .arg(i).arg(docs[i]).arg(ours).arg(verdicts[i].toBool()).arg(error)));
        // An error text has to be present exactly when the document is refused.
        QCOMPARE(error.isEmpty(), ours);
        passed += ours ? 1 : 0;
    }
    // Both kinds of verdict are exercised.
    QVERIFY(passed >= 4 && passed <= docs.size() - 10);
}

// The first document breaks two rules at once, a missing "name" and a number for "a", to show that
// validation goes on after the first violation.
void tst_JsonSchema::errorTexts()
{
    const QString schemaPath = writeJson("two.schema.json", parse(R"({
        "type": "object", "required": ["name"],
        "properties": {"a": {"type": "string"}, "list": {"type": "array", "items": {"type": "integer"}}}
    })"));
    QString error;
    QVERIFY(!JsonParsing::validateWithSchema(QJsonDocument::fromJson(R"({"a": 1})"), schemaPath, error));
    // Every violation is one "pointer: description" part; a missing top-level property names
    // the root, so its part begins with the colon.
    const QStringList parts = error.split("; ");
    // Neither the order of the parts nor an exact count is required.
    QVERIFY2(parts.size() >= 2, qPrintable(error));
    QVERIFY2(parts.contains(": Missing required property 'name'."), qPrintable(error));
    // Only the pointer is compared here, so the wording of a type violation is free to change.
    QVERIFY2(std::any_of(parts.cbegin(), parts.cend(), [](const QString &p) { return p.startsWith("/a: "); }), qPrintable(error));

    // With "name" present, the string at zero-based index 1 is the only violation. The pointer has
    // to lead into the array, not just to "/list".
    QVERIFY(!JsonParsing::validateWithSchema(QJsonDocument::fromJson(R"({"name": "n", "list": [1, "x"]})"), schemaPath, error));
    QVERIFY2(error.contains("/list/1: "), qPrintable(error));
}

// Version 1 lies below the schema's minimum of 3 and is still accepted, while the string "1" is
// refused: the range is not enforced, but the type is.
void tst_JsonSchema::versionRangeIsLeftToTheReader()
{
    const QString schemaPath = writeJson("parameter.schema.json", parse(R"({
        "type": "object",
        "properties": {"version": {"type": "integer", "minimum": 3, "maximum": 9}}
    })"));
    QString error;
    QVERIFY2(JsonParsing::validateWithSchema(QJsonDocument::fromJson(R"({"version": 1})"), schemaPath, error), qPrintable(error));
    QVERIFY(!JsonParsing::validateWithSchema(QJsonDocument::fromJson(R"({"version": "1"})"), schemaPath, error));
}

// Takes one path through three states: no file, broken JSON, valid schema. The last call can only
// succeed if neither earlier failure was cached for that path.
void tst_JsonSchema::missingSchemaIsRetried()
{
    const QString path = _dir.filePath("later.schema.json");
    const QJsonDocument doc = QJsonDocument::fromJson(R"({"x": 1})");
    QString error;
    QVERIFY(!JsonParsing::validateWithSchema(doc, path, error));
    QCOMPARE(error, "Failed to open schema resource: " + path);

    QFile broken(path);
    QVERIFY(broken.open(QIODevice::WriteOnly));
    // The text stops in the middle of an object, so the file opens but does not parse. It is
    // closed before the next call so that the bytes are on disk.
    broken.write("{\"type\": ");
    broken.close();
    QVERIFY(!JsonParsing::validateWithSchema(doc, path, error));
    QVERIFY2(error.startsWith("Failed to parse schema " + path + ": "), qPrintable(error));

    // Writes over the broken file, because the name resolves to the same path. An empty result
    // would mean that the file could not be opened.
    QVERIFY(!writeJson("later.schema.json", parse(R"({"type": "object"})")).isEmpty());
    QVERIFY(JsonParsing::validateWithSchema(doc, path, error));
    // The variable still held the parse error of the previous call, so success has to clear it.
    QVERIFY(error.isEmpty());
}

void tst_JsonSchema::passedDocumentsAreRemembered()
{
    const QString path = writeJson("remember.schema.json", parse(R"({"type": "array", "maxItems": 2})"));
    const QJsonDocument doc = QJsonDocument::fromJson("[1, 2]");
    // The old text makes it visible that a passing call clears the error. It is set again before
    // the second call, where the document has already passed once.
    QString error = "stale";
    QVERIFY(JsonParsing::validateWithSchema(doc, path, error));
    QVERIFY(error.isEmpty());
    error = "stale";
    QVERIFY(JsonParsing::validateWithSchema(doc, path, error));
    QVERIFY(error.isEmpty());

    // The schema path is part of the key: the same document against another schema is checked.
    const QString strict = writeJson("strict.schema.json", parse(R"({"type": "array", "maxItems": 1})"));
    // Two elements fit the first schema's limit of 2 but exceed this one's limit of 1.
    QVERIFY(!JsonParsing::validateWithSchema(doc, strict, error));
    QVERIFY(!error.isEmpty());
}

QTEST_GUILESS_MAIN(tst_JsonSchema)
#include "tst_JsonSchema.moc"
