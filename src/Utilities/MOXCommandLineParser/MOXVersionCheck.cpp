/*
 * Parses version texts into three numbers, compares two of them, and hands out one shared object
 * that is created on demand. The parsing and comparing are static and need no object, so only the
 * shared pointer has to be guarded by the mutex.
 */
#include "MOXVersionCheck.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMutex>
#include <QtCore/QRegularExpression>

MOX_LOGGING_CATEGORY(MOXVersionCheckLog, "Utilities.MOXVersionCheck")

namespace {
QMutex moxVersionCheckMutex;
MOXVersionCheck *moxVersionCheckInstance = nullptr;
} // namespace

MOXVersionCheck::MOXVersionCheck(QObject *parent)
    : QObject(parent)
{
}

MOXVersionCheck *MOXVersionCheck::instance()
{
    // Held over both the test and the creation, so two threads making the first call cannot create
    // two objects.
    const QMutexLocker locker(&moxVersionCheckMutex);
    if (!moxVersionCheckInstance) {
        moxVersionCheckInstance = new MOXVersionCheck();
        if (QCoreApplication *app = QCoreApplication::instance()) {
            QObject::connect(app, &QObject::destroyed, []() {
                const QMutexLocker destroyLocker(&moxVersionCheckMutex);
                delete moxVersionCheckInstance;
                moxVersionCheckInstance = nullptr;
            });
        }
    }
    return moxVersionCheckInstance;
}

std::optional<QVersionNumber> MOXVersionCheck::parseVersion(const QString &text)
{
    // Anchored at the start only: "v4.2.1-rc3" gives 4.2.1, while "4.2.1" without the v gives
    // nothing.
    static const QRegularExpression versionPattern(QStringLiteral("^v(\\d+)\\.(\\d+)\\.(\\d+)"));
    const QRegularExpressionMatch match = versionPattern.match(text.trimmed());
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    return QVersionNumber(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
}

bool MOXVersionCheck::isNewer(const QString &a, const QString &b)
{
    const std::optional<QVersionNumber> va = parseVersion(a);
    if (!va) {
        return false;
    }
    const std::optional<QVersionNumber> vb = parseVersion(b);
    // An unreadable b loses to a readable a. Parts compare as numbers, so v1.10.0 is newer than
    // v1.9.0.
    return !vb || *va > *vb;
}
