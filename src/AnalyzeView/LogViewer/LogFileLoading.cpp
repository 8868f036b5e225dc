#include "LogFileLoading.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>

#include <limits>

#include "MemoryAllocatorTuning.h"
#include <sys/mman.h>
#include <unistd.h>

namespace LogFileLoading {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("LogFileParser", text);
}

// How far the reader goes between two returns of freed memory.
constexpr qint64 kTrimStep = qint64(8) << 20;

qint64 pageSize()
{
    static const qint64 size = qint64(sysconf(_SC_PAGESIZE));
    return size > 0 ? size : 4096;
}

} // namespace

LogFileBuffer::~LogFileBuffer()
{
    if (_data) {
        (void) munmap(_data, size_t(_mapped));
    }
}

bool LogFileBuffer::load(const QString &filePath, QString &errorMessage)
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
    // Anonymous pages of our own, so that the part already read can be given back page by page.
    void *memory = mmap(nullptr, size_t(size), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
        errorMessage = tr("Failed to memory-map file");
        return false;
    }
    _data = static_cast<char *>(memory);
    _mapped = size;
    qint64 read = 0;
    while (read < size) {
        const qint64 got = file.read(_data + read, std::min<qint64>(size - read, qint64(8) << 20));
        if (got <= 0) {
            break; // truncated by someone else while we read: what was there is the log
        }
        read += got;
    }
    _size = read;
    if (_size == 0) {
        errorMessage = tr("File is empty");
        return false;
    }
    return true;
}

void LogFileBuffer::releaseBefore(qint64 offset)
{
    const qint64 end = (std::min(offset, _size) / pageSize()) * pageSize();
    if (!_data || end <= _released) {
        return;
    }
    (void) madvise(_data + _released, size_t(end - _released), MADV_DONTNEED);
    _released = end;
    // The series grow by moving to blocks twice their size; the blocks they leave stay resident
    // in the allocator's heaps (the program keeps blocks of up to 32 MB there) until handed back.
    if (_released - _trimmedAt >= kTrimStep) {
        _trimmedAt = _released;
        MemoryAllocatorTuning::releaseFreedMemory();
    }
}

} // namespace LogFileLoading
