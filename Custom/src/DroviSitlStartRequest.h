#pragma once

#include <QtCore/QString>
#include <QtCore/QVariantMap>

class QSettings;

/// One start of the simulator: the aircraft model, where and how the aircraft stand, and how
/// many. Checks itself, and is remembered in the settings as the next start's proposal.
struct DroviSitlStartRequest
{
    static constexpr int kMaximumAircraft = 16;
    static constexpr double kDefaultSpacing = 20.0;

    int model = 0;             ///< 0 quadrotor, 1 VTOL quadplane
    double latitude = 0.0;     ///< degrees
    double longitude = 0.0;    ///< degrees
    double altitude = 0.0;     ///< metres above mean sea level
    double heading = 0.0;      ///< degrees
    int count = 1;
    double spacing = kDefaultSpacing; ///< metres between neighbouring aircraft

    /// Empty when the model, position and heading are acceptable, else the operator's message.
    QString positionError() const;
    /// Empty when the count and spacing are acceptable, else the operator's message.
    QString fleetError() const;

    /// The last start's parameters stored under "DroviSITL/start", each missing key filled with
    /// its default; stored keys, known or not, keep their values.
    static QVariantMap lastStart(QSettings &settings);
    /// Stores this request as the last start. The first time a start is stored over an earlier
    /// one, that earlier value is kept once under "DroviSITL/startBeforeFleet" and never again.
    void remember(QSettings &settings) const;
};
