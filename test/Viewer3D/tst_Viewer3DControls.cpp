// The 3D viewer's QML controls (Qt Quick tests, offscreen): the camera gestures and the scale bar.

#include "MoxTestPaths.h"
#include "MOXCorePlugin.h"
#include "SettingsManager.h"
#include "Viewer3DQmlModule.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QSettings>
#include <QtQml/QQmlEngine>
#include <QtQuickTest/quicktest.h>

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

    void qmlEngineAvailable(QQmlEngine *engine) { engine->addImportPath(QStringLiteral("qrc:/qml")); }
};

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    Viewer3DControlsSetup setup;
    return quick_test_main_with_setup(argc, argv, "Viewer3DControls", QT_TESTCASE_SOURCEDIR "/Viewer3D/qml", &setup);
}

#include "tst_Viewer3DControls.moc"
