/*
 * Holds the table of what the receiver families can do and answers questions from it: names,
 * capabilities, settings-page flags and whether a session configuration fits a family. Everything
 * about capabilities starts at receiverTraits(), so a changed row reaches the settings pages and
 * the validation alike. The probe rates and protocol hooks sit in the separate kFamilies table,
 * joined to the traits only by GPSType. Validation returns an int code, which errorText() and
 * describeMismatch() turn into translated text.
 */
#include "GPSReceiverTypes.h"

#include "GPSFamilyHooks.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QHash>

#include <cmath>

namespace {

// Fills the struct by position, with supported fixed to true, so every family in the table counts
// as supported. The order must follow the fields of GPSReceiverCapabilities: all are bool, so a
// swapped pair would still compile.
GPSReceiverCapabilities receiverCaps(bool rtkBase, bool surveyIn, bool averaging, bool passive, bool persistent, bool compact)
{
    return GPSReceiverCapabilities{true, rtkBase, surveyIn, averaging, passive, persistent, compact};
}

// Returns a pointer into the static table, which stays valid because the table is const and lives
// until the program ends. GPSType::automatic has no row, so it gives null just like an unknown
// value, and callers must handle that.
const GPSReceiverTraits *traitsOf(GPSType type)
{
    for (const GPSReceiverTraits &traits : GPSTypes::receiverTraits()) {
        if (traits.type == type) {
            return &traits;
        }
    }
    return nullptr;
}

// The context must equal the one given to QT_TRANSLATE_NOOP at the call sites. Those macros let
// the translation tools find the literals, since here the text is only a variable.
QString configText(const char *text)
{
    return QCoreApplication::translate("GPSReceiverConfig", text);
}

/// value × scale is finite and within [low, high].
bool scaledWithin(double value, double scale, double low, double high)
{
    // The check is made on the product, so a finite value that overflows to infinity when scaled
    // is refused too. Both bounds are inclusive.
    const double scaled = value * scale;
    return std::isfinite(scaled) && (scaled >= low) && (scaled <= high);
}

} // namespace

namespace GPSTypes {

// Built on first call, so code running during static initialisation can use it as well. The rows
// are filled by position: a new field in GPSReceiverTraits needs its value at the same place in
// each row. Manufacturer settings start at 1, because 0 means automatic.
const QList<GPSReceiverTraits> &receiverTraits()
{
    // manufacturer, type, setting, protocol, capabilities, survey accuracy mode, survey time mode,
    // survey duration, fixed base accuracy, restart on connect, survey may save position
    static const QList<GPSReceiverTraits> table = {
        {"Trimble", GPSType::trimble, 1, nullptr, receiverCaps(true, true, false, false, false, false), 0, 1, true, false, false, false},
        {"Septentrio", GPSType::septentrio, 2, "SBF", receiverCaps(true, true, false, false, false, false), 0, 1, false, false, false, false},
        {"Femtomes", GPSType::femto, 3, nullptr, receiverCaps(true, true, false, false, false, false), 0, 1, false, false, false, false},
        {"u-blox", GPSType::ublox, 4, "UBX", receiverCaps(true, true, false, false, false, true), 1, 1, true, true, false, false},
        {"Unicore", GPSType::unicore, 5, nullptr, receiverCaps(true, false, true, false, false, false), 0, 0, false, false, false, false},
        {"Quectel", GPSType::quectel, 6, nullptr, receiverCaps(true, true, false, false, true, false), 2, 2, true, false, true, true},
        {"passive NMEA", GPSType::passive, 7, "NMEA", receiverCaps(false, false, false, true, false, false), 0, 0, false, false, false, false},
    };
    return table;
}

namespace {

// The row order decides which family detection tries first, and the order of the rates within a
// row decides which is probed first, so reordering either changes behaviour.
QList<GPSReceiverFamily> buildFamilies()
{
    const auto family = [](GPSType type, QList<quint32> probeBaudRates, quint32 defaultBaudRate) {
        // The hooks are looked up by type, which keeps this table free of any family's protocol
        // class.
        const GPSFamilyHooks hooks = gpsFamilyHooks(type);
        return GPSReceiverFamily{type, std::move(probeBaudRates), defaultBaudRate, hooks.createProtocol, hooks.identifyFrame, hooks.logCategory};
    };
    // Trimble is the only row with a default rate, 115200; the others leave it at 0. Passive input
    // has no rates to probe, which fits validate() demanding an explicit rate for it.
    return {
        family(GPSType::ublox, {38400, 57600, 9600, 115200, 230400, 460800, 921600}, 0),
        family(GPSType::trimble, {9600, 38400, 19200, 57600, 115200}, 115200),
        family(GPSType::septentrio, {115200}, 0),
        family(GPSType::femto, {115200}, 0),
        family(GPSType::unicore, {115200, 230400, 460800, 921600, 57600, 38400, 19200, 9600}, 0),
        family(GPSType::quectel, {460800, 115200, 230400, 921600, 57600, 9600}, 0),
        family(GPSType::passive, {}, 0),
    };
}

} // namespace

// Only function pointers and constants go into the table, so it is complete before any code
// of the station runs.
const QList<GPSReceiverFamily> kFamilies = buildFamilies();

QString manufacturerName(GPSType type)
{
    const GPSReceiverTraits *traits = traitsOf(type);
    return traits ? QString::fromLatin1(traits->manufacturer) : QString();
}

QString displayName(GPSType type)
{
    const GPSReceiverTraits *traits = traitsOf(type);
    // Only rows with a protocol name get a display name: u-blox gives "u-blox (UBX)", while
    // Trimble gives an empty string although its manufacturer is known.
    if (!traits || !traits->protocolName) {
        return QString();
    }
    if (type == GPSType::passive) {
        return QString::fromLatin1(traits->protocolName);
    }
    return QStringLiteral("%1 (%2)").arg(QString::fromLatin1(traits->manufacturer), QString::fromLatin1(traits->protocolName));
}

GPSReceiverCapabilities capabilities(GPSType type)
{
    // Before detection the family is open, so the result is the union over the base-capable rows.
    // A session may therefore pass validate() as automatic and still fail for the family found,
    // which describeMismatch() then explains.
    if (type == GPSType::automatic) {
        GPSReceiverCapabilities caps;
        caps.supported = true;
        caps.rtkBase = true;
        for (const GPSReceiverTraits &traits : receiverTraits()) {
            // Leaves out the passive row, the only one without rtkBase. The passive flag is not
            // merged, so it stays false for automatic.
            if (traits.capabilities.rtkBase) {
                caps.surveyIn |= traits.capabilities.surveyIn;
                caps.receiverAveraging |= traits.capabilities.receiverAveraging;
                caps.persistentConfiguration |= traits.capabilities.persistentConfiguration;
                caps.compactObservations |= traits.capabilities.compactObservations;
            }
        }
        return caps;
    }
    const GPSReceiverTraits *traits = traitsOf(type);
    return traits ? traits->capabilities : GPSReceiverCapabilities();
}

} // namespace GPSTypes

// Setting 0 merges all rows, a known setting copies its own row, and any other number returns with
// every flag false.
GPSReceiverPresentation GPSReceiverPresentation::build(int manufacturerSetting)
{
    GPSReceiverPresentation presentation;
    if (manufacturerSetting == 0) {
        presentation.automatic = true;
        // A flag is set as soon as one family has it. The passive, observation filter, accepted
        // time and duration report flags are not merged and stay false, as does specificReceiver.
        for (const GPSReceiverTraits &traits : GPSTypes::receiverTraits()) {
            presentation.rtkBase |= traits.capabilities.rtkBase;
            presentation.surveyIn |= traits.capabilities.surveyIn;
            presentation.receiverAveraging |= traits.capabilities.receiverAveraging;
            presentation.compactObservations |= traits.capabilities.compactObservations;
            presentation.surveyDuration |= traits.surveyDuration;
            presentation.fixedBaseAccuracy |= traits.fixedBaseAccuracy;
            presentation.persistentConfiguration |= traits.capabilities.persistentConfiguration;
            presentation.restartOnConnect |= traits.restartOnConnect;
            presentation.surveyMaySavePosition |= traits.surveyMaySavePosition;
            presentation.surveyAccuracy |= (traits.surveyAccuracyMode != 0);
        }
        return presentation;
    }
    for (const GPSReceiverTraits &traits : GPSTypes::receiverTraits()) {
        if (traits.manufacturerSetting != manufacturerSetting) {
            continue;
        }
        presentation.specificReceiver = true;
        presentation.rtkBase = traits.capabilities.rtkBase;
        presentation.surveyIn = traits.capabilities.surveyIn;
        presentation.receiverAveraging = traits.capabilities.receiverAveraging;
        presentation.compactObservations = traits.capabilities.compactObservations;
        presentation.passive = traits.capabilities.passive;
        presentation.persistentConfiguration = traits.capabilities.persistentConfiguration;
        presentation.surveyDuration = traits.surveyDuration;
        presentation.fixedBaseAccuracy = traits.fixedBaseAccuracy;
        presentation.restartOnConnect = traits.restartOnConnect;
        presentation.surveyMaySavePosition = traits.surveyMaySavePosition;
        // The modes are numbers that unfold into flags. Quectel has 2 for both, so it shows survey
        // accuracy with the observation filter, and a reported duration with an accepted
        // observation time; u-blox has 1 for both and gets only the first of each pair.
        presentation.surveyAccuracy = (traits.surveyAccuracyMode != 0);
        presentation.observationAccuracyFilter = (traits.surveyAccuracyMode == 2);
        presentation.reportsSurveyDuration = (traits.surveyTimeMode != 0);
        presentation.acceptedObservationTime = (traits.surveyTimeMode == 2);
        return presentation;
    }
    return presentation;
}

GPSReceiverPresentation GPSReceiverPresentation::forManufacturer(int manufacturerSetting)
{
    // A function-local static is built once, safely against concurrent first use.
    static const QHash<int, GPSReceiverPresentation> table = []() {
        QHash<int, GPSReceiverPresentation> built;
        built.insert(0, build(0));
        for (const GPSReceiverTraits &traits : GPSTypes::receiverTraits()) {
            built.insert(traits.manufacturerSetting, build(traits.manufacturerSetting));
        }
        return built;
    }();
    // No row uses -1, so this is the all-false result that build() gives for any unknown setting.
    static const GPSReceiverPresentation fallback = build(-1);
    return table.value(manufacturerSetting, fallback);
}

namespace GPSReceiverConfig {

// Checks values only, not whether a family supports the mode; validate() does that first.
int validateBaseStation(const GPSBaseStationConfig &config)
{
    if (const auto *survey = std::get_if<GPSBaseStationConfig::SurveyIn>(&config.mode)) {
        const double tenthsOfMm = survey->accuracyM * 10000.0;
        // The accuracy is tested in tenths of a millimetre, within the range of an unsigned 32-bit
        // number. The truncation refuses values that would become 0: 0.00005 m gives 0.5 and
        // fails, 0.0001 m gives 1 and passes.
        if (!scaledWithin(survey->accuracyM, 10000.0, 0.0, 4294967295.0) || (std::trunc(tenthsOfMm) == 0.0)) {
            return InvalidSurveyIn;
        }
        if ((survey->minDurationS < 1) || (survey->minDurationS > qint64(4294967295LL))) {
            return InvalidSurveyIn;
        }
        return Valid;
    }
    if (const auto *fixed = std::get_if<GPSBaseStationConfig::FixedBase>(&config.mode)) {
        // Altitude must fit a signed 32-bit number in centimetres, about ±21,474 km. An accuracy
        // of 0 passes here, unlike in survey-in.
        const bool ok = std::isfinite(fixed->latitude) && (std::fabs(fixed->latitude) <= 90.0)
                        && std::isfinite(fixed->longitude) && (std::fabs(fixed->longitude) <= 180.0)
                        && scaledWithin(fixed->altitudeM, 100.0, -2147483648.0, 2147483647.0)
                        && scaledWithin(double(fixed->accuracyM), 10000.0, 0.0, 4294967295.0);
        return ok ? Valid : InvalidFixedBase;
    }
    // With the other two alternatives handled above, only averaging is left, so this std::get
    // matches. A fourth mode in the variant would need its own branch before it.
    const auto &averaging = std::get<GPSBaseStationConfig::ReceiverAveraging>(config.mode);
    return ((averaging.durationS >= 1) && (averaging.durationS <= kMaxAveragingS)) ? Valid : InvalidAveraging;
}

// The first failing check decides the code. Unicore with survey-in gives BaseModeUnsupported even
// when the accuracy is invalid too, because support is tested before values.
int validate(GPSType type, const GPSSessionConfig &config)
{
    const GPSReceiverCapabilities caps = GPSTypes::capabilities(type);
    if (!caps.supported) {
        return UnsupportedType;
    }
    if (config.persistentConfiguration && !caps.persistentConfiguration) {
        return PersistenceUnsupported;
    }
    if (type == GPSType::passive) {
        // Passive input takes no commands, so anything but the default base configuration is
        // refused. The whole struct is compared, so setting compactRtcm alone is enough to fail.
        if (!(config.baseStation == GPSBaseStationConfig())) {
            return BaseModeUnsupported;
        }
    } else {
        const auto &mode = config.baseStation.mode;
        // A fixed base is not tested against a capability, so every supported family except
        // passive accepts that mode.
        if ((std::holds_alternative<GPSBaseStationConfig::SurveyIn>(mode) && !caps.surveyIn)
            || (std::holds_alternative<GPSBaseStationConfig::ReceiverAveraging>(mode) && !caps.receiverAveraging)) {
            return BaseModeUnsupported;
        }
        if (config.baseStation.compactRtcm && !caps.compactObservations) {
            return CompactUnsupported;
        }
        if (const int code = validateBaseStation(config.baseStation); code != Valid) {
            return code;
        }
    }
    // Rate 0 leaves the choice to detection or the family, which passive input cannot do. Other
    // rates must lie from 1200 to 4000000, both included.
    if (config.baudRate == 0) {
        if (type == GPSType::passive) {
            return InvalidBaudRate;
        }
    } else if ((config.baudRate < kMinBaudRate) || (config.baudRate > kMaxBaudRate)) {
        return InvalidBaudRate;
    }
    return Valid;
}

QString errorText(int code)
{
    switch (code) {
    case Valid:
        return QString();
    case UnsupportedType:
        return configText(QT_TRANSLATE_NOOP("GPSReceiverConfig", "Unsupported GPS receiver type"));
    case InvalidSurveyIn:
        return configText(QT_TRANSLATE_NOOP("GPSReceiverConfig", "Enter a valid survey-in accuracy and duration"));
    case InvalidFixedBase:
        return configText(QT_TRANSLATE_NOOP("GPSReceiverConfig", "Enter a valid fixed base position and accuracy"));
    case BaseModeUnsupported:
        return configText(QT_TRANSLATE_NOOP("GPSReceiverConfig", "This receiver does not support the selected base mode"));
    case InvalidAveraging:
        // The limits are written into the text, so a change of kMaxAveragingS needs a change here
        // and in the translations.
        return configText(QT_TRANSLATE_NOOP("GPSReceiverConfig", "Enter a receiver averaging duration between 1 and 3600 seconds"));
    case InvalidBaudRate:
        return configText(QT_TRANSLATE_NOOP("GPSReceiverConfig", "Select a valid serial baud rate; passive input requires an explicit rate"));
    case PersistenceUnsupported:
        return configText(QT_TRANSLATE_NOOP("GPSReceiverConfig", "This driver does not support persistent receiver configuration"));
    case CompactUnsupported:
        return configText(QT_TRANSLATE_NOOP("GPSReceiverConfig", "This receiver cannot send compact (MSM4) RTCM corrections"));
    default:
        return configText(QT_TRANSLATE_NOOP("GPSReceiverConfig", "Invalid GPS receiver configuration"));
    }
}

// Runs the same validate() as before the session, now with the detected type, so both steps follow
// the same rules.
QString describeMismatch(GPSType type, const GPSSessionConfig &config)
{
    const int code = validate(type, config);
    if (code == Valid) {
        return QString();
    }
    QString name = GPSTypes::manufacturerName(type);
    if (name.isEmpty()) {
        name = configText(QT_TRANSLATE_NOOP("GPSReceiverConfig", "unknown"));
    }
    if (code == BaseModeUnsupported) {
        const auto &mode = config.baseStation.mode;
        const QString what = std::holds_alternative<GPSBaseStationConfig::SurveyIn>(mode)    ? configText(QT_TRANSLATE_NOOP("GPSReceiverConfig", "survey-in"))
                             : std::holds_alternative<GPSBaseStationConfig::FixedBase>(mode) ? configText(QT_TRANSLATE_NOOP("GPSReceiverConfig", "a fixed base position"))
                                                                                              : configText(QT_TRANSLATE_NOOP("GPSReceiverConfig", "receiver-managed averaging"));
        // Passing both values in one arg() call fills the placeholders together, so a percent sign
        // inside the name is not taken for a placeholder. Unicore with survey-in gives "Detected
        // Unicore receiver does not support survey-in".
        return configText(QT_TRANSLATE_NOOP("GPSReceiverConfig", "Detected %1 receiver does not support %2")).arg(name, what);
    }
    return configText(QT_TRANSLATE_NOOP("GPSReceiverConfig", "Detected %1 receiver: %2")).arg(name, errorText(code));
}

} // namespace GPSReceiverConfig
