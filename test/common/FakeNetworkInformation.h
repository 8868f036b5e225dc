#pragma once

// A stand-in for the platform's network information: publishes reachability the way
// QNetworkInformation does, set by the test (this machine has no reachability back end).

#include <QtCore/QObject>
#include <QtNetwork/QNetworkInformation>

class FakeNetworkInformation : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QNetworkInformation::Reachability reachability READ reachability NOTIFY reachabilityChanged)

public:
    QNetworkInformation::Reachability reachability() const { return _reachability; }
    void setReachability(QNetworkInformation::Reachability reachability)
    {
        _reachability = reachability;
        emit reachabilityChanged(reachability);
    }

signals:
    void reachabilityChanged(QNetworkInformation::Reachability reachability);

private:
    QNetworkInformation::Reachability _reachability = QNetworkInformation::Reachability::Online;
};
