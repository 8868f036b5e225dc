// The 3D viewer's QML controls (Qt Quick tests, offscreen): the camera gestures and the scale bar.

#include "MoxTestPaths.h"
#include "QuickPointerDrag.h"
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
        _drag.drag(QPointingDevice::primaryPointingDevice(), item, from, to, steps, button, modifiers);
    }

private:
    QuickPointerDrag _drag;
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
