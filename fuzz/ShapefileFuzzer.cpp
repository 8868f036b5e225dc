// libFuzzer target: an ESRI shapefile, its three files (.shp, .shx, .prj) taken from one input
// (each part a 16-bit length and its bytes), read as polygons and as polylines.

#include "FuzzSupport.h"
#include "SHPFileHelper.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray prj = FuzzSupport::takePart(data, size);
    const QByteArray shx = FuzzSupport::takePart(data, size);
    const QByteArray shp(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto write = [](const char *name, const QByteArray &bytes) {
        return FuzzSupport::writeFile(QString::fromLatin1(name), reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()));
    };
    (void) write("shape.prj", prj);
    (void) write("shape.shx", shx);
    const QString path = write("shape.shp", shp);
    QString error;
    QList<QList<QGeoCoordinate>> shapes;
    (void) SHPFileHelper::loadPolygonsFromFile(path, shapes, error, 5.0);
    (void) SHPFileHelper::loadPolylinesFromFile(path, shapes, error, 0);
    return 0;
}
