/*
 * Builds the request sent to a caster and decodes the answer, whether it is HTTP/1.x or the older
 * ICY and SOURCETABLE form. feed() is a state machine over _phase whose state lasts between calls,
 * so the input may be split anywhere. Line bytes gather in _line and go to a handler chosen by
 * phase; the end of the header block settles how the body is delimited. An error status is held
 * back as _pendingFailure while its page is collected, then reported with the page's text.
 * finish() must be called when the connection closes, since for some bodies that is the regular
 * end.
 */
#include "NTRIPWireExchange.h"

#include "MOXNetworkHelper.h"
#include "NTRIPConnectionConfig.h"
#include "NTRIPHttpDate.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QUrl>

#include <algorithm>
#include <limits>

using Kind = NTRIPErrors::NTRIPError;

namespace NTRIPWireExchangeDetail {

// The characters HTTP allows in a field name. A blank is not among them, so "Name : x" is refused
// as a header.
bool isTokenByte(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
        return true;
    }
    return QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

// Bytes from 0x80 up pass, since header values may carry them.
bool isControlByteOtherThanTab(quint8 c)
{
    return (c <= 0x08) || (c >= 0x0A && c <= 0x1F) || (c == 0x7F);
}

/// Binary for the purpose of telling an NTRIP 1 header line from the start of the stream.
bool isBinaryByte(quint8 c)
{
    // The RTCM 3 preamble 0xD3 is caught by the first test. The parameter is unsigned because a
    // signed char would turn such bytes negative.
    return (c >= 0x7F) || (c < 0x20 && c != '\t' && c != '\n' && c != '\r');
}

// Stricter than toLongLong(), which would also take a sign or leading blanks.
bool isDecimal(QByteArrayView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Keeps out signs, blanks and a 0x prefix, which a base 16 conversion may accept.
bool isHex(QByteArrayView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
}

// The result is a view into the caller's bytes and must not outlive them.
QByteArrayView trimmedBlanks(QByteArrayView text)
{
    while (!text.isEmpty() && (text.front() == ' ' || text.front() == '\t')) {
        text = text.sliced(1);
    }
    while (!text.isEmpty() && (text.back() == ' ' || text.back() == '\t')) {
        text.chop(1);
    }
    return text;
}

bool startsWithIgnoringCase(QByteArrayView text, QByteArrayView prefix)
{
    // The length is compared first because first() requires that many bytes.
    return text.size() >= prefix.size() && text.first(prefix.size()).compare(prefix, Qt::CaseInsensitive) == 0;
}

/// The readable text of an error page: tags and control characters removed, blanks collapsed,
/// at most maxChars characters.
QString errorPageText(const QByteArray &page, qsizetype maxChars)
{
    // The second alternative removes a tag that is cut off at the end of a truncated page:
    // "<b>Bad</b> mount<a hre" becomes "Bad mount".
    static const QRegularExpression tags(QStringLiteral("<[^>]*(?:>|\\z)"));
    // Spares 0x09 to 0x0d, which simplified() turns into single blanks, so words on separate lines
    // stay apart.
    static const QRegularExpression controls(QStringLiteral("[\\x{00}-\\x{08}\\x{0e}-\\x{1f}\\x{7f}]"));
    QString text = QString::fromUtf8(page);
    text.remove(tags);
    text.remove(controls);
    return text.simplified().left(maxChars);
}

} // namespace NTRIPWireExchangeDetail

using namespace NTRIPWireExchangeDetail;

// Fills one of two fields: the request text, or the reason why none is made. Only a stream request
// goes through the full validate(); the other mode checks just the endpoint.
NTRIPRequest buildNtripRequest(const NTRIPConnectionConfig &connection, int mode)
{
    const bool stream = (mode == NTRIPRequestMode::Stream);
    const QString invalid = stream ? connection.validate() : connection.validateEndpoint();
    if (!invalid.isEmpty()) {
        return {{}, invalid};
    }
    const QUrl url = connection.toUrl(stream);
    if (!url.isValid() || url.host().isEmpty()) {
        return {{}, QCoreApplication::translate("NTRIPHttpTransport", "Invalid NTRIP endpoint")};
    }

    QByteArray request;
    // The fully encoded form is plain ASCII, so toLatin1() loses nothing and a blank in the path
    // does not split the request line.
    request += "GET " + url.path(QUrl::FullyEncoded).toLatin1() + " HTTP/1.1\r\n";
    request += "Host: " + url.authority(QUrl::FullyEncoded).toLatin1() + "\r\n";
    request += "Ntrip-Version: Ntrip/2.0\r\nUser-Agent: NTRIP " + MOXNetworkHelper::userAgent().toLatin1() + "\r\n";
    // One of the two is enough: a user name without a password is still sent.
    if (!connection.username.isEmpty() || !connection.password.isEmpty()) {
        request += "Authorization: Basic " + MOXNetworkHelper::basicAuthValue(connection.username, connection.password).toLatin1() + "\r\n";
    }
    request += "\r\n";
    return {request, {}};
}

// HTTP must be in capitals, while ICY and SOURCETABLE match in either case. "ICY 200 OK" gives 200
// and "OK", "HTTP/1.1 200" gives an empty reason, and "HTTP/2 200" does not match. Latin-1 maps
// each byte to one character, which the ranges in the pattern rely on.
NTRIPStatusLine parseStatusLine(QByteArrayView line)
{
    static const QRegularExpression pattern(
        QStringLiteral("^(HTTP/1\\.[01]|(?i:ICY|SOURCETABLE)) ([1-5][0-9]{2})(?: ([\\t\\x{20}-\\x{7e}\\x{80}-\\x{ff}]*))?\\z"));
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(line));
    if (!match.hasMatch()) {
        return {};
    }
    return {match.captured(2).toInt(), match.captured(3), true};
}

// Accepts seconds or an HTTP date and returns milliseconds: "120" gives 120000, "5000" is cut to
// 300000. An unreadable value gives 0.
qint64 parseRetryAfter(const NTRIPHttpHeaders &headers, const QDateTime &now)
{
    const QByteArrayView value = trimmedBlanks(headers.value("Retry-After"));
    if (isDecimal(value)) {
        // More than three digits is more than 300 s whatever they say (and may not fit).
        const qint64 seconds = (value.size() > 3) ? 300 : std::min<qint64>(value.toLongLong(), 300);
        return seconds * 1000;
    }
    QDateTime date = parseHttpDate(value);
    if (!date.isValid() || !now.isValid()) {
        return 0;
    }
    // A short weekday puts the comma at index 3; the full names of RFC 850 put it at 6 or later.
    // With now in 2025, year 94 reads as 1994, moves to 2094 and, being over 50 years ahead,
    // returns to 1994.
    const qsizetype comma = value.indexOf(',');
    if (comma >= 4) {
        // The two-digit year of the RFC 850 form reads as 19yy: move it into now's century,
        // or the one before when that lands more than 50 years ahead.
        const QDateTime nowUtc = now.toUTC();
        date = date.addYears(nowUtc.date().year() / 100 * 100 - 1900);
        if (date > nowUtc.addYears(50)) {
            date = date.addYears(-100);
        }
    }
    const qint64 delay = now.msecsTo(date);
    // A date already past gives 0 instead of a negative delay.
    return std::clamp<qint64>(delay, 0, NTRIPHttpDecoder::maxRetryAfterMs);
}

NTRIPHttpDecoder::NTRIPHttpDecoder(int mode) : _mode(mode) {}

// Each pass must consume input, change the phase or return, or the loop would not end. The result
// holds only what this call produced; everything else is kept in members.
NTRIPHttpDecoder::Result NTRIPHttpDecoder::feed(QByteArrayView bytes, const QDateTime &now)
{
    Result r;
    qsizetype i = 0;
    const qsizetype n = bytes.size();
    while (i < n) {
        switch (_phase) {
        case Phase::Failed:
            return r;
        case Phase::Complete:
            // Surplus bytes turn a completion from this same call into a failure, as _fail()
            // clears r.finished. The next pass then returns through Failed.
            _fail(r, Kind::InvalidHttpResponse, tr("Unexpected data after HTTP response"));
            continue;
        case Phase::Body:
        case Phase::ChunkData: {
            // Without a length or chunks the body runs until the connection closes. When bounded,
            // _remaining is above zero here, because empty bodies and the zero chunk never enter
            // these phases.
            const bool bounded = (_phase == Phase::ChunkData) || _hasContentLength;
            qsizetype take = n - i;
            if (bounded) {
                take = static_cast<qsizetype>(std::min<qint64>(take, _remaining));
            }
            const QByteArrayView piece = bytes.sliced(i, take);
            i += take;
            // The page of an error status is kept apart from r.body, so its text is not mistaken
            // for corrections. The buffer stops exactly at its limit.
            if (_pendingFailure) {
                _errorBody.append(piece.first(std::min(take, maxErrorBodyBytes - _errorBody.size())));
            } else {
                r.body.append(piece);
            }
            if (bounded) {
                _remaining -= take;
                if (_remaining == 0) {
                    if (_phase == Phase::ChunkData) {
                        _phase = Phase::ChunkEnd;
                        _chunkEndBytes = 0;
                    } else {
                        _phase = Phase::Complete;
                        r.finished = true;
                    }
                }
            }
            // Reports as soon as the page is complete or enough of it has arrived, without waiting
            // for the caster to close.
            if (_pendingFailure && (_phase == Phase::Complete || _errorBody.size() >= maxErrorBodyBytes)) {
                _flushPendingFailure(r);
            }
            continue;
        }
        case Phase::ChunkEnd: {
            // CR and LF are taken one at a time, so they may arrive in separate calls.
            const char c = bytes[i++];
            if (_chunkEndBytes == 0 && c == '\r') {
                _chunkEndBytes = 1;
            } else if (_chunkEndBytes == 1 && c == '\n') {
                _chunkEndBytes = 0;
                _phase = Phase::ChunkSize;
            } else {
                _fail(r, Kind::InvalidHttpResponse, tr("Invalid HTTP chunk terminator"));
            }
            continue;
        }
        case Phase::IcyHeaders: {
            // Only looked at, not consumed: the byte may turn out to be the first of the body.
            const quint8 c = static_cast<quint8>(bytes[i]);
            if (_headers.isEmpty()) {
                // Until a header is accepted, a binary byte or a broken line ending means the
                // stream has begun. After "ICY 200 OK" and CRLF, a 0xD3 therefore starts the body
                // directly.
                const bool lineEndsWithCr = _line.endsWith('\r');
                if (isBinaryByte(c) || (c == '\n' && !lineEndsWithCr) || (lineEndsWithCr && c != '\n')) {
                    // NTRIP 1 casters may send the stream right after the status line.
                    _startBodyNow(r);
                    continue;
                }
            } else if (_line.isEmpty() && isBinaryByte(c)) {
                // After at least one header, a binary byte at the start of a line ends the block
                // even though the empty line is absent.
                _headerBlockComplete(r, now);
                continue;
            }
            ++i;
            _feedLineByte(static_cast<char>(c), r, now);
            continue;
        }
        case Phase::StatusLine:
        case Phase::Headers:
        case Phase::ChunkSize:
        case Phase::Trailers:
            _feedLineByte(bytes[i++], r, now);
            continue;
        }
    }
    return r;
}

// Insists on CRLF: a lone LF, or a CR followed by anything else, is an error.
void NTRIPHttpDecoder::_feedLineByte(char c, Result &r, const QDateTime &now)
{
    const bool lineEndsWithCr = _line.endsWith('\r');
    if ((c == '\n' && !lineEndsWithCr) || (c != '\n' && lineEndsWithCr)) {
        _fail(r, Kind::InvalidHttpResponse, tr("Invalid HTTP line ending"));
        return;
    }
    // The budget spans status line, headers and trailers, and carries on over informational
    // responses. Chunk size lines are exempt because a long stream has no end of them and would
    // use it up.
    if (_phase != Phase::ChunkSize && ++_headerBytes > maxHeaderBytes) {
        _fail(r, Kind::HeaderTooLarge, tr("HTTP response header too large"));
        return;
    }
    if (c == '\n') {
        // Removes the CR, which the check at the top has shown to be there.
        _line.chop(1);
        _handleLine(r, now);
        _line.clear();
        return;
    }
    _line.append(c);
    // A trailing CR is not counted, so a line of exactly maxLineBytes still passes.
    const qsizetype contentBytes = _line.size() - (c == '\r' ? 1 : 0);
    if (contentBytes > maxLineBytes) {
        _fail(r, Kind::HeaderTooLarge, tr("HTTP response header too large"));
    }
}

void NTRIPHttpDecoder::_handleLine(Result &r, const QDateTime &now)
{
    switch (_phase) {
    case Phase::StatusLine:
        _handleStatusLine(r);
        return;
    case Phase::ChunkSize:
        _handleChunkSize(r);
        return;
    case Phase::Trailers:
        // The empty line after the last chunk completes the response, or releases the error page
        // collected from the chunks.
        if (_line.isEmpty()) {
            if (_pendingFailure) {
                _flushPendingFailure(r);
            } else {
                _phase = Phase::Complete;
                r.finished = true;
            }
            return;
        }
        _handleHeaderLine(r);
        return;
    case Phase::Headers:
    case Phase::IcyHeaders:
        if (_line.isEmpty()) {
            _headerBlockComplete(r, now);
            return;
        }
        _handleHeaderLine(r);
        return;
    default:
        return;
    }
}

void NTRIPHttpDecoder::_handleStatusLine(Result &r)
{
    const NTRIPStatusLine status = parseStatusLine(_line);
    if (!status.matched) {
        _fail(r, Kind::InvalidHttpResponse, tr("Invalid HTTP status line"));
        return;
    }
    _statusCode = status.statusCode;
    _reasonPhrase = status.reasonPhrase;
    _statusLineValid = true;
    if (startsWithIgnoringCase(_line, "SOURCETABLE")) {
        // A table is welcome only when it was asked for. In stream mode it is the caster's reply
        // to a mountpoint it does not serve, so the failure points there.
        if (_mode == NTRIPRequestMode::SourceTable && _statusCode == 200) {
            _phase = Phase::IcyHeaders;
            // Announced with the status line because the header block of this older form may be
            // missing altogether. _headerBlockComplete() therefore does not announce it again.
            r.responseStarted = true;
        } else {
            _fail(r, Kind::InvalidMountpoint, tr("Caster returned a source table; select a valid mountpoint"));
        }
        return;
    }
    if (startsWithIgnoringCase(_line, "ICY") && _statusCode == 200) {
        _phase = Phase::IcyHeaders;
        r.responseStarted = true;
        return;
    }
    // Reached by ICY with another status too; its headers are then read like those of HTTP.
    _http10 = _line.startsWith("HTTP/1.0");
    _phase = Phase::Headers;
}

// Extensions after a semicolon are ignored: "1a;x=y" is a chunk of 26 bytes. Size 0 marks the last
// chunk and leads to the trailers.
void NTRIPHttpDecoder::_handleChunkSize(Result &r)
{
    QByteArrayView size(_line);
    if (const qsizetype semicolon = size.indexOf(';'); semicolon >= 0) {
        size = size.first(semicolon);
    }
    while (!size.isEmpty() && (size.back() == ' ' || size.back() == '\t')) {
        size.chop(1);
    }
    // Leading zeros are allowed; anything longer than this is over the limit once they are gone.
    while (size.size() > 1 && size.front() == '0') {
        size = size.sliced(1);
    }
    // Eight hex digits fit easily into 64 bits, so the conversion cannot overflow before the
    // comparison with maxChunkSize.
    bool ok = isHex(size) && size.size() <= 8;
    const qint64 value = ok ? size.toLongLong(&ok, 16) : 0;
    if (!ok || value > maxChunkSize) {
        _fail(r, Kind::InvalidHttpResponse, tr("Invalid or oversized HTTP chunk"));
        return;
    }
    _remaining = value;
    _phase = (value > 0) ? Phase::ChunkData : Phase::Trailers;
}

void NTRIPHttpDecoder::_handleHeaderLine(Result &r)
{
    const qsizetype colon = _line.indexOf(':');
    // Refuses a line without a colon (-1) and one with an empty name (0). Both loops test valid
    // first and so do not run for these.
    bool valid = colon > 0;
    for (qsizetype k = 0; valid && k < colon; ++k) {
        valid = isTokenByte(_line[k]);
    }
    for (qsizetype k = colon + 1; valid && k < _line.size(); ++k) {
        valid = !isControlByteOtherThanTab(static_cast<quint8>(_line[k]));
    }
    if (!valid) {
        if (_phase == Phase::IcyHeaders && _headers.isEmpty()) {
            // An NTRIP 1 caster's stream may begin with a text line right after the status.
            _line.append("\r\n");
            // The line ending stripped earlier has been put back, so the body receives the
            // caster's bytes unchanged.
            _startBodyNow(r);
            return;
        }
        _fail(r, Kind::InvalidHttpResponse, tr("Invalid HTTP response header"));
        return;
    }
    // Trailers are stored in the same list and count towards the same limit.
    if (_headers.size() >= maxHeaderCount) {
        _fail(r, Kind::HeaderTooLarge, tr("Too many HTTP response headers"));
        return;
    }
    const QByteArrayView name = QByteArrayView(_line).first(colon);
    if (_phase == Phase::Trailers) {
        // These fields steer framing or handling that was already decided before the body, so they
        // come too late here.
        static constexpr QByteArrayView forbidden[] = {"content-length", "transfer-encoding", "content-encoding",
                                                       "content-type", "retry-after", "host"};
        for (QByteArrayView f : forbidden) {
            if (name.compare(f, Qt::CaseInsensitive) == 0) {
                _fail(r, Kind::InvalidHttpResponse, tr("Forbidden HTTP trailer"));
                return;
            }
        }
    }
    _headers.append(name, trimmedBlanks(QByteArrayView(_line).sliced(colon + 1)));
}

// Repeats are accepted when they agree: "42, 42" gives 42, while "42, 43" and "42," fail. False
// means _fail() has already run and the caller must stop.
bool NTRIPHttpDecoder::_readContentLength(Result &r)
{
    bool seen = false;
    quint64 first = 0;
    for (const QByteArray &value : _headers.values("Content-Length")) {
        for (const QByteArray &rawPiece : value.split(',')) {
            const QByteArrayView piece = trimmedBlanks(rawPiece);
            bool ok = isDecimal(piece);
            const quint64 length = ok ? piece.toULongLong(&ok) : 0;
            if (!ok || (seen && length != first)) {
                _fail(r, Kind::InvalidHttpResponse, tr("Invalid or conflicting HTTP content length"));
                return false;
            }
            first = length;
            seen = true;
        }
    }
    if (seen) {
        // Lengths are counted down in a signed count; nothing real comes close to the cut.
        if (first > static_cast<quint64>(std::numeric_limits<qint64>::max())) {
            _fail(r, Kind::InvalidHttpResponse, tr("Invalid or conflicting HTTP content length"));
            return false;
        }
        _contentLength = first;
        _hasContentLength = true;
    }
    return true;
}

// The error status is recorded before the framing checks. If one of those then fails, _fail()
// reports the caster's status instead of the framing fault.
void NTRIPHttpDecoder::_headerBlockComplete(Result &r, const QDateTime &now)
{
    if (_statusCode >= 300) {
        NTRIPFailure failure;
        if (_statusCode == 401) {
            failure.kind = Kind::AuthFailed;
            failure.message = tr("Authentication failed (401): check username and password");
        } else {
            failure.kind = (_statusCode == 400 || _statusCode == 403) ? Kind::RequestRejected : Kind::HttpError;
            failure.message = tr("HTTP %1: %2").arg(_statusCode).arg(_reasonPhrase);
        }
        // With several Retry-After headers it is unclear which one holds, so none is used.
        if (_headers.count("Retry-After") == 1) {
            failure.retryAfterMs = parseRetryAfter(_headers, now);
        }
        _pendingFailure = failure;
        // The message already names the cause, so the page is not waited for.
        if (_statusCode == 401) {
            _flushPendingFailure(r);
            return;
        }
    }

    if (!_readContentLength(r)) {
        return;
    }

    if (_headers.contains("Transfer-Encoding")) {
        _chunked = true;
        const QList<QByteArray> codings = _headers.values("Transfer-Encoding");
        // Only a single "chunked" is understood. HTTP/1.0 does not define it, and a Content-Length
        // beside it would give two different ends for the body.
        if (_http10 || codings.size() != 1 || trimmedBlanks(codings.first()).compare("chunked", Qt::CaseInsensitive) != 0
            || _hasContentLength) {
            _fail(r, Kind::InvalidHttpResponse, tr("Unsupported or conflicting HTTP transfer encoding"));
            return;
        }
    }

    // An informational response only precedes the real one: its headers are dropped and a new
    // status line is awaited. 101 would switch to another protocol, and the count keeps a caster
    // from sending them without end.
    if (_statusCode >= 100 && _statusCode <= 199) {
        if (_statusCode == 101 || _hasContentLength || _chunked || _informationalResponses >= maxInformationalResponses) {
            _fail(r, Kind::InvalidHttpResponse, tr("Unsupported HTTP informational response"));
            return;
        }
        ++_informationalResponses;
        _headers.clear();
        _phase = Phase::StatusLine;
        return;
    }

    if (_headers.contains("Content-Encoding")) {
        const QList<QByteArray> codings = _headers.values("Content-Encoding");
        if (codings.size() != 1 || trimmedBlanks(codings.first()).compare("identity", Qt::CaseInsensitive) != 0) {
            _fail(r, Kind::InvalidHttpResponse, tr("Unsupported HTTP content encoding"));
            return;
        }
    }

    // An error page skips the content type check below and must not set responseStarted, but its
    // body is still read for the message.
    if (_pendingFailure) {
        _startBody(r);
        return;
    }

    // The HTTP counterpart of the SOURCETABLE status line. Parameters after the semicolon are cut
    // off before comparing.
    if (_mode == NTRIPRequestMode::Stream && _headers.contains("Content-Type")) {
        QByteArrayView mediaType = _headers.value("Content-Type");
        if (const qsizetype semicolon = mediaType.indexOf(';'); semicolon >= 0) {
            mediaType = mediaType.first(semicolon);
        }
        if (trimmedBlanks(mediaType).compare("gnss/sourcetable", Qt::CaseInsensitive) == 0) {
            _fail(r, Kind::InvalidMountpoint, tr("Caster returned a source table; select a valid mountpoint"));
            return;
        }
    }
    if (_statusCode == 204 || _statusCode == 205) {
        if (_chunked || (_hasContentLength && _contentLength != 0)) {
            _fail(r, Kind::InvalidHttpResponse, tr("Unexpected framing for an empty HTTP response"));
            return;
        }
        // These statuses have no body. Forcing the length to zero lets _startBody() finish at once
        // instead of reading until the connection closes.
        _contentLength = 0;
        _hasContentLength = true;
    }
    if (_phase != Phase::IcyHeaders) {
        r.responseStarted = true;
    }
    _startBody(r);
}

void NTRIPHttpDecoder::_startBody(Result &r)
{
    _remaining = _hasContentLength ? static_cast<qint64>(_contentLength) : 0;
    _phase = _chunked ? Phase::ChunkSize : Phase::Body;
    // A zero length has to be settled here, because the body phase in feed() acts only when
    // another byte arrives.
    if (!_chunked && _hasContentLength && _contentLength == 0) {
        if (_pendingFailure) {
            _flushPendingFailure(r);
        } else {
            _phase = Phase::Complete;
            r.finished = true;
        }
    }
}

// For a stream that starts without a header block. What _line gathered as a supposed header
// belongs to the body and goes ahead of the bytes still to come.
void NTRIPHttpDecoder::_startBodyNow(Result &r)
{
    _startBody(r);
    r.body.append(_line);
    _line.clear();
}

// Body bytes decoded earlier in the same call stay in the result. The Failed phase makes further
// feed() calls return empty results.
void NTRIPHttpDecoder::_fail(Result &r, NTRIPErrors::NTRIPError kind, const QString &text)
{
    if (_pendingFailure) {
        // The caster's error status says more than a framing problem of its error page.
        _flushPendingFailure(r);
        return;
    }
    _phase = Phase::Failed;
    _line.clear();
    r.finished = false;
    r.failure = NTRIPFailure{kind, text, 0};
}

// Requires a pending failure, which it reads unchecked. Unlike _fail(), it also empties the body
// and takes back responseStarted, so the result carries the error alone.
void NTRIPHttpDecoder::_flushPendingFailure(Result &r)
{
    NTRIPFailure failure = *_pendingFailure;
    const QString page = errorPageText(_errorBody, maxErrorTextChars);
    if (!page.isEmpty()) {
        failure.message += QStringLiteral(" \u2014 ") + page;
    }
    r.failure = failure;
    _pendingFailure.reset();
    _errorBody.clear();
    _phase = Phase::Failed;
    _line.clear();
    r.body.clear();
    r.responseStarted = false;
    r.finished = false;
}

NTRIPHttpDecoder::Result NTRIPHttpDecoder::finish()
{
    Result r;
    // A page cut short by the disconnect is still reported, with the text received so far.
    if (_pendingFailure) {
        _flushPendingFailure(r);
        return r;
    }
    switch (_phase) {
    case Phase::Failed:
        return r;
    case Phase::Complete:
        r.finished = true;
        return r;
    case Phase::Body:
        // With neither length nor chunks, closing is how the caster marks the end, so this is a
        // regular finish.
        if (!_hasContentLength) {
            _phase = Phase::Complete;
            r.finished = true;
            return r;
        }
        break;
    case Phase::IcyHeaders:
        // Nothing followed the status line, which counts as an empty but complete body. A partial
        // line or unfinished headers count as a broken response.
        if (_line.isEmpty() && _headers.isEmpty()) {
            _phase = Phase::Complete;
            r.finished = true;
            return r;
        }
        _fail(r, Kind::InvalidHttpResponse, tr("Caster disconnected before completing the HTTP response"));
        return r;
    case Phase::StatusLine:
    case Phase::Headers:
        if (_phase == Phase::Headers && _statusLineValid && _statusCode == 401) {
            // Some casters answer a wrong password with the bare status line and close.
            _fail(r, Kind::AuthFailed, tr("Authentication failed (401): check username and password"));
            return r;
        }
        _fail(r, Kind::InvalidHttpResponse, tr("Caster disconnected before completing the HTTP response"));
        return r;
    // The connection broke inside a chunk, its size line, its terminator or the trailers. A body
    // shorter than its announced length gets here through the break above.
    default:
        break;
    }
    _fail(r, Kind::InvalidHttpResponse, tr("Caster closed the connection mid-transfer"));
    return r;
}
