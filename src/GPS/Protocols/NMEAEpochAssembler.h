#pragma once

#include <QtCore/QtNumeric>

#include <array>
#include <optional>

#include "GPSFixQuality.h"
#include "NMEAUtils.h"

using NMEASentence = NMEAUtils::NMEASentence;

/// One navigation solution merged from the position sentences that share its time of day.
struct NMEAEpoch
{
    std::optional<int> timeOfDayMs;
    qint64 firstSeen = 0; ///< microseconds of the runtime clock; 0 while unset
    qint64 lastSeen = 0;
    quint64 sentenceNumber = 0;
    GPSFixQuality fixQuality = GPSFixQuality::Unknown;
    std::optional<int> ggaFixCode;
    double latitude = qQNaN();
    double longitude = qQNaN();
    std::optional<double> altitudeMsl;
    std::optional<double> geoidSeparation;
    std::optional<int> satellites;
    std::optional<double> hdop;
    std::optional<double> vdop;
    qint64 vdopTime = 0;
    std::optional<double> horizontalAccuracy;
    std::optional<double> verticalAccuracy;
    qint64 gstTime = 0;
    std::optional<double> speed;  ///< metres per second
    std::optional<double> course; ///< degrees
};

/// What one sentence did to the epochs.
struct NMEAEpochUpdate
{
    enum Kind : quint32 { PositionEpoch = 0, NoFixStatus = 1 };
    enum Source : quint32 { PositionMerge = 0, AccuracyUpdate = 1, DopOrVelocityUpdate = 2 };

    quint32 kind = PositionEpoch;
    quint32 source = PositionMerge;
    NMEAEpoch epoch;
    bool valid = false;
};

/// Merges GGA, RMC and GLL sentences of the same time of day into one epoch, and adds the
/// accuracies (GST), DOPs (GSA) and velocity (VTG) that follow. A fixed table of slots, each
/// aged out 2 s after its first sentence; nothing is allocated per sentence.
class NMEAEpochAssembler
{
public:
    static constexpr int kSlotCount = 32;
    static constexpr qint64 kEpochLifetimeUs = 2000000;

    NMEAEpochUpdate add(const NMEASentence &sentence, qint64 now);
    void reset();

    bool hasCurrentEpoch() const { return _currentValid; }
    /// The epoch of the first slot in use with the current key; null when there is none.
    NMEAEpoch *currentEpoch();

private:
    struct Slot
    {
        bool inUse = false;
        qint32 key = -1;
        NMEAEpoch epoch;
    };

    static bool _isExpired(const NMEAEpoch &epoch, qint64 now);
    static void _initialise(Slot &slot, qint32 key, std::optional<int> timeOfDayMs);
    Slot &_slotFor(std::optional<int> timeOfDayMs, qint64 now);
    Slot *_findOrAllocate(qint32 key, std::optional<int> timeOfDayMs);
    Slot *_currentSlot();
    bool _publishable(const NMEAEpoch &epoch) const { return _hasFix && (epoch.sentenceNumber > _noFixSentence); }

    std::array<Slot, kSlotCount> _slots{};
    quint64 _counter = 0;
    qint32 _currentKey = -1;
    bool _currentValid = false;
    bool _hasFix = true;
    quint64 _noFixSentence = 0;
};
