#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>

/// Collects a caster's source-table body as it arrives, piece by piece, and tells when the table's
/// end line has come or the table has grown too large. Only the new bytes (and the few before
/// them that could start the end line) are searched, so a large table costs one pass.
class NTRIPSourceTableBuffer
{
public:
    enum class Progress { NeedMore, Complete, TooLarge };

    static constexpr qsizetype kDefaultMaxBytes = 8388608; // 8 MiB

    explicit NTRIPSourceTableBuffer(qsizetype maxBytes = kDefaultMaxBytes) : _maxBytes(maxBytes) {}

    /// Adds one received piece. A piece that would bring the table to the limit is refused whole.
    Progress append(QByteArrayView piece);

    qsizetype size() const { return _bytes.size(); }
    const QByteArray &bytes() const { return _bytes; }
    QByteArray take();

    /// Whether "ENDSOURCETABLE" stands alone on a line (the last line may lack its line feed),
    /// looking at occurrences that start at `from` or later.
    static bool containsEndLine(const QByteArray &bytes, qsizetype from = 0);

private:
    qsizetype _maxBytes;
    QByteArray _bytes;
};
