#pragma once

#include <QtCore/QList>
#include <QtCore/QMetaType>
#include <QtCore/QPair>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtCore/QVariant>
#include <QtNetwork/QNetworkRequest>

#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(MOXNetworkHelperLog)

class QNetworkInformation;
class QNetworkReply;

/// The system's small HTTP and URL services: status texts, reply error texts, request settings
/// and the request builder, URL redaction for log lines, host-and-port recognition, the user
/// agent, Basic authorisation values, the reachability facility and the TLS policy.
namespace MOXNetworkHelper {

/// Request settings shared by the download objects.
struct RequestConfig {
    int timeoutMs = 30000;
    bool allowRedirects = true;   ///< true: follow redirects, never from HTTPS to HTTP
    bool http2Allowed = true;
    bool cacheEnabled = true;     ///< true: prefer the cache and save to it
    bool backgroundRequest = false;
    QString userAgent;            ///< empty: userAgent()
    QString accept = QStringLiteral("*/*");
    QString acceptEncoding;
    QString contentType;
    QList<QPair<QNetworkRequest::Attribute, QVariant>> attributes; ///< applied last
    int connectionCacheExpirySeconds = -1;
    // TCP keep-alive settings of the request: this Qt version has no per-request keep-alive
    // knobs, so they are kept for callers and have no effect.
    int tcpKeepAliveIdleSeconds = -1;
    int tcpKeepAliveIntervalSeconds = -1;
    int tcpKeepAliveProbeCount = -1;
};

enum class UrlTextKind {
    Ordinary,
    HostAndPort,
    InvalidHostAndPort,
};

QString httpStatusText(int code);
/// The reply's HTTP status, or -1 (no reply, or no HTTP status such as for a local file).
int httpStatusCode(const QNetworkReply *reply);
/// Empty when the reply succeeded; the reply's own error text (with its URLs redacted) or
/// "HTTP <code>: <status text>" otherwise.
QString replyErrorText(const QNetworkReply *reply);

void applyRequestConfig(QNetworkRequest &request, const RequestConfig &config);
QNetworkRequest createRequest(const QUrl &url, const RequestConfig &config = RequestConfig());

bool isValidHostname(const QString &hostname);
UrlTextKind _classifyUrlText(const QString &text);

/// A form of the URL that is safe to log: no user information, every query value and the
/// fragment replaced by "REDACTED".
QString redactedUrl(const QUrl &url);
QString redactedUrl(const QString &urlText);
/// The text with every occurrence of the URL replaced by its redacted form.
QString redactUrlInText(const QString &text, const QUrl &url);

/// "<application>/<version> (Qt <run-time version>)", built once.
QString userAgent();
/// Base64 of "user:password" for an HTTP Basic Authorization header (without "Basic ").
QString basicAuthValue(const QString &user, const QString &password);

/// The platform's network-information object with reachability, or null without a backend.
QNetworkInformation *initializeNetworkInformation();

/// The TLS policy applied to every reply: certificate errors are never ignored. The reply's
/// TLS errors are logged (with the URL redacted) and the request fails.
void ignoreSslErrorsIfNeeded(QNetworkReply *reply);

} // namespace MOXNetworkHelper

Q_DECLARE_METATYPE(MOXNetworkHelper::RequestConfig)
