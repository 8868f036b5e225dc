// Dialogs and popups on a real X display (a virtual X server of the test's own): every kind of
// file dialog opens in its folder, answers a choice made with real pointer clicks and key presses
// and opens there again after an answer elsewhere; combo box lists opened
// with real pointer clicks are drawn on the screen with every entry and closed by a second
// click; and the telemetry-log replay bar opens its file dialog in the telemetry folder, refuses
// a replay while a vehicle is connected and hides itself when closed. The pictures are kept in
// the build folder ("screenshots/dialogs").

#include "ScreenshotTestSupport.h"
#include "MainWindowTestSupport.h"
#include "../Vehicle/VehicleTestSupport.h"
#include "AerivonQmlGlobal.h"
#include "AppSettings.h"
#include "FlyViewSettings.h"
#include "MAVLinkLib.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QScreen>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlProperty>
#include <QtQuick/QQuickItem>
#include <QtTest/QTest>

#include <functional>

namespace {

// The window is the test's only view of the dialog: each signal is written into a root property
// that C++ reads by name. The prefix in `answer` tells which signal came, so one string comparison
// checks both the kind of answer and its path. `rejections` counts instead of setting a flag, so a
// second signal would show as 2.
const char *const kDialogHarness = R"qml(
import QtQuick
import QtQuick.Controls
import MOX
import Aerivon.Controls

ApplicationWindow {
    width: 1200
    height: 800
    visible: true
    property alias dialog: dialog
    property string answer: ""
    property int rejections: 0
    property string message: ""

    MOXFileDialog {
        id: dialog
        title: "Harness"
        nameFilters: ["Parameter Files (*.params)", "All Files (*)"]
        onAcceptedForLoad: (file) => answer = "load:" + file
        onAcceptedForSave: (file) => answer = "save:" + file
        onRejected: rejections++
    }
    Connections {
        target: Aerivon
        function onShowMessageDialogRequested(owner, title, text) { message = text }
    }
}
)qml";

// Every item under `item` (popups live in the window's overlay, beside the content item).
void forEachItem(QQuickItem *item, const std::function<void(QQuickItem *)> &visit)
{
    // A null item ends the walk, so a picker without a content item simply yields no match in
    // pickerPart.
    if (!item) {
        return;
    }
    visit(item);
    // The parent is visited before its children, so the first match is the outermost one. The
    // visitor cannot stop the walk, which is why the searches below test that nothing was found
    // yet before they accept an item.
    for (QQuickItem *child : item->childItems()) {
        forEachItem(child, visit);
    }
}

// Called through QQuickWindow, contentItem() is the root item of the whole window, so popups in
// the overlay are searched too. isVisible() is also false when an ancestor is hidden, so an item
// of that name on a hidden page is passed over.
QQuickItem *findVisibleItem(QQuickWindow *window, const QString &objectName)
{
    QQuickItem *found = nullptr;
    forEachItem(window->contentItem(), [&](QQuickItem *item) {
        if (!found && item->objectName() == objectName && item->isVisible()) {
            found = item;
        }
    });
    return found;
}

// The desktop chooser the dialog has open, once it is shown.
QObject *openPicker(QObject *dialog)
{
    // Null is returned both when there is no picker and while one is still opening, since a
    // popup's `opened` turns true only after its enter transition. Callers therefore poll this
    // function.
    QObject *picker = dialog->property("_picker").value<QObject *>();
    return picker && picker->property("opened").toBool() ? picker : nullptr;
}

// The desktop chooser open anywhere in the window.
QObject *openPickerIn(QQuickWindow *window)
{
    // A popup is a QObject but not an item, so the walk never meets it. It is reached from its own
    // item through parent(), the QObject owner, which is not the same as the visual parentItem().
    QObject *found = nullptr;
    forEachItem(window->contentItem(), [&](QQuickItem *item) {
        QObject *owner = item->parent();
        if (!found && owner && owner->objectName() == QLatin1String("moxFileDialog_picker") && owner->property("opened").toBool()) {
            found = owner;
        }
    });
    return found;
}

// The search stays inside this picker, so parts of the same name elsewhere in the window cannot
// match. The picker must not be null; a part that is hidden or not created yet gives null.
QQuickItem *pickerPart(QObject *picker, const QString &objectName)
{
    auto *content = picker->property("contentItem").value<QQuickItem *>();
    QQuickItem *found = nullptr;
    forEachItem(content, [&](QQuickItem *item) {
        if (!found && item->objectName() == objectName && item->isVisible()) {
            found = item;
        }
    });
    return found;
}

// The centre of an item on the screen once it stays put (a dialog places itself again while its
// contents are laid out just after it opens).
QPoint globalCentre(QQuickItem *item)
{
    const auto centre = [item]() { return item->mapToGlobal(QPointF(item->width() / 2, item->height() / 2)).toPoint(); };
    QPoint last = centre();
    // Three equal samples in a row are needed and each movement starts the count again. Positions
    // A, B, B, B, B take five waits, about 500 ms; an item at rest takes 300 ms.
    for (int settled = 0; settled < 3;) {
        // qWait keeps the event loop running, so the layout can go on moving the item between two
        // samples. A plain sleep would freeze it and make it look settled.
        QTest::qWait(100);
        const QPoint now = centre();
        settled = now == last ? settled + 1 : 0;
        last = now;
    }
    return last;
}

// Only the corner is mapped to the screen; the size is the item's own, so the result holds for
// items that are not scaled.
QRect globalRect(QQuickItem *item)
{
    const QPointF topLeft = item->mapToGlobal(QPointF(0, 0));
    return QRect(topLeft.toPoint(), QSize(qRound(item->width()), qRound(item->height())));
}

// Window 0 stands for the whole screen, so the picture holds what the X server really shows. One
// fixed format without alpha lets pixels of different pictures be compared directly.
QImage grabScreen()
{
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

// Share of the pixels inside `rect` that differ between two screen pictures.
double changedShare(const QImage &before, const QImage &after, const QRect &rect)
{
    // Clipping to both pictures keeps pixel() inside their bounds. Without any overlap the share
    // is 0, the same as "nothing changed". QRect's bottom() and right() are the last row and
    // column inside, hence `<=` in the loops. In a 10 by 10 area, 2 differing pixels give 0.02.
    const QRect area = rect.intersected(before.rect()).intersected(after.rect());
    if (area.isEmpty()) {
        return 0;
    }
    qint64 changed = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            changed += before.pixel(x, y) != after.pixel(x, y) ? 1 : 0;
        }
    }
    return double(changed) / double(area.width() * area.height());
}

} // namespace

// Qt Test runs initTestCase first and then calls each test once for every row of its `_data`
// function. The tests share one process and its settings singletons, while each run loads an
// engine of its own and keeps it in a local variable, because the engine owns the window.
class tst_DialogsOnScreen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fileDialogsOfEveryKind_data();
    void fileDialogsOfEveryKind();
    void comboBoxListsDrawnOnClick_data();
    void comboBoxListsDrawnOnClick();
    void replayBar();

private:
    std::unique_ptr<QQmlApplicationEngine> _loadHarness();
    // A real pointer click (through the X server) at a point of the screen.
    void _pointerClick(const QPoint &globalPoint);
    QString _writeTelemetryLog(const QString &path);

    QString _outputDir;
    // Removed with its contents when the test object is destroyed; the tests keep to separate
    // sub-folders of it.
    QTemporaryDir _dir;
};

void tst_DialogsOnScreen::initTestCase()
{
    // Real clicks and screen pictures need an X server, so another platform plugin such as
    // offscreen stops the run here, before any test starts.
    QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"), "the test runs under a virtual X server (xvfb-run)");
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty(), "xdotool is needed (tools/install-deps.sh)");
    QVERIFY(_dir.isValid());
    VehicleTestSupport::initApplication("tst_DialogsOnScreen");
    _outputDir = qEnvironmentVariable("MOX_TEST_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots/dialogs");
    QVERIFY(QDir().mkpath(_outputDir));
}

std::unique_ptr<QQmlApplicationEngine> tst_DialogsOnScreen::_loadHarness()
{
    auto engine = std::make_unique<QQmlApplicationEngine>();
    // The import path and the image provider must be in place before loadData, which resolves the
    // imports at once. The engine takes ownership of the provider. If the QML fails to load,
    // rootObjects() stays empty and the caller's check of the window fails.
    engine->addImportPath(QStringLiteral("qrc:/qml"));
    engine->addImageProvider(QStringLiteral("coloredsvg"), new ColoredSvgImageProvider());
    engine->loadData(kDialogHarness);
    return engine;
}

void tst_DialogsOnScreen::_pointerClick(const QPoint &globalPoint)
{
    // QVERIFY returns from this helper only: a failed click is recorded, but the calling test
    // carries on to its own next check.
    QVERIFY(ScreenshotTestSupport::pointerClick(globalPoint));
}

void tst_DialogsOnScreen::fileDialogsOfEveryKind_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("open file") << QStringLiteral("open");
    QTest::newRow("save file") << QStringLiteral("save");
    QTest::newRow("folder") << QStringLiteral("folder");
}

void tst_DialogsOnScreen::fileDialogsOfEveryKind()
{
    QFETCH(QString, kind);
    // Each kind gets its own pair of folders, such as `open/Parameters` and `open/Elsewhere`, so
    // no row sees files of another. `elsewhere` lies beside `home`, not under it.
    const QString home = _dir.filePath(kind + QStringLiteral("/Parameters"));
    const QString elsewhere = _dir.filePath(kind + QStringLiteral("/Elsewhere"));
    QVERIFY(QDir().mkpath(home + QStringLiteral("/Older")) && QDir().mkpath(elsewhere));
    for (const QString &name : QStringList{home + QStringLiteral("/vehicle.params"), home + QStringLiteral("/Older/first.params")}) {
        QFile existing(name);
        QVERIFY(existing.open(QIODevice::WriteOnly));
    }

    auto engine = _loadHarness();
    auto *window = qobject_cast<QQuickWindow *>(engine->rootObjects().value(0));
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // Typed keys go to the window that has the input focus.
    window->requestActivate();
    QObject *dialog = window->property("dialog").value<QObject *>();
    QVERIFY(dialog);
    dialog->setProperty("folder", home);
    dialog->setProperty("selectFolder", kind == QLatin1String("folder"));
    const auto open = [&]() { QVERIFY(QMetaObject::invokeMethod(dialog, kind == QLatin1String("save") ? "openForSave" : "openForLoad")); };
    // The QTRY macros return without a value, which a lambda returning a pointer cannot do, so
    // this waits with qWaitFor and gives null after 10 seconds.
    const auto part = [&](QObject *picker, const QString &name) {
        QQuickItem *item = nullptr;
        QTest::qWaitFor([&]() { return (item = pickerPart(picker, name)) != nullptr; }, 10000);
        return item;
    };

    // It opens, in its folder, and is drawn.
    const QImage before = grabScreen();
    open();
    QObject *picker = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((picker = openPicker(dialog)) != nullptr, 20000);
    QQuickItem *folderField = part(picker, QStringLiteral("filePicker_folder"));
    QVERIFY(folderField);
    QCOMPARE(folderField->property("text").toString(), home);
    QQuickItem *frame = part(picker, QStringLiteral("popupDialog_frame"));
    QVERIFY(frame);
    const QRect shown = globalRect(frame);
    QVERIFY2(QRect(window->position(), window->size()).contains(shown), "the dialog lies inside the window");
    QImage after;
    // Drawn: its place on the screen changed and shows what the scene now holds there.
    QTRY_VERIFY_WITH_TIMEOUT([&]() {
        // Both conditions are needed. The change against `before` shows that something appeared,
        // and the match with the scene shows that it is the finished dialog, not a half-drawn one.
        // The translation turns screen into window coordinates: with the window at (100, 50), a
        // frame at (300, 250) is at (200, 200) in the scene.
        after = grabScreen();
        const QImage scene = window->grabWindow().convertToFormat(QImage::Format_RGB32);
        const QImage screenPart = after.copy(shown);
        return changedShare(before, after, shown) > 0.02
               && changedShare(screenPart, scene.copy(shown.translated(-window->position())), screenPart.rect()) < 0.02;
    }(), 20000);
    QVERIFY(after.save(_outputDir + QStringLiteral("/filedialog_%1.png").arg(kind)));

    // The user's answer, by pointer and keys: a file clicked in a sub-folder then Open, a new
    // absolute name typed then Save, a folder clicked then Open.
    QQuickItem *accept = part(picker, QStringLiteral("popupDialog_acceptButton"));
    QVERIFY(accept);
    QCOMPARE(accept->property("text").toString(), kind == QLatin1String("save") ? QStringLiteral("Save") : QStringLiteral("Open"));
    QString expected;
    if (kind == QLatin1String("open")) {
        QQuickItem *older = part(picker, QStringLiteral("filePicker_entry_Older"));
        QVERIFY(older);
        // Passing 2 enters the folder: the file looked for next exists only inside `Older`. The
        // folder row below clicks once, which selects the folder without entering it.
        QVERIFY(ScreenshotTestSupport::pointerClick(globalCentre(older), 2));
        QQuickItem *file = part(picker, QStringLiteral("filePicker_entry_first.params"));
        QVERIFY(file);
        _pointerClick(globalCentre(file));
        QTRY_COMPARE_WITH_TIMEOUT(part(picker, QStringLiteral("filePicker_name"))->property("text").toString(), QStringLiteral("first.params"), 10000);
        // Clicking a file only fills in its name. The picker must still be open and no answer
        // given, so that the answer checked below can come only from the Open button.
        QVERIFY(openPicker(dialog) == picker);
        QCOMPARE(window->property("answer").toString(), QString());
        expected = QStringLiteral("load:") + home + QStringLiteral("/Older/first.params");
    } else if (kind == QLatin1String("save")) {
        QVERIFY(!accept->isEnabled());
        _pointerClick(globalCentre(part(picker, QStringLiteral("filePicker_name"))));
        // The typed absolute path wins over the folder on display, and it has no suffix: `copy` is
        // expected back as `copy.params`, matching the first name filter of the harness.
        QVERIFY(ScreenshotTestSupport::typeText(elsewhere + QStringLiteral("/copy")));
        QTRY_VERIFY_WITH_TIMEOUT(accept->isEnabled(), 10000);
        expected = QStringLiteral("save:") + elsewhere + QStringLiteral("/copy.params");
    } else {
        QQuickItem *older = part(picker, QStringLiteral("filePicker_entry_Older"));
        QVERIFY(older);
        _pointerClick(globalCentre(older));
        expected = QStringLiteral("load:") + home + QStringLiteral("/Older");
    }
    _pointerClick(globalCentre(accept));
    QTRY_COMPARE_WITH_TIMEOUT(window->property("answer").toString(), expected, 10000);
    // The old picker must be gone before the dialog is opened again, or openPicker could hand back
    // the one just answered.
    QTRY_VERIFY_WITH_TIMEOUT(dialog->property("_picker").value<QObject *>() == nullptr, 10000);

    // The next opening starts in the dialog's folder again; Cancel answers with `rejected`.
    open();
    QTRY_VERIFY_WITH_TIMEOUT((picker = openPicker(dialog)) != nullptr, 20000);
    // Parts belong to one picker, so they are looked up afresh in the new one.
    folderField = part(picker, QStringLiteral("filePicker_folder"));
    QVERIFY(folderField);
    QCOMPARE(folderField->property("text").toString(), home);
    QQuickItem *cancel = part(picker, QStringLiteral("popupDialog_rejectButton"));
    QVERIFY(cancel);
    _pointerClick(globalCentre(cancel));
    // Exactly 1 also proves that the accepted answer before it was not counted as a rejection.
    QTRY_COMPARE_WITH_TIMEOUT(window->property("rejections").toInt(), 1, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(dialog->property("_picker").value<QObject *>() == nullptr, 10000);
}

void tst_DialogsOnScreen::comboBoxListsDrawnOnClick_data()
{
    // The value selects the way to the box and names the saved picture. For the last two rows it
    // also completes the object name, as in `settingsComboBox_indoorPalette`.
    QTest::addColumn<QString>("place");
    QTest::newRow("first-run preferred firmware") << QStringLiteral("firstRun");
    QTest::newRow("link editor type") << QStringLiteral("linkType");
    QTest::newRow("color scheme") << QStringLiteral("indoorPalette");
    QTest::newRow("language") << QStringLiteral("qLocaleLanguage");
}

void tst_DialogsOnScreen::comboBoxListsDrawnOnClick()
{
    QFETCH(QString, place);
    const bool firstRun = place == QLatin1String("firstRun");
    if (firstRun) {
        // The record of prompts already shown is reset before the window is loaded, so that the
        // loaded window has the setup prompt to offer.
        SettingsManager::instance()->appSettings()->firstRunPromptIdsShown()->setRawValue(QString());
    }
    auto engine = MainWindowTestSupport::loadMainWindow(firstRun);
    QQuickWindow *window = MainWindowTestSupport::rootWindow(*engine);
    QVERIFY(window);
    QVERIFY(MainWindowTestSupport::placeWindow(window, QRect(0, 0, 1400, 900)));

    QQuickItem *combo = nullptr;
    if (firstRun) {
        QQuickItem *group = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((group = findVisibleItem(window, QStringLiteral("initialSetupVehiclePreferences"))) != nullptr, 20000);
        forEachItem(group, [&](QQuickItem *item) {
            // This box is found by its type. The class name is given as a string because
            // QQuickComboBox is not part of Qt's public C++ API; inherits() also accepts types
            // derived from it in QML.
            if (!combo && item->inherits("QQuickComboBox") && item->isVisible()) {
                combo = item;
            }
        });
    } else if (place == QLatin1String("linkType")) {
        // QML functions with untyped parameters take QVariant, so the argument must be wrapped as
        // one for the call to find the function.
        QMetaObject::invokeMethod(window, "showSettingsTool", Q_ARG(QVariant, QStringLiteral("Comm Links")));
        QQuickItem *add = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((add = findVisibleItem(window, QStringLiteral("addNewLink"))) != nullptr, 20000);
        // Emitting the signal runs the button's handler without the pointer; only the combo box
        // under test gets real clicks.
        QVERIFY(QMetaObject::invokeMethod(add, "clicked"));
        QTRY_VERIFY_WITH_TIMEOUT((combo = findVisibleItem(window, QStringLiteral("linkEditor_typeCombo"))) != nullptr, 20000);
        // The editor centres itself again once its type's form has loaded.
        QQuickItem *form = findVisibleItem(window, QStringLiteral("linkEditor_formLoader"));
        QVERIFY(form);
        QTRY_COMPARE_WITH_TIMEOUT(form->property("status").toInt(), 1 /* Loader.Ready */, 20000);
    } else {
        QMetaObject::invokeMethod(window, "showSettingsTool", Q_ARG(QVariant, QStringLiteral("General")));
        QQuickItem *row = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((row = findVisibleItem(window, QStringLiteral("settingsComboBox_") + place)) != nullptr, 20000);
        combo = row->property("comboBox").value<QQuickItem *>();
    }
    QVERIFY(combo);
    const int count = combo->property("count").toInt();
    QVERIFY2(count >= 2, qPrintable(QString::number(count)));
    auto *popup = combo->property("popup").value<QObject *>();
    QVERIFY(popup);
    // A popup has no screen geometry as an item would, so the list is measured by the item that
    // holds its content, padding included.
    auto *popupItem = popup->property("contentItem").value<QQuickItem *>()->parentItem();
    QVERIFY(popupItem);

    // Settled: the box stays where it is and the screen shows the page as the scene has it now,
    // around the box too.
    QImage before;
    QRect lastBox;
    QTRY_VERIFY_WITH_TIMEOUT([&]() {
        const QRect box = globalRect(combo);
        // `lastBox` starts out empty, so the first pass counts as moved and the box must be found
        // in the same place on two passes in a row before any picture is compared.
        const bool moved = box != lastBox;
        lastBox = box;
        if (moved) {
            return false;
        }
        // One box width to each side and 100 px above and below, cut to the window. A box at (500,
        // 300) of 200 by 30 gives (300, 200) of 600 by 230. `before` is taken in the same pass, so
        // it is the settled page the opened list is compared with.
        const QRect around = QRect(box.x() - box.width(), box.y() - 100, box.width() * 3, box.height() + 200).intersected(window->geometry());
        const QImage scene = window->grabWindow().convertToFormat(QImage::Format_RGB32);
        before = grabScreen();
        const QImage screenPart = before.copy(around);
        const QImage scenePart = scene.copy(around.translated(-window->position()));
        return changedShare(screenPart, scenePart, screenPart.rect()) < 0.02;
    }(), 30000);

    const QPoint centre = globalRect(combo).center();
    _pointerClick(centre);
    QTRY_VERIFY_WITH_TIMEOUT(popup->property("opened").toBool(), 10000);
    // Drawn: the list's place on the screen changed, and it holds every entry.
    QImage after;
    // The comma takes a fresh picture on each try before measuring. The height check keeps out a
    // list that has no size yet.
    QTRY_VERIFY_WITH_TIMEOUT((after = grabScreen(), globalRect(popupItem).height() > 0 && changedShare(before, after, globalRect(popupItem)) > 0.3),
                             10000);
    QVERIFY(after.save(_outputDir + QStringLiteral("/combo_%1.png").arg(place)));
    const QRect list = globalRect(popupItem);
    int entriesShown = 0;
    forEachItem(popupItem, [&](QQuickItem *item) {
        // Only entries lying wholly inside the list count, since a scrolling list may also hold
        // entries that are cut off at its edge.
        if (item->inherits("QQuickItemDelegate") && item->isVisible() && list.contains(globalRect(item))) {
            ++entriesShown;
        }
    });
    // A short list must show every entry. One too long to fit scrolls, and passes if it is at
    // least a third of the window high: 300 px in a window of 900.
    QVERIFY2(entriesShown == count || list.height() >= window->height() / 3,
             qPrintable(QStringLiteral("%1 of %2 entries in %3 px").arg(entriesShown).arg(count).arg(list.height())));

    // A second click on the box closes the list.
    _pointerClick(centre);
    // `visible` stays true until the exit transition has ended, while `opened` would turn false as
    // soon as closing begins.
    QTRY_VERIFY_WITH_TIMEOUT(!popup->property("visible").toBool(), 10000);
    if (firstRun) {
        // The setting outlives this window, so the prompt is marked as shown again for windows
        // loaded later in this process.
        SettingsManager::instance()->appSettings()->firstRunPromptIdsMarkIdAsShown(MOXCorePlugin::instance()->initialSetupPromptId());
    }
}

// A telemetry log of a few heartbeats: each frame after its 8-byte big-endian time in µs.
QString tst_DialogsOnScreen::_writeTelemetryLog(const QString &path)
{
    QFile file(path);
    // An empty result reports that the file could not be opened; the caller checks for it.
    if (!file.open(QIODevice::WriteOnly)) {
        return QString();
    }
    for (int i = 0; i < 20; ++i) {
        mavlink_message_t message;
        mavlink_msg_heartbeat_pack(1, 1, &message, MAV_TYPE_QUADROTOR, MAV_AUTOPILOT_ARDUPILOTMEGA, 0, 0, MAV_STATE_STANDBY);
        uint8_t buffer[MAVLINK_MAX_PACKET_LEN];
        const uint16_t length = mavlink_msg_to_send_buffer(buffer, &message);
        // Frames lie 100000 µs apart, so the 20 heartbeats span 1.9 seconds.
        const quint64 time = 1700000000000000ULL + quint64(i) * 100000ULL;
        // The highest byte goes first: a time of 0x0102 would be written as six zero bytes, then
        // 01 and 02. `shift` must be signed, because the loop ends when it reaches -8.
        for (int shift = 56; shift >= 0; shift -= 8) {
            file.putChar(char((time >> shift) & 0xff));
        }
        // Only the `length` bytes the message really takes are written, not the whole buffer, so
        // the next time stamp follows directly.
        file.write(reinterpret_cast<const char *>(buffer), length);
    }
    return path;
}

void tst_DialogsOnScreen::replayBar()
{
    AppSettings *app = SettingsManager::instance()->appSettings();
    // The save path is set before the telemetry folder is asked for, so the log is written to the
    // same folder the file dialog is later expected to open in.
    app->savePath()->setRawValue(_dir.filePath(QStringLiteral("Station")));
    QVERIFY(QDir().mkpath(app->telemetrySavePath()));
    const QString log = _writeTelemetryLog(app->telemetrySavePath() + QStringLiteral("/flight.tlog"));
    QVERIFY(!log.isEmpty());
    SettingsManager::instance()->flyViewSettings()->showLogReplayStatusBar()->setRawValue(true);

    auto engine = MainWindowTestSupport::loadMainWindow();
    QQuickWindow *window = MainWindowTestSupport::rootWindow(*engine);
    QVERIFY(window);
    QVERIFY(MainWindowTestSupport::placeWindow(window, QRect(0, 0, 1400, 900)));
    QQuickItem *load = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((load = findVisibleItem(window, QStringLiteral("logReplay_loadButton"))) != nullptr, 20000);
    // The probe is created in the window's own engine, because a QML singleton may have a separate
    // instance in each engine. This gives the very object whose signal the page uses, and the spy
    // is attached before the first click.
    QQmlComponent probe(engine.get());
    probe.setData("import QtQml\nimport MOX\nQtObject { property var global: Aerivon }\n", QUrl());
    std::unique_ptr<QObject> probeObject(probe.create());
    QVERIFY2(probeObject, qPrintable(probe.errorString()));
    auto *global = qobject_cast<AerivonQmlGlobal *>(probeObject->property("global").value<QObject *>());
    QVERIFY(global);
    QSignalSpy messages(global, &AerivonQmlGlobal::showMessageDialogRequested);

    // With a vehicle connected the replay is refused at once: no file dialog, no new link.
    {
        VehicleTestSupport::LinkedVehicle linked;
        ScriptedVehicle::Options options;
        options.systemId = 7;
        QVERIFY(linked.start(options));
        QTRY_VERIFY_WITH_TIMEOUT(MultiVehicleManager::instance()->activeVehicle() != nullptr, 10000);
        // Taken with the vehicle's own link already in place, so that only a link added by the
        // click would change the number.
        const qsizetype configurations = LinkManager::instance()->configurations().size();
        QVERIFY(QMetaObject::invokeMethod(load, "clicked"));
        QTRY_COMPARE_WITH_TIMEOUT(messages.count(), 1, 10000);
        // Index 2 is the text; the signal carries owner, title and text in that order.
        QCOMPARE(messages.first().at(2).toString(), QStringLiteral("You must close all connections prior to replaying a log."));
        // Lets an opening that was merely queued take place; otherwise the check that no picker is
        // open could pass too early.
        QCoreApplication::processEvents();
        QVERIFY(openPickerIn(window) == nullptr);
        QCOMPARE(LinkManager::instance()->configurations().size(), configurations);
        // The scripted vehicle goes first, then the station is reset. The wait for no active
        // vehicle matters because the next click would otherwise be refused again.
        linked.scripted.reset();
        QVERIFY(VehicleTestSupport::resetStation());
        QTRY_VERIFY_WITH_TIMEOUT(MultiVehicleManager::instance()->activeVehicle() == nullptr, 15000);
    }

    // Without one the file dialog opens in the telemetry folder; the chosen log replays.
    QVERIFY(QMetaObject::invokeMethod(load, "clicked"));
    QObject *picker = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((picker = openPickerIn(window)) != nullptr, 20000);
    QQuickItem *folderField = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((folderField = pickerPart(picker, QStringLiteral("filePicker_folder"))) != nullptr, 10000);
    QCOMPARE(folderField->property("text").toString(), app->telemetrySavePath());
    QQuickItem *logEntry = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((logEntry = pickerPart(picker, QStringLiteral("filePicker_entry_") + QFileInfo(log).fileName())) != nullptr, 10000);
    // The double click answers the dialog by itself; the Open button is not pressed here.
    QVERIFY(ScreenshotTestSupport::pointerClick(globalCentre(logEntry), 2));
    // The same button loads and closes, and its text tells which: `Close` means that the log was
    // accepted, and the next `clicked` ends the replay.
    QTRY_COMPARE_WITH_TIMEOUT(load->property("text").toString(), QStringLiteral("Close"), 20000);

    // Close ends the replay and hides the bar.
    QVERIFY(QMetaObject::invokeMethod(load, "clicked"));
    QTRY_VERIFY_WITH_TIMEOUT(!SettingsManager::instance()->flyViewSettings()->showLogReplayStatusBar()->rawValue().toBool(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(findVisibleItem(window, QStringLiteral("logReplay_loadButton")) == nullptr, 10000);
    // The replay runs over a link, so an empty list shows that closing the bar ended the replay
    // and did not just hide it.
    QTRY_VERIFY_WITH_TIMEOUT(LinkManager::instance()->links().isEmpty(), 10000);
    QVERIFY(VehicleTestSupport::resetStation());
}

// The test runs itself again under xvfb-run, so it always has an X server of its own.
int main(int argc, char **argv)
{
    // A code of 0 or more is the result of the run under xvfb-run and is passed on as this
    // process's own. A negative one means the tests are to run here. This must come before
    // QGuiApplication, which connects to the display when constructed.
    if (const int code = ScreenshotTestSupport::rerunUnderXvfb(argc, argv); code >= 0) {
        return code;
    }
    QGuiApplication app(argc, argv);
    tst_DialogsOnScreen test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_DialogsOnScreen.moc"
