#pragma once

// The parameter metadata of a component. Every parameter Fact the parameter manager creates asks
// it for its FactMetaData: from the component's parameter metadata JSON when the vehicle offered
// one (names with "{n}" stand for indexed families such as SERVO{n}_FUNCTION), else, for the
// autopilot, from the firmware plugin's built-in metadata, else a default by type.

#include "CompInfo.h"
#include "FactMetaData.h"
#include "MOXLoggingCategory.h"

#include <QtCore/QHash>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QRegularExpression>

class ParameterMetaData;

MOX_DECLARE_LOGGING_CATEGORY(CompInfoParamLog)

class CompInfoParam : public CompInfo
{
    Q_OBJECT

public:
    CompInfoParam(uint8_t compId, Vehicle *vehicle, QObject *parent = nullptr);

    /// The same object for every request of a name.
    FactMetaData *factMetaDataForName(const QString &name, FactMetaData::ValueType_t type);
    bool hasJsonMetadata() const { return !_noJsonMetadata; }

public slots:
    void setJson(const QString &metadataJsonFileName) override;

private:
    FactMetaData *_createFactMetaData(const QString &name, FactMetaData::ValueType_t type);
    FactMetaData *_factMetaDataFromJson(const QString &name);

    bool _noJsonMetadata = true;
    QHash<QString, FactMetaData *> _nameToFactMetaDataMap;
    QHash<QString, QJsonObject> _nameToJsonMetaDataMap;
    QList<QPair<QRegularExpression, FactMetaData *>> _indexedNameMetaDataList;
    ParameterMetaData *_parameterMetaData = nullptr;
    bool _parameterMetaDataLoaded = false;
};
