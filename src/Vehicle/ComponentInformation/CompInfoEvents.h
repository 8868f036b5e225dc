#pragma once

// The events metadata of a component. The document is kept for the vehicle's events handling,
// and the vehicle is asked to run its pre-arm checks again so that it reports its health and
// arming checks against the new metadata.

#include "CompInfo.h"

class CompInfoEvents : public CompInfo
{
    Q_OBJECT

public:
    CompInfoEvents(uint8_t compId, Vehicle *vehicle, QObject *parent = nullptr);

    /// The last events metadata that loaded (empty when none did).
    const QJsonDocument &document() const { return _document; }

public slots:
    void setJson(const QString &metadataJsonFileName) override;

signals:
    void metadataChanged();

private:
    QJsonDocument _document;
};
