#include <QtCore/QCommandLineParser>
#include <QtCore/QTimer>
#include <QtQml/QQmlApplicationEngine>
#include <QtWidgets/QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral(MOX_APPLICATION_NAME));
    QApplication::setApplicationVersion(QStringLiteral(MOX_APPLICATION_VERSION));

    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption bootTest(QStringLiteral("simple-boot-test"), QStringLiteral("Initialize subsystems and exit."));
    parser.addOption(bootTest);
    parser.process(app);

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qml"));
    engine.load(QUrl(QStringLiteral("qrc:/qml/Aerivon/MainWindow.qml")));
    if (engine.rootObjects().isEmpty()) {
        return 1;
    }
    if (parser.isSet(bootTest)) {
        return 0;
    }
    return app.exec();
}
