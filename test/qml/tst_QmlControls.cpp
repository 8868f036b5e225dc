// Runs the Qt Quick tests of the shared controls with the program's QML modules available, and
// hands the fact-control tests a few facts with metadata ("testFacts") and the file dialog tests folders of their own ("testFiles").

#include "ColoredSvgImageProvider.h"
#include "Fact.h"
#include "FactMetaData.h"
#include "MOXCorePlugin.h"
#include "MOXImageProvider.h"
#include "SettingsManager.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>
#include <QtQuickTest/quicktest.h>

// Facts of the kinds the fact controls bind: a ranged number, an enumeration, a bitmask.
class FactControlsTestFacts : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Fact *number READ number CONSTANT)
    Q_PROPERTY(Fact *integer READ integer CONSTANT)
    Q_PROPERTY(Fact *enumerated READ enumerated CONSTANT)
    Q_PROPERTY(Fact *bitmask READ bitmask CONSTANT)

public:
    explicit FactControlsTestFacts(QObject *parent = nullptr)
        : QObject(parent)
        , _number(-1, QStringLiteral("number"), FactMetaData::valueTypeInt32, this)
        , _integer(-1, QStringLiteral("integer"), FactMetaData::valueTypeInt32, this)
        , _enumerated(-1, QStringLiteral("enumerated"), FactMetaData::valueTypeInt32, this)
        , _bitmask(-1, QStringLiteral("bitmask"), FactMetaData::valueTypeInt32, this)
    {
        auto *numberMeta = new FactMetaData(FactMetaData::valueTypeInt32, QStringLiteral("number"), this);
        numberMeta->setRawMin(0);
        numberMeta->setRawMax(100);
        _number.setMetaData(numberMeta);
        _integer.setMetaData(new FactMetaData(FactMetaData::valueTypeInt32, QStringLiteral("integer"), this));
        auto *enumMeta = new FactMetaData(FactMetaData::valueTypeInt32, QStringLiteral("enumerated"), this);
        enumMeta->setEnumInfo({QStringLiteral("Low"), QStringLiteral("High")}, {10, 20});
        _enumerated.setMetaData(enumMeta);
        auto *bitmaskMeta = new FactMetaData(FactMetaData::valueTypeInt32, QStringLiteral("bitmask"), this);
        bitmaskMeta->setBitmaskInfo({QStringLiteral("All"), QStringLiteral("B"), QStringLiteral("C")}, {1, 2, 4});
        _bitmask.setMetaData(bitmaskMeta);
        reset();
    }

    Fact *number() { return &_number; }
    Fact *integer() { return &_integer; }
    Fact *enumerated() { return &_enumerated; }
    Fact *bitmask() { return &_bitmask; }

    // A value confirmed by the vehicle, as a parameter manager stores it.
    Q_INVOKABLE void confirmFromVehicle(Fact *fact, const QVariant &value) { fact->containerSetRawValue(value); }

    Q_INVOKABLE void reset()
    {
        _number.setRawValue(50);
        _integer.setRawValue(2);
        _enumerated.setRawValue(20);
        _bitmask.setRawValue(3);
    }

private:
    Fact _number;
    Fact _integer;
    Fact _enumerated;
    Fact _bitmask;
};

// Folders and files for the file dialog tests, in a temporary folder of the run.
class FileDialogTestFiles : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    /// A new empty folder.
    Q_INVOKABLE QString newFolder()
    {
        const QString path = _root.filePath(QString::number(++_folders));
        QDir().mkpath(path);
        return path;
    }
    Q_INVOKABLE bool makeFolder(const QString &path) { return QDir().mkpath(path); }
    Q_INVOKABLE bool write(const QString &path, const QString &text)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) == text.toUtf8().size();
    }
    Q_INVOKABLE QStringList entries(const QString &folder)
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    }

private:
    QTemporaryDir _root;
    int _folders = 0;
};

class QmlControlsTestSetup : public QObject
{
    Q_OBJECT

public slots:
    void applicationAvailable()
    {
        QCoreApplication::setApplicationName(QStringLiteral("tst_QmlControls"));
        QCoreApplication::setOrganizationName(QStringLiteral("DroviStationTests"));
        // Pages that read the program's settings (the firmware toolbar pages) find them with defaults.
        MOXCorePlugin::instance();
        SettingsManager::instance()->init();
    }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/qml"));
        engine->addImageProvider(QStringLiteral("coloredsvg"), new ColoredSvgImageProvider());
        engine->addImageProvider(QStringLiteral("MOXImages"), new MOXImageProvider());
        engine->rootContext()->setContextProperty(QStringLiteral("testFacts"), new FactControlsTestFacts(engine));
        engine->rootContext()->setContextProperty(QStringLiteral("testFiles"), new FileDialogTestFiles(engine));
    }
};

QUICK_TEST_MAIN_WITH_SETUP(QmlControls, QmlControlsTestSetup)

#include "tst_QmlControls.moc"
