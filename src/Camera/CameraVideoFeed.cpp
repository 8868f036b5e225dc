/*
 * Holds one process-wide pointer to the published feed, guarded by a mutex; the destructor clears
 * it only while it still names this feed, so a newer one stays published.
 */
#include "CameraVideoFeed.h"

#include <QtCore/QMutex>

namespace {

QMutex currentFeedMutex;
CameraVideoFeed *currentFeed = nullptr;

} // namespace

CameraVideoFeed::CameraVideoFeed(QObject *parent)
    : QObject(parent)
{
}

CameraVideoFeed::~CameraVideoFeed()
{
    QMutexLocker locker(&currentFeedMutex);
    if (currentFeed == this) {
        currentFeed = nullptr;
    }
}

CameraVideoFeed *CameraVideoFeed::current()
{
    QMutexLocker locker(&currentFeedMutex);
    return currentFeed;
}

void CameraVideoFeed::publish(CameraVideoFeed *feed)
{
    QMutexLocker locker(&currentFeedMutex);
    currentFeed = feed;
}
