/*
 * Compiles small QML snippets against one engine and checks the resulting objects from C++.
 * initTestCase() publishes a fresh manager to the engine as settingsManager, the name the snippets
 * use, and create() turns a snippet into an object or an error text. The tests cover creating and
 * binding facts, reaching settings through the manager, and refusing to instantiate settings
 * types.
 */
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>
#include <QtTest/QtTest>

#include <memory>

#include "AppSettings.h"
#include "SettingsTestHelpers.h"
#include "UnitsSettings.h"

// What QML sees of facts and settings through module MOX.
class SettingsQmlTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void factsAreCreatableAndBindable();
    void settingsAreReachedThroughTheManager();
    void settingsTypesAreUncreatable_data();
    void settingsTypesAreUncreatable();

private:
    std::unique_ptr<QObject> create(const QByteArray &qml, QString *error = nullptr);
    QQmlEngine _engine;
};

void SettingsQmlTest::initTestCase()
{
    SettingsTestHelpers::setUpApplication(QStringLiteral("tst_SettingsQml"));
    SettingsTestHelpers::createCorePlugin();
    SettingsTestHelpers::resetStore();
    SettingsManager *manager = SettingsTestHelpers::freshManager();
    _engine.rootContext()->setContextProperty(QStringLiteral("settingsManager"), manager);
}

// The engine is a member and outlives this function, so the context property is cleared before the
// manager it points to is destroyed.
void SettingsQmlTest::cleanupTestCase()
{
    _engine.rootContext()->setContextProperty(QStringLiteral("settingsManager"), nullptr);
    SettingsTestHelpers::destroyManager();
}

// Returns null when the snippet does not compile or cannot be instantiated; otherwise the caller
// owns the object. The component is local and may go away before the object does.
std::unique_ptr<QObject> SettingsQmlTest::create(const QByteArray &qml, QString *error)
{
    QQmlComponent component(&_engine);
    component.setData(qml, QUrl());
    std::unique_ptr<QObject> object(component.create());
    // Read after create(), so that errors from instantiation are included as well as those from
    // compiling.
    if (error) {
        *error = component.errorString();
    }
    return object;
}

void SettingsQmlTest::factsAreCreatableAndBindable()
{
    QString error;
    auto object = create("import QtQml\nimport MOX\nQtObject {\n"
                         "property Fact fact: Fact { }\n"
                         "property string text: fact.valueString\n"
                         "property int doubleType: FactMetaData.valueTypeDouble\n"
                         "function setIt() { fact.value = 42 }\n}\n",
                         &error);
    QVERIFY2(object, qPrintable(error));
    QCOMPARE(object->property("doubleType").toInt(), int(FactMetaData::valueTypeDouble));
    // Assigning 42 to value must re-evaluate the binding on valueString; nothing else updates
    // "text".
    QMetaObject::invokeMethod(object.get(), "setIt");
    QCOMPARE(object->property("text").toString(), QStringLiteral("42"));
}

// Reads and writes go through the same path as in the user interface: context property, settings
// group, then fact.
void SettingsQmlTest::settingsAreReachedThroughTheManager()
{
    QString error;
    auto object = create("import QtQml\nimport MOX\nQtObject {\n"
                         "property var speed: settingsManager.unitsSettings.speedUnits\n"
                         "property string speedText: speed.enumStringValue\n"
                         "property bool visible: settingsManager.appSettings.savePath.userVisible\n"
                         "property int knots: UnitsSettings.SpeedUnitsKnots\n"
                         "property string extension: settingsManager.appSettings.planFileExtension\n"
                         "function chooseKnots() { speed.rawValue = UnitsSettings.SpeedUnitsKnots }\n}\n",
                         &error);
    QVERIFY2(object, qPrintable(error));
    QCOMPARE(object->property("knots").toInt(), 4);
    QVERIFY(object->property("visible").toBool());
    QCOMPARE(object->property("extension").toString(), QStringLiteral("plan"));
    QMetaObject::invokeMethod(object.get(), "chooseKnots");
    // The binding was evaluated before the change, so "Knots" shows that writing rawValue also
    // notifies enumStringValue.
    QCOMPARE(object->property("speedText").toString(), QStringLiteral("Knots"));
    // Looks at the fact from the C++ side, proving that QML wrote to the manager's own fact and
    // not to a copy.
    QCOMPARE(SettingsManager::instance()->unitsSettings()->speedUnits()->rawValue().toUInt(), 4u);
}

void SettingsQmlTest::settingsTypesAreUncreatable_data()
{
    QTest::addColumn<QByteArray>("type");
    QTest::newRow("SettingsFact") << QByteArray("SettingsFact");
    QTest::newRow("SettingsManager") << QByteArray("SettingsManager");
    QTest::newRow("AppSettings") << QByteArray("AppSettings");
    QTest::newRow("FactGroup") << QByteArray("FactGroup");
}

void SettingsQmlTest::settingsTypesAreUncreatable()
{
    QFETCH(QByteArray, type);
    QString error;
    // Has to be announced before create() emits it; QtTest also fails the test if the warning
    // never comes.
    QTest::ignoreMessage(QtWarningMsg, "QQmlComponent: Component is not ready");
    auto object = create("import QtQml\nimport MOX\n" + type + " { }\n", &error);
    QVERIFY(!object);
    // A null object alone could also mean a misspelt type or a failed import; the text pins the
    // reason down.
    QVERIFY2(error.contains(QLatin1String("Type cannot be created in QML.")), qPrintable(error));
}

QTEST_MAIN(SettingsQmlTest)
#include "tst_SettingsQml.moc"
