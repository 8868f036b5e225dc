/*
 * Holds one value under a lock, with metadata that translates it between its raw and cooked forms,
 * and tells listeners when it changes. setRawValue and the typed setters end either in
 * _storeSameKind, when the number already has the stored variant's kind, or in _storeConverted,
 * which converts through the metadata. Both compare and store under the lock and announce after
 * releasing it, so receivers can read the fact back. While value signals are switched off,
 * valueChanged is only marked as deferred, and the display signal is queued with DisplayUpdates.
 * Texts and enum positions are worked out from the value on each request.
 */
#include "Fact.h"

#include "DisplayUpdates.h"
#include "FactGroup.h"
#include "MOXNumberText.h"

#include "SettingsManager.h"
#include "SettingsProviders.h"

#include <QtCore/QMutexLocker>
#include <QtCore/QThread>
#include <QtCore/QTime>

#include <algorithm>
#include <cmath>

MOX_LOGGING_CATEGORY(FactLog, "FactSystem.Fact")

Fact::Fact(QObject *parent)
    : Fact(-1, QString(), FactMetaData::valueTypeInt32, parent)
{
}

Fact::Fact(int componentId, const QString &name, FactMetaData::ValueType_t type, QObject *parent)
    : QObject(parent)
    , _name(name)
    , _componentId(componentId)
    , _type(type)
{
    // Most facts receive their real metadata right after construction: share the type's
    // defaults instead of building an object that is thrown away at once.
    _metaData = FactMetaData::sharedDefault(type);
    // Marks the pointer as borrowed: metaData() replaces it with a copy before handing it out. The
    // shared object is never connected to this fact, which is why setMetaData and operator= skip
    // the disconnect while this is set.
    _metaDataIsSharedDefault = true;
    _checksRebootOnChange = true;
}

Fact::Fact(const QString &settingsGroup, FactMetaData *metaData, QObject *parent)
    : QObject(parent)
    , _name(metaData->name())
    , _componentId(0)
    , _type(metaData->type())
{
    bool visible = true;
    // Has to run before setMetaData, which stores the metadata's default as the value: an
    // adjustment made later would miss it.
    SettingsManager::adjustSettingMetaData(settingsGroup, *metaData, visible);
    setMetaData(metaData, true);
    if (metaData->defaultValueAvailable() && !visible) {
        _setRawValueSilently(metaData->rawDefaultValue());
    }
    // Turned on last. Storing the default above counts as a change, and with the check already on,
    // a setting whose metadata asks for a restart would show the restart message while it is being
    // constructed.
    _checksRebootOnChange = true;
}

Fact::Fact(const Fact &other, QObject *parent)
    : QObject(parent)
{
    *this = other;
    _checksRebootOnChange = true;
}

Fact::~Fact()
{
    // The display queue holds a plain pointer to this fact, so a waiting entry has to be withdrawn
    // before the object is gone. existing() is used because instance() could create the queue
    // object just to find nothing in it.
    if (_displayUpdatePending) {
        if (DisplayUpdates *updates = DisplayUpdates::existing()) {
            updates->forget(this);
        }
    }
}

Fact &Fact::operator=(const Fact &other)
{
    // Assigning a fact to itself would take the same lock twice below.
    if (this == &other) {
        return *this;
    }
    QMutexLocker otherLocker(&other._valueLock);
    QMutexLocker thisLocker(&_valueLock);

    _name = other._name;
    _componentId = other._componentId;
    _rawValue = other._rawValue;
    _type = other._type;
    _sendValueChangedSignals = other._sendValueChangedSignals;
    _deferredValueChangeSignal = other._deferredValueChangeSignal;

    if (_metaData && other._metaData) {
        // Never write into the shared defaults.
        *metaData() = *other._metaData;
    } else if (_metaData) {
        if (!_metaDataIsSharedDefault) {
            disconnect(_metaData, &FactMetaData::appSettingsUnitsChanged, this, &Fact::_appSettingsUnitsChanged);
        }
        _metaData = nullptr;
        _metaDataIsSharedDefault = false;
    }
    return *this;
}

// The operation is the caller's name and appears in the warning next to the fact's name. Each
// caller picks its own fallback when this returns false.
bool Fact::_checkMetaData(const char *operation) const
{
    if (_metaData) {
        return true;
    }
    qCWarning(FactLog) << "Meta data pointer missing" << _name << operation;
    return false;
}

// ---------------------------------------------------------------------------------------------
// Values

QVariant Fact::rawValue() const
{
    QMutexLocker locker(&_valueLock);
    return _rawValue;
}

// The translator runs with the lock held, so setters on other threads wait until the conversion is
// done. Without metadata the raw value is returned as it stands.
QVariant Fact::cookedValue() const
{
    QMutexLocker locker(&_valueLock);
    if (!_metaData) {
        qCWarning(FactLog) << "Meta data pointer missing" << _name << "cookedValue";
        return _rawValue;
    }
    return _metaData->rawTranslator()(_rawValue);
}

// Stores the variant as given: no conversion, no comparison and no signal, so listeners do not
// learn of it from here.
void Fact::_setRawValueSilently(const QVariant &value)
{
    QMutexLocker locker(&_valueLock);
    _rawValue = value;
}

void Fact::_emitValueChanged(const QVariant &cookedValue)
{
    if (_sendValueChangedSignals) {
        // Cleared even when nobody listens: this change has been dealt with, and
        // sendDeferredValueChangedSignal must not send it again.
        _deferredValueChangeSignal = false;
        if (_valueListeners.any()) {
            emit valueChanged(cookedValue);
        }
    } else {
        _noteDeferredSignal();
    }
}

void Fact::_emitValueChangedForRaw(const QVariant &rawValue)
{
    // The cooked value is made only when it is sent: a deferred signal sends the value of its time.
    if (_sendValueChangedSignals) {
        _deferredValueChangeSignal = false;
        if (_valueListeners.any()) {
            emit valueChanged(_metaData ? _metaData->rawTranslator()(rawValue) : rawValue);
        }
    } else {
        _noteDeferredSignal();
    }
}

// The group is told when a signal is first deferred, and its slowDisplay() picks the display lane.
// With null, deferring only sets the mark and the display uses the frame lane.
void Fact::setDeferredSignalGroup(FactGroup *group)
{
    _deferredSignalGroup = group;
}

// Only the first change since the last send tells the group. Ten changes in a row give one
// _factSignalDeferred call and later one valueChanged, with the value held at that time.
void Fact::_noteDeferredSignal()
{
    if (!_deferredValueChangeSignal) {
        _deferredValueChangeSignal = true;
        if (_deferredSignalGroup) {
            _deferredSignalGroup->_factSignalDeferred();
        }
    }
}

// To be called after the value is stored and without _valueLock, since receivers may read the
// fact. The value is passed in rather than read again, so the signals sent here with an argument
// all describe this call's change, even if another thread has stored a newer value meanwhile.
void Fact::_announceRawValue(const QVariant &typedValue)
{
    _emitValueChangedForRaw(typedValue);
    // Code that loads a value with signals blocked does not bring up the restart message either.
    if (_checksRebootOnChange && !signalsBlocked()) {
        _checkForRebootMessaging();
    }
    if (_containerRawValueListeners.any()) {
        emit containerRawValueChanged(typedValue);
    }
    if (_rawValueListeners.any()) {
        emit rawValueChanged(typedValue);
    }
    _noteDisplayedRawValueChanged();
}

namespace {

// QMetaMethod::fromSignal searches the class's meta object, so the four results are looked up once
// and shared by all facts.
struct FactSignals {
    const QMetaMethod value = QMetaMethod::fromSignal(&Fact::valueChanged);
    const QMetaMethod rawValue = QMetaMethod::fromSignal(&Fact::rawValueChanged);
    const QMetaMethod containerRawValue = QMetaMethod::fromSignal(&Fact::containerRawValueChanged);
    const QMetaMethod displayedRawValue = QMetaMethod::fromSignal(&Fact::displayedRawValueChanged);
};

const FactSignals &factSignals()
{
    // Made on the first call. C++ guards the initialization of a local static, which matters
    // because Qt runs connectNotify in the thread that makes the connection.
    static const FactSignals signals_;
    return signals_;
}

} // namespace

// Keeps the listener counts that let the setters skip an emit, and the work of building its
// argument, when nobody is connected. A new signal guarded by such a count has to be added here,
// in disconnectNotify and in _recountListeners; otherwise its count goes stale.
void Fact::connectNotify(const QMetaMethod &signal)
{
    const FactSignals &counted = factSignals();
    _valueListeners.connected(signal, counted.value);
    _rawValueListeners.connected(signal, counted.rawValue);
    _containerRawValueListeners.connected(signal, counted.containerRawValue);
    _displayedRawValueListeners.connected(signal, counted.displayedRawValue);
    QObject::connectNotify(signal);
}

void Fact::disconnectNotify(const QMetaMethod &signal)
{
    const FactSignals &counted = factSignals();
    const bool recount = (_valueListeners.disconnected(signal, counted.value) == SignalListeners::Recount);
    (void) _rawValueListeners.disconnected(signal, counted.rawValue);
    (void) _containerRawValueListeners.disconnected(signal, counted.containerRawValue);
    (void) _displayedRawValueListeners.disconnected(signal, counted.displayedRawValue);
    // One counter's request is enough, because _recountListeners sets all four. The recount is
    // queued, so it runs from the event loop of the fact's thread, after this notification has
    // returned.
    if (recount) {
        (void) QMetaObject::invokeMethod(this, &Fact::_recountListeners, Qt::QueuedConnection);
    }
    QObject::disconnectNotify(signal);
}

void Fact::_recountListeners()
{
    // receivers() looks the signal up by its text, so these signatures must follow the
    // declarations. A mismatch compiles, but counts zero receivers, and the guarded signal would
    // then stay silent.
    _valueListeners.setCount(receivers(SIGNAL(valueChanged(QVariant))));
    _rawValueListeners.setCount(receivers(SIGNAL(rawValueChanged(QVariant))));
    _containerRawValueListeners.setCount(receivers(SIGNAL(containerRawValueChanged(QVariant))));
    _displayedRawValueListeners.setCount(receivers(SIGNAL(displayedRawValueChanged())));
}

// With value signals on, the display signal goes out with each change. With them off, the fact
// puts at most one entry in the display queue and is announced from there.
void Fact::_noteDisplayedRawValueChanged()
{
    if (!_displayedRawValueListeners.any()) {
        return;
    }
    if (_sendValueChangedSignals) {
        emit displayedRawValueChanged();
        return;
    }
    // The queued entry covers this change too: the signal carries no value, so receivers read the
    // newest one when it arrives.
    if (_displayUpdatePending) {
        return;
    }
    DisplayUpdates *updates = DisplayUpdates::forObject(this);
    // The queue serves only facts living on its own thread and called from there. Elsewhere the
    // signal is sent directly.
    if (!updates) {
        emit displayedRawValueChanged();
        return;
    }
    _displayUpdatePending = true;
    const DisplayUpdates::Lane lane = (_deferredSignalGroup && _deferredSignalGroup->slowDisplay()) ? DisplayUpdates::Lane::Slow
                                                                                                    : DisplayUpdates::Lane::Frame;
    // The lambda captures nothing, so it converts to the plain function pointer noteChanged takes.
    // The cast is right because the object queued with it is this fact.
    updates->noteChanged(this, [](QObject *fact) { static_cast<Fact *>(fact)->_announceDisplayedRawValue(); }, lane);
}

void Fact::_announceDisplayedRawValue()
{
    // Cleared before the emit. A receiver may set the fact again, and with the flag still up that
    // change would be taken as already queued and never be shown.
    _displayUpdatePending = false;
    emit displayedRawValueChanged();
}

namespace FactValueCompare {

/// An unknown number (NaN) set again is no change: NaN never equals itself, and callers that
/// mark a value unknown on every update would otherwise announce it each time.
template<typename Number>
bool sameNumber(Number stored, Number value)
{
    if constexpr (std::is_floating_point_v<Number>) {
        if (std::isnan(stored) && std::isnan(value)) {
            return true;
        }
    }
    // For floating kinds 0.0 and -0.0 compare equal, so a change of the zero's sign alone is not
    // stored.
    return stored == value;
}

// Each variant is checked for its own kind before its storage is read, so the casts match what is
// held, and a float NaN counts as equal to a double NaN.
bool bothNaN(const QVariant &first, const QVariant &second)
{
    const auto isNaN = [](const QVariant &value) {
        switch (value.metaType().id()) {
        case QMetaType::Double:
            return std::isnan(*static_cast<const double *>(value.constData()));
        case QMetaType::Float:
            return std::isnan(*static_cast<const float *>(value.constData()));
        default:
            return false;
        }
    };
    return isNaN(first) && isNaN(second);
}

// QVariant compares numbers by value across kinds: an int 5 equals a double 5.0. That is why
// _storeConverted has to look at the kinds separately after finding two values the same.
bool sameValue(const QVariant &stored, const QVariant &value)
{
    return (stored == value) || bothNaN(stored, value);
}

// Bool is left out, so a stored number is not replaced by an equal bool, nor the other way round.
bool isNumberKind(QMetaType type)
{
    switch (type.id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Float:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

} // namespace FactValueCompare

// The general path, for a variant of any kind. A value the metadata cannot convert leaves the fact
// as it was and sends nothing, even with force, and the error text is dropped.
void Fact::_storeConverted(const QVariant &value, bool force)
{
    if (!_checkMetaData("setRawValue")) {
        return;
    }
    QVariant typedValue;
    QString errorString;
    if (!_metaData->convertAndValidateRaw(value, true /* convertOnly */, typedValue, errorString)) {
        return;
    }

    // With force, an equal value counts as a change: it is stored and announced again.
    bool changed = force;
    {
        QMutexLocker locker(&_valueLock);
        if (force || !FactValueCompare::sameValue(_rawValue, typedValue)) {
            _rawValue = typedValue;
            changed = true;
        } else if ((_rawValue.metaType() != typedValue.metaType()) && FactValueCompare::isNumberKind(_rawValue.metaType())
                   && FactValueCompare::isNumberKind(typedValue.metaType())) {
            // The same number, now held as the fact's own kind (a fact made with a plain 0 is an
            // int until its first change): the next readings take the typed setters' direct path.
            _rawValue = typedValue;
        }
    }
    if (changed) {
        _announceRawValue(typedValue);
    }
}

// The result says whether the value has been dealt with, not whether it changed. An equal value
// returns true without an announcement. False means the stored variant is of another kind and
// nothing was touched, so the caller must go on to _storeConverted.
template<typename Stored>
bool Fact::_storeSameKind(Stored value)
{
    {
        QMutexLocker locker(&_valueLock);
        // A stored value of another kind is compared by the general path (numeric promotion).
        if (_rawValue.metaType() != QMetaType::fromType<Stored>()) {
            return false;
        }
        // Reading the storage directly is valid only because the kind was compared just above,
        // under the same lock.
        if (FactValueCompare::sameNumber(*static_cast<const Stored *>(_rawValue.constData()), value)) {
            return true;
        }
        // The typed constructors: the same variant as fromValue's, without its general path.
        _rawValue = QVariant(value);
    }
    _announceRawValue(QVariant(value));
    return true;
}

namespace FactNumberKinds {

// Avoids comparing signed with unsigned numbers. A value of zero or less needs only the lower
// bound: -1 fails for uint, whose minimum is 0. A positive value is compared as quint64, because
// the largest qulonglong does not fit into qint64.
template<typename Target>
bool fits(qint64 value)
{
    return value >= qint64(std::numeric_limits<Target>::min()) && (value <= 0 || quint64(value) <= quint64(std::numeric_limits<Target>::max()));
}

// An unsigned value cannot lie below a target's minimum, so the upper bound is enough: 3000000000
// fits uint but not int.
template<typename Target>
bool fits(quint64 value)
{
    return value <= quint64(std::numeric_limits<Target>::max());
}

} // namespace FactNumberKinds

// Each typed setter stores directly where the conversion of the general path is plain (the
// value is representable in the fact's variant kind); anything else takes the general path with
// the variant the caller's number would have become.

void Fact::_setRawFloating(double value, bool isFloat)
{
    if (_metaData) {
        // The switch follows the fact's declared type, while _storeSameKind looks at the variant
        // held now. A double fact that still holds an int 0 therefore leaves by the break and is
        // stored through the conversion below; the next double takes the direct path.
        switch (_type) {
        case FactMetaData::valueTypeDouble:
        case FactMetaData::valueTypeElapsedTimeInSeconds:
            if (_storeSameKind<double>(value)) {
                return;
            }
            break;
        case FactMetaData::valueTypeFloat:
            // A double is stored rounded to float, as the general path converts it.
            if (_storeSameKind<float>(static_cast<float>(value))) {
                return;
            }
            break;
        default:
            break;
        }
    }
    _storeConverted(isFloat ? QVariant(static_cast<float>(value)) : QVariant(value), false);
}

// Integer types up to 32 bits are held as int or uint, the 64-bit ones as qlonglong or qulonglong.
// When the number does not fit that kind, as -1 for a uint32 fact, this returns false with nothing
// stored, and the general path decides.
template<typename Integer>
bool Fact::_storeIntegerSameKind(Integer value)
{
    using namespace FactNumberKinds;
    switch (_type) {
    case FactMetaData::valueTypeInt8:
    case FactMetaData::valueTypeInt16:
    case FactMetaData::valueTypeInt32:
        // The order matters: the cast keeps the number only once fits() has accepted it.
        return fits<int>(value) && _storeSameKind<int>(static_cast<int>(value));
    case FactMetaData::valueTypeUint8:
    case FactMetaData::valueTypeUint16:
    case FactMetaData::valueTypeUint32:
        return fits<uint>(value) && _storeSameKind<uint>(static_cast<uint>(value));
    case FactMetaData::valueTypeInt64:
        return fits<qlonglong>(value) && _storeSameKind<qlonglong>(static_cast<qlonglong>(value));
    case FactMetaData::valueTypeUint64:
        return fits<qulonglong>(value) && _storeSameKind<qulonglong>(static_cast<qulonglong>(value));
    case FactMetaData::valueTypeDouble:
    case FactMetaData::valueTypeElapsedTimeInSeconds:
        // A double holds every whole number up to 2^53 exactly; larger ones may be rounded by the
        // cast.
        return _storeSameKind<double>(static_cast<double>(value));
    default:
        // Float, bool and the remaining types are left to the metadata's conversion.
        return false;
    }
}

// With isWide false the caller vouches that the number came from a type no wider than int. The
// cast to int in the fallback relies on that.
void Fact::_setRawSigned(qint64 value, bool isWide)
{
    if (_metaData && _storeIntegerSameKind(value)) {
        return;
    }
    _storeConverted(isWide ? QVariant(static_cast<qlonglong>(value)) : QVariant(static_cast<int>(value)), false);
}

void Fact::_setRawUnsigned(quint64 value, int width)
{
    if (_metaData && _storeIntegerSameKind(value)) {
        return;
    }
    // Narrower than int: promoted to int; int wide: uint; wider: 64 bits.
    const QVariant variant = width == 0 ? QVariant(static_cast<int>(value)) : (width == 1 ? QVariant(static_cast<uint>(value)) : QVariant(static_cast<qulonglong>(value)));
    _storeConverted(variant, false);
}

void Fact::_setRawBool(bool value)
{
    if (_metaData && (_type == FactMetaData::valueTypeBool) && _storeSameKind<bool>(value)) {
        return;
    }
    _storeConverted(QVariant(value), false);
}

void Fact::setRawValue(const QVariant &value)
{
    _storeConverted(value, false);
}

void Fact::forceSetRawValue(const QVariant &value)
{
    _storeConverted(value, true);
}

// The value is translated first and compared as a raw value, so a new cooked value that translates
// to the raw value already held sends no signal.
void Fact::setCookedValue(const QVariant &value)
{
    if (!_checkMetaData("setCookedValue")) {
        return;
    }
    setRawValue(_metaData->cookedTranslator()(value));
}

// The way in for the container that owns the value. The variant is stored without conversion, so a
// changed value also brings its kind along. Unlike _announceRawValue it does not emit
// containerRawValueChanged, so the container does not hear its own update, and it skips the
// restart check. vehicleUpdated goes out on every call, changed or not.
void Fact::containerSetRawValue(const QVariant &value)
{
    bool changed = false;
    QVariant raw;
    {
        QMutexLocker locker(&_valueLock);
        if (!FactValueCompare::sameValue(_rawValue, value)) {
            _rawValue = value;
            changed = true;
        }
        // Read under the same lock as the comparison, so the signals below agree with what this
        // call found or stored.
        raw = _rawValue;
    }
    if (changed) {
        _emitValueChangedForRaw(raw);
        if (_rawValueListeners.any()) {
            emit rawValueChanged(raw);
        }
        _noteDisplayedRawValueChanged();
    }
    emit vehicleUpdated(raw);
}

QVariant Fact::rawToCooked(const QVariant &rawValue) const
{
    if (!_checkMetaData("rawToCooked")) {
        return rawValue;
    }
    return _metaData->rawTranslator()(rawValue);
}

double Fact::cookedIncrement() const
{
    if (!_checkMetaData("cookedIncrement")) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return _metaData->rawTranslator()(QVariant(_metaData->rawIncrement())).toDouble();
}

QVariant Fact::rawDefaultValue() const
{
    if (!_checkMetaData("rawDefaultValue")) {
        return QVariant(0);
    }
    // A missing default is only logged, and whatever the metadata holds is returned. Callers that
    // care ask defaultValueAvailable() first.
    if (!_metaData->defaultValueAvailable()) {
        qCDebug(FactLog) << "Access to unavailable default value" << _name;
    }
    return _metaData->rawDefaultValue();
}

QVariant Fact::cookedDefaultValue() const
{
    if (!_checkMetaData("cookedDefaultValue")) {
        return QVariant(0);
    }
    if (!_metaData->defaultValueAvailable()) {
        qCDebug(FactLog) << "Access to unavailable default value" << _name;
    }
    return _metaData->rawTranslator()(_metaData->rawDefaultValue());
}

bool Fact::defaultValueAvailable() const
{
    return _checkMetaData("defaultValueAvailable") && _metaData->defaultValueAvailable();
}

bool Fact::valueEqualsDefault() const
{
    if (!_checkMetaData("valueEqualsDefault") || !_metaData->defaultValueAvailable()) {
        return false;
    }
    // Fetched before the lock is taken, which keeps the locked part down to the comparison.
    const QVariant defaultValue = _metaData->rawDefaultValue();
    QMutexLocker locker(&_valueLock);
    return defaultValue == _rawValue;
}

QVariant Fact::rawMin() const
{
    return _checkMetaData("rawMin") ? _metaData->rawMin() : QVariant(0);
}

QVariant Fact::rawMax() const
{
    return _checkMetaData("rawMax") ? _metaData->rawMax() : QVariant(0);
}

QVariant Fact::cookedMin() const
{
    return _checkMetaData("cookedMin") ? _metaData->cookedMin() : QVariant(0);
}

QVariant Fact::cookedMax() const
{
    return _checkMetaData("cookedMax") ? _metaData->cookedMax() : QVariant(0);
}

QVariant Fact::cookedUserMin() const
{
    if (!_checkMetaData("cookedUserMin")) {
        return QVariant(0);
    }
    const QVariant userMin = _metaData->rawUserMin();
    // A limit that is not set comes back as an invalid variant and bypasses the translator.
    // Callers should test isValid(), because 0 can be a real limit.
    return userMin.isValid() ? _metaData->rawTranslator()(userMin) : QVariant();
}

QVariant Fact::cookedUserMax() const
{
    if (!_checkMetaData("cookedUserMax")) {
        return QVariant(0);
    }
    const QVariant userMax = _metaData->rawUserMax();
    return userMax.isValid() ? _metaData->rawTranslator()(userMax) : QVariant();
}

bool Fact::minIsDefaultForType() const
{
    return _checkMetaData("minIsDefaultForType") && _metaData->rawMin() == FactMetaData::minForType(_metaData->type());
}

bool Fact::maxIsDefaultForType() const
{
    return _checkMetaData("maxIsDefaultForType") && _metaData->rawMax() == FactMetaData::maxForType(_metaData->type());
}

// Stores nothing: the converted value is thrown away and only the metadata's error text is
// returned.
QString Fact::validate(const QString &cookedValue, bool convertOnly)
{
    if (!_checkMetaData("validate")) {
        return QStringLiteral("Internal error: Meta data pointer missing");
    }
    QVariant typedValue;
    QString errorString;
    _metaData->convertAndValidateCooked(cookedValue, convertOnly, typedValue, errorString);
    return errorString;
}

// Returns the clamped value without setting it. When the text cannot be clamped, or there is no
// metadata, the current raw value is the answer.
QVariant Fact::clamp(const QString &cookedValue)
{
    if (_checkMetaData("clamp")) {
        QVariant typedValue;
        if (_metaData->clampValue(cookedValue, typedValue)) {
            return typedValue;
        }
    }
    return rawValue();
}

// ---------------------------------------------------------------------------------------------
// Texts

QString Fact::invalidValueString(int decimalPlaces) const
{
    static const QChar enDash(0x2013);
    switch (_type) {
    case FactMetaData::valueTypeFloat:
    case FactMetaData::valueTypeDouble:
        if (decimalPlaces > 0) {
            // Two decimal places give –.––, and an elapsed time gives ––:––:––, so an unknown
            // value keeps roughly the shape of a known one.
            return QString(enDash) + QLatin1Char('.') + QString(decimalPlaces, enDash);
        }
        return QString(enDash);
    case FactMetaData::valueTypeElapsedTimeInSeconds:
        return QString(2, enDash) + QLatin1Char(':') + QString(2, enDash) + QLatin1Char(':') + QString(2, enDash);
    default:
        return QString(enDash);
    }
}

namespace FactTextForms {

// Rounding can leave a sign on nothing: -0.004 with two decimals is formatted as -0.00 and shown
// as 0.00. A text such as -0.05 keeps its sign, since a digit other than zero follows.
QString withoutNegativeZero(const QString &text)
{
    // "-0", or "-0." followed by zeros only (every value shown is made here: no expression).
    const QStringView view(text);
    if (!view.startsWith(u"-0")) {
        return text;
    }
    const QStringView decimals = view.sliced(2);
    const bool zero = decimals.isEmpty()
                      || ((decimals.size() > 1) && (decimals.front() == u'.')
                          && std::all_of(decimals.begin() + 1, decimals.end(), [](QChar c) { return c == u'0'; }));
    return zero ? text.mid(1) : text;
}

} // namespace FactTextForms

// The form follows the fact's type, not the variant's kind, so the value, its default and its
// limits are all written alike. NaN is caught first, because the number formatting would print it
// as a word.
QString Fact::_variantToString(const QVariant &value, int decimalPlaces) const
{
    switch (_type) {
    case FactMetaData::valueTypeFloat: {
        const float f = value.toFloat();
        if (std::isnan(f)) {
            return invalidValueString(decimalPlaces);
        }
        return FactTextForms::withoutNegativeZero(QString::number(static_cast<double>(f), 'f', decimalPlaces));
    }
    case FactMetaData::valueTypeDouble: {
        const double d = value.toDouble();
        if (std::isnan(d)) {
            return invalidValueString(decimalPlaces);
        }
        return FactTextForms::withoutNegativeZero(QString::number(d, 'f', decimalPlaces));
    }
    case FactMetaData::valueTypeBool:
        return value.toBool() ? tr("true") : tr("false");
    case FactMetaData::valueTypeElapsedTimeInSeconds: {
        const double d = value.toDouble();
        if (std::isnan(d)) {
            return invalidValueString(decimalPlaces);
        }
        // Whole days are dropped before the cast, so the number fits an int: 90061.7 is cut to
        // 90061, leaves 3661 after the modulo and is shown as 01:01:01.
        const qint64 seconds = static_cast<qint64>(std::trunc(d));
        return QTime(0, 0, 0).addSecs(static_cast<int>(seconds % 86400)).toString(QStringLiteral("hh:mm:ss"));
    }
    default:
        return value.toString();
    }
}

QString Fact::valueString() const
{
    return _variantToString(cookedValue(), decimalPlaces());
}

QString Fact::rawValueString() const
{
    return _variantToString(rawValue(), decimalPlaces());
}

// Ignores the metadata's decimal places. Float facts are handled as float on purpose: widened to
// double, a stored 0.1 would need the digits 0.10000000149011612 to be exact.
QString Fact::rawValueStringFullPrecision() const
{
    const QVariant raw = rawValue();
    switch (_type) {
    case FactMetaData::valueTypeFloat: {
        const float f = raw.toFloat();
        if (std::isnan(f)) {
            return invalidValueString(0);
        }
        const QString text = floatToShortestText(f);
        return text == QLatin1String("-0") ? QStringLiteral("0") : text;
    }
    case FactMetaData::valueTypeDouble: {
        const double d = raw.toDouble();
        if (std::isnan(d)) {
            return invalidValueString(0);
        }
        const QString text = MOXNumberText::shortest(d);
        return text == QLatin1String("-0") ? QStringLiteral("0") : text;
    }
    default:
        return _variantToString(raw, 0);
    }
}

QString Fact::floatToShortestText(float value)
{
    // The shortest digits that read back to the same float, in plain notation: a parameter file
    // or a setting is read back by readers that take whole numbers only for an integer.
    return MOXNumberText::shortest(value);
}

QString Fact::cookedDefaultValueString() const
{
    return _variantToString(cookedDefaultValue(), decimalPlaces());
}

QString Fact::cookedMinString() const
{
    return _variantToString(cookedMin(), decimalPlaces());
}

QString Fact::cookedMaxString() const
{
    return _variantToString(cookedMax(), decimalPlaces());
}

QString Fact::cookedUserMinString() const
{
    return _variantToString(cookedUserMin(), decimalPlaces());
}

QString Fact::cookedUserMaxString() const
{
    return _variantToString(cookedUserMax(), decimalPlaces());
}

QString Fact::enumOrValueString()
{
    if (_metaData && !_metaData->enumStrings().isEmpty()) {
        return enumStringValue();
    }
    return valueString();
}

// ---------------------------------------------------------------------------------------------
// Enums and bitmasks

int Fact::_metaDataEnumIndex(const QVariant &rawValue) const
{
    // Uses _metaData unchecked, so callers must have tested it. With duplicate values the first
    // match wins.
    const QVariantList values = _metaData->enumValues();
    const bool floating = _type == FactMetaData::valueTypeFloat || _type == FactMetaData::valueTypeDouble;
    for (qsizetype i = 0; i < values.count(); i++) {
        if (values[i] == rawValue) {
            return static_cast<int>(i);
        }
        // A float 0.1 reads as about 0.1000000015 when widened and so differs from a double 0.1 in
        // the list. The gap of about 1.5e-9 is within the tolerance, and the choice is found.
        if (floating && std::abs(values[i].toDouble() - rawValue.toDouble()) < 1e-6) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

QString Fact::_unknownEnumText(const QVariant &rawValue) const
{
    return tr("Unknown: %1").arg(rawValue.toString());
}

QStringList Fact::enumStrings() const
{
    if (!_checkMetaData("enumStrings")) {
        return {};
    }
    QStringList strings = _metaData->enumStrings();
    const QVariant raw = rawValue();
    // enumValues() applies the same test, so an unknown value adds its text here and its value
    // there, each as the last entry. Change the two together, as enumIndex() points at that entry
    // in both.
    if (!strings.isEmpty() && _metaDataEnumIndex(raw) < 0) {
        strings << _unknownEnumText(raw);
    }
    return strings;
}

QVariantList Fact::enumValues() const
{
    if (!_checkMetaData("enumValues")) {
        return {};
    }
    QVariantList values = _metaData->enumValues();
    const QVariant raw = rawValue();
    if (!values.isEmpty() && _metaDataEnumIndex(raw) < 0) {
        values << raw;
    }
    return values;
}

QStringList Fact::bitmaskStrings() const
{
    return _checkMetaData("bitmaskStrings") ? _metaData->bitmaskStrings() : QStringList();
}

QVariantList Fact::bitmaskValues() const
{
    return _checkMetaData("bitmaskValues") ? _metaData->bitmaskValues() : QVariantList();
}

// Returns -1 only when there is no metadata or no choices. A value outside the choices gives their
// count, which is the place of the extra entry: with choices 0, 1 and 2 and a value of 7, the
// index is 3 and enumStrings()[3] reads "Unknown: 7".
int Fact::enumIndex()
{
    if (!_checkMetaData("enumIndex")) {
        return -1;
    }
    const qsizetype count = _metaData->enumValues().count();
    if (count == 0) {
        return -1;
    }
    const QVariant raw = rawValue();
    const int index = _metaDataEnumIndex(raw);
    if (index >= 0) {
        bool withdraw = false;
        {
            QMutexLocker locker(&_valueLock);
            // An unknown value was announced earlier, and the current one is a regular choice
            // again. The extra entry has gone from the lists, so listeners are told once more, and
            // the note is cleared so that the same unknown value is announced if it returns.
            if (_announcedUnknownEnumValue.isValid()) {
                _announcedUnknownEnumValue = QVariant();
                withdraw = true;
            }
        }
        if (withdraw) {
            QMetaObject::invokeMethod(this, &Fact::enumsChanged, Qt::QueuedConnection);
        }
        return index;
    }

    // The value is not among the choices: this fact's own view lists it as one extra entry at the
    // end. Announce the changed view once per unknown value, queued, since this getter may run on
    // another thread.
    bool announce = false;
    {
        QMutexLocker locker(&_valueLock);
        if (_announcedUnknownEnumValue != raw) {
            _announcedUnknownEnumValue = raw;
            announce = true;
        }
    }
    if (announce) {
        QMetaObject::invokeMethod(this, &Fact::enumsChanged, Qt::QueuedConnection);
    }
    return static_cast<int>(count);
}

void Fact::setEnumIndex(int index)
{
    if (!_checkMetaData("setEnumIndex")) {
        return;
    }
    // This list includes the extra entry, so the index enumIndex() returns for an unknown value is
    // accepted here too.
    const QVariantList values = enumValues();
    if (index < 0 || index >= values.count()) {
        qCWarning(FactLog) << "setEnumIndex: index out of range" << _name << index;
        return;
    }
    setCookedValue(values[index]);
}

QString Fact::enumStringValue()
{
    const int index = enumIndex();
    if (index < 0) {
        return QString();
    }
    const QStringList strings = enumStrings();
    // The index and the strings come from two separate reads of the value. If another thread
    // changes it in between, the extra entry may be gone and the index may lie past the end.
    return index < strings.count() ? strings[index] : QString();
}

// Searches the metadata's own strings only. The text of the extra entry is not found, so
// setEnumStringValue ignores it.
int Fact::valueIndex(const QString &text)
{
    if (!_checkMetaData("valueIndex")) {
        return -1;
    }
    return static_cast<int>(_metaData->enumStrings().indexOf(text));
}

void Fact::setEnumStringValue(const QString &text)
{
    const int index = valueIndex(text);
    if (index != -1) {
        setCookedValue(_metaData->enumValues()[index]);
    }
}

QStringList Fact::selectedBitmaskStrings() const
{
    if (!_checkMetaData("selectedBitmaskStrings")) {
        return {};
    }
    const QVariantList values = _metaData->bitmaskValues();
    const QStringList strings = _metaData->bitmaskStrings();
    // Values and strings are paired by position, so lists of different lengths cannot be matched
    // up.
    if (values.count() != strings.count()) {
        qCWarning(FactLog) << "Size of bitmask value and string is different." << _name;
        return {};
    }
    const int raw = rawValue().toInt();
    QStringList selected;
    for (qsizetype i = 0; i < values.count(); i++) {
        // One shared bit is enough: a raw value of 5 with the masks 1, 2 and 4 selects the first
        // and the third string.
        if (raw & values[i].toInt()) {
            selected << strings[i];
        }
    }
    if (selected.isEmpty()) {
        // With no bit matched the caller gets this text as a single entry. An empty list is
        // returned only for missing metadata or mismatched lists.
        selected << QStringLiteral("Not value selected");
    }
    return selected;
}

void Fact::setEnumInfo(const QStringList &strings, const QVariantList &values)
{
    if (_checkMetaData("setEnumInfo")) {
        // Goes through metaData(), not _metaData, so a fact still on the shared defaults gets its
        // own copy first. Otherwise the choices would show up in every other fact sharing them.
        metaData()->setEnumInfo(strings, values);
        emit enumsChanged();
    }
}

// ---------------------------------------------------------------------------------------------
// Metadata pass-throughs

FactMetaData *Fact::metaData() const
{
    // The caller may write through the returned pointer, so the first request swaps the shared
    // defaults for a copy with this fact as its parent. The other methods here read _metaData
    // directly, which spares facts that are never customized the copy.
    if (_metaDataIsSharedDefault) {
        auto *self = const_cast<Fact *>(this);
        _metaData = new FactMetaData(*_metaData, self);
        _metaDataIsSharedDefault = false;
        connect(_metaData, &FactMetaData::appSettingsUnitsChanged, self, &Fact::_appSettingsUnitsChanged);
    }
    return _metaData;
}

// The previous metadata is disconnected but not deleted, so its lifetime stays with its owner.
// Null is accepted and leaves the fact without metadata.
void Fact::setMetaData(FactMetaData *metaData, bool setDefaultFromMetaData)
{
    if (_metaData && !_metaDataIsSharedDefault) {
        disconnect(_metaData, &FactMetaData::appSettingsUnitsChanged, this, &Fact::_appSettingsUnitsChanged);
    }
    // Set before the default is stored, because setRawValue converts with the metadata in place at
    // that moment.
    _metaData = metaData;
    _metaDataIsSharedDefault = false;
    if (_metaData) {
        connect(_metaData, &FactMetaData::appSettingsUnitsChanged, this, &Fact::_appSettingsUnitsChanged);
        if (setDefaultFromMetaData && _metaData->defaultValueAvailable()) {
            setRawValue(_metaData->rawDefaultValue());
        }
    }
    // Both signals go out even if the raw value is the same and value signals are switched off:
    // new metadata can change the units, the texts and the cooked value.
    emit cookedValuesChanged();
    emit valueChanged(cookedValue());
}

int Fact::decimalPlaces() const
{
    return _checkMetaData("decimalPlaces") ? _metaData->decimalPlaces() : 3;
}

int Fact::maxStringLength() const
{
    return _checkMetaData("maxStringLength") ? _metaData->maxStringLength() : 0;
}

QString Fact::category() const
{
    return _checkMetaData("category") ? _metaData->category() : QString();
}

QString Fact::group() const
{
    return _checkMetaData("group") ? _metaData->group() : QString();
}

QString Fact::longDescription() const
{
    return _checkMetaData("longDescription") ? _metaData->longDescription() : QString();
}

QString Fact::shortDescription() const
{
    return _checkMetaData("shortDescription") ? _metaData->shortDescription() : QString();
}

QString Fact::label() const
{
    if (!_checkMetaData("label")) {
        return QString();
    }
    if (!_metaData->label().isEmpty()) {
        return _metaData->label();
    }
    if (!_metaData->shortDescription().isEmpty()) {
        return _metaData->shortDescription();
    }
    return _name;
}

QString Fact::cookedUnits() const
{
    return _checkMetaData("cookedUnits") ? _metaData->cookedUnits() : QString();
}

QString Fact::rawUnits() const
{
    return _checkMetaData("rawUnits") ? _metaData->rawUnits() : QString();
}

bool Fact::vehicleRebootRequired() const
{
    return _checkMetaData("vehicleRebootRequired") && _metaData->vehicleRebootRequired();
}

bool Fact::moxRebootRequired() const
{
    return _checkMetaData("moxRebootRequired") && _metaData->moxRebootRequired();
}

bool Fact::hasControl() const
{
    return _checkMetaData("hasControl") && _metaData->hasControl();
}

bool Fact::readOnly() const
{
    return _checkMetaData("readOnly") && _metaData->readOnly();
}

bool Fact::writeOnly() const
{
    return _checkMetaData("writeOnly") && _metaData->writeOnly();
}

bool Fact::volatileValue() const
{
    return _checkMetaData("volatileValue") && _metaData->volatileValue();
}

// ---------------------------------------------------------------------------------------------
// Signalling

void Fact::setSendValueChangedSignals(bool sendValueChangedSignals)
{
    // Switching the signals back on does not send what was deferred meanwhile; that takes a call
    // to sendDeferredValueChangedSignal.
    if (sendValueChangedSignals != _sendValueChangedSignals) {
        _sendValueChangedSignals = sendValueChangedSignals;
        emit sendValueChangedSignalsChanged(_sendValueChangedSignals);
    }
}

void Fact::sendDeferredValueChangedSignal()
{
    if (_deferredValueChangeSignal) {
        // Cleared before the emit, so a receiver that changes the fact can have that new change
        // deferred in turn.
        _deferredValueChangeSignal = false;
        if (_valueListeners.any()) {
            emit valueChanged(cookedValue());
        }
    }
}

// The raw value stays the same and only its cooked form differs, so no raw signal is sent.
// cookedValuesChanged goes out at once, while valueChanged may be deferred.
void Fact::_appSettingsUnitsChanged()
{
    emit cookedValuesChanged();
    _emitValueChanged(cookedValue());
}

// Reached for each change that _announceRawValue sends, forced equal values included, so the
// message can come up repeatedly.
void Fact::_checkForRebootMessaging()
{
    if (_metaData && _metaData->moxRebootRequired()) {
        SettingsProviders::showRebootAppMessage(tr("Restart application for changes to take effect."), QString());
    }
}
