#include "LogFileLoading.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>

#include <limits>

namespace LogFileLoading {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("LogFileParser", text);
}

} // namespace

bool loadWholeFile(const QString &filePath, QByteArray &content, QString &errorMessage)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        errorMessage = tr("Failed to open file");
        return false;
    }
    const qint64 size = file.size();
    if (size <= 0) {
        errorMessage = tr("File is empty");
        return false;
    }
    if (size > std::numeric_limits<qsizetype>::max() / 2) {
        errorMessage = tr("Failed to memory-map file");
        return false;
    }
    content = file.readAll();
    if (content.isEmpty()) {
        // Truncated by someone else between the size check and the read.
        errorMessage = tr("File is empty");
        return false;
    }
    return true;
}

} // namespace LogFileLoading
