#pragma once

// Base of the parameter metadata readers of the autopilot families. A reader loads one metadata
// file once and hands out one FactMetaData per parameter name, built on the first request and
// cached from then on. The subclasses know their file format; this class holds the loading, the
// cache and the helpers that turn texts of a file into values, enumerations and bitmasks.

#include "FactMetaData.h"
#include "MOXLoggingCategory.h"

#include <QtCore/QHash>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPair>
#include <QtCore/QString>
#include <QtCore/QVersionNumber>

MOX_DECLARE_LOGGING_CATEGORY(ParameterMetaDataLog)

class ParameterMetaData : public QObject
{
    Q_OBJECT

public:
    /// A value (for a bitmask: the bit index) and its description, as the file wrote them.
    using ValueDescPair = QPair<QString, QString>;
    using ValueDescList = QList<ValueDescPair>;
    /// One of FactMetaData's variant setters (minimum, maximum, user limits, default).
    using RawValueSetter = void (FactMetaData::*)(const QVariant &);

    explicit ParameterMetaData(QObject *parent = nullptr);
    ~ParameterMetaData() override;

    /// Loads and parses one file; a file is parsed at most once per reader. Failures leave the
    /// reader empty (every parameter then gets default metadata) and may be retried.
    void loadParameterFactMetaDataFile(const QString &metaDataFile);
    bool loaded() const { return _loaded; }

    /// The metadata of one parameter; the same object for every later request of the name.
    FactMetaData *getMetaDataForFact(const QString &name, FactMetaData::ValueType_t type);

    /// The version stored inside a metadata file ("parameter_version_major/minor"); null when
    /// the file has none. ok is false when the bytes are not a JSON object.
    static QVersionNumber versionFromJsonData(const QByteArray &jsonData, bool &ok);
    static QVersionNumber versionFromMetaDataFile(const QString &metaDataFile);
    /// "<anything>.<major>.<minor>.json"; null without that ending.
    static QVersionNumber versionFromFileName(const QString &fileName);

    static bool setRawConvertedValue(FactMetaData *metaData, const QString &rawValue, RawValueSetter setter);
    static void setEnumFromPairs(FactMetaData *metaData, const ValueDescList &pairs);
    static void setBitmaskFromPairs(FactMetaData *metaData, const ValueDescList &pairs);

protected:
    virtual void parseParameterJson(const QJsonObject &json) = 0;
    virtual FactMetaData *_lookupMetaData(const QString &name, FactMetaData::ValueType_t type);
    virtual FactMetaData *_createDefaultMetaData(const QString &name, FactMetaData::ValueType_t type);
    virtual void _correctMetaData(const QString &name, FactMetaData *metaData);

private:
    QHash<QString, FactMetaData *> _cache;
    bool _loaded = false;
};
