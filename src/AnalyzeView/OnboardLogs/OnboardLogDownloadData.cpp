/*
 * Keeps one log's download on disk and tracks which chunks of the current bin have arrived. open()
 * creates the file under a partial name, write() fills it at given offsets, and finish() moves it
 * to its final name. The chunk table covers one bin at a time, so startNextBin() discards the old
 * one.
 */
#include "OnboardLogDownloadData.h"

#include "MOXOnboardLogEntry.h"
#include "OnboardLogFileNames.h"

#include <algorithm>

OnboardLogDownloadData::OnboardLogDownloadData(MOXOnboardLogEntry *entry_, uint id_)
    : id(id_)
    , entry(entry_)
{
    qCDebug(OnboardLogEntryLog) << "download data created" << id;
}

OnboardLogDownloadData::~OnboardLogDownloadData()
{
    // A download that did not complete leaves nothing behind that looks like a log.
    if (!_finished) {
        discard();
    }
    qCDebug(OnboardLogEntryLog) << "download data destroyed" << id;
}

// A log one byte longer than a bin has one chunk in bin 1; a bin at or past the end has none.
uint32_t OnboardLogDownloadData::chunksOfBin(uint32_t size, uint32_t bin)
{
    const quint64 start = quint64(bin) * binSize;
    if (size <= start) {
        return 0;
    }
    const quint64 left = size - start;
    return static_cast<uint32_t>(std::min<quint64>((left + chunkSize - 1) / chunkSize, chunksPerBin));
}

bool OnboardLogDownloadData::open(const QString &folder, const QString &fileName_, QString &error)
{
    fileName = fileName_;
    finalPath = folder + fileName;
    file.setFileName(finalPath + OnboardLogFileNames::partialSuffix());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        error = QStringLiteral("Failed to create log file:");
        discard();
        return false;
    }
    // The full size is set at once, so chunks can be written in any order.
    if (!file.resize(entry->size())) {
        error = QStringLiteral("Failed to allocate space for log file:");
        discard();
        return false;
    }
    chunkTable = QBitArray(static_cast<qsizetype>(chunksOfBin(entry->size(), 0)));
    elapsed.start();
    sinceProgress.start();
    return true;
}

// Seeks only when the chunk doesn't follow the last one written. A short write counts as failure.
bool OnboardLogDownloadData::write(uint32_t offset, const char *data, uint32_t count)
{
    if ((file.pos() != offset) && !file.seek(offset)) {
        return false;
    }
    return file.write(data, count) == qint64(count);
}

bool OnboardLogDownloadData::finish()
{
    const bool flushed = file.flush();
    file.close();
    if (!flushed) {
        discard();
        return false;
    }
    // QFile::rename does not overwrite, so an existing file of that name has to go first.
    QFile::remove(finalPath);
    if (!QFile::rename(file.fileName(), finalPath)) {
        discard();
        return false;
    }
    // Set only after the rename, as it keeps the destructor from discarding.
    _finished = true;
    return true;
}

// Also works before open(), when the file name is still empty.
void OnboardLogDownloadData::discard()
{
    if (file.isOpen()) {
        file.close();
    }
    if (!file.fileName().isEmpty() && file.exists()) {
        (void) file.remove();
    }
}

void OnboardLogDownloadData::startNextBin()
{
    ++currentBin;
    chunkTable = QBitArray(static_cast<qsizetype>(chunksOfBin(entry->size(), currentBin)));
}

uint32_t OnboardLogDownloadData::binCount() const
{
    return static_cast<uint32_t>((quint64(entry->size()) + binSize - 1) / binSize);
}

bool OnboardLogDownloadData::logComplete() const
{
    return binComplete() && ((currentBin + 1) >= binCount());
}
