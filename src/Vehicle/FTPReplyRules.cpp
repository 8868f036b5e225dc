/*
 * Pure checks on offsets, sizes and directory pages taken from a server's replies, with no state
 * beyond the caller's gap list. Range ends are worked out in 64 bits because offset and size come
 * from outside and their 32-bit sum could wrap.
 */
#include "FTPReplyRules.h"

bool FTPReplyRules::dataInBounds(uint32_t offset, uint32_t size, uint32_t fileSize, bool checksize)
{
    const quint64 end = static_cast<quint64>(offset) + size;
    const quint64 limit = checksize ? static_cast<quint64>(fileSize) : static_cast<quint64>(fileSize) + uncheckedSizeAllowance;
    return end <= limit;
}

bool FTPReplyRules::fillGap(QList<Gap> &gaps, uint32_t offset, uint32_t size)
{
    // Refusing an end past UINT32_MAX lets the 32-bit sum below hold it exactly.
    if ((size == 0) || (static_cast<quint64>(offset) + size > UINT32_MAX)) {
        return false;
    }
    const uint32_t end = offset + size;
    for (qsizetype i = 0; i < gaps.count(); ++i) {
        const Gap gap = gaps.at(i);
        const quint64 gapEnd = static_cast<quint64>(gap.offset) + gap.cBytesMissing;
        // A range that only overlaps a gap, or spans two, matches none and leaves the list as it
        // was.
        if ((gap.offset > offset) || (end > gapEnd)) {
            continue;
        }
        if (offset == gap.offset) {
            if (size == gap.cBytesMissing) {
                gaps.removeAt(i);
            } else {
                gaps[i].offset = end;
                gaps[i].cBytesMissing = gap.cBytesMissing - size;
            }
        } else {
            // Gap 100+50 with range 120+10 becomes 100+20 and 130+20; with range 120+30 only
            // 100+20 stays.
            gaps[i].cBytesMissing = offset - gap.offset;
            if (end < gapEnd) {
                gaps.insert(i + 1, Gap{end, static_cast<uint32_t>(gapEnd - end)});
            }
        }
        return true;
    }
    return false;
}

QStringList FTPReplyRules::directoryEntries(const char *data, int size)
{
    QStringList entries;
    int start = 0;
    for (int i = 0; i <= size; ++i) {
        // The end test comes first, so data[size] is not read and a last entry without NUL still
        // counts.
        if ((i == size) || (data[i] == '\0')) {
            if (i > start) {
                entries.append(QString::fromUtf8(data + start, i - start));
            }
            start = i + 1;
        }
    }
    return entries;
}

// Must split exactly as directoryEntries does.
int FTPReplyRules::directoryEntryCount(const char *data, int size)
{
    int count = 0;
    int start = 0;
    for (int i = 0; i <= size; ++i) {
        if ((i == size) || (data[i] == '\0')) {
            if (i > start) {
                ++count;
            }
            start = i + 1;
        }
    }
    return count;
}
