#pragma once

#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>

#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(FactMetaDataLog)

class QJsonArray;
class QJsonObject;
class Fact;

// Describes the value of one Fact: its type, identity texts, raw limits, default and increment,
// units with the translators between the stored (raw) and the shown (cooked) value, enum and bitmask
// choices, decimal places and flags. It also converts, validates and clamps values for its fact.
class FactMetaData : public QObject
{
    Q_OBJECT
    QML_ELEMENT

public:
    enum ValueType_t {
        valueTypeUint8,
        valueTypeInt8,
        valueTypeUint16,
        valueTypeInt16,
        valueTypeUint32,
        valueTypeInt32,
        valueTypeUint64,
        valueTypeInt64,
        valueTypeFloat,
        valueTypeDouble,
        valueTypeString,
        valueTypeBool,
        valueTypeElapsedTimeInSeconds,
        valueTypeCustom,
    };
    Q_ENUM(ValueType_t)

    // Plain converter functions between raw and cooked values.
    using Translator = QVariant (*)(const QVariant &from);
    // Checks a cooked value; an empty text means valid.
    using CustomCookedValidator = std::function<QString(const QVariant &cookedValue)>;
    using NameToMetaDataMap = QMap<QString, FactMetaData *>;

    explicit FactMetaData(QObject *parent = nullptr);
    FactMetaData(ValueType_t type, QObject *parent = nullptr);
    FactMetaData(ValueType_t type, const QString &name, QObject *parent = nullptr);
    FactMetaData(const FactMetaData &other, QObject *parent);
    ~FactMetaData() override;

    // Copies every attribute but the label and the custom validator. The target keeps its own units
    // subscription closed; when the source follows a units preference, the target chooses its own.
    FactMetaData &operator=(const FactMetaData &other);

    // ---- Metadata JSON files ("fileType" "FactMetaData") ----
    static NameToMetaDataMap createMapFromJsonFile(const QString &jsonFilename, QObject *metaDataParent);
    static NameToMetaDataMap createMapFromJsonArray(const QJsonArray &jsonArray, const QMap<QString, QString> &defineMap, QObject *metaDataParent);
    // Never returns nullptr: an invalid object gives a Uint32 metadata object with an empty name.
    static FactMetaData *createFromJsonObject(const QJsonObject &json, const QMap<QString, QString> &defineMap, QObject *metaDataParent);
    // Splits a list text at ",", "，" and "、", dropping empty pieces and trimming each piece.
    static QStringList splitTranslatedList(const QString &translatedList);

    // ---- Type functions ----
    /// Default metadata of a type, shared by every fact made without metadata of its own. Never
    /// destroyed and never changed: a fact hands out a private copy before anyone may change it.
    static FactMetaData *sharedDefault(ValueType_t type);

    static QVariant minForType(ValueType_t type);
    static QVariant maxForType(ValueType_t type);
    static quint64 typeToSize(ValueType_t type);
    static ValueType_t stringToType(const QString &typeString, bool &unknownType);
    static QString typeToString(ValueType_t type);

    // ---- Getters ----
    ValueType_t type() const { return _type; }
    QString name() const { return _name; }
    QString label() const { return _label; }
    QString shortDescription() const { return _shortDescription; }
    QString longDescription() const { return _longDescription; }
    QString category() const { return _category; }
    QString group() const { return _group; }
    QString rawUnits() const { return _rawUnits; }
    QString cookedUnits() const { return _cookedUnits; }
    QVariant rawDefaultValue() const;
    bool defaultValueAvailable() const { return _defaultValueAvailable; }
    QVariant rawMin() const { return _rawMin; }
    QVariant rawMax() const { return _rawMax; }
    /// rawMin() and rawMax() as numbers (their toDouble()), kept with them: telemetry checks each
    /// reading against them.
    double rawMinNumber() const { return _rawMinNumber; }
    double rawMaxNumber() const { return _rawMaxNumber; }
    QVariant rawUserMin() const { return _rawUserMin; }
    QVariant rawUserMax() const { return _rawUserMax; }
    QVariant cookedMin() const;
    QVariant cookedMax() const;
    double rawIncrement() const { return _rawIncrement; }
    int decimalPlaces() const;
    int declaredDecimalPlaces() const { return _decimalPlaces; }
    int maxStringLength() const { return _maxStringLength; }
    QStringList enumStrings() const { return _enumStrings; }
    QVariantList enumValues() const { return _enumValues; }
    QStringList bitmaskStrings() const { return _bitmaskStrings; }
    QVariantList bitmaskValues() const { return _bitmaskValues; }
    bool vehicleRebootRequired() const { return _vehicleRebootRequired; }
    bool moxRebootRequired() const { return _moxRebootRequired; }
    bool hasControl() const { return _hasControl; }
    bool readOnly() const { return _readOnly; }
    bool writeOnly() const { return _writeOnly; }
    bool volatileValue() const { return _volatileValue; }
    Translator rawTranslator() const { return _rawTranslator; }
    Translator cookedTranslator() const { return _cookedTranslator; }
    const CustomCookedValidator &customCookedValidator() const { return _customCookedValidator; }
    // True while a units preference selects the translators.
    bool followsUnitsPreference() const { return static_cast<bool>(_unitsSubscription); }

    // ---- Setters ----
    void setRawDefaultValue(const QVariant &rawDefaultValue);
    void setRawMin(const QVariant &rawMin);
    void setRawMax(const QVariant &rawMax);
    void setRawUserMin(const QVariant &rawUserMin);
    void setRawUserMax(const QVariant &rawUserMax);
    void setRawIncrement(double increment) { _rawIncrement = increment; }
    void setDecimalPlaces(int decimalPlaces) { _decimalPlaces = decimalPlaces; }
    void setMaxStringLength(int maxStringLength);
    void setName(const QString &name) { _name = name; }
    void setLabel(const QString &label) { _label = label; }
    void setShortDescription(const QString &shortDescription) { _shortDescription = shortDescription; }
    void setLongDescription(const QString &longDescription) { _longDescription = longDescription; }
    void setCategory(const QString &category) { _category = category; }
    void setGroup(const QString &group) { _group = group; }
    void setVehicleRebootRequired(bool rebootRequired) { _vehicleRebootRequired = rebootRequired; }
    void setMoxRebootRequired(bool rebootRequired) { _moxRebootRequired = rebootRequired; }
    void setHasControl(bool hasControl) { _hasControl = hasControl; }
    void setReadOnly(bool readOnly) { _readOnly = readOnly; }
    void setWriteOnly(bool writeOnly) { _writeOnly = writeOnly; }
    void setVolatileValue(bool volatileValue) { _volatileValue = volatileValue; }
    // Sets raw and cooked units, then chooses the translators for them.
    void setRawUnits(const QString &rawUnits);
    // Replaces both translators directly (no units choice runs).
    void setTranslators(Translator rawTranslator, Translator cookedTranslator);
    void setCustomCookedValidator(const CustomCookedValidator &validator) { _customCookedValidator = validator; }

    void setEnumInfo(const QStringList &strings, const QVariantList &values);
    void setBitmaskInfo(const QStringList &strings, const QVariantList &values);
    void addEnumInfo(const QString &name, const QVariant &value);
    void removeEnumInfo(const QVariant &value);

    // ---- Conversion and validation ----
    bool convertAndValidateRaw(const QVariant &rawValue, bool convertOnly, QVariant &typedValue, QString &errorString) const;
    // Does not translate: the caller passes the typed cooked value through the cooked translator.
    bool convertAndValidateCooked(const QVariant &cookedValue, bool convertOnly, QVariant &typedValue, QString &errorString) const;
    bool clampValue(const QVariant &cookedValue, QVariant &typedValue) const;

    // ---- Units ----
    // The built-in translator choice (enum/bitmask → identity, built-in table, else preferences).
    void setBuiltInTranslator();
    // The units-preference choice; opens a subscription on the preference setting that applies.
    void _setAppSettingsTranslators();

    static QVariant metersToAppSettingsHorizontalDistanceUnits(const QVariant &meters);
    static QVariant appSettingsHorizontalDistanceUnitsToMeters(const QVariant &distance);
    static QVariant metersToAppSettingsVerticalDistanceUnits(const QVariant &meters);
    static QVariant appSettingsVerticalDistanceUnitsToMeters(const QVariant &distance);
    static QVariant squareMetersToAppSettingsAreaUnits(const QVariant &squareMeters);
    static QVariant appSettingsAreaUnitsToSquareMeters(const QVariant &area);
    static QVariant metersSecondToAppSettingsSpeedUnits(const QVariant &metersSecond);
    static QVariant appSettingsSpeedUnitsToMetersSecond(const QVariant &speed);
    static QVariant gramsToAppSettingsWeightUnits(const QVariant &grams);
    static QVariant appSettingsWeightUnitsToGrams(const QVariant &weight);
    static QString appSettingsHorizontalDistanceUnitsString();
    static QString appSettingsVerticalDistanceUnitsString();
    static QString appSettingsAreaUnitsString();
    static QString appSettingsSpeedUnitsString();
    static QString appSettingsWeightUnitsString();

    // A row of the units-preference table: raw units, cooked units, unit kind, option, translators.
    struct AppSettingsTranslation
    {
        QString rawUnits;
        QString cookedUnits;
        int unitKind = 0;
        uint option = 0;
        Translator rawTranslator = nullptr;
        Translator cookedTranslator = nullptr;
    };
    // The first preference row for the raw units (ignoring case) and kind whose option equals the
    // current value of the kind's setting; false when none.
    static bool _findAppSettingsUnitsConversion(const QString &rawUnits, int unitKind, AppSettingsTranslation &translation);

    // ---- Metadata reader helpers ----
    static void _loadDefines(const QJsonObject &defines, QMap<QString, QString> &defineMap);
    static bool _parseValueDescriptionArray(const QJsonObject &json, QStringList &strings, QList<double> &values, QString &errorString);
    static bool _parseBitmaskArray(const QJsonObject &json, QStringList &strings, QList<int> &bitIndexes, QString &errorString);
    static bool _parseEnum(const QString &name, const QJsonObject &json, const QMap<QString, QString> &defineMap, QStringList &strings, QStringList &values, QString &errorString);

signals:
    // The translators were chosen again because the subscribed units preference changed.
    void appSettingsUnitsChanged();

private slots:
    void _appSettingsUnitsChanged();

private:
    void _closeUnitsSubscription();
    /// Keeps rawMinNumber() and rawMaxNumber() with the limits.
    void _noteLimitNumbers();
    bool _isWithinLowerLimit(const QVariant &value, const QVariant &limit) const;
    bool _isWithinUpperLimit(const QVariant &value, const QVariant &limit) const;
    bool _isNumericType() const;
    QString _rangeError(const QVariant &min, const QVariant &max, bool cookedLimits) const;
    static Fact *_unitsSettingFact(int unitKind);
    static QVariant _convertByPreference(const QString &rawUnits, int unitKind, const QVariant &value, bool toCooked);
    static QString _unitsStringByPreference(const QString &rawUnits, int unitKind, const QString &fallback);

    ValueType_t _type = valueTypeInt32;
    int _decimalPlaces = -1;
    int _maxStringLength = 0;
    QVariant _rawDefaultValue = QVariant(0);
    bool _defaultValueAvailable = false;
    QStringList _bitmaskStrings;
    QVariantList _bitmaskValues;
    QStringList _enumStrings;
    QVariantList _enumValues;
    QString _category;
    QString _group;
    QString _longDescription;
    QVariant _rawMax;
    QVariant _rawMin;
    double _rawMaxNumber = 0.0;
    double _rawMinNumber = 0.0;
    QVariant _rawUserMin;
    QVariant _rawUserMax;
    QString _name;
    QString _label;
    QString _shortDescription;
    QString _rawUnits;
    QString _cookedUnits;
    Translator _rawTranslator = nullptr;
    Translator _cookedTranslator = nullptr;
    QMetaObject::Connection _unitsSubscription;
    bool _vehicleRebootRequired = false;
    bool _moxRebootRequired = false;
    double _rawIncrement;
    bool _hasControl = true;
    bool _readOnly = false;
    bool _writeOnly = false;
    bool _volatileValue = false;
    CustomCookedValidator _customCookedValidator;
};
