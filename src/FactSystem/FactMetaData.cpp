/*
 * Describes a value's type, limits, default, names and units, and uses that to convert and check
 * input. Values exist in two forms: raw, as stored, and cooked, as displayed; a pair of
 * translators leads from one to the other. Setting units or enum names chooses the translators,
 * from a fixed table or from the user's unit settings, and in the latter case the object follows
 * later changes of the setting. Validation first converts the input to the variant kind of the
 * type and then compares it with the limits, raw or translated. The integer paths saturate or
 * report out of range instead of wrapping.
 */
#include "FactMetaData.h"

#include "Fact.h"
#include "MOXNumberText.h"
#include "SettingsManager.h"
#include "UnitConversionTables.h"
#include "UnitsSettings.h"

#include <QtCore/QMetaEnum>

#include <cmath>
#include <limits>

MOX_LOGGING_CATEGORY(FactMetaDataLog, "FactSystem.FactMetaData")

namespace FactMetaDataPrivate {

// Saturating conversions of a double limit to the integer kinds, so that a cooked limit beyond the
// width of a 64-bit type compares sensibly instead of overflowing.
qint64 doubleToInt64(double value)
{
    // Casting NaN to an integer is undefined in C++, so it is given a fixed result.
    if (std::isnan(value)) {
        return 0;
    }
    // As a double this literal is 2^63, the first value that no longer fits. Hence the test
    // includes equality: the cast below would be undefined for it.
    if (value >= 9223372036854775807.0) {
        return std::numeric_limits<qint64>::max();
    }
    if (value <= -9223372036854775808.0) {
        return std::numeric_limits<qint64>::min();
    }
    return static_cast<qint64>(value);
}

quint64 doubleToUInt64(double value)
{
    // Everything below zero becomes 0, the lowest value the type has, and NaN joins it.
    if (std::isnan(value) || value <= 0.0) {
        return 0;
    }
    // The literal rounds to 2^64 as a double, one above the largest quint64, so equality has to
    // saturate too.
    if (value >= 18446744073709551615.0) {
        return std::numeric_limits<quint64>::max();
    }
    return static_cast<quint64>(value);
}

// Reads a limit variant as a 64-bit integer of the wanted signedness; double limits saturate.
qint64 limitAsInt64(const QVariant &limit)
{
    // Floating limits arise when cookedMin and cookedMax translate integer limits to double. The
    // fraction is cut off: 99.6 becomes 99.
    if (limit.typeId() == QMetaType::Double || limit.typeId() == QMetaType::Float) {
        return doubleToInt64(limit.toDouble());
    }
    return limit.toLongLong();
}

quint64 limitAsUInt64(const QVariant &limit)
{
    if (limit.typeId() == QMetaType::Double || limit.typeId() == QMetaType::Float) {
        return doubleToUInt64(limit.toDouble());
    }
    // A signed limit below zero is raised to 0. Converted directly, -1 would become
    // 18446744073709551615 and turn a low limit into the highest one.
    if (limit.typeId() == QMetaType::LongLong || limit.typeId() == QMetaType::Int) {
        const qint64 signedValue = limit.toLongLong();
        return signedValue < 0 ? 0 : static_cast<quint64>(signedValue);
    }
    return limit.toULongLong();
}

// Whether a value given for an unsigned type is below zero (a negative number or numeric text).
bool isNegative(const QVariant &value)
{
    // Asked before a value is read as unsigned, when its sign would be lost. Text is parsed as a
    // number, so "-3" counts as negative, while text that is no number reads as 0 and does not.
    // Unsigned kinds end in the default.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::SChar:
    case QMetaType::Char:
        return value.toLongLong() < 0;
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return value.toDouble() < 0.0;
    default:
        return false;
    }
}

// Reads a value for a signed type as a 64-bit integer; an unsigned value beyond the signed range
// and a double beyond it saturate.
qint64 valueAsInt64(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::ULongLong:
    case QMetaType::ULong: {
        const quint64 u = value.toULongLong();
        // Without this test 9223372036854775808 would turn into the most negative qint64 and fall
        // below a low limit instead of above a high one.
        return u > static_cast<quint64>(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max() : static_cast<qint64>(u);
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return doubleToInt64(value.toDouble());
    default:
        return value.toLongLong();
    }
}

QString typeKey(FactMetaData::ValueType_t type)
{
    const char *key = QMetaEnum::fromType<FactMetaData::ValueType_t>().valueToKey(type);
    // A number that has no enum key is shown as digits, so that the warnings built from this still
    // identify the type.
    return key ? QString::fromLatin1(key) : QString::number(static_cast<int>(type));
}

enum class LimitSide { Lower, Upper };

// Whether `value` lies on the allowed side of a lower or upper `limit` for a fact of `type`. A NaN
// value always does; a negative value of an unsigned type is below every limit; types without an
// order have no limits.
bool isWithinLimit(FactMetaData::ValueType_t type, const QVariant &value, const QVariant &limit, LimitSide side)
{
    // Both limits are inclusive. The lambda is generic, so each case below compares in its own
    // width and signedness, without a detour through double that would blur large 64-bit numbers.
    const auto within = [side](auto v, auto l) { return (side == LimitSide::Lower) ? (l <= v) : (v <= l); };
    switch (type) {
    case FactMetaData::valueTypeUint8:
    case FactMetaData::valueTypeUint16:
    case FactMetaData::valueTypeUint32:
    case FactMetaData::valueTypeUint64:
        // Without this, -1 would convert to 18446744073709551615 and pass a lower limit of 0.
        if (isNegative(value)) {
            return side == LimitSide::Upper;
        }
        return within(value.toULongLong(), limitAsUInt64(limit));
    case FactMetaData::valueTypeInt8:
    case FactMetaData::valueTypeInt16:
    case FactMetaData::valueTypeInt32:
    case FactMetaData::valueTypeInt64:
        return within(valueAsInt64(value), limitAsInt64(limit));
    case FactMetaData::valueTypeFloat: {
        // Value and limit are both narrowed to float. A limit of 0.1 given as a double would
        // otherwise lie slightly below the float 0.1, and the limit itself would be refused as a
        // value.
        const float f = value.toFloat();
        return std::isnan(f) || within(f, limit.toFloat());
    }
    case FactMetaData::valueTypeDouble: {
        const double d = value.toDouble();
        return std::isnan(d) || within(d, limit.toDouble());
    }
    case FactMetaData::valueTypeString:
    case FactMetaData::valueTypeBool:
    case FactMetaData::valueTypeElapsedTimeInSeconds:
    case FactMetaData::valueTypeCustom:
        break;
    }
    return true;
}

} // namespace FactMetaDataPrivate

FactMetaData::FactMetaData(QObject *parent)
    : FactMetaData(valueTypeInt32, QString(), parent)
{
}

FactMetaData::FactMetaData(ValueType_t type, QObject *parent)
    : FactMetaData(type, QString(), parent)
{
}

// The other constructors end here. The limits start as the full range of the type, the translators
// as identity, and an increment of NaN means that none is set, which decimalPlaces tests for.
FactMetaData::FactMetaData(ValueType_t type, const QString &name, QObject *parent)
    : QObject(parent)
    , _type(type)
    , _category(QStringLiteral("Other"))
    , _group(QStringLiteral("Misc"))
    , _rawMax(maxForType(type))
    , _rawMin(minForType(type))
    , _name(name)
    , _rawTranslator(UnitConversionTables::identity)
    , _cookedTranslator(UnitConversionTables::identity)
    , _rawIncrement(std::numeric_limits<double>::quiet_NaN())
{
    _noteLimitNumbers();
}

void FactMetaData::_noteLimitNumbers()
{
    // Keeps the limits as plain doubles next to the variants, so that a check made for each
    // received reading needs no variant conversion. It has to be called after each change to
    // _rawMin or _rawMax, or the two forms drift apart.
    _rawMinNumber = _rawMin.toDouble();
    _rawMaxNumber = _rawMax.toDouble();
}

FactMetaData *FactMetaData::sharedDefault(ValueType_t type)
{
    // One object per type, made together on first use and kept until the program ends. The
    // position in the list is the type's number, so the entries have to stay in the order of
    // ValueType_t. The objects are shared: a change made to one shows up for everybody who holds
    // it.
    static FactMetaData *const defaults[valueTypeCustom + 1] = {
        new FactMetaData(valueTypeUint8),  new FactMetaData(valueTypeInt8),   new FactMetaData(valueTypeUint16),
        new FactMetaData(valueTypeInt16),  new FactMetaData(valueTypeUint32), new FactMetaData(valueTypeInt32),
        new FactMetaData(valueTypeUint64), new FactMetaData(valueTypeInt64),  new FactMetaData(valueTypeFloat),
        new FactMetaData(valueTypeDouble), new FactMetaData(valueTypeString), new FactMetaData(valueTypeBool),
        new FactMetaData(valueTypeElapsedTimeInSeconds), new FactMetaData(valueTypeCustom),
    };
    // A number outside the enum gets the object for Custom instead of an index beyond the array.
    const int index = (type >= valueTypeUint8 && type <= valueTypeCustom) ? int(type) : int(valueTypeCustom);
    return defaults[index];
}

// Builds a default object first and then assigns, so the rules for copying live in operator=
// alone. The parent is the one passed in, not that of the source.
FactMetaData::FactMetaData(const FactMetaData &other, QObject *parent)
    : FactMetaData(parent)
{
    *this = other;
}

FactMetaData::~FactMetaData()
{
    // Stops the unit setting from calling into an object that is being destroyed.
    _closeUnitsSubscription();
}

FactMetaData &FactMetaData::operator=(const FactMetaData &other)
{
    // Assigning an object to itself must stop here, since the next step would close the
    // subscription that the end of the function looks for in the source.
    if (this == &other) {
        return *this;
    }
    // The old subscription belongs to the units this object had before. Left open, a change of
    // that setting would select translators again for an object that may no longer depend on it.
    _closeUnitsSubscription();

    _type = other._type;
    _decimalPlaces = other._decimalPlaces;
    _maxStringLength = other._maxStringLength;
    _rawDefaultValue = other._rawDefaultValue;
    _defaultValueAvailable = other._defaultValueAvailable;
    _bitmaskStrings = other._bitmaskStrings;
    _bitmaskValues = other._bitmaskValues;
    _enumStrings = other._enumStrings;
    _enumValues = other._enumValues;
    _category = other._category;
    _group = other._group;
    _longDescription = other._longDescription;
    _rawMax = other._rawMax;
    _rawMin = other._rawMin;
    // Comes after both limits are copied, as it derives the double copies from them.
    _noteLimitNumbers();
    _rawUserMin = other._rawUserMin;
    _rawUserMax = other._rawUserMax;
    _name = other._name;
    _shortDescription = other._shortDescription;
    _rawUnits = other._rawUnits;
    _cookedUnits = other._cookedUnits;
    // Translators are copied as they are, so a pair set through setTranslators carries over as
    // well.
    _rawTranslator = other._rawTranslator;
    _cookedTranslator = other._cookedTranslator;
    _vehicleRebootRequired = other._vehicleRebootRequired;
    _moxRebootRequired = other._moxRebootRequired;
    _rawIncrement = other._rawIncrement;
    _hasControl = other._hasControl;
    _readOnly = other._readOnly;
    _writeOnly = other._writeOnly;
    _volatileValue = other._volatileValue;

    // The connection handle belongs to the other object and cannot be shared. A source that
    // follows a unit setting makes this one look up its translators again and open a subscription
    // of its own.
    if (other._unitsSubscription) {
        _setAppSettingsTranslators();
    }
    return *this;
}

// ---------------------------------------------------------------------------------------------
// Type functions

QVariant FactMetaData::minForType(ValueType_t type)
{
    // The limits of the 8-bit and 16-bit types are held as int, not as character or short kinds.
    // String and Custom give an invalid variant, which stands for no limit.
    switch (type) {
    case valueTypeUint8:
    case valueTypeUint16:
        return QVariant(static_cast<qint32>(0));
    case valueTypeInt8:
        return QVariant(static_cast<qint32>(std::numeric_limits<qint8>::min()));
    case valueTypeInt16:
        return QVariant(static_cast<qint32>(std::numeric_limits<qint16>::min()));
    case valueTypeUint32:
        return QVariant(static_cast<quint32>(0));
    case valueTypeInt32:
        return QVariant(std::numeric_limits<qint32>::min());
    case valueTypeUint64:
        return QVariant(static_cast<quint64>(0));
    case valueTypeInt64:
        return QVariant(std::numeric_limits<qint64>::min());
    case valueTypeFloat:
        // Written as minus the maximum because numeric_limits<float>::min() is the smallest
        // positive number, not the lowest one.
        return QVariant(-std::numeric_limits<float>::max());
    case valueTypeDouble:
        return QVariant(-std::numeric_limits<double>::max());
    case valueTypeBool:
        return QVariant(static_cast<qint32>(0));
    case valueTypeElapsedTimeInSeconds:
        // Elapsed time starts at 0, so convertAndValidateRaw refuses a negative duration.
        return QVariant(0.0);
    case valueTypeString:
    case valueTypeCustom:
        break;
    }
    return QVariant();
}

QVariant FactMetaData::maxForType(ValueType_t type)
{
    // Mirrors minForType, with the same variant kinds for the narrow types and again no limit for
    // String and Custom.
    switch (type) {
    case valueTypeUint8:
        return QVariant(static_cast<qint32>(std::numeric_limits<quint8>::max()));
    case valueTypeInt8:
        return QVariant(static_cast<qint32>(std::numeric_limits<qint8>::max()));
    case valueTypeUint16:
        return QVariant(static_cast<qint32>(std::numeric_limits<quint16>::max()));
    case valueTypeInt16:
        return QVariant(static_cast<qint32>(std::numeric_limits<qint16>::max()));
    case valueTypeUint32:
        return QVariant(std::numeric_limits<quint32>::max());
    case valueTypeInt32:
        return QVariant(std::numeric_limits<qint32>::max());
    case valueTypeUint64:
        return QVariant(std::numeric_limits<quint64>::max());
    case valueTypeInt64:
        return QVariant(std::numeric_limits<qint64>::max());
    case valueTypeFloat:
        return QVariant(std::numeric_limits<float>::max());
    case valueTypeDouble:
    case valueTypeElapsedTimeInSeconds:
        return QVariant(std::numeric_limits<double>::max());
    case valueTypeBool:
        return QVariant(static_cast<qint32>(1));
    case valueTypeString:
    case valueTypeCustom:
        break;
    }
    return QVariant();
}

quint64 FactMetaData::typeToSize(ValueType_t type)
{
    switch (type) {
    case valueTypeUint8:
    case valueTypeInt8:
        return 1;
    case valueTypeUint16:
    case valueTypeInt16:
        return 2;
    case valueTypeUint32:
    case valueTypeInt32:
    case valueTypeFloat:
        return 4;
    case valueTypeUint64:
    case valueTypeInt64:
    case valueTypeDouble:
        return 8;
    case valueTypeCustom:
        return 128;
    case valueTypeString:
    // These types have no size here: they fall through to the warning and return 0, which a caller
    // must not use as a length.
    case valueTypeBool:
    case valueTypeElapsedTimeInSeconds:
        break;
    }
    qCWarning(FactMetaDataLog) << "Unsupported fact value type" << static_cast<int>(type);
    return 0;
}

namespace FactMetaDataPrivate {
// Type names of the metadata files, indexed by ValueType_t.
const char *const typeNames[] = {
    "Uint8", "Int8", "Uint16", "Int16", "Uint32", "Int32", "Uint64", "Int64",
    "Float", "Double", "String", "Bool", "ElapsedSeconds", "Custom",
};
// Derived from the array, so that a name added to it is covered by the lookups in both directions.
constexpr int typeNameCount = static_cast<int>(sizeof(typeNames) / sizeof(typeNames[0]));
} // namespace FactMetaDataPrivate

FactMetaData::ValueType_t FactMetaData::stringToType(const QString &typeString, bool &unknownType)
{
    unknownType = false;
    for (int i = 0; i < FactMetaDataPrivate::typeNameCount; i++) {
        // The position of the matching name is the type, and case does not matter: "float" and
        // "Float" both give index 8.
        if (typeString.compare(QLatin1String(FactMetaDataPrivate::typeNames[i]), Qt::CaseInsensitive) == 0) {
            return static_cast<ValueType_t>(i);
        }
    }
    // An unknown name still returns a usable type, Double, so the caller has to look at
    // unknownType to tell it from a real "Double".
    unknownType = true;
    return valueTypeDouble;
}

QString FactMetaData::typeToString(ValueType_t type)
{
    const int index = static_cast<int>(type);
    // The range test covers numbers cast to the enum from elsewhere: 20 gives "UnknownType20"
    // instead of a read beyond the array.
    if (index >= 0 && index < FactMetaDataPrivate::typeNameCount) {
        return QString::fromLatin1(FactMetaDataPrivate::typeNames[index]);
    }
    return QStringLiteral("UnknownType%1").arg(index);
}

// ---------------------------------------------------------------------------------------------
// Limits and default

bool FactMetaData::_isWithinLowerLimit(const QVariant &value, const QVariant &limit) const
{
    // The limit is passed in rather than taken from the members, because the setters also test new
    // limits against those of the type.
    return FactMetaDataPrivate::isWithinLimit(_type, value, limit, FactMetaDataPrivate::LimitSide::Lower);
}

bool FactMetaData::_isWithinUpperLimit(const QVariant &value, const QVariant &limit) const
{
    return FactMetaDataPrivate::isWithinLimit(_type, value, limit, FactMetaDataPrivate::LimitSide::Upper);
}

QVariant FactMetaData::rawDefaultValue() const
{
    // Ask whether a default exists before calling this. Without one the result is the int 0
    // whatever the type, along with a warning.
    if (!_defaultValueAvailable) {
        qCWarning(FactMetaDataLog) << "Attempt to access unavailable default value" << _name;
        return QVariant(0);
    }
    return _rawDefaultValue;
}

void FactMetaData::setRawDefaultValue(const QVariant &rawDefaultValue)
{
    // The default is checked against the limits as they are at this moment, so narrower limits
    // have to be set first if they are to count. Strings have no order and are taken as they come.
    // A refused default leaves an earlier one in place.
    if (_type == valueTypeString || (_isWithinLowerLimit(rawDefaultValue, _rawMin) && _isWithinUpperLimit(rawDefaultValue, _rawMax))) {
        _rawDefaultValue = rawDefaultValue;
        _defaultValueAvailable = true;
        return;
    }
    qCWarning(FactMetaDataLog) << "Attempt to set default value which is outside min/max range. Name:" << _name
                               << ", attempted value:" << rawDefaultValue
                               << ", type:" << FactMetaDataPrivate::typeKey(_type)
                               << ", min:" << _rawMin
                               << ", max:" << _rawMax;
}

void FactMetaData::setRawMin(const QVariant &rawMin)
{
    const QVariant typeMin = minForType(_type);
    // The new minimum is compared with what the type can hold, not with the current minimum, so
    // the range can be widened again after it was narrowed.
    if (_isWithinLowerLimit(rawMin, typeMin)) {
        _rawMin = rawMin;
        _noteLimitNumbers();
        // The user's minimum may not lie below the real one, so it is pulled up: with a user
        // minimum of 5, a new minimum of 10 makes both 10. An invalid variant means that no user
        // minimum was set, and it stays unset.
        if (_rawUserMin.isValid() && !_isWithinLowerLimit(_rawUserMin, _rawMin)) {
            _rawUserMin = _rawMin;
        }
        return;
    }
    qCWarning(FactMetaDataLog) << "Attempt to set min below allowable value for fact:" << _name
                               << ", attempted value:" << rawMin
                               << ", type:" << FactMetaDataPrivate::typeKey(_type)
                               << ", min for type:" << typeMin;
    // A minimum the type cannot hold is replaced by the lowest value of the type, so the fact
    // stays usable. The user minimum is reset with it, even if none was set before.
    _rawMin = typeMin;
    _noteLimitNumbers();
    _rawUserMin = typeMin;
}

void FactMetaData::setRawMax(const QVariant &rawMax)
{
    const QVariant typeMax = maxForType(_type);
    // The counterpart of setRawMin: the type's own maximum is the only bar, and a value beyond it
    // falls back to that maximum.
    if (_isWithinUpperLimit(rawMax, typeMax)) {
        _rawMax = rawMax;
        _noteLimitNumbers();
        // Pulls the user's maximum down when it would exceed the new one: 90 becomes 80 when the
        // maximum is set to 80.
        if (_rawUserMax.isValid() && !_isWithinUpperLimit(_rawUserMax, _rawMax)) {
            _rawUserMax = _rawMax;
        }
        return;
    }
    qCWarning(FactMetaDataLog) << "Attempt to set max above allowable value for fact:" << _name
                               << ", attempted value:" << rawMax
                               << ", type:" << FactMetaDataPrivate::typeKey(_type)
                               << ", max for type:" << typeMax;
    _rawMax = typeMax;
    _noteLimitNumbers();
    _rawUserMax = typeMax;
}

void FactMetaData::setRawUserMin(const QVariant &rawUserMin)
{
    // Measured against _rawMin, so the real minimum should be set first. A value below it is not
    // dropped but replaced by the real minimum, which leaves the user minimum valid either way.
    if (!_isWithinLowerLimit(rawUserMin, _rawMin)) {
        qCWarning(FactMetaDataLog) << "Attempt to set user min below allowable value for fact:" << _name
                                   << ", attempted value:" << rawUserMin
                                   << ", type:" << FactMetaDataPrivate::typeKey(_type)
                                   << ", min:" << _rawMin;
        _rawUserMin = _rawMin;
        return;
    }
    _rawUserMin = rawUserMin;
}

void FactMetaData::setRawUserMax(const QVariant &rawUserMax)
{
    // As for the user minimum, a value beyond the real limit is cut back to that limit, with a
    // warning.
    if (!_isWithinUpperLimit(rawUserMax, _rawMax)) {
        qCWarning(FactMetaDataLog) << "Attempt to set user max above allowable value for fact:" << _name
                                   << ", attempted value:" << rawUserMax
                                   << ", type:" << FactMetaDataPrivate::typeKey(_type)
                                   << ", max:" << _rawMax;
        _rawUserMax = _rawMax;
        return;
    }
    _rawUserMax = rawUserMax;
}

QVariant FactMetaData::cookedMin() const
{
    // Both limits are translated and the smaller one is taken, because a translation may reverse
    // the order. If it flips the sign, raw limits 0 and 10 become 0 and -10, and the cooked
    // minimum is -10, from the raw maximum.
    const double a = _rawTranslator(_rawMin).toDouble();
    const double b = _rawTranslator(_rawMax).toDouble();
    return QVariant(std::min(a, b));
}

QVariant FactMetaData::cookedMax() const
{
    // Takes the larger of the same two numbers. The result is a double for integer types too,
    // which is why the limit readers above accept doubles for them.
    const double a = _rawTranslator(_rawMin).toDouble();
    const double b = _rawTranslator(_rawMax).toDouble();
    return QVariant(std::max(a, b));
}

void FactMetaData::setMaxStringLength(int maxStringLength)
{
    // Zero switches the length check off, since convertAndValidateCooked applies it only from 1
    // upwards. A negative length therefore ends up as no limit.
    if (maxStringLength < 0) {
        qCWarning(FactMetaDataLog) << "Invalid maxStringLength, must be >= 0," << "name:" << _name << "value:" << maxStringLength;
        _maxStringLength = 0;
        return;
    }
    _maxStringLength = maxStringLength;
}

void FactMetaData::setRawUnits(const QString &rawUnits)
{
    _rawUnits = rawUnits;
    // The cooked units start out equal to the raw ones and are replaced only if a translation is
    // found. This has to precede the next call, which may overwrite them.
    _cookedUnits = rawUnits;
    setBuiltInTranslator();
}

void FactMetaData::setTranslators(Translator rawTranslator, Translator cookedTranslator)
{
    // Translators given by the caller must not be replaced when the user changes a unit setting,
    // so the object stops following it.
    _closeUnitsSubscription();
    // A missing translator becomes identity, so the places that call one do not have to test for
    // it. The cooked unit text is left alone and has to fit the new pair.
    _rawTranslator = rawTranslator ? rawTranslator : UnitConversionTables::identity;
    _cookedTranslator = cookedTranslator ? cookedTranslator : UnitConversionTables::identity;
}

// ---------------------------------------------------------------------------------------------
// Enum and bitmask lists

void FactMetaData::setEnumInfo(const QStringList &strings, const QVariantList &values)
{
    // Name and value belong together by position, so lists of unequal length are refused as a
    // whole and the earlier ones stay.
    if (strings.count() != values.count()) {
        qCWarning(FactMetaDataLog) << "Count mismatch strings:values" << strings.count() << values.count();
        return;
    }
    _enumStrings = strings;
    _enumValues = values;
    // With names present this selects identity: the values are keys for the names, and scaling
    // them to another unit would break the match.
    setBuiltInTranslator();
}

void FactMetaData::setBitmaskInfo(const QStringList &strings, const QVariantList &values)
{
    // The same pairing rule as for the enum lists: both lists are taken or neither.
    if (strings.count() != values.count()) {
        qCWarning(FactMetaDataLog) << "Count mismatch strings:values" << strings.count() << values.count();
        return;
    }
    _bitmaskStrings = strings;
    _bitmaskValues = values;
    // Bit values must reach the display unscaled too, so the translators are chosen again now that
    // the list is filled.
    setBuiltInTranslator();
}

void FactMetaData::addEnumInfo(const QString &name, const QVariant &value)
{
    // Both lists grow by one in step, which keeps the pairing by position intact.
    _enumStrings << name;
    _enumValues << value;
}

void FactMetaData::removeEnumInfo(const QVariant &value)
{
    // Finds the first entry with this value; a second one with the same value would remain. The
    // index is then used on both lists, so that name and value go together.
    const qsizetype index = _enumValues.indexOf(value);
    if (index < 0) {
        qCWarning(FactMetaDataLog) << "Value does not exist in fact:" << value;
        return;
    }
    _enumValues.removeAt(index);
    _enumStrings.removeAt(index);
}

// ---------------------------------------------------------------------------------------------
// Conversion and validation

bool FactMetaData::_isNumericType() const
{
    switch (_type) {
    case valueTypeString:
    case valueTypeBool:
    case valueTypeCustom:
        return false;
    // Includes elapsed time, which is held as a double and has limits to check.
    default:
        return true;
    }
}

namespace FactMetaDataPrivate {

// OutOfRange and Invalid are kept apart because callers treat them differently: a number that is
// too large gets a message with the limits or is clamped, while text that is no number is refused.
enum class Conversion { Converted, OutOfRange, Invalid };

// A whole number of any sign up to 64 bits.
using WideInteger = __int128;

// Reads a value as a whole number without wrapping: integer variants as they are, floating ones
// rounded (as the platform's own conversions do), text only when it is a plain whole number
// ("12", "+12", "-3", blanks around it allowed). A number beyond 64 bits is out of range.
Conversion readWholeNumber(const QVariant &value, WideInteger &number)
{
    // The accepted range runs from the lowest qint64 to the highest quint64. No 64-bit type covers
    // both ends, hence the 128-bit number.
    constexpr WideInteger lowest = WideInteger(std::numeric_limits<qint64>::min());
    constexpr WideInteger highest = WideInteger(std::numeric_limits<quint64>::max());
    switch (value.typeId()) {
    case QMetaType::Bool:
        number = value.toBool() ? 1 : 0;
        return Conversion::Converted;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::SChar:
    case QMetaType::Char:
        number = value.toLongLong();
        return Conversion::Converted;
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UChar:
        number = value.toULongLong();
        return Conversion::Converted;
    case QMetaType::Double:
    case QMetaType::Float: {
        // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. NaN and the infinities pass
        // through unchanged and are sorted out next.
        const double rounded = std::round(value.toDouble());
        if (!std::isfinite(rounded)) {
            // An infinity has a side, so it counts as a number that is too large; NaN has none and
            // is no number at all.
            return std::isnan(rounded) ? Conversion::Invalid : Conversion::OutOfRange;
        }
        // Both bounds are powers of two and exact as doubles. The lower one, -2^63, still fits a
        // qint64, while 2^64 is already one too many for a quint64, so only the upper test
        // includes equality.
        if ((rounded < -9223372036854775808.0) || (rounded >= 18446744073709551616.0)) {
            return Conversion::OutOfRange;
        }
        // Each sign goes through the 64-bit type that covers it: a qint64 could not take the upper
        // half of the unsigned range, nor a quint64 a negative number.
        number = (rounded < 0.0) ? WideInteger(static_cast<qint64>(rounded)) : WideInteger(static_cast<quint64>(rounded));
        return Conversion::Converted;
    }
    default:
        break;
    }
    // Other kinds are read as text. One that has no text form cannot hold a number.
    if (!value.canConvert<QString>()) {
        return Conversion::Invalid;
    }
    const QString text = value.toString().trimmed();
    qsizetype index = 0;
    bool negative = false;
    if (!text.isEmpty() && ((text.front() == QLatin1Char('+')) || (text.front() == QLatin1Char('-')))) {
        negative = (text.front() == QLatin1Char('-'));
        index = 1;
    }
    // Catches empty text as well as a lone sign, neither of which has a digit.
    if (index >= text.size()) {
        return Conversion::Invalid;
    }
    WideInteger magnitude = 0;
    bool tooLarge = false;
    for (; index < text.size(); ++index) {
        const QChar c = text.at(index);
        // A point, an exponent or a group separator ends the reading here, so "1.5" and "1e3" are
        // invalid rather than rounded.
        if ((c < QLatin1Char('0')) || (c > QLatin1Char('9'))) {
            return Conversion::Invalid;
        }
        // Adding digits stops once the number is beyond 64 bits, so that very long text cannot
        // overflow the 128-bit number. The loop still goes on, because a later letter makes the
        // text invalid rather than too large.
        if (!tooLarge) {
            magnitude = (magnitude * 10) + (c.unicode() - '0');
            tooLarge = magnitude > highest;
        }
    }
    number = negative ? -magnitude : magnitude;
    // The sign is applied after the digits are read. "-9223372036854775809" passes the size test
    // above but lies below the lowest qint64, which this comparison catches.
    return (tooLarge || (number < lowest)) ? Conversion::OutOfRange : Conversion::Converted;
}

// The whole numbers the variant kind of an integer type holds (int for the signed types up to 32
// bits, uint for the unsigned ones, 64 bits for the 64-bit types). The type's own narrower width is
// a range check (the fact's limits), which a value for display (cooked) is compared against after
// its translation.
bool integerBounds(FactMetaData::ValueType_t type, WideInteger &lowest, WideInteger &highest)
{
    // For Uint8 the bounds are those of a uint, so 300 converts here and is refused later by the
    // limit check, while -1 is out of range at once. The return value also tells the caller
    // whether the type is an integer at all.
    switch (type) {
    case FactMetaData::valueTypeInt8:
    case FactMetaData::valueTypeInt16:
    case FactMetaData::valueTypeInt32:
        lowest = std::numeric_limits<qint32>::min();
        highest = std::numeric_limits<qint32>::max();
        return true;
    case FactMetaData::valueTypeInt64:
        lowest = std::numeric_limits<qint64>::min();
        highest = std::numeric_limits<qint64>::max();
        return true;
    case FactMetaData::valueTypeUint8:
    case FactMetaData::valueTypeUint16:
    case FactMetaData::valueTypeUint32:
        lowest = 0;
        highest = std::numeric_limits<quint32>::max();
        return true;
    case FactMetaData::valueTypeUint64:
        lowest = 0;
        highest = std::numeric_limits<quint64>::max();
        return true;
    default:
        return false;
    }
}

// Converts a value to the variant kind that holds values of the type. Whole numbers never wrap:
// one the variant kind cannot hold is out of range. Invalid when the value is no number of the
// type; String, Bool and Custom always convert.
Conversion convertToType(FactMetaData::ValueType_t type, const QVariant &value, QVariant &typedValue)
{
    WideInteger lowest = 0;
    WideInteger highest = 0;
    if (integerBounds(type, lowest, highest)) {
        WideInteger number = 0;
        // The number is read at full width first and only then compared with the bounds. Casting
        // first would turn 4294967296 into 0 for a 32-bit type and hide the error.
        const Conversion read = readWholeNumber(value, number);
        if (read != Conversion::Converted) {
            return read;
        }
        if ((number < lowest) || (number > highest)) {
            return Conversion::OutOfRange;
        }
        switch (type) {
        case FactMetaData::valueTypeUint8:
        case FactMetaData::valueTypeUint16:
        case FactMetaData::valueTypeUint32:
            // The bounds test has passed, so none of the casts in this switch changes the number.
            typedValue = QVariant(static_cast<uint>(number));
            break;
        case FactMetaData::valueTypeInt8:
        case FactMetaData::valueTypeInt16:
        case FactMetaData::valueTypeInt32:
            typedValue = QVariant(static_cast<int>(number));
            break;
        case FactMetaData::valueTypeUint64:
            typedValue = QVariant(static_cast<qulonglong>(number));
            break;
        // Only Int64 arrives here, as integerBounds lets through no other type that is missing
        // above.
        default:
            typedValue = QVariant(static_cast<qlonglong>(number));
            break;
        }
        return Conversion::Converted;
    }

    // Stays false for a type without a case of its own, which is then reported as invalid.
    bool ok = false;
    switch (type) {
    case FactMetaData::valueTypeFloat:
        // The variant is written even when the text is no number, so typedValue counts only if the
        // result is Converted.
        typedValue = QVariant(value.toFloat(&ok));
        break;
    case FactMetaData::valueTypeDouble:
    case FactMetaData::valueTypeElapsedTimeInSeconds:
        typedValue = QVariant(value.toDouble(&ok));
        break;
    case FactMetaData::valueTypeString:
        typedValue = QVariant(value.toString());
        ok = true;
        break;
    case FactMetaData::valueTypeBool:
        typedValue = QVariant(value.toBool());
        ok = true;
        break;
    case FactMetaData::valueTypeCustom:
        typedValue = QVariant(value.toByteArray());
        ok = true;
        break;
    default:
        break;
    }
    return ok ? Conversion::Converted : Conversion::Invalid;
}

QString limitText(FactMetaData::ValueType_t type, const QVariant &limit, bool cookedLimit)
{
    switch (type) {
    case FactMetaData::valueTypeUint8:
    case FactMetaData::valueTypeUint16:
    case FactMetaData::valueTypeUint32:
        // Cooked limits are doubles, and going through the integer shows 255 rather than a form
        // with a fraction or an exponent.
        return QString::number(static_cast<quint32>(limitAsUInt64(limit)));
    case FactMetaData::valueTypeInt8:
    case FactMetaData::valueTypeInt16:
    case FactMetaData::valueTypeInt32:
        return QString::number(static_cast<qint32>(limitAsInt64(limit)));
    case FactMetaData::valueTypeUint64:
        // The 64-bit types have cases of their own, because printing through a double would lose
        // the last digits of large limits.
        return QString::number(limitAsUInt64(limit));
    case FactMetaData::valueTypeInt64:
        return QString::number(limitAsInt64(limit));
    case FactMetaData::valueTypeFloat:
        // Cooked limits are rounded to the float they stand for and shown with six significant
        // digits; raw limits with the shortest text that reads back exactly. Never in exponent
        // form: the operator reads these.
        if (cookedLimit) {
            return MOXNumberText::readable(QString::number(static_cast<double>(limit.toFloat()), 'g'));
        }
        return MOXNumberText::readable(QString::number(limit.toDouble(), 'g', QLocale::FloatingPointShortest));
    default:
        if (cookedLimit) {
            return MOXNumberText::readable(QString::number(limit.toDouble(), 'g'));
        }
        return MOXNumberText::readable(QString::number(limit.toDouble(), 'g', QLocale::FloatingPointShortest));
    }
}

} // namespace FactMetaDataPrivate

QString FactMetaData::_rangeError(const QVariant &min, const QVariant &max, bool cookedLimits) const
{
    // Both limits go through the same formatting, and cookedLimits has to say which form they are
    // in, since it decides the number of digits shown.
    return tr("Value must be within %1 and %2")
        .arg(FactMetaDataPrivate::limitText(_type, min, cookedLimits), FactMetaDataPrivate::limitText(_type, max, cookedLimits));
}

bool FactMetaData::convertAndValidateRaw(const QVariant &rawValue, bool convertOnly, QVariant &typedValue, QString &errorString) const
{
    // Cleared first, because the result at the end is read from whether this text is empty; an old
    // message would turn a good value into a failure.
    errorString.clear();
    const FactMetaDataPrivate::Conversion conversion = FactMetaDataPrivate::convertToType(_type, rawValue, typedValue);
    // Refused even with convertOnly set: no variant of the type can hold the number, and
    // typedValue was not written.
    if (conversion == FactMetaDataPrivate::Conversion::OutOfRange) {
        errorString = _rangeError(_rawMin, _rawMax, false);
        return false;
    }
    // Only a successful conversion goes on to the limits. An invalid one drops to the message
    // further down.
    const bool converted = (conversion == FactMetaDataPrivate::Conversion::Converted);

    if (converted && !convertOnly && _isNumericType()) {
        bool inRange = true;
        switch (_type) {
        case valueTypeFloat: {
            const float f = typedValue.toFloat();
            // NaN needs its own test, as isWithinLimit accepts it. With convertOnly set this block
            // is skipped and NaN passes.
            inRange = !std::isnan(f) && _rawMin.toFloat() <= f && f <= _rawMax.toFloat();
            break;
        }
        case valueTypeDouble:
        // Elapsed time is handled here because isWithinLimit applies no limit to it and would let
        // a negative duration through.
        case valueTypeElapsedTimeInSeconds: {
            const double d = typedValue.toDouble();
            inRange = !std::isnan(d) && _rawMin.toDouble() <= d && d <= _rawMax.toDouble();
            break;
        }
        default:
            // This is where the narrow widths are enforced: 300 for a Uint8 with its default
            // limits was converted to a uint and now fails against 255, with the text "Value must
            // be within 0 and 255".
            inRange = _isWithinLowerLimit(typedValue, _rawMin) && _isWithinUpperLimit(typedValue, _rawMax);
            break;
        }
        if (!inRange) {
            errorString = _rangeError(_rawMin, _rawMax, false);
        }
    }

    if (!converted) {
        errorString += tr("Invalid number");
        return false;
    }
    // An empty text is the sign of success, so a check added above only has to set errorString to
    // make the value fail.
    return errorString.isEmpty();
}

bool FactMetaData::convertAndValidateCooked(const QVariant &cookedValue, bool convertOnly, QVariant &typedValue, QString &errorString) const
{
    errorString.clear();
    // The custom check runs first and sees the value as entered, before any conversion. An empty
    // text from it means no objection, and the normal checks still follow. With convertOnly it is
    // skipped.
    if (!convertOnly && _customCookedValidator) {
        errorString = _customCookedValidator(cookedValue);
        if (!errorString.isEmpty()) {
            return false;
        }
    }

    // Only the kind of the variant is changed: typedValue stays in cooked units, and the caller
    // still has to translate it to raw.
    const FactMetaDataPrivate::Conversion conversion = FactMetaDataPrivate::convertToType(_type, cookedValue, typedValue);
    if (conversion == FactMetaDataPrivate::Conversion::OutOfRange) {
        // The message gives the limits in the units the operator typed, not the raw ones.
        errorString = _rangeError(cookedMin(), cookedMax(), true);
        return false;
    }
    const bool converted = (conversion == FactMetaDataPrivate::Conversion::Converted);

    if (converted && !convertOnly) {
        if (_isNumericType()) {
            // Translated once and kept, so that the check and the message below use the same
            // numbers.
            const QVariant min = cookedMin();
            const QVariant max = cookedMax();
            bool inRange = true;
            switch (_type) {
            case valueTypeUint8:
            case valueTypeUint16:
            case valueTypeUint32:
            case valueTypeUint64: {
                const quint64 v = typedValue.toULongLong();
                // The cooked limits are doubles. The highest Uint64 becomes 2^64 on the way and
                // would not fit back; the saturating reader returns it to 18446744073709551615, so
                // the largest value is still accepted.
                inRange = FactMetaDataPrivate::limitAsUInt64(min) <= v && v <= FactMetaDataPrivate::limitAsUInt64(max);
                break;
            }
            case valueTypeInt8:
            case valueTypeInt16:
            case valueTypeInt32:
            case valueTypeInt64: {
                const qint64 v = typedValue.toLongLong();
                // Compared as integers, so neighbouring large values stay distinct; the limits
                // saturate at the ends of the signed range.
                inRange = FactMetaDataPrivate::limitAsInt64(min) <= v && v <= FactMetaDataPrivate::limitAsInt64(max);
                break;
            }
            case valueTypeFloat: {
                const float f = typedValue.toFloat();
                // The limits are narrowed to float like the value, so that a value entered exactly
                // at a limit is not refused over digits a float cannot hold.
                inRange = !std::isnan(f) && min.toFloat() <= f && f <= max.toFloat();
                break;
            }
            // Covers Double and elapsed time, the two numeric types left.
            default: {
                const double d = typedValue.toDouble();
                inRange = !std::isnan(d) && min.toDouble() <= d && d <= max.toDouble();
                break;
            }
            }
            if (!inRange) {
                errorString = _rangeError(min, max, true);
            }
        } else if (_type == valueTypeString && _maxStringLength >= 1 && typedValue.toString().length() > _maxStringLength) {
            // The length counts UTF-16 units, as QString does, so a character outside the basic
            // plane counts as two.
            errorString = tr("Value must be %1 characters or less").arg(_maxStringLength);
        }
    }

    if (!converted) {
        // Covers input that is no number of the type; no range was tested for it, so this is the
        // whole message.
        errorString += tr("Invalid number");
        return false;
    }
    return errorString.isEmpty();
}

bool FactMetaData::clampValue(const QVariant &cookedValue, QVariant &typedValue) const
{
    const FactMetaDataPrivate::Conversion conversion = FactMetaDataPrivate::convertToType(_type, cookedValue, typedValue);
    // Integer types get here when the number does not fit their variant kind: for an Int32,
    // "99999999999" gives the cooked maximum and "-99999999999" the cooked minimum. The sign is
    // looked for in the text first and then in the number.
    if (conversion == FactMetaDataPrivate::Conversion::OutOfRange) {
        // A whole number beyond the type clamps to the limit on its side.
        typedValue = cookedValue.toString().trimmed().startsWith(QLatin1Char('-')) || (cookedValue.toDouble() < 0.0) ? cookedMin() : cookedMax();
        return true;
    }
    const bool converted = (conversion == FactMetaDataPrivate::Conversion::Converted);
    if (converted && _isNumericType()) {
        const double value = typedValue.toDouble();
        const QVariant min = cookedMin();
        const QVariant max = cookedMax();
        // The cooked limits are compared and stored, so 300 for a Uint8 limited to 0 and 255
        // becomes 255. A NaN fails both comparisons and is left as it is.
        if (value < min.toDouble()) {
            typedValue = min;
        } else if (value > max.toDouble()) {
            typedValue = max;
        }
    }
    // False means that the input was no number; there was nothing to clamp and typedValue should
    // not be used.
    return converted;
}

int FactMetaData::decimalPlaces() const
{
    // Here -1 means that no increment gives a number of places. It cannot be mistaken for a
    // result, because the fraction used below is under 1 and its logarithm negative, so the
    // computed places are 0 or more.
    int incrementDecimalPlaces = -1;
    const double cookedIncrement = _rawTranslator(QVariant(_rawIncrement)).toDouble();
    if (!std::isnan(cookedIncrement)) {
        const double fraction = std::abs(cookedIncrement - std::trunc(cookedIncrement));
        if (fraction == 0.0) {
            incrementDecimalPlaces = 0;
        } else {
            incrementDecimalPlaces = static_cast<int>(-std::ceil(std::log10(fraction)));
        }
    }

    // A number of places set explicitly wins over one derived from the increment, and that one
    // over the estimate from the units at the end.
    if (_decimalPlaces != -1) {
        return _decimalPlaces;
    }
    if (incrementDecimalPlaces != -1) {
        return incrementDecimalPlaces;
    }

    const double cookedOne = _rawTranslator(QVariant(1.0)).toDouble();
    // The logarithm below needs a positive number. A translation that gives none leaves nothing to
    // estimate from.
    if (std::isnan(cookedOne) || cookedOne <= 0.0) {
        return 0;
    }
    // Aims at a similar resolution whatever the unit: the larger the number one raw unit becomes,
    // the fewer places it needs. Unchanged units give 3 places, a factor of 10 gives 2, a factor
    // of 0.01 gives 5.
    const int places = static_cast<int>(3.0 - std::log10(cookedOne));
    // A factor above 1000 would give a negative number of places and a tiny one an endless tail of
    // digits, so both ends are cut.
    return std::clamp(places, 0, 25);
}

// ---------------------------------------------------------------------------------------------
// Units

void FactMetaData::_closeUnitsSubscription()
{
    if (_unitsSubscription) {
        QObject::disconnect(_unitsSubscription);
        // The handle is reset because it doubles as the mark of an open subscription, here and in
        // operator=.
        _unitsSubscription = QMetaObject::Connection();
    }
}

void FactMetaData::setBuiltInTranslator()
{
    // Values with names are not quantities, so they come first and override whatever the units
    // say. The cooked unit text goes back to the raw one, to match the identity translators.
    if (!_enumStrings.isEmpty() || !_bitmaskStrings.isEmpty()) {
        _closeUnitsSubscription();
        _rawTranslator = UnitConversionTables::identity;
        _cookedTranslator = UnitConversionTables::identity;
        _cookedUnits = _rawUnits;
        return;
    }

    // Fixed translations do not depend on a setting, so a match also ends any subscription left
    // from earlier units.
    if (const UnitConversionTables::BuiltInUnitTranslation *row = UnitConversionTables::findBuiltIn(_rawUnits)) {
        _cookedUnits = row->cookedUnits.toString();
        _closeUnitsSubscription();
        _rawTranslator = row->rawToCooked;
        _cookedTranslator = row->cookedToRaw;
        return;
    }

    // Reached only by units without a fixed translation; these may depend on what the user
    // prefers.
    _setAppSettingsTranslators();
}

Fact *FactMetaData::_unitsSettingFact(int unitKind)
{
    SettingsManager *manager = SettingsManager::instance();
    // While the settings are not ready there is no fact to read. Callers take nullptr as no
    // preference, so values keep their raw units.
    UnitsSettings *units = (manager && manager->unitsPreferencesReady()) ? manager->unitsSettings() : nullptr;
    if (!units) {
        return nullptr;
    }
    switch (unitKind) {
    case UnitConversionTables::HorizontalDistance:
        return units->horizontalDistanceUnits();
    case UnitConversionTables::VerticalDistance:
        return units->verticalDistanceUnits();
    case UnitConversionTables::Area:
        return units->areaUnits();
    case UnitConversionTables::Speed:
        return units->speedUnits();
    case UnitConversionTables::Temperature:
        return units->temperatureUnits();
    case UnitConversionTables::Weight:
        return units->weightUnits();
    default:
        return nullptr;
    }
}

void FactMetaData::_setAppSettingsTranslators()
{
    // Closed before searching, so that repeated calls leave at most one subscription open and a
    // change of the setting arrives once.
    _closeUnitsSubscription();

    // Only floating types are translated: a converted length or speed usually has a fraction,
    // which an integer type could not hold.
    if (_enumStrings.isEmpty() && (_type == valueTypeFloat || _type == valueTypeDouble)) {
        for (const UnitConversionTables::UnitPreferenceTranslation &row : UnitConversionTables::unitPreferenceTranslations) {
            if (_rawUnits.compare(row.rawUnits, Qt::CaseInsensitive) != 0) {
                continue;
            }
            Fact *setting = _unitsSettingFact(row.kind);
            if (!setting) {
                continue;
            }
            // The table has a row per unit and option. The row that counts matches both the raw
            // units and the option currently stored in the setting.
            if (setting->rawValue().toUInt() == row.option) {
                _cookedUnits = row.cookedUnits.toString();
                _rawTranslator = row.rawToCooked;
                _cookedTranslator = row.cookedToRaw;
                // Following the setting is tied to finding a row. The handle is kept so that it
                // can be closed when the units or translators change.
                _unitsSubscription = connect(setting, &Fact::rawValueChanged, this, &FactMetaData::_appSettingsUnitsChanged);
                return;
            }
        }
    }

    // "vertical m" is a tag that tells heights from horizontal distances so that each can have its
    // own setting. It is no text for the operator, so it is shown as "m" when no row replaced it.
    if (_cookedUnits.compare(QLatin1String("vertical m"), Qt::CaseInsensitive) == 0) {
        _cookedUnits = QStringLiteral("m");
    }
}

void FactMetaData::_appSettingsUnitsChanged()
{
    // The translators are replaced before the signal goes out, so that a listener reading the
    // units or converting a value already gets the new ones.
    _setAppSettingsTranslators();
    emit appSettingsUnitsChanged();
}

bool FactMetaData::_findAppSettingsUnitsConversion(const QString &rawUnits, int unitKind, AppSettingsTranslation &translation)
{
    Fact *setting = _unitsSettingFact(unitKind);
    if (!setting) {
        return false;
    }
    const uint option = setting->rawValue().toUInt();
    for (const UnitConversionTables::UnitPreferenceTranslation &row : UnitConversionTables::unitPreferenceTranslations) {
        // All three have to match. The kind separates settings whose option numbers overlap, and
        // the raw units pick the row within the kind.
        if (row.kind == unitKind && row.option == option && rawUnits.compare(row.rawUnits, Qt::CaseInsensitive) == 0) {
            translation.rawUnits = row.rawUnits.toString();
            translation.cookedUnits = row.cookedUnits.toString();
            translation.unitKind = row.kind;
            translation.option = row.option;
            translation.rawTranslator = row.rawToCooked;
            translation.cookedTranslator = row.cookedToRaw;
            return true;
        }
    }
    return false;
}

QVariant FactMetaData::_convertByPreference(const QString &rawUnits, int unitKind, const QVariant &value, bool toCooked)
{
    AppSettingsTranslation translation;
    if (!_findAppSettingsUnitsConversion(rawUnits, unitKind, translation)) {
        // Without a matching preference the value is returned unchanged, in its raw unit, for
        // either direction. The unit texts below fall back to the same raw unit, so number and
        // label still agree.
        return value;
    }
    return toCooked ? translation.rawTranslator(value) : translation.cookedTranslator(value);
}

QString FactMetaData::_unitsStringByPreference(const QString &rawUnits, int unitKind, const QString &fallback)
{
    AppSettingsTranslation translation;
    if (!_findAppSettingsUnitsConversion(rawUnits, unitKind, translation)) {
        // The fallback is passed in because the raw unit is not always fit for display, as with
        // "vertical m".
        return fallback;
    }
    return translation.cookedUnits;
}

QVariant FactMetaData::metersToAppSettingsHorizontalDistanceUnits(const QVariant &meters)
{
    // The setting is read anew on each call, so the result follows the current preference, but a
    // number computed earlier is not updated by itself.
    return _convertByPreference(QStringLiteral("m"), UnitConversionTables::HorizontalDistance, meters, true);
}

QVariant FactMetaData::appSettingsHorizontalDistanceUnitsToMeters(const QVariant &distance)
{
    // The way back for the call above. Both have to run under the same preference, or the distance
    // changes.
    return _convertByPreference(QStringLiteral("m"), UnitConversionTables::HorizontalDistance, distance, false);
}

QVariant FactMetaData::metersToAppSettingsVerticalDistanceUnits(const QVariant &meters)
{
    // The tag "vertical m" selects the rows for heights; plain "m" would find none of this kind if
    // the table lists heights under the tag.
    return _convertByPreference(QStringLiteral("vertical m"), UnitConversionTables::VerticalDistance, meters, true);
}

QVariant FactMetaData::appSettingsVerticalDistanceUnitsToMeters(const QVariant &distance)
{
    return _convertByPreference(QStringLiteral("vertical m"), UnitConversionTables::VerticalDistance, distance, false);
}

QVariant FactMetaData::squareMetersToAppSettingsAreaUnits(const QVariant &squareMeters)
{
    // Areas have a preference of their own and do not follow the one for horizontal distance.
    return _convertByPreference(QStringLiteral("m^2"), UnitConversionTables::Area, squareMeters, true);
}

QVariant FactMetaData::appSettingsAreaUnitsToSquareMeters(const QVariant &area)
{
    return _convertByPreference(QStringLiteral("m^2"), UnitConversionTables::Area, area, false);
}

QVariant FactMetaData::metersSecondToAppSettingsSpeedUnits(const QVariant &metersSecond)
{
    return _convertByPreference(QStringLiteral("m/s"), UnitConversionTables::Speed, metersSecond, true);
}

QVariant FactMetaData::appSettingsSpeedUnitsToMetersSecond(const QVariant &speed)
{
    return _convertByPreference(QStringLiteral("m/s"), UnitConversionTables::Speed, speed, false);
}

QVariant FactMetaData::gramsToAppSettingsWeightUnits(const QVariant &grams)
{
    return _convertByPreference(QStringLiteral("g"), UnitConversionTables::Weight, grams, true);
}

QVariant FactMetaData::appSettingsWeightUnitsToGrams(const QVariant &weight)
{
    return _convertByPreference(QStringLiteral("g"), UnitConversionTables::Weight, weight, false);
}

QString FactMetaData::appSettingsHorizontalDistanceUnitsString()
{
    return _unitsStringByPreference(QStringLiteral("m"), UnitConversionTables::HorizontalDistance, QStringLiteral("m"));
}

QString FactMetaData::appSettingsVerticalDistanceUnitsString()
{
    // The lookup uses the tag, but the fallback is the plain "m" that is meant to be read.
    return _unitsStringByPreference(QStringLiteral("vertical m"), UnitConversionTables::VerticalDistance, QStringLiteral("m"));
}

QString FactMetaData::appSettingsAreaUnitsString()
{
    return _unitsStringByPreference(QStringLiteral("m^2"), UnitConversionTables::Area, QStringLiteral("m^2"));
}

QString FactMetaData::appSettingsSpeedUnitsString()
{
    return _unitsStringByPreference(QStringLiteral("m/s"), UnitConversionTables::Speed, QStringLiteral("m/s"));
}

QString FactMetaData::appSettingsWeightUnitsString()
{
    // Falls back to grams, the unit in which gramsToAppSettingsWeightUnits leaves a weight when no
    // preference applies.
    return _unitsStringByPreference(QStringLiteral("g"), UnitConversionTables::Weight, QStringLiteral("g"));
}
