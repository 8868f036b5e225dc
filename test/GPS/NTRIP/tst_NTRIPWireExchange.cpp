// The caster request and the response decoder: every failure text, the framing rules, the
// Retry-After arithmetic and the promise that any split of the byte stream decodes the same.

#include "NTRIPConnectionConfig.h"
#include "NTRIPHttpDate.h"
#include "NTRIPWireExchange.h"

#include <QtCore/QRandomGenerator>
#include <QtTest/QTest>

#include "MoxTestMain.h"

using Kind = NTRIPErrors::NTRIPError;
using Phase = NTRIPHttpDecoder::Phase;

namespace WireExchangeTest {

/// Everything a decoder said over one response, added up across the calls.
struct Outcome
{
    QByteArray body;
    // A count and not a flag, so a decoder that announces the same response twice is caught.
    int responseStarts = 0;
    bool finished = false;
    std::optional<NTRIPFailure> failure;

    // Compares every field, the failure included, so the split test can judge a whole decoding
    // with one comparison.
    bool operator==(const Outcome &) const = default;
};

char *describe(const Outcome &o)
{
    // The body may be binary, hence the hex, cut to 80 bytes to keep a failure message readable.
    QByteArray text = "body=" + o.body.left(80).toHex() + " starts=" + QByteArray::number(o.responseStarts)
                      + " finished=" + QByteArray::number(o.finished);
    if (o.failure) {
        text += " failure=" + QByteArray::number(int(o.failure->kind)) + " '" + o.failure->message.toUtf8()
                + "' retry=" + QByteArray::number(o.failure->retryAfterMs);
    }
    // Qt Test frees what toString() returns with delete[], which is why the text is copied with
    // qstrdup().
    return qstrdup(text.constData());
}

// Passed to the decoder as the current time, so results that depend on dates are the same on any
// day.
const QDateTime fixedNow(QDate(2026, 3, 1), QTime(12, 0, 0), Qt::UTC);

void absorb(Outcome &o, const NTRIPHttpDecoder::Result &r)
{
    // Body bytes add up and finished stays set once seen, while the first failure is kept and
    // later ones are dropped.
    o.body += r.body;
    o.responseStarts += r.responseStarted ? 1 : 0;
    o.finished = o.finished || r.finished;
    if (r.failure && !o.failure) {
        o.failure = r.failure;
    }
}

/// Feeds the response in pieces cut at the given sizes (the rest in one piece), then, when the
/// stream is said to end, calls finish().
Outcome decode(int mode, const QByteArray &response, const QList<qsizetype> &pieces, bool endOfStream)
{
    NTRIPHttpDecoder decoder(mode);
    Outcome o;
    qsizetype at = 0;
    // With sizes 2 and 2, a response of 5 bytes is fed as 2, 2 and then the remaining 1 below. An
    // empty list skips the loop, so everything goes in at once.
    for (qsizetype size : pieces) {
        if (at >= response.size()) {
            break;
        }
        // Random sizes may add up to more than the response, so the last piece is shortened to
        // what is left.
        size = std::min(size, response.size() - at);
        absorb(o, decoder.feed(QByteArrayView(response).sliced(at, size), fixedNow));
        at += size;
    }
    // An empty response is never fed; its outcome then comes from finish() alone.
    if (at < response.size()) {
        absorb(o, decoder.feed(QByteArrayView(response).sliced(at), fixedNow));
    }
    // Without this call the decoder is left waiting, so a response that needs more bytes shows
    // neither a finish nor a failure.
    if (endOfStream) {
        absorb(o, decoder.finish());
    }
    return o;
}

QList<qsizetype> byteByByte(const QByteArray &response)
{
    // The parentheses matter: they build a list of that many ones, whereas braces would build a
    // list of two numbers.
    return QList<qsizetype>(response.size(), 1);
}

QList<qsizetype> randomSplits(const QByteArray &response, quint32 seed)
{
    // The seed fixes the sequence, so a split that fails can be repeated exactly.
    QRandomGenerator rng(seed);
    QList<qsizetype> pieces;
    qsizetype total = 0;
    while (total < response.size()) {
        // bounded(64) gives 0 to 63, so a piece has 1 to 64 bytes and is never empty.
        const qsizetype size = 1 + rng.bounded(64);
        pieces.append(size);
        total += size;
    }
    return pieces;
}

// Builds binary data that begins with 0xD3, the RTCM 3 preamble, but is no valid frame. As 37 is
// odd, the first 256 bytes take every value once, so a body of 300 contains CR, LF and zero bytes
// that the decoder must pass through. The size must be at least 1, because the first byte is
// always written.
QByteArray rtcmLike(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i) {
        bytes[i] = char(0xD3 ^ (i * 37));
    }
    bytes[0] = char(0xD3);
    return bytes;
}

// The names differ by number, so the rows test the count and not repeated fields. The closing
// blank line is left to the caller.
QByteArray manyHeaders(int count)
{
    QByteArray text;
    for (int i = 0; i < count; ++i) {
        text += "X-H" + QByteArray::number(i) + ": v\r\n";
    }
    return text;
}

QByteArray interims(int count)
{
    QByteArray text;
    for (int i = 0; i < count; ++i) {
        text += "HTTP/1.1 100 Continue\r\n\r\n";
    }
    return text;
}

const QString authText = QStringLiteral("Authentication failed (401): check username and password");

QByteArray busyResponse()
{
    const QByteArray page = "<html><body><h1>Busy</h1>\n  try   later</body></html>\r\n";
    // The length is taken from the page itself, so the decoder knows where the page ends without
    // the stream closing. The tags, line break and repeated blanks in it exercise the text
    // cleaning, and the 600 seconds exercise the retry cap.
    return "HTTP/1.1 503 Service Unavailable\r\nRetry-After: 600\r\nContent-Type: text/html\r\nContent-Length: "
           + QByteArray::number(page.size()) + "\r\n\r\n" + page;
}

} // namespace WireExchangeTest

using namespace WireExchangeTest;

namespace QTest {
// Lets QCOMPARE print both outcomes when they differ. The specialization has to stand before the
// first comparison of two outcomes in this file.
template<>
char *toString(const Outcome &o)
{
    return describe(o);
}
} // namespace QTest

// Qt Test runs a slot once for each row of its _data partner. Decoders are created inside the
// tests, so no state passes from one row to the next and a row can be run alone.
class NTRIPWireExchangeTest : public QObject
{
    Q_OBJECT

private slots:
    void failureTexts_data();
    void failureTexts();
    void responses_data();
    void responses();
    void anySplitDecodesTheSame_data();
    void anySplitDecodesTheSame();
    void errorPageTextIsCleanedAndBounded();
    void slowErrorPageIsReportedWithWhatArrived();
    void busyCasterAsksForAtMostFiveMinutes();
    void retryAfter_data();
    void retryAfter();
    void httpDates_data();
    void httpDates();
    void headerListLooksUpWithoutCase();
    void requestCarriesExactlyTheNtripHeaders();
    void requestWithoutCredentialsHasNoAuthorization();
    void statusLines_data();
    void statusLines();
};

// Every failure the decoder (and the request builder) can report, one row per text.
void NTRIPWireExchangeTest::failureTexts_data()
{
    // Mode 0 decodes the answer to a stream request. In this table -1 selects the request builder
    // instead of the decoder, and responses_data() also uses 1 for a source table request.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArray>("response");
    QTest::addColumn<bool>("endOfStream");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("message");

    const QByteArray ok = "HTTP/1.1 200 OK\r\n";
    // The line is judged as soon as its CR LF is in; the row has no blank line and no end of
    // stream.
    QTest::newRow("status line") << 0 << QByteArray("HTTP/2 200 OK\r\n") << false << Kind::InvalidHttpResponse << "Invalid HTTP status line";
    QTest::newRow("source table to a stream request") << 0 << QByteArray("SOURCETABLE 200 OK\r\n") << false << Kind::InvalidMountpoint
                                                      << "Caster returned a source table; select a valid mountpoint";
    QTest::newRow("line ending") << 0 << QByteArray("HTTP/1.1 200 OK\n") << false << Kind::InvalidHttpResponse << "Invalid HTTP line ending";
    // "X-Long: " is 8 bytes, so the line has 8198, above the limit of 8192 that the other table
    // pins down to the byte.
    QTest::newRow("header too large") << 0 << ok + "X-Long: " + QByteArray(8190, 'a') + "\r\n" << false << Kind::HeaderTooLarge
                                      << "HTTP response header too large";
    QTest::newRow("too many headers") << 0 << ok + manyHeaders(129) << false << Kind::HeaderTooLarge << "Too many HTTP response headers";
    QTest::newRow("bad header") << 0 << ok + "No colon here\r\n" << false << Kind::InvalidHttpResponse << "Invalid HTTP response header";
    // A trailer follows the last chunk, when the body is already delimited, so a field that sets
    // the framing is refused there.
    QTest::newRow("forbidden trailer") << 0 << ok + "Transfer-Encoding: chunked\r\n\r\n0\r\nContent-Length: 3\r\n\r\n" << false
                                       << Kind::InvalidHttpResponse << "Forbidden HTTP trailer";
    // Two different lengths leave the end of the body undecided. Equal ones are accepted, as the
    // "length 5, 5" row shows.
    QTest::newRow("content length") << 0 << ok + "Content-Length: 5\r\nContent-Length: 6\r\n\r\n" << false << Kind::InvalidHttpResponse
                                    << "Invalid or conflicting HTTP content length";
    // Chunked coding belongs to HTTP/1.1, so a 1.0 response that names it is refused.
    QTest::newRow("transfer encoding") << 0 << QByteArray("HTTP/1.0 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n") << false
                                       << Kind::InvalidHttpResponse << "Unsupported or conflicting HTTP transfer encoding";
    QTest::newRow("informational") << 0 << QByteArray("HTTP/1.1 101 Switching Protocols\r\n\r\n") << false << Kind::InvalidHttpResponse
                                   << "Unsupported HTTP informational response";
    QTest::newRow("content encoding") << 0 << ok + "Content-Encoding: gzip\r\n\r\n" << false << Kind::InvalidHttpResponse
                                      << "Unsupported HTTP content encoding";
    // A 204 has no body by definition, so a length of 3 contradicts the status.
    QTest::newRow("empty response framing") << 0 << QByteArray("HTTP/1.1 204 No Content\r\nContent-Length: 3\r\n\r\n") << false
                                            << Kind::InvalidHttpResponse << "Unexpected framing for an empty HTTP response";
    // Hex 1000001 is 16777217, one byte above the 16 MiB that a chunk may announce.
    QTest::newRow("chunk size") << 0 << ok + "Transfer-Encoding: chunked\r\n\r\n1000001\r\n" << false << Kind::InvalidHttpResponse
                                << "Invalid or oversized HTTP chunk";
    // After the three announced bytes a CR must follow, so the X fails at once, without waiting
    // for a second byte.
    QTest::newRow("chunk terminator") << 0 << ok + "Transfer-Encoding: chunked\r\n\r\n3\r\nabcX" << false << Kind::InvalidHttpResponse
                                      << "Invalid HTTP chunk terminator";
    // The body ends at "ab" and the extra byte comes in the same feed, so the failure is reported
    // and the response doesn't count as finished.
    QTest::newRow("data after response") << 0 << ok + "Content-Length: 2\r\n\r\nabc" << false << Kind::InvalidHttpResponse
                                         << "Unexpected data after HTTP response";
    QTest::newRow("closed mid-transfer") << 0 << ok + "Content-Length: 10\r\n\r\nabc" << true << Kind::InvalidHttpResponse
                                         << "Caster closed the connection mid-transfer";
    QTest::newRow("disconnected before response") << 0 << QByteArray("HTTP/1.1 20") << true << Kind::InvalidHttpResponse
                                                  << "Caster disconnected before completing the HTTP response";
    // Fails at the blank line without waiting for a page, though no length is given and the stream
    // is still open. Other error statuses wait, as slowErrorPageIsReportedWithWhatArrived() shows.
    QTest::newRow("401") << 0 << QByteArray("HTTP/1.1 401 Unauthorized\r\n\r\n") << false << Kind::AuthFailed << authText;
    // The zero length says there is no page to wait for, so the failure comes at once with the
    // reason phrase alone.
    QTest::newRow("403") << 0 << QByteArray("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n") << false << Kind::RequestRejected
                         << "HTTP 403: Forbidden";
    QTest::newRow("404") << 0 << QByteArray("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n") << false << Kind::HttpError
                         << "HTTP 404: Not Found";
    // Here the response column carries a host name, and the kind is not compared.
    QTest::newRow("endpoint") << -1 << QByteArray("bad<host>") << false << Kind::Unknown << "Invalid NTRIP endpoint";
}

void NTRIPWireExchangeTest::failureTexts()
{
    QFETCH(int, mode);
    QFETCH(QByteArray, response);
    QFETCH(bool, endOfStream);
    QFETCH(Kind, kind);
    QFETCH(QString, message);

    if (mode < 0) {
        // The request builder's own refusal: the URL of this host cannot be formed.
        NTRIPConnectionConfig config;
        config.host = QString::fromLatin1(response);
        config.mountpoint = QStringLiteral("MNT");
        const NTRIPRequest request = buildNtripRequest(config, NTRIPRequestMode::Stream);
        // A refused request holds no bytes, so there is nothing that could be sent by mistake.
        QVERIFY(request.bytes.isEmpty());
        QCOMPARE(request.error, message);
        return;
    }
    const Outcome o = decode(mode, response, {}, endOfStream);
    QVERIFY2(o.failure.has_value(), describe(o));
    QCOMPARE(o.failure->kind, kind);
    QCOMPARE(o.failure->message, message);
    // A response either fails or finishes; reporting both would tell the owner two things at once.
    QVERIFY(!o.finished);
}

// Whole responses and their outcome, fed in one piece.
void NTRIPWireExchangeTest::responses_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArray>("response");
    QTest::addColumn<bool>("endOfStream");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("started");
    QTest::addColumn<bool>("finished");
    // An empty text means that no failure is expected.
    QTest::addColumn<QString>("failure");

    const QByteArray rtcm = rtcmLike(300);
    QTest::newRow("ICY then binary at once") << 0 << "ICY 200 OK\r\n" + rtcm << true << rtcm << true << true << QString();
    QTest::newRow("ICY empty header block") << 0 << "ICY 200 OK\r\n\r\n" + rtcm << true << rtcm << true << true << QString();
    // The line has no colon, so it can't be a header; it opens the body and keeps its CR LF.
    QTest::newRow("ICY text line is body") << 0 << QByteArray("ICY 200 OK\r\nhello there\r\nmore") << true
                                           << QByteArray("hello there\r\nmore") << true << true << QString();
    // The header line is dropped and the body starts right after it, although no blank line
    // separates the two.
    QTest::newRow("ICY headers then binary") << 0 << "ICY 200 OK\r\nServer: x\r\n" + rtcm << true << rtcm << true << true << QString();
    QTest::newRow("icy in lower case") << 0 << "icy 200 OK\r\n" + rtcm << true << rtcm << true << true << QString();
    QTest::newRow("ICY alone") << 0 << "ICY 200\r\n" + rtcm << true << rtcm << true << true << QString();
    // The name is matched exactly here, unlike ICY, which the row before the last one accepts in
    // lower case.
    QTest::newRow("version in lower case") << 0 << QByteArray("http/1.1 200 OK\r\n\r\n") << false << QByteArray() << false << false
                                           << "Invalid HTTP status line";
    // The same status line fails in mode 0. Without a length, the end of the stream is what
    // finishes the table.
    QTest::newRow("source table request") << 1 << QByteArray("SOURCETABLE 200 OK\r\nContent-Type: text/plain\r\n\r\nSTR;A;\r\nENDSOURCETABLE\r\n")
                                          << true << QByteArray("STR;A;\r\nENDSOURCETABLE\r\n") << true << true << QString();
    QTest::newRow("source table 404") << 1 << QByteArray("SOURCETABLE 404 Missing\r\n") << false << QByteArray() << false << false
                                      << "Caster returned a source table; select a valid mountpoint";
    // The type is compared without regard to case and without its parameter, and it fails although
    // the status is a normal 200.
    QTest::newRow("gnss/sourcetable to stream") << 0 << QByteArray("HTTP/1.1 200 OK\r\nContent-Type: Gnss/Sourcetable; x=1\r\n\r\n") << false
                                                << QByteArray() << false << false << "Caster returned a source table; select a valid mountpoint";
    QTest::newRow("length 5, 5") << 0 << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 5, 5\r\n\r\nabcde") << false << QByteArray("abcde")
                                 << true << true << QString();
    // The extension after the semicolon is ignored; the 5 alone sets the size.
    QTest::newRow("chunked one chunk") << 0 << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;ext=1\r\nabcde\r\n0\r\n\r\n")
                                       << false << QByteArray("abcde") << true << true << QString();
    // Covers three tolerances at once: the coding name in another case, a blank after the size of
    // the second chunk, and a trailer that doesn't reach the body. The two chunks join to "abc".
    QTest::newRow("chunked with trailer") << 0 << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: Chunked\r\n\r\n2\r\nab\r\n1 \r\nc\r\n0\r\nX-T: 1\r\n\r\n")
                                          << false << QByteArray("abc") << true << true << QString();
    QTest::newRow("HTTP/1.0 to end of stream") << 0 << "HTTP/1.0 200 OK\r\n\r\n" + rtcm << true << rtcm << true << true << QString();
    // Four interim answers are the most that are tolerated. They don't count as response starts,
    // so the total is still 1.
    QTest::newRow("four interim answers") << 0 << interims(4) + "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok" << false << QByteArray("ok")
                                          << true << true << QString();
    QTest::newRow("102 processing") << 0 << QByteArray("HTTP/1.1 102 Processing\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nx") << false
                                    << QByteArray("x") << true << true << QString();
    QTest::newRow("fifth interim answer") << 0 << interims(5) << false << QByteArray() << false << false
                                          << "Unsupported HTTP informational response";
    // Ends in the same failure as five, so a caster can't keep the decoder busy with interim
    // answers.
    QTest::newRow("endless interim answers") << 0 << interims(200) << false << QByteArray() << false << false
                                             << "Unsupported HTTP informational response";
    // The page is thrown away: the text for a 401 is fixed, whatever the caster adds.
    QTest::newRow("401 with a page") << 0 << QByteArray("HTTP/1.1 401 Unauthorized\r\nContent-Length: 12\r\n\r\n<b>Nope</b>!") << false
                                     << QByteArray() << false << false << authText;
    // A caster that answers a wrong password with the status line alone and closes.
    QTest::newRow("bare 401 and close") << 0 << QByteArray("HTTP/1.0 401 Unauthorized\r\n") << true << QByteArray() << false << false
                                        << authText;
    // The unfinished header line is ignored, since the status already decides the failure.
    QTest::newRow("bare 401, partial header") << 0 << QByteArray("HTTP/1.1 401 Unauthorized\r\nWWW-Auth") << true << QByteArray() << false
                                              << false << authText;
    // Unlike a 401, a 200 means nothing before its header block is complete, so this counts as a
    // disconnect.
    QTest::newRow("bare 200 and close") << 0 << QByteArray("HTTP/1.1 200 OK\r\n") << true << QByteArray() << false << false
                                        << "Caster disconnected before completing the HTTP response";
    QTest::newRow("nothing and close") << 0 << QByteArray() << true << QByteArray() << false << false
                                       << "Caster disconnected before completing the HTTP response";
    // Bytes of an incomplete chunk are passed on as they arrive, so the body keeps "abc" although
    // the response then fails.
    QTest::newRow("closed mid-chunk") << 0 << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n9\r\nabc") << true
                                      << QByteArray("abc") << true << false << "Caster closed the connection mid-transfer";
    // The tags vanish, and the line break and runs of blanks shrink to single blanks, leaving
    // "Busy try later".
    QTest::newRow("503 retry 600 with page")
        << 0 << busyResponse() << false << QByteArray() << false << false << QStringLiteral("HTTP 503: Service Unavailable \u2014 Busy try later");
    // The tag cut off by the close is dropped along with the blank before it. The 100 announced
    // bytes never arrive, yet the HTTP status is reported and not the broken transfer.
    QTest::newRow("404 page cut by close") << 0 << QByteArray("HTTP/1.1 404 Not Found\r\nContent-Length: 100\r\n\r\n<p>No such <i") << true
                                           << QByteArray() << false << false << QStringLiteral("HTTP 404: Not Found \u2014 No such");
    // The X breaks the chunk terminator, but the 500 is the more useful message, so the page text
    // received so far goes with it.
    QTest::newRow("error status wins over bad framing")
        << 0 << QByteArray("HTTP/1.1 500 Oops\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nbadX") << false << QByteArray() << false << false
        << QStringLiteral("HTTP 500: Oops \u2014 bad");
    // "X: " and 8189 letters make exactly 8192 bytes, not counting the CR LF, which is the longest
    // line accepted. The next row has one byte more.
    QTest::newRow("header of 8192 bytes") << 0 << "HTTP/1.1 200 OK\r\nX: " + QByteArray(8189, 'a') + "\r\nContent-Length: 0\r\n\r\n"
                                          << false << QByteArray() << true << true << QString();
    QTest::newRow("header of 8193 bytes") << 0 << "HTTP/1.1 200 OK\r\nX: " + QByteArray(8190, 'a') + "\r\n" << false << QByteArray()
                                          << false << false << "HTTP response header too large";
    // Each line has 8003 bytes and passes on its own. With line ends, four make 32020 bytes and
    // the fifth brings 40025, above 32768.
    QTest::newRow("headers over 32 KiB") << 0 << "HTTP/1.1 200 OK\r\n" + QByteArray("A: " + QByteArray(8000, 'a') + "\r\n").repeated(5)
                                         << false << QByteArray() << false << false << "HTTP response header too large";
    // Content-Length is the 129th field here, one more than allowed, which is why this row fails
    // despite its name.
    QTest::newRow("128 headers") << 0 << "HTTP/1.1 200 OK\r\n" + manyHeaders(128) + "Content-Length: 0\r\n\r\n" << false << QByteArray()
                                 << false << false << "Too many HTTP response headers";
    // Hex 1000000 is 16777216, the largest size accepted. Two bytes arrive and the stream stays
    // open, so there is neither a finish nor a failure.
    QTest::newRow("chunk of 16 MiB is allowed") << 0 << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1000000\r\nab") << false
                                                << QByteArray("ab") << true << false << QString();
    QTest::newRow("chunk size not hex") << 0 << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n-5\r\n") << false
                                        << QByteArray() << true << false << "Invalid or oversized HTTP chunk";
    QTest::newRow("garbage status line") << 0 << QByteArray("\x16\x03\x01\x02\x05\r\n") << false << QByteArray() << false << false
                                         << "Invalid HTTP status line";
    // A CR must be followed by LF, so the X after it fails the line without waiting for more.
    QTest::newRow("bare CR in status") << 0 << QByteArray("ICY 200 OK\rX") << false << QByteArray() << false << false
                                       << "Invalid HTTP line ending";
    // The number doesn't fit in 64 bits and is refused instead of being wrapped or cut to a
    // smaller length.
    QTest::newRow("huge content length") << 0 << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\n") << false
                                         << QByteArray() << false << false << "Invalid or conflicting HTTP content length";
    QTest::newRow("chunked and length") << 0 << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nTransfer-Encoding: chunked\r\n\r\n")
                                        << false << QByteArray() << false << false << "Unsupported or conflicting HTTP transfer encoding";
    // Finishes at the blank line with no length and no end of stream, because this status carries
    // no body.
    QTest::newRow("205 without body") << 0 << QByteArray("HTTP/1.1 205 Reset Content\r\n\r\n") << false << QByteArray() << true << true
                                      << QString();
}

void NTRIPWireExchangeTest::responses()
{
    QFETCH(int, mode);
    QFETCH(QByteArray, response);
    QFETCH(bool, endOfStream);
    QFETCH(QByteArray, body);
    QFETCH(bool, started);
    QFETCH(bool, finished);
    QFETCH(QString, failure);

    const Outcome o = decode(mode, response, {}, endOfStream);
    QCOMPARE(o.body, body);
    // Expecting exactly 1, and not just more than 0, also catches a start that is announced twice.
    QCOMPARE(o.responseStarts, started ? 1 : 0);
    QCOMPARE(o.finished, finished);
    QCOMPARE(o.failure.has_value(), !failure.isEmpty());
    if (o.failure) {
        QCOMPARE(o.failure->message, failure);
    }
}

void NTRIPWireExchangeTest::anySplitDecodesTheSame_data()
{
    // Reuses the rows; the expected columns stay unread, because the outcome is compared with that
    // of the unsplit response.
    responses_data();
}

// Whole, byte by byte and in random pieces: one and the same outcome.
void NTRIPWireExchangeTest::anySplitDecodesTheSame()
{
    QFETCH(int, mode);
    QFETCH(QByteArray, response);
    QFETCH(bool, endOfStream);

    // The reference is checked for correctness by responses(); this test adds that cutting the
    // stream changes nothing.
    const Outcome whole = decode(mode, response, {}, endOfStream);
    // Single bytes put a cut at every possible place, such as between CR and LF or inside a chunk
    // size.
    QCOMPARE(decode(mode, response, byteByByte(response), endOfStream), whole);
    for (quint32 seed = 1; seed <= 20; ++seed) {
        QCOMPARE(decode(mode, response, randomSplits(response, seed), endOfStream), whole);
    }
}

void NTRIPWireExchangeTest::errorPageTextIsCleanedAndBounded()
{
    // A page far longer than kept: only its first 500 bytes count, the text is cut to 200.
    QByteArray page = "<html>\x01\x7f";
    // The page comes to 1098 bytes. Its first 500 still hold about 45 words, over 300 characters
    // after cleaning, so the cut to 200 is really reached.
    for (int i = 0; i < 100; ++i) {
        page += "word" + QByteArray::number(i) + "   \t\n";
    }
    // Chunk sizes are written in hex, so 1098 becomes 44a. The zero chunk ends the page, and the
    // failure comes from this one feed without finish().
    const QByteArray response = "HTTP/1.1 502 Bad Gateway\r\nTransfer-Encoding: chunked\r\n\r\n"
                                + QByteArray::number(page.size(), 16) + "\r\n" + page + "\r\n0\r\n\r\n";
    NTRIPHttpDecoder decoder(0);
    const NTRIPHttpDecoder::Result r = decoder.feed(response, fixedNow);
    QVERIFY(r.failure);
    QCOMPARE(r.failure->kind, Kind::HttpError);
    const QString prefix = QStringLiteral("HTTP 502: Bad Gateway \u2014 ");
    QVERIFY(r.failure->message.startsWith(prefix));
    const QString text = r.failure->message.mid(prefix.size());
    // The limit applies to the page text alone; the status prefix comes on top.
    QCOMPARE(text.size(), 200);
    QVERIFY(text.startsWith(QStringLiteral("word0 word1 word2")));
    // Neither the two control bytes nor a run of blanks may survive the cleaning.
    QVERIFY(!text.contains(QChar(0x7f)) && !text.contains(QChar(1)) && !text.contains(QStringLiteral("  ")));
    QCOMPARE(decoder.phase(), Phase::Failed);
    // A failed decoder ignores anything that follows.
    const NTRIPHttpDecoder::Result after = decoder.feed("more", fixedNow);
    QVERIFY(!after.failure && after.body.isEmpty());
}

void NTRIPWireExchangeTest::slowErrorPageIsReportedWithWhatArrived()
{
    NTRIPHttpDecoder decoder(0);
    const NTRIPHttpDecoder::Result first = decoder.feed("HTTP/1.1 404 Not Found\r\n\r\n<p>Mount", fixedNow);
    QVERIFY(!first.failure);
    // The status is known, but without a length the page could go on until the stream closes. This
    // flag tells the owner that a failure is waiting for its text.
    QVERIFY(decoder.hasPendingFailure());
    // The owner stops waiting: the page so far is the text.
    const NTRIPHttpDecoder::Result r = decoder.finish();
    QVERIFY(r.failure);
    QCOMPARE(r.failure->message, QStringLiteral("HTTP 404: Not Found \u2014 Mount"));
    // Once delivered, the failure is no longer pending, so the owner won't report it twice.
    QVERIFY(!decoder.hasPendingFailure());
}

void NTRIPWireExchangeTest::busyCasterAsksForAtMostFiveMinutes()
{
    const Outcome o = decode(0, busyResponse(), {}, false);
    QVERIFY(o.failure);
    QCOMPARE(o.failure->kind, Kind::HttpError);
    // The caster asks for 600 seconds, which is 600000 ms, and is held to 300000.
    QCOMPARE(o.failure->retryAfterMs, qint64(300000));

    // Two Retry-After fields: neither is trusted.
    const QByteArray twice = "HTTP/1.1 503 Busy\r\nRetry-After: 10\r\nRetry-After: 20\r\nContent-Length: 0\r\n\r\n";
    const Outcome o2 = decode(0, twice, {}, false);
    QVERIFY(o2.failure);
    // Zero means no delay was taken over: neither the first value, nor the smaller one, nor their
    // sum.
    QCOMPARE(o2.failure->retryAfterMs, qint64(0));
}

void NTRIPWireExchangeTest::retryAfter_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<qint64>("delayMs");

    const QDateTime now(QDate(2026, 3, 1), QTime(12, 0, 0), Qt::UTC);
    QTest::newRow("seconds") << QByteArray("42") << now << qint64(42000);
    QTest::newRow("600 s capped") << QByteArray("600") << now << qint64(300000);
    // Too many digits for an integer still mean a long wait, so the result is the cap and not 0.
    QTest::newRow("huge number") << QByteArray("99999999999999999999999") << now << qint64(300000);
    QTest::newRow("zero") << QByteArray("0") << now << qint64(0);
    // The date lies 1 minute 30 seconds after now, which gives 90000 ms.
    QTest::newRow("imf date") << QByteArray("Sun, 01 Mar 2026 12:01:30 GMT") << now << qint64(90000);
    QTest::newRow("imf date far") << QByteArray("Sun, 01 Mar 2026 13:00:00 GMT") << now << qint64(300000);
    // A date already gone gives 0 and not a negative delay.
    QTest::newRow("date in the past") << QByteArray("Sun, 01 Mar 2026 11:00:00 GMT") << now << qint64(0);
    QTest::newRow("rfc 850 in this century") << QByteArray("Sunday, 01-Mar-26 12:00:10 GMT") << now << qint64(10000);
    QTest::newRow("asctime") << QByteArray("Sun Mar  1 12:00:05 2026") << now << qint64(5000);
    QTest::newRow("not a date") << QByteArray("soon") << now << qint64(0);
    QTest::newRow("negative") << QByteArray("-5") << now << qint64(0);
    // A date can't be turned into a delay without a valid current time, so the result is 0.
    QTest::newRow("no valid now") << QByteArray("Sun, 01 Mar 2026 12:01:30 GMT") << QDateTime() << qint64(0);
    // Two-digit years more than 50 years ahead belong to the century before.
    const QDateTime earlyNow(QDate(2001, 1, 1), QTime(0, 0, 0), Qt::UTC);
    // Read as 2099, the year would be 98 ahead of 2001, so it becomes 1999 and the delay is 0.
    // Taken as 2099 it would hit the cap of 300000.
    QTest::newRow("rfc 850 far ahead is the past") << QByteArray("Monday, 01-Jan-99 00:00:00 GMT") << earlyNow << qint64(0);
}

void NTRIPWireExchangeTest::retryAfter()
{
    QFETCH(QByteArray, value);
    QFETCH(QDateTime, now);
    QFETCH(qint64, delayMs);
    NTRIPHttpHeaders headers;
    // Stored in lower case, so the parser has to find the field whatever its spelling.
    headers.append("retry-after", value);
    QCOMPARE(parseRetryAfter(headers, now), delayMs);
}

void NTRIPWireExchangeTest::httpDates_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QDateTime>("expected");
    const QDateTime nov94(QDate(1994, 11, 6), QTime(8, 49, 37), Qt::UTC);
    QTest::newRow("imf-fixdate") << QByteArray("Sun, 06 Nov 1994 08:49:37 GMT") << nov94;
    QTest::newRow("rfc 850") << QByteArray("Sunday, 06-Nov-94 08:49:37 GMT") << nov94;
    QTest::newRow("asctime") << QByteArray("Sun Nov  6 08:49:37 1994") << nov94;
    // A two-digit day fills the place where the row above pads a single digit with a second blank.
    QTest::newRow("asctime two-digit day") << QByteArray("Thu Nov 17 08:49:37 1994") << QDateTime(QDate(1994, 11, 17), QTime(8, 49, 37), Qt::UTC);
    QTest::newRow("no zone") << QByteArray("Sun, 06 Nov 1994 08:49:37") << QDateTime();
    QTest::newRow("bad month") << QByteArray("Sun, 06 Foo 1994 08:49:37 GMT") << QDateTime();
    QTest::newRow("bad day") << QByteArray("Sun, 31 Feb 1994 08:49:37 GMT") << QDateTime();
    // The whole text must match, so one extra letter after the zone spoils an otherwise correct
    // date.
    QTest::newRow("trailing text") << QByteArray("Sun, 06 Nov 1994 08:49:37 GMTx") << QDateTime();
    QTest::newRow("empty") << QByteArray() << QDateTime();
}

void NTRIPWireExchangeTest::httpDates()
{
    QFETCH(QByteArray, text);
    QFETCH(QDateTime, expected);
    // A refused text gives an invalid date, which compares equal to the default-constructed one in
    // the rows.
    QCOMPARE(parseHttpDate(text), expected);
}

void NTRIPWireExchangeTest::headerListLooksUpWithoutCase()
{
    NTRIPHttpHeaders headers;
    headers.append("Content-Length", "5");
    headers.append("X-Other", "a");
    headers.append("content-length", "6");
    QCOMPARE(headers.count("CONTENT-LENGTH"), 2);
    // With several fields of one name, value() gives the first, while values() gives them all in
    // the order they were added.
    QCOMPARE(headers.value("Content-length"), QByteArray("5"));
    QCOMPARE(headers.values("content-LENGTH"), (QList<QByteArray>{"5", "6"}));
    // The lookup ignores case, but the stored name keeps the spelling it was added with.
    QCOMPARE(headers.at(1).first, QByteArray("X-Other"));
    QVERIFY(!headers.contains("Retry-After"));
}

void NTRIPWireExchangeTest::requestCarriesExactlyTheNtripHeaders()
{
    NTRIPConnectionConfig config;
    config.host = QStringLiteral("caster.example");
    config.port = 2101;
    config.mountpoint = QStringLiteral("MNT1/ä");
    config.username = QStringLiteral("user");
    config.password = QStringLiteral("pässword");
    const NTRIPRequest request = buildNtripRequest(config, NTRIPRequestMode::Stream);
    QVERIFY2(request.error.isEmpty(), qPrintable(request.error));
    // Splitting at LF leaves the CR at the end of each line, so the comparisons check the line
    // endings as well.
    const QList<QByteArray> lines = request.bytes.split('\n');
    // The slash in the mountpoint stays a path separator, while the letter ä becomes its two UTF-8
    // bytes, percent-encoded.
    QCOMPARE(lines.value(0), QByteArray("GET /MNT1/%C3%A4 HTTP/1.1\r"));
    QCOMPARE(lines.value(1), QByteArray("Host: caster.example:2101\r"));
    QCOMPARE(lines.value(2), QByteArray("Ntrip-Version: Ntrip/2.0\r"));
    QVERIFY(lines.value(3).startsWith("User-Agent: NTRIP "));
    // User name and password are joined by a colon and encoded as UTF-8 before Base64, so ä
    // contributes the bytes c3 a4.
    QCOMPARE(lines.value(4), "Authorization: Basic " + QByteArray("user:p\xc3\xa4ssword").toBase64() + "\r");
    QCOMPARE(lines.value(5), QByteArray("\r"));
    // The request line, four headers, the blank line and the empty piece after the last LF make 7,
    // so an additional header would be noticed.
    QCOMPARE(lines.size(), 7);
    QVERIFY(request.bytes.endsWith("\r\n\r\n"));

    const NTRIPRequest table = buildNtripRequest(config, NTRIPRequestMode::SourceTable);
    // The table is requested from the root path, although the same configuration names a
    // mountpoint.
    QVERIFY(table.bytes.startsWith("GET / HTTP/1.1\r\n"));
}

void NTRIPWireExchangeTest::requestWithoutCredentialsHasNoAuthorization()
{
    NTRIPConnectionConfig config;
    config.host = QStringLiteral("127.0.0.1");
    config.port = 80;
    const NTRIPRequest stream = buildNtripRequest(config, NTRIPRequestMode::Stream);
    // A stream can't be requested without a mountpoint; the table request below works with the
    // same configuration, since the table is where mountpoints are found.
    QCOMPARE(stream.error, QStringLiteral("Select a mountpoint before connecting"));
    const NTRIPRequest table = buildNtripRequest(config, NTRIPRequestMode::SourceTable);
    // The port is written out even when it is 80, the HTTP default.
    QVERIFY(table.bytes.contains("Host: 127.0.0.1:80\r\n"));
    QVERIFY(!table.bytes.contains("Authorization"));
}

void NTRIPWireExchangeTest::statusLines_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("matched");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("reason");
    QTest::newRow("http 1.1") << QByteArray("HTTP/1.1 200 OK") << true << 200 << "OK";
    QTest::newRow("http 1.0 no reason") << QByteArray("HTTP/1.0 404") << true << 404 << "";
    // The blank after the code may stand without a reason, just as the code may stand without the
    // blank in the row before.
    QTest::newRow("empty reason") << QByteArray("HTTP/1.1 503 ") << true << 503 << "";
    // The bytes fc and df are not valid UTF-8; they are read as Latin-1 and give ü and ß.
    QTest::newRow("latin-1 reason") << QByteArray("HTTP/1.1 200 Gr\xfc\xdf") << true << 200 << QStringLiteral("Grüß");
    QTest::newRow("SourceTable") << QByteArray("SourceTable 200 OK") << true << 200 << "OK";
    QTest::newRow("http 2") << QByteArray("HTTP/2 200 OK") << false << 0 << "";
    // This row and the next lie just outside the accepted codes, above and below. A line that
    // doesn't match leaves the code at 0 and the reason empty.
    QTest::newRow("code 600") << QByteArray("HTTP/1.1 600 X") << false << 0 << "";
    QTest::newRow("code 099") << QByteArray("HTTP/1.1 099 X") << false << 0 << "";
    // Exactly one blank may separate the protocol name from the code.
    QTest::newRow("two blanks") << QByteArray("ICY  200 OK") << false << 0 << "";
    QTest::newRow("control in reason") << QByteArray("HTTP/1.1 200 O\x01K") << false << 0 << "";
}

void NTRIPWireExchangeTest::statusLines()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, matched);
    QFETCH(int, code);
    QFETCH(QString, reason);
    const NTRIPStatusLine status = parseStatusLine(line);
    QCOMPARE(status.matched, matched);
    QCOMPARE(status.statusCode, code);
    QCOMPARE(status.reasonPhrase, reason);
}

QTEST_GUILESS_MAIN(NTRIPWireExchangeTest)
#include "tst_NTRIPWireExchange.moc"
