#pragma once

// Reads the ArduPilot parameter documentation: a JSON object of groups, each mapping parameter
// names to objects with "DisplayName", "Description", "Units", "User", "ReadOnly",
// "RebootRequired", "Increment", "Range", "Values" and "Bitmask". Parsing only indexes the
// entries; a parameter's FactMetaData is built the first time it is asked for.

#include "ParameterMetaData.h"

#include <QtCore/QHash>
#include <QtCore/QJsonObject>

#include <memory>

MOX_DECLARE_LOGGING_CATEGORY(APMParameterMetaDataLog)

class APMParameterMetaData : public ParameterMetaData
{
    Q_OBJECT

public:
    explicit APMParameterMetaData(QObject *parent = nullptr);
    ~APMParameterMetaData() override;

    /// The group a parameter is filed under: its name up to the first "_" without trailing
    /// digits ("BATT2_MONITOR" -> "BATT").
    static QString groupFromParameterName(const QString &name);
    /// The members of a "Values" or "Bitmask" object sorted by their numeric key; non-numeric
    /// keys are left out with a warning.
    static ValueDescList _sortedNumericPairs(const QJsonObject &object, const QString &parameterName);

protected:
    void parseParameterJson(const QJsonObject &json) override;
    FactMetaData *_lookupMetaData(const QString &name, FactMetaData::ValueType_t type) override;
    FactMetaData *_createDefaultMetaData(const QString &name, FactMetaData::ValueType_t type) override;
    void _correctMetaData(const QString &name, FactMetaData *metaData) override;

private:
    struct Entry {
        QString group;
        QJsonObject object;
    };
    std::unique_ptr<QHash<QString, Entry>> _parameters;
};
