// libFuzzer target for a caster's source table: the bytes become the table text, the first bytes
// also pick the user's position and how the bytes are cut into received pieces. Taken in piece by
// piece, the table must end exactly where a search of everything received so far finds its end line. Every record must hold bounded coordinates and a sane distance,
// the record count must match the lines read on their own, and the distance-sorted view must be
// in order with the mountpoints without a distance last.

#include "NTRIPMountpoint.h"
#include "NTRIPSourceTableBuffer.h"
#include "NTRIPSourceTableModel.h"

#include <QtPositioning/QGeoCoordinate>

#include <cmath>
#include <cstdlib>

namespace NTRIPSourceTableFuzzer {

void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

QGeoCoordinate positionFrom(QByteArrayView input)
{
    if (input.size() < 2) {
        return {};
    }
    const double latitude = (static_cast<quint8>(input[0]) / 255.0) * 180.0 - 90.0;
    const double longitude = (static_cast<quint8>(input[1]) / 255.0) * 360.0 - 180.0;
    return QGeoCoordinate(latitude, longitude);
}

void checkPieceByPiece(QByteArrayView input)
{
    const QByteArray bytes = input.toByteArray();
    NTRIPSourceTableBuffer buffer(bytes.size() + 1);
    qsizetype at = 0;
    int cut = 0;
    while (at < bytes.size()) {
        // Piece sizes of 1..16 bytes, taken from the input itself.
        const qsizetype size = 1 + (static_cast<quint8>(bytes[cut++ % bytes.size()]) % 16);
        const QByteArray piece = bytes.mid(at, size);
        at += piece.size();
        const NTRIPSourceTableBuffer::Progress progress = buffer.append(piece);
        const bool found = NTRIPSourceTableBuffer::containsEndLine(bytes.left(at));
        check(progress == (found ? NTRIPSourceTableBuffer::Progress::Complete : NTRIPSourceTableBuffer::Progress::NeedMore));
        if (found) {
            break;
        }
    }
    check(buffer.bytes() == bytes.left(at));
}

} // namespace NTRIPSourceTableFuzzer

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace NTRIPSourceTableFuzzer;
    const QByteArrayView input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QString text = QString::fromUtf8(input);
    checkPieceByPiece(input);

    int expectedRecords = 0;
    for (const QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        if (parseSourceTableLine(line.trimmed())) {
            ++expectedRecords;
        }
    }

    NTRIPSourceTableModel model;
    NTRIPSourceTableSortModel sorted(&model);
    model.setSourceTable(text, positionFrom(input));
    check(model.count() == expectedRecords);
    check(sorted.count() == model.count());
    for (const NTRIPMountpoint &record : model.mountpoints()) {
        check(std::isnan(record.latitude) || std::abs(record.latitude) <= 90.0);
        check(std::isnan(record.longitude) || std::abs(record.longitude) <= 180.0);
        check(record.distanceKm == -1.0 || (record.distanceKm >= 0.0 && record.distanceKm < 20100.0));
        (void)record.details();
    }
    double previous = 0.0;
    bool sawMissing = false;
    for (int row = 0; row < sorted.rowCount(); ++row) {
        const double distance = sorted.index(row, 0).data(NTRIPSourceTableModel::DistanceKmRole).toDouble();
        if (distance < 0.0) {
            sawMissing = true;
            continue;
        }
        check(!sawMissing && distance >= previous);
        previous = distance;
    }

    model.updateDistances(QGeoCoordinate());
    for (int row = 0; row < sorted.rowCount(); ++row) {
        check(sorted.mapToSource(sorted.index(row, 0)).row() == row);
    }
    return 0;
}
