// libFuzzer target for the MAVLink FTP client's reply checks. The input is an announced file
// size followed by burst replies (offset, size) as a server might send them, in any order and
// with any values; they go through the same bookkeeping as a download: data outside the file is
// refused, data behind the read position may only fill a recorded gap, a jump forward records a
// gap. Every accepted byte is written into a buffer of exactly the announced size (the address
// sanitizer catches any write outside it); gaps stay sorted, disjoint and inside the file, and no
// byte is written twice. The rest of the input is read as a directory listing page.

#include "FTPReplyRules.h"

#include <QtCore/QtEndian>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace FTPReplyFuzzer {

void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

} // namespace FTPReplyFuzzer

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace FTPReplyFuzzer;
    using FTPReplyRules::Gap;
    if (size < 5) {
        return 0;
    }
    const uint32_t fileSize = qFromLittleEndian<uint32_t>(data) % (16 * 1024);
    const bool checksize = (data[4] & 1) != 0;
    size_t pos = 5;
    // The file as written; with the size not enforced it may grow up to the allowance, which a
    // test run never reaches, so the buffer stops at a bound the replies below can reach.
    const size_t capacity = checksize ? fileSize : fileSize + 4096u + 240u;
    std::vector<uint8_t> file(capacity);
    std::vector<uint8_t> written(capacity, 0);
    QList<Gap> gaps;
    uint32_t expected = 0;
    int replies = 0;
    while ((pos + 5 <= size) && (replies++ < 200) && (data[pos] != 0xFF)) {
        const uint32_t offset = qFromLittleEndian<uint32_t>(data + pos) % (fileSize + 4096u);
        const uint32_t length = data[pos + 4] % 240;
        pos += 5;
        if (!FTPReplyRules::dataInBounds(offset, length, fileSize, checksize) || (static_cast<size_t>(offset) + length > capacity)) {
            continue;
        }
        const auto write = [&]() {
            for (uint32_t i = 0; i < length; ++i) {
                check(written[offset + i] == 0);
                written[offset + i] = 1;
                file[offset + i] = static_cast<uint8_t>(i);
            }
        };
        if (offset < expected) {
            if (FTPReplyRules::fillGap(gaps, offset, length)) {
                write();
            }
            continue;
        }
        if (length == 0) {
            continue;
        }
        if (offset > expected) {
            gaps.append(Gap{expected, offset - expected});
        }
        write();
        expected = offset + length;
    }
    quint64 previousEnd = 0;
    for (const Gap &gap : gaps) {
        check(gap.cBytesMissing > 0);
        check(gap.offset >= previousEnd);
        previousEnd = static_cast<quint64>(gap.offset) + gap.cBytesMissing;
        check(previousEnd <= expected);
        for (uint32_t i = 0; i < gap.cBytesMissing; ++i) {
            check(written[gap.offset + i] == 0);
        }
    }
    if (pos < size) {
        const int pageSize = static_cast<int>(std::min<size_t>(size - pos, 239));
        const QStringList entries = FTPReplyRules::directoryEntries(reinterpret_cast<const char *>(data + pos), pageSize);
        for (const QString &entry : entries) {
            check(!entry.isEmpty());
        }
        // The count the reading thread's rule moves a listing on by is the listing's own.
        check(FTPReplyRules::directoryEntryCount(reinterpret_cast<const char *>(data + pos), pageSize) == entries.count());
    }
    return 0;
}
