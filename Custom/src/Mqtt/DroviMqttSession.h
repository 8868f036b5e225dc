#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "DroviMqttController.h"

/// One named MQTT connection of the catalogue: its id, its display name, the stored entry's keys
/// this program does not know (written back unchanged) and the connection's bridge controller
/// (which holds the connection's import).
class DroviMqttSession : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Use the core plugin MQTT manager")
    Q_PROPERTY(QString id READ id CONSTANT)
    Q_PROPERTY(QString name READ name NOTIFY nameChanged)
    Q_PROPERTY(DroviMqttController *controller READ controller CONSTANT)

public:
    DroviMqttSession(const QString &id, const QString &name, const QVariantMap &entryExtra, QObject *parent);

    QString id() const { return _id; }
    QString name() const { return _name; }
    void setName(const QString &name);
    QVariantMap entryExtra() const { return _entryExtra; }

    DroviMqttController *controller() const { return _controller; }
    /// Takes `controller` as the session's (it becomes the session's child). Called once, right
    /// after construction.
    void setController(DroviMqttController *controller);

    /// True while the controller runs a connection or its import still decodes an image: the
    /// session must not be removed then.
    bool busy() const;

signals:
    void nameChanged();

private:
    const QString _id;
    QString _name;
    const QVariantMap _entryExtra;
    QPointer<DroviMqttController> _controller;
};
