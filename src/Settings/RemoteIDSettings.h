/*
 * Declares the Remote ID settings group: facts exposed to QML plus two read-only flags derived
 * from them. The facts are constant objects that signal their own changes, while the flags have
 * notify signals because this class recomputes them. Private slots react to fact changes, adjust
 * dependent settings and refresh the flags. The enums give names to the raw numbers held in the
 * matching facts.
 */
#pragma once

#include <QtQml/qqmlregistration.h>

#include "MOXLoggingCategory.h"
#include "SettingsGroup.h"

// Pairs with the MOX_LOGGING_CATEGORY definition in RemoteIDSettings.cpp; the names must agree.
MOX_DECLARE_LOGGING_CATEGORY(RemoteIDSettingsLog)

class RemoteIDSettings : public SettingsGroup
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(Fact *operatorIDEU READ operatorIDEU CONSTANT)
    Q_PROPERTY(Fact *operatorIDFAA READ operatorIDFAA CONSTANT)
    Q_PROPERTY(Fact *operatorIDType READ operatorIDType CONSTANT)
    Q_PROPERTY(Fact *sendOperatorID READ sendOperatorID CONSTANT)
    Q_PROPERTY(Fact *selfIDFree READ selfIDFree CONSTANT)
    Q_PROPERTY(Fact *selfIDEmergency READ selfIDEmergency CONSTANT)
    Q_PROPERTY(Fact *selfIDExtended READ selfIDExtended CONSTANT)
    Q_PROPERTY(Fact *selfIDType READ selfIDType CONSTANT)
    Q_PROPERTY(Fact *sendSelfID READ sendSelfID CONSTANT)
    Q_PROPERTY(Fact *basicID READ basicID CONSTANT)
    Q_PROPERTY(Fact *basicIDType READ basicIDType CONSTANT)
    Q_PROPERTY(Fact *basicIDUaType READ basicIDUaType CONSTANT)
    Q_PROPERTY(Fact *sendBasicID READ sendBasicID CONSTANT)
    Q_PROPERTY(Fact *region READ region CONSTANT)
    Q_PROPERTY(Fact *locationType READ locationType CONSTANT)
    Q_PROPERTY(Fact *latitudeFixed READ latitudeFixed CONSTANT)
    Q_PROPERTY(Fact *longitudeFixed READ longitudeFixed CONSTANT)
    Q_PROPERTY(Fact *altitudeFixed READ altitudeFixed CONSTANT)
    Q_PROPERTY(Fact *classificationType READ classificationType CONSTANT)
    Q_PROPERTY(Fact *categoryEU READ categoryEU CONSTANT)
    Q_PROPERTY(Fact *classEU READ classEU CONSTANT)
    Q_PROPERTY(bool operatorIDValidForRegion READ operatorIDValidForRegion NOTIFY operatorIDValidForRegionChanged)
    Q_PROPERTY(bool basicIDValid READ basicIDValid NOTIFY basicIDValidChanged)

public:
    // The region fact's raw number is compared with these values, so renumbering them would change
    // what an already stored region means. A raw value that does not convert reads as 0, which is
    // FAA. The enums are scoped, so EU can also appear in ClassificationType.
    enum class RegionOperation {
        FAA = 0,
        EU = 1,
    };
    Q_ENUM(RegionOperation)

    enum class LocationType {
        // LIVE is written into the locationType fact as the number 1 when the region changes to
        // FAA, so its value has to match that setting's numbering.
        TAKEOFF = 0,
        LIVE = 1,
        FIXED = 2,
    };
    Q_ENUM(LocationType)

    enum class ClassificationType {
        UNDEFINED = 0,
        EU = 1,
    };
    Q_ENUM(ClassificationType)

    explicit RemoteIDSettings(QObject *parent = nullptr);

    // The operator id of the current region is not empty.
    bool operatorIDValidForRegion() const { return _operatorIDValidForRegion; }
    // The basic id is not empty.
    bool basicIDValid() const { return _basicIDValid; }

    // The EN 4709-002 check of an EU operator registration number: three upper-case letters, 12
    // base characters, one check character, an optional hyphen and 3 secret characters, with a
    // Luhn mod 36 checksum over base and secret.
    static bool _isEUOperatorIDValid(const QString &operatorID);

    // A full valid number assigned here does not read back unchanged: the change handler replaces
    // it with its first 16 characters. Code that needs the secret characters cannot get them from
    // this fact afterwards.
    SettingsFact *operatorIDEU();
    SettingsFact *operatorIDFAA();
    SettingsFact *operatorIDType();
    SettingsFact *sendOperatorID();
    SettingsFact *selfIDFree();
    SettingsFact *selfIDEmergency();
    SettingsFact *selfIDExtended();
    SettingsFact *selfIDType();
    SettingsFact *sendSelfID();
    SettingsFact *basicID();
    SettingsFact *basicIDType();
    SettingsFact *basicIDUaType();
    SettingsFact *sendBasicID();
    SettingsFact *region();
    SettingsFact *locationType();
    SettingsFact *latitudeFixed();
    SettingsFact *longitudeFixed();
    SettingsFact *altitudeFixed();
    SettingsFact *classificationType();
    SettingsFact *categoryEU();
    SettingsFact *classEU();

signals:
    // Both signals are emitted only when the flag actually flips, not on each edit of an ID, and
    // after the new value is in place, so a receiver can read the flag at once.
    void operatorIDValidForRegionChanged();
    void basicIDValidChanged();

private slots:
    // These are connected to the facts' rawValueChanged in the constructor. The first two end by
    // calling _updateOperatorIDValidForRegion(), so the flag reflects any change they have made
    // themselves.
    void _operatorIDEUChanged();
    void _regionChanged();
    void _updateOperatorIDValidForRegion();
    void _updateBasicIDValid();

private:
    void _migrateOldSettings();
    // Static because it is installed as a plain function on the fact's metadata, without an
    // instance to work on.
    static QString _validateEUOperatorID(const QVariant &cookedValue);

    // Caches of the last computed results, compared with the new result to decide whether to
    // signal. They are meaningful only after the constructor has run both update slots.
    bool _operatorIDValidForRegion = false;
    bool _basicIDValid = false;
    // True only while _operatorIDEUChanged() writes the shortened number back, to stop that write
    // from being handled as a new edit.
    bool _updatingOperatorIDEU = false;

    // Each pointer belongs to the accessor of the same name, which hands it to
    // _cachedSettingsFact(). They start as null, so other code should call the accessor and not
    // read the pointer.
    SettingsFact *_operatorIDEUFact = nullptr;
    SettingsFact *_operatorIDFAAFact = nullptr;
    SettingsFact *_operatorIDTypeFact = nullptr;
    SettingsFact *_sendOperatorIDFact = nullptr;
    SettingsFact *_selfIDFreeFact = nullptr;
    SettingsFact *_selfIDEmergencyFact = nullptr;
    SettingsFact *_selfIDExtendedFact = nullptr;
    SettingsFact *_selfIDTypeFact = nullptr;
    SettingsFact *_sendSelfIDFact = nullptr;
    SettingsFact *_basicIDFact = nullptr;
    SettingsFact *_basicIDTypeFact = nullptr;
    SettingsFact *_basicIDUaTypeFact = nullptr;
    SettingsFact *_sendBasicIDFact = nullptr;
    SettingsFact *_regionFact = nullptr;
    SettingsFact *_locationTypeFact = nullptr;
    SettingsFact *_latitudeFixedFact = nullptr;
    SettingsFact *_longitudeFixedFact = nullptr;
    SettingsFact *_altitudeFixedFact = nullptr;
    SettingsFact *_classificationTypeFact = nullptr;
    SettingsFact *_categoryEUFact = nullptr;
    SettingsFact *_classEUFact = nullptr;
};
