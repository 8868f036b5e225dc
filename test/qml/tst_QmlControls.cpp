// Runs the Qt Quick tests of the shared controls with the program's QML modules available.

#include "ColoredSvgImageProvider.h"
#include "MOXImageProvider.h"

#include <QtCore/QCoreApplication>
#include <QtQml/QQmlEngine>
#include <QtQuickTest/quicktest.h>

class QmlControlsTestSetup : public QObject
{
    Q_OBJECT

public slots:
    void applicationAvailable()
    {
        QCoreApplication::setApplicationName(QStringLiteral("tst_QmlControls"));
        QCoreApplication::setOrganizationName(QStringLiteral("DroviStationTests"));
    }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/qml"));
        engine->addImageProvider(QStringLiteral("coloredsvg"), new ColoredSvgImageProvider());
        engine->addImageProvider(QStringLiteral("MOXImages"), new MOXImageProvider());
    }
};

QUICK_TEST_MAIN_WITH_SETUP(QmlControls, QmlControlsTestSetup)

#include "tst_QmlControls.moc"
