#pragma once

#include "NTRIPFailure.h"
#include "NTRIPHttpHeaders.h"

#include <QtCore/QByteArray>
#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <optional>

struct NTRIPConnectionConfig;

/// What is asked of the caster: the correction stream of a mountpoint or the source table.
namespace NTRIPRequestMode {
constexpr int Stream = 0;
constexpr int SourceTable = 1;
}

/// The request bytes for a caster, or the reason none can be built (exactly one is empty).
struct NTRIPRequest
{
    QByteArray bytes;
    QString error;
};

/// The GET request for the correction stream (mode 0) or the source table (mode 1). The
/// credentials, when set, travel as a Basic Authorization header; nothing else is sent.
NTRIPRequest buildNtripRequest(const NTRIPConnectionConfig &connection, int mode);

/// A status line split into its parts; matched is false when the line is not one.
struct NTRIPStatusLine
{
    int statusCode = 0;
    QString reasonPhrase;
    bool matched = false;
};

/// Reads "HTTP/1.x <code> [reason]", "ICY <code> [reason]" or "SOURCETABLE <code> [reason]"
/// (the line without its CR LF).
NTRIPStatusLine parseStatusLine(QByteArrayView line);

/// The delay in milliseconds asked for by the single Retry-After field (seconds or an HTTP date
/// relative to now), at most 300000; 0 when it cannot be read.
qint64 parseRetryAfter(const NTRIPHttpHeaders &headers, const QDateTime &now);

/// Incremental reader of one caster response: HTTP/1.0 and 1.1 (NTRIP 2), "ICY 200" (NTRIP 1)
/// and "SOURCETABLE 200", with bodies read to the end of the stream, by length or chunked. Error
/// statuses become failures carrying a short text from the error page; malformed or oversized
/// answers are refused. Accepts any split of the byte stream.
class NTRIPHttpDecoder
{
    Q_DECLARE_TR_FUNCTIONS(NTRIPHttpTransport)

public:
    enum class Phase {
        StatusLine = 0,
        Headers = 1,
        IcyHeaders = 2,
        Body = 3,
        ChunkSize = 4,
        ChunkData = 5,
        ChunkEnd = 6,
        Trailers = 7,
        Complete = 8,
        Failed = 9,
    };

    /// What one call decoded.
    struct Result
    {
        QByteArray body;            ///< payload bytes decoded in this call
        bool responseStarted = false; ///< the caster accepted the request in this call
        bool finished = false;      ///< the response ended normally in this call
        std::optional<NTRIPFailure> failure;
    };

    static constexpr qint64 maxHeaderBytes = 32768;
    static constexpr qsizetype maxLineBytes = 8192;
    static constexpr qsizetype maxHeaderCount = 128;
    static constexpr qint64 maxChunkSize = 0x1000000;
    static constexpr qsizetype maxErrorBodyBytes = 500;
    static constexpr qsizetype maxErrorTextChars = 200;
    static constexpr int maxInformationalResponses = 4;
    static constexpr qint64 maxRetryAfterMs = 300000;

    explicit NTRIPHttpDecoder(int mode);

    /// Decodes the next received bytes; now (UTC) serves Retry-After dates.
    Result feed(QByteArrayView bytes, const QDateTime &now);
    /// The stream ended: the connection closed, or the owner stops waiting for an error page.
    Result finish();

    Phase phase() const { return _phase; }
    /// An error status was read and its page is still being collected.
    bool hasPendingFailure() const { return _pendingFailure.has_value(); }
    const NTRIPHttpHeaders &headers() const { return _headers; }
    int statusCode() const { return _statusCode; }
    QString reasonPhrase() const { return _reasonPhrase; }

private:
    void _feedLineByte(char c, Result &r, const QDateTime &now);
    void _handleLine(Result &r, const QDateTime &now);
    void _handleStatusLine(Result &r);
    void _handleChunkSize(Result &r);
    void _handleHeaderLine(Result &r);
    void _headerBlockComplete(Result &r, const QDateTime &now);
    bool _readContentLength(Result &r);
    void _startBody(Result &r);
    void _startBodyNow(Result &r);
    void _fail(Result &r, NTRIPErrors::NTRIPError kind, const QString &text);
    void _flushPendingFailure(Result &r);

    NTRIPHttpHeaders _headers;
    int _mode = 0;
    Phase _phase = Phase::StatusLine;
    QByteArray _line;
    int _statusCode = 0;
    QString _reasonPhrase;
    bool _statusLineValid = false;
    qint64 _headerBytes = 0;
    qint64 _remaining = 0;
    int _chunkEndBytes = 0;
    int _informationalResponses = 0;
    bool _http10 = false;
    bool _chunked = false;
    quint64 _contentLength = 0;
    bool _hasContentLength = false;
    std::optional<NTRIPFailure> _pendingFailure;
    QByteArray _errorBody;
};
