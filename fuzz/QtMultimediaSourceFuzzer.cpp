// libFuzzer target: stream addresses turned into what Qt Multimedia's player opens. The address
// comes from the video settings or the vehicle's camera. A generated SDP description must have
// exactly its seven lines (nothing in the address may add lines or fields), and a resolved
// address always has a URL to open.

#include "FuzzSupport.h"
#include "QtMultimediaSource.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<QtMultimediaSource> source = QtMultimediaSource::resolve(text);
    if (!source) {
        return 0;
    }
    if (source->url.isEmpty()) {
        abort();
    }
    if (!source->sdp.isEmpty()) {
        const QList<QByteArray> lines = source->sdp.split('\n');
        if ((lines.size() != 8) || !lines.last().isEmpty() || (source->sdp.count('\r') != 7)) {
            abort();
        }
        if (!lines.at(5).startsWith("m=video ") || !lines.at(6).startsWith("a=rtpmap:96 H26")) {
            abort();
        }
        if (source->sdp.contains('\0')) {
            abort();
        }
    }
    return 0;
}
