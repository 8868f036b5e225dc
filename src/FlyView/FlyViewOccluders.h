#pragma once

// The rectangles of the fly view's widgets that cover the map, in widget-layer coordinates. The
// widget layer feeds in where each widget is; the map reads `all` to keep the vehicle out from
// under them, and widgets read single rectangles to place themselves. A hidden widget collapses
// to a zero-size rectangle at the corner it is anchored to, so its x and y stay usable.

#include <QtCore/QObject>
#include <QtCore/QRectF>
#include <QtCore/QSizeF>
#include <QtCore/QStringList>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>

#include <array>

class FlyViewOccluders : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    // Inputs: the layer's size and where each widget is (in layer coordinates) and whether it shows.
    Q_PROPERTY(QSizeF layerSize READ layerSize WRITE setLayerSize NOTIFY inputsChanged)
    Q_PROPERTY(QRectF pipViewArea READ pipViewArea WRITE setPipViewArea NOTIFY inputsChanged)
    Q_PROPERTY(bool pipViewShown READ pipViewShown WRITE setPipViewShown NOTIFY inputsChanged)
    Q_PROPERTY(QRectF toolStripArea READ toolStripArea WRITE setToolStripArea NOTIFY inputsChanged)
    Q_PROPERTY(bool toolStripShown READ toolStripShown WRITE setToolStripShown NOTIFY inputsChanged)
    Q_PROPERTY(QRectF mapToolsArea READ mapToolsArea WRITE setMapToolsArea NOTIFY inputsChanged)
    Q_PROPERTY(bool mapToolsShown READ mapToolsShown WRITE setMapToolsShown NOTIFY inputsChanged)
    Q_PROPERTY(QRectF topRightArea READ topRightArea WRITE setTopRightArea NOTIFY inputsChanged)
    Q_PROPERTY(bool topRightShown READ topRightShown WRITE setTopRightShown NOTIFY inputsChanged)
    Q_PROPERTY(QRectF bottomRightArea READ bottomRightArea WRITE setBottomRightArea NOTIFY inputsChanged)
    Q_PROPERTY(bool bottomRightShown READ bottomRightShown WRITE setBottomRightShown NOTIFY inputsChanged)
    /// The map scale row: its position and the width its shown children cover.
    Q_PROPERTY(QRectF mapScaleRowArea READ mapScaleRowArea WRITE setMapScaleRowArea NOTIFY inputsChanged)
    Q_PROPERTY(QRectF measurementPanelArea READ measurementPanelArea WRITE setMeasurementPanelArea NOTIFY inputsChanged)
    Q_PROPERTY(bool measurementPanelShown READ measurementPanelShown WRITE setMeasurementPanelShown NOTIFY inputsChanged)
    /// The whole virtual joystick strip; only the square pads at its ends cover the map.
    Q_PROPERTY(QRectF virtualJoystickArea READ virtualJoystickArea WRITE setVirtualJoystickArea NOTIFY inputsChanged)
    Q_PROPERTY(bool virtualJoystickShown READ virtualJoystickShown WRITE setVirtualJoystickShown NOTIFY inputsChanged)

    // Results.
    Q_PROPERTY(QRectF pipView READ pipView NOTIFY occludersChanged)
    Q_PROPERTY(QRectF toolStrip READ toolStrip NOTIFY occludersChanged)
    Q_PROPERTY(QRectF topRight READ topRight NOTIFY occludersChanged)
    Q_PROPERTY(QRectF bottomRight READ bottomRight NOTIFY occludersChanged)
    Q_PROPERTY(QRectF mapScale READ mapScale NOTIFY occludersChanged)
    Q_PROPERTY(QRectF virtualJoystickLeft READ virtualJoystickLeft NOTIFY occludersChanged)
    Q_PROPERTY(QRectF virtualJoystickRight READ virtualJoystickRight NOTIFY occludersChanged)
    /// The rectangles above with a positive width and height, in the order of `types`.
    Q_PROPERTY(QVariantList all READ all NOTIFY occludersChanged)
    Q_PROPERTY(QStringList types READ types CONSTANT)

public:
    enum Type { PipView, ToolStrip, TopRight, BottomRight, MapScale, VirtualJoystickLeft, VirtualJoystickRight, TypeCount };
    using Rects = std::array<QRectF, TypeCount>;

    /// Where the widgets are, as the layer reports them.
    struct Measured {
        QSizeF layer;
        QRectF pipView;
        bool pipViewShown = false;
        QRectF toolStrip;
        bool toolStripShown = false;
        QRectF mapTools;
        bool mapToolsShown = false;
        QRectF topRight;
        bool topRightShown = false;
        QRectF bottomRight;
        bool bottomRightShown = false;
        QRectF mapScaleRow;
        QRectF measurementPanel;
        bool measurementPanelShown = false;
        QRectF virtualJoystick;
        bool virtualJoystickShown = false;
    };

    explicit FlyViewOccluders(QObject *parent = nullptr);

    /// The occluder of every type for the measured widgets.
    static Rects resolve(const Measured &measured);
    /// The rectangles with a positive width and height, in type order.
    static QList<QRectF> covering(const Rects &rects);
    /// Where a hidden widget of `type` collapses to on a layer of `layer` size.
    static QPointF anchorCorner(Type type, const QSizeF &layer);
    static QStringList typeNames();

    /// `all` joined with `extra` rectangles, each moved by `offset` (from layer to map coordinates).
    Q_INVOKABLE QVariantList translated(const QPointF &offset, const QVariantList &extra = {}) const;

    QSizeF layerSize() const { return _measured.layer; }
    void setLayerSize(const QSizeF &size);
    void setPipViewArea(const QRectF &rect) { _setRect(_measured.pipView, rect); }
    void setPipViewShown(bool shown) { _setFlag(_measured.pipViewShown, shown); }
    void setToolStripArea(const QRectF &rect) { _setRect(_measured.toolStrip, rect); }
    void setToolStripShown(bool shown) { _setFlag(_measured.toolStripShown, shown); }
    void setMapToolsArea(const QRectF &rect) { _setRect(_measured.mapTools, rect); }
    void setMapToolsShown(bool shown) { _setFlag(_measured.mapToolsShown, shown); }
    void setTopRightArea(const QRectF &rect) { _setRect(_measured.topRight, rect); }
    void setTopRightShown(bool shown) { _setFlag(_measured.topRightShown, shown); }
    void setBottomRightArea(const QRectF &rect) { _setRect(_measured.bottomRight, rect); }
    void setBottomRightShown(bool shown) { _setFlag(_measured.bottomRightShown, shown); }
    void setMapScaleRowArea(const QRectF &rect) { _setRect(_measured.mapScaleRow, rect); }
    void setMeasurementPanelArea(const QRectF &rect) { _setRect(_measured.measurementPanel, rect); }
    void setMeasurementPanelShown(bool shown) { _setFlag(_measured.measurementPanelShown, shown); }
    void setVirtualJoystickArea(const QRectF &rect) { _setRect(_measured.virtualJoystick, rect); }
    void setVirtualJoystickShown(bool shown) { _setFlag(_measured.virtualJoystickShown, shown); }

    QRectF pipViewArea() const { return _measured.pipView; }
    bool pipViewShown() const { return _measured.pipViewShown; }
    QRectF toolStripArea() const { return _measured.toolStrip; }
    bool toolStripShown() const { return _measured.toolStripShown; }
    QRectF mapToolsArea() const { return _measured.mapTools; }
    bool mapToolsShown() const { return _measured.mapToolsShown; }
    QRectF topRightArea() const { return _measured.topRight; }
    bool topRightShown() const { return _measured.topRightShown; }
    QRectF bottomRightArea() const { return _measured.bottomRight; }
    bool bottomRightShown() const { return _measured.bottomRightShown; }
    QRectF mapScaleRowArea() const { return _measured.mapScaleRow; }
    QRectF measurementPanelArea() const { return _measured.measurementPanel; }
    bool measurementPanelShown() const { return _measured.measurementPanelShown; }
    QRectF virtualJoystickArea() const { return _measured.virtualJoystick; }
    bool virtualJoystickShown() const { return _measured.virtualJoystickShown; }

    QRectF pipView() const { return _rects[PipView]; }
    QRectF toolStrip() const { return _rects[ToolStrip]; }
    QRectF topRight() const { return _rects[TopRight]; }
    QRectF bottomRight() const { return _rects[BottomRight]; }
    QRectF mapScale() const { return _rects[MapScale]; }
    QRectF virtualJoystickLeft() const { return _rects[VirtualJoystickLeft]; }
    QRectF virtualJoystickRight() const { return _rects[VirtualJoystickRight]; }
    QVariantList all() const;
    QStringList types() const { return typeNames(); }

signals:
    void inputsChanged();
    void occludersChanged();

private:
    void _setRect(QRectF &field, const QRectF &rect);
    void _setFlag(bool &field, bool value);
    void _update();

    Measured _measured;
    Rects _rects;
};
