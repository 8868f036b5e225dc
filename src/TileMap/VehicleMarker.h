#pragma once

#include <QtCore/QUrl>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QImage>

#include "MapQuickItem.h"

/// A vehicle's icon on the map, drawn by the item itself (QML type VehicleMarker, the base of
/// VehicleMapItem): the image `imageSource` fitted into the item and turned to `heading` on the
/// map (minus the map's bearing; north up while the heading is unknown, NaN). While the image
/// cannot be read, a drawn arrow turned the same way, or a disc without a heading. `labelText`,
/// when set, is centred below the icon. Its source item
/// (the gimbal wedges) is drawn behind the icon when its z is negative.
///
/// The icon is one turned textured rectangle and the label one more, both cut from pictures that
/// are painted once per look and shared by every marker: with a hundred vehicles on the map the
/// scene stays a few nodes per vehicle, and nothing is laid out again while they move.
class VehicleMarker : public MapQuickItem
{
    Q_OBJECT
    Q_PROPERTY(QUrl imageSource READ imageSource WRITE setImageSource NOTIFY imageSourceChanged)
    /// Degrees from north; NaN while unknown.
    Q_PROPERTY(double heading READ heading WRITE setHeading NOTIFY headingChanged)
    Q_PROPERTY(QString labelText READ labelText WRITE setLabelText NOTIFY labelChanged)
    Q_PROPERTY(QFont labelFont READ labelFont WRITE setLabelFont NOTIFY labelChanged)
    Q_PROPERTY(QColor labelColor READ labelColor WRITE setLabelColor NOTIFY labelChanged)
    /// Degrees clockwise the icon is turned on screen (the heading less the map's bearing; 0 while
    /// the heading is unknown).
    Q_PROPERTY(double iconRotation READ iconRotation NOTIFY iconChanged)
    /// What the icon shows: "image", or while the image cannot be read "arrow" (heading known) or
    /// "disc" (no heading).
    Q_PROPERTY(QString iconKind READ iconKind NOTIFY iconChanged)

public:
    explicit VehicleMarker(QQuickItem *parent = nullptr);
    ~VehicleMarker() override;

    QUrl imageSource() const { return _imageSource; }
    void setImageSource(const QUrl &source);
    double heading() const { return _heading; }
    void setHeading(double heading);
    QString labelText() const { return _labelText; }
    void setLabelText(const QString &text);
    QFont labelFont() const { return _labelFont; }
    void setLabelFont(const QFont &font);
    QColor labelColor() const { return _labelColor; }
    void setLabelColor(const QColor &color);

    double iconRotation() const { return _iconRotation; }
    QString iconKind() const;

    void updateMapGeometry() override;

    /// Whether a heading is one to draw (a finite number of sensible size).
    static bool headingKnown(double heading);

signals:
    void imageSourceChanged();
    void headingChanged();
    void labelChanged();
    void iconChanged();

protected:
    void updatePolish() override;
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    enum class Kind { Image, Arrow, Disc };

    void _updateRotation();
    void _lookChanged();
    Kind _kind() const;

    QUrl _imageSource;
    double _heading = qQNaN();
    QString _labelText;
    QFont _labelFont;
    QColor _labelColor = QColor(Qt::white);
    double _iconRotation = 0.0;

    // Made by updatePolish on the GUI thread, turned into textures by updatePaintNode.
    QImage _icon;
    QImage _label;
    quint64 _iconSerial = 0;
    quint64 _labelSerial = 0;
    bool _imageReadable = false;
    bool _lookDirty = true;
};
