// The known-camera database: the shipped file read whole, and files that break the format, which
// end the reading at the first bad entry (keeping the entries before it) or give nothing.

#include "CameraMetaData.h"
#include "TestLogCapture.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QSet>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <memory>

// One test reads the database that ships with the program, the other feeds the same reader small
// files built from the two helpers below, each with a single fault.
class tst_CameraMetaData : public QObject
{
    Q_OBJECT

private slots:
    void shippedDatabase();
    void brokenFiles_data();
    void brokenFiles();

private:
    // Receives one file per row of brokenFiles() and is removed with its contents when the test
    // object goes.
    QTemporaryDir _dir;
};

namespace {

// A record with every key the reader asks for, so that a row can add, remove or change one key and
// be sure that this alone causes the failure. The name serves as the model too.
QJsonObject entry(const QString &name)
{
    return QJsonObject{{"canonicalName", name}, {"brand", "Brand"},        {"model", name},
                       {"sensorWidth", 6.17},    {"sensorHeight", 4.55},    {"imageWidth", 4000},
                       {"imageHeight", 3000},    {"focalLength", 4.5},      {"landscape", true},
                       {"fixedOrientation", false}, {"minTriggerInterval", 0.5}, {"deprecatedTranslatedName", ""}};
}

// Wraps the entries in a root object the reader accepts; the rows about the root change one of its
// keys afterwards.
QJsonObject database(const QJsonArray &entries)
{
    return QJsonObject{{"fileType", "CameraMetaData"}, {"version", 1}, {"comment", "test"}, {"cameraMetaData", entries}};
}

// The reader hands out raw pointers that the caller has to delete. The destructor does so even
// when a failed QCOMPARE leaves the test early. Do not copy it: two copies would delete the same
// records.
struct OwnedList
{
    QList<CameraMetaData *> list;
    ~OwnedList() { qDeleteAll(list); }
};

} // namespace

void tst_CameraMetaData::shippedDatabase()
{
    OwnedList cameras{CameraMetaData::parseCameraMetaData()};
    // The count and the first and last names are tied to the shipped file, so adding, removing or
    // reordering cameras there calls for new values here.
    QCOMPARE(cameras.list.count(), 35);
    QCOMPARE(cameras.list.first()->canonicalName, QStringLiteral("Canon S100 PowerShot"));
    QCOMPARE(cameras.list.last()->canonicalName, QStringLiteral("Workswell Wiris Security Visual Camera"));

    QSet<QString> names;
    QSet<QString> brands;
    for (const CameraMetaData *camera : cameras.list) {
        names.insert(camera->canonicalName);
        brands.insert(camera->brand);
    }
    // As many different names as records: the canonical name is unique, whereas the 35 cameras
    // share 10 brands.
    QCOMPARE(names.count(), 35);
    QCOMPARE(brands.count(), 10);

    // One row read field by field: every column lands in its own field.
    const CameraMetaData *yuneec = nullptr;
    const CameraMetaData *sentera = nullptr;
    // Looks the two records up by name, so their place in the file does not matter. Both pointers
    // are checked before they are used.
    for (const CameraMetaData *camera : cameras.list) {
        if (camera->canonicalName == QLatin1String("Yuneec E90")) {
            yuneec = camera;
        } else if (camera->canonicalName == QLatin1String("Sentera 65R Sensor")) {
            sentera = camera;
        }
    }
    QVERIFY(yuneec && sentera);
    QCOMPARE(yuneec->brand, QStringLiteral("Yuneec"));
    QCOMPARE(yuneec->model, QStringLiteral("E90"));
    QCOMPARE(yuneec->sensorWidth, 13.3056);
    QCOMPARE(yuneec->sensorHeight, 8.656);
    QCOMPARE(yuneec->imageWidth, 5472.0);
    QCOMPARE(yuneec->imageHeight, 3648.0);
    QCOMPARE(yuneec->focalLength, 8.29);
    QVERIFY(yuneec->landscape);
    QVERIFY(yuneec->fixedOrientation);
    QCOMPARE(yuneec->minTriggerInterval, 1.3);
    QCOMPARE(yuneec->deprecatedTranslatedName, QStringLiteral("Yuneec E90"));
    // This record differs from the other in its fixed orientation, trigger interval and translated
    // name, so a reader that gave every camera the same values would fail here.
    QVERIFY(!sentera->fixedOrientation);
    QCOMPARE(sentera->minTriggerInterval, 0.3);
    QVERIFY(sentera->deprecatedTranslatedName.isEmpty());

    // Every call reads the file again into new records.
    OwnedList again{CameraMetaData::parseCameraMetaData()};
    QCOMPARE(again.list.count(), 35);
    // Both lists are alive at this point, so different addresses prove separate records. Were they
    // shared, the two OwnedList destructors would delete them twice.
    QVERIFY(again.list.first() != cameras.list.first());
}

void tst_CameraMetaData::brokenFiles_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QStringList>("expectedNames");
    QTest::addColumn<QString>("warning");

    const QJsonObject good1 = entry("One");
    const QJsonObject good2 = entry("Two");
    const auto bytes = [](const QJsonObject &root) { return QJsonDocument(root).toJson(); };

    // A comment is an extra key that an entry may have, in contrast to lensMount in the next row.
    QJsonObject commented = entry("Three");
    commented["comment"] = "a note";
    QTest::newRow("valid, entry comment allowed") << bytes(database({good1, commented})) << QStringList{"One", "Three"} << QString();

    QJsonObject extraKey = entry("Bad");
    extraKey["lensMount"] = "E";
    // good2 follows the bad entry as a probe: if the reader skipped the entry and went on, Two
    // would turn up among the names.
    QTest::newRow("key outside the list") << bytes(database({good1, extraKey, good2})) << QStringList{"One"} << "lensMount";

    QJsonObject missingKey = entry("Bad");
    missingKey.remove("focalLength");
    QTest::newRow("missing key") << bytes(database({good1, missingKey, good2})) << QStringList{"One"} << "focalLength";

    QJsonObject wrongType = entry("Bad");
    // The key is present but holds text. It must not be turned into a flag, so the entry counts as
    // bad.
    wrongType["landscape"] = "yes";
    QTest::newRow("flag given as text") << bytes(database({good1, wrongType})) << QStringList{"One"} << "landscape";

    QTest::newRow("element not an object") << bytes(database({good1, 42, good2})) << QStringList{"One"}
                                          << "Entry in CameraMetaData array is not object";

    // From here on the fault lies in the root. The valid entry inside must not be returned either,
    // so the expected list is empty.
    QJsonObject version2 = database({good1});
    version2["version"] = 2;
    QTest::newRow("version 2") << bytes(version2) << QStringList() << "Internal Error:";

    QJsonObject wrongFileType = database({good1});
    wrongFileType["fileType"] = "FactMetaData";
    QTest::newRow("wrong file type") << bytes(wrongFileType) << QStringList() << "Internal Error:";

    QJsonObject rootExtra = database({good1});
    rootExtra["cameras"] = QJsonArray();
    QTest::newRow("root key outside the list") << bytes(rootExtra) << QStringList() << "cameras";

    QJsonObject noArray = database({});
    noArray.remove("cameraMetaData");
    QTest::newRow("no entry array") << bytes(noArray) << QStringList() << "cameraMetaData";

    QTest::newRow("not JSON") << QByteArray("{\"fileType\": ") << QStringList() << "Internal Error:";
    QTest::newRow("root an array") << QByteArray("[1, 2]") << QStringList() << "Internal Error:";
}

void tst_CameraMetaData::brokenFiles()
{
    QFETCH(QByteArray, contents);
    QFETCH(QStringList, expectedNames);
    QFETCH(QString, warning);

    QVERIFY(_dir.isValid());
    // Each row writes a file named after its tag, for example key_outside_the_list.json, so no row
    // reads what another has left.
    const QString path = _dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')) + ".json");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(contents), contents.size());
    // Closing writes out the buffered bytes; the reader opens the file by its path and would
    // otherwise find it incomplete.
    file.close();

    // Created right before the reading, so that only messages from the reader are counted.
    TestLogCapture log;
    OwnedList cameras{CameraMetaData::parseCameraMetaData(path)};
    QStringList names;
    for (const CameraMetaData *camera : cameras.list) {
        names.append(camera->canonicalName);
    }
    QCOMPARE(names, expectedNames);
    // A row without a warning text asks for silence: the file is valid and must be read without a
    // single warning.
    if (warning.isEmpty()) {
        QCOMPARE(log.count(QString(), QtWarningMsg), 0);
    } else {
        QVERIFY2(log.count(warning, QtWarningMsg) > 0, qPrintable(warning));
    }
}

QTEST_GUILESS_MAIN(tst_CameraMetaData)
#include "tst_CameraMetaData.moc"
