// The fly view's status follows the station's active vehicle: "Disconnected" and a waiting hint
// without one, the vehicle's state and flight mode while one is active, and back again when it
// goes. The fly view's map shows the vehicle where it reports itself, turned to its heading, and
// centres on its first position.

#include "../Vehicle/VehicleTestSupport.h"
#include "ColoredSvgImageProvider.h"

#include <QtCore/QPointer>

#include <QtPositioning/QGeoCoordinate>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <cmath>
#include <functional>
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
    // Shown, so that the map's items are laid out and drawn as in the program.
    std::unique_ptr<QQuickWindow> _window;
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
    _window = std::make_unique<QQuickWindow>();
    _window->resize(800, 600);
    qobject_cast<QQuickItem *>(_view.get())->setParentItem(_window->contentItem());
    _window->show();
}

void tst_ViewStatus::cleanupTestCase()
{
    _view.reset();
    _window.reset();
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

    // No position yet: no marker. Then a position and a heading of 90 degrees.
    auto *map = _view->findChild<QQuickItem *>(QStringLiteral("flyView_map"));
    QVERIFY(map);
    QPointer<QQuickItem> marker;
    // The map's item view creates its markers as visual children of the map, not as QObject children.
    const std::function<QQuickItem *(QQuickItem *)> findMarker = [&findMarker](QQuickItem *item) -> QQuickItem * {
        if (item->objectName() == QLatin1String("flyView_vehicleMarker_7")) {
            return item;
        }
        for (QQuickItem *child : item->childItems()) {
            if (QQuickItem *found = findMarker(child)) {
                return found;
            }
        }
        return nullptr;
    };
    QTRY_VERIFY_WITH_TIMEOUT((marker = findMarker(map)), 10000);
    QVERIFY(!marker->isVisible());
    const QGeoCoordinate position(-35.3632, 149.1652);
    mavlink_message_t message;
    (void) mavlink_msg_global_position_int_pack_chan(7, 1, linked.scripted->channel(), &message, 0, int32_t(position.latitude() * 1e7),
                                                     int32_t(position.longitude() * 1e7), 600000, 10000, 0, 0, 0, 9000);
    linked.scripted->sendMessage(message);
    linked.scripted->sendAttitude(0.0f, 0.0f, float(M_PI / 2));
    QTRY_VERIFY_WITH_TIMEOUT(marker->isVisible(), 10000);
    const auto markerAt = marker->property("coordinate").value<QGeoCoordinate>();
    QVERIFY2(markerAt.distanceTo(position) < 1.0, qPrintable(markerAt.toString()));
    // The firmware's image, turned to the heading.
    QTRY_COMPARE_WITH_TIMEOUT(marker->property("iconKind").toString(), QStringLiteral("image"), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(marker->property("iconRotation").toDouble() - 90.0) < 1.0, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(map->property("center").value<QGeoCoordinate>().distanceTo(position) < 10.0, 10000);

    QVERIFY(VehicleTestSupport::resetStation());
    QTRY_COMPARE_WITH_TIMEOUT(_text("mainStatusText"), disconnected, 10000);
    QCOMPARE(_visible("flyView_waitingHint"), true);
    QTRY_VERIFY_WITH_TIMEOUT(!marker || !marker->isVisible(), 10000);
}

QTEST_MAIN(tst_ViewStatus)
#include "tst_ViewStatus.moc"
