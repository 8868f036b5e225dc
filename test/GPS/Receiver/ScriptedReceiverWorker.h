#pragma once

#include "GPSReceiverWorker.h"

#include <QtCore/QList>
#include <QtCore/QPointer>

/// A receiver worker without a thread or a receiver: the test emits its signals by hand (on the
/// GUI thread; the session's queued relays still queue them) and sees start and stop.
class ScriptedReceiverWorker : public GPSReceiverWorker
{
    Q_OBJECT

public:
    ScriptedReceiverWorker(TransportFactory factory, GPSType type, const GPSSessionConfig &config)
        : GPSReceiverWorker(std::move(factory), type, config), sessionType(type), sessionConfig(config)
    {
    }

    void start() override { ++starts; }
    void stop() override { ++stops; }

    GPSType sessionType;
    GPSSessionConfig sessionConfig;
    int starts = 0;
    int stops = 0;
};

/// Makes scripted workers for sessions and keeps track of them.
struct ScriptedWorkerFactory
{
    QList<QPointer<ScriptedReceiverWorker>> made;

    auto hook()
    {
        return [this](GPSReceiverWorker::TransportFactory factory, GPSType type, const GPSSessionConfig &config) -> GPSReceiverWorker * {
            auto *worker = new ScriptedReceiverWorker(std::move(factory), type, config);
            made.append(worker);
            return worker;
        };
    }
    ScriptedReceiverWorker *last() const { return made.isEmpty() ? nullptr : made.last().data(); }
};
