/*
 * Turns OSM XML into an Outcome along one path: readFile and readBytes only wrap their source, and
 * read() drives the library's reader. CheckedInput filters the bytes on their way to the parser,
 * the collector takes in the parsed entities block by block, and the region and scene reference
 * come from the header's box or, without one, from the extent of the nodes. Exceptions raised
 * while reading become a message in the outcome, and `valid` is set as the last step, so no early
 * return can pass for success.
 */
#include "OsmFileReader.h"

#include <QtCore/QFile>

#include <exception>
#include <limits>

#include <osmium/io/compression.hpp>
#include <osmium/io/error.hpp>
#include <osmium/io/reader.hpp>
#include <osmium/io/xml_input.hpp>
#include <osmium/osm/box.hpp>
#include <osmium/visitor.hpp>

#include "OsmCoordinateFilter.h"

namespace OsmFileReader {

namespace {

// The input stage of every OSM read: the file's or the buffer's bytes as they come, passed
// through the coordinate filter before the XML parser sees them. Registered with the library as
// a compression kind of its own, the only way its reader takes a stage in front of the parser.
constexpr auto kCheckedXml = static_cast<osmium::io::file_compression>(0x4f43);

class CheckedInput : public osmium::io::Decompressor
{
public:
    // Takes ownership of `source`.
    explicit CheckedInput(osmium::io::Decompressor *source) : _source(source) {}

    std::string read() override
    {
        std::string out;
        // An empty block means the end to the library: read on until there is something.
        while (out.empty() && !_finished) {
            const std::string block = _source->read();
            if (block.empty()) {
                // finish() may still add output. If it adds nothing, the empty string returned is
                // itself the end mark; later calls return empty too, since _finished keeps the
                // source from being read again.
                _filter.finish(out);
                _finished = true;
            } else if (!_filter.filter(block, out)) {
                // Thrown, because an empty block would pass for a normal end of the input. The
                // message reaches the caller through the catch in read().
                throw osmium::io_error(_filter.error());
            }
        }
        return out;
    }

    void close() override { _source->close(); }

private:
    std::unique_ptr<osmium::io::Decompressor> _source;
    OsmCoordinateFilter _filter;
    bool _finished = false;
};

bool registerCheckedInput()
{
    // A static local is initialised once even when several threads read at the same time, so the
    // kind is registered a single time. The descriptor factory serves readFile, the buffer factory
    // readBytes.
    static const bool registered = osmium::io::CompressionFactory::instance().register_compression(
        kCheckedXml,
        [](int fd, osmium::io::fsync sync) { return new osmium::io::NoCompressor{fd, sync}; },
        [](int fd) { return new CheckedInput(new osmium::io::NoDecompressor{fd}); },
        [](const char *buffer, std::size_t size) { return new CheckedInput(new osmium::io::NoDecompressor{buffer, size}); });
    return registered;
}

Outcome read(osmium::io::File file, const std::atomic_bool *stopRequested, const OsmBuildingCollector::Limits &limits)
{
    registerCheckedInput();
    file.set_compression(kCheckedXml);
    Outcome outcome;
    OsmParseResult &result = outcome.result;
    try {
        osmium::io::Reader reader{file, osmium::osm_entity_bits::node | osmium::osm_entity_bits::way
                                            | osmium::osm_entity_bits::relation};
        const osmium::io::Header header = reader.header();

        std::optional<QGeoCoordinate> reference;
        bool haveBox = false;
        if (!header.boxes().empty() && header.boxes().front().valid()) {
            const osmium::Box &box = header.boxes().front();
            haveBox = true;
            result.regionMin = QGeoCoordinate(box.bottom_left().lat(), box.bottom_left().lon(), 0.0);
            result.regionMax = QGeoCoordinate(box.top_right().lat(), box.top_right().lon(), 0.0);
            // The middle of the box: latitudes 47.0 and 48.0 give 47.5. It has to be known before
            // the collector is built, which takes it as its reference.
            result.gpsRef = QGeoCoordinate((result.regionMin.latitude() + result.regionMax.latitude()) / 2.0,
                                           (result.regionMin.longitude() + result.regionMax.longitude()) / 2.0, 0.0);
            reference = result.gpsRef;
        }

        OsmBuildingCollector collector(result.regionMin, result.regionMax, reference, limits);
        while (osmium::memory::Buffer buffer = reader.read()) {
            // Relaxed order is enough: the flag is a bare signal and guards no other data.
            if (stopRequested && stopRequested->load(std::memory_order_relaxed)) {
                reader.close();
                outcome.stopped = true;
                outcome.error = QStringLiteral("stopped");
                return outcome;
            }
            osmium::apply(buffer, collector);
            if (!collector.limitMessage().isEmpty()) {
                reader.close();
                outcome.tooLarge = true;
                outcome.error = collector.limitMessage();
                outcome.skipped = collector.skipCounts();
                return outcome;
            }
        }
        // Closed by hand so that a late error still lands in the catch below; the reader's
        // destructor would swallow it.
        reader.close();
        outcome.skipped = collector.skipCounts();
        outcome.nodeCount = collector.nodes().size();
        result.buildings = collector.takeBuildings();

        if (haveBox) {
            result.regionMin = collector.regionMin();
            result.regionMax = collector.regionMax();
        } else {
            const QHash<qint64, OsmBuildingCollector::LatLon> &nodes = collector.nodes();
            // Returns with `error` empty, which is how the caller tells a readable file without
            // nodes from one that failed to parse.
            if (nodes.isEmpty()) {
                result.buildings.clear();
                // Nothing to place: a failure without a reader message.
                return outcome;
            }
            // The maxima start at -max(), not min(), which for a double is the smallest positive
            // value: with nodes at longitudes -122 and -121, a start at min() would leave maxLon
            // near 0 instead of -121.
            double minLat = std::numeric_limits<double>::max();
            double minLon = std::numeric_limits<double>::max();
            double maxLat = -std::numeric_limits<double>::max();
            double maxLon = -std::numeric_limits<double>::max();
            for (const OsmBuildingCollector::LatLon &node : nodes) {
                minLat = std::min(minLat, node.latitude);
                maxLat = std::max(maxLat, node.latitude);
                minLon = std::min(minLon, node.longitude);
                maxLon = std::max(maxLon, node.longitude);
            }
            result.regionMin = QGeoCoordinate(minLat, minLon, 0.0);
            result.regionMax = QGeoCoordinate(maxLat, maxLon, 0.0);
            result.gpsRef = QGeoCoordinate((minLat + maxLat) / 2.0, (minLon + maxLon) / 2.0, 0.0);
            // Without a box the collector was given no reference, so the points can be filled in
            // only now that the extent of the nodes has supplied one.
            OsmBuildingCollector::fillPoints(result.buildings, result.gpsRef);
        }
        result.valid = true;
    } catch (const std::exception &e) {
        // Nothing gathered before the error is handed on as a partial map.
        result.buildings.clear();
        outcome.error = QString::fromUtf8(e.what());
    }
    return outcome;
}

} // namespace

Outcome readFile(const QString &path, const std::atomic_bool *stopRequested, const OsmBuildingCollector::Limits &limits)
{
    return read(osmium::io::File(QFile::encodeName(path).toStdString(), "xml"), stopRequested, limits);
}

Outcome readBytes(const QByteArray &bytes, const std::atomic_bool *stopRequested, const OsmBuildingCollector::Limits &limits)
{
    // The library reads the bytes in place, so they must stay alive during the call; reading has
    // ended when it returns.
    return read(osmium::io::File(bytes.constData(), size_t(bytes.size()), "xml"), stopRequested, limits);
}

} // namespace OsmFileReader
