#pragma once

// Paints the terrain profile's item marks (laid out by TerrainProfileMarks): for each mark in
// order its pattern stretch, its line or lines, then its round labels, each label with its text.
//
// A long mission puts hundreds of labels on each stretch of a few pixels, each drawn over the one
// before. Their texts are then covered by the labels that follow, and their round shapes join into
// one. Such a stack is painted as what shows of it: the lines of its items, one round shape over
// the whole stack and the last label's text. Painting every label and text of a 5 000-item mission
// took the thread that draws the window about 45 ms, while the GUI thread waited for it.

#include <QtCore/QList>
#include <QtCore/QRectF>
#include <QtCore/QSizeF>
#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtGui/QFont>

class QPainter;

class TerrainProfileMarkPainter
{
public:
    struct Label
    {
        QRectF rect;
        QString text;
        double textWidth = 0.0;  ///< the text's advance, centred in `rect`
        int sequenceNumber = -1;
        bool current = false;
        bool operator==(const Label &other) const = default;
    };
    struct Mark
    {
        QRectF stretch;  ///< empty for a simple item
        QString patternName;
        double leftEdge = 0.0;
        double rightEdge = -1.0;  ///< < 0 for a simple item
        int sequenceNumber = -1;
        int firstLabel = 0;
        int labelCount = 0;
        bool operator==(const Mark &other) const = default;
    };
    struct Colours
    {
        QColor patternName;
        QColor edge;
        QColor label;
        QColor currentLabel;
        QColor pattern;
        QColor labelText;
    };

    TerrainProfileMarkPainter(const QFont &font, const Colours &colours);

    /// Paints `marks` (whose labels are in `labels`) in an item of `size`.
    void paint(QPainter *painter, const QList<Mark> &marks, const QList<Label> &labels, const QSizeF &size) const;

private:
    /// Whether `next`, drawn after `label`, covers every pixel of `label`'s text.
    bool _covers(const Label &next, const Label &label) const;

    /// Labels drawn one over the next, painted at once (flushRun).
    struct Run
    {
        const Label *last = nullptr;
        double left = 0.0;
        double right = 0.0;
        QList<QRectF> lines;  ///< the items' lines, touching ones joined
    };

    bool _joins(const Run &run, const Label &label) const;
    static void _addLine(Run &run, const QRectF &line);
    void _flushRun(QPainter *painter, Run &run) const;
    void _paintMark(QPainter *painter, const Mark &mark, const QList<Label> &labels, const QRectF &bounds) const;
    /// A round `shape` in the label's colour, the label's text over it.
    void _paintLabel(QPainter *painter, const QRectF &shape, const Label &label) const;

    QFont _font;
    Colours _colours;
    /// How far the text's ink reaches above or below a label's middle, at most.
    double _inkReach = 0.0;
};
