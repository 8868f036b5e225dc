// Reading a connection QR code from a 16-megapixel photo (4096 × 4096, JPEG): the code, made by
// qrencode, is drawn slightly rotated and at an offset on a noisy grey gradient, as a phone camera
// would capture a label. Reports the whole decode (file read, image decode, grey conversion and
// the QR search) and the megapixels per second.
//
// BM_QrDecodePhoto: the 16-megapixel photo with its code; BM_QrDecodePhotoWithoutCode: the same
// photo without a code, the slowest case (the search tries every variant before giving up).

#include "Mqtt/DroviMqttQrDecoder.h"

#include <QtCore/QProcess>
#include <QtCore/QRandomGenerator>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <benchmark/benchmark.h>

namespace {

constexpr int kSide = 4096;
const QByteArray kConfiguration = R"({"host":"broker.local","port":8883,"subscribeTopic":"aircraft/up","publishTopic":"aircraft/down"})";

QImage qrCode()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("code.png"));
    QProcess qrencode;
    qrencode.start(QStringLiteral("qrencode"), {QStringLiteral("-s"), QStringLiteral("24"), QStringLiteral("-o"), path});
    qrencode.write(kConfiguration);
    qrencode.closeWriteChannel();
    qrencode.waitForFinished();
    return QImage(path);
}

QImage photo(bool withCode)
{
    QImage image(kSide, kSide, QImage::Format_RGB32);
    QRandomGenerator random(20261216);
    for (int y = 0; y < kSide; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < kSide; ++x) {
            const int base = 90 + (x + y) * 80 / (2 * kSide);
            const int value = qBound(0, base + int(random.bounded(41)) - 20, 255);
            line[x] = qRgb(value, value, value + 8 > 255 ? 255 : value + 8);
        }
    }
    if (withCode) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.translate(kSide * 0.55, kSide * 0.4);
        painter.rotate(7);
        painter.drawImage(0, 0, qrCode());
    }
    return image;
}

class PhotoFiles
{
public:
    PhotoFiles()
    {
        photo(true).save(withCode(), "JPEG", 90);
        photo(false).save(withoutCode(), "JPEG", 90);
    }
    QString withCode() const { return _dir.filePath(QStringLiteral("photo.jpg")); }
    QString withoutCode() const { return _dir.filePath(QStringLiteral("empty.jpg")); }

private:
    QTemporaryDir _dir;
};

const PhotoFiles &photoFiles()
{
    static const PhotoFiles files;
    return files;
}

void runDecode(benchmark::State &state, const QString &path, int expected)
{
    const QUrl url = QUrl::fromLocalFile(path);
    const auto cancelled = std::make_shared<std::atomic_bool>(false);
    for (auto _ : state) {
        const DroviMqttQrDecoder::Result result = DroviMqttQrDecoder::decode(url, cancelled);
        if (result.status != expected) {
            state.SkipWithError("unexpected decode status");
            return;
        }
        benchmark::DoNotOptimize(result.text.size());
    }
    state.counters["megapixels/s"] = benchmark::Counter(double(kSide) * kSide / 1e6 * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_QrDecodePhoto(benchmark::State &state)
{
    runDecode(state, photoFiles().withCode(), DroviMqttQrDecoder::Decoded);
}
BENCHMARK(BM_QrDecodePhoto)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_QrDecodePhotoWithoutCode(benchmark::State &state)
{
    runDecode(state, photoFiles().withoutCode(), DroviMqttQrDecoder::NoCode);
}
BENCHMARK(BM_QrDecodePhotoWithoutCode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
