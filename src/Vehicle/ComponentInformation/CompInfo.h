#pragma once

// One metadata type of one vehicle component in the MAVLink component metadata protocol: where
// the type's JSON file is (URIs and CRCs, filled from the general metadata) and what to do with
// the file once it has been fetched (setJson). The records are owned by the vehicle's
// ComponentInformationManager.

#include "MAVLinkLib.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QLoggingCategory>
#include <QtCore/QObject>
#include <QtCore/QString>

class Vehicle;

class CompInfo : public QObject
{
    Q_OBJECT

public:
    CompInfo(COMP_METADATA_TYPE type, uint8_t compId, Vehicle *vehicle, QObject *parent = nullptr);
    ~CompInfo() override;

    const int type;
    const int compId;
    Vehicle *const vehicle;

    QString uriMetaData;
    uint32_t crcMetaData = 0;
    bool crcMetaDataValid = false;
    QString uriMetaDataFallback;
    uint32_t crcMetaDataFallback = 0;
    bool crcMetaDataFallbackValid = false;
    QString uriTranslation;
    QString uriTranslationFallback;

public slots:
    /// Takes the fetched file (empty when nothing could be fetched).
    virtual void setJson(const QString &metadataJsonFileName) = 0;

protected:
    /// Reads (decompressing when needed) and parses a metadata file; logs the failure.
    bool _readJson(const QString &fileName, QJsonDocument &document, const QLoggingCategory &category) const;
    /// Validates against a schema resource; the verdict is only logged.
    void _checkSchema(const QJsonDocument &document, const QString &schemaPath, const QLoggingCategory &category) const;
};
