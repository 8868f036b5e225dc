#pragma once

#include <QtCore/QBitArray>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QString>

class MOXOnboardLogEntry;

/// The log being downloaded over the log messages: its output file, the chunks of the current bin
/// already written, and the counters of the progress text. The file is written under a partial
/// name and renamed when the log is complete; a download that does not complete removes it.
class OnboardLogDownloadData
{
public:
    static constexpr uint32_t chunkSize = 90;                   ///< data bytes of one LOG_DATA
    static constexpr uint32_t chunksPerBin = 2048;
    static constexpr uint32_t binSize = chunkSize * chunksPerBin;  ///< 184320

    OnboardLogDownloadData(MOXOnboardLogEntry *entry, uint id);
    ~OnboardLogDownloadData();
    OnboardLogDownloadData(const OnboardLogDownloadData &) = delete;
    OnboardLogDownloadData &operator=(const OnboardLogDownloadData &) = delete;

    /// Creates folder + fileName's partial file sized to the entry's size. False on failure (the
    /// partial file is then removed); `error` names the failing step.
    bool open(const QString &folder, const QString &fileName, QString &error);
    /// Writes a chunk at its offset; false when the seek or the write failed.
    bool write(uint32_t offset, const char *data, uint32_t count);
    /// Closes the file and gives it its final name. False (and the partial removed) on failure.
    bool finish();
    /// Closes and removes the partial file.
    void discard();

    void startNextBin();
    bool binComplete() const { return chunkTable.count(true) == chunkTable.size(); }
    bool logComplete() const;
    uint32_t binCount() const;
    /// Chunks of bin `bin` of a log of `size` bytes.
    static uint32_t chunksOfBin(uint32_t size, uint32_t bin);

    uint id = 0;
    MOXOnboardLogEntry *entry = nullptr;
    QBitArray chunkTable;
    uint32_t currentBin = 0;
    QFile file;
    QString fileName;
    QString finalPath;
    uint32_t written = 0;
    uint32_t lastStatusWritten = 0;
    quint64 rateBytes = 0;
    double rate = 0.0;
    QElapsedTimer elapsed;
    /// Since the last chunk that was written (the no-progress time-out).
    QElapsedTimer sinceProgress;

private:
    bool _finished = false;
};
