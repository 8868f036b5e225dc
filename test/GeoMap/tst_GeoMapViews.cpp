// Runs the Qt Quick tests of the GeoMap views (module Aerivon.GeoMap) under a virtual X server with
// the OpenGL scene graph, so that the map's 3D view really renders. The tests reach a small helper,
// "geoMapInput", for input that Qt Quick Test cannot synthesise itself (a touchpad's touches) and
// for the module's own list of types.

#include "GeoMapQmlModule.h"
#include "LogManager.h"
#include "MOXCorePlugin.h"
#include "ScreenshotTestSupport.h"
#include "SettingsManager.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QLoggingCategory>
#include <QtCore/QSettings>
#include <QtGui/QPointingDevice>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtQuickTest/quicktest.h>
#include <QtTest/QTest>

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

    /// A one-finger drag of a touchpad over `item` from `from` to `to` in `steps` moves.
    Q_INVOKABLE void touchpadDrag(QQuickItem *item, const QPointF &from, const QPointF &to, int steps)
    {
        if (!item || !item->window() || steps < 1) {
            return;
        }
        QWindow *window = item->window();
        const auto toWindow = [item](const QPointF &p) { return item->mapToScene(p).toPoint(); };
        QTest::touchEvent(window, touchpad()).press(0, toWindow(from), window);
        for (int i = 1; i <= steps; ++i) {
            const QPointF p = from + (to - from) * (double(i) / steps);
            QTest::touchEvent(window, touchpad()).move(0, toWindow(p), window);
        }
        QTest::touchEvent(window, touchpad()).release(0, toWindow(to), window);
    }

    /// A mouse drag over `item` with keyboard modifiers held on every event (Qt Quick Test's own
    /// moves carry none), from `from` to `to` in `steps` moves.
    Q_INVOKABLE void mouseDrag(QQuickItem *item, const QPointF &from, const QPointF &to, int steps, int button, int modifiers)
    {
        if (!item || !item->window() || steps < 1) {
            return;
        }
        QQuickWindow *window = item->window();
        const auto send = [&](QEvent::Type type, const QPointF &p, Qt::MouseButton changed, Qt::MouseButtons held) {
            const QPointF scenePoint = item->mapToScene(p);
            QMouseEvent event(type, scenePoint, scenePoint, window->mapToGlobal(scenePoint), changed, held,
                              Qt::KeyboardModifiers(modifiers), QPointingDevice::primaryPointingDevice());
            event.setTimestamp(++_timestamp);
            QCoreApplication::sendEvent(window, &event);
        };
        const auto pressed = Qt::MouseButton(button);
        send(QEvent::MouseButtonPress, from, pressed, pressed);
        for (int i = 1; i <= steps; ++i) {
            _timestamp += 16;
            send(QEvent::MouseMove, from + (to - from) * (double(i) / steps), Qt::NoButton, pressed);
        }
        send(QEvent::MouseButtonRelease, to, pressed, Qt::NoButton);
    }

private:
    ulong _timestamp = 1000;

    static QPointingDevice *touchpad()
    {
        static QPointingDevice *device = QTest::createTouchDevice(QInputDevice::DeviceType::TouchPad);
        return device;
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
        MOXCorePlugin::instance();
        SettingsManager::instance()->init();
        new LogManager(QCoreApplication::instance());
        GeoMapQmlModule::ensureRegistered();
        // The surface model reports every update pass; the tests need none of it.
        QLoggingCategory::setFilterRules(QStringLiteral("GeoMap.*.debug=false"));
    }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/qml"));
        engine->rootContext()->setContextProperty(QStringLiteral("geoMapInput"), new GeoMapInput(engine));
    }
};

// The test runs itself again under xvfb-run, so it always has an X server of its own.
int main(int argc, char **argv)
{
    if (const int code = ScreenshotTestSupport::rerunUnderXvfb(argc, argv); code >= 0) {
        return code;
    }
    qputenv("QSG_RHI_BACKEND", "opengl");
    // Rendered on the GUI thread: with the threaded render loop, Qt Quick 3D 6.4 now and then
    // corrupts the heap while building a patch mesh on the render thread (about one run in
    // eight), which has nothing to do with what these cases check.
    qputenv("QSG_RENDER_LOOP", "basic");
    // Every touch step reaches the map when sent, not folded into the next frame's.
    qputenv("QML_NO_TOUCH_COMPRESSION", "1");
    GeoMapViewsSetup setup;
    return quick_test_main_with_setup(argc, argv, "GeoMapViews", QT_TESTCASE_SOURCEDIR "/GeoMap/qml", &setup);
}

#include "tst_GeoMapViews.moc"
