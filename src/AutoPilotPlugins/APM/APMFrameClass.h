#pragma once

// One frame class the ArduPilot frame page offers (Quad, Hexa, Y6, ... or Rover, Boat): its frame
// types as far as the firmware lists them, the default type, and the picture of the class with
// the vehicle's current frame type.

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtCore/QVariantList>

class Fact;

class APMFrameClass : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name MEMBER _name CONSTANT)
    Q_PROPERTY(int frameClass MEMBER _frameClass CONSTANT)
    Q_PROPERTY(int frameType READ frameType NOTIFY frameTypeChanged)
    Q_PROPERTY(QStringList frameTypeEnumStrings MEMBER _frameTypeEnumStrings CONSTANT)
    Q_PROPERTY(QVariantList frameTypeEnumValues MEMBER _frameTypeEnumValues CONSTANT)
    Q_PROPERTY(int defaultFrameType MEMBER _defaultFrameType CONSTANT)
    Q_PROPERTY(QString imageResource READ imageResource NOTIFY imageResourceChanged)
    Q_PROPERTY(QString imageResourceDefault MEMBER _imageResourceDefault CONSTANT)
    Q_PROPERTY(bool frameTypeSupported READ frameTypeSupported CONSTANT)

public:
    APMFrameClass(const QString &name, bool multiRotor, int frameClass, Fact *frameTypeFact, QObject *parent = nullptr);

    int frameType() const;
    QString imageResource() const;
    bool frameTypeSupported() const { return _defaultFrameType != -1; }
    int defaultFrameType() const { return _defaultFrameType; }
    QStringList frameTypeEnumStrings() const { return _frameTypeEnumStrings; }
    QVariantList frameTypeEnumValues() const { return _frameTypeEnumValues; }
    QString imageResourceDefault() const { return _imageResourceDefault; }

    /// The picture of a frame class and type (-1: the class's first) by the tables alone.
    static QString imageFor(bool multiRotor, int frameClass, int frameType);

signals:
    void frameTypeChanged();
    void imageResourceChanged();

private:
    const QString _name;
    const bool _multiRotor;
    const int _frameClass;
    QPointer<Fact> _frameTypeFact;
    QStringList _frameTypeEnumStrings;
    QVariantList _frameTypeEnumValues;
    int _defaultFrameType = -1;
    QString _imageResourceDefault;
};
