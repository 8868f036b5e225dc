#pragma once

// The main window as the running program makes it, for the on-screen tests of the vendor pages.

#include "../UI/MainWindowTestSupport.h"
#include "AppSettings.h"
#include "ColoredSvgImageProvider.h"
#include "DroviCorePlugin.h"
#include "MOXImageProvider.h"
#include "QuickSettledClick.h"
#include "SettingsManager.h"
#include "VehicleGeometryImage.h"

#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtQuickTest/quicktest.h>
#include <QtTest/QTest>

#include <memory>

namespace DroviOnScreenSupport {

/// Loads the main window through the core plugin's engine (with the overlay interceptor) and the
/// image providers, the first-run prompt marked shown, and shows it at 1400 x 900. The engine goes
/// to `engine`; the window is returned, or null when the window did not load.
inline QQuickWindow *openMainWindow(DroviCorePlugin *plugin, std::unique_ptr<QQmlApplicationEngine> &engine)
{
    QQmlApplicationEngine *const created = plugin->createQmlEngine(nullptr);
    created->addImageProvider(QStringLiteral("coloredsvg"), new ColoredSvgImageProvider());
    created->addImageProvider(QStringLiteral("MOXImages"), new MOXImageProvider());
    GeometryImage::VehicleGeometryImageProvider::registerWith(created);
    SettingsManager::instance()->appSettings()->firstRunPromptIdsMarkIdAsShown(plugin->initialSetupPromptId());
    created->load(QUrl(QStringLiteral("qrc:/qml/Aerivon/MainWindow.qml")));
    engine.reset(created);
    QQuickWindow *const window = MainWindowTestSupport::rootWindow(*created);
    if (window) {
        window->showNormal();
        window->setWidth(1400);
        window->setHeight(900);
    }
    return window;
}

using QuickSettledClick::scrollIntoView;

/// Clicks the centre of `item` as the user would: scrolls it into view, lets the window lay it
/// out (an item just made is placed by the next layout pass; a window that keeps animating is
/// clicked after the wait all the same) and draws a frame, so that press and release find the
/// item where this point is.
inline void clickCentre(QQuickWindow *window, QQuickItem *item)
{
    scrollIntoView(item);
    (void) QQuickTest::qWaitForPolish(window);
    (void) window->grabWindow();
    const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre);
}

} // namespace DroviOnScreenSupport
