/*
 * Hands out the NTRIP connection settings and keeps the password apart from the others. The first
 * request for the password fact also builds a secret store and a keeper that ties the fact to that
 * store. The methods that report on password storage go through the same path first, so they work
 * in whatever order they are called. Changes in the store and in the keeper both reach QML through
 * one signal.
 */
#include "NTRIPSettings.h"
#include "HostAddressValidation.h"
#include "SecretSettingKeeper.h"
#include "SecretStore.h"
#include "FallbackSecretStore.h"
#include "OwnerOnlyFileSecretStore.h"

NTRIPSettings::NTRIPSettings(QObject *parent)
    : SettingsGroup(QStringLiteral("NTRIP"), QStringLiteral("NTRIP"), parent)
{
}

SettingsFact *NTRIPSettings::ntripServerConnectEnabled()
{
    return _cachedSettingsFact(_ntripServerConnectEnabledFact, QStringLiteral("ntripServerConnectEnabled"));
}

SettingsFact *NTRIPSettings::ntripServerHostAddress()
{
    const bool created = _ntripServerHostAddressFact == nullptr;
    SettingsFact *fact = _cachedSettingsFact(_ntripServerHostAddressFact, QStringLiteral("ntripServerHostAddress"));
    if (created && fact) {
        // Only the host is checked here, because the port has a fact of its own.
        fact->metaData()->setCustomCookedValidator(&HostAddressValidation::validateHost);
    }
    return fact;
}

SettingsFact *NTRIPSettings::ntripServerPort()
{
    return _cachedSettingsFact(_ntripServerPortFact, QStringLiteral("ntripServerPort"));
}

SettingsFact *NTRIPSettings::ntripUsername()
{
    return _cachedSettingsFact(_ntripUsernameFact, QStringLiteral("ntripUsername"));
}

SettingsFact *NTRIPSettings::ntripPassword()
{
    const bool created = _ntripPasswordFact == nullptr;
    SettingsFact *fact = _cachedSettingsFact(_ntripPasswordFact, QStringLiteral("ntripPassword"));
    // The store and keeper are built together with the fact, and just once. If no fact comes back,
    // they stay null, which the methods below allow for.
    if (created && fact && !_passwordKeeper) {
        _passwordFilePath = OwnerOnlyFileSecretStore::defaultPath();
        // The keyring store is tried first and the file store takes over when it cannot be used.
        // This object is the parent of the combined store.
        _passwordStore = new FallbackSecretStore(new KeychainSecretStore, new OwnerOnlyFileSecretStore(_passwordFilePath), this);
        // Connected before the keeper exists, so a switch to the fallback while the keeper is
        // being built is reported too.
        connect(_passwordStore, &FallbackSecretStore::usingFallbackChanged, this, &NTRIPSettings::passwordSessionOnlyChanged);
        _passwordKeeper = new SecretSettingKeeper(fact, _passwordStore, this);
        connect(_passwordKeeper, &SecretSettingKeeper::sessionOnlyChanged, this, &NTRIPSettings::passwordSessionOnlyChanged);
    }
    return fact;
}

SecretSettingKeeper *NTRIPSettings::passwordKeeper()
{
    // Called for its side effect: it creates the keeper on first use. The returned fact is not
    // needed.
    ntripPassword();
    return _passwordKeeper;
}

bool NTRIPSettings::passwordSessionOnly()
{
    SecretSettingKeeper *keeper = passwordKeeper();
    return keeper && keeper->sessionOnly();
}

QString NTRIPSettings::passwordFile()
{
    passwordKeeper();
    // The path is given only while the file really holds the password. With the keyring in use, or
    // with a password kept for this session only, the result is empty.
    return (_passwordStore && _passwordStore->usingFallback() && !passwordSessionOnly()) ? _passwordFilePath : QString();
}

SettingsFact *NTRIPSettings::ntripMountpoint()
{
    return _cachedSettingsFact(_ntripMountpointFact, QStringLiteral("ntripMountpoint"));
}

SettingsFact *NTRIPSettings::ntripWhitelist()
{
    return _cachedSettingsFact(_ntripWhitelistFact, QStringLiteral("ntripWhitelist"));
}

SettingsFact *NTRIPSettings::ntripUseTls()
{
    return _cachedSettingsFact(_ntripUseTlsFact, QStringLiteral("ntripUseTls"));
}

SettingsFact *NTRIPSettings::ntripAllowSelfSignedCerts()
{
    return _cachedSettingsFact(_ntripAllowSelfSignedCertsFact, QStringLiteral("ntripAllowSelfSignedCerts"));
}

SettingsFact *NTRIPSettings::ntripPinnedCertificate()
{
    return _cachedSettingsFact(_ntripPinnedCertificateFact, QStringLiteral("ntripPinnedCertificate"));
}

SettingsFact *NTRIPSettings::ntripGgaPositionSource()
{
    return _cachedSettingsFact(_ntripGgaPositionSourceFact, QStringLiteral("ntripGgaPositionSource"));
}

SettingsFact *NTRIPSettings::ntripGgaIntervalSec()
{
    return _cachedSettingsFact(_ntripGgaIntervalSecFact, QStringLiteral("ntripGgaIntervalSec"));
}
