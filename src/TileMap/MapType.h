#pragma once

#include <QtCore/QObject>

/// One map type of the tile map: a provider of the provider table (its name, style and map id).
class MapType : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString description READ description CONSTANT)
    Q_PROPERTY(int style READ style CONSTANT)
    Q_PROPERTY(int mapId READ mapId CONSTANT)
    Q_PROPERTY(bool mobile READ mobile CONSTANT)
    Q_PROPERTY(bool night READ night CONSTANT)
    Q_PROPERTY(bool elevation READ elevation CONSTANT)

public:
    MapType(const QString &name, int style, int mapId, bool elevation, QObject *parent = nullptr);

    QString name() const { return _name; }
    QString description() const { return _name; }
    int style() const { return _style; }
    int mapId() const { return _mapId; }
    static bool mobile() { return false; }
    static bool night() { return false; }
    /// Heights, not images: such a type draws no tiles.
    bool elevation() const { return _elevation; }

private:
    const QString _name;
    const int _style;
    const int _mapId;
    const bool _elevation;
};
