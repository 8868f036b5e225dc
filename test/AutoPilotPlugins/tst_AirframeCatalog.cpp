// The PX4 airframe catalogue: the built-in file's groups, categories, pictures and presentation
// order; a cached copy that is read whole is used; a damaged, version-0, unversioned or
// out-of-place cached copy falls back to the built-in one with a warning (never a half-filled
// catalogue); a second load does not read again.

#include "AirframeCatalog.h"
#include "PX4AirframeLoader.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

namespace {

const QString catalogueBuiltIn = QString::fromLatin1(PX4AirframeLoader::builtInFile);

// Calls with the same directory give the same path, and Truncate drops what was there, so a second
// call replaces the cached copy in place; loadsOnce relies on that. An empty path comes back when
// the file cannot be opened. The QFile destructor closes the file before the caller uses the path.
QString writeCatalogue(const QTemporaryDir &dir, const QByteArray &content)
{
    const QString path = dir.filePath(QStringLiteral("PX4AirframeFactMetaData.xml"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return QString();
    }
    file.write(content);
    return path;
}

// The version element is a parameter of its own so that a row can pass another number, a word or
// nothing at all around a body that is otherwise good.
QByteArray wrapCatalogue(const QByteArray &body, const QByteArray &version = "<version>1</version>")
{
    return "<?xml version=\"1.0\"?>\n<airframes>" + version + body + "</airframes>\n";
}

// The first group is plain and complete, and its id 4242 serves as a marker for content that came
// from a cached copy. The second holds what the reader has to tolerate: no class, the id 12ab, an
// empty image and, inside an airframe, an unknown element with a child.
const QByteArray catalogueGoodGroup = "<airframe_group name=\"Quadrotor x\" image=\"QuadRotorX\">"
                             "<airframe name=\"Cached quad\" id=\"4242\"><class>Copter</class><maintainer>x</maintainer></airframe>"
                             "</airframe_group>"
                             "<airframe_group name=\"Odd\" image=\"\">"
                             "<airframe name=\"Classless\" id=\"12ab\"><unknown><deep/></unknown></airframe>"
                             "</airframe_group>";

} // namespace

class tst_AirframeCatalog : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and each data row. The catalogue is one
    // instance for the process and a loaded one is kept, so without the reset a row would see the
    // catalogue of the row before.
    void init() { PX4AirframeLoader::resetForTest(); }
    void cleanupTestCase() { PX4AirframeLoader::resetForTest(); }

    void builtInCatalogue();
    void cachedCopyUsedWhenWhole();
    void damagedCachedCopyFallsBack_data();
    void damagedCachedCopyFallsBack();
    void loadsOnce();
};

void tst_AirframeCatalog::builtInCatalogue()
{
    PX4AirframeLoader::loadAirframeMetaData(QString(), catalogueBuiltIn);
    QVERIFY(PX4AirframeLoader::loaded());
    const AirframeCatalog &catalog = AirframeCatalog::instance();
    QCOMPARE(catalog.groups().count(), 26);
    int airframes = 0;
    for (const AirframeCatalog::Group &group : catalog.groups()) {
        airframes += int(group.airframes.count());
    }
    QCOMPARE(airframes, 56);

    const AirframeCatalog::Group &simulation = catalog.groups().value(QStringLiteral("Simulation"));
    QCOMPARE(simulation.airframes.count(), 5);
    QCOMPARE(simulation.category, QStringLiteral("Other"));
    for (const char *other : {"Airship", "Autogyro", "Balloon", "Free-Flyer", "Underwater Robot", "Vectored 6 DOF UUV"}) {
        QCOMPARE(catalog.groups().value(QString::fromLatin1(other)).category, QStringLiteral("Other"));
    }
    const AirframeCatalog::Group &quad = catalog.groups().value(QStringLiteral("Quadrotor x"));
    QCOMPARE(quad.airframes.count(), 16);
    QCOMPARE(quad.category, QStringLiteral("Copter"));
    QCOMPARE(quad.airframes.first().autostartId, 4001);
    QCOMPARE(quad.imageResource, QStringLiteral("qrc:/qmlimages/Airframe/QuadRotorX.svg"));
    // mid(3) turns qrc:/qmlimages/... into :/qmlimages/..., the form in which QFile finds a
    // resource, so this proves that the picture is really there and not just named.
    QVERIFY(QFile::exists(quad.imageResource.mid(3)));
    // No picture of their own: the unknown picture.
    for (const char *unknown : {"Dodecarotor cox", "Balloon", "Underwater Robot"}) {
        QCOMPARE(catalog.groups().value(QString::fromLatin1(unknown)).imageResource, AirframeCatalog::unknownImageUrl);
    }

    QStringList order;
    for (const AirframeCatalog::Group *group : catalog.orderedGroups()) {
        order.append(group->name);
    }
    // Three groups are put in front, then Airship follows from the rest. The two counts guard the
    // moving: with 26 entries and Quadrotor x once, that group is neither lost nor listed again
    // further down.
    QCOMPARE(order.mid(0, 4), QStringList({"Quadrotor x", "Standard Plane", "Standard VTOL", "Airship"}));
    QCOMPARE(order.count(), 26);
    QCOMPARE(order.count(QStringLiteral("Quadrotor x")), 1);

    const auto [group, entry] = catalog.find(13000);
    QVERIFY(group && entry);
    QCOMPARE(group->name, QStringLiteral("Standard VTOL"));
    QCOMPARE(catalog.find(123456).first, nullptr);
}

void tst_AirframeCatalog::cachedCopyUsedWhenWhole()
{
    QTemporaryDir dir;
    const QString cached = writeCatalogue(dir, wrapCatalogue(catalogueGoodGroup));
    PX4AirframeLoader::loadAirframeMetaData(cached, catalogueBuiltIn);
    const AirframeCatalog &catalog = AirframeCatalog::instance();
    // The keys come sorted by name, so Odd stands before Quadrotor x although the file has them
    // the other way round. Two keys also mean that none of the 26 built-in groups was merged in.
    QCOMPARE(catalog.groups().keys(), QStringList({"Odd", "Quadrotor x"}));
    QCOMPARE(catalog.groups().value(QStringLiteral("Quadrotor x")).airframes.first().name, QStringLiteral("Cached quad"));
    // No class: "Other"; an id that is not a number: 0; an empty picture name: the unknown picture.
    const AirframeCatalog::Group &odd = catalog.groups().value(QStringLiteral("Odd"));
    QCOMPARE(odd.category, QStringLiteral("Other"));
    QCOMPARE(odd.airframes.first().autostartId, 0);
    QCOMPARE(odd.imageResource, AirframeCatalog::unknownImageUrl);
}

void tst_AirframeCatalog::damagedCachedCopyFallsBack_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("version 0") << wrapCatalogue(catalogueGoodGroup, "<version>0</version>");
    QTest::newRow("no version") << wrapCatalogue(catalogueGoodGroup, QByteArray());
    QTest::newRow("version not a number") << wrapCatalogue(catalogueGoodGroup, "<version>one</version>");
    // The searched text is 26 bytes long, so adding 30 cuts the document inside the word image of
    // the second group's start tag. The first group is complete by then, and a reader that stored
    // groups as it went would leave it behind.
    QTest::newRow("truncated after a group") << wrapCatalogue(catalogueGoodGroup).left(wrapCatalogue(catalogueGoodGroup).indexOf("<airframe_group name=\"Odd\"") + 30);
    QTest::newRow("unknown element under airframes") << wrapCatalogue("<stray/>" + catalogueGoodGroup);
    QTest::newRow("unknown element under a group") << wrapCatalogue("<airframe_group name=\"G\" image=\"\"><stray/></airframe_group>");
    QTest::newRow("group without image") << wrapCatalogue("<airframe_group name=\"G\"><airframe name=\"A\" id=\"1\"/></airframe_group>");
    QTest::newRow("airframe without id") << wrapCatalogue("<airframe_group name=\"G\" image=\"\"><airframe name=\"A\"/></airframe_group>");
    // The length is given because the first byte is zero: without it QByteArray would stop there
    // and the row would equal the empty one. Two control bytes and seven letters make 9.
    QTest::newRow("not XML") << QByteArray("\x00\x01garbage", 9);
    QTest::newRow("empty") << QByteArray();
}

void tst_AirframeCatalog::damagedCachedCopyFallsBack()
{
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString cached = writeCatalogue(dir, content);
    // An expected message that does not arrive fails the test, so this line demands the warning as
    // well as silencing it. It has to stand before the load that prints it.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Airframe file .*PX4AirframeFactMetaData.xml not used:")));
    PX4AirframeLoader::loadAirframeMetaData(cached, catalogueBuiltIn);
    QVERIFY(PX4AirframeLoader::loaded());
    // The built-in catalogue, whole; nothing of the damaged copy.
    QCOMPARE(AirframeCatalog::instance().groups().count(), 26);
    QCOMPARE(AirframeCatalog::instance().find(4242).first, nullptr);

    // Read directly, a refused file adds nothing to the catalogue it was read into.
    AirframeCatalog catalog;
    // readXml returns an error text, empty on success. The good group goes in first so that the
    // refused content meets a catalogue with something to lose.
    QVERIFY(AirframeCatalog::readXml(wrapCatalogue("<airframe_group name=\"Kept\" image=\"\"><airframe name=\"K\" id=\"7\"/></airframe_group>"), catalog).isEmpty());
    const int groupsBefore = int(catalog.groups().count());
    QVERIFY(!AirframeCatalog::readXml(content, catalog).isEmpty());
    QCOMPARE(int(catalog.groups().count()), groupsBefore);
    QCOMPARE(catalog.find(4242).first, nullptr);
}

void tst_AirframeCatalog::loadsOnce()
{
    QTemporaryDir dir;
    const QString cached = writeCatalogue(dir, wrapCatalogue(catalogueGoodGroup));
    PX4AirframeLoader::loadAirframeMetaData(cached, catalogueBuiltIn);
    QCOMPARE(AirframeCatalog::instance().groups().count(), 2);
    // A later vehicle: the catalogue stays as loaded, the (now different) file is not read again.
    (void) writeCatalogue(dir, wrapCatalogue(QByteArray("<airframe_group name=\"New\" image=\"\"><airframe name=\"N\" id=\"9\"/></airframe_group>")));
    PX4AirframeLoader::loadAirframeMetaData(cached, catalogueBuiltIn);
    QCOMPARE(AirframeCatalog::instance().groups().keys(), QStringList({"Odd", "Quadrotor x"}));

    // Neither file usable: empty and not loaded, so the next vehicle tries again.
    PX4AirframeLoader::resetForTest();
    // This load can only reach the missing file because of the reset above; with the two cached
    // groups still loaded, it would look for nothing and print no warning.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not used: file not found")));
    PX4AirframeLoader::loadAirframeMetaData(QString(), dir.filePath(QStringLiteral("absent.xml")));
    QVERIFY(!PX4AirframeLoader::loaded());
    QVERIFY(AirframeCatalog::instance().isEmpty());
}

QTEST_GUILESS_MAIN(tst_AirframeCatalog)

#include "tst_AirframeCatalog.moc"
