#pragma once

#include "GPSReceiverWorker.h"

#include <QtCore/QList>
#include <QtCore/QPointer>

/// A receiver worker without a thread or a receiver: the test emits its signals by hand (on the
/// GUI thread; the session's queued relays still queue them) and sees start and stop. Like a real
/// worker whose session ended, it lets go of its transport factory (and the serial port
/// reservation that comes with it) when stopped.
class ScriptedReceiverWorker : public GPSReceiverWorker
{
    Q_OBJECT

public:
    ScriptedReceiverWorker(TransportFactory factory, GPSType type, const GPSSessionConfig &config)
        : GPSReceiverWorker(TransportFactory(), type, config), transportFactory(std::move(factory)), sessionType(type), sessionConfig(config)
    {
    }

    void start() override { ++starts; }
    void stop() override
    {
        ++stops;
        transportFactory = TransportFactory();
    }

    TransportFactory transportFactory;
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
