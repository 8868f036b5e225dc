#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVersionNumber>

#include <optional>

#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(MOXVersionCheckLog)

// Compares "vMAJOR.MINOR.PATCH" version texts and publishes the newest stable version text
// (nothing assigns it yet, so it stays empty).
class MOXVersionCheck : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString newStableVersion READ newStableVersion NOTIFY newStableVersionChanged)

public:
    // Created on first use; destroyed with the application object (a later call makes a new one).
    static MOXVersionCheck *instance();

    QString newStableVersion() const { return _newStableVersion; }

    static std::optional<QVersionNumber> parseVersion(const QString &text);
    static bool isNewer(const QString &a, const QString &b);

signals:
    void newStableVersionChanged();

private:
    explicit MOXVersionCheck(QObject *parent = nullptr);

    QString _newStableVersion;
};
