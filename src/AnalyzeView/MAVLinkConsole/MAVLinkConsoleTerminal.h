#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

class QStringListModel;

/// Lays the output of the vehicle's shell out as terminal lines in the rows of a string-list
/// model. Bytes are written at a cursor (row and column); a line feed moves to the start of the
/// next row, a carriage return to the start of the current one. Of the terminal's escape
/// sequences three are carried out: ESC [ H (cursor home), ESC [ 2 J (clear from the home row
/// down) and ESC [ K (erase to the end of the line), which is what a refreshing shell tool
/// (top and the like) needs to redraw in place. Every other complete escape sequence is dropped.
///
/// Only an escape sequence that is cut off at the very end of what has arrived so far waits for
/// the next bytes; one that a line feed or a stray byte interrupts can never complete and is
/// dropped, so nothing the vehicle sends can stall the console. The bytes kept back are bounded.
/// At most maxRows rows are kept: the oldest go first and the cursor stays on the same text.
class MAVLinkConsoleTerminal
{
public:
    static constexpr int maxRows = 500;
    /// Longest escape sequence waited for; a longer one is dropped as noise.
    static constexpr int maxEscapeLength = 32;

    /// The terminal writes into `model`, which must outlive it.
    explicit MAVLinkConsoleTerminal(QStringListModel &model);

    /// Lays out bytes received from the shell.
    void receive(const QByteArray &data);
    /// Empties the rows and forgets pending bytes; the cursor goes to the top left.
    void reset();
    /// Forgets the home row, so the next cursor-home records the row it finds the cursor on
    /// (called when a command is sent).
    void forgetHome() { _cursorHome = -1; }

    int cursorRow() const { return _cursorRow; }
    int cursorColumn() const { return _cursorColumn; }
    int cursorHome() const { return _cursorHome; }
    /// Bytes received but not yet laid out: an escape sequence or a character cut off at the end.
    const QByteArray &pending() const { return _incoming; }

private:
    enum class Scan { Text, Done, Wait };

    /// Processes one segment of `_incoming` (no line feed inside); `atEnd` tells whether it is the
    /// end of what has arrived (no line feed follows). Returns how many bytes were consumed.
    qsizetype _processSegment(const QByteArray &segment, bool atEnd);
    /// Handles the escape sequence at `at` (`segment[at]` is ESC). Sets `length` to its size.
    Scan _escape(const QByteArray &segment, qsizetype at, bool atEnd, qsizetype &length);
    void _controlSequence(const QByteArray &parameters, char final);
    void _writeText(const QByteArray &bytes);
    void _newLine();
    void _ensureRow(int row);
    void _trimRows();
    void _cursorHomeSequence();
    void _clearFromHome();
    void _eraseToEndOfLine();

    QStringListModel &_model;
    int _cursorHome = -1;
    int _cursorRow = 0;
    int _cursorColumn = 0;  ///< in characters of the row's text
    QByteArray _incoming;
};
