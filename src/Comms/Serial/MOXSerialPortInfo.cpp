/*
 * Works out which kind of board sits behind a serial port by comparing the port's USB ids and
 * texts with a board table read from a JSON file. The first query loads the table through a
 * one-time call, and later queries share that table and the stored load result. A query copies the
 * port's details into a plain identity record, then tries the exact board entries, the description
 * patterns and the manufacturer patterns in that order, and the first hit wins. If the table
 * failed to load, no port is classified.
 */
#include "MOXSerialPortInfo.h"
#include "JsonParsing.h"

#include <QtCore/QJsonArray>
#include <QtSerialPort/QSerialPort>

#include <mutex>

MOX_LOGGING_CATEGORY(MOXSerialPortInfoLog, "Comms.MOXSerialPortInfo")

namespace MOXSerialPortInfoDetail {

// Guards both the loaded flag and the shared table. They are written only inside the call_once
// that uses it, and callers read them after that call has returned, so no further lock is needed.
std::once_flag loadOnce;
bool loaded = false;

// The table is built on first use, so it doesn't depend on the initialization order of statics in
// other source files. It starts empty and is filled by _loadJsonData.
MOXSerialPortInfo::BoardTable &table()
{
    static MOXSerialPortInfo::BoardTable instance;
    return instance;
}

// Compares the whole text, case included: "SiK Radio" is found, "sik radio" is not. On failure
// boardClass keeps its old value. Unknown has no entry here, so a board file that names it as a
// class is rejected. The texts must stay the same as those of boardClassText.
bool classFromText(const QString &text, MOXSerialPortInfo::BoardClass &boardClass)
{
    static const struct {
        const char *text;
        MOXSerialPortInfo::BoardClass boardClass;
    } classes[] = {
        {"Pixhawk", MOXSerialPortInfo::Pixhawk},
        {"SiK Radio", MOXSerialPortInfo::SiKRadio},
        {"OpenPilot", MOXSerialPortInfo::OpenPilot},
        {"RTK GPS", MOXSerialPortInfo::RtkGps},
    };
    for (const auto &entry : classes) {
        if (text == QLatin1String(entry.text)) {
            boardClass = entry.boardClass;
            return true;
        }
    }
    return false;
}

// Appends the entries in file order, which later decides which pattern wins. It stops at the first
// bad entry and returns false, and the entries before it stay in the list, so the caller must
// treat the list as unusable. An empty array is valid and adds nothing.
bool parseFallbacks(const QJsonArray &array, const QString &invalidPatternText, QList<MOXSerialPortInfo::BoardFallback> &list)
{
    static const QList<JsonParsing::KeyValidateInfo> keys = {
        {"regExp", QJsonValue::String, true},
        {"boardClass", QJsonValue::String, true},
        {"androidOnly", QJsonValue::Bool, false},
        {"comment", QJsonValue::String, false},
    };
    for (const QJsonValue &value : array) {
        if (!value.isObject()) {
            qCWarning(MOXSerialPortInfoLog) << "Entry in boardFallback array is not object";
            return false;
        }
        const QJsonObject object = value.toObject();
        QString error;
        if (!JsonParsing::validateKeysStrict(object, keys, error)) {
            qCWarning(MOXSerialPortInfoLog) << error;
            return false;
        }
        const QString pattern = object.value(QStringLiteral("regExp")).toString();
        MOXSerialPortInfo::BoardFallback fallback;
        fallback.regExp = QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption);
        // QRegularExpression reports a broken pattern only through isValid and then simply never
        // matches. Without this check a typing error in the board file would silently disable the
        // entry.
        if (!fallback.regExp.isValid()) {
            qCWarning(MOXSerialPortInfoLog) << invalidPatternText << fallback.regExp.errorString() << "pattern:" << pattern;
            return false;
        }
        const QString classText = object.value(QStringLiteral("boardClass")).toString();
        if (!classFromText(classText, fallback.boardClass)) {
            qCWarning(MOXSerialPortInfoLog) << "Bad board class" << classText;
            return false;
        }
        // Without the key the entry counts as not Android-only and takes part in matching.
        fallback.androidOnly = object.value(QStringLiteral("androidOnly")).toBool(false);
        list.append(fallback);
    }
    return true;
}

// Returns the first hit in list order, so a broad pattern placed early hides the narrower ones
// after it. The outputs are written only on a hit, which lets the caller try a second list with
// the same variables.
bool matchFallbacks(const QList<MOXSerialPortInfo::BoardFallback> &list, const QString &text, MOXSerialPortInfo::BoardClass &boardClass,
                    QString &name)
{
    for (const MOXSerialPortInfo::BoardFallback &fallback : list) {
        // Android-only patterns never apply on this platform.
        if (fallback.androidOnly) {
            continue;
        }
        // The pattern may match anywhere in the text unless it carries its own anchors: "radio"
        // hits "USB Radio v2", since case is ignored as well.
        if (fallback.regExp.match(text).hasMatch()) {
            boardClass = fallback.boardClass;
            // A fallback knows only the class, so the reported name is the class text and not a
            // product name as in an exact board entry.
            name = MOXSerialPortInfo::boardClassText(fallback.boardClass);
            return true;
        }
    }
    return false;
}

} // namespace MOXSerialPortInfoDetail

MOXSerialPortInfo::MOXSerialPortInfo()
{
    qCDebug(MOXSerialPortInfoLog) << this;
}

MOXSerialPortInfo::MOXSerialPortInfo(const QSerialPortInfo &info)
    : QSerialPortInfo(info)
{
    qCDebug(MOXSerialPortInfoLog) << this;
}

MOXSerialPortInfo::MOXSerialPortInfo(const QSerialPort &port)
    : QSerialPortInfo(port)
{
    qCDebug(MOXSerialPortInfoLog) << this;
}

MOXSerialPortInfo::~MOXSerialPortInfo()
{
    qCDebug(MOXSerialPortInfoLog) << this;
}

// The switch has no default, so a compiler can warn when a new class is not handled here. Unknown
// and values outside the enum both end at the last return.
QString MOXSerialPortInfo::boardClassText(BoardClass boardClass)
{
    switch (boardClass) {
    case Pixhawk:
        return QStringLiteral("Pixhawk");
    case SiKRadio:
        return QStringLiteral("SiK Radio");
    case OpenPilot:
        return QStringLiteral("OpenPilot");
    case RtkGps:
        return QStringLiteral("RTK GPS");
    case Unknown:
        break;
    }
    return QStringLiteral("Unknown");
}

// Adds to the given table without clearing it first. A false result can leave it partly filled, so
// its content counts only after true.
bool MOXSerialPortInfo::_parseBoardFile(const QString &fileName, BoardTable &table)
{
    QString error;
    int version = 0;
    const QJsonObject root = JsonParsing::openJsonFile(fileName, QStringLiteral("USBBoardInfo"), version, error);
    if (!error.isEmpty()) {
        qCWarning(MOXSerialPortInfoLog) << "Internal Error:" << error;
        return false;
    }

    static const QList<JsonParsing::KeyValidateInfo> rootKeys = {
        {"fileType", QJsonValue::String, true},
        {"version", QJsonValue::Double, true},
        {"comment", QJsonValue::String, false},
        {"boardInfo", QJsonValue::Array, true},
        {"boardDescriptionFallback", QJsonValue::Array, true},
        {"boardManufacturerFallback", QJsonValue::Array, true},
    };
    if (!JsonParsing::validateKeysStrict(root, rootKeys, error)) {
        qCWarning(MOXSerialPortInfoLog) << error;
        return false;
    }

    static const QList<JsonParsing::KeyValidateInfo> boardKeys = {
        {"vendorID", QJsonValue::Double, true},
        {"productID", QJsonValue::Double, true},
        {"boardClass", QJsonValue::String, true},
        {"name", QJsonValue::String, true},
        {"comment", QJsonValue::String, false},
    };
    for (const QJsonValue &value : root.value(QStringLiteral("boardInfo")).toArray()) {
        if (!value.isObject()) {
            qCWarning(MOXSerialPortInfoLog) << "Entry in boardInfo array is not object";
            return false;
        }
        const QJsonObject object = value.toObject();
        if (!JsonParsing::validateKeysStrict(object, boardKeys, error)) {
            qCWarning(MOXSerialPortInfoLog) << error;
            return false;
        }
        BoardInfo board;
        const QString classText = object.value(QStringLiteral("boardClass")).toString();
        if (!MOXSerialPortInfoDetail::classFromText(classText, board.boardClass)) {
            qCWarning(MOXSerialPortInfoLog) << "Bad board class" << classText;
            return false;
        }
        board.vendorId = object.value(QStringLiteral("vendorID")).toInt();
        board.productId = object.value(QStringLiteral("productID")).toInt();
        board.name = object.value(QStringLiteral("name")).toString();
        // Reached only once the class text was recognised, so the table never holds a board
        // without a valid class.
        table.boards.append(board);
    }

    if (!MOXSerialPortInfoDetail::parseFallbacks(root.value(QStringLiteral("boardDescriptionFallback")).toArray(),
                                                 QStringLiteral("Invalid regular expression in board description fallback:"),
                                                 table.descriptionFallbacks)) {
        return false;
    }
    return MOXSerialPortInfoDetail::parseFallbacks(root.value(QStringLiteral("boardManufacturerFallback")).toArray(),
                                                   QStringLiteral("Invalid regular expression in board manufacturer fallback:"),
                                                   table.manufacturerFallbacks);
}

// The file is parsed once per process. A failure is remembered too: later calls return false at
// once and don't read the file again. Threads that arrive during the first load wait in call_once
// until it has finished.
bool MOXSerialPortInfo::_loadJsonData()
{
    std::call_once(MOXSerialPortInfoDetail::loadOnce, []() {
        MOXSerialPortInfoDetail::loaded = _parseBoardFile(QString::fromLatin1(boardFileName), MOXSerialPortInfoDetail::table());
    });
    return MOXSerialPortInfoDetail::loaded;
}

const MOXSerialPortInfo::BoardTable &MOXSerialPortInfo::_table()
{
    return MOXSerialPortInfoDetail::table();
}

// Works only on its arguments, so it needs neither the loaded file nor a real port. When it
// returns false, boardClass is Unknown and name is unchanged.
bool MOXSerialPortInfo::_classify(const BoardTable &table, const PortIdentity &port, BoardClass &boardClass, QString &name)
{
    boardClass = Unknown;
    if (port.isNull) {
        return false;
    }
    // A port without USB identifiers reports vendor 0 and matches no board entry.
    const int vendorId = port.hasIds ? port.vendorId : 0;
    // One missing id is enough for both to be taken as 0.
    const int productId = port.hasIds ? port.productId : 0;
    for (const BoardInfo &board : table.boards) {
        // Product id 0 in the table stands for every product of the vendor. With an entry 1000/0,
        // a port 1000/17 matches. If an entry 1000/17 comes later in the table it is never
        // reached, so specific entries must precede the general one of their vendor.
        if (board.vendorId == vendorId && (board.productId == productId || board.productId == 0)) {
            boardClass = board.boardClass;
            name = board.name;
            return true;
        }
    }
    // The patterns also serve ports that do have ids but aren't in the board list. A description
    // hit ends the search, even if the manufacturer text would give another class.
    if (MOXSerialPortInfoDetail::matchFallbacks(table.descriptionFallbacks, port.description, boardClass, name)) {
        return true;
    }
    return MOXSerialPortInfoDetail::matchFallbacks(table.manufacturerFallbacks, port.manufacturer, boardClass, name);
}

MOXSerialPortInfo::PortIdentity MOXSerialPortInfo::_identity() const
{
    PortIdentity identity;
    identity.isNull = isNull();
    identity.hasIds = hasVendorIdentifier() && hasProductIdentifier();
    identity.vendorId = vendorIdentifier();
    identity.productId = productIdentifier();
    identity.description = description();
    identity.manufacturer = manufacturer();
    return identity;
}

bool MOXSerialPortInfo::getBoardInfo(BoardClass &boardClass, QString &name) const
{
    // Set here as well because a failed load returns before _classify could reset it.
    boardClass = Unknown;
    if (!_loadJsonData()) {
        return false;
    }
    return _classify(_table(), _identity(), boardClass, name);
}

bool MOXSerialPortInfo::isFlashableBoard() const
{
    BoardClass boardClass = Unknown;
    QString name;
    // The class is read only after getBoardInfo has succeeded, by the order of &&. Recognised
    // OpenPilot and RTK GPS boards give false, just like unknown ports.
    return getBoardInfo(boardClass, name) && (boardClass == Pixhawk || boardClass == SiKRadio);
}

QList<MOXSerialPortInfo> MOXSerialPortInfo::availablePorts()
{
    QList<MOXSerialPortInfo> ports;
    // The qualified name is required: a plain availablePorts() would find this very method and
    // recurse without end.
    const QList<QSerialPortInfo> infos = QSerialPortInfo::availablePorts();
    ports.reserve(infos.size());
    for (const QSerialPortInfo &info : infos) {
        ports.append(MOXSerialPortInfo(info));
    }
    return ports;
}
