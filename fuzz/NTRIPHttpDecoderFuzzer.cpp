// libFuzzer target for a caster's answer. The first byte picks the request (stream or source
// table) and where the rest is cut into pieces. The answer fed whole and fed in those pieces must
// decode the same; a failure is final; the body never holds more than was fed. Like the session,
// the feeding stops once the response has ended; bytes behind a complete response that arrive in
// the same piece are refused as unexpected data, which counts as the same end.

#include "NTRIPWireExchange.h"

#include <QtCore/QRandomGenerator>

#include <cstdlib>

namespace NTRIPHttpDecoderFuzzer {

void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

struct Outcome
{
    QByteArray body;
    int responseStarts = 0;
    bool finished = false;
    std::optional<NTRIPFailure> failure;
    bool operator==(const Outcome &) const = default;
};

void absorb(Outcome &o, const NTRIPHttpDecoder::Result &r)
{
    // Nothing is said after a failure.
    check(!o.failure || (r.body.isEmpty() && !r.responseStarted && !r.finished && !r.failure));
    check(!(r.failure && r.finished));
    o.body += r.body;
    o.responseStarts += r.responseStarted ? 1 : 0;
    o.finished = o.finished || r.finished;
    if (r.failure) {
        check(!r.failure->message.isEmpty());
        check(r.failure->retryAfterMs >= 0 && r.failure->retryAfterMs <= NTRIPHttpDecoder::maxRetryAfterMs);
        o.failure = r.failure;
    }
}

Outcome decode(int mode, QByteArrayView answer, quint32 splitSeed)
{
    const QDateTime now(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    NTRIPHttpDecoder decoder(mode);
    Outcome o;
    QRandomGenerator rng(splitSeed);
    qsizetype at = 0;
    while (at < answer.size() && !o.finished && !o.failure) {
        const qsizetype size = splitSeed ? std::min<qsizetype>(1 + rng.bounded(40), answer.size() - at) : answer.size();
        absorb(o, decoder.feed(answer.sliced(at, size), now));
        at += size;
    }
    if (!o.finished && !o.failure) {
        absorb(o, decoder.finish());
    }
    check(!decoder.hasPendingFailure());
    if (o.failure && o.failure->message == QStringLiteral("Unexpected data after HTTP response")) {
        o.failure.reset();
        o.finished = true;
    }
    check(o.responseStarts <= 1);
    check(o.body.size() <= answer.size());
    return o;
}

} // namespace NTRIPHttpDecoderFuzzer

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace NTRIPHttpDecoderFuzzer;
    if (size < 1) {
        return 0;
    }
    const QByteArrayView answer(reinterpret_cast<const char *>(data) + 1, static_cast<qsizetype>(size - 1));
    const int mode = data[0] & 1;
    const Outcome whole = decode(mode, answer, 0);
    const Outcome pieces = decode(mode, answer, 1u + (data[0] >> 1));
    check(whole == pieces);
    return 0;
}
