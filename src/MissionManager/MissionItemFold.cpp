#include "MissionItemFold.h"

#include "MissionController.h"
#include "MissionSettingsItem.h"
#include "PlanMasterController.h"
#include "SimpleMissionItem.h"
#include "StepwiseTask.h"
#include "VisualMissionItem.h"

#include <algorithm>

namespace MissionItemFoldDetail {

/// A section takes at most a few items right after its owner: the window always holds this many
/// after the item scanned (while the plan has them).
constexpr int lookAhead = 64;
/// Items scanned are handed on from the window in runs of this many.
constexpr int windowRun = 1024;

} // namespace MissionItemFoldDetail

using namespace MissionItemFoldDetail;

MissionItemFold::MissionItemFold(const QList<VisualMissionItem *> &items, PlanMasterController *masterController)
    : _masterController(masterController)
    , _flyView(masterController->flyView())
{
    // Scratch lists: their items' dirty state is not followed.
    _window.setFollowsItems(false);
    _unscanned.reserve(items.size());
    for (VisualMissionItem *item : items) {
        _unscanned.append(item);
    }
}

MissionItemFold::~MissionItemFold()
{
    QList<QObject *> left;
    for (VisualMissionItem *item : std::as_const(_folded)) {
        left.append(item);
    }
    left.append(_window.swapObjectList({}));
    left.append(_unscanned.mid(_nextUnscanned));
    left.removeAll(nullptr);
    StepwiseTask::deleteInSteps(left);
}

void MissionItemFold::_start()
{
    _started = true;
    // Landing sequences become landing patterns before the sections take their items: the
    // pattern scan looks back from each land item over the whole list.
    QmlObjectListModel whole;
    whole.setFollowsItems(false);
    whole.append(std::exchange(_unscanned, {}));
    MissionController::scanForLandingPatterns(&whole, _masterController, _flyView);
    _unscanned = whole.swapObjectList({});
    _folded.reserve(_unscanned.size());
}

void MissionItemFold::_refillWindow()
{
    if (((_window.count() - _scanIndex) >= lookAhead) || (_nextUnscanned >= _unscanned.size())) {
        return;
    }
    const qsizetype run = std::min<qsizetype>(windowRun, _unscanned.size() - _nextUnscanned);
    _window.append(_unscanned.mid(_nextUnscanned, run));
    _nextUnscanned += run;
}

void MissionItemFold::_handOnScanned()
{
    const QList<QObject *> window = _window.swapObjectList({});
    for (int i = 0; i < _scanIndex; ++i) {
        _folded.append(qobject_cast<VisualMissionItem *>(window.at(i)));
    }
    _window.append(window.mid(_scanIndex));
    _scanIndex = 0;
}

bool MissionItemFold::foldSome(int count)
{
    if (!_started) {
        _start();
    }
    for (int folded = 0; folded < count; ++folded) {
        _refillWindow();
        if (_scanIndex >= _window.count()) {
            _handOnScanned();
            return false;
        }
        QObject *object = _window.get(_scanIndex);
        qCDebug(MissionControllerLog) << "MissionController::_scanForAdditionalSettings count:scanIndex"
                                      << (_folded.size() + _window.count() + (_unscanned.size() - _nextUnscanned))
                                      << (_folded.size() + _scanIndex);
        if (auto *settings = qobject_cast<MissionSettingsItem *>(object)) {
            if (!_flyView) {
                (void) settings->scanForMissionSettings(&_window, _scanIndex + 1);
            }
        } else if (auto *simple = qobject_cast<SimpleMissionItem *>(object)) {
            simple->scanForSections(&_window, _scanIndex + 1);
        }
        if (++_scanIndex >= windowRun) {
            _handOnScanned();
        }
    }
    return true;
}

QList<VisualMissionItem *> MissionItemFold::take()
{
    while (foldSome(windowRun)) {
    }
    return std::exchange(_folded, {});
}
