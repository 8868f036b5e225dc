#pragma once

// What kind of board sits behind a serial port. A port is classified into a board class
// (Pixhawk flight controller, SiK telemetry radio, OpenPilot board, RTK GNSS receiver) with a
// display name, from the USB board table compiled in as ":/json/USBBoardInfo.json": first by
// its USB vendor and product identifiers, then by patterns on its description and on its
// manufacturer. The table is loaded once per process; a table that does not load makes every
// classification fail.

#include "MOXLoggingCategory.h"

#include <QtCore/QList>
#include <QtCore/QRegularExpression>
#include <QtCore/QString>
#include <QtSerialPort/QSerialPortInfo>

class QSerialPort;

MOX_DECLARE_LOGGING_CATEGORY(MOXSerialPortInfoLog)

class MOXSerialPortInfo : public QSerialPortInfo
{
public:
    enum BoardClass {
        Pixhawk = 0,
        SiKRadio = 1,
        OpenPilot = 2,
        RtkGps = 3,
        Unknown = 4,
    };

    struct BoardInfo
    {
        int vendorId = 0;
        int productId = 0;  ///< 0: every product of the vendor
        BoardClass boardClass = Unknown;
        QString name;
    };

    struct BoardFallback
    {
        QRegularExpression regExp;
        BoardClass boardClass = Unknown;
        bool androidOnly = false;
    };

    /// The parsed board file.
    struct BoardTable
    {
        QList<BoardInfo> boards;
        QList<BoardFallback> descriptionFallbacks;
        QList<BoardFallback> manufacturerFallbacks;
    };

    /// What a classification looks at of a port.
    struct PortIdentity
    {
        bool isNull = true;
        bool hasIds = false;
        int vendorId = 0;
        int productId = 0;
        QString description;
        QString manufacturer;
    };

    MOXSerialPortInfo();
    explicit MOXSerialPortInfo(const QSerialPortInfo &info);
    explicit MOXSerialPortInfo(const QSerialPort &port);
    ~MOXSerialPortInfo();

    /// Classifies the port; on false boardClass is Unknown and name is unchanged.
    bool getBoardInfo(BoardClass &boardClass, QString &name) const;
    /// A Pixhawk or a SiK radio: boards the firmware upgrade can flash.
    bool isFlashableBoard() const;

    static QList<MOXSerialPortInfo> availablePorts();

    /// The fixed text of a class ("Pixhawk", "SiK Radio", "OpenPilot", "RTK GPS", "Unknown").
    static QString boardClassText(BoardClass boardClass);

    static constexpr const char *boardFileName = ":/json/USBBoardInfo.json";

    // Building blocks, public for tests.
    /// Parses a board file; false with one warning on the first fault.
    static bool _parseBoardFile(const QString &fileName, BoardTable &table);
    /// Classifies a port identity against a table.
    static bool _classify(const BoardTable &table, const PortIdentity &port, BoardClass &boardClass, QString &name);

private:
    /// Loads the compiled-in table once; every later call returns the first outcome.
    static bool _loadJsonData();
    static const BoardTable &_table();
    PortIdentity _identity() const;
};
