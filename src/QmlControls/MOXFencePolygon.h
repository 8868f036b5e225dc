#pragma once

#include "MOXMapPolygon.h"

/// A geofence polygon: the vehicle must stay inside it (inclusion) or outside it (exclusion).
class MOXFencePolygon : public MOXMapPolygon
{
    Q_OBJECT
    Q_PROPERTY(bool inclusion READ inclusion WRITE setInclusion NOTIFY inclusionChanged)

public:
    static constexpr int kJsonCurrentVersion = 1;

    MOXFencePolygon(bool inclusion, QObject *parent = nullptr);
    MOXFencePolygon(const MOXFencePolygon &other, QObject *parent = nullptr);

    const MOXFencePolygon &operator=(const MOXFencePolygon &other);

    /// Writes "version", "inclusion" and the vertices ("polygon"); clears dirty.
    void saveToJson(QJsonObject &json);
    bool loadFromJson(const QJsonObject &json, bool required, QString &errorString);

    bool inclusion() const { return _inclusion; }
    void setInclusion(bool inclusion);

signals:
    void inclusionChanged(bool inclusion);

private slots:
    void _setDirty();

private:
    bool _inclusion = true;
};
