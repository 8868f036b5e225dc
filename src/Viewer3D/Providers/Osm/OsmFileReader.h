#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <atomic>

#include "OsmBuildingCollector.h"
#include "OsmBuildingRecord.h"

// Reads an OpenStreetMap XML document (a file or bytes in memory) into building records, the map
// region and the scene reference. Always XML: the file name's suffix has been checked already and
// its letter case must not matter. Entity declarations are refused by the XML reader. Callable
// from any thread; `stopRequested` ends a long read between blocks of the file.
namespace OsmFileReader {

struct Outcome
{
    OsmParseResult result;  // valid true on success
    QString error;          // the reader's message on failure
    bool stopped = false;   // the read was given up on request
    bool tooLarge = false;  // refused at a limit; `error` says which
    OsmBuildingCollector::SkipCounts skipped;
    qint64 nodeCount = 0;   // nodes kept in the node table
};

// A file past one of `limits` is refused: the read stops there, and `error` holds the message
// for the operator.
Outcome readFile(const QString &path, const std::atomic_bool *stopRequested = nullptr,
                 const OsmBuildingCollector::Limits &limits = OsmBuildingCollector::Limits());
Outcome readBytes(const QByteArray &bytes, const std::atomic_bool *stopRequested = nullptr,
                  const OsmBuildingCollector::Limits &limits = OsmBuildingCollector::Limits());

} // namespace OsmFileReader
