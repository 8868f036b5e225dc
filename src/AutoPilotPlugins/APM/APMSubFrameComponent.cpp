/*
 * Turns a vehicle's firmware version into the name of a frame parameter file. parameterFile()
 * checks for a vehicle and a base name, then passes the version on to parameterFileName(), which
 * does the choosing.
 */
#include "APMSubFrameComponent.h"

#include "Vehicle.h"

#include <tuple>

QString APMSubFrames::parameterFileName(const QString &base, int major, int minor, int patch)
{
    QString version = QStringLiteral("3_5");
    if (major >= 0 && minor >= 0 && patch >= 0) {
        const auto firmware = std::tie(major, minor, patch);
        // Tuples compare field by field from the left, so the newest threshold must be tested
        // first: 3.5.3 falls through to 3_5_2, while 3.6.0 already passes the 3.5.4 test.
        if (firmware >= std::make_tuple(4, 0, 0)) {
            version = QStringLiteral("4_0_0");
        } else if (firmware >= std::make_tuple(3, 5, 4)) {
            version = QStringLiteral("3_5_4");
        } else if (firmware >= std::make_tuple(3, 5, 2)) {
            version = QStringLiteral("3_5_2");
        }
    }
    return QStringLiteral("Sub/%1-%2.params").arg(base, version);
}

QString APMSubFrames::parameterFile(FactPanelController *controller, const QString &base)
{
    Vehicle *vehicle = controller ? controller->vehicle() : nullptr;
    if (!vehicle || base.isEmpty()) {
        return QString();
    }
    return parameterFileName(base, vehicle->firmwareMajorVersion(), vehicle->firmwareMinorVersion(), vehicle->firmwarePatchVersion());
}

bool APMSubFrames::framesWithoutDefaults(FactPanelController *controller)
{
    Vehicle *vehicle = controller ? controller->vehicle() : nullptr;
    return vehicle && vehicle->versionCompare(4, 1, 0) >= 0;
}
