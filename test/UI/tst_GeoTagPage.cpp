// The geotag page of the analyze view on a real X display: the action button follows the chosen
// log and folder, a real pointer click runs the tagging of the fixture photos, and the page shows
// the outcome and the image list. Starts itself again under xvfb-run; pictures in
// <build>/screenshots/geotag.

#include "MoxTestPaths.h"
#include "ScreenshotTestSupport.h"
#include "ColoredSvgImageProvider.h"
#include "GeoTagController.h"
#include "MainWindowTestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <algorithm>
#include <functional>

namespace {

const QByteArray kPageHarness = R"(
import QtQuick
import QtQuick.Window
Window {
    width: 1000
    height: 900
    visible: true
    color: "#222222"
    Loader {
        objectName: "pageLoader"
        anchors.fill: parent
        source: "qrc:/qml/Aerivon/AnalyzeView/GeoTag/GeoTagPage.qml"
    }
}
)";

using MainWindowTestSupport::findVisibleItem;

} // namespace

class tst_GeoTagPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void tagsFromThePage();
    void ambiguousFitIsChosenOnThePage();
    void secondRunAfterARefusal_data();
    void secondRunAfterARefusal();

private:
    void _pointerClick(QQuickItem *item);
    QString _photoFolder(const QString &name, int count);
    static QQuickWindow *_showPage(QQmlApplicationEngine &engine, QSize size = QSize(1000, 900));
    static GeoTagController *_controller(QQmlApplicationEngine &engine);
    static QString _screenshotPath(const QString &fileName);
    static QObject *_openPicker(QQuickWindow *window);
    void _chooseByPointer(QQuickItem *root, QQuickItem *combo, const QString &entryStart);
    static QQuickItem *_pickerPart(QObject *picker, const QString &objectName);
    QTemporaryDir _dir;
};

namespace {
const QString kFixtures = QStringLiteral(QT_TESTCASE_SOURCEDIR "/AnalyzeView/fixtures/geotag");
} // namespace

void tst_GeoTagPage::initTestCase()
{
    QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"), "the test runs under a virtual X server (xvfb-run)");
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty(), "xdotool is needed (tools/install-deps.sh)");
    QVERIFY(_dir.isValid());
}

void tst_GeoTagPage::_pointerClick(QQuickItem *item)
{
    QVERIFY(ScreenshotTestSupport::pointerClick(item->mapToGlobal(QPointF(item->width() / 2, item->height() / 2)).toPoint()));
}

// A new folder `name` in the temporary folder holding the first `count` fixture photos; empty on failure.
QString tst_GeoTagPage::_photoFolder(const QString &name, int count)
{
    const QString folder = _dir.filePath(name);
    if (!QDir().mkpath(folder)) {
        return {};
    }
    for (int i = 1; i <= count; ++i) {
        const QString photo = QStringLiteral("IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
        if (!QFile::copy(kFixtures + QLatin1Char('/') + photo, folder + QLatin1Char('/') + photo)) {
            return {};
        }
    }
    return folder;
}

// The page in its harness window of `size`, exposed; nullptr when it did not load.
QQuickWindow *tst_GeoTagPage::_showPage(QQmlApplicationEngine &engine, QSize size)
{
    engine.addImportPath(QStringLiteral("qrc:/qml"));
    engine.addImageProvider(QStringLiteral("coloredsvg"), new ColoredSvgImageProvider());
    engine.loadData(kPageHarness);
    if (engine.rootObjects().size() != 1) {
        return nullptr;
    }
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    if (!window) {
        return nullptr;
    }
    window->resize(size);
    return QTest::qWaitForWindowExposed(window) ? window : nullptr;
}

GeoTagController *tst_GeoTagPage::_controller(QQmlApplicationEngine &engine)
{
    return engine.singletonInstance<GeoTagController *>(qmlTypeId("MOX", 1, 0, "GeoTagController"));
}

QString tst_GeoTagPage::_screenshotPath(const QString &fileName)
{
    const QString outputDir = qEnvironmentVariable("MOX_TEST_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots/geotag");
    QDir().mkpath(outputDir);
    return outputDir + QLatin1Char('/') + fileName;
}

// The page's file chooser while it is open.
QObject *tst_GeoTagPage::_openPicker(QQuickWindow *window)
{
    QObject *found = nullptr;
    const std::function<void(QQuickItem *)> visit = [&](QQuickItem *item) {
        QObject *owner = item->parent();
        if (!found && owner && owner->objectName() == QLatin1String("moxFileDialog_picker") && owner->property("opened").toBool()) {
            found = owner;
        }
        for (QQuickItem *child : item->childItems()) {
            visit(child);
        }
    };
    visit(window->contentItem());
    return found;
}

// A visible part of the chooser by its object name.
QQuickItem *tst_GeoTagPage::_pickerPart(QObject *picker, const QString &objectName)
{
    auto *content = picker->property("contentItem").value<QQuickItem *>();
    return content ? findVisibleItem(content, objectName) : nullptr;
}

// Opens `combo` by a pointer click and clicks its entry whose text starts with `entryStart`.
void tst_GeoTagPage::_chooseByPointer(QQuickItem *root, QQuickItem *combo, const QString &entryStart)
{
    QVERIFY(combo);
    _pointerClick(combo);
    const auto entry = [&]() {
        return MainWindowTestSupport::findVisibleItemWhere(root, [&](QQuickItem *item) {
            return item->inherits("QQuickItemDelegate") && item->property("highlighted").isValid() && item->childItems().size() > 0
                   && std::any_of(item->childItems().cbegin(), item->childItems().cend(), [&](QQuickItem *child) {
                          return child->property("text").toString().startsWith(entryStart);
                      });
        });
    };
    QTRY_VERIFY_WITH_TIMEOUT(entry() != nullptr, 10000);
    _pointerClick(entry());
    QTRY_VERIFY_WITH_TIMEOUT(combo->property("displayText").toString().startsWith(entryStart), 10000);
}

void tst_GeoTagPage::tagsFromThePage()
{
    const QString images = _photoFolder(QStringLiteral("photos"), 10);
    QVERIFY(!images.isEmpty());
    QQmlApplicationEngine engine;
    QQuickWindow *window = _showPage(engine);
    QVERIFY(window);
    GeoTagController *controller = _controller(engine);
    QVERIFY(controller);

    QQuickItem *root = window->contentItem();
    QTRY_VERIFY_WITH_TIMEOUT(findVisibleItem(root, QStringLiteral("geoTagAction")), 20000);
    QQuickItem *action = findVisibleItem(root, QStringLiteral("geoTagAction"));
    QCOMPARE(action->property("text").toString(), QStringLiteral("Start Tagging"));
    QVERIFY(!action->isEnabled());

    // A log alone is not enough.
    controller->setLogFile(kFixtures + QStringLiteral("/survey.bin"));
    QTRY_VERIFY(!action->isEnabled());
    controller->setImageDirectory(images);
    QTRY_VERIFY_WITH_TIMEOUT(action->isEnabled(), 10000);

    // The choosers open where the choices lie: the log's folder, and the folder holding the
    // chosen image folder (Qt's own folder dialog cannot take the folder it shows); the output
    // chooser, with no output chosen, opens in the image folder.
    const auto dialogFolder = [root](const char *name) {
        QQuickItem *dialog = MainWindowTestSupport::findItem(root, QLatin1String(name));
        return dialog ? dialog->property("folder").toString() : QStringLiteral("(no dialog)");
    };
    QCOMPARE(dialogFolder("geoTagLogDialog"), kFixtures);
    QCOMPARE(dialogFolder("geoTagImageDialog"), _dir.path());
    QCOMPARE(dialogFolder("geoTagSaveDialog"), images);

    // The preview check box switches the button's text.
    QQuickItem *preview = findVisibleItem(root, QStringLiteral("geoTagPreview"));
    QVERIFY(preview);
    _pointerClick(preview);
    QTRY_VERIFY_WITH_TIMEOUT(controller->previewMode(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(action->property("text").toString(), QStringLiteral("Preview"), 10000);
    _pointerClick(preview);
    QTRY_VERIFY_WITH_TIMEOUT(!controller->previewMode(), 10000);

    _pointerClick(action);
    QTRY_VERIFY_WITH_TIMEOUT(controller->taggedCount() == 10 && !controller->inProgress(), 60000);
    QCOMPARE(QDir(images + QStringLiteral("/TAGGED")).entryList(QDir::Files).size(), 10);

    QTRY_VERIFY_WITH_TIMEOUT(findVisibleItem(root, QStringLiteral("geoTagSummary")), 10000);
    QCOMPARE(findVisibleItem(root, QStringLiteral("geoTagSummary"))->property("text").toString(), QStringLiteral("Successfully tagged 10 images"));
    QVERIFY(findVisibleItem(root, QStringLiteral("geoTagCalibration")));
    QQuickItem *list = findVisibleItem(root, QStringLiteral("geoTagImages"));
    QVERIFY(list);
    QTRY_COMPARE_WITH_TIMEOUT(list->property("count").toInt(), 10, 10000);
    QCOMPARE(action->property("text").toString(), QStringLiteral("Start Tagging"));

    const QImage picture = window->grabWindow();
    QVERIFY(!picture.isNull());
    picture.save(_screenshotPath(QStringLiteral("geotag-page.png")));
}

void tst_GeoTagPage::ambiguousFitIsChosenOnThePage()
{
    // Three photos against ten triggers: eight clock offsets fit. Nothing is written until the
    // operator presses "Tag with this offset" on the line whose first photo goes with trigger 1.
    const QString images = _photoFolder(QStringLiteral("three"), 3);
    QVERIFY(!images.isEmpty());
    QQmlApplicationEngine engine;
    QQuickWindow *window = _showPage(engine, QSize(1280, 720));
    QVERIFY(window);
    GeoTagController *controller = _controller(engine);
    QVERIFY(controller);
    controller->setLogFile(kFixtures + QStringLiteral("/survey.bin"));
    controller->setImageDirectory(images);
    QQuickItem *root = window->contentItem();
    QTRY_VERIFY_WITH_TIMEOUT(findVisibleItem(root, QStringLiteral("geoTagAction")) && findVisibleItem(root, QStringLiteral("geoTagAction"))->isEnabled(), 20000);
    QQuickItem *action = findVisibleItem(root, QStringLiteral("geoTagAction"));
    _pointerClick(action);
    QTRY_VERIFY_WITH_TIMEOUT(!controller->inProgress() && controller->offsetChoices().size() > 1, 60000);
    QVERIFY(!QFileInfo::exists(images + QStringLiteral("/TAGGED")));
    QVERIFY(!findVisibleItem(root, QStringLiteral("geoTagSummary")));
    QTRY_VERIFY_WITH_TIMEOUT(findVisibleItem(root, QStringLiteral("geoTagOffsetChoice")), 10000);
    QQuickItem *choice = findVisibleItem(root, QStringLiteral("geoTagOffsetChoice"));
    // The most likely pairing is shown first; the operator picks the first trigger instead.
    QVERIFY2(choice->property("displayText").toString().startsWith(QStringLiteral("IMG_0001.jpg with trigger 8 ")),
             qPrintable(choice->property("displayText").toString()));
    _chooseByPointer(root, choice, QStringLiteral("IMG_0001.jpg with trigger 1 "));
    QVERIFY(findVisibleItem(root, QStringLiteral("geoTagOffsetDetails"))->property("text").toString().endsWith(QStringLiteral("3 of 3 photos paired")));

    window->grabWindow().save(_screenshotPath(QStringLiteral("geotag-ambiguous.png")));

    // The button tags at once with the pairing chosen.
    _pointerClick(findVisibleItem(root, QStringLiteral("geoTagUseOffset")));
    QTRY_VERIFY_WITH_TIMEOUT(controller->offsetChosen(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(controller->taggedCount() == 3 && !controller->inProgress(), 60000);
    QCOMPARE(QDir(images + QStringLiteral("/TAGGED")).entryList(QDir::Files).size(), 3);
    QTRY_VERIFY_WITH_TIMEOUT(findVisibleItem(root, QStringLiteral("geoTagSummary")), 10000);
    window->grabWindow().save(_screenshotPath(QStringLiteral("geotag-offset-chosen.png")));
}

void tst_GeoTagPage::secondRunAfterARefusal_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("1280x720") << QSize(1280, 720);
    QTest::newRow("1600x900") << QSize(1600, 900);
}

void tst_GeoTagPage::secondRunAfterARefusal()
{
    // One photo against ten triggers fits at every trigger: the run is refused and the choice
    // shown. Another folder is then chosen with the page's own chooser, and the next run starts
    // while the choice of the first is still on the page.
    QFETCH(QSize, size);
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    const QString first = _photoFolder(QStringLiteral("single-") + tag, 1);
    const QString second = _dir.filePath(QStringLiteral("fifth-") + tag);
    QVERIFY(!first.isEmpty());
    QVERIFY(QDir().mkpath(second));
    QVERIFY(QFile::copy(kFixtures + QStringLiteral("/IMG_0005.jpg"), second + QStringLiteral("/IMG_0005.jpg")));

    QQmlApplicationEngine engine;
    QQuickWindow *window = _showPage(engine, size);
    QVERIFY(window);
    GeoTagController *controller = _controller(engine);
    QVERIFY(controller);
    controller->setLogFile(kFixtures + QStringLiteral("/survey.bin"));
    controller->setImageDirectory(first);
    QQuickItem *root = window->contentItem();
    QTRY_VERIFY_WITH_TIMEOUT(findVisibleItem(root, QStringLiteral("geoTagAction")) && findVisibleItem(root, QStringLiteral("geoTagAction"))->isEnabled(), 20000);
    _pointerClick(findVisibleItem(root, QStringLiteral("geoTagAction")));
    QTRY_VERIFY_WITH_TIMEOUT(!controller->inProgress() && !controller->offsetChoices().isEmpty(), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(findVisibleItem(root, QStringLiteral("geoTagOffsetChoice")), 10000);

    // Browse... to the other folder, by pointer and keys.
    _pointerClick(findVisibleItem(root, QStringLiteral("geoTagBrowseImages")));
    QObject *picker = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((picker = _openPicker(window)) != nullptr, 20000);
    QQuickItem *folderField = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((folderField = _pickerPart(picker, QStringLiteral("filePicker_folder"))) != nullptr, 10000);
    _pointerClick(folderField);
    QVERIFY(ScreenshotTestSupport::pressKey(QStringLiteral("ctrl+a")));
    QVERIFY(ScreenshotTestSupport::typeText(second));
    QVERIFY(ScreenshotTestSupport::pressKey(QStringLiteral("Return")));
    QTRY_COMPARE_WITH_TIMEOUT(folderField->property("text").toString(), second, 10000);
    _pointerClick(_pickerPart(picker, QStringLiteral("popupDialog_acceptButton")));
    QTRY_COMPARE_WITH_TIMEOUT(controller->imageDirectory(), second, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(_openPicker(window) == nullptr, 10000);

    // The second run: refused again for the new photo, every trigger offered. The fifth photo
    // goes with the fifth trigger; tagged with it by pointer.
    _pointerClick(findVisibleItem(root, QStringLiteral("geoTagAction")));
    QTRY_VERIFY_WITH_TIMEOUT(!controller->inProgress() && controller->offsetChoices().size() == 10, 60000);
    QTRY_VERIFY_WITH_TIMEOUT(findVisibleItem(root, QStringLiteral("geoTagOffsetChoice")), 10000);
    _chooseByPointer(root, findVisibleItem(root, QStringLiteral("geoTagOffsetChoice")), QStringLiteral("IMG_0005.jpg with trigger 5 "));
    // Every control of the refusal lies inside the window.
    for (const char *name : {"geoTagOffsetChoice", "geoTagUseOffset", "geoTagOffsetDetails", "geoTagAction", "geoTagBrowseOutput"}) {
        QQuickItem *item = findVisibleItem(root, QLatin1String(name));
        QVERIFY2(item, name);
        const QRectF shown = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        QVERIFY2(QRectF(0, 0, window->width(), window->height()).contains(shown), name);
    }
    window->grabWindow().save(_screenshotPath(QStringLiteral("geotag-second-run-%1.png").arg(tag)));
    _pointerClick(findVisibleItem(root, QStringLiteral("geoTagUseOffset")));
    QTRY_VERIFY_WITH_TIMEOUT(controller->taggedCount() == 1 && !controller->inProgress(), 60000);
    QVERIFY(QFileInfo::exists(second + QStringLiteral("/TAGGED/IMG_0005.jpg")));
}

int main(int argc, char **argv)
{
    if (const int code = ScreenshotTestSupport::rerunUnderXvfb(argc, argv); code >= 0) {
        return code;
    }
    QGuiApplication app(argc, argv);
    tst_GeoTagPage test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_GeoTagPage.moc"
