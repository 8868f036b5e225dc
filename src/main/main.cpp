#include <QtCore/QCommandLineParser>
#include <QtQml/QQmlApplicationEngine>
#include <QtWidgets/QApplication>

#include <memory>

int main(int argc, char *argv[])
{
    bool simpleBootTest = false;
    {
        QCoreApplication parseApp(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral(MOX_APPLICATION_NAME));
        QCoreApplication::setApplicationVersion(QStringLiteral(MOX_APPLICATION_VERSION));
        QCommandLineParser parser;
        parser.addHelpOption();
        parser.addVersionOption();
        const QCommandLineOption bootTest(QStringLiteral("simple-boot-test"), QStringLiteral("Initialize subsystems and exit."));
        parser.addOption(bootTest);
        parser.process(parseApp);
        simpleBootTest = parser.isSet(bootTest);
    }

    QApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qml"));
    engine.load(QUrl(QStringLiteral("qrc:/qml/Aerivon/MainWindow.qml")));
    if (engine.rootObjects().isEmpty()) {
        return 1;
    }
    if (simpleBootTest) {
        return 0;
    }
    return app.exec();
}
