// Hot paths of the foundation services: speech text normalisation (every vehicle
// announcement), URL redaction (every logged URL), scheduler arming and cancelling (GNSS and
// NTRIP timers), weighted progress updates of a state machine.

#include "AudioOutput.h"
#include "MOXNetworkHelper.h"
#include "MOXState.h"
#include "MOXStateMachine.h"
#include "QtRuntimeScheduler.h"
#include "ScheduledTask.h"

#include <QtCore/QCoreApplication>

#include <benchmark/benchmark.h>

static void BM_SpeechNormalizer(benchmark::State &state)
{
    const QString text = QStringLiteral("PreArm: GPS2 HDOP 1.5m high, EKF CMD REJ at WP12 after 1500ms, alt -3.25m");
    for (auto _ : state) {
        benchmark::DoNotOptimize(AudioOutput::normalizeTextForSpeech(text));
    }
}
BENCHMARK(BM_SpeechNormalizer);

static void BM_RedactedUrl(benchmark::State &state)
{
    const QString url = QStringLiteral("https://user:pass@tiles.example.com/v4/12/2048/1360.png?access_token=pk.abcdef&style=x#frag");
    for (auto _ : state) {
        benchmark::DoNotOptimize(MOXNetworkHelper::redactedUrl(url));
    }
}
BENCHMARK(BM_RedactedUrl);

static void BM_SchedulerArmAndCancel(benchmark::State &state)
{
    QtRuntimeScheduler scheduler;
    QObject owner;
    ScheduledTask task(&scheduler, &owner);
    for (auto _ : state) {
        task.schedule(std::chrono::milliseconds(500), []() {});
    }
    task.cancel();
}
BENCHMARK(BM_SchedulerArmAndCancel);

static void BM_StateMachineSubProgress(benchmark::State &state)
{
    MOXStateMachine machine(QStringLiteral("Bench"), nullptr);
    auto *const only = new MOXState(QStringLiteral("Only"), &machine);
    machine.setProgressWeights({qMakePair(static_cast<QAbstractState *>(only), 1)});
    float value = 0.0f;
    for (auto _ : state) {
        value += 1e-7f;
        machine.setSubProgress(value);
    }
}
BENCHMARK(BM_StateMachineSubProgress);

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
