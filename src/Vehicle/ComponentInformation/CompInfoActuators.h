#pragma once

// The actuator metadata of a component (outputs, mixers and functions of the actuator setup).

#include "CompInfo.h"
#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(CompInfoActuatorsLog)

class CompInfoActuators : public CompInfo
{
    Q_OBJECT

public:
    CompInfoActuators(uint8_t compId, Vehicle *vehicle, QObject *parent = nullptr);

    /// The last actuator metadata handed over (empty after a file that did not load).
    const QJsonDocument &document() const { return _document; }

public slots:
    void setJson(const QString &metadataJsonFileName) override;

signals:
    void metadataChanged();

private:
    QJsonDocument _document;
};
