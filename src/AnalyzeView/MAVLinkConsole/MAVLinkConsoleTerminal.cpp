#include "MAVLinkConsoleTerminal.h"

#include <QtCore/QStringListModel>

namespace {

constexpr char kEscape = '\x1b';

bool inRange(char c, unsigned char low, unsigned char high)
{
    const auto byte = static_cast<unsigned char>(c);
    return (byte >= low) && (byte <= high);
}

// ECMA-48 byte classes of escape and control sequences.
bool isParameterByte(char c) { return inRange(c, 0x30, 0x3F); }
bool isIntermediateByte(char c) { return inRange(c, 0x20, 0x2F); }
bool isFinalByte(char c) { return inRange(c, 0x40, 0x7E); }
bool isEscapeFinalByte(char c) { return inRange(c, 0x30, 0x7E); }

/// Where the bytes [from, end) stop holding whole UTF-8 characters: a character whose last bytes
/// have not arrived yet is left for the next message.
qsizetype completeUtf8End(const QByteArray &bytes, qsizetype from, qsizetype end)
{
    for (qsizetype i = end - 1; (i >= from) && (i >= end - 4); --i) {
        const auto byte = static_cast<unsigned char>(bytes.at(i));
        if ((byte & 0xC0) == 0x80) {
            continue;
        }
        if (byte >= 0xC0) {
            const qsizetype needed = (byte >= 0xF0) ? 4 : ((byte >= 0xE0) ? 3 : 2);
            return ((end - i) < needed) ? i : end;
        }
        return end;
    }
    return end;
}

} // namespace

MAVLinkConsoleTerminal::MAVLinkConsoleTerminal(QStringListModel &model)
    : _model(model)
{
}

void MAVLinkConsoleTerminal::reset()
{
    _incoming.clear();
    _model.setStringList({});
    _cursorRow = 0;
    _cursorColumn = 0;
    _cursorHome = -1;
}

void MAVLinkConsoleTerminal::receive(const QByteArray &data)
{
    _incoming.append(data);
    qsizetype start = 0;
    while (start < _incoming.size()) {
        const qsizetype lineFeed = _incoming.indexOf('\n', start);
        if (lineFeed < 0) {
            const QByteArray segment = _incoming.mid(start);
            start += _processSegment(segment, true);
            break;
        }
        (void) _processSegment(_incoming.mid(start, lineFeed - start), false);
        _newLine();
        start = lineFeed + 1;
    }
    _incoming.remove(0, start);
    // What waits is an escape sequence or a character cut off at the end, both short; anything
    // longer is noise.
    if (_incoming.size() > maxEscapeLength) {
        _incoming.clear();
    }
}

qsizetype MAVLinkConsoleTerminal::_processSegment(const QByteArray &segment, bool atEnd)
{
    qsizetype textStart = 0;
    qsizetype at = 0;
    const qsizetype size = segment.size();
    while (at < size) {
        const char c = segment.at(at);
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 0x20 && byte != 0x7F) || (c == '\t')) {
            ++at;
            continue;
        }
        _writeText(segment.mid(textStart, at - textStart));
        if (c == kEscape) {
            qsizetype length = 1;
            if (_escape(segment, at, atEnd, length) == Scan::Wait) {
                return at;
            }
            at += length;
        } else {
            if (c == '\r') {
                _cursorColumn = 0;
            } else if (c == '\b') {
                _cursorColumn = qMax(0, _cursorColumn - 1);
            }
            // Other control characters (bell, NUL, DEL, ...) have nothing to show.
            ++at;
        }
        textStart = at;
    }
    const qsizetype end = atEnd ? completeUtf8End(segment, textStart, size) : size;
    _writeText(segment.mid(textStart, end - textStart));
    return end;
}

MAVLinkConsoleTerminal::Scan MAVLinkConsoleTerminal::_escape(const QByteArray &segment, qsizetype at, bool atEnd, qsizetype &length)
{
    const qsizetype size = segment.size();
    // A sequence that runs into the end of the segment: it may still complete when the segment is
    // the end of everything received and it is not already too long; otherwise it never will.
    const auto cutOff = [&](qsizetype end) {
        if (atEnd && ((end - at) < maxEscapeLength)) {
            return Scan::Wait;
        }
        length = end - at;
        return Scan::Done;
    };

    if (at + 1 >= size) {
        return cutOff(size);
    }
    const char second = segment.at(at + 1);
    if (second == '[') {
        qsizetype next = at + 2;
        while ((next < size) && isParameterByte(segment.at(next))) {
            ++next;
        }
        const qsizetype parametersEnd = next;
        while ((next < size) && isIntermediateByte(segment.at(next))) {
            ++next;
        }
        if (next >= size) {
            return cutOff(size);
        }
        const char final = segment.at(next);
        if (!isFinalByte(final)) {
            // Interrupted by a byte that cannot belong to it: drop what came so far and let the
            // byte be handled on its own.
            length = next - at;
            return Scan::Done;
        }
        if (parametersEnd == next) {
            _controlSequence(segment.mid(at + 2, parametersEnd - at - 2), final);
        }
        length = next - at + 1;
        return Scan::Done;
    }
    if (isIntermediateByte(second)) {
        // Character set choices and the like: ESC ( B.
        qsizetype next = at + 1;
        while ((next < size) && isIntermediateByte(segment.at(next))) {
            ++next;
        }
        if (next >= size) {
            return cutOff(size);
        }
        length = isEscapeFinalByte(segment.at(next)) ? next - at + 1 : next - at;
        return Scan::Done;
    }
    // Two-byte sequences (ESC 7, ESC 8, ESC =, ...); an escape followed by a control character
    // or a byte above ASCII is a lone escape.
    length = isEscapeFinalByte(second) ? 2 : 1;
    return Scan::Done;
}

void MAVLinkConsoleTerminal::_controlSequence(const QByteArray &parameters, char final)
{
    switch (final) {
    case 'H':
        if (parameters.isEmpty() || (parameters == "1;1") || (parameters == "1")) {
            _cursorHomeSequence();
        }
        break;
    case 'J':
        if (parameters == "2") {
            _clearFromHome();
        }
        break;
    case 'K':
        if (parameters.isEmpty() || (parameters == "0")) {
            _eraseToEndOfLine();
        }
        break;
    default:
        // Colours, cursor visibility, scrolling regions: nothing of it is shown.
        break;
    }
}

void MAVLinkConsoleTerminal::_cursorHomeSequence()
{
    // The first home after a command marks where the tool's screen starts; later ones go there.
    if (_cursorHome < 0) {
        _cursorHome = _cursorRow;
    } else {
        _cursorRow = _cursorHome;
        _cursorColumn = 0;
    }
}

void MAVLinkConsoleTerminal::_clearFromHome()
{
    const int rows = _model.rowCount();
    if ((_cursorHome < 0) || (_cursorHome >= rows)) {
        return;
    }
    const bool blocked = _model.blockSignals(true);
    for (int row = _cursorHome; row < rows; ++row) {
        (void) _model.setData(_model.index(row), QString());
    }
    (void) _model.blockSignals(blocked);
    emit _model.dataChanged(_model.index(_cursorHome), _model.index(rows - 1), {Qt::DisplayRole, Qt::EditRole});
}

void MAVLinkConsoleTerminal::_eraseToEndOfLine()
{
    if (_cursorRow >= _model.rowCount()) {
        return;
    }
    const QModelIndex index = _model.index(_cursorRow);
    QString text = index.data().toString();
    if (_cursorColumn < text.size()) {
        text.truncate(_cursorColumn);
        (void) _model.setData(index, text);
    }
}

void MAVLinkConsoleTerminal::_writeText(const QByteArray &bytes)
{
    if (bytes.isEmpty()) {
        return;
    }
    _ensureRow(_cursorRow);
    const QString text = QString::fromUtf8(bytes);
    const QModelIndex index = _model.index(_cursorRow);
    QString row = index.data().toString();
    if (row.size() < _cursorColumn) {
        row.append(QString(_cursorColumn - row.size(), QLatin1Char(' ')));
    }
    row.replace(_cursorColumn, text.size(), text);
    (void) _model.setData(index, row);
    _cursorColumn += static_cast<int>(text.size());
}

void MAVLinkConsoleTerminal::_newLine()
{
    ++_cursorRow;
    _cursorColumn = 0;
    _ensureRow(_cursorRow);
}

void MAVLinkConsoleTerminal::_ensureRow(int row)
{
    const int rows = _model.rowCount();
    if (rows <= row) {
        (void) _model.insertRows(rows, row + 1 - rows);
    }
    _trimRows();
}

void MAVLinkConsoleTerminal::_trimRows()
{
    const int excess = _model.rowCount() - maxRows;
    if (excess <= 0) {
        return;
    }
    (void) _model.removeRows(0, excess);
    _cursorRow = qMax(0, _cursorRow - excess);
    if (_cursorHome >= 0) {
        _cursorHome -= excess;
        if (_cursorHome < 0) {
            _cursorHome = -1;
        }
    }
}
