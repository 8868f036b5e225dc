#pragma once

#include <QtCore/QObject>
#include <QtCore/QSize>
#include <QtQml/qqmlregistration.h>

#include "MAVLinkLib.h"
#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(MOXVideoStreamInfoLog)

/// One video stream of a camera: the VIDEO_STREAM_INFORMATION payload as the camera sent it.
/// Owned by its camera; the video manager builds its receiver address from `uri`, `type` and
/// `encoding` and shapes its view by `aspectRatio`.
class MOXVideoStreamInfo : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(QString uri READ uri NOTIFY infoChanged)
    Q_PROPERTY(QString name READ name NOTIFY infoChanged)
    Q_PROPERTY(uchar streamID READ streamID NOTIFY infoChanged)
    Q_PROPERTY(uchar type READ type NOTIFY infoChanged)
    Q_PROPERTY(double aspectRatio READ aspectRatio NOTIFY infoChanged)
    Q_PROPERTY(ushort hfov READ hfov NOTIFY infoChanged)
    Q_PROPERTY(bool isThermal READ isThermal NOTIFY infoChanged)
    Q_PROPERTY(bool isActive READ isActive NOTIFY infoChanged)
    Q_PROPERTY(QSize resolution READ resolution NOTIFY infoChanged)
    Q_PROPERTY(uchar encoding READ encoding NOTIFY infoChanged)
    Q_PROPERTY(ushort rotation READ rotation NOTIFY infoChanged)
    Q_PROPERTY(uint bitrate READ bitrate NOTIFY infoChanged)
    Q_PROPERTY(double framerate READ framerate NOTIFY infoChanged)

public:
    explicit MOXVideoStreamInfo(const mavlink_video_stream_information_t &info, QObject *parent = nullptr);
    ~MOXVideoStreamInfo() override;

    QString uri() const;
    QString name() const;
    uchar streamID() const { return _info.stream_id; }
    uchar type() const { return _info.type; }
    double aspectRatio() const;
    ushort hfov() const { return _info.hfov; }
    bool isThermal() const { return (_info.flags & VIDEO_STREAM_STATUS_FLAGS_THERMAL) != 0; }
    bool isActive() const { return (_info.flags & VIDEO_STREAM_STATUS_FLAGS_RUNNING) != 0; }
    QSize resolution() const { return QSize(_info.resolution_h, _info.resolution_v); }
    uchar encoding() const { return _info.encoding; }
    ushort rotation() const { return _info.rotation; }
    uint bitrate() const { return _info.bitrate; }
    double framerate() const { return _info.framerate; }
    quint16 flags() const { return _info.flags; }

    /// Replaces the record (the camera's status handler); emits infoChanged.
    void update(const mavlink_video_stream_information_t &info);

signals:
    void infoChanged();

private:
    mavlink_video_stream_information_t _info{};
};
