/*
 * Checks a start request's ranges and keeps the last request in the settings as one map. The two
 * checks are independent and report through their returned text, while remember() does not call
 * them, so a caller has to check before storing. Reading fills gaps with defaults, and storing
 * builds on that same reading.
 */
#include "DroviSitlStartRequest.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QSettings>

#include <cmath>

namespace {

const QString kStartKey = QStringLiteral("DroviSITL/start");
const QString kStartBeforeFleetKey = QStringLiteral("DroviSITL/startBeforeFleet");

// The context is the controller's class name, so translations of these texts must be filed under
// that name.
QString translated(const char *text)
{
    return QCoreApplication::translate("DroviSitlController", text);
}

// Both ends are inclusive; NaN and infinities are rejected.
bool within(double value, double low, double high)
{
    return std::isfinite(value) && (value >= low) && (value <= high);
}

} // namespace

QString DroviSitlStartRequest::positionError() const
{
    // The heading range is half open: 0 and 359.9 pass, 360 is refused because it repeats 0.
    const bool valid = ((model == 0) || (model == 1)) && within(latitude, -90.0, 90.0) && within(longitude, -180.0, 180.0)
                       && within(altitude, -1000.0, 10000.0) && std::isfinite(heading) && (heading >= 0.0) && (heading < 360.0);
    return valid ? QString() : translated("Enter a valid model, position, AMSL altitude and heading.");
}

QString DroviSitlStartRequest::fleetError() const
{
    const bool valid = (count >= 1) && (count <= kMaximumAircraft) && within(spacing, 1.0, 1000.0);
    return valid ? QString() : translated("Choose 1–%1 aircraft and a spacing between 1 and 1000 m.").arg(kMaximumAircraft);
}

QVariantMap DroviSitlStartRequest::lastStart(QSettings &settings)
{
    // With nothing stored this is an empty map, and the loop below then supplies all the defaults.
    QVariantMap values = settings.value(kStartKey).toMap();
    const QVariantMap defaults = {
        {QStringLiteral("model"), 0},         {QStringLiteral("latitude"), 31.2304}, {QStringLiteral("longitude"), 121.4737},
        {QStringLiteral("altitude"), 15},     {QStringLiteral("heading"), 90},       {QStringLiteral("count"), 1},
        {QStringLiteral("spacing"), kDefaultSpacing},
    };
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it) {
        if (!values.contains(it.key())) {
            values.insert(it.key(), it.value());
        }
    }
    return values;
}

void DroviSitlStartRequest::remember(QSettings &settings) const
{
    // This copy has to be made before the new value is written below, or the earlier start would
    // be lost. The second test keeps later starts from overwriting the copy.
    if (settings.contains(kStartKey) && !settings.contains(kStartBeforeFleetKey)) {
        settings.setValue(kStartBeforeFleetKey, settings.value(kStartKey));
    }
    // Starting from the stored map rather than an empty one carries over keys that this code does
    // not know.
    QVariantMap values = lastStart(settings);
    values.insert(QStringLiteral("model"), model);
    values.insert(QStringLiteral("latitude"), latitude);
    values.insert(QStringLiteral("longitude"), longitude);
    values.insert(QStringLiteral("altitude"), altitude);
    values.insert(QStringLiteral("heading"), heading);
    values.insert(QStringLiteral("count"), count);
    values.insert(QStringLiteral("spacing"), spacing);
    settings.setValue(kStartKey, values);
}
