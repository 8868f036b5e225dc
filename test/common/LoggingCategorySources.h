#pragma once

// The logging categories the sources of a folder declare: every name given to
// MOX_LOGGING_CATEGORY, MOX_LOGGING_CATEGORY_INFO or Q_LOGGING_CATEGORY in its .cpp and .h files,
// so a test can check that each of them reaches the category registry.

#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>

namespace LoggingCategorySources {

inline QStringList declaredIn(const QString &folder)
{
    static const QRegularExpression declaration(
        QStringLiteral("(?:MOX_LOGGING_CATEGORY(?:_INFO)?|Q_LOGGING_CATEGORY)\\(\\s*\\w+\\s*,\\s*\"([^\"]+)\""));
    QStringList names;
    QDirIterator files(folder, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (!file.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QString text = QString::fromUtf8(file.readAll());
        for (const QRegularExpressionMatch &match : declaration.globalMatch(text)) {
            if (!names.contains(match.captured(1))) {
                names.append(match.captured(1));
            }
        }
    }
    names.sort();
    return names;
}

/// The declared names the registry lacks, one a line (empty when it holds them all).
inline QString missingFrom(const QStringList &declared, const QStringList &registered, const QStringList &notRegistered = {})
{
    QStringList missing;
    for (const QString &name : declared) {
        if (!registered.contains(name) && !notRegistered.contains(name)) {
            missing.append(name);
        }
    }
    return missing.join(QLatin1Char('\n'));
}

} // namespace LoggingCategorySources
