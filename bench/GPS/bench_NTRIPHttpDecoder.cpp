// The NTRIP response decoder on a long chunked correction stream (NTRIP 2): 4 MiB of RTCM-like
// bytes in chunks of a given size, fed in the 16 KiB pieces the session reads; and an NTRIP 1
// stream (no framing at all) for comparison. Reported as bytes per second.

#include "NTRIPWireExchange.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>

namespace {

constexpr qsizetype streamBytes = 4 * 1024 * 1024;
constexpr qsizetype pieceBytes = 16384;

// The bytes follow from the index alone, so every run decodes the same body. Only the low 8 bits
// survive the cast: i = 32 gives 4192 ^ 1 = 0x1061, stored as 0x61. Without the shifted term the
// pattern would repeat every 256 bytes.
QByteArray payload()
{
    QByteArray bytes(streamBytes, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        bytes[i] = char((i * 131) ^ (i >> 5));
    }
    return bytes;
}

QByteArray chunkedResponse(qsizetype chunkBytes)
{
    const QByteArray body = payload();
    QByteArray response = "HTTP/1.1 200 OK\r\nContent-Type: gnss/data\r\nTransfer-Encoding: chunked\r\n\r\n";
    for (qsizetype at = 0; at < body.size(); at += chunkBytes) {
        const QByteArray chunk = body.mid(at, chunkBytes);
        // The size line is hexadecimal, as chunked coding requires: 256 bytes go out as "100",
        // 8192 as "2000". That adds 7 or 8 framing bytes to each chunk.
        response += QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
    }
    return response + "0\r\n\r\n";
}

// Each iteration starts a new decoder, since one decoder carries its state from piece to piece.
// The rate counts the whole response, headers and chunk framing included.
void decodeAll(benchmark::State &state, const QByteArray &response, qint64 expectedBody)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (auto _ : state) {
        NTRIPHttpDecoder decoder(NTRIPRequestMode::Stream);
        qint64 body = 0;
        for (qsizetype at = 0; at < response.size(); at += pieceBytes) {
            // sliced() needs a range inside the response, so the last piece is cut to what
            // remains.
            body += decoder.feed(QByteArrayView(response).sliced(at, std::min(pieceBytes, response.size() - at)), now).body.size();
        }
        // Body bytes handed out only at the end of the stream count towards the total too.
        body += decoder.finish().body.size();
        if (body != expectedBody) {
            state.SkipWithError("body lost");
            return;
        }
        benchmark::DoNotOptimize(body);
    }
    state.SetBytesProcessed(state.iterations() * response.size());
}

void BM_ChunkedStream(benchmark::State &state)
{
    // Static, because the library may call this function several times while it settles the
    // iteration count.
    static const QByteArray small = chunkedResponse(256);
    static const QByteArray large = chunkedResponse(8192);
    decodeAll(state, state.range(0) == 256 ? small : large, streamBytes);
}
BENCHMARK(BM_ChunkedStream)->Arg(256)->Arg(8192)->Unit(benchmark::kMillisecond);

void BM_Ntrip1Stream(benchmark::State &state)
{
    static const QByteArray response = "ICY 200 OK\r\n" + payload();
    decodeAll(state, response, streamBytes);
}
BENCHMARK(BM_Ntrip1Stream)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
