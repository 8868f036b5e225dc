// QML reaches the native objects of this folder through the module MOX.

#include "AerivonQmlGlobal.h"
#include "ColoredSvgImageProvider.h"
#include "MOXImageProvider.h"
#include "MOXPalette.h"

#include <QtGui/QGuiApplication>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtTest/QTest>

#include <cmath>
#include <memory>

// Qt Test runs initTestCase() first, so the engine has its import path and image providers before
// the snippet is loaded.
class QmlModuleTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void snippetReadsTheNativeObjects();

private:
    // As a member it outlives the root object, which is local to the test and must go before its
    // engine.
    QQmlEngine _engine;
};

void QmlModuleTest::initTestCase()
{
    // The snippet's appName is compared with this name later.
    QCoreApplication::setApplicationName(QStringLiteral("tst_QmlModule"));
    _engine.addImportPath(QStringLiteral("qrc:/qml"));
    _engine.addImageProvider(QStringLiteral("coloredsvg"), new ColoredSvgImageProvider());
    _engine.addImageProvider(QStringLiteral("MOXImages"), new MOXImageProvider());
}

void QmlModuleTest::snippetReadsTheNativeObjects()
{
    // Set before the component is created, because the first colours compared below are those of
    // the dark theme.
    MOXPalette::setGlobalTheme(MOXPalette::Dark);
    QQmlComponent component(&_engine, QUrl(QStringLiteral("qrc:/test/qml/ModuleSnippet.qml")));
    // create() returns null when the QML fails to load or a type is missing, and the check below
    // then prints the component's errors. The caller owns the created object.
    std::unique_ptr<QObject> root(component.create());
    QVERIFY2(root, qPrintable(component.errorString()));

    QCOMPARE(root->property("appName").toString(), QStringLiteral("tst_QmlModule"));
    QCOMPARE(root->property("window").value<QColor>(), QColor("#0b0d10"));
    QCOMPARE(root->property("disabledText").value<QColor>(), QColor("#50555c"));
    QCOMPARE(root->property("paletteCount").toInt(), 46);
    QCOMPARE(root->property("font").toString(), QStringLiteral("Open Sans"));
    QVERIFY(root->property("linux").toBool());
    const double fontHeight = root->property("fontHeight").toDouble();
    // The height must be a positive even number once truncated. A height of 16, for example,
    // passes and makes the toolbar 48.
    QVERIFY(fontHeight > 0 && int(fontHeight) % 2 == 0);
    QCOMPARE(root->property("toolbarHeight").toDouble(), fontHeight * 3.0);
    // The shared QML singleton scales exactly as a metrics object of its own.
    QCOMPARE(root->property("sharedFontHeight").toDouble(), fontHeight);
    QCOMPARE(root->property("sharedCheckBoxIndicator").toInt() % 2, 1);
    QCOMPARE(root->property("sharedScale").toInt(), 100);
    QVERIFY(root->property("showMapScale").toBool());
    QVERIFY(root->property("multiVehicle").toBool());
    QCOMPARE(root->property("firstPage").toString(), QStringLiteral("Log Viewer"));
    QCOMPARE(root->property("firstPrompt").toInt(), 3);
    QCOMPARE(root->property("altitude").toString(), QStringLiteral("Above Terrain Calculated (AGLC)"));
    QCOMPARE(root->property("planFile").toString(), QStringLiteral("/plans/mission.plan"));
    QVERIFY(root->property("crossing").toBool());
    QCOMPARE(root->property("zOrder").toDouble(), 50.0);
    QVERIFY(root->property("tracking").toBool());
    const QString units = root->property("distanceUnits").toString();
    // Either unit is accepted, and the text is then checked against the one in use: 10 m is 10 /
    // 0.3048 = 32.808 ft, shown with one decimal as 32.8.
    QVERIFY(units == QLatin1String("m") || units == QLatin1String("ft"));
    QCOMPARE(root->property("distanceText").toString(),
             (units == QLatin1String("m") ? QStringLiteral("10.0") : QStringLiteral("32.8")) + QLatin1Char(' ') + units);
    QCOMPARE(root->property("halfTurn").toDouble(), M_PI);
    QVERIFY(root->property("linksReachable").toBool());
    QVERIFY(root->property("vehiclesReachable").toBool());
    QVERIFY(root->property("noActiveVehicle").toBool());
    QVERIFY(root->property("videoReachable").toBool());
    QVERIFY(root->property("settingsReachable").toBool());
    // Compared with the native answer instead of a constant, so the check holds whichever value
    // that is.
    QCOMPARE(root->property("singleFirmware").toBool(), AerivonQmlGlobal::singleFirmwareSupport());
    QVERIFY(!root->property("touchAreas").toBool());

    // The position dialog's controller: forms filled from the coordinate, edited, read back.
    QVariant edited;
    // Functions written in QML return a QVariant, so the return argument must have that type. The
    // call fails if the root has no such function.
    QVERIFY(QMetaObject::invokeMethod(root.get(), "editPosition", Q_RETURN_ARG(QVariant, edited)));
    const QVariantList values = edited.toList();
    QCOMPARE(values.size(), 3);
    QCOMPARE(values.at(0).toInt(), 32);
    QCOMPARE(values.at(1).toDouble(), 46.5);
    QCOMPARE(values.at(2).toDouble(), 488.0);

    // The theme switch re-evaluates every palette binding.
    QVERIFY(QMetaObject::invokeMethod(root.get(), "switchTheme"));
    QCOMPARE(root->property("bound").value<QColor>(), QColor("#f2f3f5"));
    // This same property held #0b0d10 before the switch. The component is not created again, so
    // the new value can only come from an update.
    QCOMPARE(root->property("window").value<QColor>(), QColor("#f2f3f5"));
    QCOMPARE(root->property("disabledText").value<QColor>(), QColor("#a3a8b0"));

    // Both image providers serve the images QML asks for.
    QTRY_COMPARE_WITH_TIMEOUT(root->property("tintedStatus").toInt(), 1, 10000); // Image.Ready
    QTRY_COMPARE_WITH_TIMEOUT(root->property("storedWidth").toInt(), 320, 10000);
}

// Fonts and images need a GUI application object, which the guiless main would not create.
QTEST_MAIN(QmlModuleTest)

#include "tst_QmlModule.moc"
