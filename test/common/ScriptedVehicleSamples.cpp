#include "ScriptedVehicleSamples.h"

#include "ScriptedVehicleFtp.h"

#include <cstring>

namespace ScriptedVehicleSamples {

namespace {

constexpr int tarBlock = 512;

void putOctal(QByteArray &header, int offset, int width, qint64 value)
{
    // width - 1 octal digits and a terminating NUL.
    const QByteArray digits = QByteArray::number(value, 8).rightJustified(width - 1, '0');
    std::memcpy(header.data() + offset, digits.constData(), size_t(width - 1));
    header[offset + width - 1] = '\0';
}

} // namespace

QByteArray tarArchive(const QList<QPair<QString, QByteArray>> &files)
{
    QByteArray archive;
    for (const auto &[path, contents] : files) {
        QByteArray header(tarBlock, '\0');
        const QByteArray name = path.toUtf8().left(99);
        std::memcpy(header.data(), name.constData(), size_t(name.size()));
        putOctal(header, 100, 8, 0644);                // mode
        putOctal(header, 108, 8, 0);                   // uid
        putOctal(header, 116, 8, 0);                   // gid
        putOctal(header, 124, 12, contents.size());    // size
        putOctal(header, 136, 12, 1700000000);         // mtime
        header[156] = '0';                             // regular file
        std::memcpy(header.data() + 257, "ustar", 6);  // magic with NUL
        std::memcpy(header.data() + 263, "00", 2);     // version
        // The checksum is computed with its own field as blanks.
        std::memset(header.data() + 148, ' ', 8);
        unsigned checksum = 0;
        for (const char byte : std::as_const(header)) {
            checksum += static_cast<unsigned char>(byte);
        }
        const QByteArray sum = QByteArray::number(checksum, 8).rightJustified(6, '0');
        std::memcpy(header.data() + 148, sum.constData(), 6);
        header[154] = '\0';
        header[155] = ' ';
        archive += header;
        archive += contents;
        archive += QByteArray((tarBlock - contents.size() % tarBlock) % tarBlock, '\0');
    }
    archive += QByteArray(2 * tarBlock, '\0');
    return archive;
}

void addSampleFiles(ScriptedVehicleFtp &ftp)
{
    ftp.files.insert(QStringLiteral("/readme.txt"), QByteArrayLiteral("Files of the scripted vehicle.\n"));
    QByteArray firstLog;
    QByteArray secondLog;
    for (int line = 0; line < 200; ++line) {
        firstLog += "t=" + QByteArray::number(line * 100) + " alt=" + QByteArray::number(line % 30) + "\n";
        secondLog += "t=" + QByteArray::number(line * 100) + " volt=" + QByteArray::number(16.4 - line * 0.001, 'f', 3) + "\n";
    }
    ftp.files.insert(QStringLiteral("/logs/flight_logs.tar"),
                     tarArchive({{QStringLiteral("logs/flight1.log"), firstLog}, {QStringLiteral("logs/flight2.log"), secondLog}}));
    ftp.files.insert(QStringLiteral("/APM/scripts/hello.lua"), QByteArrayLiteral("function update() return update, 1000 end\nreturn update()\n"));
}

QByteArray flowImage(int width, int height, int frame)
{
    QByteArray pixels(qsizetype(width) * height, '\0');
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int band = (x + y + frame * 4) % 64;
            pixels[qsizetype(y) * width + x] = static_cast<char>(band < 32 ? band * 8 : (63 - band) * 8);
        }
    }
    return pixels;
}

} // namespace ScriptedVehicleSamples
