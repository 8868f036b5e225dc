#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "DroviMqttImport.h"

/// One named MQTT connection of the catalogue: its id, its display name, the stored entry's keys
/// this program does not know (written back unchanged), the connection's bridge controller and
/// its connection import.
class DroviMqttSession : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Use the core plugin MQTT manager")
    Q_PROPERTY(QString id READ id CONSTANT)
    Q_PROPERTY(QString name READ name NOTIFY nameChanged)
    Q_PROPERTY(QObject *controller READ controller CONSTANT)
    Q_PROPERTY(DroviMqttImport *connectionImport READ connectionImport CONSTANT)

public:
    DroviMqttSession(const QString &id, const QString &name, const QVariantMap &entryExtra, QObject *parent);

    QString id() const { return _id; }
    QString name() const { return _name; }
    void setName(const QString &name);
    QVariantMap entryExtra() const { return _entryExtra; }

    QObject *controller() const { return _controller; }
    /// Takes `controller` as the session's (it becomes the session's child) and lets the import
    /// follow its "active" state. Called once, right after construction.
    void setController(QObject *controller);

    DroviMqttImport *connectionImport() const { return _import; }

    /// True while the controller runs a connection or the import still decodes an image: the
    /// session must not be removed then.
    bool busy() const;

signals:
    void nameChanged();

private:
    const QString _id;
    QString _name;
    const QVariantMap _entryExtra;
    QPointer<QObject> _controller;
    DroviMqttImport *_import = nullptr;
};
