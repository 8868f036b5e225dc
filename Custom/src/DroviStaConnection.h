#pragma once

#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>

/// Connects the station to one reruzaraz radio in station (STA) mode: a UDP listener on the
/// auto-connect listening port that sends to the radio's address on the radio's port. A radio
/// whose link already runs is not connected twice, and a port held by another link is reported.
/// The STA panel of the reruzaraz settings page creates one. GUI thread only.
class DroviStaConnection : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int localPort READ localPort CONSTANT)
    Q_PROPERTY(int radioPort READ radioPort CONSTANT)

public:
    explicit DroviStaConnection(QObject *parent = nullptr);

    /// The station's listening port and the radio's port: the defaults (not the current values)
    /// of the auto-connect settings.
    int localPort() const;
    int radioPort() const;

    /// Finds or creates the radio's configuration and connects it; the status text to show.
    Q_INVOKABLE QString connectRadio(const QString &address);
};
