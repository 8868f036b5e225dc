// libFuzzer target: the camera trigger readers of geotagging over any bytes, both as a DataFlash
// log (the capture visitor, the photo-position CSV row of each capture and the trigger list) and
// as a ULog (camera_capture samples).

#include "DataFlashCaptureReader.h"
#include "DroviPhotoLogCsv.h"
#include "FuzzSupport.h"
#include "ULogCaptureReader.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *bytes = reinterpret_cast<const char *>(data);
    QString error;
    int visits = 0;
    (void) DataFlashParser::visitCaptures(bytes, qint64(size), [&visits](const DataFlashParser::CameraCapture &capture) {
        if (capture.coordinate.isValid()) {
            // Every field formatted, none of them holding a separator or a line end, and the
            // coordinate always written.
            const QByteArray row = DroviPhotoLogCsv::row(visits + 1, capture);
            const QList<QByteArray> fields = row.split(',');
            if (fields.size() != 14 || row.count('\n') != 1 || !row.endsWith("\r\n") || fields.at(3).isEmpty() || fields.at(4).isEmpty()) {
                __builtin_trap();
            }
        }
        return ++visits < 100000;
    }, error, [] { return false; }, [](float fraction) {
        if (!(fraction >= 0.0f && fraction <= 1.0f)) {
            __builtin_trap();
        }
    });
    QList<GeoTagData> tags;
    (void) DataFlashParser::getTagsFromLog(bytes, qint64(size), tags, error);
    (void) ULogParser::getTagsFromLog(bytes, qint64(size), tags, error);
    return 0;
}
