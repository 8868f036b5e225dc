// libFuzzer target for the plan file reader: the input is a plan document. Whatever is accepted
// must hold only values the plan can use (whole firmware and vehicle types, fences of at least
// three finite vertices, circles with a positive radius, rally points in one of their three
// frames), and reading never crashes, hangs or reads out of bounds.

#include "PlanFileReader.h"

#include <QtCore/QByteArray>

#include <cmath>
#include <cstdlib>

namespace PlanFileFuzzer {

void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

void checkData(const PlanFileData &data)
{
    check((data.firmwareType >= 0) && (data.firmwareType <= 255));
    check((data.vehicleType >= -1) && (data.vehicleType <= 255));
    check(data.itemCount >= 0);
    for (const GeoFencePolygonEntry &polygon : data.geoFence.polygons) {
        check(polygon.vertices.count() >= 3);
        for (const QGeoCoordinate &vertex : polygon.vertices) {
            check(std::isfinite(vertex.latitude()) && std::isfinite(vertex.longitude()));
        }
    }
    for (const GeoFenceCircleEntry &circle : data.geoFence.circles) {
        check(std::isfinite(circle.radius) && (circle.radius > 0));
    }
    for (const RallyPointEntry &point : data.rallyPoints) {
        check((point.frame == 0) || (point.frame == 3) || (point.frame == 10));
    }
}

} // namespace PlanFileFuzzer

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    PlanFileData plan;
    QString error;
    if (PlanFileReader::read(bytes, plan, error)) {
        PlanFileFuzzer::checkData(plan);
    } else {
        PlanFileFuzzer::check(!error.isEmpty());
    }
    return 0;
}
