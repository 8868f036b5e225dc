#pragma once

// A bundle of files compiled the way the program's own resources are (rcc -binary), made from a
// .qrc file while a test runs: registered, its files read as ":/..." as built-in ones are.

#include <QtCore/QByteArray>
#include <QtCore/QLibraryInfo>
#include <QtCore/QProcess>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace TestResourceBundle {

/// Compiles `qrcFile` into `bundleFile`; false with rcc's errors in `errors` when it fails.
inline bool make(const QString &qrcFile, const QString &bundleFile, QByteArray &errors, const QStringList &options = {})
{
    QProcess rcc;
    rcc.start(QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) + QStringLiteral("/rcc"),
              QStringList{QStringLiteral("-binary")} + options + QStringList{qrcFile, QStringLiteral("-o"), bundleFile});
    const bool made = rcc.waitForFinished(30000) && (rcc.exitStatus() == QProcess::NormalExit) && (rcc.exitCode() == 0);
    errors = rcc.readAllStandardError();
    return made;
}

} // namespace TestResourceBundle
