#include "TerrainProfileMarks.h"

#include "ComplexMissionItem.h"
#include "MapMarkerSpacing.h"
#include "MissionController.h"
#include "TerrainProfile.h"
#include "TerrainProfileMarkModel.h"
#include "VisualMissionItem.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QMouseEvent>
#include <QtCore/QElapsedTimer>

#include <algorithm>
#include <array>

TerrainProfileMarks::TerrainProfileMarks(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAcceptedMouseButtons(Qt::LeftButton);
    setAntialiasing(true);
}

TerrainProfileMarks::~TerrainProfileMarks() = default;

TerrainProfile *TerrainProfileMarks::profile() const
{
    return _profile.data();
}

void TerrainProfileMarks::setProfile(TerrainProfile *profile)
{
    if (_profile == profile) {
        return;
    }
    for (const QMetaObject::Connection &connection : std::as_const(_profileConnections)) {
        disconnect(connection);
    }
    _profileConnections.clear();
    _profile = profile;
    if (profile) {
        QAbstractItemModel *model = profile->itemMarks();
        _profileConnections << connect(profile, &TerrainProfile::pixelsPerMeterChanged, this, &TerrainProfileMarks::_invalidate)
                            << connect(model, &QAbstractItemModel::dataChanged, this, &TerrainProfileMarks::_invalidate)
                            << connect(model, &QAbstractItemModel::rowsInserted, this,
                                       [this](const QModelIndex &, int first, int last) {
                                           _watchItems(first, last);
                                           _invalidate();
                                       })
                            << connect(model, &QAbstractItemModel::rowsRemoved, this, &TerrainProfileMarks::_invalidate)
                            << connect(model, &QAbstractItemModel::modelReset, this, &TerrainProfileMarks::_marksChanged);
    }
    _marksChanged();
    emit profileChanged();
}

void TerrainProfileMarks::setOriginX(double originX)
{
    if (_originX != originX) {
        _originX = originX;
        _invalidate();
        emit originXChanged();
    }
}

void TerrainProfileMarks::setLabelHeight(double labelHeight)
{
    if (_labelHeight != labelHeight) {
        _labelHeight = labelHeight;
        _invalidate();
        emit labelHeightChanged();
    }
}

void TerrainProfileMarks::setFont(const QFont &font)
{
    if (_font != font) {
        _font = font;
        // The same rectangles in another font look different.
        _layoutChanged = true;
        _invalidate();
        emit fontChanged();
    }
}

void TerrainProfileMarks::setTextColor(const QColor &color)
{
    if (_textColor != color) {
        _textColor = color;
        update();
        emit textColorChanged();
    }
}

void TerrainProfileMarks::setEdgeColor(const QColor &color)
{
    if (_edgeColor != color) {
        _edgeColor = color;
        update();
        emit edgeColorChanged();
    }
}

void TerrainProfileMarks::_marksChanged()
{
    _watchAllItems();
    _invalidate();
}

/// Numbers, names and the current item change on the items themselves, not in the marks.
void TerrainProfileMarks::_watchAllItems()
{
    // Thousands of marks: the signals are connected by index, and the old connections end in
    // steps (ObjectSignalWatch).
    _itemWatch.clear();
    _watchedItems.clear();
    if (_profile) {
        _watchItems(0, int(_profile->marks().size()) - 1);
    }
}

// Marks come in batches as a long mission arrives: only the items of the new rows are watched,
// so that each batch costs what it brings, not what came before. An item that leaves the marks
// stays watched (it is mostly deleted with its connections; one that stays only asks for a
// layout that would be done anyway), and is not watched twice when it comes back.
void TerrainProfileMarks::_watchItems(int firstRow, int lastRow)
{
    if (!_profile) {
        return;
    }
    const QList<TerrainProfileMark> &marks = _profile->marks();
    lastRow = std::min(lastRow, int(marks.size()) - 1);
    for (int row = std::max(firstRow, 0); row <= lastRow; ++row) {
        QObject *const item = marks.at(row).item.data();
        if (!item) {
            continue;
        }
        // A deleted item's address may be taken by a new one: its entry no longer points to it.
        const auto watched = _watchedItems.constFind(item);
        if ((watched != _watchedItems.constEnd()) && (watched.value() == item)) {
            continue;
        }
        _itemWatch.watch(qobject_cast<VisualMissionItem *>(item));
        _watchedItems.insert(item, item);
    }
    // Entries of deleted items go once they outnumber the marks.
    if (_watchedItems.size() > 2 * marks.size() + 64) {
        _watchedItems.removeIf([](const auto &entry) { return entry.value().isNull(); });
    }
}

// The layout is redone before the next frame; the marks are painted again only if it changed.
// Thousands of items announce numbers and names that mostly stay as they were, and painting
// thousands of labels again for each announcement would hold the GUI thread.
void TerrainProfileMarks::_invalidate()
{
    _layoutDirty = true;
    polish();
}

void TerrainProfileMarks::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.height() != oldGeometry.height()) {
        _invalidate();
    }
}

void TerrainProfileMarks::updatePolish()
{
    // A few milliseconds of layout before each frame: the marks of a hundred thousand items take
    // several frames, which go on drawing the marks laid out before.
    constexpr int layoutBudgetMs = 6;
    if ((_layoutDirty || _layout.running) && !_layOutSome(layoutBudgetMs)) {
        polish();
    } else if (_layoutDirty) {
        polish();
    }
    if (_layoutChanged) {
        update();
        emit labelsChanged();
    }
}

void TerrainProfileMarks::_layOut() const
{
    if (_layoutDirty) {
        // Whatever changed since the layout under way began counts.
        _layout.running = false;
    }
    if (_layoutDirty || _layout.running) {
        (void) _layOutSome(-1);
    }
}

void TerrainProfileMarks::_startLayout() const
{
    _layoutDirty = false;
    _layout.running = true;
    _layout.row = 0;
    _layout.pixelsPerMeter = _profile ? _profile->pixelsPerMeter() : 0.0;
    _layout.originX = _originX;
    _layout.markHeight = height();
    _layout.metrics = QFontMetricsF(_font);
    _layout.advances.fill(-1.0);
    _layout.marks.clear();
    _layout.labels.clear();
    if (_profile && (_layout.pixelsPerMeter > 0.0)) {
        const qsizetype count = _profile->marks().size();
        _layout.marks.reserve(count);
        // One label per item; patterns have two.
        _layout.labels.reserve(count + count / 8 + 16);
    }
}

void TerrainProfileMarks::_finishLayout() const
{
    _layout.running = false;
    _dropCoveringLabels(_layout.marks, _layout.labels);
    if ((_layout.marks != _marks) || (_layout.labels != _labels)) {
        _layoutChanged = true;
    }
    _marks = std::exchange(_layout.marks, {});
    _labels = std::exchange(_layout.labels, {});
}

bool TerrainProfileMarks::_layOutSome(int budgetMs) const
{
    if (!_layout.running) {
        _startLayout();
    }
    if (!_profile || (_layout.pixelsPerMeter <= 0.0)) {
        _finishLayout();
        return true;
    }
    // The clock is read every few hundred marks.
    constexpr qsizetype marksBetweenClockReadings = 256;
    QElapsedTimer clock;
    clock.start();
    // The profile's marks may have changed since the layout began: what is left of them counts,
    // and the layout is done again after this one.
    const QList<TerrainProfileMark> &marks = _profile->marks();
    while (_layout.row < marks.size()) {
        const qsizetype end = std::min(marks.size(), _layout.row + marksBetweenClockReadings);
        for (; _layout.row < end; ++_layout.row) {
            _layOutMark(marks.at(_layout.row));
        }
        if ((budgetMs >= 0) && (_layout.row < marks.size()) && clock.hasExpired(budgetMs)) {
            return false;
        }
    }
    _finishLayout();
    return true;
}

void TerrainProfileMarks::_layOutMark(const TerrainProfileMark &profileMark) const
{
    const auto *item = qobject_cast<const VisualMissionItem *>(profileMark.item.data());
    if (!item) {
        return;
    }
    // Labels are item numbers or one letter: their widths are sums of a few characters' advances,
    // each measured once per layout, rather than thousands of strings shaped one by one.
    const auto textWidth = [this](const QString &text) {
        const QFontMetricsF &metrics = _layout.metrics;
        double width = 0.0;
        for (const QChar character : text) {
            const char16_t code = character.unicode();
            if (code >= _layout.advances.size()) {
                return metrics.horizontalAdvance(text);
            }
            double &advance = _layout.advances[code];
            if (advance < 0.0) {
                advance = metrics.horizontalAdvance(character);
            }
            width += advance;
        }
        return width;
    };
    const auto addLabel = [&](double centreX, const QString &text, int sequenceNumber, bool current) {
        const double width = textWidth(text);
        const double labelWidth = std::max(width + 4.0, _labelHeight);
        _layout.labels.append(Label{QRectF(centreX - labelWidth / 2.0, 0.0, labelWidth, _labelHeight), text, width, sequenceNumber, current});
    };
    const double entryX = _layout.originX + profileMark.entryDistance * _layout.pixelsPerMeter;
    const double exitX = _layout.originX + profileMark.exitDistance * _layout.pixelsPerMeter;
    const double markWidth = std::max(exitX - entryX, 1.0);
    Mark mark;
    mark.leftEdge = entryX;
    mark.sequenceNumber = item->sequenceNumber();
    mark.firstLabel = int(_layout.labels.size());
    const bool current = item->isCurrentItem();
    if (profileMark.complex) {
        mark.stretch = QRectF(entryX, 0.0, markWidth, _layout.markHeight);
        if (const auto *complex = qobject_cast<const ComplexMissionItem *>(item)) {
            mark.patternName = complex->patternName();
        }
        mark.rightEdge = entryX + markWidth - 1.0;
        addLabel(entryX, QString::number(item->sequenceNumber()), item->sequenceNumber(), current);
        addLabel(entryX + markWidth, QString::number(item->lastSequenceNumber()), item->sequenceNumber(), current);
    } else {
        const QString abbreviation = item->abbreviation();
        addLabel(entryX, abbreviation.isEmpty() ? QString::number(item->sequenceNumber()) : abbreviation.left(1), item->sequenceNumber(), current);
    }
    mark.labelCount = int(_layout.labels.size()) - mark.firstLabel;
    _layout.marks.append(mark);
}

void TerrainProfileMarks::_dropCoveringLabels(QList<Mark> &marks, QList<Label> &labels)
{
    // A long mission's labels would lie over each other in their one row: only those that cover
    // none kept are drawn, the current item's first, then along the path.
    QSizeF largest;
    for (const Label &label : std::as_const(labels)) {
        largest = largest.expandedTo(label.rect.size());
    }
    MapMarkerSpacing spacing(largest);
    QList<char> kept(labels.size(), 0);
    for (const bool currentPass : {true, false}) {
        for (qsizetype i = 0; i < labels.size(); ++i) {
            if ((labels.at(i).current == currentPass) && spacing.take(labels.at(i).rect)) {
                kept[i] = 1;
            }
        }
    }
    QList<Label> keptLabels;
    keptLabels.reserve(labels.size());
    for (Mark &mark : marks) {
        const int first = int(keptLabels.size());
        for (int i = mark.firstLabel; i < mark.firstLabel + mark.labelCount; ++i) {
            if (kept.at(i)) {
                keptLabels.append(labels.at(i));
            }
        }
        mark.firstLabel = first;
        mark.labelCount = int(keptLabels.size()) - first;
    }
    labels.swap(keptLabels);
}

QVariantList TerrainProfileMarks::labels() const
{
    _layOut();
    QVariantList result;
    result.reserve(_labels.size());
    for (const Label &label : std::as_const(_labels)) {
        result.append(QVariantMap{{QStringLiteral("x"), label.rect.x()},
                                  {QStringLiteral("y"), label.rect.y()},
                                  {QStringLiteral("width"), label.rect.width()},
                                  {QStringLiteral("height"), label.rect.height()},
                                  {QStringLiteral("text"), label.text},
                                  {QStringLiteral("sequenceNumber"), label.sequenceNumber},
                                  {QStringLiteral("current"), label.current}});
    }
    return result;
}

int TerrainProfileMarks::labelCount() const
{
    _layOut();
    return int(_labels.size());
}

int TerrainProfileMarks::sequenceNumberAt(const QPointF &point) const
{
    _layOut();
    // Later marks are drawn over earlier ones, and a mark's labels over its stretch.
    for (qsizetype i = _marks.size() - 1; i >= 0; --i) {
        const Mark &mark = _marks.at(i);
        for (int label = mark.firstLabel + mark.labelCount - 1; label >= mark.firstLabel; --label) {
            if (_labels.at(label).rect.contains(point)) {
                return mark.sequenceNumber;
            }
        }
        if (mark.stretch.contains(point)) {
            return mark.sequenceNumber;
        }
    }
    return -1;
}

void TerrainProfileMarks::paint(QPainter *painter)
{
    // The marks last laid out: a layout under way goes on before the next frames.
    _layoutChanged = false;
    const TerrainProfileMarkPainter markPainter(_font, {_textColor, _edgeColor, kLabelColor, kCurrentLabelColor, kPatternColor, Qt::white});
    markPainter.paint(painter, _marks, _labels, QSizeF(width(), height()));
}

void TerrainProfileMarks::mousePressEvent(QMouseEvent *event)
{
    _pressedSequenceNumber = sequenceNumberAt(event->position());
    if (_pressedSequenceNumber < 0) {
        event->ignore();
        return;
    }
    event->accept();
}

void TerrainProfileMarks::mouseReleaseEvent(QMouseEvent *event)
{
    const int pressed = std::exchange(_pressedSequenceNumber, -1);
    if ((pressed >= 0) && (sequenceNumberAt(event->position()) == pressed) && _profile && _profile->missionController()) {
        _profile->missionController()->setCurrentPlanViewSeqNum(pressed, true);
    }
    event->accept();
}
