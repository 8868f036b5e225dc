// The QML module Aerivon.GeoMap as the program carries it: its definition file in the resources,
// line for line, and its static plug-in, through which the native types are registered.

#include <QtCore/QFile>
#include <QtCore/QPluginLoader>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtTest/QtTest>

#include <memory>

// Checks the module from two sides that don't depend on each other. The first test reads the
// definition file as plain text and compares its head, type lines and last line with fixed lists,
// so a document added, dropped or reordered has to be entered here as well. The second looks for
// the plug-in among those linked into the program, then has a QML engine create a small scene from
// the module.
class tst_GeoMapModule : public QObject
{
    Q_OBJECT

private slots:
    void definitionFile();
    void nativeTypesComeThroughTheStaticPlugin();
};

void tst_GeoMapModule::definitionFile()
{
    QFile file(QStringLiteral(":/qml/Aerivon/GeoMap/qmldir"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    // A final newline makes split() return an empty last entry. Empty entries are dropped so that
    // constLast() below is the depends line.
    while (!lines.isEmpty() && lines.constLast().isEmpty()) {
        lines.removeLast();
    }
    const QStringList head{
        QStringLiteral("module Aerivon.GeoMap"),      QStringLiteral("linktarget GeoMapModuleplugin"),
        QStringLiteral("optional plugin GeoMapModuleplugin"), QStringLiteral("classname Aerivon_GeoMapPlugin"),
        QStringLiteral("typeinfo GeoMapModule.qmltypes"), QStringLiteral("import QtQuick"),
        QStringLiteral("import QtQuick3D"),           QStringLiteral("import QtQuick3D.Helpers"),
        QStringLiteral("import QtQuick.Shapes"),      QStringLiteral("prefer :/qml/Aerivon/GeoMap/"),
    };
    // The head takes 10 lines and the depends line one, so at least 12 are needed for one type
    // line to remain between them.
    QVERIFY(lines.size() > head.size() + 1);
    QCOMPARE(lines.mid(0, head.size()), head);
    QCOMPARE(lines.constLast(), QStringLiteral("depends QtQuick"));

    // One line a type between them, by type name with letter case set aside.
    const QStringList typeLines = lines.mid(head.size(), lines.size() - head.size() - 1);
    QStringList names;
    for (const QString &line : typeLines) {
        const QStringList fields = line.split(QLatin1Char(' '));
        // A line such as "GeoMapPin 1.0 GeoMapPin.qml" gives three fields. One with a keyword in
        // front, such as "singleton", would give four and fail.
        QCOMPARE(fields.size(), 3);
        QCOMPARE(fields.at(1), QStringLiteral("1.0"));
        QVERIFY2(fields.at(2) == fields.at(0) + QStringLiteral(".qml") || fields.at(2) == fields.at(0) + QStringLiteral(".js"), qPrintable(line));
        names << fields.at(0);
    }
    // Exactly the module's documents, in their order (by type name, letter case aside); the
    // parts that only some documents share are inline components of those documents.
    const QStringList expected = {"GeoMap", "GeoMapADSBVehicleItem", "GeoMapAltitude", "GeoMapCircle", "GeoMapCircleVisuals", "GeoMapControls",
                                  "GeoMapDropLine", "GeoMapDropShadow", "GeoMapFenceWall", "GeoMapFlightPath", "GeoMapFWLandingPatternVisual",
                                  "GeoMapGeoFenceVisuals", "GeoMapLandingPatternVisuals", "GeoMapMarkerMouseArea", "GeoMapMissionArrow",
                                  "GeoMapMissionDirectionArrows", "GeoMapMissionHeightBadge", "GeoMapMissionItems", "GeoMapMissionLabel",
                                  "GeoMapMissionPath", "GeoMapPin", "GeoMapPolygon", "GeoMapRallyPoint", "GeoMapSegmentArrow", "GeoMapVehicleItem",
                                  "GeoMapView", "GeoMapVTOLLandingPatternVisual", "GeoMapWaypointItem"};
    // The comparison depends on order. With case set aside, GeoMapFlightPath comes before
    // GeoMapFWLandingPatternVisual (l before w), while a plain byte sort would swap them.
    QCOMPARE(names, expected);
}

void tst_GeoMapModule::nativeTypesComeThroughTheStaticPlugin()
{
    const QList<QStaticPlugin> plugins = QPluginLoader::staticPlugins();
    // Looked up by class name first, so that a missing plug-in is reported as such and not as an
    // import error from the component below.
    const bool linked = std::any_of(plugins.cbegin(), plugins.cend(), [](const QStaticPlugin &plugin) {
        return plugin.metaData().value(QStringLiteral("className")).toString() == QStringLiteral("Aerivon_GeoMapPlugin");
    });
    QVERIFY2(linked, "the module's static plug-in is not linked in");

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qml"));
    QQmlComponent component(&engine);
    // Neither GeoScene nor GeoMapCamera is in the list of documents above, so creating them
    // depends on the registered native types.
    component.setData("import Aerivon.GeoMap\nGeoScene { camera: GeoMapCamera {} }\n", QUrl(QStringLiteral("qrc:/tst_GeoMapModule.qml")));
    // create() returns null on failure and hands the object to the caller. The pointer is declared
    // after the engine, so the scene is destroyed first.
    const std::unique_ptr<QObject> scene(component.create());
    QVERIFY2(scene, qPrintable(component.errorString()));
    QVERIFY(scene->property("camera").value<QObject *>());
}

QTEST_MAIN(tst_GeoMapModule)
#include "tst_GeoMapModule.moc"
