// The layout sweep over the plan view with the mission, geofence and rally points a vehicle holds:
// the view, every tool strip button with what it opens, each layer, the editor of every mission
// command the vehicle's firmware offers and of every pattern it can fly, in both laptop sizes
// and palettes. The vehicle is named by MOX_LAYOUT_SWEEP_VEHICLE (CTest runs a copter and a VTOL,
// whose command and pattern lists differ).

#include "LayoutSweep.h"
#include "LayoutSweepVehicle.h"
#include "DroviCorePlugin.h"
#include "MissionCommandTree.h"
#include "MissionCommandUIInfo.h"
#include "MissionController.h"
#include "PlanMasterController.h"
#include "QmlObjectListModel.h"
#include "SimpleMissionItem.h"
#include "VisualMissionItem.h"

#include <QtQml/QQmlProperty>
#include <QtQuick/QQuickItem>
#include <QtTest/QtTest>

class tst_LayoutSweepPlanView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void planView();
    void toolStrip();
    void layers();
    void missionCommands();
    void patterns();
    void findings();

private:
    MissionController *_mission() const
    {
        auto *holder = _sweep.window()->property("planView").value<QQuickItem *>();
        QQuickItem *view = holder && !holder->childItems().isEmpty() ? holder->childItems().first() : nullptr;
        auto *master = view ? qvariant_cast<PlanMasterController *>(QQmlProperty::read(view, QStringLiteral("_planMasterController"))) : nullptr;
        return master ? master->missionController() : nullptr;
    }

    QString _vehicleName = qEnvironmentVariable("MOX_LAYOUT_SWEEP_VEHICLE", QStringLiteral("arducopter"));
    LayoutSweep::Sweep _sweep{QStringLiteral("planview_") + _vehicleName};
    LayoutSweep::SweepVehicle _vehicle;
};

void tst_LayoutSweepPlanView::initTestCase()
{
    QVERIFY(DroviCorePlugin::registerAsCorePlugin());
    VehicleTestSupport::initApplication("tst_LayoutSweepPlanView");
    Vehicle::setInitialConnectEnabled(true);
    QVERIFY(_sweep.openWindow());
    QVERIFY(_vehicle.start(LayoutSweep::recipe(_vehicleName)));
    QVERIFY(_sweep.invoke("showPlanView"));
    // The vehicle's mission arrives in the plan.
    QTRY_VERIFY_WITH_TIMEOUT(_mission() && _mission()->visualItems()->count() > 5, 20000);
    QVERIFY(_sweep.settle());
}

void tst_LayoutSweepPlanView::cleanupTestCase()
{
    _vehicle.stop();
    (void) VehicleTestSupport::resetStation();
}

void tst_LayoutSweepPlanView::planView()
{
    _sweep.visit(QStringLiteral("Plan view"));
    // Each kind of item the vehicle's mission holds, selected.
    MissionController *mission = _mission();
    QStringList kinds;
    for (int index = 0; index < mission->visualItems()->count(); ++index) {
        auto *item = mission->visualItems()->value<VisualMissionItem *>(index);
        const QString kind = item->commandName();
        if (kinds.contains(kind)) {
            continue;
        }
        kinds.append(kind);
        mission->setCurrentPlanViewSeqNum(item->sequenceNumber(), true);
        _sweep.settle();
        _sweep.visit(QStringLiteral("Plan mission item ") + kind);
    }
}

void tst_LayoutSweepPlanView::toolStrip()
{
    _sweep.walkToolStrips(QStringLiteral("Plan tool strip"), QStringLiteral("planView_toolStrip"));
    _sweep.walkToolStrips(QStringLiteral("Plan toolbar"), QStringLiteral("planView_toolBar"));
}

// The geofence and rally point layers, chosen as the operator chooses them.
void tst_LayoutSweepPlanView::layers()
{
    // The tabs of the plan panel (or the layer switcher's choices beside the plan tree).
    static const QRegularExpression tabName(QStringLiteral("^(planPanel_\\w+Tab|planLayerSwitcher_(?!active$|choices$)\\w+)$"));
    const QList<QQuickItem *> tabs = _sweep.findAll([](QQuickItem *item) { return tabName.match(item->objectName()).hasMatch(); });
    QStringList names;
    for (QQuickItem *tab : tabs) {
        names.append(tab->objectName());
    }
    for (const QString &name : std::as_const(names)) {
        if (QQuickItem *active = _sweep.find(QStringLiteral("planLayerSwitcher_active"))) {
            _sweep.click(active);
        }
        QQuickItem *choice = _sweep.find(name);
        if (!choice) {
            continue;
        }
        const QString text = choice->property("text").toString();
        _sweep.click(choice);
        _sweep.visit(QStringLiteral("Plan layer ") + (text.isEmpty() ? name : text));
        _sweep.closeOverlays();
    }
}

// Every command the firmware offers, each in an item of its own after the last one.
void tst_LayoutSweepPlanView::missionCommands()
{
    MissionController *mission = _mission();
    const QVariantList commands = MissionCommandTree::instance()->getCommandsForCategory(_vehicle.vehicle(), QStringLiteral("All commands"), true);
    QVERIFY(commands.size() > 10);
    const QGeoCoordinate there(_vehicle.scripted()->flightState().latitude + 0.003, _vehicle.scripted()->flightState().longitude + 0.002);
    for (const QVariant &entry : commands) {
        auto *info = qobject_cast<MissionCommandUIInfo *>(entry.value<QObject *>());
        if (!info) {
            continue;
        }
        const int index = mission->visualItems()->count();
        auto *item = qobject_cast<SimpleMissionItem *>(mission->insertSimpleMissionItem(there, index, true));
        QVERIFY(item);
        item->setCommand(info->intCommand());
        mission->setCurrentPlanViewSeqNum(item->sequenceNumber(), true);
        _sweep.settle();
        _sweep.visit(QStringLiteral("Plan command ") + info->friendlyName());
        mission->removeVisualItem(mission->visualItems()->objectList().indexOf(item));
    }
}

// Every pattern the vehicle can fly, as it is added (its first state) and once drawn.
void tst_LayoutSweepPlanView::patterns()
{
    MissionController *mission = _mission();
    const QGeoCoordinate there(_vehicle.scripted()->flightState().latitude + 0.002, _vehicle.scripted()->flightState().longitude + 0.001);
    for (const QString &name : mission->complexMissionItemNames()) {
        VisualMissionItem *item = mission->insertComplexMissionItem(name, there, mission->visualItems()->count(), true);
        if (!item) {
            continue;
        }
        _sweep.settle();
        _sweep.visitWithTabs(QStringLiteral("Plan pattern ") + name);
        mission->removeVisualItem(mission->visualItems()->objectList().indexOf(item));
        _sweep.settle();
    }
}

void tst_LayoutSweepPlanView::findings()
{
    const QStringList failures = _sweep.finish();
    QVERIFY2(failures.isEmpty(), qPrintable(QString::number(failures.size()) + QStringLiteral(" findings")));
}

QTEST_MAIN(tst_LayoutSweepPlanView)
#include "tst_LayoutSweepPlanView.moc"
