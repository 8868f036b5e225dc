// Every QML file of the program's module tree compiles: a type that does not exist, a missing
// import or a syntax error in any file (also one no view opens yet) fails here.

#include "MainWindowTestSupport.h"

#include <QtCore/QDirIterator>
#include <QtQml/QQmlComponent>
#include <QtTest/QTest>

class tst_QmlFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyFileCompiles_data();
    void everyFileCompiles();

private:
    QQmlApplicationEngine _engine;
};

void tst_QmlFiles::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("tst_QmlFiles"));
    QCoreApplication::setOrganizationName(QStringLiteral("DroviStationTests"));
    _engine.addImportPath(QStringLiteral("qrc:/qml"));
    _engine.addImageProvider(QStringLiteral("coloredsvg"), new ColoredSvgImageProvider());
    _engine.addImageProvider(QStringLiteral("MOXImages"), new MOXImageProvider());
}

void tst_QmlFiles::everyFileCompiles_data()
{
    QTest::addColumn<QString>("path");
    QStringList files;
    for (const QString &root : {QStringLiteral(":/qml"), QStringLiteral(":/Custom")}) {
        QDirIterator it(root, {QStringLiteral("*.qml")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            files.append(it.next());
        }
    }
    files.sort();
    QVERIFY(files.size() > 50);
    for (const QString &file : std::as_const(files)) {
        QTest::newRow(qPrintable(file)) << file;
    }
}

void tst_QmlFiles::everyFileCompiles()
{
    QFETCH(QString, path);
    QQmlComponent component(&_engine, QUrl(QStringLiteral("qrc") + path), QQmlComponent::PreferSynchronous);
    QTRY_VERIFY_WITH_TIMEOUT(!component.isLoading(), 30000);
    QVERIFY2(component.isReady(), qPrintable(component.errorString()));
    QVERIFY2(component.errors().isEmpty(), qPrintable(component.errorString()));
}

QTEST_MAIN(tst_QmlFiles)
#include "tst_QmlFiles.moc"
