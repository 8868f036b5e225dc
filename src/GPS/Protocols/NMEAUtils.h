#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QDate>
#include <QtCore/QTime>

#include <array>
#include <optional>
#include <string_view>

#include "GPSFixQuality.h"

/// NMEA 0183 sentences as the station reads and writes them: "$", address, comma-separated
/// fields, "*", two hexadecimal checksum digits, optional CR LF. Stateless and thread-safe;
/// the parsed records hold views into the caller's bytes and are valid only while they live.
namespace NMEAUtils {

constexpr int kMaxFields = 32;

struct NMEASentenceParts
{
    std::string_view body;     ///< between "$" and "*" (to the end without "*")
    std::string_view checksum; ///< after "*", possibly empty
};

struct NMEASentence
{
    std::array<std::string_view, kMaxFields> fields{}; ///< field 0 is "$" and the 5-character address
    int fieldCount = 0;

    /// Sentence type: characters 3..5 of field 0 ("GGA" of "$GPGGA"); any talker.
    std::string_view type() const { return fields[0].substr(3, 3); }
    std::string_view field(int i) const { return (i < fieldCount) ? fields[i] : std::string_view(); }
};

struct NMEAGGA
{
    double latitude = qQNaN();
    double longitude = qQNaN();
    double altitudeMsl = qQNaN();
    double geoidSeparation = qQNaN();
    double hdop = qQNaN();
    int fixQuality = 0; ///< GGA code 0..8
    std::optional<int> satellites;
};

struct NMEARMC
{
    double latitude = qQNaN();
    double longitude = qQNaN();
    std::optional<int> timeOfDayMs;
    double speedMps = qQNaN();
    double courseDeg = qQNaN();
};

struct NMEAGLL
{
    double latitude = qQNaN();
    double longitude = qQNaN();
    std::optional<int> timeOfDayMs;
};

struct NMEAZDA
{
    std::optional<int> timeOfDayMs;
    int year = 0;
    int month = 0;
    int day = 0;
};

struct NMEAGST
{
    double horizontalAccuracy = qQNaN();
    double verticalAccuracy = qQNaN();
};

struct NMEAFixStatus
{
    bool hasFix = false;
    std::optional<int> timeOfDayMs;
};

/// What the GGA composer writes: a position with the GGA quality code already chosen.
struct GGAInput
{
    double latitude = qQNaN();
    double longitude = qQNaN();
    double altitude = qQNaN();        ///< metres above mean sea level, NaN when unknown
    double geoidSeparation = qQNaN(); ///< metres, NaN when unknown
    double hdop = qQNaN();
    quint32 fixQuality = 0;           ///< GGA code 0..8
    std::optional<int> satellites;
};

quint8 checksum(std::string_view bytes);
std::optional<NMEASentenceParts> splitSentence(std::string_view text);
bool verifyChecksum(const NMEASentenceParts &parts);
/// Cuts at each comma into at most room views; 0 when there are more fields than room.
int splitFields(std::string_view text, std::string_view *fields, int room);
std::optional<NMEASentence> parseSentence(std::string_view text);

std::optional<quint32> parseUnsigned(std::string_view field);
std::optional<qint64> parseInt(std::string_view field, int base = 10);
std::optional<double> parseDouble(std::string_view field);
std::optional<int> parseTimeOfDay(std::string_view field);
std::optional<QDate> parseDate(std::string_view field);
std::optional<QDate> makeDate(int day, int month, int year);
/// ddmm.mmmm as a plain number to degrees; NaN when the minutes are 60 or more.
double parseDegreesMinutes(double value);

std::optional<NMEAGGA> parseGGA(const NMEASentence &sentence);
std::optional<NMEARMC> parseRMC(const NMEASentence &sentence);
std::optional<NMEAGLL> parseGLL(const NMEASentence &sentence);
std::optional<NMEAZDA> parseZDA(const NMEASentence &sentence);
std::optional<NMEAGST> parseGST(const NMEASentence &sentence);
std::optional<NMEAFixStatus> parseFixStatus(const NMEASentence &sentence);

GPSFixQuality fixQualityFromGGA(int code);

/// "$" + body + "*" + checksum in upper-case hex + CR LF.
QByteArray finalizeSentence(std::string_view body);
/// A GPGGA sentence for the UTC time of day; empty when the input is refused.
QByteArray composeGGA(const GGAInput &input, const QTime &utcTime);
/// ddmm.mmmm (latitude) or dddmm.mmmm (longitude) of the angle's magnitude.
QByteArray formatDegreesMinutes(double angle, bool isLatitude);

} // namespace NMEAUtils
