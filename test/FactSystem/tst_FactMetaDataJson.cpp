/*
 * Checks how FactMetaData turns JSON into metadata, both from complete files through
 * createMapFromJsonFile() and from single objects through createFromJsonObject(). File tests walk
 * the compiled-in resources or first write their input to a temporary directory; object tests
 * build it with fact() and pass it to read(). Expected warnings are registered before the call
 * that logs them, and Qt Test fails a test whose registered message never arrives, so the messages
 * are checked along with the results. Metadata belongs to a QObject local to the test and is
 * deleted with it.
 */
#include <QtCore/QDirIterator>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

#include <cmath>

#include "FactMetaData.h"

// Qt Test calls the private slots in turn; a slot with the suffix _data fills the table for the
// slot it is named after, which then runs once per row. One object serves the whole run, so the
// directory and the file counter are shared between tests.
class FactMetaDataJsonTest : public QObject
{
    Q_OBJECT

private slots:
    void everyMetaDataResourceLoadsWithoutWarnings();
    void fileLevelErrorsGiveEmptyMap();
    void factObjectFallbacks_data();
    void factObjectFallbacks();
    void enumLists_data();
    void enumLists();
    void bitmaskIndexes();
    void enumValuesOutsideTheTypeAreDropped();
    void defaultIsCheckedBeforeTheLimits();
    void nullDefaultOnDoubleIsNaN();
    void definesAndDuplicates();
    void unitsAndTextsAreRead();

private:
    QString writeFile(const QByteArray &contents);
    static QJsonObject fact(const QString &name, const QString &type, const QJsonObject &extra = {});
    static FactMetaData *read(const QJsonObject &object, QObject *parent, const QMap<QString, QString> &defines = {});

    // Removed from disk with its contents when the test object is destroyed.
    QTemporaryDir _dir;
    // Never reset, so each file written during the run gets a name of its own.
    int _fileCount = 0;
};

// Stores the bytes as file0.json, file1.json and so on, and returns the path. A failure ends the
// whole run through qFatal(), because QVERIFY contains a plain return and cannot be used in a
// function that returns a value.
QString FactMetaDataJsonTest::writeFile(const QByteArray &contents)
{
    const QString path = _dir.filePath(QStringLiteral("file%1.json").arg(_fileCount++));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size()) {
        qFatal("cannot write %s", qPrintable(path));
    }
    // The QFile destructor closes the file on return, so the caller can read the complete contents
    // at once.
    return path;
}

// Builds a fact object from the extra keys plus name and type. These two are assigned last and
// replace entries with the same key in extra, so a case without a type has to build its object by
// hand.
QJsonObject FactMetaDataJsonTest::fact(const QString &name, const QString &type, const QJsonObject &extra)
{
    QJsonObject object = extra;
    object[QStringLiteral("name")] = name;
    object[QStringLiteral("type")] = type;
    return object;
}

// Note the order: defines come before the parent in the call but after it here, so that most tests
// can leave them out. The result is owned by parent and the pointer is valid only while that
// object lives.
FactMetaData *FactMetaDataJsonTest::read(const QJsonObject &object, QObject *parent, const QMap<QString, QString> &defines)
{
    return FactMetaData::createFromJsonObject(object, defines, parent);
}

// Runs the real metadata files from the resources through the reader, so a mistake in one of them
// is found here and not at run time.
void FactMetaDataJsonTest::everyMetaDataResourceLoadsWithoutWarnings()
{
    // From here on a warning of any text fails the test. An unknown key or a duplicate name only
    // causes a warning in the reader, which would otherwise pass unnoticed.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    QDirIterator it(QStringLiteral(":/json"), { QStringLiteral("*.json") }, QDir::Files, QDirIterator::Subdirectories);
    int files = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
        // Other JSON files may share the resource prefix; they are skipped and do not count
        // towards the minimum at the end.
        if (root.value(QStringLiteral("fileType")).toString() != QLatin1String("FactMetaData")) {
            continue;
        }
        // A parent per file frees the metadata of one file before the next one is loaded.
        QObject parent;
        const FactMetaData::NameToMetaDataMap map = FactMetaData::createMapFromJsonFile(path, &parent);
        // A dropped element or a duplicate name makes the map smaller than the array, so equal
        // counts mean that no fact was lost.
        QCOMPARE(map.count(), root.value(QStringLiteral("MOX.MetaData.Facts")).toArray().count());
        for (auto metaIt = map.constBegin(); metaIt != map.constEnd(); ++metaIt) {
            QVERIFY2(!metaIt.key().isEmpty(), qPrintable(path));
            QVERIFY2(!metaIt.value()->label().isEmpty(), qPrintable(path + QLatin1Char(' ') + metaIt.key()));
        }
        files++;
    }
    // Without a minimum the test would also pass if the iterator found no file at all.
    QVERIFY2(files >= 26, qPrintable(QString::number(files)));
}

// An error that concerns the file as a whole gives an empty map, never a partial one, and each
// cause has its own message.
void FactMetaDataJsonTest::fileLevelErrorsGiveEmptyMap()
{
    QObject parent;
    const QString wrongType = writeFile(R"({"fileType": "Plan", "version": 1, "MOX.MetaData.Facts": []})");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Internal Error: .*Incorrect file type key expected:FactMetaData actual:Plan")));
    QVERIFY(FactMetaData::createMapFromJsonFile(wrongType, &parent).isEmpty());

    // File type and version are accepted here, so the missing facts array is what gets reported,
    // with a different prefix from the other errors in this test.
    const QString noFacts = writeFile(R"({"fileType": "FactMetaData", "version": 1})");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Json document incorrect format: .*MOX.MetaData.Facts")));
    QVERIFY(FactMetaData::createMapFromJsonFile(noFacts, &parent).isEmpty());

    // The facts array is valid; version 2 alone leads to the refusal.
    const QString newer = writeFile(R"({"fileType": "FactMetaData", "version": 2, "MOX.MetaData.Facts": []})");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Internal Error: .*newer than current supported version 1")));
    QVERIFY(FactMetaData::createMapFromJsonFile(newer, &parent).isEmpty());

    // writeFile() only creates names of the form fileN.json, so this path does not exist.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Internal Error:")));
    QVERIFY(FactMetaData::createMapFromJsonFile(_dir.filePath(QStringLiteral("absent.json")), &parent).isEmpty());
}

// Each row has one mistake in an otherwise usable object, with a pattern for the warning it must
// cause. The patterns are regular expressions anchored at the start of the message.
void FactMetaDataJsonTest::factObjectFallbacks_data()
{
    QTest::addColumn<QJsonObject>("object");
    QTest::addColumn<QString>("warning");

    QTest::newRow("unknown key") << fact(QStringLiteral("a"), QStringLiteral("uint8"), { { QStringLiteral("coment"), QStringLiteral("typo") } })
                                 << QStringLiteral("^Unknown key: coment");
    QTest::newRow("missing type") << QJsonObject({ { QStringLiteral("name"), QStringLiteral("a") } })
                                  << QStringLiteral("^The following required keys are missing: type");
    // The message lists the key, the type found and the type expected. The string "0" is rejected
    // where a number is due; it is not converted.
    QTest::newRow("wrong key type") << fact(QStringLiteral("a"), QStringLiteral("uint8"), { { QStringLiteral("min"), QStringLiteral("0") } })
                                    << QStringLiteral("^Incorrect value type - key:type:expected min:String:Double");
    QTest::newRow("unknown type name") << fact(QStringLiteral("a"), QStringLiteral("quaternion")) << QStringLiteral("^Unknown type \"quaternion\"");
}

// A bad object still gives metadata, so callers need not handle null. It is the plain uint32
// fallback with an empty name, even where the object had the valid name "a" and type "uint8":
// nothing of the object is kept.
void FactMetaDataJsonTest::factObjectFallbacks()
{
    QFETCH(QJsonObject, object);
    QFETCH(QString, warning);
    QObject parent;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
    FactMetaData *metaData = read(object, &parent);
    QVERIFY(metaData);
    QCOMPARE(metaData->type(), FactMetaData::valueTypeUint32);
    QVERIFY(metaData->name().isEmpty());
}

// Each row gives an object, the two lists expected from it and the warning it must log. An empty
// warning means that none is registered.
void FactMetaDataJsonTest::enumLists_data()
{
    QTest::addColumn<QJsonObject>("object");
    QTest::addColumn<QStringList>("strings");
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<QString>("warning");

    // The full-width comma and the ideographic comma separate like ",", and outer blanks are
    // trimmed. The empty part in "1,2,,3" is dropped, so three strings meet three values.
    QTest::newRow("cjk separators") << fact(QStringLiteral("e"), QStringLiteral("uint8"),
                                            { { QStringLiteral("enumStrings"), QStringLiteral(" one\uFF0Ctwo\u3001three ") }, { QStringLiteral("enumValues"), QStringLiteral("1,2,,3") } })
                                    << QStringList({ QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three") }) << QVariantList({ 1u, 2u, 3u }) << QString();
    // Two strings against no values: both lists end up empty, not cut to the shorter length.
    QTest::newRow("count mismatch") << fact(QStringLiteral("e"), QStringLiteral("uint8"), { { QStringLiteral("enumStrings"), QStringLiteral("a,b") } })
                                    << QStringList() << QVariantList() << QStringLiteral("_parseEnum for 'e' failed. Enum strings/values count mismatch");
    // With a "values" array present the two string keys are not used, so neither "x" nor 5 appears
    // in the result.
    QTest::newRow("values win over enumStrings")
        << fact(QStringLiteral("e"), QStringLiteral("int32"),
                { { QStringLiteral("values"), QJsonArray({ QJsonObject({ { QStringLiteral("description"), QStringLiteral("minus") }, { QStringLiteral("value"), -1 } }) }) },
                  { QStringLiteral("enumStrings"), QStringLiteral("x") }, { QStringLiteral("enumValues"), QStringLiteral("5") } })
        << QStringList({ QStringLiteral("minus") }) << QVariantList({ -1 }) << QString();
    // The number 3 stands where an object with description and value is expected; the lists stay
    // empty.
    QTest::newRow("bad values element") << fact(QStringLiteral("e"), QStringLiteral("int32"), { { QStringLiteral("values"), QJsonArray({ 3 }) } })
                                        << QStringList() << QVariantList() << QStringLiteral("_parseValueDescriptionArray for 'e' failed. Value in \"values\" array is not an object.");
}

void FactMetaDataJsonTest::enumLists()
{
    QFETCH(QJsonObject, object);
    QFETCH(QStringList, strings);
    QFETCH(QVariantList, values);
    QFETCH(QString, warning);
    QObject parent;
    // Registering an empty pattern would demand a warning that the good rows do not log. The text
    // is escaped so that its dots match literally, unlike the patterns in factObjectFallbacks().
    if (!warning.isEmpty()) {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(warning)));
    }
    FactMetaData *metaData = read(object, &parent);
    QCOMPARE(metaData->enumStrings(), strings);
    QCOMPARE(metaData->enumValues(), values);
}

// A bitmask entry gives a bit index, and the stored value is 1 shifted left by it: index 0 becomes
// 1 and index 31 becomes 2147483648, which needs an unsigned type. Index 32 does not fit into 32
// bits and only that entry is dropped.
void FactMetaDataJsonTest::bitmaskIndexes()
{
    QObject parent;
    QJsonArray bits;
    bits.append(QJsonObject({ { QStringLiteral("index"), 0 }, { QStringLiteral("description"), QStringLiteral("Over current failure") } }));
    bits.append(QJsonObject({ { QStringLiteral("index"), 31 }, { QStringLiteral("description"), QStringLiteral("top") } }));
    bits.append(QJsonObject({ { QStringLiteral("index"), 32 }, { QStringLiteral("description"), QStringLiteral("beyond") } }));
    FactMetaData *metaData = read(fact(QStringLiteral("flags"), QStringLiteral("uint32"),
                                       { { QStringLiteral("bitmask"), bits }, { QStringLiteral("enumStrings"), QStringLiteral("ignored") }, { QStringLiteral("enumValues"), QStringLiteral("1") } }),
                                  &parent);
    QCOMPARE(metaData->bitmaskStrings(), QStringList({ QStringLiteral("Over current failure"), QStringLiteral("top") }));
    QCOMPARE(metaData->bitmaskValues(), QVariantList({ 1u, 2147483648u }));
    // A bitmask takes precedence over the enum keys, which are ignored here.
    QVERIFY(metaData->enumStrings().isEmpty());
}

// Both lists have two entries, so the count check passes and the values are then checked one by
// one against the type. An int8 ends at 127, so 200 is dropped together with its string "too big".
// The type name is written "Int8" to show that case does not matter.
void FactMetaDataJsonTest::enumValuesOutsideTheTypeAreDropped()
{
    QObject parent;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^FactMetaData::createFromJsonObject convertAndValidateRaw on enum value for small failed.")));
    FactMetaData *metaData = read(fact(QStringLiteral("small"), QStringLiteral("Int8"),
                                       { { QStringLiteral("enumStrings"), QStringLiteral("ok,too big") }, { QStringLiteral("enumValues"), QStringLiteral("1,200") } }),
                                  &parent);
    QCOMPARE(metaData->enumStrings(), QStringList({ QStringLiteral("ok") }));
}

void FactMetaDataJsonTest::defaultIsCheckedBeforeTheLimits()
{
    // The object's own limits are read after its default; the reader reports the contradiction.
    QObject parent;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Default value outside min/max range, name: \"d\"")));
    FactMetaData *metaData = read(fact(QStringLiteral("d"), QStringLiteral("int32"), { { QStringLiteral("default"), 50 }, { QStringLiteral("max"), 10 } }), &parent);
    // Both numbers are kept as written: the default of 50 is not clamped to the maximum of 10.
    QCOMPARE(metaData->rawDefaultValue().toInt(), 50);
    QCOMPARE(metaData->rawMax().toInt(), 10);
}

// A JSON null counts as a default that is present, with NaN as its value. NaN is not equal to
// itself, hence std::isnan().
void FactMetaDataJsonTest::nullDefaultOnDoubleIsNaN()
{
    QObject parent;
    FactMetaData *metaData = read(fact(QStringLiteral("n"), QStringLiteral("double"), { { QStringLiteral("default"), QJsonValue::Null } }), &parent);
    QVERIFY(metaData->defaultValueAvailable());
    QVERIFY(std::isnan(metaData->rawDefaultValue().toDouble()));
}

// A string that names an entry of the defines block is replaced by that entry before it is split
// into a list. The facts array also holds a second "rate" and a plain string; each logs a warning
// and is left out, while the rest of the file is still read.
void FactMetaDataJsonTest::definesAndDuplicates()
{
    const QString path = writeFile(R"({
        "fileType": "FactMetaData", "version": 1,
        "MOX.MetaData.Defines": { "RateStrings": "Off,Slow,Fast", "RateValues": "-1,1,10" },
        "MOX.MetaData.Facts": [
            { "name": "rate", "type": "int32", "label": "Rate", "default": 1,
              "enumStrings": "MOX.MetaData.Defines.RateStrings", "enumValues": "MOX.MetaData.Defines.RateValues" },
            { "name": "rate", "type": "double", "label": "Second" },
            "not an object"
        ]})");
    QObject parent;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Duplicate fact name: \"rate\"")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^JsonValue is not an object")));
    const FactMetaData::NameToMetaDataMap map = FactMetaData::createMapFromJsonFile(path, &parent);
    QCOMPARE(map.count(), 1);
    FactMetaData *rate = map.value(QStringLiteral("rate"));
    // The first "rate" wins; the type would be double if the second one had replaced it.
    QCOMPARE(rate->type(), FactMetaData::valueTypeInt32);
    QCOMPARE(rate->enumStrings(), QStringList({ QStringLiteral("Off"), QStringLiteral("Slow"), QStringLiteral("Fast") }));
    QCOMPARE(rate->enumValues(), QVariantList({ -1, 1, 10 }));
    // The map holds plain pointers; the metadata belongs to the parent passed in.
    QCOMPARE(rate->parent(), &parent);
}

void FactMetaDataJsonTest::unitsAndTextsAreRead()
{
    QObject parent;
    FactMetaData *metaData = read(fact(QStringLiteral("angle"), QStringLiteral("DOUBLE"),
                                       { { QStringLiteral("units"), QStringLiteral("rad") }, { QStringLiteral("label"), QStringLiteral("Angle") },
                                         { QStringLiteral("shortDesc"), QStringLiteral("short") }, { QStringLiteral("longDesc"), QStringLiteral("long") },
                                         { QStringLiteral("increment"), 0.01 }, { QStringLiteral("userMin"), -1 }, { QStringLiteral("userMax"), 1 },
                                         { QStringLiteral("rebootRequired"), true }, { QStringLiteral("readOnly"), true }, { QStringLiteral("control"), false },
                                         { QStringLiteral("group"), QStringLiteral("G") }, { QStringLiteral("category"), QStringLiteral("C") },
                                         { QStringLiteral("mobileDefault"), 3 }, { QStringLiteral("keywords"), QStringLiteral("k") } }),
                                  &parent);
    // This also shows that the keys without a check of their own, such as mobileDefault and
    // keywords, are accepted: an unknown key would have given the uint32 fallback.
    QCOMPARE(metaData->type(), FactMetaData::valueTypeDouble);
    // The built-in translation shows radians as degrees, while the raw getters below still return
    // the numbers from the JSON.
    QCOMPARE(metaData->cookedUnits(), QStringLiteral("deg"));
    QCOMPARE(metaData->label(), QStringLiteral("Angle"));
    QCOMPARE(metaData->shortDescription(), QStringLiteral("short"));
    QCOMPARE(metaData->longDescription(), QStringLiteral("long"));
    QCOMPARE(metaData->rawIncrement(), 0.01);
    QCOMPARE(metaData->rawUserMin().toDouble(), -1.0);
    QVERIFY(metaData->vehicleRebootRequired());
    QVERIFY(metaData->readOnly());
    QVERIFY(!metaData->hasControl());
    QCOMPARE(metaData->group(), QStringLiteral("G"));
    QCOMPARE(metaData->category(), QStringLiteral("C"));
}

// Creates a QCoreApplication without a GUI. The moc output is included below because the Q_OBJECT
// class is defined in this source file.
QTEST_GUILESS_MAIN(FactMetaDataJsonTest)
#include "tst_FactMetaDataJson.moc"
