/*
 * Turns a tile spec into a network request and a started reply. getTileImage first makes sure that
 * the map id has a provider and that the request has an address, and only then creates the reply,
 * which asks the cache before it uses the request. On a cache hit the request therefore goes
 * unused.
 */
#include "QGeoTileFetcherMOX.h"
#include "MOXMapUrlEngine.h"
#include "MapProvider.h"
#include "QGeoTiledMapReplyMOX.h"

#include <QtNetwork/QNetworkAccessManager>

MOX_LOGGING_CATEGORY(QGeoTileFetcherMOXLog, "QtLocationPlugin.QGeoTileFetcherMOX")

QGeoTileFetcherMOX::QGeoTileFetcherMOX(QNetworkAccessManager *networkManager, QObject *parent)
    : QObject(parent)
    , _networkManager(networkManager)
{
    qCDebug(QGeoTileFetcherMOXLog) << this;
}

QGeoTileFetcherMOX::~QGeoTileFetcherMOX()
{
    qCDebug(QGeoTileFetcherMOXLog) << this;
}

QGeoTiledMapReplyMOX *QGeoTileFetcherMOX::getTileImage(const MOXTileSpec &spec)
{
    if (!MOXMapUrlEngine::getMapProviderFromId(spec.mapId)) {
        return nullptr;
    }
    const QNetworkRequest request = getNetworkRequest(spec.mapId, spec.x, spec.y, spec.zoom);
    // An empty address is how getNetworkRequest reports that the tile cannot be requested.
    if (request.url().isEmpty()) {
        return nullptr;
    }
    auto *reply = new QGeoTiledMapReplyMOX(_networkManager, request, spec);
    // Nobody else knows the reply yet, so a failed start is cleaned up here.
    if (!reply->init()) {
        reply->deleteLater();
        return nullptr;
    }
    return reply;
}

QNetworkRequest QGeoTileFetcherMOX::getNetworkRequest(int mapId, int x, int y, int zoom)
{
    const SharedMapProvider provider = MOXMapUrlEngine::getMapProviderFromId(mapId);
    if (!provider) {
        return QNetworkRequest();
    }
    const QString urlText = provider->tileUrl(x, y, zoom);
    // Tolerant parsing repairs small mistakes such as a space in the address; the test below then
    // refuses what still names no host, for example a bare path.
    const QUrl url(urlText, QUrl::TolerantMode);
    // A relative or empty address (a provider without its address or token) is no request.
    if (urlText.isEmpty() || !url.isValid() || url.isRelative() || url.host().isEmpty()) {
        return QNetworkRequest();
    }

    QNetworkRequest request(url);
    request.setPriority(QNetworkRequest::NormalPriority);
    // The timeout counts time in which no bytes move, so a slow tile that keeps arriving is not
    // cut off.
    request.setTransferTimeout(kTransferTimeoutMs);
    request.setRawHeader(QByteArrayLiteral("Accept"), QByteArrayLiteral("*/*"));
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QByteArrayLiteral("Mozilla/5.0 (Windows NT 10.0; Win64; x64; rv:100.0) Gecko/20100101 Firefox/112.0"));
    if (!provider->referrer().isEmpty()) {
        request.setRawHeader(QByteArrayLiteral("Referer"), provider->referrer().toUtf8());
    }
    const QByteArray token = provider->userToken();
    if (!token.isEmpty()) {
        request.setRawHeader(QByteArrayLiteral("User-Token"), token);
    }
    request.setRawHeader(QByteArrayLiteral("Connection"), QByteArrayLiteral("keep-alive"));

    request.setAttribute(QNetworkRequest::ConnectionCacheExpiryTimeoutSecondsAttribute, 300);
    // This and CacheSaveControl concern a cache set on the network manager, not the tile database.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    request.setAttribute(QNetworkRequest::BackgroundRequestAttribute, true);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, true);
    // Redirects are followed, except from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, true);
    request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, false);
    return request;
}
