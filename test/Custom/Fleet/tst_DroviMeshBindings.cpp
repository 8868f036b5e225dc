#include <QtTest/QTest>

#include "Fleet/DroviMeshBindings.h"

// The stored mesh bindings text: what loads, what makes the whole text count as no bindings, and
// the compact text written back.
namespace MeshBindingsTest {

/// "3:7,12:21" for the loaded bindings, "" for none.
QString summary(const DroviMeshBindings::Bindings &bindings)
{
    QStringList parts;
    for (auto it = bindings.constBegin(); it != bindings.constEnd(); ++it) {
        parts << QStringLiteral("%1:%2").arg(it.key()).arg(it.value());
    }
    return parts.join(QLatin1Char(','));
}


class DroviMeshBindingsTest : public QObject
{
    Q_OBJECT

private slots:
    void load_data();
    void load();
    void writeIsCompactAndReadsBack_data();
    void writeIsCompactAndReadsBack();
    void nodeOfVehicle();
};

void DroviMeshBindingsTest::load_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("default") << "{}" << "";
    QTest::newRow("node 3 carries aircraft 7") << "{\"3\":7}" << "3:7";
    QTest::newRow("several, any order, white space") << " { \"16\" : 255 , \"1\":1, \"10\":9 } " << "1:1,10:9,16:255";
    QTest::newRow("value 7.0 is integral") << "{\"3\":7.0}" << "3:7";
    QTest::newRow("value 7e0") << "{\"3\":7e0}" << "3:7";
    QTest::newRow("leading zero in the name") << "{\"03\":7}" << "";
    QTest::newRow("sign in the name") << "{\"+3\":7}" << "";
    QTest::newRow("space in the name") << "{\" 3\":7}" << "";
    QTest::newRow("node 0") << "{\"0\":7}" << "";
    QTest::newRow("node 17") << "{\"17\":7}" << "";
    QTest::newRow("name not a number") << "{\"three\":7}" << "";
    QTest::newRow("value 7.5") << "{\"3\":7.5}" << "";
    QTest::newRow("value 0") << "{\"3\":0}" << "";
    QTest::newRow("value 256") << "{\"3\":256}" << "";
    QTest::newRow("value -7") << "{\"3\":-7}" << "";
    QTest::newRow("value as text") << "{\"3\":\"7\"}" << "";
    QTest::newRow("value true") << "{\"3\":true}" << "";
    QTest::newRow("value null") << "{\"3\":null}" << "";
    QTest::newRow("value huge") << "{\"3\":1e300}" << "";
    QTest::newRow("one aircraft on two nodes") << "{\"3\":7,\"4\":7}" << "";
    QTest::newRow("one bad member spoils all") << "{\"3\":7,\"4\":8,\"5\":0}" << "";
    QTest::newRow("array") << "[7]" << "";
    QTest::newRow("number") << "7" << "";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("unparsable") << "{\"3\":7" << "";
    QTest::newRow("trailing text") << "{\"3\":7} x" << "";
}

void DroviMeshBindingsTest::load()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(summary(DroviMeshBindings::fromText(text)), expected);
}

void DroviMeshBindingsTest::writeIsCompactAndReadsBack_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("written");

    QTest::newRow("none") << "{}" << "{}";
    QTest::newRow("one") << "{ \"3\" : 7.0 }" << "{\"3\":7}";
    QTest::newRow("several") << "{\"16\":255,\"2\":1,\"10\":9}" << "{\"10\":9,\"16\":255,\"2\":1}";
}

void DroviMeshBindingsTest::writeIsCompactAndReadsBack()
{
    QFETCH(QString, stored);
    QFETCH(QString, written);
    const DroviMeshBindings::Bindings bindings = DroviMeshBindings::fromText(stored);
    QCOMPARE(DroviMeshBindings::toText(bindings), written);
    QCOMPARE(DroviMeshBindings::fromText(written), bindings);
}

void DroviMeshBindingsTest::nodeOfVehicle()
{
    const DroviMeshBindings::Bindings bindings{{3, 7}, {12, 21}};
    QCOMPARE(DroviMeshBindings::nodeOfVehicle(bindings, 7), 3);
    QCOMPARE(DroviMeshBindings::nodeOfVehicle(bindings, 21), 12);
    QCOMPARE(DroviMeshBindings::nodeOfVehicle(bindings, 8), 0);
}

} // namespace MeshBindingsTest

QTEST_APPLESS_MAIN(MeshBindingsTest::DroviMeshBindingsTest)
#include "tst_DroviMeshBindings.moc"
