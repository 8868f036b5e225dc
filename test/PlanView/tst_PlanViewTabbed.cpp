// The plan view with the tabbed panel in the main window: the Plan tab and its editing layer
// (map clicks place home), the tabs that wait for home, the Mission tab's list and inspector,
// the coordinate converter, the locate panel and the waypoint by bearing and distance from the
// tool strip, and the layer switcher once the plan tree is chosen. Pictures of the Plan tab,
// the Mission tab and the converter are kept in the build folder ("screenshots").

#include "../UI/MainWindowTestSupport.h"
#include "CameraSection.h"
#include "MissionSettingsItem.h"
#include "MissionController.h"
#include "PlanMasterController.h"
#include "PlanViewSettings.h"
#include "QmlObjectListModel.h"
#include "SettingsManager.h"
#include "VisualMissionItem.h"

#include <algorithm>

#include <QtCore/QDir>
#include <QtCore/QSettings>
#include <QtGui/QWheelEvent>
#include <QtPositioning/QGeoCoordinate>
#include <QtQml/QQmlProperty>
#include <QtQuick/QQuickItem>
#include <QtTest/QTest>

#include <functional>

class PlanViewTabbedTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void tabbedPanelAndTools();

private:
    QList<QQuickItem *> visible(const QString &name) const { return visibleNamed(_window->contentItem(), name); }
    static QList<QQuickItem *> visibleNamed(QQuickItem *item, const QString &name);
    QPoint windowPoint(const QGeoCoordinate &coordinate) const;
    void click(const QPoint &point);
    void tap(const QString &name, int index = 0);
    /// Taps the mission list's row of the item with this sequence number (the list's rows are
    /// made and reused in no set order).
    void tapRowOf(int sequenceNumber);
    void invoke(const QString &name, int index = 0);
    void typeInto(const QString &name, const QString &text);
    QString text(const QString &name) const;
    void verifyTitleWhole(const QString &name);
    int editLayer() const { return QQmlProperty::read(_planView, QStringLiteral("editLayer")).toInt(); }
    QString currentTab() const { return QQmlProperty::read(_panel, QStringLiteral("currentTab")).toString(); }
    void saveScreenshot(const QString &fileName);
    static void collectOutside(QQuickItem *item, qreal left, qreal right, QStringList &outside);

    QQuickWindow *_window = nullptr;
    QQuickItem *_map = nullptr;
    QQuickItem *_planView = nullptr;
    QQuickItem *_panel = nullptr;
};

void PlanViewTabbedTest::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("tst_PlanViewTabbed"));
    QCoreApplication::setOrganizationName(QStringLiteral("DroviStationTests"));
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings().clear();
    if (!SettingsManager::instance()->initialized()) {
        SettingsManager::instance()->init();
    }
    SettingsManager::instance()->planViewSettings()->useNewPlanPanel()->setRawValue(true);
}

QList<QQuickItem *> PlanViewTabbedTest::visibleNamed(QQuickItem *item, const QString &name)
{
    QList<QQuickItem *> found;
    if (!item->isVisible()) {
        return found;
    }
    if (item->objectName() == name) {
        found << item;
    }
    const QList<QQuickItem *> children = item->childItems();
    for (QQuickItem *child : children) {
        found << visibleNamed(child, name);
    }
    return found;
}

QPoint PlanViewTabbedTest::windowPoint(const QGeoCoordinate &coordinate) const
{
    QPointF point;
    QMetaObject::invokeMethod(_map, "fromCoordinate", Q_RETURN_ARG(QPointF, point), Q_ARG(QGeoCoordinate, coordinate), Q_ARG(bool, false));
    return _map->mapToScene(point).toPoint();
}

void PlanViewTabbedTest::click(const QPoint &point)
{
    QTest::mouseClick(_window, Qt::LeftButton, Qt::NoModifier, point);
    QTest::qWait(50);
}

void PlanViewTabbedTest::tap(const QString &name, int index)
{
    QList<QQuickItem *> items;
    QTRY_VERIFY2((items = visible(name)).count() > index, qPrintable(name));
    QQuickItem *item = items.at(index);
    click(item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
}

void PlanViewTabbedTest::tapRowOf(int sequenceNumber)
{
    const auto rowIndex = [this, sequenceNumber]() {
        const QList<QQuickItem *> rows = visible(QStringLiteral("missionItemRow"));
        for (qsizetype i = 0; i < rows.count(); ++i) {
            const QObject *item = qvariant_cast<QObject *>(QQmlProperty::read(rows.at(i), QStringLiteral("missionItem")));
            if (item && (item->property("sequenceNumber").toInt() == sequenceNumber)) {
                return int(i);
            }
        }
        return -1;
    };
    QTRY_VERIFY(rowIndex() >= 0);
    tap(QStringLiteral("missionItemRow"), rowIndex());
}

void PlanViewTabbedTest::invoke(const QString &name, int index)
{
    QList<QQuickItem *> items;
    QTRY_VERIFY2((items = visible(name)).count() > index, qPrintable(name));
    QVERIFY2(items.at(index)->isEnabled(), qPrintable(name));
    QVERIFY(QMetaObject::invokeMethod(items.at(index), "clicked"));
}

/// Types into a text field as the operator would: focus, select everything, type.
void PlanViewTabbedTest::typeInto(const QString &name, const QString &value)
{
    tap(name);
    QList<QQuickItem *> items = visible(name);
    QVERIFY(!items.isEmpty());
    items.first()->forceActiveFocus();
    QVERIFY(QMetaObject::invokeMethod(items.first(), "selectAll"));
    for (const QChar character : value) {
        QTest::keyClick(_window, character.toLatin1());
    }
    QTest::qWait(20);
}

QString PlanViewTabbedTest::text(const QString &name) const
{
    const QList<QQuickItem *> items = visible(name);
    return items.isEmpty() ? QString() : items.first()->property("text").toString();
}

/// The title shows its whole text within its own width (none of it elided or under a button).
void PlanViewTabbedTest::verifyTitleWhole(const QString &name)
{
    QQuickItem *title = visible(name).value(0);
    QVERIFY2(title, qPrintable(name));
    const QString shown = title->property("text").toString();
    QTRY_VERIFY2(!title->property("truncated").toBool(), qPrintable(shown));
    QVERIFY2(title->property("contentWidth").toReal() <= title->width() + 0.5, qPrintable(shown));
    const QRectF bounds = title->mapRectToScene(QRectF(0, 0, title->width(), title->height()));
    // The header's buttons (the named items beside the title) lie clear of it.
    QQuickItem *header = title->parentItem()->parentItem();
    QList<QQuickItem *> named;
    const std::function<void(QQuickItem *)> collect = [&](QQuickItem *item) {
        if (!item->isVisible()) {
            return;
        }
        if (item != title && item != header && !item->objectName().isEmpty() && item->width() > 0.0) {
            named << item;
            return;
        }
        for (QQuickItem *child : item->childItems()) {
            collect(child);
        }
    };
    collect(header);
    QVERIFY(!named.isEmpty());
    for (QQuickItem *other : named) {
        const QRectF area = other->mapRectToScene(QRectF(0, 0, other->width(), other->height()));
        QVERIFY2(!bounds.intersects(area), qPrintable(shown + QStringLiteral(" under ") + other->objectName()));
    }
}

void PlanViewTabbedTest::saveScreenshot(const QString &fileName)
{
    const QString outputDir = qEnvironmentVariable("MOX_TEST_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots");
    QVERIFY(QDir().mkpath(outputDir));
    QTest::qWait(200);
    QVERIFY(_window->grabWindow().save(outputDir + QLatin1Char('/') + fileName));
}

/// The shown items under `item` that reach outside the scene's columns [left, right].
void PlanViewTabbedTest::collectOutside(QQuickItem *item, qreal left, qreal right, QStringList &outside)
{
    if (!item->isVisible() || item->opacity() <= 0.0) {
        return;
    }
    if (item->width() > 0.0 && item->height() > 0.0) {
        const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        if (rect.left() < left - 0.5 || rect.right() > right + 0.5) {
            outside << QStringLiteral("%1 \"%2\" %3..%4").arg(QString::fromLatin1(item->metaObject()->className()), item->property("text").toString())
                           .arg(rect.left()).arg(rect.right());
        }
    }
    const QList<QQuickItem *> children = item->childItems();
    for (QQuickItem *child : children) {
        collectOutside(child, left, right, outside);
    }
}

void PlanViewTabbedTest::tabbedPanelAndTools()
{
    auto engine = MainWindowTestSupport::loadMainWindow();
    _window = MainWindowTestSupport::rootWindow(*engine);
    QVERIFY(_window);
    _window->resize(1400, 900);
    QVERIFY(QTest::qWaitForWindowExposed(_window));
    QVERIFY(QMetaObject::invokeMethod(_window, "showPlanView"));

    _map = _window->findChild<QQuickItem *>(QStringLiteral("planView_map"));
    QVERIFY(_map);
    _planView = _map->parentItem();
    _panel = _window->findChild<QQuickItem *>(QStringLiteral("planView_panel"));
    QVERIFY(_panel);
    auto *master = qvariant_cast<PlanMasterController *>(QQmlProperty::read(_planView, QStringLiteral("_planMasterController")));
    QVERIFY(master);
    MissionController *mission = master->missionController();
    QmlObjectListModel *items = mission->visualItems();
    const QGeoCoordinate centre(47.3977, 8.5456);
    QVERIFY(QQmlProperty::write(_map, QStringLiteral("zoomLevel"), 16.0));
    QVERIFY(QQmlProperty::write(_map, QStringLiteral("center"), QVariant::fromValue(centre)));

    // ---- an empty plan opens on the Plan tab, which edits the plan layer ----
    QTRY_COMPARE(visible(QStringLiteral("planView_panel")).count(), 1);
    QCOMPARE(visible(QStringLiteral("planView_treePanel")).count(), 0);
    QCOMPARE(visible(QStringLiteral("planView_layerSwitcher")).count(), 0);
    QTRY_COMPARE(currentTab(), QStringLiteral("plan"));
    QCOMPARE(editLayer(), 0);
    QTRY_COMPARE(text(QStringLiteral("planTabPage_file")), QStringLiteral("<Untitled>"));
    QCOMPARE(text(QStringLiteral("planTabPage_home")), QStringLiteral("Not set. Click in the map to set it."));
    QCOMPARE(text(QStringLiteral("planView_hint")), QStringLiteral("Click in map to set Home"));
    QCOMPARE(visible(QStringLiteral("missionDefaultsEditor_altitude")).count(), 1);

    // The other tabs wait for home.
    tap(QStringLiteral("planPanel_missionTab"));
    QTest::qWait(50);
    QCOMPARE(currentTab(), QStringLiteral("plan"));

    // A map click on the Plan tab places home and adds nothing to the mission.
    const QGeoCoordinate home = centre.atDistanceAndAzimuth(150, 200);
    click(windowPoint(home));
    QTRY_VERIFY(mission->homePositionSet());
    QVERIFY(mission->plannedHomePosition().distanceTo(home) < 5.0);
    QCOMPARE(items->count(), 1);
    QTRY_COMPARE(text(QStringLiteral("planView_hint")), QStringLiteral("Click in map to move Home"));
    QVERIFY(text(QStringLiteral("planTabPage_home")).startsWith(QStringLiteral("Set")));
    saveScreenshot(QStringLiteral("planview_tabbed_plan.png"));

    // ---- items: the Mission tab shows, with one row per item ----
    master->setUserSelectedManualCreation(true);
    VisualMissionItem *first = mission->insertSimpleMissionItem(centre.atDistanceAndAzimuth(200, 300), -1, false);
    QTRY_COMPARE(currentTab(), QStringLiteral("mission"));
    QCOMPARE(editLayer(), 1);
    mission->insertSimpleMissionItem(centre.atDistanceAndAzimuth(250, 60), -1, false);
    mission->insertSimpleMissionItem(centre.atDistanceAndAzimuth(300, 120), -1, false);
    QTRY_COMPARE(visible(QStringLiteral("missionItemRow")).count(), 4);
    QCOMPARE(visible(QStringLiteral("missionItemRow_badge")).first()->property("text").toString(), QStringLiteral("H"));
    QVERIFY(text(QStringLiteral("missionTabPage_summary")).contains(QStringLiteral(" \u00B7 ")));
    // A long mission's distance and time are shown whole (the altitude button gives way).
    {
        VisualMissionItem *far = mission->insertSimpleMissionItem(centre.atDistanceAndAzimuth(3.0e6, 90), -1, false);
        QTRY_VERIFY(text(QStringLiteral("missionTabPage_summary")).size() >= 19);
        QQuickItem *summary = visible(QStringLiteral("missionTabPage_summary")).value(0);
        QVERIFY(summary);
        QTRY_VERIFY2(!summary->property("truncated").toBool(), qPrintable(text(QStringLiteral("missionTabPage_summary"))));
        QCOMPARE(visible(QStringLiteral("missionTabPage_altitude")).count(), 1);
        QCOMPARE(items->value<VisualMissionItem *>(items->count() - 1), far);
        mission->removeVisualItem(items->count() - 1);
        QTRY_COMPARE(visible(QStringLiteral("missionItemRow")).count(), 4);
    }

    // New items open the inspector of the current item; a row opens the inspector of its item.
    QTRY_COMPARE(visible(QStringLiteral("missionItemInspector")).count(), 1);
    tapRowOf(1);
    QTRY_VERIFY(first->isCurrentItem());
    QTRY_COMPARE(visible(QStringLiteral("missionItemInspector")).count(), 1);
    QCOMPARE(QQmlProperty::read(visible(QStringLiteral("missionTabPage_listInspector")).first(), QStringLiteral("layout")).toString(),
             QStringLiteral("split"));
    QTRY_VERIFY(text(QStringLiteral("planInspectorHeader_title")).startsWith(QStringLiteral("#1")));
    saveScreenshot(QStringLiteral("planview_tabbed_mission.png"));
    // A middle item has every button of the header (up, menu, down, Delete): its number and
    // command still show whole.
    mission->setCurrentPlanViewSeqNum(2, false);
    QTRY_COMPARE(text(QStringLiteral("planInspectorHeader_title")), QStringLiteral("#2  Waypoint"));
    QTRY_COMPARE(visible(QStringLiteral("missionItemInspector_moveDown")).count(), 1);
    verifyTitleWhole(QStringLiteral("planInspectorHeader_title"));
    mission->setCurrentPlanViewSeqNum(first->sequenceNumber(), false);

    // An item picked on the map while the whole list shows: its row stays in view as its
    // inspector opens below the list, which shrinks to make room.
    {
        const int before = items->count();
        for (int i = 0; i < 30; ++i) {
            (void) mission->insertSimpleMissionItem(centre.atDistanceAndAzimuth(120 + 8 * i, 30), -1, false);
        }
        QVERIFY(QMetaObject::invokeMethod(_panel, "applyDefaultTab"));
        QTRY_COMPARE(visible(QStringLiteral("missionItemInspector")).count(), 0);
        auto *picked = items->value<VisualMissionItem *>(before + 25);
        QVERIFY(picked);
        mission->setCurrentPlanViewSeqNum(picked->sequenceNumber(), false);
        QVERIFY(QMetaObject::invokeMethod(_panel, "showItemInspector"));
        QTRY_COMPARE(visible(QStringLiteral("missionItemInspector")).count(), 1);
        QQuickItem *list = visible(QStringLiteral("missionTabPage_list")).value(0);
        QVERIFY(list);
        const auto pickedRowShown = [&]() {
            const QRectF shown = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
            const QList<QQuickItem *> rows = visible(QStringLiteral("missionItemRow"));
            return std::any_of(rows.cbegin(), rows.cend(), [&](QQuickItem *row) {
                return (qvariant_cast<QObject *>(QQmlProperty::read(row, QStringLiteral("missionItem"))) == picked)
                    && shown.contains(row->mapRectToScene(QRectF(0, 0, row->width(), row->height())));
            });
        };
        QTRY_VERIFY(pickedRowShown());
        while (items->count() > before) {
            mission->removeVisualItem(items->count() - 1);
        }
        mission->setCurrentPlanViewSeqNum(first->sequenceNumber(), false);
        QVERIFY(QMetaObject::invokeMethod(_panel, "showItemInspector"));
        QTRY_COMPARE(visible(QStringLiteral("missionItemInspector")).count(), 1);
    }

    // The wheel over the panels stays in them, also over a list that cannot scroll any further
    // (it went on to the map behind and zoomed it); over the map itself it zooms.
    {
        const auto wheelAt = [this](QQuickItem *item) {
            const QPointF point = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
            QWheelEvent wheel(point, _window->mapToGlobal(point), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(_window, &wheel);
        };
        const double zoom = QQmlProperty::read(_map, QStringLiteral("zoomLevel")).toDouble();
        for (const char *name : {"missionTabPage_list", "planPanel_missionTab", "missionTabPage_summary", "planView_toolStrip",
                                 "planView_statusArea"}) {
            QQuickItem *over = visible(QString::fromLatin1(name)).value(0);
            if (!over && qstrcmp(name, "planView_statusArea") == 0) {
                continue;  // the status area is hidden in this build
            }
            QVERIFY2(over, name);
            for (int click = 0; click < 3; ++click) {
                wheelAt(over);
            }
            QCOMPARE(QQmlProperty::read(_map, QStringLiteral("zoomLevel")).toDouble(), zoom);
        }
        wheelAt(_planView);
        QTRY_VERIFY(QQmlProperty::read(_map, QStringLiteral("zoomLevel")).toDouble() < zoom);
        QVERIFY(QQmlProperty::write(_map, QStringLiteral("zoomLevel"), zoom));
    }

    // Raw editing lists the command and frame by their long names and all seven values: the
    // item's editor keeps the inspector's width, every field inside it.
    {
        QQuickItem *editorLoader = visible(QStringLiteral("missionItemInspector_editor")).value(0);
        QVERIFY(editorLoader);
        auto *editor = qvariant_cast<QQuickItem *>(editorLoader->property("item"));
        QVERIFY(editor);
        const QRectF bounds = editorLoader->mapRectToScene(QRectF(0, 0, editorLoader->width(), editorLoader->height()));
        tap(QStringLiteral("simpleItemEditor_rawEdit"));
        QTRY_VERIFY(first->property("rawEdit").toBool());
        const auto valueField = [editor](const QString &label) -> QQuickItem * {
            QQuickItem *found = MainWindowTestSupport::findVisibleItemWhere(editor, [&label](QQuickItem *item) {
                return item->property("text").toString() == label && item->parentItem() && item->parentItem()->childItems().size() > 1;
            });
            return found ? found->parentItem()->childItems().last() : nullptr;
        };
        // Laid out: the last raw value's field stands below the editor's top, beside its label.
        const auto laidOut = [&]() {
            QQuickItem *field = valueField(QStringLiteral("Alt/Z"));
            return field && field->mapToItem(editor, QPointF()).y() > 0.0 && field->x() > 0.0;
        };
        QStringList outside;
        QTRY_VERIFY2(laidOut() && (outside.clear(), collectOutside(editor, bounds.left(), bounds.right(), outside), outside.isEmpty()),
                     qPrintable(outside.join(QStringLiteral("; "))));
        QCOMPARE(editor->width(), editorLoader->width());
        // A coordinate fits its field whole.
        QQuickItem *latitude = valueField(QStringLiteral("Lat/X"));
        QVERIFY(latitude);
        QVERIFY(latitude->property("text").toString().size() >= 9);
        QVERIFY2(latitude->property("contentWidth").toReal() <= latitude->width() - latitude->property("leftPadding").toReal()
                                                                 - latitude->property("rightPadding").toReal(),
                 qPrintable(latitude->property("text").toString()));
        saveScreenshot(QStringLiteral("planview_tabbed_raw_edit.png"));
        tap(QStringLiteral("simpleItemEditor_rawEdit"));
        QTRY_VERIFY(!first->property("rawEdit").toBool());
    }

    // The item menu moves the last item onto the one before it, keeping its own altitude.
    {
        VisualMissionItem *last = items->value<VisualMissionItem *>(3);
        VisualMissionItem *previous = items->value<VisualMissionItem *>(2);
        const double altitude = last->coordinate().altitude();
        mission->setCurrentPlanViewSeqNum(last->sequenceNumber(), false);
        QTRY_VERIFY(text(QStringLiteral("planInspectorHeader_title")).startsWith(QStringLiteral("#3")));
        QObject *menu = _window->findChild<QObject *>(QStringLiteral("missionItemInspector_itemMenu"));
        QVERIFY(menu);
        QObject *toPrevious = menu->findChild<QObject *>(QStringLiteral("missionItemMenu_toPrevious"));
        QVERIFY(toPrevious);
        QTRY_VERIFY(toPrevious->property("enabled").toBool());
        QVERIFY(QMetaObject::invokeMethod(toPrevious, "triggered"));
        QTRY_COMPARE(last->coordinate().latitude(), previous->coordinate().latitude());
        QCOMPARE(last->coordinate().longitude(), previous->coordinate().longitude());
        QCOMPARE(last->coordinate().altitude(), altitude);
        QCOMPARE(menu->findChild<QObject *>(QStringLiteral("missionItemMenu_caption"))->property("text").toString(), QStringLiteral("Item #3"));
        mission->setCurrentPlanViewSeqNum(first->sequenceNumber(), false);
        QTRY_VERIFY(text(QStringLiteral("planInspectorHeader_title")).startsWith(QStringLiteral("#1")));
    }

    // An incomplete item among others (a survey whose area is not drawn yet, added after the
    // second item in a 1280 x 720 window): why it is incomplete shows whole between the header
    // and the editor, clear of both.
    {
        _window->resize(1280, 720);
        tapRowOf(2);
        QTRY_VERIFY(text(QStringLiteral("planInspectorHeader_title")).startsWith(QStringLiteral("#2")));
        VisualMissionItem *survey = mission->insertComplexMissionItem(QStringLiteral("Survey"), centre, 3, true);
        QVERIFY(survey);
        QTRY_COMPARE(text(QStringLiteral("planInspectorHeader_title")), QStringLiteral("#%1  Survey").arg(survey->sequenceNumber()));
        QTRY_COMPARE(visible(QStringLiteral("missionItemInspector_moveDown")).count(), 1);
        QQuickItem *inspector = visible(QStringLiteral("missionItemInspector")).value(0);
        QQuickItem *incomplete = visible(QStringLiteral("missionItemInspector_incomplete")).value(0);
        QVERIFY(inspector && incomplete);
        QQuickItem *header = visible(QStringLiteral("missionItemInspector_header")).value(0);
        QQuickItem *editor = visible(QStringLiteral("missionItemInspector_editor")).value(0);
        QVERIFY(header && editor);
        const auto sceneRect = [](QQuickItem *item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); };
        const auto placement = [&]() {
            return QStringLiteral("header %1-%2, reason %3-%4 (%5 wide, text %6), editor from %7, inspector to %8")
                .arg(sceneRect(header).top()).arg(sceneRect(header).bottom()).arg(sceneRect(incomplete).top())
                .arg(sceneRect(incomplete).bottom()).arg(incomplete->width()).arg(incomplete->property("contentWidth").toReal())
                .arg(sceneRect(editor).top()).arg(sceneRect(inspector).right());
        };
        QTRY_VERIFY2(sceneRect(incomplete).top() >= sceneRect(header).bottom() && sceneRect(incomplete).bottom() <= sceneRect(editor).top()
                         && sceneRect(incomplete).right() <= sceneRect(inspector).right() + 0.5
                         && incomplete->property("contentWidth").toReal() <= incomplete->width() + 0.5,
                     qPrintable(placement()));
        verifyTitleWhole(QStringLiteral("planInspectorHeader_title"));
        saveScreenshot(QStringLiteral("planview_tabbed_incomplete.png"));
        // Gone again, with the camera mode it gave the mission start (which numbers the items).
        mission->removeVisualItem(mission->visualItemIndexForObject(survey));
        mission->settingsItem()->cameraSectionObject()->setSpecifyCameraMode(false);
        QTRY_COMPARE(visible(QStringLiteral("missionItemRow")).count(), 4);
        tapRowOf(1);
        QTRY_VERIFY(first->isCurrentItem());
        QTRY_VERIFY(text(QStringLiteral("planInspectorHeader_title")).startsWith(QStringLiteral("#1")));
        _window->resize(1400, 900);
    }

    // A short window drills in: the list fills the page, a row replaces it with the inspector
    // and Back returns to the list.
    QQuickItem *listInspector = visible(QStringLiteral("missionTabPage_listInspector")).first();
    _window->resize(1400, 500);
    QTRY_COMPARE(QQmlProperty::read(listInspector, QStringLiteral("layout")).toString(), QStringLiteral("drillIn"));
    QTRY_COMPARE(visible(QStringLiteral("missionItemInspector")).count(), 0);
    QTRY_VERIFY(visible(QStringLiteral("missionItemRow")).count() >= 2);
    tapRowOf(1);
    QTRY_COMPARE(visible(QStringLiteral("missionItemInspector")).count(), 1);
    QCOMPARE(visible(QStringLiteral("missionItemRow")).count(), 0);
    // Back, previous and next join the header's buttons: the title still shows whole.
    invoke(QStringLiteral("planInspectorHeader_next"));
    QTRY_COMPARE(text(QStringLiteral("planInspectorHeader_title")), QStringLiteral("#2  Waypoint"));
    verifyTitleWhole(QStringLiteral("planInspectorHeader_title"));
    invoke(QStringLiteral("planInspectorHeader_back"));
    QTRY_COMPARE(visible(QStringLiteral("missionItemInspector")).count(), 0);
    QTRY_VERIFY(visible(QStringLiteral("missionItemRow")).count() >= 2);
    _window->resize(1400, 900);
    QTRY_COMPARE(QQmlProperty::read(listInspector, QStringLiteral("layout")).toString(), QStringLiteral("split"));
    QTest::qWait(100);

    // Fence and rally tabs edit their layers; map clicks on the rally tab add points.
    tap(QStringLiteral("planPanel_fenceTab"));
    QTRY_COMPARE(editLayer(), 2);
    QTRY_COMPARE(visible(QStringLiteral("fenceItemRow")).count(), 1);
    tap(QStringLiteral("planPanel_rallyTab"));
    QTRY_COMPARE(editLayer(), 3);
    click(windowPoint(centre.atDistanceAndAzimuth(100, 0)));
    QTRY_COMPARE(master->rallyPointController()->count(), 1);
    QTRY_COMPARE(visible(QStringLiteral("rallyPointRow")).count(), 1);
    tap(QStringLiteral("planPanel_missionTab"));
    QTRY_COMPARE(editLayer(), 1);

    // ---- the coordinate converter from the tool strip ----
    invoke(QStringLiteral("planToolStrip_coordinates"));
    QTRY_COMPARE(visible(QStringLiteral("coordinateConverter_latitude")).count(), 1);
    QCOMPARE(text(QStringLiteral("coordinateConverter_latitude")), QStringLiteral("47.39770000"));
    typeInto(QStringLiteral("coordinateConverter_latitude"), QStringLiteral("-33.125055"));
    typeInto(QStringLiteral("coordinateConverter_longitude"), QStringLiteral("151.5"));
    QVERIFY(!visible(QStringLiteral("coordinateConverter_center")).first()->isEnabled());
    invoke(QStringLiteral("coordinateConverter_toDMS"));
    QTRY_COMPARE(text(QStringLiteral("coordinateConverter_latitudeDMS")), QStringLiteral("33° 7' 30.20\" S"));
    QCOMPARE(text(QStringLiteral("coordinateConverter_longitudeDMS")), QStringLiteral("151° 30' 0.00\" E"));
    QCOMPARE(text(QStringLiteral("coordinateConverter_result")), QStringLiteral("Result: -33.12505500, 151.50000000"));
    saveScreenshot(QStringLiteral("planview_coordinate_converter.png"));
    // Bad DMS input is refused with its message; a good one centres the map and closes.
    typeInto(QStringLiteral("coordinateConverter_latitudeDMS"), QStringLiteral("33 61 0 S"));
    invoke(QStringLiteral("coordinateConverter_toDecimal"));
    QTRY_VERIFY(text(QStringLiteral("coordinateConverter_result")).startsWith(QStringLiteral("Invalid DMS.")));
    typeInto(QStringLiteral("coordinateConverter_latitudeDMS"), QStringLiteral("47 23 0 N"));
    typeInto(QStringLiteral("coordinateConverter_longitudeDMS"), QStringLiteral("8 32 0 E"));
    invoke(QStringLiteral("coordinateConverter_toDecimal"));
    QTRY_COMPARE(text(QStringLiteral("coordinateConverter_latitude")), QStringLiteral("47.38333333"));
    invoke(QStringLiteral("coordinateConverter_center"));
    QTRY_COMPARE(visible(QStringLiteral("coordinateConverter_latitude")).count(), 0);
    const QGeoCoordinate converted(47.38333333, 8.53333333);
    QTRY_VERIFY(qvariant_cast<QGeoCoordinate>(QQmlProperty::read(_map, QStringLiteral("center"))).distanceTo(converted) < 1.0);

    // ---- locate: back to the planned home ----
    invoke(QStringLiteral("planToolStrip_locate"));
    invoke(QStringLiteral("planLocate_home"));
    QTRY_VERIFY(qvariant_cast<QGeoCoordinate>(QQmlProperty::read(_map, QStringLiteral("center"))).distanceTo(mission->plannedHomePosition()) < 1.0);
    QTRY_COMPARE(visible(QStringLiteral("planLocate_home")).count(), 0);

    // ---- a waypoint 400 m east of item 1, inserted right after it ----
    mission->setCurrentPlanViewSeqNum(first->sequenceNumber(), true);
    invoke(QStringLiteral("planToolStrip_direction"));
    QTRY_COMPARE(visible(QStringLiteral("bearingWaypoint_reference")).count(), 1);
    QVERIFY(text(QStringLiteral("bearingWaypoint_reference")).startsWith(QStringLiteral("Reference item 1: ")));
    typeInto(QStringLiteral("bearingWaypoint_bearing"), QStringLiteral("90"));
    typeInto(QStringLiteral("bearingWaypoint_distance"), QStringLiteral("400"));
    QTRY_VERIFY(text(QStringLiteral("bearingWaypoint_target")).startsWith(QStringLiteral("New waypoint: ")));
    saveScreenshot(QStringLiteral("planview_bearing_waypoint.png"));
    invoke(QStringLiteral("popupDialog_acceptButton"));
    QTRY_COMPARE(items->count(), 5);
    auto *inserted = items->value<VisualMissionItem *>(2);
    QVERIFY(inserted->isCurrentItem());
    QVERIFY(inserted->coordinate().distanceTo(first->coordinate().atDistanceAndAzimuth(400, 90)) < 0.5);
    QTRY_COMPARE(visible(QStringLiteral("bearingWaypoint_reference")).count(), 0);

    // ---- the plan tree: the layer switcher appears; the plan layer is not kept ----
    tap(QStringLiteral("planPanel_planTab"));
    QTRY_COMPARE(editLayer(), 0);
    SettingsManager::instance()->planViewSettings()->useNewPlanPanel()->setRawValue(false);
    QTRY_COMPARE(visible(QStringLiteral("planView_treePanel")).count(), 1);
    QTRY_COMPARE(editLayer(), 1);
    QTRY_COMPARE(visible(QStringLiteral("planView_layerSwitcher")).count(), 1);
    tap(QStringLiteral("planLayerSwitcher_active"));
    QTRY_COMPARE(visible(QStringLiteral("planLayerSwitcher_rallyGroup")).count(), 1);
    QCOMPARE(visible(QStringLiteral("planLayerSwitcher_missionGroup")).count(), 0);
    tap(QStringLiteral("planLayerSwitcher_rallyGroup"));
    QTRY_COMPARE(editLayer(), 3);
    QTRY_COMPARE(visible(QStringLiteral("planLayerSwitcher_fenceGroup")).count(), 0);
    QTRY_COMPARE(visible(QStringLiteral("planTreeView_rallyItem")).count(), 1);
}

QTEST_MAIN(PlanViewTabbedTest)
#include "tst_PlanViewTabbed.moc"
