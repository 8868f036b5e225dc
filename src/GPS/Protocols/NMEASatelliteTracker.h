#pragma once

#include <QtCore/QList>

#include <array>
#include <map>
#include <optional>
#include <set>
#include <string_view>

#include "NMEAEpochAssembler.h"

/// Constellation codes of the NMEA satellite rows; used as the satellite group id.
namespace NMEAConstellation {
enum : qint32 { Other = 0, GPS = 1, GLONASS = 2, Galileo = 3, BeiDou = 4, QZSS = 5, SBAS = 6, NavIC = 7 };
}

/// The constellation of a talker ("GP", "GN", ...), refined by the NMEA 4.1 system id or the
/// satellite number where the talker covers several; 0 when unknown.
qint32 constellationFor(std::string_view talker, std::optional<qint32> systemId, std::optional<qint32> number);
/// The satellite's number within its constellation (GLONASS 65 is satellite 1, ...).
int normalizedSatelliteNumber(qint32 constellation, int number);

/// One decoded GSV sentence.
struct NMEAGSV
{
    struct Satellite
    {
        quint16 number = 0;
        qint32 constellation = 0;
    };

    qint32 constellation = 0; ///< of the talker
    int messageCount = 0;
    int messageNumber = 0;
    int satellitesInView = 0;
    int signalId = -1;
    std::array<Satellite, 4> satellites{};
    int satelliteCount = 0;
    bool valid = false;
};

namespace NMEAUtils {
NMEAGSV parseGSV(const NMEASentence &sentence);
}

/// Satellites seen and used in one constellation, for one report.
struct NMEASatelliteRow
{
    qint32 constellation = 0;
    qint64 timeSeen = 0; ///< microseconds; 0 when none
    qint64 timeUsed = 0;
    qint32 satellitesSeen = 0;
    std::optional<qint32> satellitesUsed;
    bool operator==(const NMEASatelliteRow &) const = default;
};

/// Collects complete GSV cycles and GSA used-satellite lists per constellation and reports one
/// row per constellation: when the position time moves on, when a new cycle or used list
/// replaces a complete one, or at the latest 1 s after the first change (150 ms after the last).
class NMEASatelliteTracker
{
public:
    static constexpr qint64 kQuietUs = 150000;
    static constexpr qint64 kMaxDelayUs = 1000000;

    struct Result
    {
        bool changed = false;
        QList<NMEASatelliteRow> rows;
    };

    Result add(const NMEASentence &sentence, qint64 now);
    QList<NMEASatelliteRow> takeDue(qint64 now);
    /// When due rows must be taken at the latest; empty while nothing is pending.
    std::optional<qint64> dueAt() const;
    void reset();

private:
    struct Cycle
    {
        int count = 0;
        int inView = 0;
        int received = 0;
        qint64 time = 0;
        QList<NMEAGSV::Satellite> satellites;
        bool complete() const { return (count > 0) && (received == count + 1); }
    };
    struct Used
    {
        qint64 time = 0;
        std::set<int> satellites;
    };

    void _build(QList<NMEASatelliteRow> &rows);
    bool _addPositionTime(const NMEASentence &sentence, QList<NMEASatelliteRow> &rows);
    bool _addGSV(const NMEAGSV &gsv, qint64 now, QList<NMEASatelliteRow> &rows);
    bool _addGSA(const NMEASentence &sentence, qint64 now, QList<NMEASatelliteRow> &rows);

    std::map<qint32, std::map<int, Cycle>> _cycles;
    std::map<qint32, Used> _used;
    std::optional<int> _positionTimeOfDay;
    std::optional<qint64> _pendingSince;
    qint64 _lastChange = 0;
};
