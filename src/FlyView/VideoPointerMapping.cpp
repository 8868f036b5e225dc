/*
 * Converts pointer positions between view pixels and the normalised coordinates used for gimbal
 * and tracking commands. The functions keep no state, so each result depends on the arguments
 * alone. Tracking conversions first check that the video has a size, because the shared
 * normalising helper divides by it.
 */
#include "VideoPointerMapping.h"

#include <algorithm>
#include <cmath>

namespace {

// std::clamp passes NaN through, so non-finite values are turned into 0 first.
double clampUnit(double value)
{
    return std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0;
}

bool hasSize(const QRectF &rect)
{
    return (rect.width() > 0.0) && (rect.height() > 0.0) && std::isfinite(rect.width()) && std::isfinite(rect.height());
}

// Callers must have checked the rectangle with hasSize. Points in the margins land on the nearest
// picture edge.
QPointF normalisedInVideo(const QPointF &point, const QRectF &videoRect)
{
    return QPointF(clampUnit((point.x() - videoRect.x()) / videoRect.width()), clampUnit((point.y() - videoRect.y()) / videoRect.height()));
}

} // namespace

VideoPointerMapping::VideoPointerMapping(QObject *parent)
    : QObject(parent)
{
}

QPointF VideoPointerMapping::gimbalPoint(double x, double y, double width, double height)
{
    // The negated comparisons also catch a NaN width or height, which a plain <= 0 test would let
    // through.
    if (!(width > 0.0) || !(height > 0.0) || !std::isfinite(x) || !std::isfinite(y)) {
        return QPointF(0.0, 0.0);
    }
    // In an 800 by 600 view, the pointer (600, 150) gives (0.5, 0.5): right of the centre and
    // above it.
    return QPointF(std::clamp((2.0 * x / width) - 1.0, -1.0, 1.0), std::clamp((-2.0 * y / height) + 1.0, -1.0, 1.0));
}

QVariantMap VideoPointerMapping::trackingPoint(double x, double y, const QRectF &videoRect)
{
    if (!hasSize(videoRect)) {
        return QVariantMap{{QStringLiteral("valid"), false}};
    }
    const QPointF point = normalisedInVideo(QPointF(x, y), videoRect);
    // The radius is a share of the width alone: 20 pixels on an 800 pixel wide video give 0.025.
    // The cap at 1 matters for videos narrower than 20 pixels.
    return QVariantMap{{QStringLiteral("valid"), true},
                       {QStringLiteral("x"), point.x()},
                       {QStringLiteral("y"), point.y()},
                       {QStringLiteral("radius"), std::min(kTrackingPointRadiusPixels / videoRect.width(), 1.0)}};
}

QRectF VideoPointerMapping::trackingRect(const QPointF &from, const QPointF &to, const QRectF &videoRect)
{
    if (!hasSize(videoRect)) {
        return QRectF();
    }
    // Sorting the coordinates lets the drag run in any direction. Clamping comes before the size
    // test, so a drag wholly inside one margin collapses to zero width or height and is rejected.
    const QPointF a = normalisedInVideo(QPointF(std::min(from.x(), to.x()), std::min(from.y(), to.y())), videoRect);
    const QPointF b = normalisedInVideo(QPointF(std::max(from.x(), to.x()), std::max(from.y(), to.y())), videoRect);
    const QRectF rect(a, b);
    if ((rect.width() < kMinTrackingRectSize) || (rect.height() < kMinTrackingRectSize)) {
        return QRectF(); // a mostly horizontal or vertical stroke, not a selection
    }
    return rect;
}

// Reverses the normalisation by scaling and then adding the video's origin; nothing is clamped, so
// values outside 0..1 land outside the picture.
QRectF VideoPointerMapping::viewRectForTrackingRect(const QRectF &normalised, const QRectF &videoRect)
{
    return QRectF(videoRect.x() + (normalised.x() * videoRect.width()), videoRect.y() + (normalised.y() * videoRect.height()),
                  normalised.width() * videoRect.width(), normalised.height() * videoRect.height());
}

QPointF VideoPointerMapping::viewPointForTrackingPoint(const QPointF &normalised, const QRectF &videoRect)
{
    return QPointF(videoRect.x() + (normalised.x() * videoRect.width()), videoRect.y() + (normalised.y() * videoRect.height()));
}
