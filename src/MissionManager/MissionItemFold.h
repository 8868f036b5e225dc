#pragma once

// Folds a plan's plain items back into what wrote them, as a file or a download reads: landing
// sequences into landing patterns, then the mission start's and each simple item's camera and
// speed commands into their sections. A part at a time if need be (foldSome), so that a plan
// of a hundred thousand items does not hold the event loop in one go.
//
// The sections take the items after their owner out of the list; the scan runs over a window of
// the items around the one scanned, so that each item taken out moves a few pointers rather
// than the rest of the plan.

#include "QmlObjectListModel.h"

#include <QtCore/QList>

class PlanMasterController;
class VisualMissionItem;

class MissionItemFold
{
    Q_DISABLE_COPY_MOVE(MissionItemFold)

public:
    MissionItemFold(const QList<VisualMissionItem *> &items, PlanMasterController *masterController);
    /// Deletes the items not taken (a fold given up), a few at a time.
    ~MissionItemFold();

    /// Folds up to `count` more items (the landing patterns of the whole plan with the first
    /// part); false once every item is folded.
    bool foldSome(int count);
    /// Folds what remains and hands over the items, in order; the fold holds none afterwards.
    QList<VisualMissionItem *> take();

private:
    void _start();
    void _refillWindow();
    void _handOnScanned();

    PlanMasterController *_masterController;
    bool _flyView;
    bool _started = false;
    /// The items after the landing patterns, not in the window yet from `_nextUnscanned` on.
    QList<QObject *> _unscanned;
    qsizetype _nextUnscanned = 0;
    /// The items scanned last and those following them.
    QmlObjectListModel _window;
    int _scanIndex = 0;
    QList<VisualMissionItem *> _folded;
};
