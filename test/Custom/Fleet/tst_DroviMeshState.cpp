#include <QtCore/QXmlStreamReader>
#include <QtTest/QTest>

#include "Fleet/DroviMeshState.h"

// The mesh radio's state document: every acceptance rule and every refusal, each with its exact
// message, on small hand-written documents, plus hostile bodies (entity declarations, oversized
// bodies, too many records, malformed XML).
namespace MeshStateTest {

const QString kDeclaration = QStringLiteral("Mesh state is empty, too large, or contains an unsupported XML declaration");
const QString kNotState = QStringLiteral("The node did not return Mesh state. Check its address and firmware");
const QString kInvalidXml = QStringLiteral("Invalid Mesh state XML");
const QString kNotMesh = QStringLiteral("The selected node is not in Mesh mode");
const QString kBadSource = QStringLiteral("Invalid source Mesh identity; node IDs must be 1\u201316");
const QString kConflict = QStringLiteral("Conflicting Mesh node identities");
const QString kDuplicateMac = QStringLiteral("Duplicate Mesh node MAC addresses");
const QString kDuplicateLink = QStringLiteral("Duplicate directed Mesh links");

QByteArray mac(int n)
{
    return QByteArray("02:00:00:00:00:") + QByteArray::number(n, 16).rightJustified(2, '0');
}

QByteArray ip(int n)
{
    return "10.10.10." + QByteArray::number(n + 20);
}

QByteArray field(const char *name, const QByteArray &value)
{
    return QByteArray("<") + name + '>' + value + "</" + name + '>';
}

/// A node record; pass an empty age to leave the field out.
QByteArray node(int index, const QByteArray &nodeMac, const QByteArray &age = "0", const QByteArray &extra = {},
                const QByteArray &online = "1", const QByteArray &verified = "1", const QByteArray &address = {})
{
    QByteArray out = "<node>" + field("index", QByteArray::number(index)) + field("ip", address.isEmpty() ? ip(index) : address)
                     + field("mac", nodeMac);
    if (!online.isNull()) {
        out += field("online", online);
    }
    if (!verified.isNull()) {
        out += field("ip_verified", verified);
    }
    if (!age.isNull()) {
        out += field("age_seconds", age);
    }
    return out + extra + "</node>";
}

QByteArray aged(int index, const QByteArray &age)
{
    return node(index, mac(index), age);
}

QByteArray node(int index)
{
    return aged(index, "0");
}

QByteArray edge(int from, int to, const QByteArray &snr = "30", const QByteArray &age = "0",
                const QByteArray &fromMac = {}, const QByteArray &toMac = {})
{
    return "<edge>" + field("from_node", QByteArray::number(from)) + field("to_node", QByteArray::number(to))
           + field("from_mac", fromMac.isEmpty() ? mac(from) : fromMac) + field("to_mac", toMac.isEmpty() ? mac(to) : toMac)
           + field("snr", snr) + field("age_seconds", age) + "</edge>";
}

QByteArray header(const QByteArray &mode = "MESH", const QByteArray &ownId = "1", const QByteArray &ownIp = "10.10.10.21",
                  const QByteArray &ownMac = "02:00:00:00:00:01")
{
    return field("mode", mode) + field("own_node_id", ownId) + field("own_ip", ownIp) + field("own_mac", ownMac);
}

/// A document of source node 1 with the given node and edge records; a null `edges` leaves the
/// topology element out.
QByteArray document(const QByteArray &nodes, const QByteArray &edges = QByteArray(""), const QByteArray &head = header())
{
    QByteArray out = "<state>" + head + "<nodes>" + nodes + "</nodes>";
    if (!edges.isNull()) {
        out += "<topology>" + edges + "</topology>";
    }
    return out + "</state>";
}

QByteArray repeated(const QByteArray &part, int count)
{
    QByteArray out;
    for (int i = 0; i < count; ++i) {
        out += part;
    }
    return out;
}

/// "own=1 topo=1 nodes=1@0,2@1000 links=2>3:40@0": the parts of an accepted state a case checks.
QString summary(const DroviMeshState &state)
{
    QStringList nodes;
    for (const DroviMeshNode &n : state.nodes) {
        nodes << QStringLiteral("%1@%2").arg(n.nodeId).arg(n.ageMs);
    }
    QStringList links;
    for (const DroviMeshLink &l : state.links) {
        links << QStringLiteral("%1>%2:%3@%4").arg(l.fromNode).arg(l.toNode).arg(l.snr).arg(l.ageMs);
    }
    return QStringLiteral("own=%1 topo=%2 nodes=%3 links=%4")
        .arg(state.ownNodeId)
        .arg(int(state.topologyReported))
        .arg(nodes.join(QLatin1Char(',')), links.join(QLatin1Char(',')));
}


class DroviMeshStateTest : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void acceptedStateKeepsAddressesAndMacs();
    void failureLeavesEmptyState();
    void validMeshIdentity_data();
    void validMeshIdentity();
    void meshIntField_data();
    void meshIntField();
    void readMeshFieldsTrimsAndRefusesRepeats();
};

void DroviMeshStateTest::parse_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected");  // an error message, or the summary of the accepted state

    const QByteArray three = node(2) + node(3);
    const QByteArray big = document(three, edge(1, 2) + edge(2, 3));

    // Source identity and mode
    QTest::newRow("three nodes, two links") << big << "own=1 topo=1 nodes=1@0,2@0,3@0 links=1>2:30@0,2>3:30@0";
    QTest::newRow("no topology element") << document(three, QByteArray()) << "own=1 topo=0 nodes=1@0,2@0,3@0 links=";
    QTest::newRow("empty topology element") << document(three, "") << "own=1 topo=1 nodes=1@0,2@0,3@0 links=";
    QTest::newRow("mode lower case with spaces") << document({}, "", header("  mesh \n")) << "own=1 topo=1 nodes=1@0 links=";
    QTest::newRow("mode other") << document({}, "", header("AP")) << kNotMesh;
    QTest::newRow("mode MESH2") << document({}, "", header("MESH2")) << kNotMesh;
    QTest::newRow("mode missing") << QByteArray("<state>" + field("own_node_id", "1") + "</state>") << kNotMesh;
    QTest::newRow("own mac upper case") << document({}, "", header("MESH", "1", "10.10.10.21", " 02:AB:00:00:00:01 "))
                                        << "own=1 topo=1 nodes=1@0 links=";
    QTest::newRow("own mac group address") << document({}, "", header("MESH", "1", "10.10.10.21", "03:00:00:00:00:01")) << kBadSource;
    QTest::newRow("own mac all zeros") << document({}, "", header("MESH", "1", "10.10.10.21", "00:00:00:00:00:00")) << kBadSource;
    QTest::newRow("own mac dashes") << document({}, "", header("MESH", "1", "10.10.10.21", "02-00-00-00-00-01")) << kBadSource;
    QTest::newRow("own ip leading zero") << document({}, "", header("MESH", "1", "10.10.10.021")) << kBadSource;
    QTest::newRow("own ip other network") << document({}, "", header("MESH", "1", "192.168.1.21")) << kBadSource;
    QTest::newRow("own ip of another node") << document({}, "", header("MESH", "1", "10.10.10.22")) << kBadSource;
    QTest::newRow("own id 0") << document({}, "", header("MESH", "0", "10.10.10.20")) << kBadSource;
    QTest::newRow("own id 17") << document({}, "", header("MESH", "17", "10.10.10.37")) << kBadSource;
    QTest::newRow("own id not a number") << document({}, "", header("MESH", "1x")) << kBadSource;
    QTest::newRow("own id 16") << document({}, "", header("MESH", " 16 ", "10.10.10.36")) << "own=16 topo=1 nodes=16@0 links=";

    // Node records that are only unusable
    QTest::newRow("node age 6") << document(aged(2, "6")) << "own=1 topo=1 nodes=1@0 links=";
    QTest::newRow("node age 5") << document(aged(2, "5")) << "own=1 topo=1 nodes=1@0,2@5000 links=";
    QTest::newRow("node age empty") << document(aged(2, "")) << "own=1 topo=1 nodes=1@0 links=";
    QTest::newRow("node age missing") << document(node(2, mac(2), QByteArray())) << "own=1 topo=1 nodes=1@0 links=";
    QTest::newRow("node age negative") << document(aged(2, "-1")) << "own=1 topo=1 nodes=1@0 links=";
    QTest::newRow("node age hex") << document(aged(2, "0x1")) << "own=1 topo=1 nodes=1@0 links=";
    QTest::newRow("node offline") << document(node(2, mac(2), "0", {}, "0")) << "own=1 topo=1 nodes=1@0 links=";
    QTest::newRow("node not verified") << document(node(2, mac(2), "0", {}, "1", "0")) << "own=1 topo=1 nodes=1@0 links=";
    QTest::newRow("node without ip_verified") << document(node(2, mac(2), "0", {}, "1", QByteArray())) << "own=1 topo=1 nodes=1@0 links=";
    QTest::newRow("node wrong address") << document(node(2, mac(2), "0", {}, "1", "1", "10.10.10.23")) << "own=1 topo=1 nodes=1@0 links=";
    QTest::newRow("node group mac") << document(node(2, "01:00:00:00:00:02")) << "own=1 topo=1 nodes=1@0 links=";
    QTest::newRow("node index 17") << document(node(17, mac(17))) << "own=1 topo=1 nodes=1@0 links=";
    QTest::newRow("node mac upper case") << document(node(2, "02:00:00:00:00:AB")) << "own=1 topo=1 nodes=1@0,2@0 links=";
    QTest::newRow("node attributes and unknown fields ignored")
        << QByteArray("<state a=\"b\">" + header() + "<nodes x=\"1\"><node id=\"9\">" + field("index", "2") + field("ip", ip(2))
                      + field("mac", mac(2)) + field("online", "1") + field("ip_verified", "1") + field("age_seconds", " 2 ")
                      + field("vendor", "x") + "</node><other><node>" + field("index", "3") + "</node></other></nodes></state>")
        << "own=1 topo=0 nodes=1@0,2@2000 links=";

    // Node identities
    QTest::newRow("source node reported again") << document(aged(1, "3")) << "own=1 topo=1 nodes=1@0 links=";
    QTest::newRow("source node with another mac") << document(node(1, mac(9))) << kConflict;
    QTest::newRow("offline source node with another mac") << document(node(1, mac(9), "0", {}, "0")) << "own=1 topo=1 nodes=1@0 links=";
    QTest::newRow("node 3 twice, later age wins") << document(aged(3, "1") + aged(3, "4")) << "own=1 topo=1 nodes=1@0,3@4000 links=";
    QTest::newRow("node 3 twice, another mac") << document(node(3) + node(3, mac(4))) << kConflict;
    QTest::newRow("nodes 2 and 5 with one mac") << document(node(2, mac(7)) + node(5, mac(7))) << kDuplicateMac;
    QTest::newRow("node with the source's mac") << document(node(4, mac(1))) << kDuplicateMac;

    // Edge records
    QTest::newRow("edge to itself") << document(three, edge(2, 2)) << "own=1 topo=1 nodes=1@0,2@0,3@0 links=";
    QTest::newRow("edge to unreported node") << document(three, edge(2, 4)) << "own=1 topo=1 nodes=1@0,2@0,3@0 links=";
    QTest::newRow("edge mac mismatch") << document(three, edge(2, 3, "30", "0", mac(2), mac(4))) << "own=1 topo=1 nodes=1@0,2@0,3@0 links=";
    QTest::newRow("edge mac upper case") << document(three, edge(2, 3, "30", "0", "02:00:00:00:00:02", "02:00:00:00:00:03"))
                                         << "own=1 topo=1 nodes=1@0,2@0,3@0 links=2>3:30@0";
    QTest::newRow("edge age 6") << document(three, edge(2, 3, "30", "6")) << "own=1 topo=1 nodes=1@0,2@0,3@0 links=";
    QTest::newRow("edge age missing") << document(three, edge(2, 3, "30", "")) << "own=1 topo=1 nodes=1@0,2@0,3@0 links=";
    QTest::newRow("both directions") << document(three, edge(2, 3, "40", "1") + edge(3, 2, "12", "5"))
                                     << "own=1 topo=1 nodes=1@0,2@0,3@0 links=2>3:40@1000,3>2:12@5000";
    QTest::newRow("one direction twice") << document(three, edge(2, 3) + edge(2, 3)) << kDuplicateLink;
    QTest::newRow("twice, first one stale") << document(three, edge(2, 3, "10", "6") + edge(2, 3, "20"))
                                            << "own=1 topo=1 nodes=1@0,2@0,3@0 links=2>3:20@0";
    QTest::newRow("twice, first one with a wrong mac") << document(three, edge(2, 3, "10", "0", mac(5)) + edge(2, 3, "20"))
                                                       << "own=1 topo=1 nodes=1@0,2@0,3@0 links=2>3:20@0";
    QTest::newRow("snr range") << document(three, edge(1, 2, "0") + edge(2, 1, "80") + edge(1, 3, "81") + edge(3, 1, "-3")
                                                    + edge(2, 3, "loud") + edge(3, 2, ""))
                               << "own=1 topo=1 nodes=1@0,2@0,3@0 links=1>2:0@0,2>1:80@0,1>3:-1@0,3>1:-1@0,2>3:-1@0,3>2:-1@0";
    QTest::newRow("edge to offline node") << document(node(2) + node(3, mac(3), "0", {}, "0"), edge(2, 3))
                                          << "own=1 topo=1 nodes=1@0,2@0 links=";

    // Record limits: counted as read, used or not
    QTest::newRow("64 node elements") << document(repeated(node(2, mac(2), "0", {}, "0"), 64)) << "own=1 topo=1 nodes=1@0 links=";
    QTest::newRow("65 node elements") << document(repeated(node(2, mac(2), "0", {}, "0"), 65)) << kInvalidXml;
    QTest::newRow("240 edge elements") << document(three, repeated(edge(2, 2), 240)) << "own=1 topo=1 nodes=1@0,2@0,3@0 links=";
    QTest::newRow("241 edge elements") << document(three, repeated(edge(2, 2), 241)) << kInvalidXml;
    QTest::newRow("other elements in nodes do not count")
        << document(repeated("<extra/>", 100) + node(2)) << "own=1 topo=1 nodes=1@0,2@0 links=";

    // Hostile and malformed bodies
    QTest::newRow("empty body") << QByteArray() << kDeclaration;
    QTest::newRow("entity in a comment") << QByteArray("<!-- <!ENTITY x 'y'> -->" + big) << kDeclaration;
    QTest::newRow("doctype") << QByteArray("<!DOCTYPE state>" + big) << kDeclaration;
    QTest::newRow("entity expansion")
        << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE state [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
                      "<state><mode>&b;</mode></state>")
        << kDeclaration;
    QTest::newRow("entity text in an element") << document(node(2, mac(2), "0", field("note", "<![CDATA[<!ENTITY]]>"))) << kDeclaration;
    QTest::newRow("lower-case doctype text is only text")
        << document(node(2, mac(2), "0", field("note", "&lt;!doctype"))) << "own=1 topo=1 nodes=1@0,2@0 links=";
    QTest::newRow("131072 bytes") << QByteArray(big + QByteArray(131072 - big.size(), ' ')) << "own=1 topo=1 nodes=1@0,2@0,3@0 links=1>2:30@0,2>3:30@0";
    QTest::newRow("131073 bytes") << QByteArray(big + QByteArray(131073 - big.size(), ' ')) << kDeclaration;
    QTest::newRow("xml declaration first") << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + big)
                                           << "own=1 topo=1 nodes=1@0,2@0,3@0 links=1>2:30@0,2>3:30@0";
    QTest::newRow("only text") << QByteArray("Not found") << kNotState;
    QTest::newRow("html page") << QByteArray("<html><body>login</body></html>") << kNotState;
    QTest::newRow("state not first") << QByteArray("<status>" + header() + "</status>") << kNotState;
    QTest::newRow("State in capitals") << QByteArray("<State>" + header() + "</State>") << kNotState;
    QTest::newRow("unclosed root") << QByteArray("<state>" + header()) << kInvalidXml;
    QTest::newRow("mismatched tags") << QByteArray("<state>" + header() + "<nodes></node></state>") << kInvalidXml;
    QTest::newRow("mode twice") << QByteArray("<state>" + header() + field("mode", "MESH") + "</state>") << kInvalidXml;
    QTest::newRow("nodes twice") << QByteArray("<state>" + header() + "<nodes/><nodes/></state>") << kInvalidXml;
    QTest::newRow("unknown field twice") << QByteArray("<state>" + header() + "<x>1</x><x>2</x></state>") << kInvalidXml;
    QTest::newRow("field twice in a node") << document(node(2, mac(2), "0", field("mac", mac(2)))) << kInvalidXml;
    QTest::newRow("field twice in an offline node") << document(node(2, mac(2), "0", field("vendor", "a") + field("vendor", "b"), "0"))
                                                    << kInvalidXml;
    QTest::newRow("field twice in an edge") << document(three, "<edge>" + field("snr", "1") + field("snr", "2") + "</edge>")
                                            << kInvalidXml;
    QTest::newRow("text element with a child") << QByteArray("<state><mode>ME<b>SH</b></mode></state>") << kInvalidXml;
    QTest::newRow("unknown state field with a child") << QByteArray("<state>" + header() + "<x><y/></x></state>") << kInvalidXml;
    QTest::newRow("field with a child") << document(node(2, mac(2), "0", "<vendor><y/></vendor>")) << kInvalidXml;
    QTest::newRow("second root") << QByteArray(big + "<state/>") << kInvalidXml;
    QTest::newRow("text after root") << QByteArray(big + "trailing") << kInvalidXml;
    QTest::newRow("undefined entity") << QByteArray("<state><mode>&x;</mode></state>") << kInvalidXml;
}

void DroviMeshStateTest::parse()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);

    DroviMeshState state;
    state.ownNodeId = 9;
    QString error = QStringLiteral("stale");
    const bool accepted = parseMeshState(body, state, error);
    if (expected.startsWith(QLatin1String("own="))) {
        QVERIFY2(accepted, qPrintable(error));
        QVERIFY(error.isEmpty());
        QCOMPARE(summary(state), expected);
    } else {
        QVERIFY(!accepted);
        QCOMPARE(error, expected);
    }
}

void DroviMeshStateTest::acceptedStateKeepsAddressesAndMacs()
{
    DroviMeshState state;
    QString error;
    QVERIFY(parseMeshState(document(node(5, "02:AA:BB:CC:DD:EE") + node(2), edge(5, 2, "55", "3", "02:aa:bb:cc:dd:ee")), state, error));
    QCOMPARE(state.nodes.size(), 3);
    QCOMPARE(state.nodes.at(0), (DroviMeshNode{1, QStringLiteral("10.10.10.21"), QStringLiteral("02:00:00:00:00:01"), 0}));
    QCOMPARE(state.nodes.at(1), (DroviMeshNode{2, QStringLiteral("10.10.10.22"), QStringLiteral("02:00:00:00:00:02"), 0}));
    QCOMPARE(state.nodes.at(2), (DroviMeshNode{5, QStringLiteral("10.10.10.25"), QStringLiteral("02:aa:bb:cc:dd:ee"), 0}));
    QCOMPARE(state.links, (QList<DroviMeshLink>{{5, 2, 55, 3000}}));
    QCOMPARE(meshNodeAddress(1), QStringLiteral("10.10.10.21"));
    QCOMPARE(meshNodeAddress(16), QStringLiteral("10.10.10.36"));
}

void DroviMeshStateTest::failureLeavesEmptyState()
{
    // A refusal after the source node and the records were read leaves nothing half-filled.
    DroviMeshState state;
    QString error;
    QVERIFY(!parseMeshState(document(node(2) + node(3), edge(2, 3) + edge(2, 3)), state, error));
    QCOMPARE(error, kDuplicateLink);
    QCOMPARE(state, DroviMeshState());

    QVERIFY(parseMeshState(document({}), state, error));
    QVERIFY(error.isEmpty());
}

void DroviMeshStateTest::validMeshIdentity_data()
{
    QTest::addColumn<int>("nodeId");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("mac");
    QTest::addColumn<bool>("valid");

    QTest::newRow("node 1") << 1 << "10.10.10.21" << "02:00:00:00:00:01" << true;
    QTest::newRow("node 16") << 16 << "10.10.10.36" << "fe:ff:ff:ff:ff:ff" << true;
    QTest::newRow("node 0") << 0 << "10.10.10.20" << "02:00:00:00:00:01" << false;
    QTest::newRow("node 17") << 17 << "10.10.10.37" << "02:00:00:00:00:01" << false;
    QTest::newRow("address with spaces") << 1 << " 10.10.10.21" << "02:00:00:00:00:01" << false;
    QTest::newRow("address of node 2") << 1 << "10.10.10.22" << "02:00:00:00:00:01" << false;
    QTest::newRow("upper-case mac") << 1 << "10.10.10.21" << "0A:00:00:00:00:01" << false;
    QTest::newRow("short mac") << 1 << "10.10.10.21" << "02:00:00:00:00" << false;
    QTest::newRow("mac with a trailing group") << 1 << "10.10.10.21" << "02:00:00:00:00:01:02" << false;
    QTest::newRow("group mac") << 1 << "10.10.10.21" << "ff:ff:ff:ff:ff:ff" << false;
    QTest::newRow("zero mac") << 1 << "10.10.10.21" << "00:00:00:00:00:00" << false;
    QTest::newRow("mac with a line feed") << 1 << "10.10.10.21" << "02:00:00:00:00:01\n" << false;
}

void DroviMeshStateTest::validMeshIdentity()
{
    QFETCH(int, nodeId);
    QFETCH(QString, ip);
    QFETCH(QString, mac);
    QFETCH(bool, valid);
    QCOMPARE(::validMeshIdentity(nodeId, ip, mac), valid);
}

void DroviMeshStateTest::meshIntField_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");

    QTest::newRow("plain") << "12" << 12;
    QTest::newRow("white space") << " \t7\n" << 7;
    QTest::newRow("negative") << "-3" << -3;
    QTest::newRow("fraction") << "1.5" << -1;
    QTest::newRow("hex") << "0x10" << -1;
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("too large") << "99999999999" << -1;
}

void DroviMeshStateTest::meshIntField()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    const QHash<QString, QString> fields{{QStringLiteral("n"), text}};
    QCOMPARE(::meshIntField(fields, QStringLiteral("n")), value);
    QCOMPARE(::meshIntField(fields, QStringLiteral("missing")), -1);
}

void DroviMeshStateTest::readMeshFieldsTrimsAndRefusesRepeats()
{
    QXmlStreamReader reader(QByteArray("<r><a> x </a><b/><c>\n7\n</c></r>"));
    QVERIFY(reader.readNextStartElement());
    const QHash<QString, QString> fields = readMeshFields(reader);
    QVERIFY(!reader.hasError());
    QCOMPARE(fields, (QHash<QString, QString>{{QStringLiteral("a"), QStringLiteral("x")}, {QStringLiteral("b"), QString()},
                                               {QStringLiteral("c"), QStringLiteral("7")}}));

    QXmlStreamReader repeated(QByteArray("<r><a>1</a><a>2</a></r>"));
    QVERIFY(repeated.readNextStartElement());
    (void) readMeshFields(repeated);
    QVERIFY(repeated.hasError());
    QCOMPARE(repeated.errorString(), QStringLiteral("Duplicate field"));
}

} // namespace MeshStateTest

QTEST_GUILESS_MAIN(MeshStateTest::DroviMeshStateTest)
#include "tst_DroviMeshState.moc"
