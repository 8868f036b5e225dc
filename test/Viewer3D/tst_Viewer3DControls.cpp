// The 3D viewer's QML controls (Qt Quick tests, offscreen): the camera gestures and the scale bar.

#include "MoxTestPaths.h"
#include "MOXCorePlugin.h"
#include "SettingsManager.h"
#include "Viewer3DQmlModule.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QSettings>
#include <QtGui/QMouseEvent>
#include <QtGui/QPointingDevice>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtQuickTest/quicktest.h>

// Input that Qt Quick Test cannot synthesise itself, as the context property "viewer3DInput":
// its mouse moves carry no keyboard modifiers.
class Viewer3DTestInput : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    /// A mouse drag over `item` from `from` to `to` in `steps` moves, with the keyboard modifiers
    /// held on every event, as a real Shift+drag delivers them.
    Q_INVOKABLE void mouseDrag(QQuickItem *item, const QPointF &from, const QPointF &to, int steps, int button, int modifiers)
    {
        if (!item || !item->window() || (steps < 1)) {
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
};

class Viewer3DControlsSetup : public QObject
{
    Q_OBJECT

public slots:
    void applicationAvailable()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("DroviStationTests"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_Viewer3DControls"));
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings().clear();
        MOXCorePlugin::instance();
        SettingsManager::instance()->init();
        Viewer3DQmlModule::ensureRegistered();
    }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/qml"));
        engine->rootContext()->setContextProperty(QStringLiteral("viewer3DInput"), new Viewer3DTestInput(engine));
    }
};

int main(int argc, char **argv)
{
    // Touch moves are delivered one by one, as the gesture tests script them.
    qputenv("QML_NO_TOUCH_COMPRESSION", "1");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    Viewer3DControlsSetup setup;
    return quick_test_main_with_setup(argc, argv, "Viewer3DControls", QT_TESTCASE_SOURCEDIR "/Viewer3D/qml", &setup);
}

#include "tst_Viewer3DControls.moc"
