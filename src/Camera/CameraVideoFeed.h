#pragma once

#include <QtCore/QObject>

/// The station's live video as the cameras see it: a camera that cannot record or take photos
/// itself records and grabs frames of the video the station shows. The video side implements
/// it and publishes its one instance; the cameras ask for it with current() and so never name the
/// video classes.
class CameraVideoFeed : public QObject
{
    Q_OBJECT

public:
    ~CameraVideoFeed() override;

    /// The published feed, or null while the station has no live video.
    static CameraVideoFeed *current();
    /// Makes `feed` the current one (null withdraws it). A feed withdraws itself when destroyed.
    static void publish(CameraVideoFeed *feed);

    virtual bool hasVideo() const = 0;
    virtual bool decoding() const = 0;
    virtual bool recording() const = 0;
    virtual void startRecording() = 0;
    virtual void stopRecording() = 0;
    /// Saves the frame on show as a photo, named and placed by the video side.
    virtual void grabImage() = 0;

signals:
    void hasVideoChanged();
    void decodingChanged();
    void recordingChanged(bool recording);

protected:
    explicit CameraVideoFeed(QObject *parent = nullptr);
};
