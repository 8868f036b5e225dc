#include "DroviMqttSession.h"

#include "DroviMqttImport.h"

DroviMqttSession::DroviMqttSession(const QString &id, const QString &name, const QVariantMap &entryExtra, QObject *parent)
    : QObject(parent)
    , _id(id)
    , _name(name)
    , _entryExtra(entryExtra)
    , _import(new DroviMqttImport(this))
{
}

void DroviMqttSession::setName(const QString &name)
{
    if (name != _name) {
        _name = name;
        emit nameChanged();
    }
}

void DroviMqttSession::setController(QObject *controller)
{
    _controller = controller;
    if (controller) {
        controller->setParent(this);
    }
    _import->watchController(controller);
}

bool DroviMqttSession::busy() const
{
    return _import->importBusy() || _import->controllerActive();
}
