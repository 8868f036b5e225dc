#include "MissionMarkerLayer.h"

#include "MapMarkerGrouping.h"
#include "MapMarkerSpacing.h"
#include "TileMapItem.h"

#include <QtCore/QAbstractItemModel>
#include <QtCore/QSet>
#include <QtGui/QFontMetricsF>
#include <QtGui/QGuiApplication>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtQuick/QQuickWindow>
#include <QtQuick/QSGImageNode>
#include <QtQuick/QSGTexture>

#include <algorithm>
#include <cmath>

namespace {

/// The layer's scene node: one image node per marker or chevron, all cut from one texture that
/// this node owns.
class LayerNode : public QSGNode
{
public:
    ~LayerNode() override { delete texture; }

    QSGTexture *texture = nullptr;
    quint64 sheetSerial = 0;
};

constexpr double kSheetWidth = 1024.0;
const QString kEllipsis = QStringLiteral("…");

} // namespace

MissionMarkerLayer::MissionMarkerLayer(QQuickItem *parent)
    : MapItemBase(parent)
{
    setFlag(ItemHasContents, true);
    setAcceptedMouseButtons(Qt::NoButton);
}

MissionMarkerLayer::~MissionMarkerLayer()
{
    disconnect(_cameraConnection);
}

void MissionMarkerLayer::setMarkerGroups(MissionMarkerGroups *groups)
{
    if (_groups == groups) {
        return;
    }
    if (_groups) {
        (void) _groups->disconnect(this);
    }
    _groups = groups;
    if (groups) {
        (void) connect(groups, &MissionMarkerGroups::regrouped, this, &MissionMarkerLayer::_contentChanged);
        (void) connect(groups, &QObject::destroyed, this, &MissionMarkerLayer::_contentChanged);
    }
    _contentChanged();
    emit markerGroupsChanged();
}

void MissionMarkerLayer::setArrows(QAbstractItemModel *arrows)
{
    if (_arrows == arrows) {
        return;
    }
    for (const QMetaObject::Connection &connection : std::as_const(_sourceConnections)) {
        disconnect(connection);
    }
    _sourceConnections.clear();
    _arrows = arrows;
    if (arrows) {
        _sourceConnections << connect(arrows, &QAbstractItemModel::rowsInserted, this, &MissionMarkerLayer::_contentChanged)
                           << connect(arrows, &QAbstractItemModel::rowsRemoved, this, &MissionMarkerLayer::_contentChanged)
                           << connect(arrows, &QAbstractItemModel::rowsMoved, this, &MissionMarkerLayer::_contentChanged)
                           << connect(arrows, &QAbstractItemModel::modelReset, this, &MissionMarkerLayer::_contentChanged)
                           << connect(arrows, &QAbstractItemModel::layoutChanged, this, &MissionMarkerLayer::_contentChanged)
                           << connect(arrows, &QAbstractItemModel::dataChanged, this, &MissionMarkerLayer::_contentChanged)
                           << connect(arrows, &QObject::destroyed, this, &MissionMarkerLayer::_contentChanged);
    }
    _contentChanged();
    emit arrowsChanged();
}

void MissionMarkerLayer::setInteractive(bool interactive)
{
    if (_interactive == interactive) {
        return;
    }
    _interactive = interactive;
    setAcceptedMouseButtons(interactive ? Qt::LeftButton : Qt::NoButton);
    _pressedItem.clear();
    emit interactiveChanged();
}

void MissionMarkerLayer::setDrawsHome(bool drawsHome)
{
    if (_drawsHome == drawsHome) {
        return;
    }
    _drawsHome = drawsHome;
    _contentChanged();
    emit drawsHomeChanged();
}

void MissionMarkerLayer::_contentChanged()
{
    _contentDirty = true;
    polish();
}

void MissionMarkerLayer::mapAttached()
{
    _watchCamera();
    polish();
}

void MissionMarkerLayer::_watchCamera()
{
    disconnect(_cameraConnection);
    if (TileMapItem *tileMap = map()) {
        // Pans as well: the layer culls what lies outside the view, so it follows every move.
        _cameraConnection = connect(tileMap, &TileMapItem::cameraChanged, this, [this]() { polish(); });
    }
}

void MissionMarkerLayer::updateMapGeometry()
{
    polish();
}

void MissionMarkerLayer::updatePolish()
{
    if (_contentDirty) {
        _contentDirty = false;
        _readContent();
    }
    _place();
}

void MissionMarkerLayer::_readContent()
{
    _itemWatch.clear();
    _homeWatch.clear();
    _markers.clear();
    _home = Marker();
    _arrowList.clear();
    if (_groups) {
        // The groups are worked out on the next turn of the event loop after the list changed:
        // until then they may still name items the list has let go of (and deleted), so only
        // representatives still in the list are read.
        QSet<const QObject *> listed;
        if (QAbstractItemModel *items = _groups->missionItems()) {
            const int objectRole = items->roleNames().key(QByteArrayLiteral("object"), Qt::DisplayRole);
            const int rows = items->rowCount();
            listed.reserve(rows);
            for (int row = 0; row < rows; ++row) {
                listed.insert(items->data(items->index(row, 0), objectRole).value<QObject *>());
            }
            QObject *first = (_drawsHome && (rows > 0)) ? items->data(items->index(0, 0), objectRole).value<QObject *>() : nullptr;
            if (first && !first->property("isSimpleItem").toBool()) {
                _home.item = first;
                _home.coordinate = first->property("coordinate").value<QGeoCoordinate>();
                _home.label = QStringLiteral("H");
                _home.current = first->property("isCurrentItem").toBool();
                _homeWatch.watch(first);
            }
        }
        const QList<MapMarkerGrouping::MarkerGroup> &groups = _groups->groups();
        _markers.reserve(groups.size());
        for (const MapMarkerGrouping::MarkerGroup &group : groups) {
            QObject *item = group.representative;
            if (!item || !listed.contains(item)) {
                continue;
            }
            Marker marker;
            marker.item = item;
            const bool specifiesCoordinate = item->property("specifiesCoordinate").toBool();
            marker.coordinate = specifiesCoordinate ? item->property("coordinate").value<QGeoCoordinate>() : QGeoCoordinate();
            if (!marker.coordinate.isValid() && item->property("isTakeoffItem").toBool()) {
                const QVariant launch = item->property("launchCoordinate");
                if (launch.isValid()) {
                    marker.coordinate = launch.value<QGeoCoordinate>();
                }
            }
            marker.sequenceNumber = item->property("sequenceNumber").toInt();
            const QString abbreviation = item->property("abbreviation").toString();
            marker.label = abbreviation.isEmpty() ? QString::number(marker.sequenceNumber) : abbreviation;
            marker.current = item->property("isCurrentItem").toBool() || item->property("hasCurrentChildItem").toBool();
            marker.grouped = group.items.size() > 1;
            const QVariant gimbalYaw = item->property("missionGimbalYaw");
            const QVariant vehicleYaw = item->property("missionVehicleYaw");
            marker.gimbalYaw = gimbalYaw.isValid() ? gimbalYaw.toDouble() : qQNaN();
            marker.vehicleYaw = vehicleYaw.isValid() ? vehicleYaw.toDouble() : qQNaN();
            _itemWatch.watch(item);
            _markers.append(marker);
        }
    }
    if (_arrows) {
        const int objectRole = _arrows->roleNames().key(QByteArrayLiteral("object"), Qt::DisplayRole);
        const int rows = _arrows->rowCount();
        _arrowList.reserve(rows);
        for (int row = 0; row < rows; ++row) {
            QObject *segment = _arrows->data(_arrows->index(row, 0), objectRole).value<QObject *>();
            if (!segment) {
                continue;
            }
            _itemWatch.watch(segment);
            Arrow arrow;
            arrow.from = segment->property("coordinate1").value<QGeoCoordinate>();
            arrow.to = segment->property("coordinate2").value<QGeoCoordinate>();
            if (!arrow.from.isValid() || !arrow.to.isValid()) {
                continue;
            }
            // Three quarters along the great circle, pointing along it there.
            const double distance = arrow.from.distanceTo(arrow.to);
            arrow.position = arrow.from.atDistanceAndAzimuth(distance * 0.75, arrow.from.azimuthTo(arrow.to));
            arrow.heading = arrow.position.azimuthTo(arrow.to);
            _arrowList.append(arrow);
        }
    }
}

QString MissionMarkerLayer::_spriteKey(const Sprite &sprite)
{
    QString key = sprite.arrow ? QStringLiteral("a%1").arg(sprite.angle)
                  : sprite.home ? QStringLiteral("h%1|%2").arg(sprite.radius).arg(int(sprite.current))
                               : QStringLiteral("m%1|%2|%3|%4|%5|%6")
                                     .arg(sprite.radius)
                                     .arg(int(sprite.current) + 2 * int(sprite.grouped))
                                     .arg(sprite.gimbalYaw)
                                     .arg(sprite.vehicleYaw)
                                     .arg(sprite.label.size())
                                     .arg(sprite.label);
    if (!_spriteSpecs.contains(key)) {
        _spriteSpecs.insert(key, sprite);
    }
    return key;
}

QFont MissionMarkerLayer::_font(double pointSize, bool bold) const
{
    QFont font;
    if (!_fontFamily.isEmpty()) {
        font.setFamily(_fontFamily);
    }
    font.setPointSizeF(pointSize > 0 ? pointSize : 10.0);
    font.setBold(bold);
    return font;
}

QPointF MissionMarkerLayer::_besideHome(const QPointF &center, const QSizeF &size) const
{
    if (!_homeRect.isValid()) {
        return center;
    }
    const QPointF home = _homeRect.center();
    const double homeRadius = _homeRect.width() / 2;
    const bool onHome = (std::abs(center.x() - home.x()) < homeRadius + size.width() / 2)
                        && (std::abs(center.y() - home.y()) < homeRadius + size.height() / 2);
    if (!onHome) {
        return center;
    }
    // Pushed out of the disc, away from the home (to the right when on its centre), just far
    // enough that both stay readable and can be clicked apart.
    QPointF away = center - home;
    const double length = std::hypot(away.x(), away.y());
    away = (length < 0.5) ? QPointF(1, 0) : away / length;
    const double extent = std::abs(away.x()) * size.width() / 2 + std::abs(away.y()) * size.height() / 2;
    const QPointF moved = home + away * (homeRadius + extent + 1);
    return QPointF(std::round(moved.x()), std::round(moved.y()));
}

QSizeF MissionMarkerLayer::_discSize(const Sprite &sprite) const
{
    const double diameter = 2.0 * sprite.radius;
    if (sprite.home || sprite.arrow) {
        return QSizeF(diameter, diameter);
    }
    const QFontMetricsF metrics(_font((sprite.current || sprite.grouped) ? _pointSize : _smallPointSize, sprite.current));
    const double border = sprite.current ? 2.0 : 1.0;
    return QSizeF(std::max(diameter, std::ceil(metrics.horizontalAdvance(sprite.label)) + 2 * border + 4), diameter);
}

QSizeF MissionMarkerLayer::_spriteSize(const Sprite &sprite) const
{
    if (sprite.arrow) {
        // The chevron (twice as wide as high) turned any way.
        const double side = 2.0 * std::ceil(std::hypot(_arrowSize, _arrowSize / 2) + 1.0);
        return QSizeF(side, side);
    }
    const int r = sprite.radius;
    if (sprite.home) {
        return QSizeF(2.0 * (r + 2), 2.0 * (r + 2));
    }
    double half = r + 2.0;
    if (!sprite.grouped && std::isfinite(sprite.gimbalYaw)) {
        half = 2.0 * r + 2.0;
    }
    const QFontMetricsF metrics(_font((sprite.current || sprite.grouped) ? _pointSize : _smallPointSize, sprite.current));
    half = std::max(half, _discSize(sprite).width() / 2.0 + 1.0);
    half = std::max(half, metrics.height() / 2.0 + 2.0);
    if (sprite.grouped) {
        const QFontMetricsF ellipsis(_font(_pointSize, true));
        half = std::max(half, r + ellipsis.height() + 2.0);
        half = std::max(half, ellipsis.horizontalAdvance(kEllipsis) / 2.0 + 2.0);
    }
    const double side = 2.0 * std::ceil(half);
    return QSizeF(side, side);
}

void MissionMarkerLayer::_paintSprite(QPainter &painter, const Sprite &sprite, const QRectF &rect) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QPointF center = rect.center();
    if (sprite.arrow) {
        // Two strokes meeting at the top centre of a box twice as wide as high.
        const double a = _arrowSize;
        painter.translate(center);
        painter.rotate(sprite.angle);
        QPen pen(_arrowColor, 2.0);
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        painter.drawLine(QPointF(-a, a / 2), QPointF(0, -a / 2));
        painter.drawLine(QPointF(0, -a / 2), QPointF(a, a / 2));
        painter.restore();
        return;
    }
    const double r = sprite.radius;
    const QRectF disc(center.x() - r, center.y() - r, 2 * r, 2 * r);
    if (sprite.home) {
        // Ringed dark, or in white while current; "H" in white.
        const double border = sprite.current ? 3.0 : 1.0;
        painter.setPen(QPen(sprite.current ? QColor(Qt::white) : QColor(0x20, 0x20, 0x20), border));
        painter.setBrush(_homeColor);
        painter.drawEllipse(disc.adjusted(border / 2, border / 2, -border / 2, -border / 2));
        QFont font = _font(_pointSize, true);
        font.setPixelSize(std::max(8, int(r)));
        painter.setFont(font);
        painter.setPen(QColor(Qt::white));
        painter.drawText(disc, Qt::AlignCenter | Qt::TextDontClip, sprite.label);
        painter.restore();
        return;
    }
    // The heading marks outside the disc: the gimbal's, then the vehicle's.
    if (!sprite.grouped && std::isfinite(sprite.gimbalYaw)) {
        const QList<QPair<double, QColor>> marks = {{sprite.gimbalYaw, _gimbalColor}, {sprite.vehicleYaw, QColor(Qt::white)}};
        for (const auto &mark : marks) {
            if (!std::isfinite(mark.first)) {
                continue;
            }
            painter.save();
            painter.translate(center);
            painter.rotate(mark.first);
            painter.fillRect(QRectF(-1, -2 * r, 2, r), mark.second);
            painter.restore();
        }
    }
    // A label wider than the disc ("Takeoff", a four-digit number) stretches it into a pill.
    const double border = sprite.current ? 2.0 : 1.0;
    const QSizeF discSize = _discSize(sprite);
    const QRectF pill(center.x() - discSize.width() / 2, disc.top(), discSize.width(), disc.height());
    painter.setPen(QPen(QColor(Qt::white), border));
    painter.setBrush(sprite.current ? _currentColor : _color);
    const QRectF outline = pill.adjusted(border / 2, border / 2, -border / 2, -border / 2);
    painter.drawRoundedRect(outline, outline.height() / 2, outline.height() / 2);
    painter.setPen(QColor(Qt::white));
    painter.setFont(_font((sprite.current || sprite.grouped) ? _pointSize : _smallPointSize, sprite.current));
    painter.drawText(pill, Qt::AlignCenter | Qt::TextDontClip, sprite.label);
    if (sprite.grouped) {
        painter.setFont(_font(_pointSize, true));
        painter.drawText(QRectF(rect.left(), disc.bottom(), rect.width(), rect.bottom() - disc.bottom()), Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip,
                         kEllipsis);
    }
    painter.restore();
}

void MissionMarkerLayer::_buildSheet(const QList<QString> &keys)
{
    const double ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    _sprites.clear();
    // Shelves of sprites, left to right and then downwards, a pixel apart.
    const int sheetWidth = int(std::ceil(kSheetWidth * ratio));
    int x = 0;
    int y = 0;
    int shelfHeight = 0;
    int width = 1;
    for (const QString &key : keys) {
        if (_sprites.contains(key)) {
            continue;
        }
        const QSizeF size = _spriteSize(_spriteSpecs.value(key));
        const int w = int(std::ceil(size.width() * ratio));
        const int h = int(std::ceil(size.height() * ratio));
        if ((x > 0) && (x + w > sheetWidth)) {
            x = 0;
            y += shelfHeight + 1;
            shelfHeight = 0;
        }
        _sprites.insert(key, QRect(x, y, w, h));
        x += w + 1;
        width = std::max(width, x);
        shelfHeight = std::max(shelfHeight, h);
    }
    _sheet = QImage(width, std::max(1, y + shelfHeight), QImage::Format_ARGB32_Premultiplied);
    // Point sizes turn into pixels as for the window's text.
    const QScreen *screen = window() && window()->screen() ? window()->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const int dotsPerMeter = qRound(screen->logicalDotsPerInchY() / 0.0254);
        _sheet.setDotsPerMeterX(dotsPerMeter);
        _sheet.setDotsPerMeterY(dotsPerMeter);
    }
    _sheet.fill(Qt::transparent);
    QPainter painter(&_sheet);
    for (auto it = _sprites.constBegin(); it != _sprites.constEnd(); ++it) {
        painter.save();
        painter.translate(it.value().topLeft());
        painter.scale(ratio, ratio);
        const Sprite &sprite = _spriteSpecs[it.key()];
        _paintSprite(painter, sprite, QRectF(QPointF(0, 0), _spriteSize(sprite)));
        painter.restore();
    }
    painter.end();
    // Only what the sheet holds is kept described (a long pan over a large mission would
    // otherwise collect every marker it passed).
    for (auto it = _spriteSpecs.begin(); it != _spriteSpecs.end();) {
        it = _sprites.contains(it.key()) ? std::next(it) : _spriteSpecs.erase(it);
    }
    _sheetRatio = ratio;
    ++_sheetSerial;
}

void MissionMarkerLayer::_place()
{
    TileMapItem *tileMap = map();
    if (!tileMap) {
        return;
    }
    setPosition(mapPointToParent(QPointF(0, 0)));
    setSize(tileMap->size());
    const TileMapCamera &camera = tileMap->camera();
    const int markersBefore = int(_shownMarkers.size());
    const int arrowsBefore = _shownArrows;
    const bool homeBefore = _homeRect.isValid();
    _shown.clear();
    _shownMarkers.clear();
    _shownArrows = 0;
    _homeRect = QRectF();
    const QRectF view(QPointF(0, 0), tileMap->size());
    const auto snapped = [](const QPointF &point) { return QPointF(std::round(point.x()), std::round(point.y())); };
    const auto finite = [](const QPointF &point) { return std::isfinite(point.x()) && std::isfinite(point.y()); };
    const QRectF markerView = view.adjusted(-_margin, -_margin, _margin, _margin);

    // The home beneath everything else.
    if (_home.item && _home.coordinate.isValid()) {
        const QPointF point = camera.coordinateToScreen(_home.coordinate);
        if (finite(point) && markerView.contains(point)) {
            Sprite sprite;
            sprite.home = true;
            sprite.label = _home.label;
            sprite.current = _home.current;
            sprite.radius = _homeRadius;
            Shown shown;
            shown.sprite = _spriteKey(sprite);
            const QPointF center = snapped(point);
            const QSizeF size = _spriteSize(sprite);
            shown.rect = QRectF(center - QPointF(size.width() / 2, size.height() / 2), size);
            _homeRect = QRectF(center - QPointF(sprite.radius, sprite.radius), QSizeF(2 * sprite.radius, 2 * sprite.radius));
            _shown.append(shown);
        }
    }

    // The chevrons first, beneath the markers.
    const QRectF arrowView = view.adjusted(-2 * _arrowSize, -2 * _arrowSize, 2 * _arrowSize, 2 * _arrowSize);
    for (const Arrow &arrow : std::as_const(_arrowList)) {
        const QPointF from = camera.coordinateToScreen(arrow.from);
        const QPointF to = camera.coordinateToScreen(arrow.to);
        const QPointF at = camera.coordinateToScreen(arrow.position);
        if (!finite(from) || !finite(to) || !finite(at) || (std::hypot(to.x() - from.x(), to.y() - from.y()) < 2 * _arrowSize)
            || !arrowView.contains(at)) {
            continue;
        }
        Sprite sprite;
        sprite.arrow = true;
        sprite.angle = int(std::lround(arrow.heading - tileMap->bearing())) % 360;
        sprite.angle = (sprite.angle < 0) ? sprite.angle + 360 : sprite.angle;
        Shown shown;
        shown.sprite = _spriteKey(sprite);
        const QSizeF size = _spriteSize(sprite);
        shown.rect = QRectF(snapped(at) - QPointF(size.width() / 2, size.height() / 2), size);
        _shown.append(shown);
        ++_shownArrows;
    }

    // The markers, each only where its disc (and a group's "…" beneath it) covers no other drawn
    // nor the home's: the current one first, then the others in the groups' order (by sequence
    // number). Far out, the numbers drawn can so be read; closer in, every marker has room. The
    // current one is drawn above the others.
    QList<Shown> candidates;
    QList<QRectF> footprints;
    QSizeF largest = _homeRect.size();
    const double ellipsisHeight = QFontMetricsF(_font(_pointSize, true)).height();
    for (const bool currentPass : {true, false}) {
        for (int i = 0; i < _markers.size(); ++i) {
            const Marker &marker = _markers.at(i);
            if ((marker.current != currentPass) || !marker.item || !marker.coordinate.isValid()) {
                continue;
            }
            const QPointF point = camera.coordinateToScreen(marker.coordinate);
            if (!finite(point) || !markerView.contains(point)) {
                continue;
            }
            Sprite sprite;
            sprite.label = marker.label;
            sprite.current = marker.current;
            sprite.grouped = marker.grouped;
            sprite.radius = marker.current ? _largeRadius : (marker.grouped ? _mediumRadius : _smallRadius);
            sprite.gimbalYaw = marker.grouped ? qQNaN() : marker.gimbalYaw;
            sprite.vehicleYaw = std::isfinite(sprite.gimbalYaw) ? marker.vehicleYaw : qQNaN();
            Shown shown;
            shown.sprite = _spriteKey(sprite);
            shown.marker = i;
            const QSizeF size = _spriteSize(sprite);
            const QSizeF discSize = _discSize(sprite);
            const QPointF center = _besideHome(snapped(point), discSize);
            shown.rect = QRectF(center - QPointF(size.width() / 2, size.height() / 2), size);
            shown.clickRect = QRectF(center - QPointF(discSize.width() / 2, discSize.height() / 2), discSize);
            footprints.append(marker.grouped ? shown.clickRect.adjusted(0, 0, 0, ellipsisHeight) : shown.clickRect);
            largest = largest.expandedTo(footprints.last().size());
            candidates.append(shown);
        }
    }
    MapMarkerSpacing spacing(largest);
    if (_homeRect.isValid()) {
        (void) spacing.take(_homeRect);
    }
    QList<Shown> placed;
    placed.reserve(candidates.size());
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        if (spacing.take(footprints.at(i))) {
            placed.append(candidates.at(i));
        }
    }
    for (const bool currentPass : {false, true}) {
        for (const Shown &shown : std::as_const(placed)) {
            if (_markers.at(shown.marker).current == currentPass) {
                _shownMarkers.append(int(_shown.size()));
                _shown.append(shown);
            }
        }
    }

    const double ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    bool complete = (ratio == _sheetRatio) && !_sheet.isNull();
    QList<QString> keys;
    keys.reserve(_shown.size());
    for (const Shown &shown : std::as_const(_shown)) {
        keys.append(shown.sprite);
        complete = complete && _sprites.contains(shown.sprite);
    }
    if (!complete && !keys.isEmpty()) {
        _buildSheet(keys);
    }
    update();
    if ((markersBefore != _shownMarkers.size()) || (arrowsBefore != _shownArrows) || (homeBefore != _homeRect.isValid())) {
        emit drawn();
    }
}

QSGNode *MissionMarkerLayer::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data)
{
    Q_UNUSED(data)
    auto *root = static_cast<LayerNode *>(oldNode);
    if (_shown.isEmpty() || _sheet.isNull() || !window()) {
        delete root;
        return nullptr;
    }
    if (!root) {
        root = new LayerNode();
    }
    if (root->sheetSerial != _sheetSerial || !root->texture) {
        QSGTexture *texture = window()->createTextureFromImage(_sheet);
        for (QSGNode *child = root->firstChild(); child; child = child->nextSibling()) {
            static_cast<QSGImageNode *>(child)->setTexture(texture);
        }
        delete root->texture;
        root->texture = texture;
        root->sheetSerial = _sheetSerial;
    }
    while (root->childCount() > _shown.size()) {
        QSGNode *last = root->lastChild();
        root->removeChildNode(last);
        delete last;
    }
    while (root->childCount() < _shown.size()) {
        QSGImageNode *node = window()->createImageNode();
        node->setOwnsTexture(false);
        node->setFiltering(QSGTexture::Linear);
        node->setTexture(root->texture);
        root->appendChildNode(node);
    }
    int index = 0;
    for (QSGNode *child = root->firstChild(); child; child = child->nextSibling(), ++index) {
        auto *node = static_cast<QSGImageNode *>(child);
        const Shown &shown = _shown.at(index);
        const QRectF rect = shown.rect;
        const QRectF source = QRectF(_sprites.value(shown.sprite));
        if (node->rect() != rect) {
            node->setRect(rect);
        }
        if (node->sourceRect() != source) {
            node->setSourceRect(source);
        }
    }
    return root;
}

const MissionMarkerLayer::Shown *MissionMarkerLayer::_shownMarkerAt(const QPointF &point) const
{
    // The topmost first.
    for (auto it = _shownMarkers.crbegin(); it != _shownMarkers.crend(); ++it) {
        const Shown &shown = _shown.at(*it);
        if (shown.clickRect.contains(point) && _markers.at(shown.marker).item) {
            return &shown;
        }
    }
    return nullptr;
}

const MissionMarkerLayer::Shown *MissionMarkerLayer::_shownMarkerOf(int sequenceNumber) const
{
    for (int index : _shownMarkers) {
        const Shown &shown = _shown.at(index);
        if (_markers.at(shown.marker).sequenceNumber == sequenceNumber) {
            return &shown;
        }
    }
    return nullptr;
}

QRectF MissionMarkerLayer::markerRect(int sequenceNumber) const
{
    const Shown *shown = _shownMarkerOf(sequenceNumber);
    return shown ? shown->clickRect : QRectF();
}

bool MissionMarkerLayer::markerGrouped(int sequenceNumber) const
{
    const Shown *shown = _shownMarkerOf(sequenceNumber);
    return shown && _markers.at(shown->marker).grouped;
}

bool MissionMarkerLayer::markerCurrent(int sequenceNumber) const
{
    const Shown *shown = _shownMarkerOf(sequenceNumber);
    return shown && _markers.at(shown->marker).current;
}

QObject *MissionMarkerLayer::missionItemAt(const QPointF &point) const
{
    const Shown *shown = _shownMarkerAt(point);
    return shown ? _markers.at(shown->marker).item.data() : nullptr;
}

bool MissionMarkerLayer::contains(const QPointF &point) const
{
    return _interactive && _shownMarkerAt(point);
}

void MissionMarkerLayer::mousePressEvent(QMouseEvent *event)
{
    const Shown *shown = (_interactive && (event->button() == Qt::LeftButton)) ? _shownMarkerAt(event->position()) : nullptr;
    if (!shown) {
        event->ignore();
        return;
    }
    _pressedItem = _markers.at(shown->marker).item;
    event->accept();
}

void MissionMarkerLayer::mouseReleaseEvent(QMouseEvent *event)
{
    QObject *pressed = _pressedItem.data();
    _pressedItem.clear();
    const Shown *shown = _shownMarkerAt(event->position());
    if (!_interactive || !pressed || !shown || (_markers.at(shown->marker).item != pressed)) {
        return;
    }
    // Copies: a handler may change the mission and with it the markers.
    const bool grouped = _markers.at(shown->marker).grouped;
    const QRectF rect = shown->clickRect;
    emit markerClicked(pressed, grouped, rect);
}

void MissionMarkerLayer::mouseUngrabEvent()
{
    _pressedItem.clear();
}
