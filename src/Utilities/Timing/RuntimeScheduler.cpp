/*
 * Logs the construction and destruction of the scheduler base class; the timing is left to
 * subclasses.
 */
#include "RuntimeScheduler.h"

MOX_LOGGING_CATEGORY(RuntimeSchedulerLog, "Utilities.Timing.RuntimeScheduler")

RuntimeScheduler::RuntimeScheduler(QObject *parent)
    : QObject(parent)
{
    qCDebug(RuntimeSchedulerLog) << this;
}

RuntimeScheduler::~RuntimeScheduler()
{
    qCDebug(RuntimeSchedulerLog) << this;
}
