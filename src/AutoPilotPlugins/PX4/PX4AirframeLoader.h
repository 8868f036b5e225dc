#pragma once

// Loads the PX4 airframe catalogue once per process: the copy cached from the last flashed PX4
// firmware when there is one, else the built-in copy. A file is parsed into a scratch catalogue
// and published only when it was read to its end without a fault; a cached copy that is damaged,
// of an unknown version or unreadable is passed over (with a warning) for the built-in one, so
// the catalogue is never half filled.

#include <QtCore/QObject>

class AirframeCatalog;

class PX4AirframeLoader : public QObject
{
    Q_OBJECT

public:
    static constexpr const char *builtInFile = ":/AutoPilotPlugins/PX4/AirframeFactMetaData.xml";

    explicit PX4AirframeLoader(QObject *parent = nullptr);

    /// Fills the process-wide catalogue from the cached or built-in file; returns at once when an
    /// earlier call succeeded.
    static void loadAirframeMetaData();
    /// The same with the files given (the cached one may be absent).
    static void loadAirframeMetaData(const QString &cachedFile, const QString &builtInFile);
    static bool loaded();
    /// Forgets the catalogue and the loaded state (tests run several loads in one process).
    static void resetForTest();

    /// Parses one file into `catalog`; the reason it was refused, or empty when it was read whole.
    static QString parse(const QString &fileName, AirframeCatalog &catalog);
};
