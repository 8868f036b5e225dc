// Runs the Qt Quick tests of the GeoMap views (qml/tst_*.qml) under a virtual X server with the
// OpenGL scene graph, so that the 3D content really draws. The tests get "geoMapPeer": geodesic
// points from GeodSolve (geographiclib-tools) and a look into the vertex buffers of the native
// geometries the views build.

#include "GeoMapQmlModule.h"
#include "MOXCorePlugin.h"
#include "ScreenshotTestSupport.h"
#include "SettingsManager.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtPositioning/QGeoCoordinate>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>
#include <QtQuick3D/QQuick3DGeometry>
#include <QtQuickTest/quicktest.h>

#include <cstring>
#include <limits>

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
        QCoreApplication::setApplicationName(QStringLiteral("tst_GeoMapViews"));
        QCoreApplication::setOrganizationName(QStringLiteral("DroviStationTests"));
        MOXCorePlugin::instance();
        SettingsManager::instance()->init();
        GeoMapQmlModule::ensureRegistered();
    }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/qml"));
        engine->rootContext()->setContextProperty(QStringLiteral("geoMapPeer"), new GeoMapViewsPeer(engine));
    }
};

// The test runs itself again under xvfb-run, so it always has an X server of its own.
int main(int argc, char **argv)
{
    if (const int code = ScreenshotTestSupport::rerunUnderXvfb(argc, argv); code >= 0) {
        return code;
    }
    qputenv("QSG_RHI_BACKEND", "opengl");
    // Every case builds and tears down whole 3D scenes; with the threaded render loop the render
    // thread can still be preparing a torn-down scene (a crash in Qt Quick 3D 6.4), so frames are
    // drawn on the GUI thread.
    qputenv("QSG_RENDER_LOOP", "basic");
    GeoMapViewsSetup setup;
    return quick_test_main_with_setup(argc, argv, "GeoMapViews", QT_TESTCASE_SOURCEDIR "/GeoMap/qml", &setup);
}

#include "tst_GeoMapViews.moc"
