/*
 * Holds a coordinate as decimal text and as degrees-minutes-seconds text, and converts between
 * them through a TransformPositionController. Text changes pass through _setForms(), which
 * discards the previous result, so the conversions store their result only after filling in the
 * texts. The result line and the clipboard texts are built from that stored result, not from what
 * is in the fields.
 */
#include "DroviCoordinateConversion.h"

#include "Fact.h"
#include "TransformPositionController.h"

#include <QtCore/QLocale>

#include <cmath>

namespace {

// Eight decimals of a degree are about a millimetre of latitude. Input, results and displayed text
// share this rounding, so they agree: 47.123456789 becomes 47.12345679.
double roundedToDecimals(double value)
{
    constexpr double scale = 1e8;
    return std::round(value * scale) / scale;
}

} // namespace

// The controller is a child of this object, so Qt deletes the two together.
DroviCoordinateConversion::DroviCoordinateConversion(QObject *parent)
    : QObject(parent)
    , _transform(new TransformPositionController(this))
{
}

// Like the other three setters, this replaces one text and passes the rest through unchanged. The
// other form is not recalculated until a conversion is requested.
void DroviCoordinateConversion::setLatitudeText(const QString &text)
{
    if (text != _latitudeText) {
        _setForms(text, _longitudeText, _latitudeDMSText, _longitudeDMSText);
    }
}

void DroviCoordinateConversion::setLongitudeText(const QString &text)
{
    if (text != _longitudeText) {
        _setForms(_latitudeText, text, _latitudeDMSText, _longitudeDMSText);
    }
}

void DroviCoordinateConversion::setLatitudeDMSText(const QString &text)
{
    if (text != _latitudeDMSText) {
        _setForms(_latitudeText, _longitudeText, text, _longitudeDMSText);
    }
}

void DroviCoordinateConversion::setLongitudeDMSText(const QString &text)
{
    if (text != _longitudeDMSText) {
        _setForms(_latitudeText, _longitudeText, _latitudeDMSText, text);
    }
}

QString DroviCoordinateConversion::resultText() const
{
    if (!hasResult()) {
        return QString();
    }
    return tr("Result: %1, %2").arg(decimalText(_result.latitude()), decimalText(_result.longitude()));
}

void DroviCoordinateConversion::setInitialCoordinate(const QGeoCoordinate &coordinate)
{
    // An invalid coordinate empties all four texts.
    if (!coordinate.isValid()) {
        _setForms(QString(), QString(), QString(), QString());
        return;
    }
    // Rounding first means the DMS text is derived from the same value that the decimal text
    // shows. This fills in the texts but stores no result, so there is nothing to copy until a
    // conversion succeeds.
    _transform->setCoordinate(QGeoCoordinate(roundedToDecimals(coordinate.latitude()), roundedToDecimals(coordinate.longitude())));
    _transform->initValues();
    _fillFromController();
}

bool DroviCoordinateConversion::convertToDMS()
{
    double latitude = 0.0;
    double longitude = 0.0;
    // Both values are parsed before the controller is touched, so a bad longitude does not leave a
    // new latitude behind in it. The typed texts stay for correction, while any earlier result is
    // dropped.
    if (!parseDecimalDegrees(_latitudeText, 90.0, &latitude) || !parseDecimalDegrees(_longitudeText, 180.0, &longitude)) {
        _setResult(QGeoCoordinate(), tr("Enter latitude from -90 to 90 and longitude from -180 to 180 using decimal points."));
        return false;
    }
    _transform->latitude()->setRawValue(latitude);
    _transform->longitude()->setRawValue(longitude);
    // The order matters: setFromGeo() takes up the two values just written, initValues() refreshes
    // the DMS values from them, and only then can the texts be read back.
    _transform->setFromGeo();
    _transform->initValues();
    _fillFromController();
    // Has to follow _fillFromController(), which clears the result through _setForms().
    _setResult(QGeoCoordinate(latitude, longitude), QString());
    return true;
}

bool DroviCoordinateConversion::convertToDecimal()
{
    _transform->latitudeDMS()->setRawValue(_latitudeDMSText.trimmed());
    _transform->longitudeDMS()->setRawValue(_longitudeDMSText.trimmed());
    // On failure the four texts remain as they were and only the result and the error change.
    if (!_transform->setFromDMS()) {
        _setResult(QGeoCoordinate(), tr("Invalid DMS. Check hemisphere, coordinate limits, and minutes/seconds below 60. Use either a minus sign or a hemisphere letter."));
        return false;
    }
    const QGeoCoordinate converted(roundedToDecimals(_transform->coordinate().latitude()),
                                   roundedToDecimals(_transform->coordinate().longitude()));
    // The decimal form takes the value as typed in DMS; the DMS form keeps the user's text.
    _setForms(decimalText(converted.latitude()), decimalText(converted.longitude()), _latitudeDMSText, _longitudeDMSText);
    _setResult(converted, QString());
    return true;
}

QString DroviCoordinateConversion::decimalClipboardText() const
{
    if (!hasResult()) {
        return QString();
    }
    return QStringLiteral("%1, %2").arg(decimalText(_result.latitude()), decimalText(_result.longitude()));
}

QString DroviCoordinateConversion::dmsClipboardText() const
{
    if (!hasResult()) {
        return QString();
    }
    // A separate controller leaves the values held in _transform alone. The copied text is
    // generated from the result, so its format can differ from the DMS text the user typed.
    TransformPositionController transform;
    transform.setCoordinate(_result);
    transform.initValues();
    return QStringLiteral("%1, %2").arg(transform.latitudeDMS()->rawValue().toString(), transform.longitudeDMS()->rawValue().toString());
}

bool DroviCoordinateConversion::parseDecimalDegrees(const QString &text, double limit, double *value)
{
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double parsed = c.toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(parsed)) {
        return false;
    }
    const double rounded = roundedToDecimals(parsed);
    // The limit applies to the rounded value: with a limit of 90, "90.000000001" rounds to 90 and
    // passes, while "90.00000001" is refused. On failure the output is not written.
    if (std::fabs(rounded) > limit) {
        return false;
    }
    if (value) {
        *value = rounded;
    }
    return true;
}

QString DroviCoordinateConversion::decimalText(double value)
{
    // No "-0.00000000" for values that round to zero.
    const double rounded = roundedToDecimals(value);
    // Negative zero compares equal to 0.0, so this test swaps it for positive zero: -0.000000001
    // prints without a sign.
    return QString::number(rounded == 0.0 ? 0.0 : rounded, 'f', decimals);
}

void DroviCoordinateConversion::_setForms(const QString &latitude, const QString &longitude, const QString &latitudeDMS,
                                          const QString &longitudeDMS)
{
    // Compared before the assignments below, which would otherwise hide the difference.
    const bool changed = latitude != _latitudeText || longitude != _longitudeText || latitudeDMS != _latitudeDMSText
                         || longitudeDMS != _longitudeDMSText;
    _latitudeText = latitude;
    _longitudeText = longitude;
    _latitudeDMSText = latitudeDMS;
    _longitudeDMSText = longitudeDMS;
    // Runs even when no text differs, so that a result or error from an earlier conversion is
    // cleared. All four texts are already set by then, so a slot on resultChanged sees them
    // complete.
    _setResult(QGeoCoordinate(), QString());
    if (changed) {
        emit formsChanged();
    }
}

void DroviCoordinateConversion::_setResult(const QGeoCoordinate &coordinate, const QString &errorText)
{
    // Clearing a result that is already empty, with no error text, emits nothing.
    if (coordinate == _result && errorText == _errorText && coordinate.isValid() == _result.isValid()) {
        return;
    }
    _result = coordinate;
    _errorText = errorText;
    emit resultChanged();
}

// Expects initValues() to have run on the controller, since the DMS texts come from its facts and
// the decimal texts from its coordinate.
void DroviCoordinateConversion::_fillFromController()
{
    const QGeoCoordinate coordinate = _transform->coordinate();
    _setForms(decimalText(coordinate.latitude()), decimalText(coordinate.longitude()),
              _transform->latitudeDMS()->rawValue().toString(), _transform->longitudeDMS()->rawValue().toString());
}
