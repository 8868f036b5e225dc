// Cross-check against an independent MAVLink implementation, the npm package node-mavlink:
// its definitions are compared with our generated table, frames it encodes for every message
// are parsed and decoded here field by field (from the payload table and through each message's
// generated *_decode), and frames we encode (from raw payloads, and through each message's
// generated *_pack_chan and *_encode_chan) are split, checked and decoded there. Some frames in
// both directions are signed. For the messages node-mavlink does not know, CRC_EXTRA, lengths
// and field order are computed here from the XML, by code that shares nothing with our
// generator.

#include "MAVLinkCodecDispatch.h"
#include "MAVLinkSigning.h"
#include "MAVLinkTestSupport.h"
#include "SigningChannel.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QRandomGenerator>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QXmlStreamReader>
#include <QtTest/QtTest>

#include <cmath>
#include <cstring>

using namespace MAVLinkTestSupport;

namespace {

// Signing is set up on channel 41 alone, so frames built or parsed on channel 40 stay unsigned.
// The tests pick the channel per frame from its signed flag.
constexpr uint8_t plainChannel = 40;
constexpr uint8_t signingChannel = 41;
// Both sides must sign and check with the same key, so each script run that deals with frames gets
// it as hex text on the command line.
const QByteArray signingKey = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");

// Copies the bytes out with memcpy because the payload is packed: a wide field may start at an
// offset that is not a multiple of its size. No byte swapping is done, so the host is taken to be
// little-endian like the MAVLink wire.
template<typename T>
T readAt(const mavlink_message_t &message, unsigned int offset)
{
    T value;
    std::memcpy(&value, _MAV_PAYLOAD(&message) + offset, sizeof(T));
    return value;
}

// The mirror of readAt, with the same host byte order. Nothing checks the offset, so offset plus
// sizeof(T) must stay inside the payload.
template<typename T>
void writeAt(mavlink_message_t &message, unsigned int offset, T value)
{
    std::memcpy(_MAV_PAYLOAD_NON_CONST(&message) + offset, &value, sizeof(T));
}

// Chooses a JSON form that loses nothing. 64-bit integers become text because a JSON number held
// as a double is exact only up to 2^53: 9007199254740993 would turn into 9007199254740992. A
// uint32_t goes through double because values above 2147483647 do not fit an int, and widening a
// float to double is exact.
QJsonValue scalarValue(const mavlink_message_t &message, mavlink_message_type_t type, unsigned int offset)
{
    switch (type) {
    case MAVLINK_TYPE_CHAR: return int(readAt<uint8_t>(message, offset));
    case MAVLINK_TYPE_UINT8_T: return int(readAt<uint8_t>(message, offset));
    case MAVLINK_TYPE_INT8_T: return int(readAt<int8_t>(message, offset));
    case MAVLINK_TYPE_UINT16_T: return int(readAt<uint16_t>(message, offset));
    case MAVLINK_TYPE_INT16_T: return int(readAt<int16_t>(message, offset));
    case MAVLINK_TYPE_UINT32_T: return double(readAt<uint32_t>(message, offset));
    case MAVLINK_TYPE_INT32_T: return double(readAt<int32_t>(message, offset));
    case MAVLINK_TYPE_UINT64_T: return QString::number(readAt<uint64_t>(message, offset));
    case MAVLINK_TYPE_INT64_T: return QString::number(readAt<int64_t>(message, offset));
    case MAVLINK_TYPE_FLOAT: return double(readAt<float>(message, offset));
    case MAVLINK_TYPE_DOUBLE: return readAt<double>(message, offset);
    }
    // Reached only for a type outside the listed cases. The switch has no default, so a compiler
    // that warns about unhandled enumerators can point out a new type here.
    return QJsonValue();
}

/// A field's value as the peer's JSON gives it: 64-bit integers as text, char arrays as
/// text up to the first zero, other arrays as lists.
QJsonValue fieldValue(const mavlink_message_t &message, const mavlink_field_info_t &field)
{
    // A length of 0 marks a scalar. An array of one element has length 1 and still becomes a list.
    if (field.array_length == 0) {
        return scalarValue(message, field.type, field.wire_offset);
    }
    // Text that fills the whole field has no terminating zero, so the search for one is bounded by
    // the array length.
    if (field.type == MAVLINK_TYPE_CHAR) {
        const char *text = _MAV_PAYLOAD(&message) + field.wire_offset;
        return QString::fromLatin1(text, qstrnlen(text, field.array_length));
    }
    QJsonArray values;
    const unsigned int size = mavlink_type_size(field.type);
    for (unsigned int i = 0; i < field.array_length; ++i) {
        // Elements lie back to back: element 2 of a uint16_t array at offset 8 is read at 8 + 2 *
        // 2 = 12.
        values.append(scalarValue(message, field.type, field.wire_offset + i * size));
    }
    return values;
}

// Writes a random value and returns what scalarValue reads back, not the number that was drawn.
// The expected value has therefore been through the same narrowing and float rounding as the
// payload bytes.
QJsonValue writeRandomScalar(mavlink_message_t &message, mavlink_message_type_t type, unsigned int offset, QRandomGenerator &random)
{
    // Drawn for every type, including float and double, which then draw again for themselves.
    // Adding or removing a draw shifts all later values of the seeded sequence.
    const quint64 bits = random.generate64();
    switch (type) {
    // The remainder is 0 to 94, so the character is 32 to 126: printable ASCII and never a zero,
    // which would end the text early.
    case MAVLINK_TYPE_CHAR: writeAt<uint8_t>(message, offset, uint8_t(32 + bits % 95)); break;
    case MAVLINK_TYPE_UINT8_T: writeAt<uint8_t>(message, offset, uint8_t(bits)); break;
    case MAVLINK_TYPE_INT8_T: writeAt<int8_t>(message, offset, int8_t(bits)); break;
    case MAVLINK_TYPE_UINT16_T: writeAt<uint16_t>(message, offset, uint16_t(bits)); break;
    case MAVLINK_TYPE_INT16_T: writeAt<int16_t>(message, offset, int16_t(bits)); break;
    case MAVLINK_TYPE_UINT32_T: writeAt<uint32_t>(message, offset, uint32_t(bits)); break;
    case MAVLINK_TYPE_INT32_T: writeAt<int32_t>(message, offset, int32_t(bits)); break;
    case MAVLINK_TYPE_UINT64_T: writeAt<uint64_t>(message, offset, bits); break;
    case MAVLINK_TYPE_INT64_T: writeAt<int64_t>(message, offset, int64_t(bits)); break;
    // The upper bound of bounded() is exclusive, so the exponent runs from -3 to 6 and the
    // magnitude stays at or below 0.5 * 10^6 = 500000. The value is thus always finite; NaN and
    // infinity have no JSON number to compare with.
    case MAVLINK_TYPE_FLOAT:
        writeAt<float>(message, offset, float((random.generateDouble() - 0.5) * std::pow(10.0, random.bounded(-3, 7))));
        break;
    case MAVLINK_TYPE_DOUBLE:
        // The exponent reaches 12 here, so magnitudes go up to 0.5 * 10^12, beyond what a float
        // could hold exactly.
        writeAt<double>(message, offset, (random.generateDouble() - 0.5) * std::pow(10.0, random.bounded(-3, 13)));
        break;
    }
    return scalarValue(message, type, offset);
}

// Fills a whole field in place at its wire offset and returns its value through fieldValue, so the
// expected JSON follows the same rules for text, lists and 64-bit numbers as a decoded frame.
QJsonValue writeRandomField(mavlink_message_t &message, const mavlink_field_info_t &field, QRandomGenerator &random)
{
    if (field.array_length == 0) {
        return writeRandomScalar(message, field.type, field.wire_offset, random);
    }
    if (field.type == MAVLINK_TYPE_CHAR) {
        // The added 1 makes the full length possible: a char[4] gets 0 to 4 characters, which
        // covers both the empty text and the one without a terminator.
        const unsigned int length = unsigned(random.bounded(int(field.array_length) + 1));
        char *text = _MAV_PAYLOAD_NON_CONST(&message) + field.wire_offset;
        for (unsigned int i = 0; i < field.array_length; ++i) {
            // The rest of the field is zeroed so that nothing left in the buffer can follow the
            // text. Since drawn characters start at 32, the first zero is exactly at length.
            text[i] = i < length ? char(32 + random.bounded(95)) : '\0';
        }
        return fieldValue(message, field);
    }
    const unsigned int size = mavlink_type_size(field.type);
    for (unsigned int i = 0; i < field.array_length; ++i) {
        // The value returned for each element is dropped; the list is read back in one go
        // afterwards.
        writeRandomScalar(message, field.type, field.wire_offset + i * size, random);
    }
    return fieldValue(message, field);
}

/// A random value for one field in the peer's JSON form: what the generated encoders take.
QJsonValue randomJsonField(const mavlink_field_info_t &field, QRandomGenerator &random)
{
    // The message is only a scratch buffer. Going through writeRandomField keeps each value within
    // what the field's type can represent, so a float is already rounded before an encoder sees
    // it.
    mavlink_message_t scratch;
    std::memset(&scratch, 0, sizeof(scratch));
    // Works on a copy of the field moved to offset 0, since its place in the real message does not
    // matter here and the shared table must stay as it is.
    mavlink_field_info_t atZero = field;
    atZero.wire_offset = 0;
    return writeRandomField(scratch, atZero, random);
}

// ---- the XML, read independently ----------------------------------------------------------

struct XmlField
{
    QString name;
    QString type;  ///< the base type, "uint8_t_mavlink_version" as "uint8_t"
    // 0 means a scalar, the same convention as array_length in the generated table, so the two can
    // be compared directly.
    int arrayLength = 0;
    // Extension fields take no part in the size sort, in CRC_EXTRA or in the minimum length.
    bool extension = false;
};

struct XmlMessage
{
    QString name;
    QList<XmlField> fields;  ///< in XML order
};

// Size of one element, not of an array. An unknown type gives 0, which sorts after every known
// type and adds nothing to the offsets.
int xmlTypeSize(const QString &type)
{
    static const QHash<QString, int> sizes{{"char", 1}, {"uint8_t", 1}, {"int8_t", 1}, {"uint16_t", 2}, {"int16_t", 2},
                                            {"uint32_t", 4}, {"int32_t", 4}, {"float", 4}, {"uint64_t", 8}, {"int64_t", 8},
                                            {"double", 8}};
    return sizes.value(type, 0);
}

// Reads one definition file and, depth first, the files it includes, adding all messages to one
// map keyed by id. The sets and the map are shared by the whole recursion. On failure it returns
// false with error set, and messages may then be partly filled.
bool loadXml(const QString &path, QSet<QString> &seen, QMap<uint32_t, XmlMessage> &messages, QString &error)
{
    // The canonical path makes different spellings of one file compare equal in seen. It is empty
    // when the file does not exist, which the next check relies on.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty()) {
        error = QStringLiteral("missing %1").arg(path);
        return false;
    }
    // A file included by several others is read once. Reading it again would append its fields a
    // second time to messages already in the map.
    if (seen.contains(canonical)) {
        return true;
    }
    // Recorded before parsing, so files that include each other do not recurse for ever.
    seen.insert(canonical);
    QFile file(canonical);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return false;
    }
    QXmlStreamReader xml(&file);
    // Points into the map while inside a message element and is null elsewhere. Map entries do not
    // move when others are inserted, so the pointer stays valid.
    XmlMessage *current = nullptr;
    bool inExtensions = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QStringView tag = xml.name();
            if (tag == QLatin1String("include")) {
                // The name is relative to the including file, not to the working directory.
                // readElementText also consumes the closing tag, so the loop goes on after the
                // include.
                const QString included = QFileInfo(canonical).dir().filePath(xml.readElementText().trimmed());
                if (!loadXml(included, seen, messages, error)) {
                    return false;
                }
            } else if (tag == QLatin1String("message")) {
                const uint32_t id = xml.attributes().value(QLatin1String("id")).toUInt();
                current = &messages[id];
                current->name = xml.attributes().value(QLatin1String("name")).toString();
                // The extensions tag is a marker within a message, and every field after it counts
                // as an extension. The flag must be cleared here or it would carry over into the
                // next message.
                inExtensions = false;
            } else if (tag == QLatin1String("extensions") && current) {
                inExtensions = true;
            } else if (tag == QLatin1String("field") && current) {
                XmlField field;
                field.name = xml.attributes().value(QLatin1String("name")).toString();
                QString type = xml.attributes().value(QLatin1String("type")).toString();
                // This spelling marks the protocol version field but is one byte on the wire, and
                // CRC_EXTRA is computed with the plain type name.
                if (type == QLatin1String("uint8_t_mavlink_version")) {
                    type = QStringLiteral("uint8_t");
                }
                // Splits the length off the type: in "uint8_t[16]" the bracket is at 7 and the
                // size is 11, so mid(8, 2) gives "16" and the truncation leaves "uint8_t".
                const qsizetype bracket = type.indexOf(QLatin1Char('['));
                if (bracket >= 0) {
                    field.arrayLength = type.mid(bracket + 1, type.size() - bracket - 2).toInt();
                    type.truncate(bracket);
                }
                field.type = type;
                field.extension = inExtensions;
                current->fields.append(field);
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("message")) {
            // With no current message, a field or extensions tag outside a message element is
            // ignored.
            current = nullptr;
        }
    }
    // atEnd() is also true after a parse error, so leaving the loop does not by itself mean that
    // the file was read completely.
    if (xml.hasError()) {
        error = QStringLiteral("%1: %2").arg(canonical, xml.errorString());
        return false;
    }
    return true;
}

/// The MAVLink X.25 checksum step.
uint16_t x25(uint16_t crc, QByteArrayView bytes)
{
    // The running value goes in and comes out, so a long input can be fed in pieces. For example,
    // from 0xFFFF the byte 0x00 gives t = 0xFF, then 0x0F, and a new checksum of 0x00FF ^ 0x0F00 ^
    // 0x0078 ^ 0 = 0x0F87.
    for (const char c : bytes) {
        uint8_t t = uint8_t(c) ^ uint8_t(crc & 0xFF);
        // The cast drops the bits the shift pushes past the byte, because t is promoted to int
        // first: 0xFF << 4 is 0xFF0 and must count as 0xF0.
        t ^= uint8_t(t << 4);
        crc = uint16_t((crc >> 8) ^ (uint16_t(t) << 8) ^ (uint16_t(t) << 3) ^ (t >> 4));
    }
    return crc;
}

/// Base fields by element size, largest first, keeping XML order among equals; then the
/// extensions in XML order.
QList<XmlField> wireOrder(const XmlMessage &message)
{
    QList<XmlField> base;
    QList<XmlField> extensions;
    for (const XmlField &field : message.fields) {
        (field.extension ? extensions : base).append(field);
    }
    // The sort must be stable, since equal sizes keep their XML order on the wire. Fields declared
    // as uint8_t a, uint32_t b, uint8_t c, uint16_t d come out as b, d, a, c. An array ranks by
    // its element, so uint8_t[16] sorts with the single bytes.
    std::stable_sort(base.begin(), base.end(),
                     [](const XmlField &a, const XmlField &b) { return xmlTypeSize(a.type) > xmlTypeSize(b.type); });
    // Extensions are appended unsorted, so adding one does not move any field that was there
    // before.
    return base + extensions;
}

// Runs the checksum over the message name and then, in wire order, over type and name of each base
// field, each followed by a space. Any change of name, type, order or array length in the base
// fields thus tends to change the result, which is what lets definitionsAgree use it as a
// fingerprint of the layout.
uint8_t crcExtra(const XmlMessage &message)
{
    uint16_t crc = x25(0xFFFF, (message.name + QLatin1Char(' ')).toLatin1());
    for (const XmlField &field : wireOrder(message)) {
        // Extensions are left out so that a peer without them still computes the same value and
        // accepts the frame.
        if (field.extension) {
            continue;
        }
        crc = x25(crc, (field.type + QLatin1Char(' ')).toLatin1());
        crc = x25(crc, (field.name + QLatin1Char(' ')).toLatin1());
        if (field.arrayLength > 0) {
            // The length goes in as one raw byte, not as digits. Where char is signed, 200 is
            // stored as -56, and the uint8_t cast in x25 turns it back into 200.
            const char length = char(field.arrayLength);
            crc = x25(crc, QByteArrayView(&length, 1));
        }
    }
    // Folds the two bytes into one: a checksum of 0x0F87 gives 0x87 ^ 0x0F = 0x88.
    return uint8_t((crc & 0xFF) ^ (crc >> 8));
}

// The enum value is the index, so the names must stay in the numeric order of
// mavlink_message_type_t, and a type past double would read beyond the table.
QString typeName(mavlink_message_type_t type)
{
    static const char *names[] = {"char", "uint8_t", "int8_t", "uint16_t", "int16_t", "uint32_t", "int32_t",
                                  "uint64_t", "int64_t", "float", "double"};
    return QString::fromLatin1(names[type]);
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and the order matters:
// initTestCase fills _nodeMessages, and definitionsAgree fills _agreeing, which the next four
// tests use to choose their messages. Run without definitionsAgree, they find that set empty. The
// XML test needs only _nodeMessages, for its count.
class tst_MAVLinkNodePeer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void definitionsAgree();
    void nodeEncodesStationDecodes();
    void stationEncodesNodeDecodes();
    void nodeFramesThroughGeneratedDecode();
    void generatedPackAndEncodeDecodeInNode();
    void definitionsFromXmlForTheRest();

private:
    QByteArray runNode(const QStringList &arguments);

    // The three paths are set once in initTestCase and used by every runNode call.
    QString _node;
    QString _script;
    QString _nodeModules;
    QHash<uint32_t, QJsonObject> _nodeMessages;  ///< node-mavlink's definitions by id
    QSet<uint32_t> _agreeing;                     ///< ids whose definitions agree with ours
};

// A failed check here makes Qt Test skip the test functions, so a missing tool or package shows up
// as one clear message and not as a series of decoding failures.
void tst_MAVLinkNodePeer::initTestCase()
{
    const QString sourceDir = qEnvironmentVariable("MOX_TEST_SOURCE_DIR");
    QVERIFY2(!sourceDir.isEmpty(), "MOX_TEST_SOURCE_DIR is not set");
    _node = QStandardPaths::findExecutable(QStringLiteral("node"));
    QVERIFY2(!_node.isEmpty(), "node is not installed (tools/install-deps.sh installs it)");
    _script = sourceDir + QStringLiteral("/test/MAVLink/mavlink_peer.js");
    _nodeModules = sourceDir + QStringLiteral("/test/npm/node_modules");
    QVERIFY2(QFileInfo::exists(_nodeModules + QStringLiteral("/node-mavlink/package.json")),
             "node-mavlink is missing: run tools/install-deps.sh (npm ci in test/npm)");

    // A failed run returns no bytes, which parse to an empty array, so the size check below also
    // catches a script that did not work.
    const QJsonArray definitions = QJsonDocument::fromJson(runNode({QStringLiteral("definitions")})).array();
    QVERIFY(definitions.size() > 300);
    for (const QJsonValue &value : definitions) {
        const QJsonObject message = value.toObject();
        _nodeMessages.insert(uint32_t(message.value("id").toInt()), message);
    }
}

// Runs the peer script to its end and returns its standard output. Every failure gives an empty
// array, with the script's error text as a warning, so callers have to check what they get.
QByteArray tst_MAVLinkNodePeer::runNode(const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Lets node find the packages although the script does not lie next to node_modules.
    environment.insert(QStringLiteral("NODE_PATH"), _nodeModules);
    process.setProcessEnvironment(environment);
    process.start(_node, QStringList{_script} + arguments);
    // waitForFinished is false both after 60 seconds and when node could not be started. The exit
    // code has a meaning only after a normal exit, so the status is tested before it.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning() << "node failed:" << process.readAllStandardError();
        return QByteArray();
    }
    return process.readAllStandardOutput();
}

void tst_MAVLinkNodePeer::definitionsAgree()
{
    // The peer's bundled definitions may be older or newer than ours: messages whose
    // CRC_EXTRA matches must have the same layout; the others are listed with the reason.
    QStringList differences;
    for (auto it = _nodeMessages.cbegin(); it != _nodeMessages.cend(); ++it) {
        const QJsonObject &theirs = it.value();
        const mavlink_msg_entry_t *entry = mavlink_get_msg_entry(it.key());
        const mavlink_message_info_t *info = mavlink_get_message_info_by_id(it.key());
        // Messages only the peer knows are listed and skipped. This has to come before the first
        // use of info.
        if (!entry) {
            differences << QStringLiteral("%1 (%2): not in our definitions").arg(theirs.value("name").toString()).arg(it.key());
            continue;
        }
        QStringList ourFields;
        for (unsigned int i = 0; i < info->num_fields; ++i) {
            ourFields << QString::fromLatin1(info->fields[i].name);
        }
        QStringList theirFields;
        for (const QJsonValue &field : theirs.value("fields").toArray()) {
            theirFields << field.toObject().value("name").toString();
        }
        // A different CRC_EXTRA is reported and does not fail the test. The id stays out of
        // _agreeing, so the frame tests pass over this message.
        if (entry->crc_extra != theirs.value("crc").toInt()) {
            QStringList onlyOurs;
            QStringList onlyTheirs;
            for (const QString &f : ourFields) {
                if (!theirFields.contains(f)) {
                    onlyOurs << f;
                }
            }
            for (const QString &f : theirFields) {
                if (!ourFields.contains(f)) {
                    onlyTheirs << f;
                }
            }
            // Each arg() call fills the lowest placeholder still open, so the calls must keep the
            // order of the numbers. When both field lists are empty the names match, and the last
            // placeholder says that the difference lies elsewhere.
            differences << QStringLiteral("%1 (%2): CRC_EXTRA ours %3 (%4, length %5) node-mavlink %6 (%7, length %8); "
                                          "fields only ours [%9], only node-mavlink [%10]%11")
                               .arg(theirs.value("name").toString()).arg(it.key()).arg(entry->crc_extra)
                               .arg(QString::fromLatin1(info->name)).arg(entry->max_msg_len)
                               .arg(theirs.value("crc").toInt()).arg(theirs.value("name").toString())
                               .arg(theirs.value("length").toInt()).arg(onlyOurs.join(", ")).arg(onlyTheirs.join(", "))
                               .arg(onlyOurs.isEmpty() && onlyTheirs.isEmpty() ? QStringLiteral(" (types, order or array lengths differ)") : QString());
            continue;
        }
        QCOMPARE(QString::fromLatin1(info->name), theirs.value("name").toString());
        // Same CRC_EXTRA: every field both know sits at the same offset with the same type.
        for (const QJsonValue &value : theirs.value("fields").toArray()) {
            const QJsonObject field = value.toObject();
            const mavlink_field_info_t *ours = mavlink_get_field_info(info, field.value("name").toString().toLatin1().constData());
            // CRC_EXTRA does not cover extensions, so the peer may know one that we lack. A base
            // field missing on our side despite an equal CRC_EXTRA is an error.
            if (!ours) {
                QVERIFY2(field.value("extension").toBool(), qPrintable(theirs.value("name").toString() + " lacks a base field"));
                continue;
            }
            QCOMPARE(int(ours->wire_offset), field.value("offset").toInt());
            QString theirType = field.value("type").toString();
            // The peer writes an array type as "uint8_t[]" and gives the length separately,
            // whereas our table holds the bare type.
            theirType.remove(QStringLiteral("[]"));
            if (theirType == QLatin1String("uint8_t_mavlink_version")) {
                theirType = QStringLiteral("uint8_t");
            }
            QCOMPARE(typeName(ours->type), theirType);
            QCOMPARE(int(ours->array_length), field.value("length").toInt());
            QCOMPARE(bool(ours->flags & MAVLINK_FIELD_FLAG_EXTENSION), field.value("extension").toBool());
        }
        // Different maximum lengths mean that one side has extensions the other lacks. With equal
        // lengths, the field counts must match too.
        if (entry->max_msg_len == theirs.value("length").toInt()) {
            QCOMPARE(ourFields.size(), theirFields.size());
        }
        // Reached only when all checks above have held, because a failing QCOMPARE or QVERIFY2
        // returns from the function.
        _agreeing.insert(it.key());
    }
    qInfo().noquote() << "node-mavlink knows" << _nodeMessages.size() << "messages," << _agreeing.size()
                      << "agree with our definitions; differing:";
    for (const QString &difference : differences) {
        qInfo().noquote() << "  " << difference;
    }
    // A floor for the later tests: if hardly any definitions agreed, they would have almost
    // nothing to check.
    QVERIFY(_agreeing.size() > 300);
}

// Takes the peer's frames through our parser and compares the payload with the values the peer
// says it packed. Fields are read by their offsets in the generated table;
// nodeFramesThroughGeneratedDecode does the same through the generated decoders.
void tst_MAVLinkNodePeer::nodeEncodesStationDecodes()
{
    const QByteArray output = runNode({QStringLiteral("encode"), QStringLiteral("20240613"),
                                       QString::fromLatin1(signingKey.toHex()), QStringLiteral("3")});
    QVERIFY(!output.isEmpty());
    // The tests share these two channel numbers within one process, so each calls freshChannel on
    // both before signing is attached to one of them.
    freshChannel(plainChannel);
    freshChannel(signingChannel);
    SigningChannel signing;
    // The last argument is false in the two tests that only receive and true in the two that build
    // signed frames.
    QVERIFY(signing.init(signingChannel, signingKey, MAVLinkSigning::acceptUnsignedRadioStatus, 0, QStringLiteral("peer"), false));

    int checkedFrames = 0;
    int checkedFields = 0;
    int signedFrames = 0;
    // The script prints one JSON object per line; the newline at the end leaves an empty last
    // piece, which is skipped.
    for (const QByteArray &line : output.split('\n')) {
        if (line.isEmpty()) {
            continue;
        }
        const QJsonObject entry = QJsonDocument::fromJson(line).object();
        const uint32_t msgid = uint32_t(entry.value("msgid").toInt());
        // The parser checks each frame with our CRC_EXTRA, so a frame of a message whose
        // definition differs could not be expected to pass.
        if (!_agreeing.contains(msgid)) {
            continue;
        }
        const QByteArray frame = QByteArray::fromHex(entry.value("frame").toString().toLatin1());
        const bool isSigned = entry.value("signed").toBool();
        // Holds the whole frame in hex, so a failure report is enough to repeat the case.
        const QString where = entry.value("name").toString() + QStringLiteral(" ") + entry.value("frame").toString();

        const ParseResult parsed = parse(isSigned ? signingChannel : plainChannel, frame);
        // Exactly one message must come out of each frame. value(0) gives a default when nothing
        // was rejected, so building the text cannot index an empty list.
        QVERIFY2(parsed.messages.size() == 1,
                 qPrintable(QStringLiteral("not parsed (result %1, signing status %2): ")
                                .arg(parsed.rejectedResults.value(0)).arg(signing.lastStatus()) + where));
        const mavlink_message_t &message = parsed.messages.first();
        QCOMPARE(message.msgid, msgid);
        QCOMPARE(int(message.sysid), entry.value("sysid").toInt());
        QCOMPARE(int(message.compid), entry.value("compid").toInt());
        // The signature is checked twice: through the status the channel recorded while parsing,
        // and directly from the key and the message.
        if (isSigned) {
            QCOMPARE(signing.lastStatus(), uint8_t(MAVLINK_SIGNING_STATUS_OK));
            QVERIFY(MAVLinkSigning::verifySignature(signingKey, message));
            ++signedFrames;
        }
        // Both sides trim trailing zeros the same way: re-serialising gives the same bytes.
        QVERIFY2(frameBytes(message) == frame, qPrintable("bytes differ: " + where));

        const mavlink_message_info_t *info = mavlink_get_message_info_by_id(msgid);
        const QJsonObject fields = entry.value("fields").toObject();
        for (auto it = fields.constBegin(); it != fields.constEnd(); ++it) {
            const mavlink_field_info_t *field = mavlink_get_field_info(info, it.key().toLatin1().constData());
            if (!field) {
                continue;  // an extension field only the peer knows
            }
            const QJsonValue ours = fieldValue(message, *field);
            // The comparison is exact even for floats, as both sides widen the same 32-bit value
            // to a double. For the report, each value is wrapped in an array because a JSON
            // document needs an array or object at its top.
            QVERIFY2(ours == it.value(), qPrintable(QStringLiteral("%1.%2: ours %3, node-mavlink %4")
                .arg(entry.value("name").toString(), it.key(),
                     QString::fromUtf8(QJsonDocument(QJsonArray{ours}).toJson(QJsonDocument::Compact)),
                     QString::fromUtf8(QJsonDocument(QJsonArray{it.value()}).toJson(QJsonDocument::Compact)))));
            ++checkedFields;
        }
        ++checkedFrames;
    }
    qInfo() << "decoded" << checkedFrames << "frames from node-mavlink," << signedFrames << "signed," << checkedFields << "fields";
    // Skipped lines are not counted, so a run in which most frames were passed over fails here.
    QVERIFY(checkedFrames >= 3 * 300);
    QVERIFY(signedFrames >= 300);
}

// Writes random bytes straight into the payload at the table's offsets, with no generated packer
// involved, and leaves it to the peer to split the frames and compare the fields.
void tst_MAVLinkNodePeer::stationEncodesNodeDecodes()
{
    freshChannel(plainChannel);
    freshChannel(signingChannel);
    SigningChannel signing;
    QVERIFY(signing.init(signingChannel, signingKey, MAVLinkSigning::acceptUnsignedRadioStatus, 0, QStringLiteral("peer"), true));

    // The directory is deleted when it goes out of scope, which is after the script has read the
    // file.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("frames.jsonl")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A fixed seed gives the same sequence on each run, so a failure can be reproduced.
    QRandomGenerator random(613);
    // The iteration order of a QSet can change from run to run. Without the sort, the seeded
    // values would fall on different messages each time.
    QList<uint32_t> ids(_agreeing.cbegin(), _agreeing.cend());
    std::sort(ids.begin(), ids.end());
    int frames = 0;
    for (const uint32_t msgid : ids) {
        const mavlink_msg_entry_t *entry = mavlink_get_msg_entry(msgid);
        const mavlink_message_info_t *info = mavlink_get_message_info_by_id(msgid);
        for (int i = 0; i < 3; ++i, ++frames) {
            mavlink_message_t message;
            std::memset(&message, 0, sizeof(message));
            QJsonObject fields;
            for (unsigned int f = 0; f < info->num_fields; ++f) {
                fields.insert(QString::fromLatin1(info->fields[f].name), writeRandomField(message, info->fields[f], random));
            }
            // Must be set before finalising, which writes the id into the header and includes it
            // in the checksum.
            message.msgid = msgid;
            // With three frames per message, frames is 3k + i, so the signed one is the second
            // frame of every message.
            const bool isSigned = frames % 3 == 1;
            // Read only after the random fields are in place, since the target is one of them. The
            // cast matters where char is signed: a target of 200 would otherwise widen to
            // 4294967240.
            const uint32_t target = (entry->flags & MAV_MSG_ENTRY_FLAG_HAVE_TARGET_SYSTEM)
                                        ? uint8_t(_MAV_PAYLOAD(&message)[entry->target_system_ofs]) : 0;
            const uint16_t length = mavlink_finalize_message_chan(&message, uint32_t(random.bounded(1, 255)),
                                                                  uint8_t(random.bounded(256)),
                                                                  isSigned ? signingChannel : plainChannel,
                                                                  entry->min_msg_len, entry->max_msg_len,
                                                                  entry->crc_extra, target);
            const QByteArray bytes = frameBytes(message);
            // The returned length must match the serialised frame, trimmed zeros and signature
            // included.
            QCOMPARE(bytes.size(), int(length));
            const QJsonObject line{{"msgid", int(msgid)}, {"signed", isSigned}, {"frame", QString::fromLatin1(bytes.toHex())},
                                   {"fields", fields}};
            file.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
        }
    }
    // Closing flushes the buffered lines; the script would otherwise see a file cut short.
    file.close();

    const QJsonObject summary = QJsonDocument::fromJson(runNode({QStringLiteral("decode"),
                                                                 QString::fromLatin1(signingKey.toHex()), file.fileName()})).object();
    // Printed before the comparisons, because the first one that fails leaves the function.
    for (const QJsonValue &failure : summary.value("failures").toArray()) {
        qWarning().noquote() << failure.toString();
    }
    // The default of -1 keeps a failed run apart from a good one: with no summary, a default of 0
    // would look like no failures.
    QCOMPARE(summary.value("failureCount").toInt(-1), 0);
    // Every line written must have been checked, so a frame the script passed over shows up as
    // well.
    QCOMPARE(summary.value("checked").toInt(), frames);
    QVERIFY(summary.value("signedChecked").toInt() >= frames / 3);
    qInfo() << "node-mavlink decoded" << frames << "frames from us," << summary.value("signedChecked").toInt() << "signed";
}

void tst_MAVLinkNodePeer::nodeFramesThroughGeneratedDecode()
{
    // Frames packed by node-mavlink, decoded through each message's own generated decoder.
    const QByteArray output = runNode({QStringLiteral("encode"), QStringLiteral("991"),
                                       QString::fromLatin1(signingKey.toHex()), QStringLiteral("3")});
    QVERIFY(!output.isEmpty());
    freshChannel(plainChannel);
    freshChannel(signingChannel);
    SigningChannel signing;
    QVERIFY(signing.init(signingChannel, signingKey, MAVLinkSigning::acceptUnsignedRadioStatus, 0, QStringLiteral("peer"), false));

    QSet<uint32_t> messagesSeen;
    int checkedFields = 0;
    for (const QByteArray &line : output.split('\n')) {
        if (line.isEmpty()) {
            continue;
        }
        const QJsonObject entry = QJsonDocument::fromJson(line).object();
        const uint32_t msgid = uint32_t(entry.value("msgid").toInt());
        if (!_agreeing.contains(msgid)) {
            continue;
        }
        const QByteArray frame = QByteArray::fromHex(entry.value("frame").toString().toLatin1());
        const ParseResult parsed = parse(entry.value("signed").toBool() ? signingChannel : plainChannel, frame);
        QVERIFY2(parsed.messages.size() == 1, qPrintable(entry.value("name").toString()));
        // Looks up the generated functions by id; an agreeing message without an entry is a
        // failure, not a skip.
        const MAVLinkCodecDispatch::Entry *codec = MAVLinkCodecDispatch::find(msgid);
        QVERIFY2(codec, qPrintable(entry.value("name").toString()));
        // The decoder returns the fields in the same JSON form the peer uses, so the values can be
        // compared as they are.
        const QJsonObject ours = codec->decode(parsed.messages.first());
        const QJsonObject theirs = entry.value("fields").toObject();
        for (auto it = theirs.constBegin(); it != theirs.constEnd(); ++it) {
            if (!ours.contains(it.key())) {
                continue;  // an extension field only the peer knows
            }
            QVERIFY2(ours.value(it.key()) == it.value(),
                     qPrintable(QStringLiteral("%1.%2: decoded %3, node-mavlink packed %4")
                                    .arg(entry.value("name").toString(), it.key(),
                                         QString::fromUtf8(QJsonDocument(QJsonArray{ours.value(it.key())}).toJson(QJsonDocument::Compact)),
                                         QString::fromUtf8(QJsonDocument(QJsonArray{it.value()}).toJson(QJsonDocument::Compact)))));
            ++checkedFields;
        }
        messagesSeen.insert(msgid);
    }
    qInfo() << "decoded" << messagesSeen.size() << "messages through their generated decoders," << checkedFields << "fields";
    // A set counts each id once however many frames it had, so equality means that every agreeing
    // message went through its decoder.
    QCOMPARE(messagesSeen.size(), _agreeing.size());
}

void tst_MAVLinkNodePeer::generatedPackAndEncodeDecodeInNode()
{
    // Frames built by each message's generated pack_chan and encode_chan, from random field
    // values, checked field by field by node-mavlink.
    freshChannel(plainChannel);
    freshChannel(signingChannel);
    SigningChannel signing;
    QVERIFY(signing.init(signingChannel, signingKey, MAVLinkSigning::acceptUnsignedRadioStatus, 0, QStringLiteral("peer"), true));

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("generated.jsonl")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QRandomGenerator random(1613);
    QList<uint32_t> ids(_agreeing.cbegin(), _agreeing.cend());
    std::sort(ids.begin(), ids.end());
    int frames = 0;
    for (const uint32_t msgid : ids) {
        const mavlink_message_info_t *info = mavlink_get_message_info_by_id(msgid);
        const MAVLinkCodecDispatch::Entry *codec = MAVLinkCodecDispatch::find(msgid);
        QVERIFY2(codec, info->name);
        for (int i = 0; i < 4; ++i, ++frames) {
            QJsonObject fields;
            for (unsigned int f = 0; f < info->num_fields; ++f) {
                // The value is drawn as JSON first and the generated function does the packing,
                // unlike in stationEncodesNodeDecodes, where the test writes the payload itself.
                fields.insert(QString::fromLatin1(info->fields[f].name), randomJsonField(info->fields[f], random));
            }
            // The packer sets the protocol version itself.
            if (fields.contains(QStringLiteral("mavlink_version"))) {
                fields.insert(QStringLiteral("mavlink_version"), MAVLINK_VERSION);
            }
            // Four frames per message against a step of three moves the signed frame along: the
            // third of the first message, the second of the next, the first and fourth of the one
            // after. Both pack and encode therefore produce signed frames.
            const bool isSigned = frames % 3 == 2;
            const bool viaPack = i % 2 == 0;
            mavlink_message_t message;
            std::memset(&message, 0, sizeof(message));
            // Both functions take the same arguments, so one call serves for either. Frames 0 and
            // 2 of each message go through pack, 1 and 3 through encode.
            const uint16_t length = (viaPack ? codec->pack : codec->encode)(fields, uint32_t(random.bounded(1, 255)),
                                                                            uint8_t(random.bounded(256)),
                                                                            isSigned ? signingChannel : plainChannel, &message);
            const QByteArray bytes = frameBytes(message);
            QCOMPARE(bytes.size(), int(length));
            // The id is not set by the test here; it has to come from the generated function.
            QCOMPARE(message.msgid, msgid);
            const QJsonObject line{{"msgid", int(msgid)}, {"signed", isSigned}, {"frame", QString::fromLatin1(bytes.toHex())},
                                   {"fields", fields}};
            file.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
        }
    }
    file.close();

    const QJsonObject summary = QJsonDocument::fromJson(runNode({QStringLiteral("decode"),
                                                                 QString::fromLatin1(signingKey.toHex()), file.fileName()})).object();
    for (const QJsonValue &failure : summary.value("failures").toArray()) {
        qWarning().noquote() << failure.toString();
    }
    QCOMPARE(summary.value("failureCount").toInt(-1), 0);
    QCOMPARE(summary.value("checked").toInt(), frames);
    qInfo() << "node-mavlink decoded" << frames << "frames built by the generated pack and encode functions";
}

void tst_MAVLinkNodePeer::definitionsFromXmlForTheRest()
{
    // Every message of the XML, those node-mavlink does not know included: CRC_EXTRA, lengths,
    // field order and offsets as computed here from the XML match our generated tables.
    const QString xmlPath = qEnvironmentVariable("MOX_TEST_SOURCE_DIR") + QStringLiteral("/third_party/mavlink/message_definitions/all.xml");
    QMap<uint32_t, XmlMessage> xmlMessages;
    QSet<QString> seen;
    QString error;
    QVERIFY2(loadXml(xmlPath, seen, xmlMessages, error), qPrintable(error));
    size_t ourCount = 0;
    (void) mavlink_get_message_infos(&ourCount);
    // Equal counts, together with every XML id being found in the loop below, mean that our table
    // has no message the XML lacks.
    QCOMPARE(size_t(xmlMessages.size()), ourCount);

    int unknownToNode = 0;
    for (auto it = xmlMessages.cbegin(); it != xmlMessages.cend(); ++it) {
        const XmlMessage &xml = it.value();
        const mavlink_msg_entry_t *entry = mavlink_get_msg_entry(it.key());
        const mavlink_message_info_t *info = mavlink_get_message_info_by_id(it.key());
        // Checked before either pointer is used.
        QVERIFY2(entry && info, qPrintable(xml.name));
        QCOMPARE(QString::fromLatin1(info->name), xml.name);
        QVERIFY2(entry->crc_extra == crcExtra(xml), qPrintable(QStringLiteral("%1: CRC_EXTRA ours %2, from the XML %3")
                                                               .arg(xml.name).arg(entry->crc_extra).arg(crcExtra(xml))));
        const QList<XmlField> wire = wireOrder(xml);
        QCOMPARE(int(info->num_fields), int(wire.size()));
        // Running sum of the field sizes. Each field must start exactly where the one before it
        // ended, as the payload has no padding.
        int offset = 0;
        int minLength = 0;
        for (int i = 0; i < wire.size(); ++i) {
            const XmlField &field = wire.at(i);
            // One index serves both lists, so the generated table must itself be in wire order.
            // The name is compared first because it gives the clearest report when the order is
            // off.
            QVERIFY2(QString::fromLatin1(info->fields[i].name) == field.name,
                     qPrintable(QStringLiteral("%1: field %2 is %3, the XML order gives %4").arg(xml.name).arg(i)
                                    .arg(QString::fromLatin1(info->fields[i].name), field.name)));
            QCOMPARE(int(info->fields[i].wire_offset), offset);
            QCOMPARE(typeName(info->fields[i].type), field.type);
            QCOMPARE(int(info->fields[i].array_length), field.arrayLength);
            // A scalar has length 0 but still takes one element: a uint32_t adds 4 and a
            // uint16_t[4] adds 2 * 4 = 8.
            const int size = xmlTypeSize(field.type) * qMax(1, field.arrayLength);
            offset += size;
            // Extensions count towards the maximum length only. As they come last, the minimum
            // length is also the offset at which the first of them starts.
            minLength += field.extension ? 0 : size;
        }
        QCOMPARE(int(entry->max_msg_len), offset);
        QCOMPARE(int(entry->min_msg_len), minLength);
        unknownToNode += _nodeMessages.contains(it.key()) ? 0 : 1;
    }
    qInfo() << "checked" << xmlMessages.size() << "messages against the XML," << unknownToNode << "of them unknown to node-mavlink";
}

// Runs with a core application and no window system, so the test also works on a machine without a
// display.
QTEST_GUILESS_MAIN(tst_MAVLinkNodePeer)
#include "tst_MAVLinkNodePeer.moc"
