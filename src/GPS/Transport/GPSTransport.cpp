/*
 * Keeps a link's cancel token and answers rate requests for fixed-rate links.
 */
#include "GPSTransport.h"

MOX_LOGGING_CATEGORY(GPSTransportLog, "GPS.Transport.GPSTransport")

GPSTransport::GPSTransport(GPSCancelToken token)
    : _cancelToken(std::move(token))
{
}

GPSTransport::~GPSTransport()
{
    qCDebug(GPSTransportLog) << "transport released";
}

bool GPSTransport::setBaudRate(quint32 rate)
{
    // A fixed rate of 0 refuses everything here.
    const quint32 fixed = fixedBaudRate();
    return !isCancelled() && !hasFailed() && (fixed != 0) && (rate == fixed);
}
