#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QRecursiveMutex>
#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <QtQml/qqmlregistration.h>

#include <type_traits>

#include "FactMetaData.h"
#include "MOXLoggingCategory.h"
#include "SignalListeners.h"

MOX_DECLARE_LOGGING_CATEGORY(FactLog)

class FactGroup;

// One named, typed value of the system: a vehicle parameter, a setting, a telemetry item or a
// mission-item field. It holds the raw (stored) value under its own recursive lock and a
// FactMetaData that gives type, limits, units and the translators to the cooked (shown) value.
//
// Two kinds of writer:
//  - the user interface and program logic call setRawValue / setCookedValue and friends, which
//    convert the value and announce it to the fact's container through containerRawValueChanged;
//  - the container stores values that came from outside with containerSetRawValue, which never
//    emits containerRawValueChanged and always emits vehicleUpdated.
class Fact : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(int componentId READ componentId CONSTANT)
    Q_PROPERTY(QStringList bitmaskStrings READ bitmaskStrings NOTIFY bitmaskStringsChanged)
    Q_PROPERTY(QVariantList bitmaskValues READ bitmaskValues NOTIFY bitmaskValuesChanged)
    Q_PROPERTY(QStringList selectedBitmaskStrings READ selectedBitmaskStrings NOTIFY valueChanged)
    Q_PROPERTY(int decimalPlaces READ decimalPlaces NOTIFY cookedValuesChanged)
    Q_PROPERTY(int maxStringLength READ maxStringLength CONSTANT)
    Q_PROPERTY(QVariant defaultValue READ cookedDefaultValue NOTIFY cookedValuesChanged)
    Q_PROPERTY(QString defaultValueString READ cookedDefaultValueString NOTIFY cookedValuesChanged)
    Q_PROPERTY(bool defaultValueAvailable READ defaultValueAvailable CONSTANT)
    Q_PROPERTY(int enumIndex READ enumIndex WRITE setEnumIndex NOTIFY valueChanged)
    Q_PROPERTY(QStringList enumStrings READ enumStrings NOTIFY enumsChanged)
    Q_PROPERTY(QString enumStringValue READ enumStringValue WRITE setEnumStringValue NOTIFY valueChanged)
    Q_PROPERTY(QVariantList enumValues READ enumValues NOTIFY enumsChanged)
    Q_PROPERTY(QString category READ category CONSTANT)
    Q_PROPERTY(QString group READ group CONSTANT)
    Q_PROPERTY(QString longDescription READ longDescription CONSTANT)
    Q_PROPERTY(QVariant max READ cookedMax NOTIFY cookedValuesChanged)
    Q_PROPERTY(QString maxString READ cookedMaxString NOTIFY cookedValuesChanged)
    Q_PROPERTY(bool maxIsDefaultForType READ maxIsDefaultForType CONSTANT)
    Q_PROPERTY(QVariant min READ cookedMin NOTIFY cookedValuesChanged)
    Q_PROPERTY(QString minString READ cookedMinString NOTIFY cookedValuesChanged)
    Q_PROPERTY(bool minIsDefaultForType READ minIsDefaultForType CONSTANT)
    Q_PROPERTY(QVariant userMin READ cookedUserMin NOTIFY cookedValuesChanged)
    Q_PROPERTY(QString userMinString READ cookedUserMinString NOTIFY cookedValuesChanged)
    Q_PROPERTY(QVariant userMax READ cookedUserMax NOTIFY cookedValuesChanged)
    Q_PROPERTY(QString userMaxString READ cookedUserMaxString NOTIFY cookedValuesChanged)
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(bool vehicleRebootRequired READ vehicleRebootRequired CONSTANT)
    Q_PROPERTY(bool moxRebootRequired READ moxRebootRequired CONSTANT)
    Q_PROPERTY(QString shortDescription READ shortDescription CONSTANT)
    Q_PROPERTY(QString label READ label CONSTANT)
    Q_PROPERTY(QString units READ cookedUnits NOTIFY cookedValuesChanged)
    Q_PROPERTY(QVariant value READ cookedValue WRITE setCookedValue NOTIFY valueChanged)
    Q_PROPERTY(QVariant rawValue READ rawValue WRITE setRawValue NOTIFY displayedRawValueChanged)
    Q_PROPERTY(bool valueEqualsDefault READ valueEqualsDefault NOTIFY valueChanged)
    Q_PROPERTY(QString invalidValueString READ invalidValueStringForDecimalPlaces NOTIFY cookedValuesChanged)
    Q_PROPERTY(QString valueString READ cookedValueString NOTIFY valueChanged)
    Q_PROPERTY(QString enumOrValueString READ enumOrValueString NOTIFY valueChanged)
    Q_PROPERTY(double increment READ cookedIncrement NOTIFY cookedValuesChanged)
    Q_PROPERTY(bool typeIsString READ typeIsString CONSTANT)
    Q_PROPERTY(bool typeIsBool READ typeIsBool CONSTANT)
    Q_PROPERTY(bool hasControl READ hasControl CONSTANT)
    Q_PROPERTY(bool readOnly READ readOnly CONSTANT)
    Q_PROPERTY(bool writeOnly READ writeOnly CONSTANT)
    Q_PROPERTY(bool volatileValue READ volatileValue CONSTANT)

public:
    explicit Fact(QObject *parent = nullptr);
    Fact(int componentId, const QString &name, FactMetaData::ValueType_t type, QObject *parent = nullptr);
    // A fact from settings-style metadata: the settings overrides and the core plugin's metadata
    // hook apply to the metadata first; the settings store is neither read nor written.
    Fact(const QString &settingsGroup, FactMetaData *metaData, QObject *parent = nullptr);
    Fact(const Fact &other, QObject *parent = nullptr);
    ~Fact() override;

    // Copies name, component id, raw value, type and the signalling flags; assigns the other's
    // metadata into this fact's own metadata object. Emits nothing.
    Fact &operator=(const Fact &other);

    // ---- Values ----
    QVariant rawValue() const;
    QVariant cookedValue() const;
    void setRawValue(const QVariant &value);
    // A number: compared with the stored value in the fact's own type, so that an unchanged value
    // returns at once without building a variant or emitting anything. Stores, converts and
    // signals exactly as setRawValue(QVariant(value)) does.
    template<typename T>
        requires std::is_arithmetic_v<T>
    void setRawValue(T value)
    {
        if constexpr (std::is_same_v<T, bool>) {
            _setRawBool(value);
        } else if constexpr (std::is_floating_point_v<T>) {
            _setRawFloating(static_cast<double>(value), std::is_same_v<T, float>);
        } else if constexpr (std::is_signed_v<T>) {
            _setRawSigned(static_cast<qint64>(value), sizeof(T) > sizeof(int));
        } else {
            _setRawUnsigned(static_cast<quint64>(value), sizeof(T) < sizeof(int) ? 0 : (sizeof(T) == sizeof(int) ? 1 : 2));
        }
    }
    void forceSetRawValue(const QVariant &value);
    void setCookedValue(const QVariant &value);
    void containerSetRawValue(const QVariant &value);
    Q_INVOKABLE QVariant rawToCooked(const QVariant &rawValue) const;
    double cookedIncrement() const;

    QVariant rawDefaultValue() const;
    QVariant cookedDefaultValue() const;
    bool defaultValueAvailable() const;
    bool valueEqualsDefault() const;

    QVariant rawMin() const;
    QVariant rawMax() const;
    QVariant cookedMin() const;
    QVariant cookedMax() const;
    QVariant cookedUserMin() const;
    QVariant cookedUserMax() const;
    bool minIsDefaultForType() const;
    bool maxIsDefaultForType() const;

    Q_INVOKABLE QString validate(const QString &cookedValue, bool convertOnly);
    Q_INVOKABLE QVariant clamp(const QString &cookedValue);

    // ---- Texts ----
    QString cookedValueString() const { return valueString(); }
    QString valueString() const;
    QString rawValueString() const;
    QString rawValueStringFullPrecision() const;
    // The shortest text (1 to 9 significant digits, C locale, plain notation) that reads back to
    // the same float.
    static QString floatToShortestText(float value);
    QString cookedDefaultValueString() const;
    QString cookedMinString() const;
    QString cookedMaxString() const;
    QString cookedUserMinString() const;
    QString cookedUserMaxString() const;
    QString invalidValueString(int decimalPlaces) const;
    QString invalidValueStringForDecimalPlaces() const { return invalidValueString(decimalPlaces()); }
    QString enumOrValueString();
    QString _variantToString(const QVariant &value, int decimalPlaces) const;

    // ---- Enums and bitmasks ----
    // The metadata's lists; when the current value is not among the enum values, the fact's own
    // view adds one "Unknown: <value>" entry for it (the shared metadata is never changed).
    QStringList enumStrings() const;
    QVariantList enumValues() const;
    QStringList bitmaskStrings() const;
    QVariantList bitmaskValues() const;
    int enumIndex();
    void setEnumIndex(int index);
    QString enumStringValue();
    void setEnumStringValue(const QString &text);
    int valueIndex(const QString &text);
    QStringList selectedBitmaskStrings() const;
    void setEnumInfo(const QStringList &strings, const QVariantList &values);

    // ---- Metadata and identity ----
    void setMetaData(FactMetaData *metaData, bool setDefaultFromMetaData = false);
    /// The fact's metadata. A fact made without metadata shares its type's defaults until the
    /// first call here, which gives it a copy of its own that the caller may change.
    FactMetaData *metaData() const;
    FactMetaData::ValueType_t type() const { return _type; }
    QString name() const { return _name; }
    void setName(const QString &name) { _name = name; }
    int componentId() const { return _componentId; }

    int decimalPlaces() const;
    int maxStringLength() const;
    QString category() const;
    QString group() const;
    QString longDescription() const;
    QString shortDescription() const;
    QString label() const;
    QString cookedUnits() const;
    QString rawUnits() const;
    bool vehicleRebootRequired() const;
    bool moxRebootRequired() const;
    bool typeIsString() const { return _type == FactMetaData::valueTypeString; }
    bool typeIsBool() const { return _type == FactMetaData::valueTypeBool; }
    bool hasControl() const;
    bool readOnly() const;
    bool writeOnly() const;
    bool volatileValue() const;

    // ---- Deferred value-change signalling (driven by FactGroup) ----
    bool sendValueChangedSignals() const { return _sendValueChangedSignals; }
    void setSendValueChangedSignals(bool sendValueChangedSignals);
    void sendDeferredValueChangedSignal();
    bool deferredValueChangeSignal() const { return _deferredValueChangeSignal; }
    // The group whose update timer sends this fact's deferred valueChanged (started on demand).
    void setDeferredSignalGroup(FactGroup *group);

signals:
    void bitmaskStringsChanged();
    void bitmaskValuesChanged();
    void cookedValuesChanged();
    void enumsChanged();
    void sendValueChangedSignalsChanged(bool sendValueChangedSignals);
    void valueChanged(const QVariant &value);
    void rawValueChanged(const QVariant &value);
    /// The notification of the rawValue property (what QML sees): with every rawValueChanged,
    /// except for a fact whose group batches its notifications, where it comes at most once
    /// per frame (DisplayUpdates).
    void displayedRawValueChanged();
    void vehicleUpdated(const QVariant &value);
    void containerRawValueChanged(const QVariant &value);

private slots:
    void _appSettingsUnitsChanged();
    void _checkForRebootMessaging();

protected:
    void connectNotify(const QMetaMethod &signal) override;
    void disconnectNotify(const QMetaMethod &signal) override;

    // Stores a raw value directly, without conversion or notification (used while loading).
    void _setRawValueSilently(const QVariant &value);
    bool _checkMetaData(const char *operation) const;

    QString _name;
    int _componentId = -1;
    QVariant _rawValue = QVariant(0);
    mutable QRecursiveMutex _valueLock;
    FactMetaData::ValueType_t _type = FactMetaData::valueTypeInt32;
    // Read-only use inside the fact; metaData() makes a private copy of a shared default first.
    mutable FactMetaData *_metaData = nullptr;
    mutable bool _metaDataIsSharedDefault = false;
    bool _sendValueChangedSignals = true;
    bool _deferredValueChangeSignal = false;
    // The restart notice for user changes of settings that need one (off while constructing).
    bool _checksRebootOnChange = false;
    QPointer<FactGroup> _deferredSignalGroup;

private:
    void _storeConverted(const QVariant &value, bool force);
    // displayedRawValueChanged now, or with the next frame for a fact whose group batches.
    void _noteDisplayedRawValueChanged();
    // The frame's announcement of a change noted with the call above.
    void _announceDisplayedRawValue();
    // The signals of a changed raw value set through setRawValue and friends.
    void _announceRawValue(const QVariant &typedValue);
    // valueChanged of the raw value now, or deferred to the fact's group.
    void _emitValueChangedForRaw(const QVariant &rawValue);
    void _emitValueChanged(const QVariant &cookedValue);
    void _noteDeferredSignal();
    // The typed setters: true when the value was stored (or was unchanged) in the fact's own
    // type; false leaves it to the general conversion.
    template<typename Stored>
    bool _storeSameKind(Stored value);
    /// An integer stored in the fact's own integer or double kind when it fits there.
    template<typename Integer>
    bool _storeIntegerSameKind(Integer value);
    void _setRawFloating(double value, bool isFloat);
    void _setRawSigned(qint64 value, bool isWide);
    void _setRawUnsigned(quint64 value, int width);
    void _setRawBool(bool value);
    int _metaDataEnumIndex(const QVariant &rawValue) const;
    QString _unknownEnumText(const QVariant &rawValue) const;

    // The unknown value last announced through a queued enumsChanged (invalid: none).
    QVariant _announcedUnknownEnumValue;
    // A change waits in DisplayUpdates for the next frame.
    bool _displayUpdatePending = false;
    // Whether the value's signals have receivers (QML bindings and handlers among them):
    // telemetry facts change with every message, and most are shown nowhere and watched by
    // nobody. Without a receiver a change is neither announced nor noted for a later frame.
    SignalListeners _valueListeners;
    SignalListeners _rawValueListeners;
    SignalListeners _containerRawValueListeners;
    SignalListeners _displayedRawValueListeners;
    void _recountListeners();
};
