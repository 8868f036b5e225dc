#pragma once

#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>
#include <string_view>

#include "GPSReceiverTypes.h"
#include "GPSRuntimeIO.h"
#include "GPSStreamDemux.h"

/// Recognises a receiver family from what it sends by itself.
class GPSReceiverSignatures : public GPSStreamDemux::Handler
{
public:
    /// Frames of every kind a family may betray itself with.
    static GPSStreamDemux::Config demuxConfig();

    explicit GPSReceiverSignatures(QList<const GPSReceiverFamily *> families);

    void push(QByteArrayView bytes);
    void onFrame(const GPSFrame &frame) override;
    /// Forgets partial frames and any match (the link changed rate).
    void restart();

    bool matched() const { return _matched != nullptr; }
    const GPSReceiverFamily *matchedFamily() const { return _matched; }
    std::string_view evidence() const { return _evidence; }
    bool sawStandard() const { return _sawStandard; }

private:
    QList<const GPSReceiverFamily *> _families;
    GPSStreamDemux _demux;
    const GPSReceiverFamily *_matched = nullptr;
    std::string_view _evidence;
    bool _sawStandard = false;
};

enum class GPSDetectionStatus : quint8 {
    Detected = 0,
    Cancelled = 1,
    LinkFailed = 2,
    NotFound = 3,
};

struct GPSDetectionResult
{
    const GPSReceiverFamily *family = nullptr;
    quint32 baud = 0;
    QString evidence; ///< "identity query" or the signature text
    GPSDetectionStatus status = GPSDetectionStatus::NotFound;
    QString message;  ///< empty when detected or cancelled
};

/// Finds which receiver family is connected and at which rate: listens at each rate for output
/// that betrays a family, then asks each candidate family's identity query. Bounded to 45 s.
class GPSReceiverDetector
{
public:
    static constexpr qint64 kSearchLimitUs = 45'000'000;
    static constexpr qint64 kListenUs = 1'000'000;
    static constexpr int kListenChunk = 150;

    GPSReceiverDetector(const GPSReceiverDetector &) = delete;
    GPSReceiverDetector &operator=(const GPSReceiverDetector &) = delete;
    GPSReceiverDetector(QList<const GPSReceiverFamily *> families, GPSRuntimeIO io,
                        std::function<void(const GPSConfigurationEvidence &)> onEvidence);

    /// 0 sweeps every rate the families use; any other rate restricts detection to it.
    GPSDetectionResult detect(quint32 requestedRate);

    /// The rates to try, preferred ones first.
    static QList<quint32> baudSweep(const QList<const GPSReceiverFamily *> &families);

private:
    QList<const GPSReceiverFamily *> _families;
    GPSReceiverSignatures _signatures;
    GPSRuntimeIO _io;
    std::function<void(const GPSConfigurationEvidence &)> _onEvidence;
};

/// The station's receiver families in detection order.
QList<const GPSReceiverFamily *> gpsDetectionFamilies();
