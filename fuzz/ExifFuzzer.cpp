// libFuzzer target: EXIF data and JPEG images. The input is read as an Exif block (the capture
// time is taken from it) and as a JPEG into which a new Exif block is written.

#include "ExifUtility.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (ExifData *parsed = exif_data_new_from_data(data, static_cast<unsigned int>(size))) {
        (void) ExifUtility::readCaptureTime(parsed);
        exif_data_unref(parsed);
    }
    (void) ExifUtility::isTiffHeader(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));

    if (ExifData *block = ExifUtility::createExifData()) {
        QByteArray jpeg(reinterpret_cast<const char *>(data), qsizetype(size));
        (void) ExifUtility::writeExifData(block, jpeg);
        exif_data_unref(block);
    }
    return 0;
}
