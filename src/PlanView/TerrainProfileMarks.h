#pragma once

// The item marks over the terrain profile, drawn by one item however long the mission is: a
// grey line where each item sits along the path, a green stretch with the pattern's name from a
// pattern's entry to its exit, and a round label on each line (the item's number, or the first
// letter of its abbreviation; a pattern's first and last numbers), orange for the current item.
// Labels that would cover one drawn before them (the current item's first, then along the path)
// are left out, so that the numbers of a long mission can be read.
// A click on a label or a pattern stretch makes that item the current one.
//
// It follows the profile's marks and the marked items' numbers, names and currentness, and lays
// the marks out again before a frame whatever changed. A layout of a long mission is spread over
// several frames, a few milliseconds in each; the marks last laid out are painted until it is
// done.

#include "ObjectSignalWatch.h"
#include "TerrainProfileMarkPainter.h"

#include <QtCore/QHash>

#include <array>
#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QVariantList>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QFontMetricsF>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickPaintedItem>

class TerrainProfile;
struct TerrainProfileMark;

Q_MOC_INCLUDE("TerrainProfile.h")

class TerrainProfileMarks : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(TerrainProfile *profile READ profile WRITE setProfile NOTIFY profileChanged)
    /// Where the start of the path lies in this item (it reaches past the profile on both sides
    /// so that the labels at the ends are whole).
    Q_PROPERTY(double originX READ originX WRITE setOriginX NOTIFY originXChanged)
    Q_PROPERTY(double labelHeight READ labelHeight WRITE setLabelHeight NOTIFY labelHeightChanged)
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY fontChanged)
    /// The pattern names' colour.
    Q_PROPERTY(QColor textColor READ textColor WRITE setTextColor NOTIFY textColorChanged)
    /// The item lines' colour.
    Q_PROPERTY(QColor edgeColor READ edgeColor WRITE setEdgeColor NOTIFY edgeColorChanged)
    /// The labels drawn, in drawing order: maps with "x", "y", "width", "height" (in this item),
    /// "text", "sequenceNumber" and "current".
    Q_PROPERTY(QVariantList labels READ labels NOTIFY labelsChanged)
    Q_PROPERTY(int labelCount READ labelCount NOTIFY labelsChanged)

public:
    static inline const QColor kCurrentLabelColor = QColor(0xe0, 0x88, 0x2b);
    static inline const QColor kLabelColor = QColor(0x55, 0x55, 0x55);
    static inline const QColor kPatternColor = QColor::fromRgbF(0.0f, 0.6f, 0.0f, 0.35f);

    explicit TerrainProfileMarks(QQuickItem *parent = nullptr);
    ~TerrainProfileMarks() override;

    TerrainProfile *profile() const;
    void setProfile(TerrainProfile *profile);
    double originX() const { return _originX; }
    void setOriginX(double originX);
    double labelHeight() const { return _labelHeight; }
    void setLabelHeight(double labelHeight);
    QFont font() const { return _font; }
    void setFont(const QFont &font);
    QColor textColor() const { return _textColor; }
    void setTextColor(const QColor &color);
    QColor edgeColor() const { return _edgeColor; }
    void setEdgeColor(const QColor &color);
    QVariantList labels() const;
    int labelCount() const;

    /// The sequence number of the item whose label or pattern stretch is at `point` (the
    /// topmost drawn), or -1.
    Q_INVOKABLE int sequenceNumberAt(const QPointF &point) const;

    void paint(QPainter *painter) override;

signals:
    void profileChanged();
    void originXChanged();
    void labelHeightChanged();
    void fontChanged();
    void textColorChanged();
    void edgeColorChanged();
    void labelsChanged();

protected:
    void updatePolish() override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    using Label = TerrainProfileMarkPainter::Label;
    using Mark = TerrainProfileMarkPainter::Mark;

    void _marksChanged();
    void _watchAllItems();
    void _watchItems(int firstRow, int lastRow);
    Q_SLOT void _invalidate();
    /// Lays the marks out now (what reads the layout needs it whole).
    void _layOut() const;
    /// Goes on with the layout for about `budgetMs` (all of it when negative); true once it is
    /// done.
    bool _layOutSome(int budgetMs) const;
    void _startLayout() const;
    void _finishLayout() const;
    void _layOutMark(const TerrainProfileMark &profileMark) const;
    /// Leaves out the labels that would cover one kept before them.
    static void _dropCoveringLabels(QList<Mark> &marks, QList<Label> &labels);

    QPointer<TerrainProfile> _profile;
    QList<QMetaObject::Connection> _profileConnections;
    /// The marked items' numbers, names and currentness: the items of new rows are watched as
    /// they come, all of them anew when the marks are reset.
    ObjectSignalWatch _itemWatch{this, "_invalidate()",
                                 {"sequenceNumberChanged(int)", "lastSequenceNumberChanged(int)", "abbreviationChanged()", "isCurrentItemChanged(bool)",
                                  "patternNameChanged()"}};
    /// The items watched, each once.
    QHash<const QObject *, QPointer<QObject>> _watchedItems;
    double _originX = 0.0;
    double _labelHeight = 12.0;
    QFont _font;
    QColor _textColor = Qt::white;
    QColor _edgeColor = Qt::gray;

    mutable bool _layoutDirty = true;
    /// The layout differs from the one last painted.
    mutable bool _layoutChanged = true;
    mutable QList<Mark> _marks;
    mutable QList<Label> _labels;

    /// The layout under way: the profile's marks from `row` on are still to be laid out, with the
    /// scale, origin and height taken at its start.
    struct LayoutInProgress
    {
        bool running = false;
        qsizetype row = 0;
        double pixelsPerMeter = 0.0;
        double originX = 0.0;
        double markHeight = 0.0;
        QFontMetricsF metrics{QFont()};
        /// The advances of the characters met, measured once per layout (-1: not yet).
        std::array<double, 128> advances{};
        QList<Mark> marks;
        QList<Label> labels;
    };
    mutable LayoutInProgress _layout;
    int _pressedSequenceNumber = -1;
};
