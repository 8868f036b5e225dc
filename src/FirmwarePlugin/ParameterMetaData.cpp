/*
 * Loads one JSON metadata file into a reader and serves metadata objects by parameter name.
 * Loading hands the root object to the subclass's parseParameterJson(). A request tries the cache,
 * then _lookupMetaData(), then _createDefaultMetaData(); a new object passes through
 * _correctMetaData() before it is cached. Load before the first request, because loading does not
 * clear the cache and a name already served keeps its object. The static helpers read versions and
 * turn texts into typed values, dropping enum and bitmask entries that do not convert and keeping
 * the rest.
 */
#include "ParameterMetaData.h"

#include "JsonParsing.h"
#include "MOXCompression.h"

#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>
#include <QtCore/QRegularExpression>
#include <QtCore/QThread>

#include <limits>

MOX_LOGGING_CATEGORY(ParameterMetaDataLog, "FirmwarePlugin.ParameterMetaData")

ParameterMetaData::ParameterMetaData(QObject *parent)
    : QObject(parent)
{
    qCDebug(ParameterMetaDataLog) << this;
}

ParameterMetaData::~ParameterMetaData()
{
    qCDebug(ParameterMetaDataLog) << this;
}

void ParameterMetaData::loadParameterFactMetaDataFile(const QString &metaDataFile)
{
    // _loaded and _cache have no lock, so loading and lookups are confined to the thread this
    // object lives in.
    if (QThread::currentThread() != thread()) {
        qCCritical(ParameterMetaDataLog) << "loadParameterFactMetaDataFile called from wrong thread";
        return;
    }
    // Once a file has loaded, a later call is ignored even when it names another file.
    if (_loaded) {
        return;
    }

    qCDebug(ParameterMetaDataLog) << "Loading parameter meta data:" << metaDataFile;
    QString errorString;
    QJsonDocument document;
    if (!JsonParsing::readJsonFile(metaDataFile, document, errorString)) {
        qCWarning(ParameterMetaDataLog) << "Unable to open parameter meta data file:" << metaDataFile << errorString;
        return;
    }
    if (!document.isObject()) {
        qCWarning(ParameterMetaDataLog) << "JSON root is not an object:" << metaDataFile;
        return;
    }

    // Set only after the file proved readable with an object at its root, so the failures above
    // leave the flag clear for another try. parseParameterJson() returns nothing, so its outcome
    // does not change the flag.
    _loaded = true;
    parseParameterJson(document.object());
}

FactMetaData *ParameterMetaData::getMetaDataForFact(const QString &name, FactMetaData::ValueType_t type)
{
    if (QThread::currentThread() != thread()) {
        qCCritical(ParameterMetaDataLog) << "getMetaDataForFact called from wrong thread";
        return nullptr;
    }

    // The key is the name alone: a later request with a different type still gets the object made
    // for the first one.
    const auto cached = _cache.constFind(name);
    if (cached != _cache.constEnd()) {
        return cached.value();
    }

    FactMetaData *metaData = _lookupMetaData(name, type);
    if (!metaData) {
        metaData = _createDefaultMetaData(name, type);
    }
    // Runs once per name, on looked-up and default metadata alike, since later requests end at the
    // cache.
    _correctMetaData(name, metaData);
    _cache.insert(name, metaData);
    return metaData;
}

FactMetaData *ParameterMetaData::_lookupMetaData(const QString &name, FactMetaData::ValueType_t type)
{
    Q_UNUSED(name);
    Q_UNUSED(type);
    return nullptr;
}

FactMetaData *ParameterMetaData::_createDefaultMetaData(const QString &name, FactMetaData::ValueType_t type)
{
    Q_UNUSED(name);
    // The reader is the parent and deletes the object with itself, so callers must not keep the
    // pointer longer than the reader.
    return new FactMetaData(type, this);
}

void ParameterMetaData::_correctMetaData(const QString &name, FactMetaData *metaData)
{
    Q_UNUSED(name);
    Q_UNUSED(metaData);
}

QVersionNumber ParameterMetaData::versionFromJsonData(const QByteArray &jsonData, bool &ok)
{
    QJsonDocument document;
    QString errorString;
    ok = JsonParsing::parseJson(jsonData, document, errorString) && document.isObject();
    if (!ok) {
        return QVersionNumber();
    }
    const QJsonObject root = document.object();
    // toInt() falls back to the given default when the value is missing or not an integer. A major
    // of 4 without a minor gives 4.0; without a major the version is null while ok stays true.
    const int major = root.value(QStringLiteral("parameter_version_major")).toInt(-1);
    const int minor = root.value(QStringLiteral("parameter_version_minor")).toInt(0);
    if (major < 0) {
        return QVersionNumber();
    }
    return QVersionNumber(major, minor);
}

QVersionNumber ParameterMetaData::versionFromMetaDataFile(const QString &metaDataFile)
{
    QString errorString;
    const QByteArray bytes = MOXCompression::readFile(metaDataFile, &errorString);
    if (bytes.isEmpty()) {
        qCWarning(ParameterMetaDataLog) << "Failed to read parameter meta data file:" << metaDataFile << errorString;
        return QVersionNumber();
    }
    bool ok = false;
    // ok is dropped here: bytes that are not a JSON object and an object without a version both
    // come back as a null version.
    return versionFromJsonData(bytes, ok);
}

QVersionNumber ParameterMetaData::versionFromFileName(const QString &fileName)
{
    // Anchored at the end and needs both numbers: "Params.4.6.json" gives 4.6, while
    // "Params.4.json" does not match and gives a null version.
    static const QRegularExpression versionSuffix(QStringLiteral("\\.(\\d+)\\.(\\d+)\\.json$"));
    const QRegularExpressionMatch match = versionSuffix.match(fileName);
    if (!match.hasMatch()) {
        return QVersionNumber();
    }
    return QVersionNumber(match.captured(1).toInt(), match.captured(2).toInt());
}

bool ParameterMetaData::setRawConvertedValue(FactMetaData *metaData, const QString &rawValue, RawValueSetter setter)
{
    QVariant typedValue;
    QString errorString;
    // The setter runs only with a value that converted and validated, so a bad text leaves the
    // earlier value in place.
    if (metaData->convertAndValidateRaw(rawValue, false /* convertOnly */, typedValue, errorString)) {
        (metaData->*setter)(typedValue);
        return true;
    }
    qCDebug(ParameterMetaDataLog) << "Invalid value for" << metaData->name() << "raw:" << rawValue << "error:" << errorString;
    return false;
}

void ParameterMetaData::setEnumFromPairs(FactMetaData *metaData, const ValueDescList &pairs)
{
    // A fresh object of the same type carries none of the limits set on metaData, so the codes are
    // not checked against the parameter's own minimum and maximum.
    const FactMetaData typeLimits(metaData->type());
    QStringList strings;
    QVariantList values;
    for (const ValueDescPair &pair : pairs) {
        QVariant typedValue;
        QString errorString;
        if (typeLimits.convertAndValidateRaw(pair.first, false /* convertOnly */, typedValue, errorString)) {
            values.append(typedValue);
            strings.append(pair.second);
        } else {
            qCWarning(ParameterMetaDataLog) << "Skipping invalid enum value for" << metaData->name() << "code:" << pair.first
                                            << "error:" << errorString;
        }
    }
    // Both lists grow together, so equal indexes belong to one entry. When every pair was skipped,
    // existing enum information stays untouched.
    if (!strings.isEmpty()) {
        metaData->setEnumInfo(strings, values);
    }
}

namespace ParameterMetaDataDetail {

// The sign bit of a signed integer type, or -1 for any other type.
int signBitOf(FactMetaData::ValueType_t type)
{
    switch (type) {
    case FactMetaData::valueTypeInt8:
        return 7;
    case FactMetaData::valueTypeInt16:
        return 15;
    case FactMetaData::valueTypeInt32:
        return 31;
    case FactMetaData::valueTypeInt64:
        return 63;
    // No bit index equals -1, so the sign bit retry in setBitmaskFromPairs() never runs for these
    // types.
    default:
        return -1;
    }
}

// The bit pattern 1 << bit read as the signed type whose sign bit it is.
QVariant signedPattern(FactMetaData::ValueType_t type)
{
    switch (type) {
    case FactMetaData::valueTypeInt8:
        return QVariant(static_cast<int>(std::numeric_limits<int8_t>::min()));
    case FactMetaData::valueTypeInt16:
        return QVariant(static_cast<int>(std::numeric_limits<int16_t>::min()));
    case FactMetaData::valueTypeInt32:
        return QVariant(static_cast<qlonglong>(std::numeric_limits<int32_t>::min()));
    // Only the 64-bit type gets here, because the caller first matches the bit against
    // signBitOf().
    default:
        return QVariant(static_cast<qlonglong>(std::numeric_limits<int64_t>::min()));
    }
}

} // namespace ParameterMetaDataDetail

void ParameterMetaData::setBitmaskFromPairs(FactMetaData *metaData, const ValueDescList &pairs)
{
    QStringList strings;
    QVariantList values;
    for (const ValueDescPair &pair : pairs) {
        bool ok = false;
        const uint bit = pair.first.toUInt(&ok, 10);
        if (!ok) {
            qCWarning(ParameterMetaDataLog) << "Skipping invalid bitmask index for" << metaData->name() << "value:" << pair.first;
            continue;
        }
        // Shifting a 64-bit value by 64 or more is undefined, so this check has to come before the
        // shift.
        if (bit >= 64) {
            qCWarning(ParameterMetaDataLog) << "Skipping out-of-range bitmask index for" << metaData->name() << "bit:" << bit;
            continue;
        }

        const quint64 bitValue = quint64(1) << bit;
        QVariant typedValue;
        QString errorString;
        bool converted = metaData->convertAndValidateRaw(QVariant(bitValue), false /* convertOnly */, typedValue, errorString);
        // At the sign bit the positive value is one too large for the signed type. For an int8
        // parameter, bit 7 gives 128, above the maximum of 127, so the second try passes -128,
        // which has the same eight bits.
        if (!converted && (static_cast<int>(bit) == ParameterMetaDataDetail::signBitOf(metaData->type()))) {
            converted = metaData->convertAndValidateRaw(ParameterMetaDataDetail::signedPattern(metaData->type()), false /* convertOnly */,
                                                        typedValue, errorString);
        }
        if (converted) {
            values.append(typedValue);
            strings.append(pair.second);
        } else {
            qCWarning(ParameterMetaDataLog) << "Skipping invalid bitmask value for" << metaData->name() << "bit:" << bit
                                            << "error:" << errorString;
        }
    }
    if (!strings.isEmpty()) {
        metaData->setBitmaskInfo(strings, values);
    }
}
