// Runs the Qt Quick tests of the GeoMap views (module Aerivon.GeoMap) under a virtual X server with
// the OpenGL scene graph, so that the map's 3D view really renders. The tests reach a small helper,
// "geoMapInput", for input that Qt Quick Test cannot synthesise itself (modifiers held during a
// drag, a touchpad's pointer) and for the module's own list of types; and "geoMapPeer": geodesic
// points from GeodSolve (geographiclib-tools), a look into the vertex buffers of the native
// geometries the views build, and real landing pattern items of a plan (PX4 stand-in family,
// terrain answered at 0 m).

#include "MoxTestPaths.h"
#include "../MissionManager/MissionTestSupport.h"
#include "FixedWingLandingComplexItem.h"
#include "LogManager.h"
#include "MOXCorePlugin.h"
#include "QmlObjectListModel.h"
#include "QuickPointerDrag.h"
#include "ScreenshotTestSupport.h"
#include "SettingsManager.h"
#include "VTOLLandingComplexItem.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QLoggingCategory>
#include <QtCore/QProcess>
#include <QtCore/QSettings>
#include <QtCore/QStandardPaths>
#include <QtPositioning/QGeoCoordinate>
#include <QtGui/QPointingDevice>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtQuick3D/QQuick3DGeometry>
#include <QtQuickTest/quicktest.h>
#include <QtTest/QTest>

#include <cstring>
#include <limits>

class GeoMapInput : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    /// The QML types that the module's definition file lists (JavaScript libraries left out).
    Q_INVOKABLE QStringList documentTypes() const
    {
        QFile qmldir(QStringLiteral(":/qml/Aerivon/GeoMap/qmldir"));
        QStringList types;
        if (!qmldir.open(QIODevice::ReadOnly)) {
            return types;
        }
        for (const QByteArray &line : qmldir.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() == 3 && fields.at(2).endsWith(".qml")) {
                types << QString::fromLatin1(fields.at(0));
            }
        }
        return types;
    }

    /// A mouse drag over `item` with keyboard modifiers held on every event (Qt Quick Test's own
    /// moves carry none), from `from` to `to` in `steps` moves.
    Q_INVOKABLE void mouseDrag(QQuickItem *item, const QPointF &from, const QPointF &to, int steps, int button, int modifiers)
    {
        _drag.drag(QPointingDevice::primaryPointingDevice(), item, from, to, steps, button, modifiers);
    }

    /// A left-button drag with the pointer events a touchpad sends on this platform (pointer
    /// motion from the touchpad device, not touches).
    Q_INVOKABLE void touchpadPointerDrag(QQuickItem *item, const QPointF &from, const QPointF &to, int steps)
    {
        _drag.drag(touchpadPointer(), item, from, to, steps, Qt::LeftButton, Qt::NoModifier);
    }

private:
    QuickPointerDrag _drag;

    static const QPointingDevice *touchpadPointer()
    {
        static const QPointingDevice *device = new QPointingDevice(
            QStringLiteral("test touchpad pointer"), 4242, QInputDevice::DeviceType::TouchPad,
            QPointingDevice::PointerType::Generic, QInputDevice::Capability::Position, 1, 3);
        return device;
    }
};

/// A plan's item list that counts how often the views read an item from it, and that takes
/// items in batches as a mission download hands them over.
class CountingObjectListModel : public QmlObjectListModel
{
    Q_OBJECT

public:
    using QmlObjectListModel::QmlObjectListModel;

    Q_INVOKABLE QObject *get(int index)
    {
        ++_reads;
        return QmlObjectListModel::get(index);
    }
    Q_INVOKABLE int reads() const { return _reads; }

    /// Appends the objects with one row notification; the list takes them.
    Q_INVOKABLE void appendBatch(const QVariantList &objects)
    {
        QList<QObject *> batch;
        for (const QVariant &value : objects) {
            if (QObject *object = value.value<QObject *>()) {
                object->setParent(this);
                batch << object;
            }
        }
        append(batch);
    }

private:
    int _reads = 0;
};

class GeoMapViewsPeer : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    /// The points GeodSolve reaches from `center` along each azimuth after `distance` metres, on
    /// the sphere the positioning module uses (radius 6371007.2 m); empty when GeodSolve fails.
    Q_INVOKABLE QVariantList geodesicDirect(const QGeoCoordinate &center, const QVariantList &azimuths, double distance) const
    {
        const QString geodSolve = QStandardPaths::findExecutable(QStringLiteral("GeodSolve"));
        if (geodSolve.isEmpty()) {
            return {};
        }
        QString input;
        for (const QVariant &azimuth : azimuths) {
            input += QStringLiteral("%1 %2 %3 %4\n")
                         .arg(center.latitude(), 0, 'f', 12)
                         .arg(center.longitude(), 0, 'f', 12)
                         .arg(azimuth.toDouble(), 0, 'f', 12)
                         .arg(distance, 0, 'f', 6);
        }
        QProcess process;
        process.start(geodSolve, {QStringLiteral("-e"), QStringLiteral("6371007.2"), QStringLiteral("0"), QStringLiteral("-p"),
                                  QStringLiteral("9")});
        if (!process.waitForStarted()) {
            return {};
        }
        process.write(input.toLatin1());
        process.closeWriteChannel();
        if (!process.waitForFinished() || process.exitCode() != 0) {
            return {};
        }
        QVariantList points;
        const QStringList lines = QString::fromLatin1(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        for (const QString &line : lines) {
            const QStringList fields = line.split(' ', Qt::SkipEmptyParts);
            if (fields.size() < 2) {
                return {};
            }
            points << QVariant::fromValue(QGeoCoordinate(fields.at(0).toDouble(), fields.at(1).toDouble()));
        }
        return points;
    }

    /// Vertex count and the lowest and highest z of a geometry whose vertices start with their
    /// position (three floats).
    Q_INVOKABLE QVariantMap geometryExtent(QObject *object) const
    {
        auto *geometry = qobject_cast<QQuick3DGeometry *>(object);
        if (!geometry || geometry->stride() <= 0) {
            return {{QStringLiteral("vertexCount"), 0}};
        }
        const QByteArray data = geometry->vertexData();
        const int count = int(data.size() / geometry->stride());
        float minZ = std::numeric_limits<float>::max();
        float maxZ = std::numeric_limits<float>::lowest();
        for (int i = 0; i < count; ++i) {
            float position[3];
            std::memcpy(position, data.constData() + qsizetype(i) * geometry->stride(), sizeof(position));
            minZ = std::min(minZ, position[2]);
            maxZ = std::max(maxZ, position[2]);
        }
        return {{QStringLiteral("vertexCount"), count}, {QStringLiteral("minZ"), minZ}, {QStringLiteral("maxZ"), maxZ}};
    }

    /// A list model of mission-style objects (role "object"), as the plan's controllers hand out.
    /// The model belongs to `owner` and takes the objects with it.
    Q_INVOKABLE QObject *objectListModel(const QVariantList &objects, QObject *owner)
    {
        auto *model = new QmlObjectListModel(owner ? owner : this);
        for (const QVariant &value : objects) {
            QObject *object = value.value<QObject *>();
            if (object) {
                object->setParent(model);
                model->append(object);
            }
        }
        return model;
    }

    /// An empty counting item list (see CountingObjectListModel) that belongs to `owner`.
    Q_INVOKABLE QObject *countingObjectListModel(QObject *owner)
    {
        return new CountingObjectListModel(owner ? owner : this);
    }

    /// The highlight weight (UV0.y) of every vertex pair of a flight path geometry.
    Q_INVOKABLE QVariantList pathHighlights(QObject *object) const
    {
        auto *geometry = qobject_cast<QQuick3DGeometry *>(object);
        QVariantList weights;
        if (!geometry || geometry->stride() <= 0) {
            return weights;
        }
        const QByteArray data = geometry->vertexData();
        const int count = int(data.size() / geometry->stride());
        for (int i = 0; i < count; i += 2) {
            float highlight = 0;
            std::memcpy(&highlight, data.constData() + qsizetype(i) * geometry->stride() + 7 * sizeof(float), sizeof(float));
            weights << double(highlight);
        }
        return weights;
    }

    /// A fixed-wing or VTOL landing pattern in a new plan of its own (owned by the peer).
    Q_INVOKABLE QObject *landingPattern(bool vtol)
    {
        auto *master = new PlanMasterController(MAV_AUTOPILOT_PX4, vtol ? MAV_TYPE_VTOL_TILTROTOR : MAV_TYPE_FIXED_WING, this);
        master->missionController()->addMissionSettingsItem();
        LandingComplexItem *item = vtol ? static_cast<LandingComplexItem *>(new VTOLLandingComplexItem(master, false))
                                        : static_cast<LandingComplexItem *>(new FixedWingLandingComplexItem(master, false));
        item->setParent(master);
        return item;
    }

    /// Whether two geometries hold the same vertices, byte for byte.
    Q_INVOKABLE bool sameVertices(QObject *a, QObject *b) const
    {
        auto *first = qobject_cast<QQuick3DGeometry *>(a);
        auto *second = qobject_cast<QQuick3DGeometry *>(b);
        return first && second && first->stride() == second->stride() && first->vertexData() == second->vertexData();
    }
};

class GeoMapViewsSetup : public QObject
{
    Q_OBJECT

public slots:
    void applicationAvailable()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("DroviStationTests"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_GeoMapViews"));
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings().clear();
        // The mission stand-ins register before anything asks for a firmware family.
        static MissionTestSupport::FamilyFactory px4(MAV_AUTOPILOT_PX4);
        MOXCorePlugin::instance();
        SettingsManager::instance()->init();
        new LogManager(QCoreApplication::instance());
        auto *terrain = new MissionTestSupport::TerrainDouble(QCoreApplication::instance());
        terrain->heightAt = [](const QGeoCoordinate &) { return 0.0; };
        TerrainAtCoordinateBatchManager::instance()->setProvider(terrain);
        // The surface model reports every update pass; the tests need none of it. The offline
        // vehicle of a landing pattern's plan warns, some turns later, that nobody answers its
        // requests; that must not land in a case that fails on any warning.
        QLoggingCategory::setFilterRules(QStringLiteral("GeoMap.*.debug=false\n"
                                                        "Vehicle.*.warning=false\n"
                                                        "ComponentInformation.*.warning=false"));
    }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/qml"));
        engine->rootContext()->setContextProperty(QStringLiteral("geoMapInput"), new GeoMapInput(engine));
        engine->rootContext()->setContextProperty(QStringLiteral("geoMapPeer"), new GeoMapViewsPeer(engine));
    }
};

// The test runs itself again under xvfb-run, so it always has an X server of its own.
int main(int argc, char **argv)
{
    if (const int code = ScreenshotTestSupport::rerunUnderXvfb(argc, argv); code >= 0) {
        return code;
    }
    ScreenshotTestSupport::useQuick3DRendering();
    // Every touch step reaches the map when sent, not folded into the next frame's.
    qputenv("QML_NO_TOUCH_COMPRESSION", "1");
    GeoMapViewsSetup setup;
    return quick_test_main_with_setup(argc, argv, "GeoMapViews", QT_TESTCASE_SOURCEDIR "/GeoMap/qml", &setup);
}

#include "tst_GeoMapViews.moc"
