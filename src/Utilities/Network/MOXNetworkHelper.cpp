/*
 * Builds outgoing Qt network requests from a settings struct and turns replies, hosts and URLs
 * into text fit for logs and error messages. Requests pass through applyRequestConfig, whether
 * created here or supplied by the caller. On the way back, replyErrorText reports either the
 * network error or the HTTP status and passes the platform's wording through redactUrlInText,
 * which relies on redactedUrl. Both redactedUrl overloads first classify the text, because QUrl
 * reads a bare host and port as a scheme and a path. The only shared state is the constant status
 * table and the user agent text, both built on first use.
 */
#include "MOXNetworkHelper.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QHash>
#include <QtCore/QUrlQuery>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QNetworkInformation>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QSslError>

MOX_LOGGING_CATEGORY(MOXNetworkHelperLog, "Utilities.MOXNetworkHelper")

namespace MOXNetworkHelper {

namespace {

// The table is built on the first call and returned by reference, so the iterators httpStatusText
// takes from separate calls belong to the same container and may be compared.
const QHash<int, QString> &httpStatusTexts()
{
    static const QHash<int, QString> texts = {
        {100, QStringLiteral("Continue")}, {101, QStringLiteral("Switching Protocols")}, {102, QStringLiteral("Processing")},
        {200, QStringLiteral("OK")}, {201, QStringLiteral("Created")}, {202, QStringLiteral("Accepted")},
        {203, QStringLiteral("Non-Authoritative Information")}, {204, QStringLiteral("No Content")},
        {205, QStringLiteral("Reset Content")}, {206, QStringLiteral("Partial Content")}, {207, QStringLiteral("Multi-Status")},
        {208, QStringLiteral("Already Reported")}, {226, QStringLiteral("IM Used")},
        {300, QStringLiteral("Multiple Choices")}, {301, QStringLiteral("Moved Permanently")}, {302, QStringLiteral("Found")},
        {303, QStringLiteral("See Other")}, {304, QStringLiteral("Not Modified")}, {305, QStringLiteral("Use Proxy")},
        {307, QStringLiteral("Temporary Redirect")}, {308, QStringLiteral("Permanent Redirect")},
        {400, QStringLiteral("Bad Request")}, {401, QStringLiteral("Unauthorized")}, {402, QStringLiteral("Payment Required")},
        {403, QStringLiteral("Forbidden")}, {404, QStringLiteral("Not Found")}, {405, QStringLiteral("Method Not Allowed")},
        {406, QStringLiteral("Not Acceptable")}, {407, QStringLiteral("Proxy Authentication Required")},
        {408, QStringLiteral("Request Timeout")}, {409, QStringLiteral("Conflict")}, {410, QStringLiteral("Gone")},
        {411, QStringLiteral("Length Required")}, {412, QStringLiteral("Precondition Failed")},
        {413, QStringLiteral("Payload Too Large")}, {414, QStringLiteral("URI Too Long")},
        {415, QStringLiteral("Unsupported Media Type")}, {416, QStringLiteral("Range Not Satisfiable")},
        {417, QStringLiteral("Expectation Failed")}, {418, QStringLiteral("I'm a teapot")},
        {421, QStringLiteral("Misdirected Request")}, {422, QStringLiteral("Unprocessable Entity")},
        {423, QStringLiteral("Locked")}, {424, QStringLiteral("Failed Dependency")}, {426, QStringLiteral("Upgrade Required")},
        {428, QStringLiteral("Precondition Required")}, {429, QStringLiteral("Too Many Requests")},
        {431, QStringLiteral("Request Header Fields Too Large")}, {451, QStringLiteral("Unavailable For Legal Reasons")},
        {500, QStringLiteral("Internal Server Error")}, {501, QStringLiteral("Not Implemented")},
        {502, QStringLiteral("Bad Gateway")}, {503, QStringLiteral("Service Unavailable")},
        {504, QStringLiteral("Gateway Timeout")}, {505, QStringLiteral("HTTP Version Not Supported")},
        {506, QStringLiteral("Variant Also Negotiates")}, {507, QStringLiteral("Insufficient Storage")},
        {508, QStringLiteral("Loop Detected")}, {510, QStringLiteral("Not Extended")},
        {511, QStringLiteral("Network Authentication Required")}, {599, QStringLiteral("Network Connect Timeout Error")},
    };
    return texts;
}

// Compares plain ranges so the result does not depend on the locale. Bytes above 127 match no
// range, whether char is signed or not.
bool isAsciiAlnum(char c)
{
    return ((c >= 'a') && (c <= 'z')) || ((c >= 'A') && (c <= 'Z')) || ((c >= '0') && (c <= '9'));
}

} // namespace

QString httpStatusText(int code)
{
    const auto it = httpStatusTexts().constFind(code);
    if (it != httpStatusTexts().cend()) {
        return it.value();
    }
    // An unlisted code still gives a usable text: 299 becomes "Unknown Status (299)".
    return QStringLiteral("Unknown Status (%1)").arg(code);
}

// Returns -1 when there is no status to report: a null reply, a reply that has not received a
// response yet, or a scheme without HTTP statuses such as a local file.
int httpStatusCode(const QNetworkReply *reply)
{
    if (!reply) {
        return -1;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    bool ok = false;
    const int code = status.toInt(&ok);
    return (status.isValid() && ok) ? code : -1;
}

// An empty result means no error. A network error takes precedence over the status code, and a
// null reply counts as an error.
QString replyErrorText(const QNetworkReply *reply)
{
    if (!reply) {
        return QStringLiteral("No reply");
    }
    if (reply->error() != QNetworkReply::NoError) {
        // The platform's texts quote the URL, which may carry a key or a token.
        QString text = redactUrlInText(reply->errorString(), reply->url());
        // After a redirect the reply's URL differs from the requested one, and the text may quote
        // either, so both are redacted.
        text = redactUrlInText(text, reply->request().url());
        return text;
    }
    const int code = httpStatusCode(reply);
    // The -1 of a reply without a status also lands here and counts as success, as do redirects
    // that were not followed, such as 302.
    if (code < 400) {
        return QString();
    }
    return QStringLiteral("HTTP %1: %2").arg(code).arg(httpStatusText(code));
}

void applyRequestConfig(QNetworkRequest &request, const RequestConfig &config)
{
    request.setTransferTimeout(config.timeoutMs);
    // The redirect policy that follows refuses a step from https down to http. With the manual
    // policy a 3xx reply simply finishes and the caller has to read its target.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         config.allowRedirects ? static_cast<int>(QNetworkRequest::NoLessSafeRedirectPolicy)
                                               : static_cast<int>(QNetworkRequest::ManualRedirectPolicy));
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, config.http2Allowed);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         config.cacheEnabled ? static_cast<int>(QNetworkRequest::PreferCache)
                                             : static_cast<int>(QNetworkRequest::AlwaysNetwork));
    // Loading and saving are separate controls; switching off only the load side would still write
    // the response into an installed cache.
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, config.cacheEnabled);
    request.setAttribute(QNetworkRequest::BackgroundRequestAttribute, config.backgroundRequest);

    request.setRawHeader(QByteArrayLiteral("User-Agent"), (config.userAgent.isEmpty() ? userAgent() : config.userAgent).toUtf8());
    if (!config.accept.isEmpty()) {
        request.setRawHeader(QByteArrayLiteral("Accept"), config.accept.toUtf8());
    }
    // Setting this header by hand turns off Qt's automatic decompression, so the body then arrives
    // still encoded and the caller must decode it.
    if (!config.acceptEncoding.isEmpty()) {
        request.setRawHeader(QByteArrayLiteral("Accept-Encoding"), config.acceptEncoding.toUtf8());
    }
    if (!config.contentType.isEmpty()) {
        request.setRawHeader(QByteArrayLiteral("Content-Type"), config.contentType.toUtf8());
    }
    request.setRawHeader(QByteArrayLiteral("Connection"), QByteArrayLiteral("keep-alive"));

    // Runs after the fixed attributes so that a caller's entry for the same attribute wins. The
    // connection expiry below is set later still and overrides an entry made here.
    for (const auto &attribute : config.attributes) {
        request.setAttribute(attribute.first, attribute.second);
    }

    // A negative value leaves Qt's own expiry in place; zero is passed on as a real setting.
    if (config.connectionCacheExpirySeconds >= 0) {
        request.setAttribute(QNetworkRequest::ConnectionCacheExpiryTimeoutSecondsAttribute, config.connectionCacheExpirySeconds);
    }
}

QNetworkRequest createRequest(const QUrl &url, const RequestConfig &config)
{
    QNetworkRequest request(url);
    applyRequestConfig(request, config);
    return request;
}

bool isValidHostname(const QString &hostname)
{
    QString name = hostname;
    // One trailing dot marks a fully qualified name and is dropped; otherwise the split below
    // would yield an empty last label and reject the name.
    if (name.endsWith(QLatin1Char('.'))) {
        name.chop(1);
    }
    // Length limits apply to the ASCII form, so an international name is converted before it is
    // measured. A failed conversion gives an empty result.
    const QByteArray ace = QUrl::toAce(name);
    if (ace.isEmpty() || (ace.size() > 253)) {
        return false;
    }
    const QList<QByteArray> labels = ace.split('.');
    for (const QByteArray &label : labels) {
        // Must come before the front() and back() calls, which need a non-empty label.
        if ((label.size() < 1) || (label.size() > 63)) {
            return false;
        }
        if (!isAsciiAlnum(label.front()) || !isAsciiAlnum(label.back())) {
            return false;
        }
        for (const char c : label) {
            if (!isAsciiAlnum(c) && (c != '-')) {
                return false;
            }
        }
    }
    return true;
}

// Decides whether text is a bare "host:port" pair. Ordinary means it does not look like one and
// should be handled as a URL; InvalidHostAndPort means it ends in a numeric port but the rest does
// not hold up.
UrlTextKind _classifyUrlText(const QString &text)
{
    if (text.contains(QStringLiteral("://"))) {
        return UrlTextKind::Ordinary;
    }
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    // Covers no colon at all (-1), nothing before the colon, and nothing after it.
    if ((colon <= 0) || (colon == (text.size() - 1))) {
        return UrlTextKind::Ordinary;
    }
    const QString portText = text.mid(colon + 1);
    for (const QChar c : portText) {
        // isDigit() also accepts digits of other scripts, hence the extra ASCII limit.
        if (!c.isDigit() || (c.unicode() > 127)) {
            return UrlTextKind::Ordinary;
        }
    }
    bool ok = false;
    const qlonglong port = portText.toLongLong(&ok);
    if (!ok || (port < 1) || (port > 65535)) {
        return UrlTextKind::InvalidHostAndPort;
    }

    // The made-up scheme forces the text to be parsed as an authority. Without it "localhost:8080"
    // would read as scheme "localhost" with path "8080", and host() would be empty.
    const QUrl url(QStringLiteral("mox://") + text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || !url.path().isEmpty()
        || url.hasQuery() || url.hasFragment() || (url.port() != port)) {
        return UrlTextKind::InvalidHostAndPort;
    }

    QHostAddress address;
    // Address literals are tried first because an IPv6 host such as "::1" contains colons that
    // isValidHostname rejects.
    if (address.setAddress(url.host())) {
        return UrlTextKind::HostAndPort;
    }
    return isValidHostname(url.host()) ? UrlTextKind::HostAndPort : UrlTextKind::InvalidHostAndPort;
}

QString redactedUrl(const QUrl &url)
{
    if (url.isEmpty()) {
        return QStringLiteral("<empty-url>");
    }

    const QString textForm = url.isValid() ? url.toString(QUrl::FullyEncoded) : url.path(QUrl::FullyDecoded);
    switch (_classifyUrlText(textForm)) {
    case UrlTextKind::HostAndPort:
        return textForm;
    case UrlTextKind::InvalidHostAndPort:
        return QStringLiteral("<invalid-url length=%1>").arg(textForm.size());
    case UrlTextKind::Ordinary:
        break;
    }

    if (!url.isValid()) {
        return QStringLiteral("<invalid-url>");
    }

    QUrl copy = url;
    copy.setUserInfo(QString());
    if (copy.hasQuery()) {
        const QList<QPair<QString, QString>> items = QUrlQuery(copy).queryItems(QUrl::FullyDecoded);
        QUrlQuery redacted;
        for (const auto &item : items) {
            redacted.addQueryItem(item.first, QStringLiteral("REDACTED"));
        }
        if (items.isEmpty()) {
            copy.setQuery(QStringLiteral(""));
        } else {
            copy.setQuery(redacted);
        }
    }
    if (copy.hasFragment()) {
        copy.setFragment(QStringLiteral("REDACTED"));
    }
    return copy.toDisplayString(QUrl::FullyEncoded);
}

QString redactedUrl(const QString &urlText)
{
    switch (_classifyUrlText(urlText)) {
    case UrlTextKind::HostAndPort:
        return urlText;
    // Only the length is reported, since the text may hold credentials: "user:pw@host:80" parses
    // with user information and becomes "<invalid-url length=15>".
    case UrlTextKind::InvalidHostAndPort:
        return QStringLiteral("<invalid-url length=%1>").arg(urlText.size());
    case UrlTextKind::Ordinary:
        break;
    }

    // Surrounding blanks would make a network address read as a relative path, keeping its user
    // information in the text.
    const QUrl url(urlText.trimmed(), QUrl::TolerantMode);
    // Empty text is let through so that the other overload returns its "<empty-url>" marker; text
    // of three blanks instead ends as "<invalid-url length=3>".
    if (urlText.isEmpty() || url.isValid()) {
        return redactedUrl(url);
    }
    return QStringLiteral("<invalid-url length=%1>").arg(urlText.size());
}

QString redactUrlInText(const QString &text, const QUrl &url)
{
    if (url.isEmpty() || text.isEmpty()) {
        return text;
    }
    const QString redacted = redactedUrl(url);
    QString result = text;
    // A message may quote the URL encoded or decoded, with or without its password or user
    // information, so each spelling is searched for.
    const QStringList forms = {
        url.toString(),
        url.toString(QUrl::FullyEncoded),
        url.toDisplayString(),
        url.toDisplayString(QUrl::FullyEncoded),
        url.toString(QUrl::RemoveUserInfo),
        url.toString(QUrl::RemoveUserInfo | QUrl::FullyEncoded),
    };
    for (const QString &form : forms) {
        // An empty search string would match between all characters, and a form equal to the
        // redacted text needs no replacement.
        if (!form.isEmpty() && (form != redacted)) {
            (void) result.replace(form, redacted);
        }
    }
    return result;
}

// The text is fixed at the first call, so the application name and version must be set before the
// first request that relies on this default.
QString userAgent()
{
    static const QString text = QStringLiteral("%1/%2 (Qt %3)")
                                    .arg(QCoreApplication::applicationName(), QCoreApplication::applicationVersion(),
                                         QString::fromLatin1(qVersion()));
    return text;
}

// Returns just the encoded credentials, without the "Basic " prefix: user "a" and password "b"
// give "YTpi". The user name must not contain a colon, because the receiver splits at the first
// one.
QString basicAuthValue(const QString &user, const QString &password)
{
    return QString::fromLatin1((user + QLatin1Char(':') + password).toUtf8().toBase64());
}

// Failures are only logged, so the result can be null and callers must check it. The instance
// belongs to Qt and must not be deleted.
QNetworkInformation *initializeNetworkInformation()
{
    if (!QNetworkInformation::loadDefaultBackend()) {
        qCDebug(MOXNetworkHelperLog) << "Failed to load network information backend";
    }
    if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        qCDebug(MOXNetworkHelperLog) << "Network information backend does not provide reachability";
    }
    return QNetworkInformation::instance();
}

// Call it before the handshake can report errors, and once per reply, as a second call would log
// each rejection twice. The reply is also the connection's context object, so the lambda cannot
// run with a dangling pointer.
void ignoreSslErrorsIfNeeded(QNetworkReply *reply)
{
    if (!reply) {
        return;
    }
    // Certificate errors are never ignored, whatever TLS library versions are in use: a peer
    // whose certificate does not verify is refused and the reply ends with an error.
    (void) QObject::connect(reply, &QNetworkReply::sslErrors, reply, [reply](const QList<QSslError> &errors) {
        QStringList texts;
        for (const QSslError &error : errors) {
            texts.append(error.errorString());
        }
        qCWarning(MOXNetworkHelperLog) << "TLS certificate rejected for" << redactedUrl(reply->url()) << ":" << texts.join(QStringLiteral("; "));
    });
}

} // namespace MOXNetworkHelper
