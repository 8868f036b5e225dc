// libFuzzer target for the reader of PX4 airframe metadata files (the copy cached from a flashed
// firmware image is outside input): any bytes are read into a scratch catalogue; a file that is
// accepted has at least one airframe and every group a category of the known set and a picture
// URL, and a refused one gives its reason.

#include "AirframeCatalog.h"

#include <QtCore/QByteArray>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    AirframeCatalog catalog;
    const QString error = AirframeCatalog::readXml(bytes, catalog);
    if (error.isEmpty() == catalog.isEmpty()) {
        std::abort();
    }
    static const QStringList categories = {QStringLiteral("Copter"), QStringLiteral("Plane"), QStringLiteral("VTOL"), QStringLiteral("Rover"),
                                           QStringLiteral("Other")};
    for (const AirframeCatalog::Group &group : catalog.groups()) {
        if (!categories.contains(group.category) || !group.imageResource.startsWith(QLatin1String("qrc:/qmlimages/Airframe/"))
            || group.airframes.isEmpty()) {
            std::abort();
        }
    }
    (void) catalog.orderedGroups();
    return 0;
}
