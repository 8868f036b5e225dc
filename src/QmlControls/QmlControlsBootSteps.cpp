// The start-up work of the QML support objects.

#include "ColoredSvgImageProvider.h"
#include "MOXApplication.h"
#include "MOXBootSteps.h"
#include "MOXImageProvider.h"
#include "VehicleGeometryImage.h"

#include <QtQml/QQmlApplicationEngine>

// The engine owns the providers from here on; native code finds the "MOXImages" one again
// through MOXImageProvider::fromEngine().
MOX_BOOT_STEP(ImageProviders, [](MOXApplication &app) {
    QQmlApplicationEngine *const engine = app.qmlAppEngine();
    if (!engine) {
        return false;
    }
    engine->addImageProvider(MOXImageProvider::providerId(), new MOXImageProvider());
    engine->addImageProvider(ColoredSvgImageProvider::providerId(), new ColoredSvgImageProvider());
    GeometryImage::VehicleGeometryImageProvider::registerWith(engine);
    return true;
})
