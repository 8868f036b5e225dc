/*
 * Serves one stream record out of a stored copy of the message. The getters work on that copy at
 * each call, so update() needs no more than to replace it and then emit infoChanged.
 */
#include "MOXVideoStreamInfo.h"

#include <cstring>

MOX_LOGGING_CATEGORY(MOXVideoStreamInfoLog, "Camera.MOXVideoStreamInfo")

namespace MOXVideoStreamInfoText {

// UTF-8 up to the first NUL, never past the field.
QString fixedText(const char *field, size_t size)
{
    const void *end = std::memchr(field, 0, size);
    // A text that fills its whole field has no terminator, so the field size is the length then.
    const qsizetype length = end ? static_cast<qsizetype>(static_cast<const char *>(end) - field) : static_cast<qsizetype>(size);
    return QString::fromUtf8(field, length);
}

} // namespace MOXVideoStreamInfoText

MOXVideoStreamInfo::MOXVideoStreamInfo(const mavlink_video_stream_information_t &info, QObject *parent)
    : QObject(parent)
    , _info(info)
{
    qCDebug(MOXVideoStreamInfoLog) << this;
}

MOXVideoStreamInfo::~MOXVideoStreamInfo() = default;

QString MOXVideoStreamInfo::uri() const
{
    return MOXVideoStreamInfoText::fixedText(_info.uri, sizeof(_info.uri));
}

QString MOXVideoStreamInfo::name() const
{
    return MOXVideoStreamInfoText::fixedText(_info.name, sizeof(_info.name));
}

double MOXVideoStreamInfo::aspectRatio() const
{
    // A missing dimension gives 1.0 and avoids a division by zero; 1920 by 1080 gives about 1.78.
    if ((_info.resolution_h < 1) || (_info.resolution_v < 1)) {
        return 1.0;
    }
    return static_cast<double>(_info.resolution_h) / static_cast<double>(_info.resolution_v);
}

void MOXVideoStreamInfo::update(const mavlink_video_stream_information_t &info)
{
    _info = info;
    emit infoChanged();
}
