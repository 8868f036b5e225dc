#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtQmlIntegration/QtQmlIntegration>

#include <memory>
#include <string_view>
#include <variant>

class GPSFamilyProtocol;
struct GPSFrame;
class QLoggingCategory;

/// The receiver families the station can talk to.
namespace GPSTypes {
Q_NAMESPACE

enum class GPSType : qint32 {
    ublox = 0,
    trimble = 1,
    septentrio = 2,
    femto = 3,
    unicore = 4,
    quectel = 5,
    passive = 6,
    automatic = 7, ///< detect the family
};
Q_ENUM_NS(GPSType)

} // namespace GPSTypes

using GPSType = GPSTypes::GPSType;

/// What a family can do.
struct GPSReceiverCapabilities
{
    bool supported = false;
    bool rtkBase = false;
    bool surveyIn = false;
    bool receiverAveraging = false;       ///< the receiver averages its own base position
    bool passive = false;                 ///< input only, no commands
    bool persistentConfiguration = false; ///< settings can be saved in the receiver
    bool compactObservations = false;     ///< can send compact MSM4 corrections
    bool operator==(const GPSReceiverCapabilities &) const = default;
};

/// One family's capabilities and what the settings pages show for it.
struct GPSReceiverTraits
{
    const char *manufacturer = "";   ///< Latin-1
    GPSType type = GPSType::automatic;
    int manufacturerSetting = 0;     ///< the receiver-manufacturer setting's value; 0 means automatic
    const char *protocolName = nullptr;
    GPSReceiverCapabilities capabilities;
    int surveyAccuracyMode = 0;      ///< 0 none, 1 survey accuracy, 2 with an observation accuracy filter
    int surveyTimeMode = 0;          ///< 0 none, 1 reports the survey duration, 2 also takes an accepted observation time
    bool surveyDuration = false;
    bool fixedBaseAccuracy = false;
    bool restartOnConnect = false;
    bool surveyMaySavePosition = false;
};

/// The protocol side of a family: the serial rates detection probes, in order, and the rate its
/// configuration asks for when the session sets none (0: none). The list order is the order in
/// which detection tries the families.
struct GPSReceiverFamily
{
    GPSType type = GPSType::automatic;
    QList<quint32> probeBaudRates;
    quint32 defaultBaudRate = 0;

    // Protocol hooks: the family's protocol, how detection recognises its output (empty: no
    // match) and its logging category. Families without a protocol yet leave them empty; the
    // stream framing of a family is GPSStreamDemux::familyConfig.
    std::unique_ptr<GPSFamilyProtocol> (*createProtocol)() = nullptr;
    std::string_view (*identifyFrame)(const GPSFrame &frame) = nullptr;
    const QLoggingCategory &(*logCategory)() = nullptr;
};

namespace GPSTypes {

const QList<GPSReceiverTraits> &receiverTraits();
/// The families in the order detection tries them: u-blox, Trimble, Septentrio, Femtomes,
/// Unicore, Quectel, passive NMEA.
extern const QList<GPSReceiverFamily> kFamilies;
/// The family's manufacturer; empty for automatic or an unknown value.
QString manufacturerName(GPSType type);
/// "manufacturer (protocol)", the protocol alone for passive NMEA, empty without a protocol name.
QString displayName(GPSType type);
/// The family's capabilities; automatic gives what any base-capable family offers.
GPSReceiverCapabilities capabilities(GPSType type);

} // namespace GPSTypes

/// What the GNSS settings pages show for one receiver-manufacturer setting value.
struct GPSReceiverPresentation
{
    Q_GADGET
    Q_PROPERTY(bool specificReceiver MEMBER specificReceiver CONSTANT)
    Q_PROPERTY(bool automatic MEMBER automatic CONSTANT)
    Q_PROPERTY(bool rtkBase MEMBER rtkBase CONSTANT)
    Q_PROPERTY(bool surveyIn MEMBER surveyIn CONSTANT)
    Q_PROPERTY(bool receiverAveraging MEMBER receiverAveraging CONSTANT)
    Q_PROPERTY(bool compactObservations MEMBER compactObservations CONSTANT)
    Q_PROPERTY(bool passive MEMBER passive CONSTANT)
    Q_PROPERTY(bool surveyAccuracy MEMBER surveyAccuracy CONSTANT)
    Q_PROPERTY(bool surveyDuration MEMBER surveyDuration CONSTANT)
    Q_PROPERTY(bool fixedBaseAccuracy MEMBER fixedBaseAccuracy CONSTANT)
    Q_PROPERTY(bool observationAccuracyFilter MEMBER observationAccuracyFilter CONSTANT)
    Q_PROPERTY(bool acceptedObservationTime MEMBER acceptedObservationTime CONSTANT)
    Q_PROPERTY(bool reportsSurveyDuration MEMBER reportsSurveyDuration CONSTANT)
    Q_PROPERTY(bool persistentConfiguration MEMBER persistentConfiguration CONSTANT)
    Q_PROPERTY(bool restartOnConnect MEMBER restartOnConnect CONSTANT)
    Q_PROPERTY(bool surveyMaySavePosition MEMBER surveyMaySavePosition CONSTANT)

public:
    bool specificReceiver = false;
    bool automatic = false;
    bool rtkBase = false;
    bool surveyIn = false;
    bool receiverAveraging = false;
    bool compactObservations = false;
    bool passive = false;
    bool surveyAccuracy = false;
    bool surveyDuration = false;
    bool fixedBaseAccuracy = false;
    bool observationAccuracyFilter = false;
    bool acceptedObservationTime = false;
    bool reportsSurveyDuration = false;
    bool persistentConfiguration = false;
    bool restartOnConnect = false;
    bool surveyMaySavePosition = false;

    bool operator==(const GPSReceiverPresentation &) const = default;

    static GPSReceiverPresentation build(int manufacturerSetting);
    /// The same as build, from a table made once (safe against concurrent first use).
    static GPSReceiverPresentation forManufacturer(int manufacturerSetting);
};

/// Base modes of a receiver running as an RTK base.
struct GPSBaseSurveyIn
{
    double accuracyM = 0.0;
    qint64 minDurationS = 0;
    bool operator==(const GPSBaseSurveyIn &) const = default;
};
struct GPSBaseFixed
{
    double latitude = 0.0;
    double longitude = 0.0;
    double altitudeM = 0.0;
    float accuracyM = 0.0f;
    bool operator==(const GPSBaseFixed &) const = default;
};
struct GPSBaseReceiverAveraging
{
    qint64 durationS = 0;
    bool operator==(const GPSBaseReceiverAveraging &) const = default;
};

/// How a receiver runs as an RTK base. The default (survey-in with no accuracy and no duration)
/// stands for no base configuration.
struct GPSBaseStationConfig
{
    using SurveyIn = GPSBaseSurveyIn;
    using FixedBase = GPSBaseFixed;
    using ReceiverAveraging = GPSBaseReceiverAveraging;

    std::variant<SurveyIn, FixedBase, ReceiverAveraging> mode;
    bool compactRtcm = false; ///< compact MSM4 observations instead of the family's standard set

    bool operator==(const GPSBaseStationConfig &) const = default;
};

/// What a receiver session asks of the receiver.
struct GPSSessionConfig
{
    GPSBaseStationConfig baseStation;
    quint32 baudRate = 0; ///< 0: automatic
    bool persistentConfiguration = false;
    bool operator==(const GPSSessionConfig &) const = default;
};

/// What a family protocol's configuration step gets.
struct GPSConfig
{
    GPSBaseStationConfig baseStation;
    bool persistentConfiguration = false;
    quint32 linkBaudRate = 0; ///< the rate the receiver is known to run at, 0 when unknown
    bool operator==(const GPSConfig &) const = default;
};

/// Checks a session configuration against a family before a session starts.
namespace GPSReceiverConfig {

enum Error : int {
    Valid = 0,
    UnsupportedType = 1,
    InvalidSurveyIn = 2,
    InvalidFixedBase = 3,
    BaseModeUnsupported = 4,
    InvalidAveraging = 5,
    InvalidBaudRate = 6,
    PersistenceUnsupported = 7,
    CompactUnsupported = 8,
};

constexpr quint32 kMinBaudRate = 1200;
constexpr quint32 kMaxBaudRate = 4000000;
constexpr qint64 kMaxAveragingS = 3600;

int validate(GPSType type, const GPSSessionConfig &config);
int validateBaseStation(const GPSBaseStationConfig &config);
QString errorText(int code);
/// Why a detected receiver cannot run the configuration; empty when it can.
QString describeMismatch(GPSType type, const GPSSessionConfig &config);

} // namespace GPSReceiverConfig
