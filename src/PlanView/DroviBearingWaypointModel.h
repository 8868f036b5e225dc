#pragma once

// The logic of the "waypoint by bearing and distance" dialog: a reference item captured when the
// dialog opens (the current plan-view item, when it has a usable coordinate), the point at a
// bearing and distance from it, and the insertion of a waypoint there right after the reference.
// The insertion is refused once the reference, the plan or the input has changed since the
// dialog captured them.

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtPositioning/QGeoCoordinate>
#include <QtQml/qqmlregistration.h>

class MissionController;
class VisualMissionItem;

class DroviBearingWaypointModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("MissionController.h")
    Q_PROPERTY(MissionController *missionController READ missionController WRITE setMissionController NOTIFY missionControllerChanged)
    Q_PROPERTY(QString bearingText READ bearingText WRITE setBearingText NOTIFY stateChanged)
    Q_PROPERTY(QString distanceText READ distanceText WRITE setDistanceText NOTIFY stateChanged)
    Q_PROPERTY(bool referenceAvailable READ referenceAvailable NOTIFY stateChanged)
    Q_PROPERTY(bool referenceCaptured READ referenceCaptured NOTIFY stateChanged)
    Q_PROPERTY(bool referenceStale READ referenceStale NOTIFY stateChanged)
    Q_PROPERTY(QString referenceText READ referenceText NOTIFY stateChanged)
    Q_PROPERTY(bool targetValid READ targetValid NOTIFY stateChanged)
    Q_PROPERTY(QGeoCoordinate target READ target NOTIFY stateChanged)
    Q_PROPERTY(QString targetText READ targetText NOTIFY stateChanged)
    Q_PROPERTY(bool canInsert READ canInsert NOTIFY stateChanged)
    Q_PROPERTY(QString failureText READ failureText NOTIFY stateChanged)

public:
    /// Where the dialog puts the waypoint: a usable reference item and its place in the plan.
    struct Reference
    {
        QPointer<VisualMissionItem> item;
        int index = -1;
        int sequenceNumber = -1;
        int itemCount = 0;
        QGeoCoordinate coordinate;

        bool isValid() const { return !item.isNull() && index >= 0 && coordinate.isValid(); }
        bool sameAs(const Reference &other) const;
    };

    explicit DroviBearingWaypointModel(QObject *parent = nullptr);

    MissionController *missionController() const { return _missionController; }
    void setMissionController(MissionController *missionController);

    QString bearingText() const { return _bearingText; }
    void setBearingText(const QString &text);
    QString distanceText() const { return _distanceText; }
    void setDistanceText(const QString &text);

    /// True while the current plan-view item can be a reference (the tool strip's "Direction").
    bool referenceAvailable() const { return currentReference(_missionController).isValid(); }
    bool referenceCaptured() const { return _captured.isValid(); }
    /// True once the captured reference no longer matches the plan.
    bool referenceStale() const;
    /// "Reference item %1: %2, %3"; empty without a reference.
    QString referenceText() const;
    bool targetValid() const { return target().isValid(); }
    /// The point at the typed bearing and distance from the captured reference; invalid when the
    /// input or the reference is unusable.
    QGeoCoordinate target() const;
    /// "New waypoint: %1, %2", or what to enter instead.
    QString targetText() const;
    bool canInsert() const;
    /// Set when an insertion was refused.
    QString failureText() const { return _failureText; }

    /// Takes the current plan-view item as the reference; false when it has no usable coordinate.
    Q_INVOKABLE bool captureReference();
    /// Inserts the waypoint after the reference and makes it current; false (and failureText
    /// set) when anything has changed since the reference was captured.
    Q_INVOKABLE bool insert();

    /// The mission controller's current plan-view item as a reference; invalid when it cannot be
    /// one (no coordinate, a standalone coordinate, a land command, a pattern, ...).
    static Reference currentReference(const MissionController *missionController);
    /// The point `distance` metres from `from` along `bearing` degrees (clockwise from true
    /// north); invalid for a bearing outside [0, 360), a distance that is not positive, or one
    /// that wraps around the globe.
    static QGeoCoordinate destination(const QGeoCoordinate &from, double bearing, double distance);
    /// A number typed with a decimal point, rounded to 2 decimals; NaN when it does not parse.
    static double parseValue(const QString &text);

signals:
    void missionControllerChanged();
    void stateChanged();

private:
    void _setFailureText(const QString &text);

    QPointer<MissionController> _missionController;
    QString _bearingText = QStringLiteral("0");
    QString _distanceText = QStringLiteral("100");
    Reference _captured;
    QString _failureText;
};
