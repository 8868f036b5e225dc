#pragma once

// Loads the main window the way the program does (import path, image providers) for tests.

#include "ColoredSvgImageProvider.h"
#include "MOXImageProvider.h"

#include <QtCore/QUrl>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickWindow>

#include <memory>

namespace MainWindowTestSupport {

inline std::unique_ptr<QQmlApplicationEngine> loadMainWindow()
{
    auto engine = std::make_unique<QQmlApplicationEngine>();
    engine->addImportPath(QStringLiteral("qrc:/qml"));
    engine->addImageProvider(QStringLiteral("coloredsvg"), new ColoredSvgImageProvider());
    engine->addImageProvider(QStringLiteral("MOXImages"), new MOXImageProvider());
    engine->load(QUrl(QStringLiteral("qrc:/qml/Aerivon/MainWindow.qml")));
    return engine;
}

inline QQuickWindow *rootWindow(QQmlApplicationEngine &engine)
{
    const QList<QObject *> roots = engine.rootObjects();
    return roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(roots.first());
}

} // namespace MainWindowTestSupport
