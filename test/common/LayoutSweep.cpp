/*
 * Drives the real main window through its pages and runs the layout checks on each in several
 * sizes and palettes. openWindow() must succeed first, and allowances must be added before the
 * visits they excuse. The walk methods find buttons by object name, text or type, click them and
 * call visit(), which applies each look, waits for the scene to stand still, checks it and saves a
 * picture. Findings gather in `_recorded` under page and fault, and finish() merges them across
 * pages and returns those that no allowance covers.
 */
#include "LayoutSweep.h"

#include "../UI/MainWindowTestSupport.h"
#include "ColoredSvgImageProvider.h"
#include "DroviCorePlugin.h"
#include "MOXImageProvider.h"
#include "MOXPalette.h"
#include "QuickSettledClick.h"
#include "SettingsManager.h"
#include "AppSettings.h"
#include "VehicleGeometryImage.h"

#include <QtCore/QDir>
#include <QtCore/QPointer>
#include <QtGui/QFontDatabase>
#include <QtGui/QImage>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtQuickTest/quicktest.h>
#include <QtTest/QTest>

namespace LayoutSweep {

// Gives for example "1280x720 light". The name labels findings in the report and tells finish()
// which looks it has already listed for a fault.
QString Config::name() const
{
    return QStringLiteral("%1x%2 %3").arg(size.width()).arg(size.height()).arg(light ? QStringLiteral("light") : QStringLiteral("dark"));
}

// Neighbouring entries differ in one thing only, palette or size, so running through the four
// looks in either direction resizes the window once. openWindow() starts in the first entry.
QList<Config> configs()
{
    return {{QSize(1280, 720), false}, {QSize(1280, 720), true}, {QSize(1600, 900), true}, {QSize(1600, 900), false}};
}

// Kind must be equal, and each of the three patterns must match its own string. An empty pattern
// accepts anything. The others are searched for, not anchored: "Save" also matches "Save As", so
// an exact text needs "^Save$".
bool Allowance::matches(LayoutChecks::Kind findingKind, const QString &findingPage, const LayoutChecks::Finding &finding) const
{
    const auto matchesPattern = [](const QString &pattern, const QString &value) {
        return pattern.isEmpty() || QRegularExpression(pattern).match(value).hasMatch();
    };
    return kind == findingKind && matchesPattern(page, findingPage) && matchesPattern(item, finding.item) && matchesPattern(text, finding.text);
}

// The map rule is set here because two readers share it: the checks leave map content out, and
// _signature() does too, so a map that is still moving does not keep settle() waiting. The clock
// starts here as well, so the total time in the report includes opening the window.
Sweep::Sweep(const QString &group)
    : _group(group)
{
    _options.skipSubtree = LayoutChecks::isMapContent;
    _clock.start();
}

// The plugin made the engine and is the one to delete it. release() gives up ownership first, so
// that the engine is not deleted a second time when `_engine` itself goes.
Sweep::~Sweep()
{
    if (_engine) {
        if (auto *plugin = MOXCorePlugin::instance()) {
            plugin->deleteQmlEngine(_engine.release());
        }
    }
}

// Returns false when the vendor plugin is not active, when no root window came out of the load, or
// when the window is not exposed or does not settle. The other methods use `_window` without a
// null check, so nothing may be visited after a failure here.
bool Sweep::openWindow()
{
    // The program's own fonts, as its start-up loads them.
    (void) QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/opensans"));
    (void) QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/opensans-demibold"));
    auto *plugin = qobject_cast<DroviCorePlugin *>(MOXCorePlugin::instance());
    if (!plugin) {
        qWarning("layout sweep: the vendor core plugin is not the core plugin");
        return false;
    }
    plugin->setShowAdvancedUI(true);
    QQmlApplicationEngine *created = plugin->createQmlEngine(nullptr);
    // The image providers have to be in place before load(), because the QML asks for their images
    // while it is being built. The engine takes ownership of the providers passed to it.
    created->addImageProvider(QStringLiteral("coloredsvg"), new ColoredSvgImageProvider());
    created->addImageProvider(QStringLiteral("MOXImages"), new MOXImageProvider());
    GeometryImage::VehicleGeometryImageProvider::registerWith(created);
    // Marked as shown before the load, so that the first-run prompt does not open over the window
    // and end up in the looks.
    SettingsManager::instance()->appSettings()->firstRunPromptIdsMarkIdAsShown(plugin->initialSetupPromptId());
    created->load(QUrl(QStringLiteral("qrc:/qml/Aerivon/MainWindow.qml")));
    // Owned from here on, before the window is looked for, so that the destructor also cleans up
    // after a load that gave no window.
    _engine.reset(created);
    _window = MainWindowTestSupport::rootWindow(*created);
    if (!_window) {
        return false;
    }
    _window->showNormal();
    _apply(configs().first());
    _galleryDir = qEnvironmentVariable("MOX_TEST_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/layout-sweep/") + _group;
    // Pictures of an earlier run of the same group go first. The file names carry a visit number,
    // so leftovers would otherwise mix with the new ones when the number or order of pages has
    // changed.
    QDir(_galleryDir).removeRecursively();
    (void) QDir().mkpath(_galleryDir);
    return QTest::qWaitForWindowExposed(_window) && settle();
}

// Changes only what differs, so asking for the current look costs nothing. It does not wait:
// callers settle() afterwards. The theme is global, not a property of this window.
void Sweep::_apply(const Config &config)
{
    if (_window->size() != config.size) {
        _window->setGeometry(QRect(QPoint(0, 0), config.size));
    }
    const MOXPalette::Theme theme = config.light ? MOXPalette::Light : MOXPalette::Dark;
    if (MOXPalette::globalTheme() != theme) {
        MOXPalette::setGlobalTheme(theme);
    }
}

// Condenses the visible tree into one number, so that two looks can be compared without keeping
// the geometry. Item addresses are mixed in too, so an item replaced by another of the same size
// and place normally counts as a change.
quint64 Sweep::_signature() const
{
    quint64 hash = 1469598103934665603ull;
    const auto mix = [&hash](qint64 value) {
        hash ^= quint64(value);
        hash *= 1099511628211ull;
    };
    std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
        // A hidden item ends the walk for its whole subtree, so changes among hidden items do not
        // delay settling.
        if (!item->isVisible() || (_options.skipSubtree && _options.skipSubtree(item))) {
            return;
        }
        const QPointF scene = item->mapToScene(QPointF(0, 0));
        mix(qint64(quintptr(item)));
        // Rounded to half pixels, and opacity below to steps of 0.05, so that tiny jitter does not
        // count as movement. An x of 10.1 gives 20 and so does 10.2, while 10.3 gives 21.
        mix(qRound(scene.x() * 2));
        mix(qRound(scene.y() * 2));
        mix(qRound(item->width() * 2));
        mix(qRound(item->height() * 2));
        mix(qRound(item->opacity() * 20));
        for (QQuickItem *child : item->childItems()) {
            walk(child);
        }
    };
    walk(_window->contentItem());
    return hash;
}

// Waits until three looks in a row give the same signature, which takes at least two pauses of 40
// ms. The timeout is tested only between looks, so a slow polish can run past it. Time spent is
// added up on both exits, and a failure is counted for the report.
bool Sweep::settle(int timeoutMs)
{
    QElapsedTimer elapsed;
    elapsed.start();
    quint64 last = 0;
    int steady = 0;
    while (elapsed.elapsed() < timeoutMs) {
        (void) QQuickTest::qWaitForPolish(_window, 5000);
        const quint64 now = _signature();
        if (now == last) {
            // Unchanged over three looks spread over a few frames: loaders have loaded, layouts
            // have settled, transitions have ended.
            if (++steady >= 2) {
                _settleMs += elapsed.elapsed();
                return true;
            }
        } else {
            steady = 0;
            last = now;
        }
        QTest::qWait(40);
    }
    _settleMs += elapsed.elapsed();
    ++_unsettled;
    return false;
}

// Sends a real mouse click to the centre of the item, so whatever lies on top at that point
// receives it, as it would for an operator. False means the item was null or hidden, or that the
// scene did not settle afterwards.
bool Sweep::click(QQuickItem *item)
{
    if (!item || !item->isVisible()) {
        return false;
    }
    // Scrolling moves the item, and the layout may follow a moment later. The centre is therefore
    // worked out only after the polish; taken earlier, it could point at another item.
    QuickSettledClick::scrollIntoView(item);
    (void) QQuickTest::qWaitForPolish(_window, 5000);
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(_window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    return settle();
}

// Calls a function of the root window by name. An invalid QVariant, not an empty one, stands for
// "no argument": a null QString still makes a valid QVariant and selects the call with one
// argument.
bool Sweep::invoke(const char *function, const QVariant &argument)
{
    const bool invoked = argument.isValid() ? QMetaObject::invokeMethod(_window, function, Q_ARG(QVariant, argument))
                                            : QMetaObject::invokeMethod(_window, function);
    return invoked && settle();
}

QQuickItem *Sweep::find(const QString &objectName, QQuickItem *under) const
{
    return MainWindowTestSupport::findVisibleItem(under ? under : _window->contentItem(), objectName);
}

// Walks depth first, parents before children, and includes the starting item. Without `under` it
// searches the whole window, so a caller whose container may be gone has to test for null first.
QList<QQuickItem *> Sweep::findAll(const std::function<bool(QQuickItem *)> &matches, QQuickItem *under) const
{
    QList<QQuickItem *> found;
    std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
        if (!item->isVisible()) {
            return;
        }
        if (matches(item)) {
            found.append(item);
        }
        for (QQuickItem *child : item->childItems()) {
            walk(child);
        }
    };
    walk(under ? under : _window->contentItem());
    return found;
}

// Searches again on each poll instead of holding a pointer, since the item may not exist yet. On
// timeout the result of the last search, null, is returned.
QQuickItem *Sweep::waitFor(const QString &objectName, int timeoutMs)
{
    QQuickItem *found = nullptr;
    (void) QTest::qWaitFor([&]() { return (found = find(objectName)) != nullptr; }, timeoutMs);
    return found;
}

// Excuses a finding for good. It then does not fail the run, and finish() only counts it. Patterns
// follow the rules of Allowance::matches(), and the first allowance that fits is used, so a broad
// one added early hides a narrower one added later.
void Sweep::allow(LayoutChecks::Kind kind, const QString &page, const QString &item, const QString &text, const QString &reason)
{
    _allowances.append(Allowance{kind, page, item, text, reason, false});
}

// Like allow(), but for something still to be dealt with: finish() prints each such line with
// `who` in brackets, so that it stays in sight without failing the run.
void Sweep::pending(LayoutChecks::Kind kind, const QString &page, const QString &item, const QString &text, const QString &who)
{
    _allowances.append(Allowance{kind, page, item, text, who, true});
}

// Checks one page in all four looks. `page` is part of the key under which findings are recorded,
// so different pages need different names. With a null `root` the whole window is checked.
// `prepare` brings back what a resize may have closed or rebuilt, and returns true once the page
// is ready.
void Sweep::visit(const QString &page, QQuickItem *root, const std::function<bool()> &prepare)
{
    QList<Config> order = configs();
    // Every other visit runs the looks backwards, so it begins in the look the previous visit
    // ended in. After a run ending in 1600x900 dark, the next starts there and resizes once, not
    // twice.
    if (!_forward) {
        std::reverse(order.begin(), order.end());
    }
    _forward = !_forward;
    ++_visits;
    _pages.append(page);
    for (const Config &config : std::as_const(order)) {
        // Read before _apply() changes it: this is how the step tells a resize from a mere change
        // of palette.
        const QSize before = _window->size();
        _apply(config);
        if (!settle()) {
            qWarning().noquote() << "layout sweep:" << page << config.name() << "did not settle";
        }
        // The size test comes first, so `prepare` is not called at all after a palette change.
        // After a resize it is polled for up to 10 s. A failure is only reported, and the look is
        // still checked and photographed.
        if (prepare && before != config.size && !QTest::qWaitFor(prepare, 10000)) {
            qWarning().noquote() << "layout sweep:" << page << config.name() << "could not be brought up again";
        }
        if (const QString dump = qEnvironmentVariable("MOX_LAYOUT_SWEEP_DUMP"); !dump.isEmpty()) {
            _dumpChains(page + QLatin1Char(' ') + config.name(), dump);
        }
        QElapsedTimer timer;
        timer.start();
        const QList<LayoutChecks::Finding> findings = LayoutChecks::check(_window, root, _options);
        // restart() returns the time so far and begins anew, so the checks and the recording with
        // its picture are timed apart.
        _checkMs += timer.restart();
        _record(page, config, findings);
        _save(page, config);
        _pictureMs += timer.elapsed();
    }
}

// For looking into a finding: the ancestor chain of every item whose text matches `pattern`,
// with what the checks read of each ancestor.
void Sweep::_dumpChains(const QString &where, const QString &pattern) const
{
    // The pattern is tried on both text and object name, and only visible items are searched. Each
    // chain runs from the item up to the root, since a cut or covered text is often explained by
    // the clip, z or size of an ancestor.
    const QRegularExpression matcher(pattern);
    for (QQuickItem *item : findAll([&](QQuickItem *candidate) {
             return matcher.match(candidate->property("text").toString()).hasMatch() || matcher.match(candidate->objectName()).hasMatch();
         })) {
        qInfo().noquote() << "layout sweep: chain in" << where;
        for (QQuickItem *a = item; a; a = a->parentItem()) {
            const QRectF box = a->mapRectToScene(QRectF(0, 0, a->width(), a->height()));
            QString line = QStringLiteral("  %1 '%2' %3,%4 %5x%6 z%7 clip%8").arg(LayoutChecks::describeItem(a), a->property("text").toString().left(30))
                               .arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height()).arg(a->z()).arg(a->clip());
            for (const char *name : {"availableHeight", "implicitWidth", "implicitHeight"}) {
                if (const QVariant value = a->property(name); value.isValid()) {
                    line += QStringLiteral(" %1 %2").arg(QLatin1String(name)).arg(value.toReal());
                }
            }
            if (a->inherits("QQuickFlickable")) {
                line += QStringLiteral(" content %1x%2 at %3,%4 interactive %5").arg(a->property("contentWidth").toReal()).arg(a->property("contentHeight").toReal())
                            .arg(a->property("contentX").toReal()).arg(a->property("contentY").toReal()).arg(a->property("interactive").toBool());
            }
            qInfo().noquote() << line;
        }
    }
}

// Visits the page as it stands, then once for each other usable tab, and finally goes back to the
// tab it found. With three tabs and the second open, the order is second, first, third, and then a
// click on the second. Bars are collected before any click, so a bar that first appears inside
// another tab is not walked.
void Sweep::visitWithTabs(const QString &page, QQuickItem *root)
{
    visit(page, root);
    QQuickItem *under = root ? root : _window->contentItem();
    const QList<QQuickItem *> bars = findAll([](QQuickItem *item) { return item->inherits("QQuickTabBar"); }, under);
    for (QQuickItem *bar : bars) {
        const int count = bar->property("count").toInt();
        const int first = bar->property("currentIndex").toInt();
        for (int index = 0; index < count; ++index) {
            if (index == first) {
                continue;
            }
            QQuickItem *button = nullptr;
            // The C++ class of the tab bar is private to Qt Quick Controls, so its methods and
            // properties are reached by name. `button` stays null when the call fails.
            QMetaObject::invokeMethod(bar, "itemAt", Q_RETURN_ARG(QQuickItem *, button), Q_ARG(int, index));
            if (!button || !button->isVisible() || !button->isEnabled()) {
                continue;
            }
            click(button);
            visit(page + QStringLiteral(" / ") + button->property("text").toString(), root);
        }
        if (QQuickItem *button = nullptr; QMetaObject::invokeMethod(bar, "itemAt", Q_RETURN_ARG(QQuickItem *, button), Q_ARG(int, first)) && button) {
            click(button);
        }
    }
}

void Sweep::walkSettingsView(const QString &prefix)
{
    if (!invoke("showSettingsTool", QString())) {
        return;
    }
    QQuickItem *list = waitFor(QStringLiteral("settings_buttonList"));
    if (!list) {
        qWarning("layout sweep: no settings page list");
        return;
    }
    // Names are kept, not pointers, because opening a page may rebuild the list. Each button is
    // looked up again just before its click.
    QStringList names;
    for (QQuickItem *button : findAll([](QQuickItem *item) {
             return item->objectName().startsWith(QLatin1String("settingsButton_")) && item->inherits("QQuickAbstractButton")
                 && !item->property("text").toString().isEmpty();
         }, list)) {
        names.append(button->objectName());
    }
    for (const QString &name : std::as_const(names)) {
        QQuickItem *button = find(name, list);
        if (!button) {
            qWarning().noquote() << "layout sweep: the settings list lost" << name;
            continue;
        }
        const QString title = button->property("text").toString();
        click(button);
        visitWithTabs(prefix + QLatin1Char(' ') + title);
        // Dialog openers are searched only in the right panel, which keeps the page list itself
        // out. If the panel is not found, visitDialogs() returns at once.
        visitDialogs(prefix + QLatin1Char(' ') + title, find(QStringLiteral("settings_rightPanel")));
    }
}

void Sweep::walkSetupView(const QString &prefix)
{
    if (!invoke("showVehicleConfig")) {
        return;
    }
    static const QRegularExpression entryName(QStringLiteral("^vehicleConfig_(overviewButton|component_.+|\\w+Button)$"));
    QQuickItem *list = nullptr;
    // Reads `list` by reference, so it must be set before a call. In the wait below the assignment
    // stands left of the `&&`: while the list is missing, entries() is not run and does not search
    // the whole window.
    const auto entries = [&]() {
        QStringList names;
        for (QQuickItem *button : findAll([](QQuickItem *item) {
                 return entryName.match(item->objectName()).hasMatch() && item->inherits("QQuickAbstractButton");
             }, list)) {
            names.append(button->objectName());
        }
        return names;
    };
    // The components arrive with the vehicle's parameters.
    if (!QTest::qWaitFor([&]() { return (list = find(QStringLiteral("vehicleConfig_sidebarList"))) && entries().size() > 3; }, 20000)) {
        qWarning("layout sweep: no vehicle configuration list");
        return;
    }
    settle();
    for (const QString &name : entries()) {
        QQuickItem *button = find(name, list);
        if (!button) {
            qWarning().noquote() << "layout sweep: the configuration list lost" << name;
            continue;
        }
        const QString title = button->property("text").toString();
        click(button);
        visitWithTabs(prefix + QLatin1Char(' ') + title);
        visitDialogs(prefix + QLatin1Char(' ') + title, find(QStringLiteral("vehicleConfig_panelLoader")));
    }
}

namespace {

// Types defined in QML get a generated suffix on their class name, so
// "ToolStripDropPanel_QMLTYPE_12" becomes "ToolStripDropPanel". A name without the suffix is
// returned unchanged.
QString qmlTypeName(const QObject *object)
{
    QString name = QString::fromLatin1(object->metaObject()->className());
    const int at = name.indexOf(QLatin1String("_QML"));
    return at > 0 ? name.left(at) : name;
}

} // namespace

// Tries each way of closing in turn, because callers do not know what their click opened. The
// confirmation goes first through its own button. The drop panels, the drawer and whatever Escape
// closes then share the single settle() at the end.
void Sweep::closeOverlays()
{
    if (QQuickItem *close = find(QStringLiteral("guidedActionConfirmClose")); close && close->isEnabled()) {
        click(close);
    }
    for (QQuickItem *panel : findAll([](QQuickItem *item) { return qmlTypeName(item) == QLatin1String("ToolStripDropPanel"); })) {
        QMetaObject::invokeMethod(panel, "hide");
    }
    QMetaObject::invokeMethod(_window, "closeIndicatorDrawer");
    QTest::keyClick(_window, Qt::Key_Escape);
    settle();
}

// Opens, visits and closes one dialog per round. The buttons are searched afresh each time, since
// a closed dialog may have rebuilt the page. Both the list of buttons done and the limit of 32
// rounds keep the loop finite.
void Sweep::visitDialogs(const QString &page, QQuickItem *root)
{
    if (!root) {
        return;
    }
    // Buttons that open a dialog to ask or show something; none that writes, sends, deletes or
    // starts anything.
    static const QRegularExpression opener(
        QStringLiteral("^(Add|Add .+|Edit|Edit .+|Calculate|Categories|Configure|Details|Show details|Help|Import.*|Export.*|New .+|.+\\.\\.\\.|.+…)$"));
    // Searched anywhere in the text and without regard to case, and it wins over `opener`. "Save
    // As..." fits the opener by its dots but is refused for "save". It errs on the side of
    // skipping: "Information..." is refused too, because it contains "format".
    static const QRegularExpression harmful(
        QStringLiteral("(?i)delete|remove|reset|clear|reboot|restart|format|calibrat|upload|download|send|connect|start|stop|apply|save|load|browse|flash|write"));
    const auto popups = [this]() {
        return findAll([](QQuickItem *item) { return item->inherits("QQuickPopupItem") && item->isVisible(); });
    };
    QStringList done;
    for (int round = 0; round < 32; ++round) {
        QQuickItem *next = nullptr;
        for (QQuickItem *button : findAll([](QQuickItem *item) { return item->inherits("QQuickAbstractButton") && item->isEnabled(); }, root)) {
            const QString text = button->property("text").toString().simplified();
            // Buttons with the same text and object name count as one, so a list with an "Edit" in
            // each row has only its first row opened.
            const QString key = text + QLatin1Char('|') + button->objectName();
            if (!done.contains(key) && opener.match(text).hasMatch() && !harmful.match(text).hasMatch()) {
                next = button;
                done.append(key);
                break;
            }
        }
        if (!next) {
            return;
        }
        const QString text = next->property("text").toString().simplified();
        // What is open before the click is noted, here for popups and below for closing buttons.
        // Only something new afterwards is taken as opened by this button, not a popup that was
        // there already.
        const QList<QQuickItem *> before = popups();
        const auto closers = [this]() {
            return findAll([](QQuickItem *item) {
                static const QRegularExpression closing(QStringLiteral("^(Close|Cancel|Back|Done)$"));
                return item->inherits("QQuickAbstractButton") && item->isEnabled() && closing.match(item->property("text").toString()).hasMatch();
            });
        };
        const QList<QQuickItem *> closersBefore = closers();
        click(next);
        QQuickItem *opened = nullptr;
        (void) QTest::qWaitFor([&]() {
            for (QQuickItem *popup : popups()) {
                if (!before.contains(popup)) {
                    opened = popup;
                    return true;
                }
            }
            return false;
        }, 3000);
        if (opened) {
            settle();
            visit(page + QStringLiteral(" / ") + text, opened);
        } else {
            // An editor that opens over the view instead of a dialog: looked at as the window it
            // makes, and left by its own close button.
            QQuickItem *close = nullptr;
            // No break on purpose of the search order: the last new closing button in the tree is
            // the one kept.
            for (QQuickItem *candidate : closers()) {
                if (!closersBefore.contains(candidate)) {
                    close = candidate;
                }
            }
            if (close) {
                settle();
                visit(page + QStringLiteral(" / ") + text);
                click(close);
                continue;
            }
        }
        closeOverlays();
        // Some dialogs may stay open after Escape. More popups than before the click means this
        // one did, and it is then dismissed through its reject button.
        if (QQuickItem *reject = find(QStringLiteral("popupDialog_rejectButton")); reject && popups().size() > before.size()) {
            click(reject);
        }
    }
}

void Sweep::walkToolbarIndicators(const QString &prefix, const QStringList &otherItems)
{
    // Guarded pointers, because a page opened from one indicator may destroy another. Such an
    // entry turns null and is skipped.
    QList<QPointer<QQuickItem>> indicators;
    for (const QString &name : otherItems) {
        if (QQuickItem *item = find(name)) {
            indicators.append(item);
        }
    }
    if (QQuickItem *row = find(QStringLiteral("flyViewToolBarIndicators"))) {
        for (QQuickItem *loader : row->childItems()) {
            // The children of the row are loaders. The indicator to click is the object each has
            // loaded, which is null while a loader is empty.
            auto *item = loader->property("item").value<QQuickItem *>();
            if (loader->isVisible() && item && item->isVisible()) {
                indicators.append(item);
            }
        }
    }
    QObject *drawer = _window->property("indicatorDrawer").value<QObject *>();
    for (const QPointer<QQuickItem> &indicator : std::as_const(indicators)) {
        if (!indicator || !indicator->isVisible()) {
            continue;
        }
        const QString name = indicator->objectName().isEmpty() ? qmlTypeName(indicator) : indicator->objectName();
        click(indicator);
        // A popup's `opened` turns true only when its enter transition has ended, so the page is
        // not measured while it slides in.
        if (!drawer || !QTest::qWaitFor([drawer]() { return drawer->property("opened").toBool(); }, 5000)) {
            qWarning().noquote() << "layout sweep: tapping" << name << "opened no page";
            closeOverlays();
            continue;
        }
        settle();
        visitWithTabs(prefix + QLatin1Char(' ') + name);
        if (QQuickItem *expand = find(QStringLiteral("indicatorDrawer_expandButton")); expand && expand->isEnabled()) {
            click(expand);
            visitWithTabs(prefix + QLatin1Char(' ') + name + QStringLiteral(" expanded"));
        }
        closeOverlays();
    }
}

// Clicks each enabled button once and visits what it brings up. Buttons are listed anew each
// round, so one that an earlier click enabled still gets its turn. A button whose text changes
// when clicked has a new key and is clicked again; the limit of 64 rounds bounds that.
void Sweep::walkToolStrips(const QString &prefix, const QString &container)
{
    const auto buttons = [this, container]() {
        if (!container.isEmpty()) {
            QQuickItem *under = find(container);
            // A named container that is not found gives an empty list, which ends the walk.
            // Passing the null on to findAll() would search the whole window instead.
            return under ? findAll([](QQuickItem *item) {
                return item->inherits("QQuickAbstractButton") && !item->property("text").toString().trimmed().isEmpty();
            }, under)
                         : QList<QQuickItem *>();
        }
        return findAll([](QQuickItem *item) { return qmlTypeName(item) == QLatin1String("ToolStripHoverButton"); });
    };
    QStringList done;
    for (int round = 0; round < 64; ++round) {
        QQuickItem *next = nullptr;
        for (QQuickItem *button : buttons()) {
            const QString key = button->property("text").toString() + QLatin1Char('|') + button->objectName();
            if (!done.contains(key) && button->isEnabled()) {
                next = button;
                done.append(key);
                break;
            }
        }
        if (!next) {
            return;
        }
        const QString text = next->property("text").toString().simplified();
        click(next);
        // A drop panel opens over the view beside its button, over whatever lies there: it is
        // looked at on its own (the view under it was looked at already).
        const QList<QQuickItem *> panels = findAll([](QQuickItem *item) { return qmlTypeName(item) == QLatin1String("ToolStripDropPanel"); });
        visitWithTabs(prefix + QLatin1Char(' ') + text, panels.isEmpty() ? nullptr : panels.first());
        QPointer<QQuickItem> still = next;
        // A tool that stays switched on is clicked again, so that the next button starts from the
        // same state.
        if (still && still->property("checkable").toBool() && still->property("checked").toBool()) {
            click(still);
        }
        closeOverlays();
    }
}

// A finding seen again on the same page in another look only adds that look's name. The allowance
// is chosen when the finding is first recorded and kept as an index, with -1 for none, so
// allowances added later have no effect on it.
void Sweep::_record(const QString &page, const Config &config, const QList<LayoutChecks::Finding> &findings)
{
    for (const LayoutChecks::Finding &finding : findings) {
        const QString key = page + QLatin1Char('|') + finding.key();
        if (const auto it = _recordedIndex.constFind(key); it != _recordedIndex.cend()) {
            _recorded[*it].configs.append(config.name());
            continue;
        }
        qsizetype allowance = -1;
        for (qsizetype i = 0; i < _allowances.size() && allowance < 0; ++i) {
            if (_allowances.at(i).matches(finding.kind, page, finding)) {
                allowance = i;
            }
        }
        // The size before the append is the index the new entry will get, so this line has to stay
        // ahead of it.
        _recordedIndex.insert(key, _recorded.size());
        _recorded.append(Recorded{finding, page, {config.name()}, allowance});
    }
}

void Sweep::_save(const QString &page, const Config &config)
{
    QString name = page;
    // Each run of other characters becomes one underscore. Visit 7 of "Settings General / Units"
    // in 1280x720 light gives "007_Settings_General_Units_1280x720_light.png".
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("_"));
    const QString file = QStringLiteral("%1/%2_%3_%4x%5_%6.png")
                             .arg(_galleryDir)
                             .arg(_visits, 3, 10, QLatin1Char('0'))
                             .arg(name)
                             .arg(config.size.width())
                             .arg(config.size.height())
                             .arg(config.light ? QStringLiteral("light") : QStringLiteral("dark"));
    // Light compression: the pictures are for looking through, and the sweep's time is CI's.
    (void) _window->grabWindow().save(file, "PNG", 80);
}

// Returns one line for each fault without an allowance, so an empty list means the sweep passed.
// It also prints the pending and failed lines and a summary with the times.
QStringList Sweep::finish()
{
    // One line per fault: the same item and text on several pages (a sidebar, a toolbar) once,
    // with the pages and looks it was seen on.
    struct Line
    {
        // Points into `_recorded`, which must not grow while the lines are in use. This first
        // record supplies the description and the allowance for the whole line.
        const Recorded *first = nullptr;
        QStringList pages;
        QStringList configs;
    };
    QList<Line> lines;
    QHash<QString, qsizetype> lineIndex;
    for (const Recorded &recorded : std::as_const(_recorded)) {
        const QString key = recorded.finding.key();
        qsizetype index = lineIndex.value(key, -1);
        if (index < 0) {
            index = lines.size();
            lineIndex.insert(key, index);
            lines.append(Line{&recorded, {}, {}});
        }
        Line &line = lines[index];
        if (!line.pages.contains(recorded.page)) {
            line.pages.append(recorded.page);
        }
        for (const QString &config : recorded.configs) {
            if (!line.configs.contains(config)) {
                line.configs.append(config);
            }
        }
    }
    QStringList failures;
    int allowed = 0;
    int pendingCount = 0;
    for (const Line &line : std::as_const(lines)) {
        // Long lists are shortened to three pages: five pages read "a; b; c; 2 more".
        const QStringList shownPages = line.pages.mid(0, 3) + (line.pages.size() > 3 ? QStringList{QStringLiteral("%1 more").arg(line.pages.size() - 3)} : QStringList{});
        const QString text = QStringLiteral("%1 [%2]: %3").arg(shownPages.join(QLatin1String("; ")), line.configs.join(QLatin1String(", ")), line.first->finding.describe());
        if (line.first->allowance < 0) {
            failures.append(text);
        } else if (_allowances.at(line.first->allowance).pending) {
            ++pendingCount;
            qInfo().noquote() << "layout sweep: PENDING (" + _allowances.at(line.first->allowance).reason + ")" << text;
        } else {
            ++allowed;
        }
    }
    for (const QString &failure : std::as_const(failures)) {
        qWarning().noquote() << "layout sweep: FINDING" << failure;
    }
    QStringList configNames;
    for (const Config &config : configs()) {
        configNames.append(config.name());
    }
    qInfo().noquote() << QStringLiteral("layout sweep %1: %2 pages visited in each of %3; findings %4, pending %5, known exceptions %6; "
                                        "%7 s in all (settling %8 s, checks %9 s, pictures %10 s), %11 looks did not settle; gallery %12")
                             .arg(_group)
                             .arg(_pages.size())
                             .arg(configNames.join(QLatin1String(", ")))
                             .arg(failures.size())
                             .arg(pendingCount)
                             .arg(allowed)
                             .arg(_clock.elapsed() / 1000.0, 0, 'f', 1)
                             .arg(_settleMs / 1000.0, 0, 'f', 1)
                             .arg(_checkMs / 1000.0, 0, 'f', 1)
                             .arg(_pictureMs / 1000.0, 0, 'f', 1)
                             .arg(_unsettled)
                             .arg(_galleryDir);
    return failures;
}

} // namespace LayoutSweep
