#pragma once

// The controller of the ArduPilot follow page: where the vehicle keeps itself relative to this
// station (angle as a compass heading, horizontal distance, height), kept in the "APMFollow"
// settings and turned into the vehicle's FOLL_OFS_X / FOLL_OFS_Y / FOLL_OFS_Z offsets; and the
// check that the vehicle's follow parameters are in the one arrangement the page supports.

#include "FactPanelController.h"

class Fact;
class SettingsFact;

MOX_DECLARE_LOGGING_CATEGORY(APMFollowComponentControllerLog)

class APMFollowComponentController : public FactPanelController
{
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("Fact.h")
    Q_PROPERTY(Fact *angle READ angle CONSTANT)
    Q_PROPERTY(Fact *distance READ distance CONSTANT)
    Q_PROPERTY(Fact *height READ height CONSTANT)
    Q_PROPERTY(bool roverFirmware READ roverFirmware CONSTANT)

public:
    static constexpr const char *settingsGroup = "APMFollow";
    static constexpr const char *metaDataFile = ":/json/APMFollowComponent.FactMetaData.json";

    explicit APMFollowComponentController(QObject *parent = nullptr);

    Fact *angle() const;
    Fact *distance() const;
    Fact *height() const;
    bool roverFirmware() const;

    /// The heading (degrees, 0 to 360) of a mathematical angle in radians, and back.
    static double headingFromRadians(double radians);
    static double radiansFromHeading(double heading);

    struct Offsets {
        double x = 0;
        double y = 0;
    };
    /// FOLL_OFS_X and FOLL_OFS_Y for a heading and distance (magnitudes below 0.0001 give 0).
    static Offsets offsetsFor(double heading, double distance);
    struct Placement {
        bool maintain = true; ///< all offsets 0: the vehicle keeps its current offsets
        double distance = 0;
        double angle = 0;
        double height = 0;
    };
    static Placement placementFor(double x, double y, double z);

    /// True when FOLL_SYSID is this station, FOLL_OFS_TYPE relative and (not on a rover)
    /// FOLL_ALT_TYPE relative with a supported FOLL_YAW_BEHAVE.
    Q_INVOKABLE bool validateSupportedParamSetup() const;
    /// Puts the follow parameters into the supported arrangement with the default placement.
    Q_INVOKABLE void setFollowMeParamDefaults();
    /// Writes FOLL_OFS_X / FOLL_OFS_Y from the angle and distance facts.
    Q_INVOKABLE void writeOffsets();
    /// Writes FOLL_OFS_Z from the height fact.
    Q_INVOKABLE void writeHeight();
    /// Sets the angle, distance and height facts from the vehicle's offsets; false when the
    /// vehicle is to maintain its current offsets.
    Q_INVOKABLE bool loadPlacement();

private:
    Fact *_parameter(const char *name) const;

    SettingsFact *_angle = nullptr;
    SettingsFact *_distance = nullptr;
    SettingsFact *_height = nullptr;
};
