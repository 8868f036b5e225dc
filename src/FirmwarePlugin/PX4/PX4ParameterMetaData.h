#pragma once

// Reads the PX4 parameter metadata: {"version": n, "parameters": [fact-metadata objects]}. Each
// parameter's entry is converted by the fact-metadata reader the first time it is asked for;
// its JSON "type" decides the value type.

#include "ParameterMetaData.h"

#include <QtCore/QHash>
#include <QtCore/QJsonObject>

#include <memory>

MOX_DECLARE_LOGGING_CATEGORY(PX4ParameterMetaDataLog)

class PX4ParameterMetaData : public ParameterMetaData
{
    Q_OBJECT

public:
    explicit PX4ParameterMetaData(QObject *parent = nullptr);
    ~PX4ParameterMetaData() override;

protected:
    void parseParameterJson(const QJsonObject &json) override;
    FactMetaData *_lookupMetaData(const QString &name, FactMetaData::ValueType_t type) override;
    void _correctMetaData(const QString &name, FactMetaData *metaData) override;

private:
    std::unique_ptr<QHash<QString, QJsonObject>> _parameters;
};
