#pragma once

// The logic of the coordinate conversion dialog: one latitude/longitude typed either in decimal
// degrees or in degrees, minutes and seconds, converted into the other form through a position
// transform controller. A successful conversion gives a result that the dialog can centre the
// map on or copy; editing any field drops the result again.

#include <QtCore/QObject>
#include <QtPositioning/QGeoCoordinate>
#include <QtQml/qqmlregistration.h>

class TransformPositionController;

class DroviCoordinateConversion : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString latitudeText READ latitudeText WRITE setLatitudeText NOTIFY formsChanged)
    Q_PROPERTY(QString longitudeText READ longitudeText WRITE setLongitudeText NOTIFY formsChanged)
    Q_PROPERTY(QString latitudeDMSText READ latitudeDMSText WRITE setLatitudeDMSText NOTIFY formsChanged)
    Q_PROPERTY(QString longitudeDMSText READ longitudeDMSText WRITE setLongitudeDMSText NOTIFY formsChanged)
    Q_PROPERTY(bool hasResult READ hasResult NOTIFY resultChanged)
    Q_PROPERTY(QGeoCoordinate result READ result NOTIFY resultChanged)
    Q_PROPERTY(QString resultText READ resultText NOTIFY resultChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY resultChanged)

public:
    /// Decimal places of the decimal form.
    static constexpr int decimals = 8;

    explicit DroviCoordinateConversion(QObject *parent = nullptr);

    QString latitudeText() const { return _latitudeText; }
    QString longitudeText() const { return _longitudeText; }
    QString latitudeDMSText() const { return _latitudeDMSText; }
    QString longitudeDMSText() const { return _longitudeDMSText; }
    void setLatitudeText(const QString &text);
    void setLongitudeText(const QString &text);
    void setLatitudeDMSText(const QString &text);
    void setLongitudeDMSText(const QString &text);

    bool hasResult() const { return _result.isValid(); }
    QGeoCoordinate result() const { return _result; }
    /// "Result: lat, lon" with 8 decimals; empty without a result.
    QString resultText() const;
    /// Why the last conversion failed; empty after a success or an edit.
    QString errorText() const { return _errorText; }

    /// Fills both forms from a coordinate (an invalid one leaves them empty) and drops the result.
    Q_INVOKABLE void setInitialCoordinate(const QGeoCoordinate &coordinate);
    /// Reads the decimal form; on success fills the DMS form and sets the result.
    Q_INVOKABLE bool convertToDMS();
    /// Reads the DMS form; on success fills the decimal form and sets the result.
    Q_INVOKABLE bool convertToDecimal();
    /// The result as "lat, lon" in decimal degrees (8 decimals); empty without a result.
    Q_INVOKABLE QString decimalClipboardText() const;
    /// The result as "lat, lon" in degrees, minutes and seconds; empty without a result.
    Q_INVOKABLE QString dmsClipboardText() const;

    /// A decimal-degree text with a decimal point (no thousands separators, no comma) within
    /// [-limit, limit], rounded to 8 decimals; false for anything else.
    static bool parseDecimalDegrees(const QString &text, double limit, double *value);
    /// A value in decimal degrees as the decimal form shows it.
    static QString decimalText(double value);

signals:
    void formsChanged();
    void resultChanged();

private:
    void _setForms(const QString &latitude, const QString &longitude, const QString &latitudeDMS, const QString &longitudeDMS);
    void _setResult(const QGeoCoordinate &coordinate, const QString &errorText);
    void _fillFromController();

    TransformPositionController *_transform = nullptr;
    QString _latitudeText;
    QString _longitudeText;
    QString _latitudeDMSText;
    QString _longitudeDMSText;
    QGeoCoordinate _result;
    QString _errorText;
};
