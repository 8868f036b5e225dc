// Video screenshots get their GPS tags from the geotagging's EXIF writer.

#include "ExifParser.h"
#include "GeoTagData.h"
#include "VideoScreenshot.h"

namespace {

bool writeScreenshotGpsTags(QByteArray &jpeg, const QGeoCoordinate &coordinate)
{
    GeoTagData geotag;
    geotag.coordinate = coordinate;
    return ExifParser::write(jpeg, geotag);
}

[[maybe_unused]] const bool screenshotGpsTagsRegistered = VideoScreenshot::registerGpsTagWriter(writeScreenshotGpsTags);

} // namespace
