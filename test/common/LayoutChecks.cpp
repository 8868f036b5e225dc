#include "LayoutChecks.h"

#include <QtCore/QHash>
#include <QtCore/QRegularExpression>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QFontMetricsF>
#include <QtGui/QTextDocument>
#include <QtGui/QTextLayout>
#include <QtGui/QTextDocumentFragment>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <algorithm>
#include <cmath>

namespace LayoutChecks {

namespace {

// What rounding and anti-aliasing leave over at the edges of a box, in pixels.
constexpr qreal edgeTolerance = 1.5;

bool isText(const QQuickItem *item)
{
    return item->inherits("QQuickText") || item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit");
}

bool isInput(const QQuickItem *item)
{
    return item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit");
}

bool isFlickable(const QQuickItem *item)
{
    return item->inherits("QQuickFlickable");
}

// Controls an operator works: whatever lies outside the window of these cannot be used.
bool isOperatedControl(const QQuickItem *item)
{
    return item->inherits("QQuickAbstractButton") || item->inherits("QQuickComboBox") || item->inherits("QQuickSpinBox")
        || item->inherits("QQuickSlider") || item->inherits("QQuickRangeSlider") || item->inherits("QQuickDial")
        || item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit")
        || (item->inherits("QQuickMouseArea") && item->isEnabled());
}

// Controls with a face of their own, over which a text of another item must not be drawn.
bool hasFace(const QQuickItem *item)
{
    if (item->inherits("QQuickTextField") || item->inherits("QQuickComboBox") || item->inherits("QQuickSpinBox")
        || item->inherits("QQuickSlider") || item->inherits("QQuickRangeSlider") || item->inherits("QQuickSwitch")
        || item->inherits("QQuickCheckBox") || item->inherits("QQuickRadioButton")) {
        return true;
    }
    if (item->inherits("QQuickButton")) {
        const auto *background = item->property("background").value<QQuickItem *>();
        if (!background || !background->isVisible() || background->opacity() < 0.05) {
            return false;
        }
        const QVariant color = background->property("color");
        const QVariant border = background->property("border.width");
        return !color.isValid() || color.value<QColor>().alpha() > 0 || (border.isValid() && border.toReal() > 0);
    }
    return false;
}

QString plainText(const QQuickItem *item)
{
    QString text = item->property("text").toString();
    if (item->inherits("QQuickText") || item->inherits("QQuickTextEdit")) {
        const int format = item->property("textFormat").toInt(); // 0 Plain, 1 Rich, 2 Auto, 3 Styled, 4 Markdown
        // (Automatic text is rich only where Qt takes it so: "<not set>" stays as it is.)
        if (format != 0 && (format != 2 || Qt::mightBeRichText(text))) {
            text = QTextDocumentFragment::fromHtml(text).toPlainText();
        }
    }
    if (item->inherits("QQuickTextInput") && item->property("echoMode").toInt() != 0) {
        return QString(); // a password's dots say nothing
    }
    return text;
}

QString shortened(const QString &text, int length = 70)
{
    QString single = text.simplified();
    return single.size() > length ? single.left(length - 1) + QChar(0x2026) : single;
}

QString typeName(const QQuickItem *item)
{
    QString name = QString::fromLatin1(item->metaObject()->className());
    for (const char *marker : {"_QMLTYPE_", "_QML_"}) {
        const int at = name.indexOf(QLatin1String(marker));
        if (at > 0) {
            name.truncate(at);
        }
    }
    return name;
}

QRectF sceneBox(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// What the item paints: a text's laid-out box (beyond its own box where it overflows), the
// visible part of an input's text, the box of anything else.
QRectF paintedBox(const QQuickItem *item)
{
    if (item->inherits("QQuickText")) {
        return item->mapRectToScene(item->boundingRect());
    }
    if (isInput(item)) {
        return item->mapRectToScene(item->boundingRect()).intersected(sceneBox(item));
    }
    return sceneBox(item);
}

qreal lineHeight(const QQuickItem *item)
{
    return QFontMetricsF(item->property("font").value<QFont>()).height();
}

// The first word that the text's own line breaking breaks inside ("Read" / "y"), laid out as the
// item lays it out (its font, width and wrap mode, design metrics as Qt's rendering uses); a path,
// an address or a hash (more than 24 characters) is longer than many a row and is broken where
// it must be. Empty when no word is broken.
QString wordBrokenInside(const QQuickItem *item, const QString &content)
{
    const qreal room = item->width() - item->property("leftPadding").toReal() - item->property("rightPadding").toReal();
    if (room <= 0) {
        return QString();
    }
    QTextLayout layout(content, item->property("font").value<QFont>());
    QTextOption option;
    option.setWrapMode(item->property("wrapMode").toInt() == 3 ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setUseDesignMetrics(item->property("renderType").toInt() != 1); // 1: Text.NativeRendering
    layout.setTextOption(option);
    layout.beginLayout();
    QList<int> starts;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(room);
        starts.append(line.textStart());
    }
    layout.endLayout();
    const auto wordCharacter = [](QChar c) { return c.isLetterOrNumber(); };
    for (int start : std::as_const(starts)) {
        if (start <= 0 || start >= content.size() || !wordCharacter(content.at(start - 1)) || !wordCharacter(content.at(start))) {
            continue;
        }
        int first = start;
        while (first > 0 && !content.at(first - 1).isSpace()) {
            --first;
        }
        int last = start;
        while (last < content.size() && !content.at(last).isSpace()) {
            ++last;
        }
        if (last - first <= 24) {
            return content.mid(first, last - first);
        }
    }
    return QString();
}

struct Node
{
    QQuickItem *item = nullptr;
    int paintIndex = 0;
    qreal opacity = 1;
    bool skipped = false; ///< left out of the checks (a map): it only hides what lies under it
};

// The tree in the order the scene graph paints it: children by z (stable), those below zero
// under their parent, the rest over it.
void paintOrder(QQuickItem *item, qreal parentOpacity, QList<Node> &nodes, QHash<const QQuickItem *, int> &indexOf,
                const Options &options)
{
    if (!item->isVisible()) {
        return;
    }
    const qreal opacity = parentOpacity * item->opacity();
    if (options.skipSubtree && options.skipSubtree(item)) {
        indexOf.insert(item, int(nodes.size()));
        nodes.append(Node{item, int(nodes.size()), opacity, true});
        return;
    }
    QList<QQuickItem *> children = item->childItems();
    std::stable_sort(children.begin(), children.end(), [](const QQuickItem *a, const QQuickItem *b) { return a->z() < b->z(); });
    auto child = children.cbegin();
    for (; child != children.cend() && (*child)->z() < 0; ++child) {
        paintOrder(*child, opacity, nodes, indexOf, options);
    }
    indexOf.insert(item, int(nodes.size()));
    nodes.append(Node{item, int(nodes.size()), opacity});
    for (; child != children.cend(); ++child) {
        paintOrder(*child, opacity, nodes, indexOf, options);
    }
}

bool isAncestor(const QQuickItem *ancestor, const QQuickItem *item)
{
    for (const QQuickItem *p = item ? item->parentItem() : nullptr; p; p = p->parentItem()) {
        if (p == ancestor) {
            return true;
        }
    }
    return false;
}

// The part of `box` (scene) that the clips above `item` let through now, within the window.
QRectF shownPart(const QQuickItem *item, QRectF box, const QRectF &windowRect)
{
    if (item->clip()) {
        box &= item->mapRectToScene(item->clipRect());
    }
    for (const QQuickItem *a = item->parentItem(); a && !box.isEmpty(); a = a->parentItem()) {
        if (a->clip()) {
            box &= a->mapRectToScene(a->clipRect());
        }
    }
    return box & windowRect;
}

bool containsWithin(const QRectF &outer, const QRectF &inner, qreal dx, qreal dy)
{
    return inner.left() >= outer.left() - dx && inner.right() <= outer.right() + dx && inner.top() >= outer.top() - dy
        && inner.bottom() <= outer.bottom() + dy;
}

// Whether a scrolling view holds a page that is handed the room it has (it reads
// `availableHeight`), which lays itself out to fit that room rather than to run on.
// (Every control has an `availableHeight` of its own, its height less its padding.)
bool holdsPageSizedToFit(const QQuickItem *content)
{
    const auto sizedToFit = [](const QQuickItem *item) {
        return !item->inherits("QQuickControl") && item->property("availableHeight").isValid();
    };
    for (const QQuickItem *child : content->childItems()) {
        if (sizedToFit(child)) {
            return true;
        }
        for (const QQuickItem *grandChild : child->childItems()) {
            if (sizedToFit(grandChild)) {
                return true;
            }
        }
    }
    return false;
}

struct Placement
{
    Kind kind = Kind::Cut;
    bool fault = false;
    const QQuickItem *by = nullptr;
    QRectF box;
    QRectF limit;
};

// Where `box` (scene) of `item` can be seen once every scrollable area above it is scrolled to
// show it: a fault when a clip that does not scroll cuts it, when it reaches past the end of a
// scrollable area's content, or when it lies outside the window.
Placement placement(const QQuickItem *item, QRectF box, const QRectF &windowRect, qreal dx, qreal dy, qreal smallScroll, bool partShowingDoes)
{
    Placement result;
    result.box = box;
    if (item->clip() && item->inherits("QQuickText")) {
        const QRectF own = item->mapRectToScene(item->clipRect());
        if (!containsWithin(own, box, dx, dy)) {
            return Placement{Kind::Cut, true, item, box, own};
        }
    }
    for (const QQuickItem *a = item->parentItem(); a; a = a->parentItem()) {
        if (isFlickable(a)) {
            const auto *content = a->property("contentItem").value<QQuickItem *>();
            if (!content) {
                continue;
            }
            // A content size left at -1 is the view's own (a list that scrolls one way only).
            const qreal contentWidth = a->property("contentWidth").toReal();
            const qreal contentHeight = a->property("contentHeight").toReal();
            const QRectF extent = content->mapRectToScene(QRectF(a->property("originX").toReal(), a->property("originY").toReal(),
                                                                 contentWidth < 0 ? a->width() : contentWidth,
                                                                 contentHeight < 0 ? a->height() : contentHeight));
            // An area scrolled past its end (an overshoot, a list that shrank) shows its items
            // where they are; only what the extent does not hold is out of reach.
            if (!containsWithin(extent, box, dx, dy) && !containsWithin(sceneBox(a), box, dx, dy)) {
                return Placement{Kind::BeyondScroll, true, a, box, extent};
            }
            // Scrolled into view: as much of it as the viewport holds.
            const QRectF viewport = sceneBox(a);
            const qreal overflowX = contentWidth - a->width();
            const qreal overflowY = contentHeight - a->height();
            const bool cutX = box.left() < viewport.left() - dx || box.right() > viewport.right() + dx;
            const bool cutY = box.top() < viewport.top() - dy || box.bottom() > viewport.bottom() + dy;
            if (((cutX && overflowX > edgeTolerance && overflowX < smallScroll) || (cutY && overflowY > edgeTolerance && overflowY < smallScroll))
                && holdsPageSizedToFit(content)) {
                return Placement{Kind::BarelyScrolls, true, a, box, viewport};
            }
            QRectF moved = box;
            if (moved.width() <= viewport.width()) {
                moved.moveLeft(std::clamp(moved.left(), viewport.left(), viewport.right() - moved.width()));
            } else {
                moved.moveLeft(viewport.left());
            }
            if (moved.height() <= viewport.height()) {
                moved.moveTop(std::clamp(moved.top(), viewport.top(), viewport.bottom() - moved.height()));
            } else {
                moved.moveTop(viewport.top());
            }
            box = moved & viewport;
            continue;
        }
        if (a->clip()) {
            const QRectF clip = a->mapRectToScene(a->clipRect());
            if (!containsWithin(clip, box, dx, dy)) {
                const QRectF shown = box & clip;
                // Wholly hidden by a clip (a folded section, a page slid away) is hidden on purpose.
                if (shown.width() < 1 || shown.height() < 1) {
                    return result;
                }
                if (partShowingDoes) {
                    box = shown;
                    continue;
                }
                return Placement{Kind::Cut, true, a, box, clip};
            }
        }
    }
    if (!containsWithin(windowRect, box, dx, dy) && !(partShowingDoes && !(box & windowRect).isEmpty())) {
        return Placement{Kind::OffWindow, true, nullptr, box, windowRect};
    }
    return result;
}

QString rectText(const QRectF &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(qRound(r.x())).arg(qRound(r.y())).arg(qRound(r.width())).arg(qRound(r.height()));
}

const QRegularExpression &exponentPattern()
{
    static const QRegularExpression pattern(QStringLiteral(R"((?<![\w.])[-+]?\d+(?:\.\d+)?[eE][-+]?\d+(?![\w.]))"));
    return pattern;
}

const QRegularExpression &placeholderPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(\b(?:NaN|nan|undefined|Infinity|inf)\b|\[object \w+\]|^\s*null\s*$|^\s*-1(?:\.0+)?\s*$)"));
    return pattern;
}

} // namespace

QString kindName(Kind kind)
{
    switch (kind) {
    case Kind::Elided: return QStringLiteral("elided text");
    case Kind::Cut: return QStringLiteral("cut by its parent");
    case Kind::BeyondScroll: return QStringLiteral("past the end of its scroll area");
    case Kind::BarelyScrolls: return QStringLiteral("cut by a view that barely scrolls");
    case Kind::OffWindow: return QStringLiteral("outside the window");
    case Kind::BrokenWord: return QStringLiteral("word broken");
    case Kind::FieldTooNarrow: return QStringLiteral("field narrower than its value");
    case Kind::TextOverText: return QStringLiteral("text over text");
    case Kind::TextOverControl: return QStringLiteral("text over a control");
    case Kind::TextCovered: return QStringLiteral("text partly covered");
    case Kind::BadValue: return QStringLiteral("unformatted value");
    case Kind::EmptyValue: return QStringLiteral("empty value");
    }
    return QString();
}

QString Finding::key() const
{
    return kindName(kind) + QLatin1Char('|') + item + QLatin1Char('|') + text;
}

QString Finding::describe() const
{
    return QStringLiteral("%1: %2 \"%3\"%4").arg(kindName(kind), item, shortened(text, 90), detail.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(detail));
}

QString describeItem(const QQuickItem *item)
{
    QString description = typeName(item);
    if (!item->objectName().isEmpty()) {
        description += QStringLiteral(" '%1'").arg(item->objectName());
    }
    if (const auto *fact = item->property("fact").value<QObject *>(); fact && !fact->property("name").toString().isEmpty()) {
        description += QStringLiteral(" of %1").arg(fact->property("name").toString());
    }
    for (const QQuickItem *a = item->parentItem(); a; a = a->parentItem()) {
        if (!a->objectName().isEmpty()) {
            description += QStringLiteral(" in %1").arg(a->objectName());
            break;
        }
    }
    return description;
}

bool isMapContent(const QQuickItem *item)
{
    return item->inherits("TileMapItem");
}

QList<Finding> check(QQuickWindow *window, QQuickItem *root, const Options &options)
{
    QList<Finding> findings;
    if (!window || !window->contentItem()) {
        return findings;
    }
    const QRectF windowRect(0, 0, window->width(), window->height());
    QList<Node> nodes;
    QHash<const QQuickItem *, int> indexOf;
    paintOrder(window->contentItem(), 1.0, nodes, indexOf, options);

    struct TextBox
    {
        const Node *node;
        QRectF shown;
        QString text;
        qreal line;
    };
    QList<TextBox> texts;
    QList<std::pair<const Node *, QRectF>> faces;
    QList<std::pair<const Node *, QRectF>> opaque;

    for (const Node &node : std::as_const(nodes)) {
        QQuickItem *item = node.item;
        if (node.opacity < 0.05) {
            continue;
        }
        // What lets less than a tenth of what is under it show through hides it.
        // (A map draws its whole box, tiles or its background.)
        if (((item->inherits("QQuickRectangle") && node.opacity * item->property("color").value<QColor>().alphaF() >= 0.9)
             || (item->inherits("TileMapItem") && node.opacity >= 0.9))
            && item->width() > 0 && item->height() > 0) {
            opaque.append({&node, shownPart(item, sceneBox(item), windowRect)});
        }
        if (node.skipped) {
            continue;
        }
        if (root && item != root && !isAncestor(root, item)) {
            continue;
        }
        if (hasFace(item)) {
            const QRectF shown = shownPart(item, sceneBox(item), windowRect);
            if (!shown.isEmpty()) {
                faces.append({&node, shown});
            }
        }
        const bool text = isText(item);
        const QString content = text ? plainText(item) : item->property("text").toString();
        if (text && content.trimmed().isEmpty()) {
            // An empty value beside its label is looked for from the label.
            continue;
        }
        if (!text && !isOperatedControl(item)) {
            continue;
        }
        if (item->width() <= 0 && item->height() <= 0 && !text) {
            continue;
        }
        const qreal line = text ? lineHeight(item) : 0;
        const QRectF box = text ? paintedBox(item) : sceneBox(item);
        if (box.width() < 1 || box.height() < 1) {
            continue;
        }
        // An input area (a MouseArea) serves wherever part of it shows: a ruler or a strip wider
        // than its frame is cut on purpose. Only one that shows nowhere is looked after.
        const bool inputArea = item->inherits("QQuickMouseArea");
        const Placement where = (inputArea && !shownPart(item, box, windowRect).isEmpty())
            ? Placement{}
            : placement(item, box, windowRect, edgeTolerance, text ? std::max(edgeTolerance, line * 0.2) : edgeTolerance,
                        options.smallScroll, inputArea);
        if (where.fault) {
            QString detail = QStringLiteral("at %1, ").arg(rectText(where.box));
            switch (where.kind) {
            case Kind::Cut: detail += QStringLiteral("%1 shows %2").arg(where.by == item ? QStringLiteral("its own box") : describeItem(where.by), rectText(where.limit)); break;
            case Kind::BeyondScroll: detail += QStringLiteral("%1 scrolls over %2").arg(describeItem(where.by), rectText(where.limit)); break;
            case Kind::BarelyScrolls:
                detail += QStringLiteral("%1 shows %2 and scrolls by only %3 px")
                              .arg(describeItem(where.by), rectText(where.limit))
                              .arg(qRound(std::max(where.by->property("contentHeight").toReal() - where.by->height(),
                                                   where.by->property("contentWidth").toReal() - where.by->width())));
                break;
            default: detail += QStringLiteral("window %1").arg(rectText(where.limit)); break;
            }
            findings.append(Finding{where.kind, describeItem(item), content, detail});
        }
        if (!text) {
            continue;
        }

        if (item->inherits("QQuickText") && item->property("truncated").toBool()) {
            findings.append(Finding{Kind::Elided, describeItem(item), content,
                                    QStringLiteral("needs %1 px, has %2 px").arg(qCeil(item->implicitWidth())).arg(qFloor(item->width()))});
        }
        if (item->inherits("QQuickText") && item->property("lineCount").toInt() > 1) {
            const int wrapMode = item->property("wrapMode").toInt(); // 3 WrapAnywhere, 4 Wrap (at a word or anywhere)
            if (wrapMode == 3 || wrapMode == 4) {
                const QString broken = wordBrokenInside(item, content);
                if (!broken.isEmpty()) {
                    findings.append(Finding{Kind::BrokenWord, describeItem(item), content, QStringLiteral("\"%1\" broken").arg(broken)});
                }
            }
        }
        // (A value of more than 40 characters, a path or a long address, scrolls in its field as
        // such fields do: no field is as long as any of them.)
        if (item->inherits("QQuickTextInput") && !item->hasActiveFocus() && content.size() <= 40) {
            const qreal room = item->width() - item->property("leftPadding").toReal() - item->property("rightPadding").toReal();
            const qreal needed = item->property("contentWidth").toReal();
            if (needed > room + 1) {
                findings.append(Finding{Kind::FieldTooNarrow, describeItem(item), content,
                                        QStringLiteral("needs %1 px, has %2 px").arg(qCeil(needed)).arg(qFloor(room))});
            }
        }
        // A value field shows its parameter's own value, which may well be -1 ("disabled").
        // (A cell of a table has the fact on its delegate.)
        const QObject *fact = nullptr;
        for (const QQuickItem *a = item; a && !fact && a != item->parentItem()->parentItem(); a = a->parentItem()) {
            fact = a->property("fact").value<QObject *>();
        }
        const bool factValue = fact && content.trimmed().section(QLatin1Char(' '), 0, 0).toDouble() == fact->property("rawValue").toDouble();
        if (exponentPattern().match(content).hasMatch() || (!factValue && placeholderPattern().match(content).hasMatch())) {
            findings.append(Finding{Kind::BadValue, describeItem(item), content, QString()});
        }
        // A label with its value beside it: "Capacity:", or a caption and the slot of its value
        // (a text given room of its own) as the only two texts of their row, the value empty.
        if (item->inherits("QQuickText") && item->parentItem()) {
            const QList<QQuickItem *> siblings = item->parentItem()->childItems();
            const bool pair = std::count_if(siblings.cbegin(), siblings.cend(), [](const QQuickItem *sibling) {
                                  return sibling->isVisible() && sibling->inherits("QQuickText");
                              }) == 2;
            const bool colon = content.trimmed().endsWith(QLatin1Char(':'));
            for (qsizetype i = siblings.indexOf(item) + 1; i < siblings.size(); ++i) {
                QQuickItem *next = siblings.at(i);
                if (!next->isVisible() || next->inherits("QQuickRepeater")) {
                    continue;
                }
                if (next->inherits("QQuickText") && plainText(next).trimmed().isEmpty() && (colon || (pair && next->width() >= 1))) {
                    findings.append(Finding{Kind::EmptyValue, describeItem(item), content, QStringLiteral("the text beside it is empty")});
                }
                break;
            }
        }
        const QRectF shown = shownPart(item, box, windowRect);
        if (shown.width() >= 1 && shown.height() >= 1) {
            texts.append(TextBox{&node, shown, content, line});
        }
    }

    // Whether an opaque item drawn between `lower` and `upper` (paint order) hides `area` of the
    // lower one; items of `except` (a control over whose face the text lies) do not count.
    const auto hidden = [&](int lower, int upper, const QRectF &area, const QQuickItem *except) {
        for (const auto &[node, rect] : std::as_const(opaque)) {
            if (node->paintIndex > lower && node->paintIndex < upper && containsWithin(rect, area, 0.5, 0.5)
                && !(except && (node->item == except || isAncestor(except, node->item)))) {
                return true;
            }
        }
        return false;
    };

    // A panel of the view itself drawn over part of a text: a popup, a dialog or a drawer covers
    // the view on purpose (and a page wholly covered is simply not shown).
    const auto inPopup = [](const QQuickItem *item) {
        for (const QQuickItem *a = item; a; a = a->parentItem()) {
            if (a->inherits("QQuickPopupItem")) {
                return true;
            }
        }
        return false;
    };
    // A text wholly under something opaque (a view under the tool drawer, a page under a dialog)
    // is not seen at all: it is neither covered nor drawn over anything.
    texts.erase(std::remove_if(texts.begin(), texts.end(), [&](const TextBox &t) {
                    for (const auto &[node, rect] : std::as_const(opaque)) {
                        if (node->paintIndex > t.node->paintIndex && !isAncestor(t.node->item, node->item) && containsWithin(rect, t.shown, 0.5, 0.5)) {
                            return true;
                        }
                    }
                    return false;
                }),
                texts.end());
    for (const TextBox &t : std::as_const(texts)) {
        for (const auto &[node, rect] : std::as_const(opaque)) {
            if (node->paintIndex <= t.node->paintIndex || isAncestor(node->item, t.node->item) || isAncestor(t.node->item, node->item)) {
                continue;
            }
            const QRectF overlap = t.shown & rect;
            if (overlap.width() <= 2 || overlap.height() <= 0.25 * t.line || containsWithin(rect, t.shown, 0.5, 0.5) || inPopup(node->item)) {
                continue;
            }
            findings.append(Finding{Kind::TextCovered, describeItem(t.node->item) + QStringLiteral(" under ") + describeItem(node->item), t.text,
                                    QStringLiteral("covered %1").arg(rectText(overlap))});
            break;
        }
    }

    std::sort(texts.begin(), texts.end(), [](const TextBox &a, const TextBox &b) { return a.shown.left() < b.shown.left(); });
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const TextBox &a = texts.at(i);
        for (qsizetype j = i + 1; j < texts.size() && texts.at(j).shown.left() < a.shown.right(); ++j) {
            const TextBox &b = texts.at(j);
            const QRectF overlap = a.shown & b.shown;
            if (overlap.width() <= 2 || overlap.height() <= 0.25 * std::min(a.line, b.line)) {
                continue;
            }
            if (isAncestor(a.node->item, b.node->item) || isAncestor(b.node->item, a.node->item)) {
                continue;
            }
            const TextBox &lower = a.node->paintIndex < b.node->paintIndex ? a : b;
            const TextBox &upper = a.node->paintIndex < b.node->paintIndex ? b : a;
            if (hidden(lower.node->paintIndex, upper.node->paintIndex, overlap, nullptr)) {
                continue;
            }
            findings.append(Finding{Kind::TextOverText, describeItem(upper.node->item) + QStringLiteral(" over ") + describeItem(lower.node->item),
                                    upper.text + QStringLiteral("\" over \"") + lower.text,
                                    QStringLiteral("overlap %1").arg(rectText(overlap))});
        }
    }
    for (const TextBox &t : std::as_const(texts)) {
        for (const auto &[face, rect] : std::as_const(faces)) {
            if (face->item == t.node->item || isAncestor(face->item, t.node->item) || isAncestor(t.node->item, face->item)) {
                continue;
            }
            const QRectF overlap = t.shown & rect;
            if (overlap.width() <= 2 || overlap.height() <= 0.25 * t.line) {
                continue;
            }
            const int lower = std::min(t.node->paintIndex, face->paintIndex);
            const int upper = std::max(t.node->paintIndex, face->paintIndex);
            if (hidden(lower, upper, overlap, face->item)) {
                continue;
            }
            findings.append(Finding{Kind::TextOverControl, describeItem(t.node->item) + QStringLiteral(" over ") + describeItem(face->item), t.text,
                                    QStringLiteral("overlap %1").arg(rectText(overlap))});
        }
    }
    return findings;
}

} // namespace LayoutChecks
