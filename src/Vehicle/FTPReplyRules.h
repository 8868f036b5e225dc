#pragma once

// The checks the MAVLink FTP client applies to what a server sends, kept apart from the client
// so they can be exercised alone (fuzz/FTPReplyFuzzer): data must lie inside the announced file
// size, a late burst packet may only fill a recorded gap, and a directory page is split into its
// entries. Needs nothing but QtCore.

#include <QtCore/QList>
#include <QtCore/QStringList>

#include <cstdint>

namespace FTPReplyRules {

/// A range of the file not received yet.
struct Gap {
    uint32_t offset = 0;
    uint32_t cBytesMissing = 0;
};

/// How far past its announced size a download may grow when the size is not enforced.
constexpr quint64 uncheckedSizeAllowance = 16ull * 1024 * 1024;

/// Whether size bytes at offset lie inside the file (or within the allowance when the size is
/// not enforced).
bool dataInBounds(uint32_t offset, uint32_t size, uint32_t fileSize, bool checksize);

/// Takes the range out of the gap that wholly contains it (splitting the gap when the range lies
/// inside it); false, and nothing changed, when no gap contains it.
bool fillGap(QList<Gap> &gaps, uint32_t offset, uint32_t size);

/// The entries of one ListDirectory reply page: NUL-separated, empty ones skipped.
QStringList directoryEntries(const char *data, int size);
/// How many entries directoryEntries finds in the page, without making them.
int directoryEntryCount(const char *data, int size);

} // namespace FTPReplyRules
