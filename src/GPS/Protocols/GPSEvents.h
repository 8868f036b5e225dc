#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QObject>

#include <array>
#include <map>
#include <optional>
#include <variant>

#include "GPSReceiverTypes.h"
#include "GPSReports.h"

/// Why a receiver connection failed, and what is wrong with what a receiver sends.
namespace GPSConnectionErrors {
Q_NAMESPACE

enum class GPSConnectionError : qint32 {
    None = 0,
    OpenFailed = 1,
    ConfigFailed = 2,
    DeviceError = 3,
    ConsentRequired = 4,
    ProtocolError = 5,
};
Q_ENUM_NS(GPSConnectionError)

enum class GPSInputProblem : qint32 {
    None = 0,
    NoData = 1,
    NotGNSS = 2,
    NoPositions = 3,
    CorrectionsOnly = 4,
    NoCorrections = 5, ///< a base whose position is settled sends no corrections
};
Q_ENUM_NS(GPSInputProblem)

} // namespace GPSConnectionErrors

using GPSConnectionError = GPSConnectionErrors::GPSConnectionError;
using GPSInputProblem = GPSConnectionErrors::GPSInputProblem;

/// Satellite counts of the newest satellite information.
struct GPSSatelliteReport
{
    qint64 timeUs = 0;
    std::optional<qint32> satellitesInView;
    std::optional<qint32> satellitesUsed;
    bool operator==(const GPSSatelliteReport &) const = default;
};

/// Progress of a base-position survey. NaN marks an unknown coordinate.
struct GPSSurveyReport
{
    qint64 timeUs = 0;
    double latitude = qQNaN();
    double longitude = qQNaN();
    double altitude = qQNaN();
    std::optional<double> accuracyM;
    qint64 durationS = 0; ///< seconds surveyed so far
    bool valid = false;   ///< complete, its position valid
    bool active = false;  ///< a survey is running
};

/// A decoded fix; the position report's fields without the receiver health.
struct GPSPositionEvent
{
    qint64 timeUs = 0;
    qint64 utcTimeUs = 0;
    qint32 fixQuality = 0; ///< raw; anything outside the fix qualities becomes Unknown in the report
    double latitude = qQNaN();
    double longitude = qQNaN();
    double altitudeMsl = qQNaN();
    double ellipsoidHeight = qQNaN();
    float horizontalAccuracy = qQNaN();
    float verticalAccuracy = qQNaN();
    float hdop = qQNaN();
    float vdop = qQNaN();
    float groundSpeed = qQNaN();
    float course = qQNaN();
    std::optional<quint8> satellitesUsed;
    bool velocityValid = false;
};

/// The receiver's last health snapshot (jamming, spoofing, antenna, output overflow).
struct GPSReceiverHealth
{
    qint64 statusTimeUs = 0;
    qint64 jammingTimeUs = 0;
    qint32 jamming = 0;  ///< 0 unknown, 1 OK, 2 warning, 3 critical
    qint64 spoofingTimeUs = 0;
    qint32 spoofing = 0; ///< 0 unknown, 1 none, 2 indicated, 3 multiple indications
    qint64 antennaTimeUs = 0;
    qint32 antenna = 0;  ///< 0 unknown, 1 OK, 2 open, 3 short
    qint64 outputOverflowCount = 0;
};

/// Satellites of one constellation or signal group, as its producer counts them.
struct GPSSatelliteGroupCount
{
    qint32 groupId = 0;
    qint64 seenTimeUs = 0;
    qint32 inView = 0;
    qint64 usedTimeUs = 0;
    std::optional<qint32> used;
};

struct GPSSatelliteEvent
{
    static constexpr int kMaxItems = 8;
    bool replaceAll = false;
    quint8 count = 0;
    std::array<GPSSatelliteGroupCount, kMaxItems> items{};
};

/// A receiver-wide count of satellites used.
struct GPSSatellitesUsedEvent
{
    qint64 timeUs = 0;
    std::optional<qint32> satellitesUsed;
};

/// One RTCM 3 frame the receiver produced.
struct GPSRtcmFrameEvent
{
    QByteArray frame;
};

/// The decoder identified (or switched to) this receiver family.
struct GPSFamilyEvent
{
    GPSType type = GPSType::automatic;
};

/// What every receiver family's decoder produces, in this alternative order.
using GPSEvent = std::variant<GPSPositionEvent, GPSReceiverHealth, GPSSatelliteEvent, GPSSatellitesUsedEvent, GPSSurveyReport,
                              GPSRtcmFrameEvent, GPSFamilyEvent>;

/// The events of one input chunk.
struct GPSEventBatch
{
    enum Flag : quint32 {
        PositionDecoded = 1u << 0,
        SatellitesDecoded = 1u << 1,
        OtherDataDecoded = 1u << 2, ///< an RTCM frame, a health message, a reply or another known message
    };
    QList<GPSEvent> events;
    quint32 flags = 0;
};

/// Receiver times are fresh for less than 5 s: t non-zero, not negative, not after now.
bool isReceiverTimeFresh(qint64 timeUs, qint64 nowUs);

/// A position report from a fix and the last health snapshot; stale health states read unknown.
GPSPositionReport mergePositionReport(const GPSPositionEvent &event, const GPSReceiverHealth &health, qint64 nowUs);

/// Satellite counts per group of one receiver session, each half (seen, used) fresh for 5 s.
class GPSSatelliteTracker
{
public:
    static constexpr qint32 kMaxCount = 128;

    GPSSatelliteReport update(const GPSSatelliteEvent &event, qint64 nowUs);
    void setUsedOverride(const GPSSatellitesUsedEvent &event) { _usedOverride = event.satellitesUsed; }
    /// Clears the halves that are no longer fresh; true when anything was cleared.
    bool expire(qint64 nowUs);
    GPSSatelliteReport report(bool forceOverride) const;
    /// Forgets every group and the used override (a new family was identified).
    void reset();

    /// Whether the report differs from the last one given here (none given yet counts as a
    /// difference); remembers it when it does.
    bool takeIfChanged(const GPSSatelliteReport &report);

private:
    struct Group
    {
        qint64 seenTimeUs = 0;
        std::optional<qint32> inView;
        qint64 usedTimeUs = 0;
        std::optional<qint32> used;
    };

    std::map<qint32, Group> _groups;
    std::optional<qint32> _usedOverride;
    std::optional<GPSSatelliteReport> _lastEmitted;
};
