#pragma once

// Loads the main window the way the program does (import path, image providers) for tests.

#include "AppSettings.h"
#include "ColoredSvgImageProvider.h"
#include "MOXCorePlugin.h"
#include "MOXImageProvider.h"
#include "VehicleGeometryImage.h"
#include "SettingsManager.h"

#include <QtCore/QLoggingCategory>
#include <QtCore/QUrl>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <memory>

namespace MainWindowTestSupport {

/// Prompts the program shows on a first start (they would cover the window) are left out unless
/// `firstRunPrompts` asks for them.
inline std::unique_ptr<QQmlApplicationEngine> loadMainWindow(bool firstRunPrompts = false)
{
    if (!firstRunPrompts && SettingsManager::instance()->appSettings()) {
        SettingsManager::instance()->appSettings()->firstRunPromptIdsMarkIdAsShown(MOXCorePlugin::instance()->initialSetupPromptId());
    }
    // The coloured-icon provider logs a debug line for every icon it draws: hundreds, which in a
    // failed case's output would bury the failure (QT_LOGGING_RULES still turns them back on).
    QLoggingCategory::setFilterRules(QStringLiteral("QmlControls.ColoredSvgImageProvider.debug=false"));
    auto engine = std::make_unique<QQmlApplicationEngine>();
    engine->addImportPath(QStringLiteral("qrc:/qml"));
    engine->addImageProvider(QStringLiteral("coloredsvg"), new ColoredSvgImageProvider());
    engine->addImageProvider(QStringLiteral("MOXImages"), new MOXImageProvider());
    GeometryImage::VehicleGeometryImageProvider::registerWith(engine.get());
    engine->load(QUrl(QStringLiteral("qrc:/qml/Aerivon/MainWindow.qml")));
    // A first start maximises the window; the tests size it themselves.
    const QList<QObject *> roots = engine->rootObjects();
    if (auto *window = roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(roots.first())) {
        window->showNormal();
    }
    return engine;
}

/// The first visible item of that name in the item tree below `item` (items made by repeaters,
/// loaders and popups are found too; hidden branches are not searched).
inline QQuickItem *findVisibleItem(QQuickItem *item, const QString &name)
{
    if (!item || !item->isVisible()) {
        return nullptr;
    }
    if (item->objectName() == name) {
        return item;
    }
    for (QQuickItem *child : item->childItems()) {
        if (QQuickItem *found = findVisibleItem(child, name)) {
            return found;
        }
    }
    return nullptr;
}

/// The first visible item below `item` (itself included) that `matches`; hidden branches are not
/// searched.
template<typename Predicate>
QQuickItem *findVisibleItemWhere(QQuickItem *item, const Predicate &matches)
{
    if (!item || !item->isVisible()) {
        return nullptr;
    }
    if (matches(item)) {
        return item;
    }
    for (QQuickItem *child : item->childItems()) {
        if (QQuickItem *found = findVisibleItemWhere(child, matches)) {
            return found;
        }
    }
    return nullptr;
}

/// The first item of that name in the item tree below `item`, shown or hidden.
inline QQuickItem *findItem(QQuickItem *item, const QString &name)
{
    if (!item) {
        return nullptr;
    }
    if (item->objectName() == name) {
        return item;
    }
    for (QQuickItem *child : item->childItems()) {
        if (QQuickItem *found = findItem(child, name)) {
            return found;
        }
    }
    return nullptr;
}

inline QQuickWindow *rootWindow(QQmlApplicationEngine &engine)
{
    const QList<QObject *> roots = engine.rootObjects();
    return roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(roots.first());
}

/// Shows `window` at `geometry` and waits until the window system has placed it there. The main
/// window sizes itself while it loads (the saved or default geometry, maximised on a first start);
/// on a busy machine the X server's notices of those steps can arrive after the test has asked for
/// its own size, so that for a moment the window has some earlier geometry (once 1600x1) and a
/// click computed then lands outside it.
inline bool placeWindow(QQuickWindow *window, const QRect &geometry)
{
    if (!window) {
        return false;
    }
    window->setGeometry(geometry);
    return QTest::qWaitForWindowExposed(window) && QTest::qWaitFor([&]() { return window->geometry() == geometry; }, 10000);
}

} // namespace MainWindowTestSupport
