/*
 * Gathers the pieces of a source table, checks after each accepted one whether the end line has
 * come, and hands the bytes over.
 */
#include "NTRIPSourceTableBuffer.h"

#include <algorithm>

namespace {

constexpr QByteArrayView kEndLineWord("ENDSOURCETABLE");

} // namespace

NTRIPSourceTableBuffer::Progress NTRIPSourceTableBuffer::append(QByteArrayView piece)
{
    if ((_bytes.size() + piece.size()) >= _maxBytes) {
        return Progress::TooLarge;
    }
    const qsizetype previousSize = _bytes.size();
    _bytes.append(piece);
    // Stepping back 14 bytes finds a word cut between pieces: with 100 bytes held and "ENDSOURCE"
    // last, the word starts at 91 and the search at 86.
    return containsEndLine(_bytes, previousSize - kEndLineWord.size()) ? Progress::Complete : Progress::NeedMore;
}

QByteArray NTRIPSourceTableBuffer::take()
{
    QByteArray bytes = std::move(_bytes);
    // Leaves the buffer empty for certain, whatever the move left behind.
    _bytes = QByteArray();
    return bytes;
}

bool NTRIPSourceTableBuffer::containsEndLine(const QByteArray &bytes, qsizetype from)
{
    qsizetype at = bytes.indexOf(kEndLineWord, std::max<qsizetype>(0, from));
    while (at >= 0) {
        const bool lineStart = (at == 0) || (bytes.at(at - 1) == '\n');
        const qsizetype after = at + kEndLineWord.size();
        const bool lineEnd = (after == bytes.size()) || (bytes.at(after) == '\r') || (bytes.at(after) == '\n');
        if (lineStart && lineEnd) {
            return true;
        }
        at = bytes.indexOf(kEndLineWord, at + 1);
    }
    return false;
}
