/*
 * Posts the Granted answer to the context's event loop, so the callback never runs inside request
 * itself.
 */
#include "LocationPermission.h"

#include <QtCore/QMetaObject>
#include <QtCore/QObject>

void GrantedLocationPermission::request(QObject *context, std::function<void(Status)> answer)
{
    if (!context || !answer) {
        return;
    }
    QMetaObject::invokeMethod(context, [answer = std::move(answer)]() { answer(Status::Granted); }, Qt::QueuedConnection);
}
