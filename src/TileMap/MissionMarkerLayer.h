#pragma once

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QRectF>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QImage>
#include <QtPositioning/QGeoCoordinate>

#include "MapItemBase.h"
#include "MapMarkerGrouping.h"
#include "ObjectSignalWatch.h"

class QAbstractItemModel;
class QPainter;


/// One vehicle's mission markers and the direction chevrons on its lines, drawn by one map item
/// (QML type MissionMarkerLayer). Each shown marker or chevron is one textured rectangle cut
/// from a small picture sheet this item paints itself, so that a hundred vehicles' missions add
/// a few hundred scene nodes instead of thousands of items.
///
/// A marker is a disc with the item's abbreviation (or sequence number): small, medium with "…"
/// beneath while it stands for a group of markers too close to click apart, large and in the
/// current colour while it (or one of its children) is the vehicle's current item; an item that
/// turns the gimbal shows the gimbal's heading (and the vehicle's) as marks outside its disc.
/// The markers are the representatives of `markerGroups`; only those in view (with `margin`
/// around it) are drawn, and of those only the ones that cover no marker drawn before them (the
/// current one first, then by sequence number), so that every number drawn can be read. A chevron sits three quarters along each line of `arrows` (rows with
/// an "object" role holding coordinate1 and coordinate2), turned along the great circle, and
/// shows while its line is at least twice `arrowSize` long on screen.
///
/// While `interactive`, a click on a marker's disc emits markerClicked(); clicks elsewhere fall
/// through to the map.
///
/// With `drawsHome`, the mission's first item, its planned home (the one item of the list that is
/// not a simple one and comes first), is drawn too: a disc of `homeRadius` in `homeColor` with
/// "H", beneath the chevrons and markers, ringed in white while current. It takes no clicks.
class MissionMarkerLayer : public MapItemBase
{
    Q_OBJECT
    Q_PROPERTY(MissionMarkerGroups *markerGroups READ markerGroups WRITE setMarkerGroups NOTIFY markerGroupsChanged)
    Q_PROPERTY(QAbstractItemModel *arrows READ arrows WRITE setArrows NOTIFY arrowsChanged)
    Q_PROPERTY(bool interactive READ interactive WRITE setInteractive NOTIFY interactiveChanged)
    Q_PROPERTY(bool drawsHome READ drawsHome WRITE setDrawsHome NOTIFY drawsHomeChanged)
    Q_PROPERTY(QColor homeColor READ homeColor WRITE setHomeColor NOTIFY styleChanged)
    Q_PROPERTY(int homeRadius READ homeRadius WRITE setHomeRadius NOTIFY styleChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY styleChanged)
    Q_PROPERTY(QColor currentColor READ currentColor WRITE setCurrentColor NOTIFY styleChanged)
    Q_PROPERTY(QColor gimbalColor READ gimbalColor WRITE setGimbalColor NOTIFY styleChanged)
    Q_PROPERTY(QColor arrowColor READ arrowColor WRITE setArrowColor NOTIFY styleChanged)
    Q_PROPERTY(int smallRadius READ smallRadius WRITE setSmallRadius NOTIFY styleChanged)
    Q_PROPERTY(int mediumRadius READ mediumRadius WRITE setMediumRadius NOTIFY styleChanged)
    Q_PROPERTY(int largeRadius READ largeRadius WRITE setLargeRadius NOTIFY styleChanged)
    Q_PROPERTY(QString fontFamily READ fontFamily WRITE setFontFamily NOTIFY styleChanged)
    Q_PROPERTY(double pointSize READ pointSize WRITE setPointSize NOTIFY styleChanged)
    Q_PROPERTY(double smallPointSize READ smallPointSize WRITE setSmallPointSize NOTIFY styleChanged)
    Q_PROPERTY(double arrowSize READ arrowSize WRITE setArrowSize NOTIFY styleChanged)
    Q_PROPERTY(double margin READ margin WRITE setMargin NOTIFY styleChanged)
    /// Markers and chevrons drawn now.
    Q_PROPERTY(int markerCount READ markerCount NOTIFY drawn)
    Q_PROPERTY(int arrowCount READ arrowCount NOTIFY drawn)

public:
    explicit MissionMarkerLayer(QQuickItem *parent = nullptr);
    ~MissionMarkerLayer() override;

    MissionMarkerGroups *markerGroups() const { return _groups.data(); }
    void setMarkerGroups(MissionMarkerGroups *groups);
    QAbstractItemModel *arrows() const { return _arrows.data(); }
    void setArrows(QAbstractItemModel *arrows);
    bool interactive() const { return _interactive; }
    void setInteractive(bool interactive);
    bool drawsHome() const { return _drawsHome; }
    void setDrawsHome(bool drawsHome);

    QColor color() const { return _color; }
    void setColor(const QColor &color) { _setStyle(_color, color); }
    QColor currentColor() const { return _currentColor; }
    void setCurrentColor(const QColor &color) { _setStyle(_currentColor, color); }
    QColor gimbalColor() const { return _gimbalColor; }
    void setGimbalColor(const QColor &color) { _setStyle(_gimbalColor, color); }
    QColor homeColor() const { return _homeColor; }
    void setHomeColor(const QColor &color) { _setStyle(_homeColor, color); }
    int homeRadius() const { return _homeRadius; }
    void setHomeRadius(int radius) { _setStyle(_homeRadius, radius); }
    QColor arrowColor() const { return _arrowColor; }
    void setArrowColor(const QColor &color) { _setStyle(_arrowColor, color); }
    int smallRadius() const { return _smallRadius; }
    void setSmallRadius(int radius) { _setStyle(_smallRadius, radius); }
    int mediumRadius() const { return _mediumRadius; }
    void setMediumRadius(int radius) { _setStyle(_mediumRadius, radius); }
    int largeRadius() const { return _largeRadius; }
    void setLargeRadius(int radius) { _setStyle(_largeRadius, radius); }
    QString fontFamily() const { return _fontFamily; }
    void setFontFamily(const QString &family) { _setStyle(_fontFamily, family); }
    double pointSize() const { return _pointSize; }
    void setPointSize(double size) { _setStyle(_pointSize, size); }
    double smallPointSize() const { return _smallPointSize; }
    void setSmallPointSize(double size) { _setStyle(_smallPointSize, size); }
    double arrowSize() const { return _arrowSize; }
    void setArrowSize(double size) { _setStyle(_arrowSize, size); }
    double margin() const { return _margin; }
    void setMargin(double margin) { _setStyle(_margin, margin); }

    int markerCount() const { return int(_shownMarkers.size()); }
    int arrowCount() const { return _shownArrows; }

    /// The clickable square of the marker of the item with this sequence number, in this item's
    /// coordinates; empty while that item shows no marker here.
    Q_INVOKABLE QRectF markerRect(int sequenceNumber) const;
    /// The square of the home's disc, in this item's coordinates; empty while it is not drawn.
    Q_INVOKABLE QRectF homeRect() const { return _homeRect; }
    /// Whether that marker stands for a group of two or more.
    Q_INVOKABLE bool markerGrouped(int sequenceNumber) const;
    /// Whether that marker is drawn as the current item's.
    Q_INVOKABLE bool markerCurrent(int sequenceNumber) const;
    /// The mission item whose marker lies under `point` (this item's coordinates), or null.
    Q_INVOKABLE QObject *missionItemAt(const QPointF &point) const;

    void updateMapGeometry() override;
    bool contains(const QPointF &point) const override;

signals:
    void markerGroupsChanged();
    void arrowsChanged();
    void interactiveChanged();
    void drawsHomeChanged();
    void styleChanged();
    void drawn();
    /// A marker was clicked: its mission item, whether it stands for a group, and its square
    /// (this item's coordinates).
    void markerClicked(QObject *missionItem, bool grouped, const QRectF &rect);

protected:
    void updatePolish() override;
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseUngrabEvent() override;
    void mapAttached() override;

private slots:
    void _contentChanged();

private:
    /// A marker as read from its mission item.
    struct Marker
    {
        QPointer<QObject> item;
        QGeoCoordinate coordinate;
        QString label;
        int sequenceNumber = 0;
        bool current = false;
        bool grouped = false;
        double gimbalYaw = qQNaN();
        double vehicleYaw = qQNaN();
    };
    /// A marker or chevron on screen.
    struct Shown
    {
        QString sprite;
        QRectF rect;      ///< where its picture goes (this item's coordinates)
        QRectF clickRect; ///< markers: the disc (a pill for a wide label)
        int marker = -1;  ///< index into _markers; -1 for a chevron
    };
    /// What one picture of the sheet shows.
    struct Sprite
    {
        bool arrow = false;
        bool home = false;
        int angle = 0; ///< chevrons: degrees clockwise from up
        QString label;
        int radius = 0;
        bool current = false;
        bool grouped = false;
        double gimbalYaw = qQNaN();
        double vehicleYaw = qQNaN();
    };
    struct Arrow
    {
        QGeoCoordinate from;
        QGeoCoordinate to;
        QGeoCoordinate position;
        double heading = 0.0;
    };

    template<typename T>
    void _setStyle(T &member, const T &value)
    {
        if (member == value) {
            return;
        }
        member = value;
        _sprites.clear();
        _spriteSpecs.clear();
        _contentChanged();
        emit styleChanged();
    }

    void _readContent();
    void _place();
    QString _spriteKey(const Sprite &sprite);
    QSizeF _spriteSize(const Sprite &sprite) const;
    // The marker's disc, stretched into a pill to hold a wide label.
    QSizeF _discSize(const Sprite &sprite) const;
    // Where a marker of this size centred on the point is drawn: beside the planned home when it
    // would lie on the home's disc (a takeoff at the launch place), else on the point.
    QPointF _besideHome(const QPointF &center, const QSizeF &size) const;
    QFont _font(double pointSize, bool bold) const;
    void _paintSprite(QPainter &painter, const Sprite &sprite, const QRectF &rect) const;
    void _buildSheet(const QList<QString> &keys);
    const Shown *_shownMarkerAt(const QPointF &point) const;
    const Shown *_shownMarkerOf(int sequenceNumber) const;
    void _watchCamera();

    QPointer<MissionMarkerGroups> _groups;
    QPointer<QAbstractItemModel> _arrows;
    QList<QMetaObject::Connection> _sourceConnections;
    QMetaObject::Connection _cameraConnection;
    ObjectSignalWatch _itemWatch{this, "_contentChanged()",
                                 {"abbreviationChanged()", "missionGimbalYawChanged(double)", "missionVehicleYawChanged(double)",
                                  "coordinate1Changed(QGeoCoordinate)", "coordinate2Changed(QGeoCoordinate)"}};
    /// The home's place and currentness are read again when they change.
    ObjectSignalWatch _homeWatch{this, "_contentChanged()", {"coordinateChanged(QGeoCoordinate)", "isCurrentItemChanged(bool)"}};
    bool _interactive = false;
    bool _drawsHome = false;

    QColor _color = QColor(Qt::blue);
    QColor _currentColor = QColor(Qt::green);
    QColor _gimbalColor = QColor(Qt::yellow);
    QColor _arrowColor = QColor(Qt::white);
    QColor _homeColor = QColor(0x1f, 0x6f, 0xbf);
    int _homeRadius = 12;
    int _smallRadius = 7;
    int _mediumRadius = 9;
    int _largeRadius = 11;
    QString _fontFamily;
    double _pointSize = 10.0;
    double _smallPointSize = 8.0;
    double _arrowSize = 15.0;
    double _margin = 0.0;

    bool _contentDirty = true;
    QList<Marker> _markers;
    Marker _home; ///< item null while no home is drawn
    QRectF _homeRect;
    QList<Arrow> _arrowList;
    QList<Shown> _shown;
    QList<int> _shownMarkers; ///< indexes into _shown
    int _shownArrows = 0;

    /// The picture sheet: every sprite drawn now, at the window's pixel ratio.
    QImage _sheet;
    QHash<QString, QRect> _sprites;
    QHash<QString, Sprite> _spriteSpecs;
    quint64 _sheetSerial = 0;
    double _sheetRatio = 1.0;

    QPointer<QObject> _pressedItem;
};
