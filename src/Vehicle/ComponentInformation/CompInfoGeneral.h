#pragma once

// The general metadata of a component: the list of the other metadata types it offers, each with
// its URIs and CRCs.

#include "CompInfo.h"
#include "MOXLoggingCategory.h"

#include <QtCore/QMap>

MOX_DECLARE_LOGGING_CATEGORY(CompInfoGeneralLog)

class CompInfoGeneral : public CompInfo
{
    Q_OBJECT

public:
    struct MetaDataInfo {
        bool crcMetaDataValid = false;
        bool crcMetaDataFallbackValid = false;
        uint32_t crcMetaData = 0;
        uint32_t crcMetaDataFallback = 0;
        QString uriMetaData;
        QString uriMetaDataFallback;
        QString uriTranslation;
        QString uriTranslationFallback;
    };

    CompInfoGeneral(uint8_t compId, Vehicle *vehicle, QObject *parent = nullptr);

    const QMap<int, MetaDataInfo> &metadataTypeInfo() const { return _metadataTypeInfo; }
    bool isMetaDataTypeSupported(int metadataType) const { return _metadataTypeInfo.contains(metadataType); }

public slots:
    void setJson(const QString &metadataJsonFileName) override;

private:
    QMap<int, MetaDataInfo> _metadataTypeInfo;
};
