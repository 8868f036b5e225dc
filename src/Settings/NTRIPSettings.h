/*
 * Publishes the NTRIP settings to QML, along with two read-only properties that tell where the
 * password is kept. Those two can change while the program runs and so have a notify signal,
 * unlike the constant fact pointers. The helper objects for the password are created on demand by
 * its accessor.
 */
#pragma once

#include <QtQml/qqmlregistration.h>

#include "SettingsGroup.h"

// Forward declarations are enough for the pointers below and keep the secret store headers out of
// the files that include this one.
class SecretSettingKeeper;
class SecretStore;
class FallbackSecretStore;
class OwnerOnlyFileSecretStore;

class NTRIPSettings : public SettingsGroup
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(Fact *ntripServerConnectEnabled READ ntripServerConnectEnabled CONSTANT)
    Q_PROPERTY(Fact *ntripServerHostAddress READ ntripServerHostAddress CONSTANT)
    Q_PROPERTY(Fact *ntripServerPort READ ntripServerPort CONSTANT)
    Q_PROPERTY(Fact *ntripUsername READ ntripUsername CONSTANT)
    Q_PROPERTY(Fact *ntripPassword READ ntripPassword CONSTANT)
    Q_PROPERTY(Fact *ntripMountpoint READ ntripMountpoint CONSTANT)
    Q_PROPERTY(Fact *ntripWhitelist READ ntripWhitelist CONSTANT)
    Q_PROPERTY(Fact *ntripUseTls READ ntripUseTls CONSTANT)
    Q_PROPERTY(Fact *ntripAllowSelfSignedCerts READ ntripAllowSelfSignedCerts CONSTANT)
    Q_PROPERTY(Fact *ntripPinnedCertificate READ ntripPinnedCertificate CONSTANT)
    Q_PROPERTY(Fact *ntripGgaPositionSource READ ntripGgaPositionSource CONSTANT)
    Q_PROPERTY(Fact *ntripGgaIntervalSec READ ntripGgaIntervalSec CONSTANT)
    /// The password cannot be kept beyond this session (no keyring service runs).
    Q_PROPERTY(bool passwordSessionOnly READ passwordSessionOnly NOTIFY passwordSessionOnlyChanged)
    /// The owner-only file that holds the password while no keyring service runs; empty otherwise.
    Q_PROPERTY(QString passwordFile READ passwordFile NOTIFY passwordSessionOnlyChanged)

public:
    explicit NTRIPSettings(QObject *parent = nullptr);

    SettingsFact *ntripServerConnectEnabled();
    SettingsFact *ntripServerHostAddress();
    SettingsFact *ntripServerPort();
    SettingsFact *ntripUsername();
    // More than a plain getter: the first call also sets up the storage for the password.
    SettingsFact *ntripPassword();
    SettingsFact *ntripMountpoint();
    SettingsFact *ntripWhitelist();
    SettingsFact *ntripUseTls();
    SettingsFact *ntripAllowSelfSignedCerts();
    SettingsFact *ntripPinnedCertificate();
    SettingsFact *ntripGgaPositionSource();
    SettingsFact *ntripGgaIntervalSec();

    // Not const, as is passwordFile(), because a first call may create the password fact and its
    // keeper.
    bool passwordSessionOnly();
    QString passwordFile();
    /// Keeps the password in the keyring (or, without one, an owner-only file) instead of the
    /// settings file.
    SecretSettingKeeper *passwordKeeper();

signals:
    // Serves both properties, since the file path depends on the session-only state as well as on
    // the store in use.
    void passwordSessionOnlyChanged();

private:
    // Null until the password fact is first requested. It has this object as parent, so it must
    // not be deleted separately.
    SecretSettingKeeper *_passwordKeeper = nullptr;
    FallbackSecretStore *_passwordStore = nullptr;
    // Set together with the store, and handed out only under the conditions in passwordFile().
    QString _passwordFilePath;
    SettingsFact *_ntripServerConnectEnabledFact = nullptr;
    // Null here tells the accessor that the host validator still has to be installed.
    SettingsFact *_ntripServerHostAddressFact = nullptr;
    SettingsFact *_ntripServerPortFact = nullptr;
    SettingsFact *_ntripUsernameFact = nullptr;
    // Null here tells ntripPassword() that this is the first request, which is when the keeper is
    // built. Do not fill it elsewhere.
    SettingsFact *_ntripPasswordFact = nullptr;
    SettingsFact *_ntripMountpointFact = nullptr;
    SettingsFact *_ntripWhitelistFact = nullptr;
    SettingsFact *_ntripUseTlsFact = nullptr;
    SettingsFact *_ntripAllowSelfSignedCertsFact = nullptr;
    SettingsFact *_ntripPinnedCertificateFact = nullptr;
    SettingsFact *_ntripGgaPositionSourceFact = nullptr;
    SettingsFact *_ntripGgaIntervalSecFact = nullptr;
};
