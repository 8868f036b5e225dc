// libFuzzer target for the MAVLink console's layout of shell output: arbitrary bytes arrive in
// messages of at most 70 bytes whose sizes come from the input. Whatever comes, the bytes kept
// back stay short, the row cap holds, the cursor stays on a row, and the rich text of every row
// holds no markup but the colour of a leading WARN or ERROR; the console's rich text, kept row by
// row between reads, equals the rows formatted afresh.

#include "MAVLinkConsoleRichText.h"
#include "MAVLinkConsoleRowFormatter.h"
#include "MAVLinkConsoleTerminal.h"

#include <QtCore/QStringListModel>

#include <cstdlib>

namespace MAVLinkConsoleFuzzer {

void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

} // namespace MAVLinkConsoleFuzzer

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace MAVLinkConsoleFuzzer;
    const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QStringListModel model;
    MAVLinkConsoleTerminal terminal(model);
    MAVLinkConsoleRichText richText(model);
    const QColor orange(0xff, 0x80, 0x00);
    const QColor red(0xff, 0x00, 0x00);
    const MAVLinkConsoleRowFormatter formatter(orange, red);
    const auto formattedAfresh = [&model, &formatter]() {
        QStringList rows;
        for (const QString &row : model.stringList()) {
            rows.append(formatter.format(row));
        }
        return rows.join(QStringLiteral("<br>"));
    };
    qsizetype at = 0;
    while (at < input.size()) {
        const qsizetype step = 1 + (static_cast<quint8>(input.at(at)) % 70);
        terminal.receive(input.mid(at, step));
        at += step;
        check(terminal.pending().size() <= MAVLinkConsoleTerminal::maxEscapeLength);
        check(model.rowCount() <= MAVLinkConsoleTerminal::maxRows);
        check((terminal.cursorRow() >= 0) && (terminal.cursorRow() < qMax(1, model.rowCount())));
        check(terminal.cursorColumn() >= 0);
        // The command sent between messages forgets the home row.
        if ((at % 7) == 0) {
            terminal.forgetHome();
        }
        if ((at % 5) == 0) {
            check(richText.text(orange, red) == formattedAfresh());
        }
        // The rows replaced as a whole (the model announces a reset).
        if ((at % 11) == 0) {
            model.setStringList(model.stringList());
        }
    }
    check(richText.text(orange, red) == formattedAfresh());

    const QString warning = formatter.format(QStringLiteral("WARN"));
    const QString error = formatter.format(QStringLiteral("ERROR"));
    for (const QString &row : model.stringList()) {
        QString html = formatter.format(row);
        if (html.startsWith(warning)) {
            html.remove(0, warning.size());
        } else if (html.startsWith(error)) {
            html.remove(0, error.size());
        }
        check(!html.contains(QLatin1Char('<')) && !html.contains(QLatin1Char('>')));
        check(!html.contains(QLatin1Char(' ')) && !html.contains(QLatin1Char('\t')));
    }
    return 0;
}
