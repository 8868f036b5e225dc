// Hot paths of the fact system: value writes with their notifications (user and container
// writers, immediate and batched), value reads and texts, the unit-preference fan-out, and loading
// the largest fact-metadata file.

#include <QtCore/QCoreApplication>
#include <QtCore/QDirIterator>
#include <QtCore/QFileInfo>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>

#include <benchmark/benchmark.h>

#include <limits>

#include <memory>
#include <vector>

#include "Fact.h"
#include "FactGroup.h"
#include "FactMetaData.h"
#include "FlyViewSettings.h"
#include "SettingsManager.h"
#include "UnitsSettings.h"

namespace {

// Most cases repeat kValues operations within one benchmark iteration, so the time shown is for a
// whole batch and the item rate gives the cost of a single operation. Facts are built and signals
// connected before the timed loop, with counters in the slots as the listeners' work. The settings
// cases use the SettingsManager singleton, which main() initialises in a temporary home before any
// case runs. BM_SettingsManagerInit replaces that singleton, so a pointer to a settings fact must
// be fetched inside the case that uses it and not kept between cases.
constexpr int kValues = 100000;

// A group with a timer period far beyond the benchmark, so notifications stay batched.
class BatchedGroup : public FactGroup
{
public:
    // The fact is a member and also gets this group as its parent. Members are destroyed before
    // the base class, so the fact has left the parent's child list by the time the base deletes
    // its children.
    BatchedGroup()
        : FactGroup(3600000, QString())
        , fact(0, QStringLiteral("voltage"), FactMetaData::valueTypeDouble, this)
    {
        _addFact(&fact, QStringLiteral("voltage"));
    }
    // Stands in for the timer: the caller decides when the pending notifications go out, which
    // puts their cost inside the measured loop.
    void tick() { _updateAllValues(); }
    Fact fact;
};

void BM_SetRawValueWithNotifications(benchmark::State &state)
{
    Fact fact(1, QStringLiteral("param"), FactMetaData::valueTypeDouble);
    int notifications = 0;
    // Without a context object the connection lasts as long as the fact, and the slot holds the
    // counter by reference, so no write may follow the end of the counter's life.
    QObject::connect(&fact, &Fact::valueChanged, [&notifications](const QVariant &) { notifications++; });
    QObject::connect(&fact, &Fact::containerRawValueChanged, [&notifications](const QVariant &) { notifications++; });
    for (auto _ : state) {
        for (int i = 0; i < kValues; i++) {
            // Neighbouring values differ, also from one iteration to the next (99999 is followed
            // by 0), so the loop does not measure repeated values.
            fact.setRawValue(static_cast<double>(i));
        }
    }
    benchmark::DoNotOptimize(notifications);
    // Three iterations count as 300000 items, which makes the rate comparable with the other cases
    // that use kValues.
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_SetRawValueWithNotifications)->Unit(benchmark::kMillisecond);

// Telemetry mostly repeats the value a fact already holds. A number is compared in the fact's own
// type and returns at once (Arg 0); the same value as a QVariant goes through the general
// conversion and comparison (Arg 1); a plain double compared with the stored one is the floor
// (Arg 2).
void BM_SetRawValueUnchanged(benchmark::State &state)
{
    Fact fact(0, QStringLiteral("roll"), FactMetaData::valueTypeDouble);
    fact.setSendValueChangedSignals(false);
    int notifications = 0;
    QObject::connect(&fact, &Fact::rawValueChanged, [&notifications](const QVariant &) { notifications++; });
    // Stored before timing starts, so that even the first timed write finds 12.5 already there.
    fact.setRawValue(12.5);
    double plain = 12.5;
    const int way = int(state.range(0));
    for (auto _ : state) {
        for (int i = 0; i < kValues; i++) {
            const double value = 12.5;
            if (way == 0) {
                fact.setRawValue(value);
            } else if (way == 1) {
                fact.setRawValue(QVariant(value));
            } else if (plain != value) {
                plain = value;
                notifications++;
            }
            benchmark::ClobberMemory();
        }
    }
    benchmark::DoNotOptimize(notifications);
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_SetRawValueUnchanged)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// A value the vehicle does not know (NaN) set again on every update, as a number (Arg 0) and as
// a QVariant (Arg 1): no change, nothing announced.
void BM_SetRawValueUnknownAgain(benchmark::State &state)
{
    Fact fact(0, QStringLiteral("hdop"), FactMetaData::valueTypeDouble);
    fact.setSendValueChangedSignals(false);
    int notifications = 0;
    QObject::connect(&fact, &Fact::rawValueChanged, [&notifications](const QVariant &) { notifications++; });
    // NaN is unequal to itself, so a plain comparison would take every repeat for a change; this
    // case covers the handling that prevents it.
    const double unknown = std::numeric_limits<double>::quiet_NaN();
    fact.setRawValue(unknown);
    const bool asVariant = state.range(0) == 1;
    for (auto _ : state) {
        for (int i = 0; i < kValues; i++) {
            if (asVariant) {
                fact.setRawValue(QVariant(unknown));
            } else {
                fact.setRawValue(unknown);
            }
            benchmark::ClobberMemory();
        }
    }
    // The first write above happens with the counter already connected, so it can account for one
    // announcement. A count that grows with the iterations would mean that repeats are announced.
    state.counters["announced"] = static_cast<double>(notifications);
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_SetRawValueUnknownAgain)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_CookedValueWithUnitTranslator(benchmark::State &state)
{
    Fact fact(1, QStringLiteral("heading"), FactMetaData::valueTypeInt32);
    // Must come before the loop: the raw unit decides the translation between raw and cooked
    // values that is measured here.
    fact.metaData()->setRawUnits(QStringLiteral("centi-degrees"));
    int notifications = 0;
    QObject::connect(&fact, &Fact::valueChanged, [&notifications](const QVariant &) { notifications++; });
    for (auto _ : state) {
        for (int i = 0; i < kValues; i++) {
            // Keeps the heading between 0 and 359.99 degrees: i = 37234 leaves 1234, which gives
            // 12.34 degrees cooked, or 1234 centi-degrees raw.
            fact.setCookedValue(static_cast<double>(i % 36000) / 100.0);
        }
    }
    benchmark::DoNotOptimize(notifications);
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_CookedValueWithUnitTranslator)->Unit(benchmark::kMillisecond);

void BM_ContainerSetRawValueImmediate(benchmark::State &state)
{
    // This fact belongs to no group, so no batch update has to be run for its signals; compare the
    // batched case below.
    Fact fact(0, QStringLiteral("altitude"), FactMetaData::valueTypeDouble);
    int notifications = 0;
    QObject::connect(&fact, &Fact::valueChanged, [&notifications](const QVariant &) { notifications++; });
    QObject::connect(&fact, &Fact::vehicleUpdated, [&notifications](const QVariant &) { notifications++; });
    for (auto _ : state) {
        for (int i = 0; i < kValues; i++) {
            fact.containerSetRawValue(QVariant(static_cast<double>(i)));
        }
    }
    benchmark::DoNotOptimize(notifications);
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_ContainerSetRawValueImmediate)->Unit(benchmark::kMillisecond);

void BM_ContainerSetRawValueBatched(benchmark::State &state)
{
    BatchedGroup group;
    int valueChanged = 0;
    QObject::connect(&group.fact, &Fact::valueChanged, [&valueChanged](const QVariant &) { valueChanged++; });
    for (auto _ : state) {
        for (int i = 0; i < kValues; i++) {
            group.fact.containerSetRawValue(QVariant(static_cast<double>(i)));
        }
        // One update pass per 100000 writes, timed together with them.
        group.tick();
    }
    // Shows whether batching held: five iterations with five signals give 1, while a signal for
    // every write would give about 100000.
    state.counters["valueChangedPerRun"] = static_cast<double>(valueChanged) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_ContainerSetRawValueBatched)->Unit(benchmark::kMillisecond);

void BM_ReadValueAndText(benchmark::State &state)
{
    Fact fact(0, QStringLiteral("speed"), FactMetaData::valueTypeDouble);
    fact.metaData()->setDecimalPlaces(2);
    fact.setRawValue(12.345);
    for (auto _ : state) {
        double sum = 0;
        for (int i = 0; i < kValues; i++) {
            sum += fact.rawValue().toDouble();
            // Each text is handed over as it is made, or the compiler might drop unused work; the
            // sum needs this only once, after the loop, because it depends on every read.
            benchmark::DoNotOptimize(fact.valueString());
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_ReadValueAndText)->Unit(benchmark::kMillisecond);

void BM_UnitPreferenceSwitch(benchmark::State &state)
{
    SettingsManager *manager = SettingsManager::instance();
    // Facts are QObjects and can be neither copied nor moved, so the vector holds pointers. They
    // are freed when the case returns, and the run with 10000 facts does not carry the 1000 of the
    // run before.
    std::vector<std::unique_ptr<Fact>> facts;
    const int count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; i++) {
        auto fact = std::make_unique<Fact>(0, QStringLiteral("distance%1").arg(i), FactMetaData::valueTypeDouble);
        fact->metaData()->setRawUnits(QStringLiteral("m"));
        facts.push_back(std::move(fact));
    }
    Fact *setting = manager->unitsSettings()->horizontalDistanceUnits();
    uint option = 0;
    for (auto _ : state) {
        setting->setRawValue(option);
        // Alternates 0, 1, 0, 1, because writing the same option again would be no change and
        // would reach no fact. The time also includes storing the setting itself, a part that does
        // not grow with the number of facts.
        option = 1 - option;
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_UnitPreferenceSwitch)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Returns an empty string when no file qualifies; of equally large files the first one found is
// kept.
QString largestMetaDataResource()
{
    QString largest;
    qint64 largestSize = -1;
    QDirIterator it(QStringLiteral(":/json"), { QStringLiteral("*.json") }, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        // peek() leaves the read position alone and limits the search to the first 4096 bytes, so
        // a file with the marker further in is passed over, as is one that cannot be opened.
        if (!file.open(QIODevice::ReadOnly) || !file.peek(4096).contains("\"FactMetaData\"")) {
            continue;
        }
        if (file.size() > largestSize) {
            largestSize = file.size();
            largest = path;
        }
    }
    return largest;
}

void BM_LoadLargestMetaDataFile(benchmark::State &state)
{
    const QString path = largestMetaDataResource();
    state.SetLabel(path.toStdString() + " (" + std::to_string(QFileInfo(path).size()) + " bytes)");
    qsizetype facts = 0;
    for (auto _ : state) {
        // A new parent for each iteration owns the metadata made in it. Its destruction is
        // therefore part of the measured time, and only the count may be used afterwards.
        QObject parent;
        facts = FactMetaData::createMapFromJsonFile(path, &parent).count();
    }
    state.counters["facts"] = static_cast<double>(facts);
}
BENCHMARK(BM_LoadLargestMetaDataFile)->Unit(benchmark::kMicrosecond);

void BM_SettingsFactWrite(benchmark::State &state)
{
    // Every change of a setting is written to the settings file at once.
    Fact *setting = SettingsManager::instance()->flyViewSettings()->maxGoToLocationDistance();
    // Rises by one per iteration, so that each write in the loop differs from the one before it
    // and has something to store.
    double value = 100.0;
    for (auto _ : state) {
        setting->setRawValue(value);
        value += 1.0;
    }
}
BENCHMARK(BM_SettingsFactWrite)->Unit(benchmark::kMicrosecond);

void BM_SettingsManagerInit(benchmark::State &state)
{
    for (auto _ : state) {
        // The time covers teardown as well as creation. instance() has to be called again after
        // the delete, since the old pointer is dead, and the loop leaves an initialised manager
        // behind for main() to delete.
        delete SettingsManager::instance();
        SettingsManager::instance()->init();
    }
}
BENCHMARK(BM_SettingsManagerInit)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char *argv[])
{
    // A home of its own: the settings store and the save-path folders go there.
    QTemporaryDir home;
    // The environment must be set before the application object and the first settings access,
    // which derive their paths from it. The directory is declared before the application, so it is
    // removed after the application is gone.
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toLocal8Bit());
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("DroviStationBenchmarks"));
    QCoreApplication::setApplicationName(QStringLiteral("bench_FactSystem"));
    // Names and format go in before SettingsManager is first used: a default-constructed QSettings
    // takes its file location from them.
    QSettings::setDefaultFormat(QSettings::IniFormat);
    // Keeps the cost of printing warnings out of the measurements.
    QLoggingCategory::setFilterRules(QStringLiteral("*.warning=false"));
    SettingsManager::instance()->init();

    benchmark::Initialize(&argc, argv);
    // Initialize() has removed the options it knows, so whatever is left is a mistyped or
    // unsupported argument.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Done by hand while the application and the temporary home still exist; both are destroyed
    // only when main() returns.
    delete SettingsManager::instance();
    return 0;
}
