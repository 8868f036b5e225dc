/*
 * Keeps one connection's name and controller: a rename signals only on a real change, and busy()
 * reads the controller's state live, false when none is set or the QPointer has cleared itself.
 */
#include "DroviMqttSession.h"

DroviMqttSession::DroviMqttSession(const QString &id, const QString &name, const QVariantMap &entryExtra, QObject *parent)
    : QObject(parent)
    , _id(id)
    , _name(name)
    , _entryExtra(entryExtra)
{
}

void DroviMqttSession::setName(const QString &name)
{
    if (name != _name) {
        _name = name;
        emit nameChanged();
    }
}

void DroviMqttSession::setController(DroviMqttController *controller)
{
    _controller = controller;
    if (controller) {
        controller->setParent(this);
    }
}

bool DroviMqttSession::busy() const
{
    return _controller && (_controller->active() || _controller->importBusy());
}
