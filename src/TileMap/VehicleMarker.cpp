#include "VehicleMarker.h"
#include "TileMapItem.h"
#include "MOXLoggingCategory.h"

#include <QtCore/QHash>
#include <QtGui/QFontMetricsF>
#include <QtGui/QImageReader>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtQuick/QQuickWindow>
#include <QtQuick/QSGImageNode>
#include <QtQuick/QSGTexture>
#include <QtQuick/QSGTransformNode>

#include <cmath>

MOX_LOGGING_CATEGORY(VehicleMarkerLog, "TileMap.VehicleMarker")

namespace {

/// The pictures of the markers, by what they show: every vehicle of one kind shares its icon,
/// every "Vehicle N" label is painted once.
class PictureCache
{
public:
    static constexpr int kMaxPictures = 256;

    /// The picture of `key`, painted by `paint` the first time it is asked for.
    template<typename Paint>
    QImage picture(const QString &key, Paint paint)
    {
        const auto it = _pictures.constFind(key);
        if (it != _pictures.cend()) {
            return it.value();
        }
        if (_pictures.size() >= kMaxPictures) {
            _pictures.clear();
        }
        return _pictures.insert(key, paint()).value();
    }

private:
    QHash<QString, QImage> _pictures;
};

PictureCache &pictureCache()
{
    static PictureCache cache;
    return cache;
}

/// The file behind an image source: resources and local files only.
QString pictureFile(const QUrl &source)
{
    if (source.scheme() == QLatin1String("qrc")) {
        return QLatin1Char(':') + source.path();
    }
    if (source.isLocalFile()) {
        return source.toLocalFile();
    }
    if (source.isRelative() && source.path().startsWith(QLatin1Char('/'))) {
        return QLatin1Char(':') + source.path();
    }
    return {};
}

/// The image read at the largest size that fits `pixels` with its proportions kept; null when
/// it cannot be read.
QImage readFitted(const QString &file, const QSize &pixels)
{
    QImageReader reader(file);
    QSize natural = reader.size();
    if (!natural.isValid() || natural.isEmpty()) {
        natural = pixels;
    }
    reader.setScaledSize(natural.scaled(pixels, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull()) {
        qCWarning(VehicleMarkerLog) << "cannot read the vehicle image" << file << reader.errorString();
    }
    return image;
}

/// The marker drawn while the image is unavailable: an arrow pointing up, or a disc.
QImage drawnIcon(bool arrow, double size, double ratio)
{
    const int pixels = qMax(1, int(std::ceil(size * ratio)));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(ratio);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0xEE, 0x34, 0x24));
    painter.setPen(QPen(Qt::white, 2.0));
    const double w = size;
    const double h = size;
    if (arrow) {
        QPainterPath path;
        path.moveTo(w / 2, h * 0.05);
        path.lineTo(w * 0.9, h * 0.9);
        path.lineTo(w / 2, h * 0.7);
        path.lineTo(w * 0.1, h * 0.9);
        path.closeSubpath();
        painter.drawPath(path);
    } else {
        painter.drawEllipse(QPointF(w / 2, h / 2), w * 0.3, w * 0.3);
    }
    return image;
}

QImage paintedLabel(const QString &text, const QFont &font, const QColor &color, double ratio)
{
    const QFontMetricsF metrics(font);
    const QSizeF size(std::ceil(metrics.horizontalAdvance(text)) + 2.0, std::ceil(metrics.height()));
    QImage image(qMax(1, int(std::ceil(size.width() * ratio))), qMax(1, int(std::ceil(size.height() * ratio))),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(ratio);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(QRectF(QPointF(0, 0), size), Qt::AlignCenter, text);
    return image;
}

/// The marker's nodes: the icon turned about the item's centre, and the label. The root is a
/// transform node (always the identity) rather than a plain node: the software renderer keeps
/// the state of transform nodes only, and takes the state of a changed node's parent from what it
/// kept, so the turned icon and a label added later need a transform node above them to be drawn
/// where the item is.
class MarkerNode : public QSGTransformNode
{
public:
    ~MarkerNode() override
    {
        delete iconTexture;
        delete labelTexture;
    }

    QSGTransformNode *turn = nullptr;
    QSGImageNode *icon = nullptr;
    QSGImageNode *label = nullptr;
    QSGTexture *iconTexture = nullptr;
    QSGTexture *labelTexture = nullptr;
    quint64 iconSerial = 0;
    quint64 labelSerial = 0;
};

void replaceTexture(QQuickWindow *window, QSGImageNode *node, QSGTexture *&texture, const QImage &image)
{
    QSGTexture *replacement = window->createTextureFromImage(image);
    node->setTexture(replacement);
    delete texture;
    texture = replacement;
}

/// Sets what changed only: a node set again is drawn again.
void setNodeRects(QSGImageNode *node, const QRectF &rect, const QRectF &source)
{
    if (node->rect() != rect) {
        node->setRect(rect);
    }
    if (node->sourceRect() != source) {
        node->setSourceRect(source);
    }
}

} // namespace

VehicleMarker::VehicleMarker(QQuickItem *parent)
    : MapQuickItem(parent)
{
    setFlag(ItemHasContents, true);
}

VehicleMarker::~VehicleMarker() = default;

bool VehicleMarker::headingKnown(double heading)
{
    return std::isfinite(heading) && std::abs(heading) <= 720.0;
}

void VehicleMarker::setImageSource(const QUrl &source)
{
    if (_imageSource == source) {
        return;
    }
    _imageSource = source;
    _lookChanged();
    emit imageSourceChanged();
}

void VehicleMarker::setHeading(double heading)
{
    if (_heading == heading || (std::isnan(_heading) && std::isnan(heading))) {
        return;
    }
    const bool wasKnown = headingKnown(_heading);
    _heading = heading;
    // Only the drawn stand-in (arrow or disc) depends on whether the heading is known.
    if (!_imageReadable && (wasKnown != headingKnown(heading))) {
        _lookChanged();
    }
    _updateRotation();
    emit headingChanged();
}

void VehicleMarker::setLabelText(const QString &text)
{
    if (_labelText == text) {
        return;
    }
    _labelText = text;
    _lookChanged();
    emit labelChanged();
}

void VehicleMarker::setLabelFont(const QFont &font)
{
    if (_labelFont == font) {
        return;
    }
    _labelFont = font;
    _lookChanged();
    emit labelChanged();
}

void VehicleMarker::setLabelColor(const QColor &color)
{
    if (_labelColor == color) {
        return;
    }
    _labelColor = color;
    _lookChanged();
    emit labelChanged();
}

VehicleMarker::Kind VehicleMarker::_kind() const
{
    if (_imageReadable) {
        return Kind::Image;
    }
    return headingKnown(_heading) ? Kind::Arrow : Kind::Disc;
}

QString VehicleMarker::iconKind() const
{
    switch (_kind()) {
    case Kind::Image:
        return QStringLiteral("image");
    case Kind::Arrow:
        return QStringLiteral("arrow");
    case Kind::Disc:
        break;
    }
    return QStringLiteral("disc");
}

void VehicleMarker::updateMapGeometry()
{
    MapQuickItem::updateMapGeometry();
    _updateRotation();
}

void VehicleMarker::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    MapQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) {
        _lookChanged();
    }
}

void VehicleMarker::_updateRotation()
{
    const double bearing = map() ? map()->bearing() : 0.0;
    const double rotation = (headingKnown(_heading) ? _heading : 0.0) - bearing;
    if (rotation == _iconRotation) {
        return;
    }
    _iconRotation = rotation;
    update();
    emit iconChanged();
}

void VehicleMarker::_lookChanged()
{
    _lookDirty = true;
    // A polish asked for before the item is in a window would be lost: it is asked for again
    // when the item enters one.
    if (window()) {
        polish();
    }
}

void VehicleMarker::itemChange(ItemChange change, const ItemChangeData &value)
{
    MapQuickItem::itemChange(change, value);
    if (change == ItemDevicePixelRatioHasChanged) {
        // Painted again for the new screen's pixels.
        _lookChanged();
    } else if (change == ItemSceneChange && value.window && _lookDirty) {
        polish();
    }
}

void VehicleMarker::updatePolish()
{
    MapQuickItem::updatePolish();
    if (!_lookDirty) {
        return;
    }
    _lookDirty = false;
    const double ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QSizeF itemSize = size();
    const Kind kindBefore = _kind();

    // The icon: the image when it can be read, else the drawn one.
    QImage icon;
    const QString file = pictureFile(_imageSource);
    _imageReadable = false;
    if (!file.isEmpty() && !itemSize.isEmpty()) {
        const QSize pixels(qMax(1, int(std::ceil(itemSize.width() * ratio))), qMax(1, int(std::ceil(itemSize.height() * ratio))));
        const QString key = QStringLiteral("image|%1|%2x%3").arg(file).arg(pixels.width()).arg(pixels.height());
        const QImage image = pictureCache().picture(key, [&]() {
            QImage read = readFitted(file, pixels);
            read.setDevicePixelRatio(ratio);
            return read;
        });
        _imageReadable = !image.isNull();
        icon = image;
    }
    if (icon.isNull() && !itemSize.isEmpty()) {
        const bool arrow = headingKnown(_heading);
        const double side = qMin(itemSize.width(), itemSize.height());
        const QString key = QStringLiteral("drawn|%1|%2|%3").arg(arrow).arg(side).arg(ratio);
        icon = pictureCache().picture(key, [&]() { return drawnIcon(arrow, side, ratio); });
    }
    if (icon.cacheKey() != _icon.cacheKey()) {
        _icon = icon;
        ++_iconSerial;
    }

    QImage label;
    if (!_labelText.isEmpty()) {
        const QString key = QStringLiteral("label|%1|%2|%3|%4").arg(_labelText, _labelFont.toString(), _labelColor.name(QColor::HexArgb)).arg(ratio);
        label = pictureCache().picture(key, [&]() { return paintedLabel(_labelText, _labelFont, _labelColor, ratio); });
    }
    if (label.cacheKey() != _label.cacheKey()) {
        _label = label;
        ++_labelSerial;
    }
    update();
    if (kindBefore != _kind()) {
        emit iconChanged();
    }
}

QSGNode *VehicleMarker::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data)
{
    Q_UNUSED(data)
    auto *root = static_cast<MarkerNode *>(oldNode);
    QQuickWindow *quickWindow = window();
    if (!quickWindow || _icon.isNull()) {
        delete root;
        return nullptr;
    }
    if (!root) {
        // Not in the scene yet: its nodes may join before their textures are set.
        root = new MarkerNode();
        root->turn = new QSGTransformNode();
        root->appendChildNode(root->turn);
        root->icon = quickWindow->createImageNode();
        root->icon->setFiltering(QSGTexture::Linear);
        root->turn->appendChildNode(root->icon);
        root->iconSerial = _iconSerial - 1;
    }

    const QSizeF itemSize = size();
    if (root->iconSerial != _iconSerial) {
        root->iconSerial = _iconSerial;
        replaceTexture(quickWindow, root->icon, root->iconTexture, _icon);
    }
    const QSizeF iconSize = _icon.deviceIndependentSize();
    setNodeRects(root->icon, QRectF(QPointF((itemSize.width() - iconSize.width()) / 2, (itemSize.height() - iconSize.height()) / 2), iconSize),
                 QRectF(QPointF(0, 0), _icon.size()));
    QTransform turn;
    turn.translate(itemSize.width() / 2, itemSize.height() / 2);
    turn.rotate(_iconRotation);
    turn.translate(-itemSize.width() / 2, -itemSize.height() / 2);
    const QMatrix4x4 matrix(turn);
    if (root->turn->matrix() != matrix) {
        root->turn->setMatrix(matrix);
    }

    if (_label.isNull()) {
        if (root->label) {
            root->removeChildNode(root->label);
            delete root->label;
            root->label = nullptr;
            delete root->labelTexture;
            root->labelTexture = nullptr;
        }
        root->labelSerial = _labelSerial;
        return root;
    }
    // A node joins the tree with its texture set: the renderer reads it as the node comes.
    const bool labelAdded = !root->label;
    if (labelAdded) {
        root->label = quickWindow->createImageNode();
        root->label->setFiltering(QSGTexture::Linear);
        root->labelSerial = _labelSerial - 1;
    }
    if (root->labelSerial != _labelSerial) {
        root->labelSerial = _labelSerial;
        replaceTexture(quickWindow, root->label, root->labelTexture, _label);
    }
    const QSizeF labelSize = _label.deviceIndependentSize();
    setNodeRects(root->label, QRectF(QPointF((itemSize.width() - labelSize.width()) / 2, itemSize.height()), labelSize),
                 QRectF(QPointF(0, 0), _label.size()));
    if (labelAdded) {
        root->appendChildNode(root->label);
    }
    return root;
}
