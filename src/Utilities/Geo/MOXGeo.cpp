/*
 * Wraps GeographicLib's WGS84 solvers in Qt types and adds text parsing and formatting for angles
 * and grid references. The detail namespace holds what the public functions share: the local frame
 * behind both NED directions, and the projection that the UTM and MGRS conversions start from.
 * MGRS text is read back through convertUTMToGeo. The grid conversions catch GeographicLib's
 * exceptions, log them and report failure by return value; the local-frame and geodesic functions
 * have no such handler. Apart from the logging category and two constant patterns, nothing
 * persists between calls.
 */
#include "MOXGeo.h"

#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/GeodesicLine.hpp>
#include <GeographicLib/LocalCartesian.hpp>
#include <GeographicLib/MGRS.hpp>
#include <GeographicLib/UTMUPS.hpp>

#include <QtCore/QLocale>
#include <QtCore/QtMath>
#include <QtCore/QRegularExpression>

#include <algorithm>
#include <cmath>

MOX_LOGGING_CATEGORY(MOXGeoLog, "Utilities.MOXGeo")

namespace MOXGeoConversionDetail {

// A QGeoCoordinate without altitude reports NaN, which would otherwise spread through the frame
// arithmetic into the results.
double altitudeOrZero(double altitude)
{
    return std::isnan(altitude) ? 0.0 : altitude;
}

/// The local tangent frame at `origin` (a missing altitude counts as 0).
GeographicLib::LocalCartesian localFrame(const QGeoCoordinate &origin)
{
    return GeographicLib::LocalCartesian(origin.latitude(), origin.longitude(), altitudeOrZero(origin.altitude()),
                                         GeographicLib::Geocentric::WGS84());
}

// Grid position as UTMUPS::Forward fills it: zone 0 means UPS, 1 to 60 UTM, and northp selects the
// northern hemisphere. x is the easting and y the northing, in metres.
struct UtmPosition {
    int zone = 0;
    bool northp = false;
    double x = 0.0;
    double y = 0.0;
};

/// The UTM/UPS position of `coord`; false (logged for `caller`) where no zone covers it.
/// GeographicLib errors are thrown to the caller.
bool utmForward(const QGeoCoordinate &coord, UtmPosition &position, const char *caller)
{
    GeographicLib::UTMUPS::Forward(coord.latitude(), coord.longitude(), position.zone, position.northp, position.x, position.y);
    // UPS is zone 0, which equals MINZONE, so polar positions pass. Only the negative codes stop
    // here, as a NaN latitude produces.
    if (position.zone < GeographicLib::UTMUPS::MINZONE) {
        qCDebug(MOXGeoLog) << qPrintable(QStringLiteral("%1: no UTM/UPS zone for").arg(QLatin1String(caller))) << coord;
        return false;
    }
    return true;
}

/// Ground metres per degree: the longest degree of latitude (at the poles) bounds a degree of
/// longitude at the equator from above as well; the shortest (at the equator) bounds a degree of
/// latitude from below.
constexpr double longestDegreeMetres = 111694.0;
// The two shortest lengths turn degrees into metres for mgrsUnchangedWithin, whose result is a
// promise: a longer value could overstate how far the position may move.
constexpr double shortestLatitudeDegreeMetres = 110574.0;
constexpr double shortestEquatorialDegreeMetres = 111319.0;
/// The largest UTM scale (the widest zones, at their edges) with a wide allowance: a move on the
/// ground moves the grid position by at most this factor more.
constexpr double largestGridScale = 1.01;

/// How far the position may move on the ground without leaving the 1 m square its reference
/// names, its latitude band (every 8°, and 84°) or its zone (zone edges, the Norway and Svalbard
/// ones included, lie on multiples of 3° of longitude, between band edges). 0 in the polar
/// (UPS) regions.
double mgrsUnchangedWithin(const QGeoCoordinate &coord, const UtmPosition &position)
{
    const double latitude = coord.latitude();
    if ((position.zone == GeographicLib::UTMUPS::UPS) || (latitude >= 84.0) || (latitude < -80.0)) {
        return 0.0;
    }
    // Distance to the nearest multiple of step, on either side. floor keeps this right for
    // negative values: -3 with step 8 gives within = 5 and a result of 3.
    const auto toEdge = [](double value, double step) {
        const double within = value - std::floor(value / step) * step;
        return std::min(within, step - within);
    };
    // Grid metres are divided by the scale to get a lower bound on the ground: 0.30 m from a
    // square's edge counts as 0.297 m. As no point is over 0.5 m from an edge, this term never
    // exceeds about 0.495 m.
    const double squareEdge = std::min(toEdge(position.x, 1.0), toEdge(position.y, 1.0)) / largestGridScale;
    // At latitude 47.4 the nearest multiple of 8 is 48, so 0.6° gives about 66 km. The 84.0 -
    // latitude term covers the top band, which ends at a latitude that is no multiple of 8.
    const double bandEdge = std::min(toEdge(latitude, 8.0), 84.0 - latitude) * shortestLatitudeDegreeMetres;
    // The parallel shortens towards the pole: its length a band edge's distance further on.
    const double poleward = std::min(90.0, std::abs(latitude) + bandEdge / shortestLatitudeDegreeMetres);
    // At longitude 8.5 and latitude 47.4 the edge at 9° is 0.5° away; with the cosine taken at 48°
    // that is about 37 km.
    const double zoneEdge = toEdge(coord.longitude(), 3.0) * shortestEquatorialDegreeMetres * std::cos(qDegreesToRadians(poleward));
    return std::max(0.0, std::min({squareEdge, bandEdge, zoneEdge}));
}

} // namespace MOXGeoConversionDetail

namespace MOXGeo {

// Errs on the large side so that it can be compared with the distance from convertGeoToMGRS: while
// this bound stays below that distance, the reference text is still valid.
double groundDistanceUpperBound(const QGeoCoordinate &from, const QGeoCoordinate &to)
{
    using MOXGeoConversionDetail::longestDegreeMetres;
    const double north = std::abs(to.latitude() - from.latitude()) * longestDegreeMetres;
    double longitudeStep = std::abs(to.longitude() - from.longitude());
    // Takes the short way across the antimeridian: 179.9 to -179.9 differs by 359.8, which becomes
    // 0.2.
    if (longitudeStep > 180.0) {
        longitudeStep = 360.0 - longitudeStep;
    }
    // The widest parallel between the two: nearest the equator (the equator itself when they
    // lie on both sides of it).
    const bool straddles = (from.latitude() < 0.0) != (to.latitude() < 0.0);
    const double nearestEquator = straddles ? 0.0 : std::min(std::abs(from.latitude()), std::abs(to.latitude()));
    const double east = longitudeStep * longestDegreeMetres * std::cos(qDegreesToRadians(nearestEquator));
    // The straight line on the local plane, with room for the curvature over a few kilometres.
    constexpr double curvatureAllowance = 1.001;
    // From 47° N, a step of 0.01° both north and east gives about 1117 m and 762 m, hence a bound
    // of about 1353 m.
    return std::hypot(north, east) * curvatureAllowance;
}

void convertGeoToNed(const QGeoCoordinate &coord, const QGeoCoordinate &origin, double &x, double &y, double &z)
{
    // Gives exact zeros instead of the rounding residue of a trip through the frame. Altitude
    // takes part in the comparison, so a point directly above the origin goes on to the full
    // conversion.
    if (coord == origin) {
        x = y = z = 0.0;
        return;
    }

    const GeographicLib::LocalCartesian ltp = MOXGeoConversionDetail::localFrame(origin);
    double east = 0.0;
    double north = 0.0;
    double up = 0.0;
    ltp.Forward(coord.latitude(), coord.longitude(), MOXGeoConversionDetail::altitudeOrZero(coord.altitude()), east, north, up);
    // The frame delivers east, north, up; NED swaps the first two and negates the third.
    // convertNedToGeo undoes exactly this order.
    x = north;
    y = east;
    z = -up;
}

void convertNedToGeo(double x, double y, double z, const QGeoCoordinate &origin, QGeoCoordinate &coord)
{
    // The frame takes its values from the origin before coord is written, so one object may serve
    // as both.
    const GeographicLib::LocalCartesian ltp = MOXGeoConversionDetail::localFrame(origin);
    double lat = 0.0;
    double lon = 0.0;
    double alt = 0.0;
    ltp.Reverse(y, x, -z, lat, lon, alt);
    coord.setLatitude(lat);
    coord.setLongitude(lon);
    coord.setAltitude(alt);
}

QVector3D convertGeoToEnu(const QGeoCoordinate &coord, const QGeoCoordinate &origin)
{
    // Does not use localFrame, which would turn a missing origin altitude into 0 and hide it from
    // the caller.
    const GeographicLib::LocalCartesian ltp(origin.latitude(), origin.longitude(), origin.altitude(),
                                            GeographicLib::Geocentric::WGS84());
    double east = 0.0;
    double north = 0.0;
    double up = 0.0;
    ltp.Forward(coord.latitude(), coord.longitude(), coord.altitude(), east, north, up);
    // Narrowing to float costs resolution with distance: 20 km from the origin, neighbouring
    // values are about 2 mm apart.
    return QVector3D(static_cast<float>(east), static_cast<float>(north), static_cast<float>(up));
}

int convertGeoToUTM(const QGeoCoordinate &coord, double &easting, double &northing)
{
    try {
        // Projects into a local first, so that neither an exception nor an uncovered position
        // alters the caller's easting and northing.
        MOXGeoConversionDetail::UtmPosition position;
        if (!MOXGeoConversionDetail::utmForward(coord, position, "convertGeoToUTM")) {
            return 0;
        }
        easting = position.x;
        northing = position.y;
        return position.zone;
    } catch (const GeographicLib::GeographicErr &e) {
        qCDebug(MOXGeoLog) << e.what();
        return 0;
    }
}

bool convertUTMToGeo(double easting, double northing, int zone, bool southhemi, QGeoCoordinate &coord)
{
    try {
        double lat = 0.0;
        double lon = 0.0;
        // GeographicLib takes a northern-hemisphere flag, the opposite of southhemi. It throws
        // before coord is touched.
        GeographicLib::UTMUPS::Reverse(zone, !southhemi, easting, northing, lat, lon);
        coord.setLatitude(lat);
        coord.setLongitude(lon);
        return true;
    } catch (const GeographicLib::GeographicErr &e) {
        qCDebug(MOXGeoLog) << e.what();
        return false;
    }
}

QString convertGeoToMGRS(const QGeoCoordinate &coord)
{
    double unchangedWithinMetres = 0.0;
    return convertGeoToMGRS(coord, unchangedWithinMetres);
}

QString convertGeoToMGRS(const QGeoCoordinate &coord, double &unchangedWithinMetres)
{
    // Cleared first, so that each failure path reports 0, meaning no movement is known to keep the
    // text.
    unchangedWithinMetres = 0.0;
    std::string reference;
    try {
        MOXGeoConversionDetail::UtmPosition position;
        if (!MOXGeoConversionDetail::utmForward(coord, position, "convertGeoToMGRS")) {
            return QString();
        }
        // The 5 asks for five digits per axis, which is 1 m. Passing the known latitude spares the
        // library from deriving the latitude band from the grid position.
        GeographicLib::MGRS::Forward(position.zone, position.northp, position.x, position.y, coord.latitude(), 5, reference);
        unchangedWithinMetres = MOXGeoConversionDetail::mgrsUnchangedWithin(coord, position);
    } catch (const GeographicLib::GeographicErr &e) {
        qCDebug(MOXGeoLog) << e.what();
        return QString();
    }

    const QString mgrs = QString::fromStdString(reference);
    // Scans from the end so that the zone digits in front stay with the letters: "32TMT6571149460"
    // stops at the second T and splits into "32TMT", "65711" and "49460".
    qsizetype lastLetter = mgrs.size() - 1;
    while (lastLetter >= 0 && mgrs.at(lastLetter).isDigit()) {
        --lastLetter;
    }
    if (lastLetter < 0) {
        return mgrs;
    }
    const QString letters = mgrs.left(lastLetter + 1);
    const QString digits = mgrs.mid(lastLetter + 1);
    const qsizetype half = digits.size() / 2;
    return letters + QLatin1Char(' ') + digits.left(half) + QLatin1Char(' ') + digits.mid(half);
}

bool convertMGRSToGeo(const QString &mgrs, QGeoCoordinate &coord)
{
    // simplified() first turns tabs and line breaks into blanks, so that removing blanks leaves no
    // whitespace at all.
    const QString compact = mgrs.simplified().remove(QLatin1Char(' '));
    int zone = 0;
    bool northp = false;
    double x = 0.0;
    double y = 0.0;
    try {
        int precision = 0;
        // The final true asks for the centre of the square instead of its south-west corner:
        // "32TMT 65711 49460" gives x = 465711.5. Shorter references are accepted too and give the
        // centre of their larger square.
        GeographicLib::MGRS::Reverse(compact.toStdString(), zone, northp, x, y, precision, true);
    } catch (const GeographicLib::GeographicErr &e) {
        qCDebug(MOXGeoLog) << e.what();
        return false;
    }
    return convertUTMToGeo(x, y, zone, !northp, coord);
}

QString convertDecimalDegreesToDMS(double value, bool isLatitude)
{
    if (!std::isfinite(value)) {
        return QString();
    }
    // Rounds once, to whole hundredths of an arcsecond, and splits with integers afterwards, so
    // seconds can never print as 60.00. 47.3977 becomes 17063172, which splits into 47, 23 and
    // 51.72; 9.9999999 becomes 3600000 and prints as 10° 0' 0.00".
    const long long hundredths = std::llround(std::fabs(value) * 360000.0);
    // A value that rounds to zero is written north/east, so that reading the text back gives
    // the same hemisphere as any other zero.
    const bool negative = (value < 0) && (hundredths != 0);
    const QChar hemisphere = negative ? (isLatitude ? QLatin1Char('S') : QLatin1Char('W'))
                                      : (isLatitude ? QLatin1Char('N') : QLatin1Char('E'));
    const long long degrees = hundredths / 360000;
    const long long minutes = (hundredths % 360000) / 6000;
    const double seconds = static_cast<double>(hundredths % 6000) / 100.0;
    return QStringLiteral("%1\u00B0 %2' %3\" %4")
        .arg(degrees)
        .arg(minutes)
        .arg(QString::number(seconds, 'f', 2))
        .arg(hemisphere);
}

double convertDMSToDecimalDegrees(const QString &text, bool isLatitude, bool *ok)
{
    // Cleared before any parsing, so each early return counts as a failure. The returned 0.0 alone
    // can't be told from a valid zero.
    if (ok) {
        *ok = false;
    }

    QString work = text.trimmed().toUpper();
    if (work.isEmpty()) {
        return 0.0;
    }

    // The masculine ordinal indicator is a letter to Unicode but a degree sign here.
    const auto isHemisphereCandidate = [](QChar c) { return c.isLetter() && c != QChar(0x00BA); };
    // Stays null when the text has no hemisphere letter; the later checks depend on that. Only one
    // letter is removed, so "N47E" leaves "N47", which fails as a number.
    QChar letter;
    if (isHemisphereCandidate(work.back())) {
        letter = work.back();
        work.chop(1);
    } else if (isHemisphereCandidate(work.front())) {
        letter = work.front();
        work.remove(0, 1);
    }
    const bool negativeLetter = isLatitude ? (letter == QLatin1Char('S')) : (letter == QLatin1Char('W'));
    if (!letter.isNull()) {
        const bool allowed = isLatitude ? (letter == QLatin1Char('N') || letter == QLatin1Char('S'))
                                        : (letter == QLatin1Char('E') || letter == QLatin1Char('W'));
        if (!allowed) {
            return 0.0;
        }
    }

    static const QRegularExpression symbols(QStringLiteral("[\u00B0\u00BA'\"\u2032\u2033]"));
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    // Symbols become blanks, so "47°23'" splits without spaces, and position alone decides which
    // part is degrees, minutes or seconds.
    work.replace(symbols, QStringLiteral(" "));
    const QStringList parts = work.split(whitespace, Qt::SkipEmptyParts);
    if (parts.isEmpty() || parts.size() > 3) {
        return 0.0;
    }

    const QLocale c = QLocale::c();
    double numbers[3] = {0.0, 0.0, 0.0};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        bool parsed = false;
        numbers[i] = c.toDouble(parts.at(i), &parsed);
        if (!parsed || !std::isfinite(numbers[i])) {
            return 0.0;
        }
    }

    // The sign is read from the text because "-0 30 0" parses its degrees as minus zero, which no
    // comparison with 0 would detect. This way it yields -0.5.
    const bool minus = parts.first().startsWith(QLatin1Char('-'));
    const double degrees = std::fabs(numbers[0]);
    const double minutes = numbers[1];
    const double seconds = numbers[2];
    if (minutes < 0.0 || minutes >= 60.0 || seconds < 0.0 || seconds >= 60.0) {
        return 0.0;
    }
    // A part may have a fraction only if it is the last one: "47.5" and "47 23.5" pass, "47.5 30"
    // does not.
    if (parts.size() >= 2 && degrees != std::floor(degrees)) {
        return 0.0;
    }
    if (parts.size() == 3 && minutes != std::floor(minutes)) {
        return 0.0;
    }
    // A minus sign and a letter would both state the hemisphere, so "-47 S" is rejected instead of
    // being negated once or twice.
    if (minus && !letter.isNull()) {
        return 0.0;
    }

    double value = degrees + minutes / 60.0 + seconds / 3600.0;
    if (minus || negativeLetter) {
        value = -value;
    }
    // Checked on the sum, since the parts can each be in range while the total is not, as with "90
    // 0 1" for a latitude.
    if (std::fabs(value) > (isLatitude ? 90.0 : 180.0)) {
        return 0.0;
    }
    if (ok) {
        *ok = true;
    }
    return value;
}

double geodesicDistance(const QGeoCoordinate &from, const QGeoCoordinate &to)
{
    double s12 = 0.0;
    // Altitudes play no part: two points above one another are 0 m apart.
    GeographicLib::Geodesic::WGS84().Inverse(from.latitude(), from.longitude(), to.latitude(), to.longitude(), s12);
    return s12;
}

QList<QGeoCoordinate> interpolatePath(const QGeoCoordinate &from, const QGeoCoordinate &to, int numPoints)
{
    constexpr int maxPoints = 10000;
    // At least two points also keeps the divisor numPoints - 1 below from being zero.
    if (numPoints < 2) {
        numPoints = 2;
    } else if (numPoints > maxPoints) {
        qCWarning(MOXGeoLog) << "interpolatePath: numPoints" << numPoints << "exceeds maximum, clamping to" << maxPoints;
        numPoints = maxPoints;
    }

    QList<QGeoCoordinate> result;
    result.reserve(numPoints);
    // Equality includes altitude. Points at one position with different altitudes go on to the
    // loop, where the length is 0 and only the altitude changes.
    if (from == to) {
        for (int i = 0; i < numPoints; ++i) {
            result.append(from);
        }
        return result;
    }

    // The inverse problem is solved once here; each point then needs only a direct evaluation
    // along the line.
    const GeographicLib::GeodesicLine line = GeographicLib::Geodesic::WGS84().InverseLine(
        from.latitude(), from.longitude(), to.latitude(), to.longitude());
    const double length = line.Distance();
    const bool haveAltitude = !std::isnan(from.altitude()) && !std::isnan(to.altitude());
    for (int i = 0; i < numPoints; ++i) {
        // Runs from exactly 0 to exactly 1, so both ends are included: five points between
        // altitudes 100 and 200 get 100, 125, 150, 175 and 200.
        const double t = static_cast<double>(i) / static_cast<double>(numPoints - 1);
        double lat = 0.0;
        double lon = 0.0;
        line.Position(t * length, lat, lon);
        QGeoCoordinate point(lat, lon);
        if (haveAltitude) {
            point.setAltitude(from.altitude() + t * (to.altitude() - from.altitude()));
        }
        result.append(point);
    }
    return result;
}

} // namespace MOXGeo
