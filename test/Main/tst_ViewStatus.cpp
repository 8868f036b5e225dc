// The fly view's status follows the station's active vehicle: "Disconnected" and a waiting hint
// without one, the vehicle's state and flight mode while one is active, and back again when it
// goes.

#include "../Vehicle/VehicleTestSupport.h"
#include "ColoredSvgImageProvider.h"

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>

#include <memory>

class tst_ViewStatus : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void flyViewFollowsActiveVehicle();

private:
    QString _text(const char *objectName) const
    {
        QObject *label = _view ? _view->findChild<QObject *>(QLatin1String(objectName)) : nullptr;
        return label ? label->property("text").toString() : QStringLiteral("<no %1>").arg(QLatin1String(objectName));
    }

    bool _visible(const char *objectName) const
    {
        QObject *item = _view ? _view->findChild<QObject *>(QLatin1String(objectName)) : nullptr;
        return item && item->property("visible").toBool();
    }

    std::unique_ptr<QQmlEngine> _engine;
    std::unique_ptr<QObject> _view;
};

void tst_ViewStatus::initTestCase()
{
    VehicleTestSupport::initApplication("tst_ViewStatus");
    _engine = std::make_unique<QQmlEngine>();
    _engine->addImportPath(QStringLiteral("qrc:/qml"));
    _engine->addImageProvider(QStringLiteral("coloredsvg"), new ColoredSvgImageProvider());
    QQmlComponent component(_engine.get());
    component.setData("import QtQuick\nimport Aerivon.FlyView\nFlyView { width: 800; height: 600 }", QUrl());
    _view.reset(component.create());
    QVERIFY2(_view, qPrintable(component.errorString()));
}

void tst_ViewStatus::cleanupTestCase()
{
    _view.reset();
    _engine.reset();
}

void tst_ViewStatus::flyViewFollowsActiveVehicle()
{
    const QString disconnected = QStringLiteral("Disconnected - Click to manually connect");
    QCOMPARE(_text("mainStatusText"), disconnected);
    QVERIFY2(_text("flyView_waitingHint").startsWith(QStringLiteral("Waiting for a vehicle")), qPrintable(_text("flyView_waitingHint")));
    QCOMPARE(_visible("flyView_waitingHint"), true);

    ScriptedVehicle::Options options;
    options.systemId = 7;
    options.heartbeatIntervalMs = 100;
    VehicleTestSupport::LinkedVehicle linked;
    QVERIFY(linked.start(options));
    QTRY_VERIFY_WITH_TIMEOUT(_text("mainStatusText") != disconnected, 10000);
    QVERIFY2(_text("mainStatusText") == QStringLiteral("Ready") || _text("mainStatusText") == QStringLiteral("Not Ready"), qPrintable(_text("mainStatusText")));
    QCOMPARE(_visible("flyView_waitingHint"), false);
    QVERIFY(_text("flightModeIndicator_text") != QStringLiteral("N/A"));

    QVERIFY(VehicleTestSupport::resetStation());
    QTRY_COMPARE_WITH_TIMEOUT(_text("mainStatusText"), disconnected, 10000);
    QCOMPARE(_visible("flyView_waitingHint"), true);
}

QTEST_MAIN(tst_ViewStatus)
#include "tst_ViewStatus.moc"
