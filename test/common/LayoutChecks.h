#pragma once

// Checks on a window's item tree that find what an operator sees as a broken layout: a text cut
// short, clipped or broken inside a word, a value that does not fit its field, two texts (or a
// text and a control) drawn over each other, a text or control that lies outside the window where
// no scrolling brings it into view, and values that leaked out unformatted ("NaN", "1e+06", an
// empty value beside its label). They read what the scene graph draws: painted text boxes, clip
// chains, the paint order and the extent of every scrollable area, not pixels.

#include <QtCore/QList>
#include <QtCore/QRectF>
#include <QtCore/QString>

#include <functional>

class QQuickItem;
class QQuickWindow;

namespace LayoutChecks {

enum class Kind {
    Elided,         ///< a text shown cut short with "…"
    Cut,            ///< a text or control clipped by a parent that does not scroll
    BeyondScroll,   ///< part of a text or control lies past the end of its scrollable area
    BarelyScrolls,  ///< cut by a view whose page is handed the room it has (`availableHeight`)
                    ///< and is still a few pixels taller: sized to fit, it does not
    OffWindow,      ///< a text or control outside the window, in no scrollable area
    BrokenWord,     ///< a wrapped text broken inside a word
    FieldTooNarrow, ///< an input field narrower than the value it holds
    TextOverText,   ///< two texts drawn over each other
    TextOverControl,///< a text drawn over a control it does not belong to
    TextCovered,    ///< a text partly covered by a panel of the same view drawn over it
    BadValue,       ///< a number in exponent form or a placeholder ("NaN", "undefined", "-1")
    EmptyValue,     ///< a label ("Capacity:") whose value beside it is empty
};

QString kindName(Kind kind);

struct Finding
{
    Kind kind;
    QString item;   ///< the item: its type, object name and the nearest named ancestor
    QString text;   ///< the text concerned (the item's own or the pair's)
    QString detail; ///< what was measured
    /// The same fault on every size and palette shares this.
    QString key() const;
    QString describe() const;
};

/// Items the checks leave out: the map's content, which is placed by geography and moves with
/// the map (its labels and markers are checked by their own tests), and anything a test names.
struct Options
{
    /// Subtrees under an item for which this returns true are not checked at all.
    std::function<bool(const QQuickItem *)> skipSubtree;
    /// A view that scrolls by more than this holds more than it shows on purpose; one that
    /// scrolls by less was sized to fit its content and misses (pixels).
    qreal smallScroll = 16;
};

/// The default skip rule: the map items (their content is placed by geography).
bool isMapContent(const QQuickItem *item);

/// Every finding under `root` (the window's whole tree when null).
QList<Finding> check(QQuickWindow *window, QQuickItem *root = nullptr, const Options &options = {});

/// How an item is described in a finding: type, object name, text, nearest named ancestor.
QString describeItem(const QQuickItem *item);

} // namespace LayoutChecks
