/*
 * Keeps the Remote ID settings consistent with one another and checks EU operator numbers. The
 * constructor first migrates old keys, then installs the validator and connects change handlers,
 * and finally computes two validity flags that later changes keep up to date. An edited EU number
 * passes through the validator as typed text; once it is stored, the change handler cuts a full
 * valid number down to its public part. Changing the region also adjusts other settings and
 * selects which operator ID the region flag looks at.
 */
#include "RemoteIDSettings.h"

#include "SettingsManager.h"

#include <QtCore/QSettings>

MOX_LOGGING_CATEGORY(RemoteIDSettingsLog, "Settings.RemoteIDSettings")

RemoteIDSettings::RemoteIDSettings(QObject *parent)
    : SettingsGroup(QStringLiteral("RemoteID"), QStringLiteral("RemoteID"), parent)
{
    // Runs before the connections below, so values written by the migration do not trigger this
    // class's handlers. The two update calls at the end of the constructor make up for that.
    _migrateOldSettings();

    operatorIDEU()->metaData()->setCustomCookedValidator(&RemoteIDSettings::_validateEUOperatorID);

    connect(operatorIDEU(), &Fact::rawValueChanged, this, &RemoteIDSettings::_operatorIDEUChanged);
    connect(operatorIDFAA(), &Fact::rawValueChanged, this, &RemoteIDSettings::_updateOperatorIDValidForRegion);
    connect(region(), &Fact::rawValueChanged, this, &RemoteIDSettings::_regionChanged);
    connect(basicID(), &Fact::rawValueChanged, this, &RemoteIDSettings::_updateBasicIDValid);
    connect(basicIDType(), &Fact::rawValueChanged, this, &RemoteIDSettings::_updateBasicIDValid);
    connect(basicIDUaType(), &Fact::rawValueChanged, this, &RemoteIDSettings::_updateBasicIDValid);

    // The flags start as false and no handler has run yet, so values loaded from the store or just
    // migrated would go unnoticed without these calls.
    _updateOperatorIDValidForRegion();
    _updateBasicIDValid();
}

// Splits the single old operator ID into the EU or the FAA setting, depending on an old validity
// flag. Removing the old keys makes this a one-time step: if operatorID stayed, each start would
// overwrite newer edits with it.
void RemoteIDSettings::_migrateOldSettings()
{
    QSettings settings;
    settings.beginGroup(_settingsGroup);
    if (settings.contains(QStringLiteral("operatorID"))) {
        const QString operatorID = settings.value(QStringLiteral("operatorID")).toString();
        // The more specific flag wins; operatorIDValid counts only when operatorIDEUValid is
        // absent, and with neither present the ID goes to the FAA setting. For example,
        // operatorIDValid=true alone selects the EU setting.
        const bool euFlag = settings.value(QStringLiteral("operatorIDEUValid"), settings.value(QStringLiteral("operatorIDValid"), false)).toBool();
        if (!operatorID.isEmpty()) {
            if (euFlag) {
                // The change handler that normally cuts the number is not connected yet, so the
                // cut to 16 characters (3 country, 12 base, 1 check) has to happen here.
                operatorIDEU()->setRawValue(operatorID.left(16));
            } else {
                operatorIDFAA()->setRawValue(operatorID);
            }
        }
        settings.remove(QStringLiteral("operatorID"));
    }
    // Must come after the flags are read above. These keys and operatorID are deleted from the
    // group whenever it is constructed, so none of the three names can be reused for a new
    // setting.
    settings.remove(QStringLiteral("operatorIDValid"));
    settings.remove(QStringLiteral("operatorIDEUValid"));
    settings.endGroup();
}

// Returns an empty string to accept the text and an error message to reject it. The function is
// static, so it reaches the current value through the SettingsManager singleton and skips that
// comparison when no manager or group exists.
QString RemoteIDSettings::_validateEUOperatorID(const QVariant &cookedValue)
{
    const QString text = cookedValue.toString();
    // Empty text is accepted so that the ID can be cleared.
    if (text.isEmpty()) {
        return QString();
    }
    SettingsManager *manager = SettingsManager::instance();
    RemoteIDSettings *group = manager ? manager->remoteIDSettings() : nullptr;
    // The stored value is normally just the 16-character public part, which would fail the length
    // check below. Accepting text equal to it lets an unchanged field be confirmed again.
    if (group && text == group->operatorIDEU()->rawValue().toString()) {
        return QString();
    }
    if (_isEUOperatorIDValid(text)) {
        return QString();
    }
    return tr("Invalid Operator ID. Enter the full 19 or 20 character ID including the 3 secret characters.");
}

void RemoteIDSettings::_operatorIDEUChanged()
{
    // Storing the shortened text changes the fact again and re-enters this handler. The nested
    // call stops here, and the outer one updates the validity flag once, from the final text.
    if (_updatingOperatorIDEU) {
        return;
    }
    const QString text = operatorIDEU()->rawValue().toString();
    // The checksum covers the secret characters, so the check must run on the full text before the
    // cut; the 16 characters that remain can no longer be verified.
    if (text.length() > 16 && _isEUOperatorIDValid(text)) {
        // Only the public part is kept: the 3 secret characters never stay in the store.
        _updatingOperatorIDEU = true;
        operatorIDEU()->setRawValue(text.left(16));
        _updatingOperatorIDEU = false;
    }
    _updateOperatorIDValidForRegion();
}

// Applies the defaults of a newly chosen region: EU turns on sending of the operator ID, FAA
// selects the live location. This happens on a change only, not for the region loaded at start,
// and this class does not enforce the values afterwards.
void RemoteIDSettings::_regionChanged()
{
    const uint regionValue = region()->rawValue().toUInt();
    if (regionValue == static_cast<uint>(RegionOperation::EU)) {
        sendOperatorID()->setRawValue(true);
    } else if (regionValue == static_cast<uint>(RegionOperation::FAA)) {
        locationType()->setRawValue(static_cast<uint>(LocationType::LIVE));
    }
    _updateOperatorIDValidForRegion();
}

void RemoteIDSettings::_updateOperatorIDValidForRegion()
{
    // Every region value other than EU falls back to the FAA ID, including one that does not
    // convert to a number.
    Fact *idFact = region()->rawValue().toUInt() == static_cast<uint>(RegionOperation::EU) ? static_cast<Fact *>(operatorIDEU())
                                                                                           : static_cast<Fact *>(operatorIDFAA());
    const bool valid = !idFact->rawValue().toString().isEmpty();
    // Notifying only when the flag flips spares QML bindings an update on each edit of the text.
    if (valid != _operatorIDValidForRegion) {
        _operatorIDValidForRegion = valid;
        emit operatorIDValidForRegionChanged();
    }
}

void RemoteIDSettings::_updateBasicIDValid()
{
    const bool valid = !basicID()->rawValue().toString().isEmpty();
    if (valid != _basicIDValid) {
        _basicIDValid = valid;
        emit basicIDValidChanged();
    }
}

// Checks run from shape to content to checksum, and each stage relies on the one before: the
// length test makes the fixed indexes valid, and the alphabet test makes every later lookup
// succeed. The log messages give the reason but leave out the ID, since it contains the secret
// characters.
bool RemoteIDSettings::_isEUOperatorIDValid(const QString &operatorID)
{
    static const QString alphabet = QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyz");
    const bool hasDash = operatorID.contains(QLatin1Char('-'));

    // Two shapes pass: 20 characters with a hyphen at index 16, or 19 characters without any
    // hyphen.
    if (operatorID.length() == 20 && hasDash) {
        if (operatorID.at(16) != QLatin1Char('-')) {
            qCDebug(RemoteIDSettingsLog) << "OperatorID dash separator not at expected position";
            return false;
        }
    } else if (operatorID.length() != 19 || hasDash) {
        qCDebug(RemoteIDSettingsLog) << "OperatorID format mismatch: expected 20 chars with dash or 19 chars without";
        return false;
    }

    for (int i = 0; i < 3; i++) {
        const QChar c = operatorID.at(i);
        if (c < QLatin1Char('A') || c > QLatin1Char('Z')) {
            qCDebug(RemoteIDSettingsLog) << "OperatorID country code must be 3 uppercase ASCII letters";
            return false;
        }
    }

    // Indexes 0-2 hold the country, 3-14 the base and 15 the check character. The secret is at
    // 17-19 after a hyphen, otherwise at 16-18.
    const QString base = operatorID.mid(3, 12);
    const QChar check = operatorID.at(15);
    const QString secret = hasDash ? operatorID.mid(17, 3) : operatorID.mid(16, 3);

    const QString checked = base + secret;
    const QString allCharacters = checked + check;
    // This also rejects a second hyphen, which the length test lets through, and upper-case
    // letters after the country code.
    for (const QChar c : allCharacters) {
        if (!alphabet.contains(c)) {
            qCDebug(RemoteIDSettingsLog) << "OperatorID contains characters outside [0-9a-z]";
            return false;
        }
    }

    // Works from the rightmost secret character leftwards with factors 2, 1, 2 and so on, adding
    // the two base-36 digits of each product. For 'z' (35) with factor 2 the product is 70, which
    // adds 70/36 + 70%36 = 1 + 34 = 35. The country code takes no part.
    int sum = 0;
    int factor = 2;
    for (qsizetype i = checked.length() - 1; i >= 0; i--) {
        const int product = static_cast<int>(alphabet.indexOf(checked.at(i))) * factor;
        sum += product / 36 + product % 36;
        factor = (factor == 2) ? 1 : 2;
    }
    // The check character brings the sum up to a multiple of 36. With base 000000000000 and secret
    // 00z the sum is 35, so '1' is expected. The outer modulo maps 36 to 0 when the sum is already
    // a multiple; index 36 would lie past the alphabet.
    const QChar expected = alphabet.at((36 - sum % 36) % 36);
    const bool valid = check == expected;
    qCDebug(RemoteIDSettingsLog) << "Operator ID checksum" << (valid ? "valid" : "invalid");
    return valid;
}

// This accessor and those below differ only in the member pointer and the setting name they pass
// on, so the two must be kept as a matching pair.
SettingsFact *RemoteIDSettings::operatorIDEU()
{
    return _cachedSettingsFact(_operatorIDEUFact, QStringLiteral("operatorIDEU"));
}

SettingsFact *RemoteIDSettings::operatorIDFAA()
{
    return _cachedSettingsFact(_operatorIDFAAFact, QStringLiteral("operatorIDFAA"));
}

SettingsFact *RemoteIDSettings::operatorIDType()
{
    return _cachedSettingsFact(_operatorIDTypeFact, QStringLiteral("operatorIDType"));
}

// Set to true by _regionChanged() when the region becomes EU.
SettingsFact *RemoteIDSettings::sendOperatorID()
{
    return _cachedSettingsFact(_sendOperatorIDFact, QStringLiteral("sendOperatorID"));
}

SettingsFact *RemoteIDSettings::selfIDFree()
{
    return _cachedSettingsFact(_selfIDFreeFact, QStringLiteral("selfIDFree"));
}

SettingsFact *RemoteIDSettings::selfIDEmergency()
{
    return _cachedSettingsFact(_selfIDEmergencyFact, QStringLiteral("selfIDEmergency"));
}

SettingsFact *RemoteIDSettings::selfIDExtended()
{
    return _cachedSettingsFact(_selfIDExtendedFact, QStringLiteral("selfIDExtended"));
}

SettingsFact *RemoteIDSettings::selfIDType()
{
    return _cachedSettingsFact(_selfIDTypeFact, QStringLiteral("selfIDType"));
}

SettingsFact *RemoteIDSettings::sendSelfID()
{
    return _cachedSettingsFact(_sendSelfIDFact, QStringLiteral("sendSelfID"));
}

SettingsFact *RemoteIDSettings::basicID()
{
    return _cachedSettingsFact(_basicIDFact, QStringLiteral("basicID"));
}

SettingsFact *RemoteIDSettings::basicIDType()
{
    return _cachedSettingsFact(_basicIDTypeFact, QStringLiteral("basicIDType"));
}

SettingsFact *RemoteIDSettings::basicIDUaType()
{
    return _cachedSettingsFact(_basicIDUaTypeFact, QStringLiteral("basicIDUaType"));
}

SettingsFact *RemoteIDSettings::sendBasicID()
{
    return _cachedSettingsFact(_sendBasicIDFact, QStringLiteral("sendBasicID"));
}

SettingsFact *RemoteIDSettings::region()
{
    return _cachedSettingsFact(_regionFact, QStringLiteral("region"));
}

// Overwritten with LIVE by _regionChanged() when the region becomes FAA.
SettingsFact *RemoteIDSettings::locationType()
{
    return _cachedSettingsFact(_locationTypeFact, QStringLiteral("locationType"));
}

SettingsFact *RemoteIDSettings::latitudeFixed()
{
    return _cachedSettingsFact(_latitudeFixedFact, QStringLiteral("latitudeFixed"));
}

SettingsFact *RemoteIDSettings::longitudeFixed()
{
    return _cachedSettingsFact(_longitudeFixedFact, QStringLiteral("longitudeFixed"));
}

SettingsFact *RemoteIDSettings::altitudeFixed()
{
    return _cachedSettingsFact(_altitudeFixedFact, QStringLiteral("altitudeFixed"));
}

SettingsFact *RemoteIDSettings::classificationType()
{
    return _cachedSettingsFact(_classificationTypeFact, QStringLiteral("classificationType"));
}

SettingsFact *RemoteIDSettings::categoryEU()
{
    return _cachedSettingsFact(_categoryEUFact, QStringLiteral("categoryEU"));
}

SettingsFact *RemoteIDSettings::classEU()
{
    return _cachedSettingsFact(_classEUFact, QStringLiteral("classEU"));
}
