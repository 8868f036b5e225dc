// Hot paths of the QML support objects: the object models under large missions (insert,
// remove, swap, dirty fan-out, depth-first lookup), palette reads and coloured icon rendering.

#include "ColoredSvgImageProvider.h"
#include "MapMarkerGrouping.h"
#include "MOXPalette.h"
#include "QmlObjectListModel.h"
#include "QmlObjectTreeModel.h"

#include <QtGui/QGuiApplication>

#include <benchmark/benchmark.h>

#include <QtCore/QHash>
#include <QtCore/QPointF>

#include <cmath>
#include <memory>
#include <vector>

namespace {

class BenchItem : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool dirty READ dirty WRITE setDirty NOTIFY dirtyChanged)

public:
    bool dirty() const { return _dirty; }
    void setDirty(bool dirty)
    {
        _dirty = dirty;
        emit dirtyChanged(dirty);
    }

signals:
    void dirtyChanged(bool dirty);

private:
    bool _dirty = false;
};

std::vector<std::unique_ptr<BenchItem>> makeItems(int count)
{
    std::vector<std::unique_ptr<BenchItem>> items;
    items.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        items.push_back(std::make_unique<BenchItem>());
    }
    return items;
}

void BM_ListAppend(benchmark::State &state)
{
    const auto items = makeItems(int(state.range(0)));
    for (auto _ : state) {
        QmlObjectListModel model;
        for (const auto &item : items) {
            model.append(item.get());
        }
        benchmark::DoNotOptimize(model.count());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ListAppend)->Arg(1000)->Arg(10000);

void BM_ListRemoveFront(benchmark::State &state)
{
    const auto items = makeItems(int(state.range(0)));
    QList<QObject *> list;
    for (const auto &item : items) {
        list.append(item.get());
    }
    for (auto _ : state) {
        state.PauseTiming();
        QmlObjectListModel model;
        model.append(list);
        state.ResumeTiming();
        while (!model.isEmpty()) {
            benchmark::DoNotOptimize(model.removeAt(0));
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ListRemoveFront)->Arg(1000)->Arg(10000);

void BM_ListSwap(benchmark::State &state)
{
    const auto first = makeItems(int(state.range(0)));
    const auto second = makeItems(int(state.range(0)));
    QList<QObject *> a;
    QList<QObject *> b;
    for (size_t i = 0; i < first.size(); ++i) {
        a.append(first[i].get());
        b.append(second[i].get());
    }
    QmlObjectListModel model;
    model.swapObjectList(a);
    bool toB = true;
    for (auto _ : state) {
        benchmark::DoNotOptimize(model.swapObjectList(toB ? b : a));
        toB = !toB;
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ListSwap)->Arg(10000);

void BM_ListDirtyFanOut(benchmark::State &state)
{
    const auto items = makeItems(int(state.range(0)));
    QmlObjectListModel model;
    for (const auto &item : items) {
        model.append(item.get());
    }
    for (auto _ : state) {
        for (const auto &item : items) {
            item->setDirty(true);
        }
        model.setDirty(false); // writes false to every item
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ListDirtyFanOut)->Arg(10000);

void BM_TreeIndexForObject(benchmark::State &state)
{
    const int groups = int(state.range(0)) / 100;
    const auto items = makeItems(groups * 100);
    QmlObjectTreeModel model;
    for (int g = 0; g < groups; ++g) {
        const QModelIndex group = model.appendItem(nullptr, QModelIndex(), QStringLiteral("group"));
        for (int i = 0; i < 100; ++i) {
            model.appendItem(items[size_t(g * 100 + i)].get(), group, QStringLiteral("missionItem"));
        }
    }
    QObject *const last = items.back().get();
    for (auto _ : state) {
        benchmark::DoNotOptimize(model.indexForObject(last));
    }
}
BENCHMARK(BM_TreeIndexForObject)->Arg(10000);

void BM_TreeAppend(benchmark::State &state)
{
    const auto items = makeItems(int(state.range(0)));
    for (auto _ : state) {
        QmlObjectTreeModel model;
        const QModelIndex group = model.appendItem(nullptr);
        for (const auto &item : items) {
            model.appendItem(item.get(), group);
        }
        benchmark::DoNotOptimize(model.count());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TreeAppend)->Arg(1000)->Arg(10000);

void BM_PaletteRead(benchmark::State &state)
{
    MOXPalette palette;
    for (auto _ : state) {
        benchmark::DoNotOptimize(palette.textPrimary());
    }
}
BENCHMARK(BM_PaletteRead);

void BM_ColoredSvgIcon(benchmark::State &state)
{
    ColoredSvgImageProvider provider;
    const QSize requested(int(state.range(0)), int(state.range(0)));
    for (auto _ : state) {
        QSize size;
        benchmark::DoNotOptimize(provider.requestImage(QStringLiteral("/qmlimages/Gear.svg?color=3a9bdc"), &size, requested));
    }
}
BENCHMARK(BM_ColoredSvgIcon)->Arg(24)->Arg(96);


// Mission markers on screen: a survey-like lawnmower of n points, 6 px apart along a line and
// 40 px between lines, grouped at 15 px (the marker grouping distance at the default font).
QList<QPointF> markerPoints(int count)
{
    QList<QPointF> points;
    const int perLine = 50;
    for (int i = 0; i < count; ++i) {
        points.append(QPointF((i % perLine) * 6.0, (i / perLine) * 40.0));
    }
    return points;
}

void BM_MarkerGroupingGreedy(benchmark::State &state)
{
    const QList<QPointF> points = markerPoints(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(MapMarkerGrouping::representatives(points, 15.0));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MarkerGroupingGreedy)->Arg(100)->Arg(1000)->Arg(5000);

// Reference: the same greedy grouping with representatives bucketed in a grid of cells one
// distance wide, so each point looks at its nine neighbouring cells only.
void BM_MarkerGroupingGridReference(benchmark::State &state)
{
    const QList<QPointF> points = markerPoints(static_cast<int>(state.range(0)));
    const double distance = 15.0;
    for (auto _ : state) {
        QHash<quint64, QList<int>> cells;
        QList<int> result(points.size());
        for (int i = 0; i < points.size(); ++i) {
            const QPointF &p = points.at(i);
            const qint64 cx = static_cast<qint64>(std::floor(p.x() / distance));
            const qint64 cy = static_cast<qint64>(std::floor(p.y() / distance));
            int best = i;
            for (qint64 dx = -1; dx <= 1; ++dx) {
                for (qint64 dy = -1; dy <= 1; ++dy) {
                    const auto it = cells.constFind((quint64(cx + dx) << 32) ^ quint64(quint32(cy + dy)));
                    if (it == cells.constEnd()) {
                        continue;
                    }
                    for (int candidate : *it) {
                        const QPointF d = points.at(candidate) - p;
                        if (candidate < best && d.x() * d.x() + d.y() * d.y() <= distance * distance) {
                            best = candidate;
                        }
                    }
                }
            }
            if (best == i) {
                cells[(quint64(cx) << 32) ^ quint64(quint32(cy))].append(i);
            }
            result[i] = best;
        }
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MarkerGroupingGridReference)->Arg(100)->Arg(1000)->Arg(5000);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The coloured-icon provider logs every request at debug level; keep the figures clean.
    QLoggingCategory::setFilterRules(QStringLiteral("QmlControls.ColoredSvgImageProvider.debug=false\nAPI.MOXCorePlugin.warning=false"));
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

#include "bench_QmlControls.moc"
