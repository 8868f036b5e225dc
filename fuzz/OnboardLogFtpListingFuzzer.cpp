// libFuzzer target for the reading of the vehicle's log folder listing. The input is split at
// zero bytes into listing entries (as the FTP client delivers them); the first entry names the
// sub-folder being listed. Every log file read from it must carry a name that is safe as a local
// file name and a path below the root; every folder name must be safe as well.

#include "OnboardLogFileNames.h"
#include "OnboardLogFtpListing.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<QByteArray> parts = QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)).split('\0');
    if (parts.isEmpty()) {
        return 0;
    }
    const QString folder = QString::fromUtf8(parts.constFirst());
    QStringList entries;
    for (qsizetype i = 1; i < parts.count(); ++i) {
        entries.append(QString::fromUtf8(parts.at(i)));
    }
    const QString root = QStringLiteral("@MAV_LOG");
    for (const OnboardLogFtpListing::LogFile &file : OnboardLogFtpListing::logFiles(entries, root, folder)) {
        if (!OnboardLogFileNames::isSafeRemoteName(file.name) || !file.path.startsWith(root + QLatin1Char('/')) || !file.path.endsWith(file.name)) {
            std::abort();
        }
    }
    for (const bool untimed : {false, true}) {
        for (const QString &name : OnboardLogFtpListing::folders(entries, untimed)) {
            if (!OnboardLogFileNames::isSafeRemoteName(name)) {
                std::abort();
            }
        }
    }
    return 0;
}
