// libFuzzer target: a PX4 ULog file (the camera-capture records read for geotagging). Every
// field of the delivered messages is read as the geotagging code reads it.

#include "FuzzSupport.h"
#include "PX4ULogUtility.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QString error;
    (void) PX4ULogUtility::parseULog(reinterpret_cast<const char *>(data), qint64(size), QStringLiteral("camera_capture"),
                                     [](const ULogTypedDataView &view) {
                                         for (const QString &name : view.format().fieldNames()) {
                                             (void) view.value<double>(name);
                                             (void) view.valueUInt64(name);
                                             (void) view.text(name);
                                         }
                                         return true;
                                     }, error);
    return 0;
}
