/*
 * Checks how a file name is mapped to a shape type, which file dialog filters are offered, and
 * that QML sees the same filters as C++. The type and filter tests call static functions and need
 * no file on disk. The last test loads a small inline QML document through an engine and compares
 * its properties with the C++ results.
 */
#include "ShapeFileHelper.h"

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtTest/QTest>

class TestShapeFileHelper : public QObject
{
    Q_OBJECT

private slots:
    void determineShapeType_data();
    void determineShapeType();
    void filters();
    void qmlModule();
};

void TestShapeFileHelper::determineShapeType_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("type");
    QTest::newRow("kml") << QStringLiteral("/data/area.kml") << int(ShapeFileHelper::KML);
    QTest::newRow("upper-case KML") << QStringLiteral("/data/AREA.KML") << int(ShapeFileHelper::KML);
    // The last suffix decides, so this is KML although the name also contains .shp.
    QTest::newRow("shp.kml") << QStringLiteral("/data/area.shp.kml") << int(ShapeFileHelper::KML);
    QTest::newRow("shp") << QStringLiteral("C:/data/area.Shp") << int(ShapeFileHelper::SHP);
    QTest::newRow("shx") << QStringLiteral("/data/area.shx") << int(ShapeFileHelper::Error);
    // A bare name equal to a suffix, with no dot, must not count as that type.
    QTest::newRow("no suffix") << QStringLiteral("kml") << int(ShapeFileHelper::Error);
}

void TestShapeFileHelper::determineShapeType()
{
    QFETCH(QString, file);
    QFETCH(int, type);
    // Starting with leftover text shows that a successful call clears the error and does not
    // merely leave it alone.
    QString error = QStringLiteral("stale");
    QCOMPARE(int(ShapeFileHelper::determineShapeType(file, error)), type);
    if (type == ShapeFileHelper::Error) {
        QCOMPARE(error, QStringLiteral("Shape file load failed. Unsupported file type. Only kml and shp are supported."));
    } else {
        QVERIFY(error.isEmpty());
    }
}

void TestShapeFileHelper::filters()
{
    QCOMPARE(ShapeFileHelper::fileDialogKMLFilters(), QStringList{QStringLiteral("KML Files (*.kml)")});
    const QStringList first = ShapeFileHelper::fileDialogKMLOrSHPFilters();
    QCOMPARE(first, QStringList{QStringLiteral("KML/SHP Files (*.kml *.shp)")});
    const QStringList second = ShapeFileHelper::fileDialogKMLOrSHPFilters();
    // Copies of a QStringList share their data, so equal pointers mean both calls returned the
    // same underlying list.
    QVERIFY(first.constData() == second.constData()); // built once, shared
}

void TestShapeFileHelper::qmlModule()
{
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qml"));
    QQmlComponent component(&engine);
    // The filters are read as properties, without call parentheses, unlike the C++ functions.
    component.setData("import QtQml\nimport Aerivon.Geo 1.0\n"
                      "QtObject {\n"
                      "  property var kml: ShapeFileHelper.fileDialogKMLFilters\n"
                      "  property var both: ShapeFileHelper.fileDialogKMLOrSHPFilters\n"
                      "}\n",
                      QUrl(QStringLiteral("qrc:/test/ShapeFileHelperTest.qml")));
    // create() passes ownership to the caller and returns null if the QML fails to compile, which
    // the next check reports.
    QScopedPointer<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));
    QCOMPARE(object->property("kml").toStringList(), ShapeFileHelper::fileDialogKMLFilters());
    QCOMPARE(object->property("both").toStringList(), ShapeFileHelper::fileDialogKMLOrSHPFilters());
}

QTEST_GUILESS_MAIN(TestShapeFileHelper)
#include "tst_ShapeFileHelper.moc"
