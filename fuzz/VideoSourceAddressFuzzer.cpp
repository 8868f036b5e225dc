// libFuzzer target: video stream addresses. They come from the video settings and from the
// vehicle's camera (its stream records over MAVLink). Every address is read as a stream slot's
// address, as a UDP "host:port" and as an RTSP URL. An accepted address must be usable as it
// stands (a port in range, an IP address to bind, an RTSP URL with a host); a refused one must not
// carry the password it was given into the reason (which reaches the log and the screen).

#include "FuzzSupport.h"
#include "VideoSourceAddress.h"

#include <QtNetwork/QHostAddress>

#include <cstdlib>

namespace {

void checkAccepted(const VideoSourceAddress &address)
{
    if (!address.isValid()) {
        return;
    }
    switch (address.kind) {
    case VideoSourceAddress::Kind::UdpH264:
    case VideoSourceAddress::Kind::UdpH265:
    case VideoSourceAddress::Kind::MpegTsUdp:
        if ((address.port == 0) || QHostAddress(address.host).isNull()) {
            abort();
        }
        break;
    case VideoSourceAddress::Kind::MpegTsTcp:
        if ((address.port == 0) || address.host.isEmpty()) {
            abort();
        }
        break;
    case VideoSourceAddress::Kind::Rtsp:
        if (!address.url.isValid() || address.url.host().isEmpty()) {
            abort();
        }
        break;
    case VideoSourceAddress::Kind::None:
        abort();
    }
}

// A password worth looking for: long enough not to turn up by chance, plain letters and digits,
// given once.
void checkRedacted(const QString &text, const VideoSourceAddress &address)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString password = url.password();
    // Host names are lowercased on the way: a password found in the host in another case is
    // not a leak.
    if ((password.size() < 8) || (text.count(password, Qt::CaseInsensitive) != 1)) {
        return;
    }
    // A host with letters beyond ASCII is shown in its ASCII form, which spells the host's ASCII
    // letters first ("xn--10secretpass1-..."): a password found there is the host's, not a leak.
    if (url.host(QUrl::FullyEncoded).contains(password, Qt::CaseInsensitive)) {
        return;
    }
    for (const QChar c : password) {
        if ((c.unicode() > 127) || !c.isLetterOrNumber()) {
            return;
        }
    }
    if (address.error.contains(password)) {
        abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const VideoSourceAddress &address : {VideoSourceAddress::fromUri(text), VideoSourceAddress::fromUdp(text),
                                              VideoSourceAddress::fromRtsp(text)}) {
        checkAccepted(address);
        checkRedacted(text, address);
    }
    return 0;
}
