// libFuzzer target for the reruzaraz radio address checks: every line of the input is taken as a
// STA address and as the first host of a TCP batch of every size. An accepted batch must hold
// addresses that the checks accept again, in one subnet, ending at .254 at most.

#include "DroviRadioAddress.h"

#include <QtCore/QString>

#include <cstdlib>

namespace DroviRadioAddressFuzzer {

void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

void checkLine(const QString &line)
{
    const std::optional<QList<int>> parts = DroviRadioAddress::dottedQuad(line);
    if (parts) {
        check(parts->size() == 4);
        for (const int part : *parts) {
            check((part >= 0) && (part <= 255));
        }
    }
    if (DroviRadioAddress::isStaAddress(line)) {
        check(parts.has_value() && (parts->at(3) != 255));
    }
    for (int count = 0; count <= 17; ++count) {
        const QStringList hosts = DroviRadioAddress::tcpBatchHosts(line, count, 60001, true);
        if (hosts.isEmpty()) {
            continue;
        }
        check(parts.has_value() && (hosts.size() == count));
        for (const QString &host : hosts) {
            const std::optional<QList<int>> hostParts = DroviRadioAddress::dottedQuad(host);
            check(hostParts.has_value() && (hostParts->mid(0, 3) == parts->mid(0, 3)));
            check((hostParts->at(3) >= 1) && (hostParts->at(3) <= 254));
            check(DroviRadioAddress::isStaAddress(host));
        }
    }
}

} // namespace DroviRadioAddressFuzzer

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString input = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    for (const QString &line : input.split(QLatin1Char('\n'))) {
        DroviRadioAddressFuzzer::checkLine(line);
    }
    return 0;
}
