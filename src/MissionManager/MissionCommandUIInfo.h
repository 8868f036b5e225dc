#pragma once

// The editor's description of one MAVLink mission command (MAV_CMD): its names, category,
// behaviour flags and, for each of its seven parameters, a label, units, default, limits and
// an optional choice list. One object is read from one command object of a "MavCmdInfo" JSON
// file; the mission command tree merges the base description with the overrides of a firmware
// and a vehicle class into a copy it owns.
//
// A full object (the base file) defines a command. An override object (every other file)
// changes a command the base defines: its keys replace the base's, its parameter objects
// replace or add parameters, and "paramRemove" hides parameters again.

#include "MOXLoggingCategory.h"

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <QtQml/qqmlregistration.h>

MOX_DECLARE_LOGGING_CATEGORY(MissionCommandsLog)

/// The editor's description of one parameter (1-7) of a command.
class MissionCmdParamInfo : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(int decimalPlaces READ decimalPlaces CONSTANT)
    Q_PROPERTY(double defaultValue READ defaultValue CONSTANT)
    Q_PROPERTY(QStringList enumStrings READ enumStrings CONSTANT)
    Q_PROPERTY(QVariantList enumValues READ enumValues CONSTANT)
    Q_PROPERTY(QString label READ label CONSTANT)
    Q_PROPERTY(int param READ param CONSTANT)
    Q_PROPERTY(QString units READ units CONSTANT)
    Q_PROPERTY(bool nanUnchanged READ nanUnchanged CONSTANT)
    Q_PROPERTY(double min READ min CONSTANT)
    Q_PROPERTY(double max READ max CONSTANT)
    Q_PROPERTY(double userMin READ userMin CONSTANT)
    Q_PROPERTY(double userMax READ userMax CONSTANT)
    Q_PROPERTY(bool advanced READ advanced CONSTANT)

public:
    explicit MissionCmdParamInfo(QObject *parent = nullptr);
    /// A copy of every field of other, owned by parent.
    MissionCmdParamInfo(const MissionCmdParamInfo &other, QObject *parent);

    int decimalPlaces() const { return _decimalPlaces; }
    double defaultValue() const { return _defaultValue; }
    QStringList enumStrings() const { return _enumStrings; }
    QVariantList enumValues() const { return _enumValues; }
    QString label() const { return _label; }
    int param() const { return _param; }
    QString units() const { return _units; }
    bool nanUnchanged() const { return _nanUnchanged; }
    double min() const { return _min; }
    double max() const { return _max; }
    double userMin() const { return _userMin; }
    double userMax() const { return _userMax; }
    bool advanced() const { return _advanced; }

private:
    friend class MissionCommandUIInfo;

    int _decimalPlaces = -1;
    double _defaultValue = 0.0;
    QStringList _enumStrings;
    QVariantList _enumValues;
    QString _label;
    int _param = 0;
    QString _units;
    bool _nanUnchanged = false;
    double _min;
    double _max;
    double _userMin;
    double _userMax;
    bool _advanced = false;
};

class MissionCommandUIInfo : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(QString category READ category CONSTANT)
    Q_PROPERTY(QString description READ description CONSTANT)
    Q_PROPERTY(bool friendlyEdit READ friendlyEdit CONSTANT)
    Q_PROPERTY(QString friendlyName READ friendlyName CONSTANT)
    Q_PROPERTY(QString rawName READ rawName CONSTANT)
    Q_PROPERTY(bool isStandaloneCoordinate READ isStandaloneCoordinate CONSTANT)
    Q_PROPERTY(bool specifiesCoordinate READ specifiesCoordinate CONSTANT)
    Q_PROPERTY(bool specifiesAltitudeOnly READ specifiesAltitudeOnly CONSTANT)
    Q_PROPERTY(bool isLandCommand READ isLandCommand CONSTANT)
    Q_PROPERTY(bool isTakeoffCommand READ isTakeoffCommand CONSTANT)
    Q_PROPERTY(bool isLoiterCommand READ isLoiterCommand CONSTANT)
    Q_PROPERTY(int command READ intCommand CONSTANT)

public:
    explicit MissionCommandUIInfo(QObject *parent = nullptr);

    // Keys of a command object.
    static constexpr const char *idJsonKey = "id";
    static constexpr const char *rawNameJsonKey = "rawName";
    static constexpr const char *friendlyNameJsonKey = "friendlyName";
    static constexpr const char *descriptionJsonKey = "description";
    static constexpr const char *categoryJsonKey = "category";
    static constexpr const char *friendlyEditJsonKey = "friendlyEdit";
    static constexpr const char *standaloneCoordinateJsonKey = "standaloneCoordinate";
    static constexpr const char *specifiesCoordinateJsonKey = "specifiesCoordinate";
    static constexpr const char *specifiesAltitudeOnlyJsonKey = "specifiesAltitudeOnly";
    static constexpr const char *isLandCommandJsonKey = "isLandCommand";
    static constexpr const char *isTakeoffCommandJsonKey = "isTakeoffCommand";
    static constexpr const char *isLoiterCommandJsonKey = "isLoiterCommand";
    static constexpr const char *paramRemoveJsonKey = "paramRemove";
    static constexpr const char *commentJsonKey = "comment";

    QString category() const;
    QString description() const;
    bool friendlyEdit() const;
    QString friendlyName() const;
    QString rawName() const;
    bool isStandaloneCoordinate() const;
    bool specifiesCoordinate() const;
    bool specifiesAltitudeOnly() const;
    bool isLandCommand() const;
    bool isTakeoffCommand() const;
    bool isLoiterCommand() const;
    int command() const { return _command; }
    int intCommand() const { return _command; }

    /// Reads one command object; requireFullObject is set for the base file. On failure the
    /// error names the command ("<rawName> <error>" or "MAV_CMD(<id>) <error>").
    bool loadJsonInfo(const QJsonObject &jsonObject, bool requireFullObject, QString &errorString);

    /// The parameter's description, or null when the command does not describe it. showUI is
    /// false for an undescribed parameter and for a described one that is hidden.
    MissionCmdParamInfo *getParamInfo(int param, bool &showUI) const;

    /// Makes this a copy of other: command, keys and hidden parameters, and a copy of every
    /// parameter description owned by this object.
    void copyFrom(const MissionCommandUIInfo &other);

    /// Merges an override: its keys replace these, its hidden parameters join the hidden list,
    /// and each parameter it describes is shown again with its description (still owned by
    /// other).
    void _applyOverride(const MissionCommandUIInfo &other);

    bool _hasInfoKey(const QString &key) const { return _infoMap.contains(key); }
    QVariant _infoValue(const QString &key) const { return _infoMap.value(key); }
    const QList<int> &_paramRemoveList() const { return _paramRemove; }

private:
    bool _boolInfo(const char *key) const;
    QString _loadErrorPrefix(const QString &error) const;

    int _command = 0;
    bool _commandIdValid = false;
    QMap<QString, QVariant> _infoMap;
    QMap<int, MissionCmdParamInfo *> _paramInfoMap;
    QList<int> _paramRemove;
};
