#include "TerrainProfileMarkPainter.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>

#include <algorithm>
#include <cmath>

namespace {

// A text's ink is taken to reach this much above and below its letters' own height (the
// blending of its edge pixels).
constexpr double inkEdgePixels = 0.5;
// Two round labels joined into one shape fill the waist between them; up to this distance between
// their straight parts the waist is a fiftieth of a pixel deep.
constexpr double joinedGapPixels = 1.0;

} // namespace

TerrainProfileMarkPainter::TerrainProfileMarkPainter(const QFont &font, const Colours &colours)
    : _font(font)
    , _colours(colours)
{
    // Labels hold numbers and capitals, centred on the font's line: their ink runs from the
    // baseline up by the capital height.
    const QFontMetricsF metrics(_font);
    const double baselineBelowMiddle = (metrics.ascent() - metrics.descent()) / 2.0;
    _inkReach = std::max(std::abs(baselineBelowMiddle), std::abs(baselineBelowMiddle - metrics.capHeight())) + inkEdgePixels;
}

bool TerrainProfileMarkPainter::_covers(const Label &next, const Label &label) const
{
    if ((next.rect.top() != label.rect.top()) || (next.rect.height() != label.rect.height())) {
        return false;
    }
    // A label is a rectangle with round ends: at the text's highest and lowest ink its ends leave
    // this much of the rectangle uncovered.
    const double radius = next.rect.height() / 2.0;
    const double reach = std::min(_inkReach, radius);
    const double endIndent = radius - std::sqrt(radius * radius - reach * reach);
    const double centre = label.rect.center().x();
    const double textLeft = centre - label.textWidth / 2.0;
    const double textRight = centre + label.textWidth / 2.0;
    // The text's box includes the space beside its letters: what the covering label's edge pixels
    // let through of a text begun there is a blend of a few pixels.
    return (next.rect.left() + endIndent <= textLeft) && (textRight <= next.rect.right() - endIndent);
}

bool TerrainProfileMarkPainter::_joins(const Run &run, const Label &label) const
{
    const Label &last = *run.last;
    if ((label.current != last.current) || (label.rect.left() < last.rect.left()) || !_covers(label, last)) {
        return false;
    }
    // The straight parts of the two labels (between their round ends) meet or nearly so.
    const double radius = label.rect.height() / 2.0;
    return (label.rect.left() + radius) - (run.right - radius) <= joinedGapPixels;
}

void TerrainProfileMarkPainter::_addLine(Run &run, const QRectF &line)
{
    if (!run.lines.isEmpty()) {
        QRectF &joined = run.lines.last();
        if ((line.left() <= joined.right()) && (line.right() >= joined.left())) {
            joined = joined.united(line);
            return;
        }
    }
    run.lines.append(line);
}

void TerrainProfileMarkPainter::_flushRun(QPainter *painter, Run &run) const
{
    if (!run.last) {
        return;
    }
    // Each line is covered where its own label lies over it, as when they are drawn one by one.
    for (const QRectF &line : std::as_const(run.lines)) {
        painter->fillRect(line, _colours.edge);
    }
    const Label &last = *run.last;
    _paintLabel(painter, QRectF(run.left, last.rect.top(), run.right - run.left, last.rect.height()), last);
    run = Run{};
}

void TerrainProfileMarkPainter::_paintMark(QPainter *painter, const Mark &mark, const QList<Label> &labels, const QRectF &bounds) const
{
    const double markHeight = bounds.height();
    if (!mark.stretch.isEmpty() && mark.stretch.intersects(bounds)) {
        painter->fillRect(mark.stretch, _colours.pattern);
        if (!mark.patternName.isEmpty()) {
            painter->setPen(_colours.patternName);
            painter->drawText(mark.stretch, Qt::AlignCenter, mark.patternName);
        }
    }
    painter->fillRect(QRectF(mark.leftEdge, 0.0, 1.0, markHeight), _colours.edge);
    if (mark.rightEdge >= 0.0) {
        painter->fillRect(QRectF(mark.rightEdge, 0.0, 1.0, markHeight), _colours.edge);
    }
    for (int index = mark.firstLabel; index < mark.firstLabel + mark.labelCount; ++index) {
        const Label &label = labels.at(index);
        if (!label.rect.intersects(bounds)) {
            continue;
        }
        _paintLabel(painter, label.rect, label);
    }
}

void TerrainProfileMarkPainter::_paintLabel(QPainter *painter, const QRectF &shape, const Label &label) const
{
    const double radius = shape.height() / 2.0;
    painter->setPen(Qt::NoPen);
    painter->setBrush(label.current ? _colours.currentLabel : _colours.label);
    painter->drawRoundedRect(shape, radius, radius);
    painter->setPen(_colours.labelText);
    painter->drawText(label.rect, Qt::AlignCenter, label.text);
}

void TerrainProfileMarkPainter::paint(QPainter *painter, const QList<Mark> &marks, const QList<Label> &labels, const QSizeF &size) const
{
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setFont(_font);
    const QRectF bounds(QPointF(0.0, 0.0), size);
    const auto unlabelled = [](const Mark &mark) { return mark.stretch.isEmpty() && (mark.rightEdge < 0.0) && (mark.labelCount == 0); };
    // The lines of items whose labels were left out (too close to the next to be read) lie beneath
    // every label.
    Run lines;
    for (const Mark &mark : marks) {
        if (unlabelled(mark)) {
            _addLine(lines, QRectF(mark.leftEdge, 0.0, 1.0, size.height()));
        }
    }
    for (const QRectF &line : std::as_const(lines.lines)) {
        painter->fillRect(line, _colours.edge);
    }
    Run run;
    for (const Mark &mark : marks) {
        if (unlabelled(mark)) {
            continue;
        }
        const bool simple = mark.stretch.isEmpty() && (mark.rightEdge < 0.0) && (mark.labelCount == 1);
        const Label *label = simple ? &labels.at(mark.firstLabel) : nullptr;
        if (!label || !label->rect.intersects(bounds)) {
            _flushRun(painter, run);
            _paintMark(painter, mark, labels, bounds);
            continue;
        }
        // A label whose text the next one covers is painted with it: its text never shows.
        if (!run.last || !_joins(run, *label)) {
            _flushRun(painter, run);
            run.left = label->rect.left();
            run.right = label->rect.right();
        } else {
            run.right = std::max(run.right, label->rect.right());
        }
        run.last = label;
        _addLine(run, QRectF(mark.leftEdge, 0.0, 1.0, size.height()));
    }
    _flushRun(painter, run);
}
