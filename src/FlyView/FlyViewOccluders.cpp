/*
 * Turns the reported widget areas and shown flags into one rectangle per occluder type. A setter
 * that sees a real change stores it in `_measured`, announces the input and calls `_update()`,
 * which resolves all types afresh and announces the results only if one differs. `resolve()` and
 * its helpers are static and keep no state, so the result depends on the measurements alone. The
 * list getters filter the stored rectangles down to those with an area.
 */
#include "FlyViewOccluders.h"

#include <QtCore/QVariant>

#include <algorithm>
#include <cmath>

namespace {

// NaN never equals itself, so one that reached `_rects` would make `_update()` announce a change
// on every call.
double finiteOrZero(double value)
{
    return std::isfinite(value) ? value : 0.0;
}

// A rectangle with finite values and no negative size.
QRectF sane(const QRectF &rect)
{
    // A negative size becomes zero with the position kept, not flipped as `normalized()` would: x
    // 50, width -20 gives x 50, width 0.
    return QRectF(finiteOrZero(rect.x()), finiteOrZero(rect.y()), std::max(0.0, finiteOrZero(rect.width())),
                  std::max(0.0, finiteOrZero(rect.height())));
}

bool covers(const QRectF &rect)
{
    return rect.width() > 0 && rect.height() > 0;
}

} // namespace

FlyViewOccluders::FlyViewOccluders(QObject *parent)
    : QObject(parent)
{
    _update();
}

// On an 800 by 600 layer PipView gives (0, 600), TopRight (800, 0) and BottomRight (800, 600).
QPointF FlyViewOccluders::anchorCorner(Type type, const QSizeF &layer)
{
    const double width = finiteOrZero(layer.width());
    const double height = finiteOrZero(layer.height());
    switch (type) {
    case PipView:
    case VirtualJoystickLeft:
        return {0, height};
    case TopRight:
        return {width, 0};
    case BottomRight:
    case VirtualJoystickRight:
        return {width, height};
    case ToolStrip:
    case MapScale:
    case TypeCount:
        break;
    }
    return {0, 0};
}

QStringList FlyViewOccluders::typeNames()
{
    // Must stay in the order of the enum `Type`. Positions in `all` don't match these, as
    // rectangles without area are left out there.
    return {QStringLiteral("pipView"), QStringLiteral("toolStrip"), QStringLiteral("topRight"), QStringLiteral("bottomRight"),
            QStringLiteral("mapScale"), QStringLiteral("virtualJoystickLeft"), QStringLiteral("virtualJoystickRight")};
}

FlyViewOccluders::Rects FlyViewOccluders::resolve(const Measured &measured)
{
    Rects rects;
    auto collapsed = [&measured](Type type) { return QRectF(anchorCorner(type, measured.layer), QSizeF(0, 0)); };

    rects[PipView] = measured.pipViewShown ? sane(measured.pipView) : collapsed(PipView);

    // The guided-action strip and the map tools strip below it cover the map as one block.
    const QRectF strip = sane(measured.toolStrip);
    const QRectF tools = sane(measured.mapTools);
    if (measured.toolStripShown && measured.mapToolsShown) {
        // The block keeps the strip's top left corner, so it relies on the tools not starting
        // further left or higher. Strip (10, 10, 50, 200) with tools (10, 220, 70, 100) gives
        // right 80 and bottom 320, so (10, 10, 70, 310).
        const double right = std::max(strip.right(), tools.right());
        const double bottom = std::max(strip.bottom(), tools.bottom());
        rects[ToolStrip] = QRectF(strip.x(), strip.y(), right - strip.x(), bottom - strip.y());
    } else if (measured.toolStripShown) {
        rects[ToolStrip] = strip;
    } else if (measured.mapToolsShown) {
        rects[ToolStrip] = tools;
    } else {
        rects[ToolStrip] = collapsed(ToolStrip);
    }

    rects[TopRight] = measured.topRightShown ? sane(measured.topRight) : collapsed(TopRight);
    rects[BottomRight] = measured.bottomRightShown ? sane(measured.bottomRight) : collapsed(BottomRight);

    // The scale row keeps its place; the measurement panel under it widens and lengthens it.
    const QRectF row = sane(measured.mapScaleRow);
    if (measured.measurementPanelShown) {
        const QRectF panel = sane(measured.measurementPanel);
        // Widths are compared, not right edges, so the panel's x plays no part; its bottom edge
        // does count. Row (100, 500, 80, 20) with panel (100, 525, 150, 60) gives (100, 500, 150,
        // 85).
        const double width = std::max(row.width(), panel.width());
        const double height = std::max(row.bottom(), panel.bottom()) - row.y();
        rects[MapScale] = QRectF(row.x(), row.y(), width, height);
    } else {
        rects[MapScale] = row;
    }

    // Only the square pads at both ends of the joystick strip cover the map.
    const QRectF joystick = sane(measured.virtualJoystick);
    // A shown strip without area counts as hidden, so its pads go to the layer's bottom corners.
    if (measured.virtualJoystickShown && covers(joystick)) {
        // A 600 by 150 strip at x 0 gives 150-wide pads at x 0 and 450. The width limit keeps a
        // pad inside a strip narrower than it is high.
        const double side = std::min(joystick.height(), joystick.width());
        rects[VirtualJoystickLeft] = QRectF(joystick.x(), joystick.y(), side, side);
        rects[VirtualJoystickRight] = QRectF(joystick.right() - side, joystick.y(), side, side);
    } else {
        rects[VirtualJoystickLeft] = collapsed(VirtualJoystickLeft);
        rects[VirtualJoystickRight] = collapsed(VirtualJoystickRight);
    }
    return rects;
}

QList<QRectF> FlyViewOccluders::covering(const Rects &rects)
{
    QList<QRectF> result;
    for (const QRectF &rect : rects) {
        if (covers(rect)) {
            result.append(rect);
        }
    }
    return result;
}

QVariantList FlyViewOccluders::all() const
{
    QVariantList result;
    for (const QRectF &rect : covering(_rects)) {
        result.append(rect);
    }
    return result;
}

QVariantList FlyViewOccluders::translated(const QPointF &offset, const QVariantList &extra) const
{
    QVariantList result;
    auto append = [&result, &offset](const QRectF &rect) {
        if (covers(rect)) {
            result.append(rect.translated(offset));
        }
    };
    for (const QRectF &rect : covering(_rects)) {
        append(rect);
    }
    for (const QVariant &value : extra) {
        if (value.metaType() == QMetaType::fromType<QVariantMap>()) {
            // A plain script object with x, y, width and height.
            const QVariantMap map = value.toMap();
            // A missing key reads as 0, so an object without width or height is dropped by
            // `append`. Values that are neither a map nor convertible to a rectangle are skipped.
            append(sane(QRectF(map.value(QStringLiteral("x")).toDouble(), map.value(QStringLiteral("y")).toDouble(),
                               map.value(QStringLiteral("width")).toDouble(), map.value(QStringLiteral("height")).toDouble())));
        } else if (value.canConvert<QRectF>()) {
            append(sane(value.toRectF()));
        }
    }
    return result;
}

// Only collapsed rectangles depend on the layer's size; shown ones move when their own areas are
// set.
void FlyViewOccluders::setLayerSize(const QSizeF &size)
{
    if (_measured.layer != size) {
        _measured.layer = size;
        emit inputsChanged();
        _update();
    }
}

// `field` must be a member of `_measured`, since `_update()` resolves from there. Handlers of
// `inputsChanged` run before that and still read the former results.
void FlyViewOccluders::_setRect(QRectF &field, const QRectF &rect)
{
    if (field != rect) {
        field = rect;
        emit inputsChanged();
        _update();
    }
}

void FlyViewOccluders::_setFlag(bool &field, bool value)
{
    if (field != value) {
        field = value;
        emit inputsChanged();
        _update();
    }
}

void FlyViewOccluders::_update()
{
    const Rects rects = resolve(_measured);
    // Moving a hidden widget's area changes an input but no result, so it stops here. `_rects` is
    // replaced before the signal, so that handlers read the new rectangles.
    if (rects != _rects) {
        _rects = rects;
        emit occludersChanged();
    }
}
