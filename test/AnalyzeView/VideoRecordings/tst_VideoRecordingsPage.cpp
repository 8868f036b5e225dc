// The Video Recordings page on a real X display (it starts itself again under xvfb-run) with
// Qt Multimedia's GStreamer back end: the list of gst-launch-made recordings with sizes, a clip
// playing with its subtitles drawn at their anchors, the keys and controls, a recording that does
// not play, and deleting (playback stops first; a telemetry file that stays is told). Pictures in
// <build>/screenshots/videorecordings.

#include "QuickItemProperty.h"
#include "../../UI/MainWindowTestSupport.h"
#include "RecordingFixtures.h"
#include "AerivonQmlGlobal.h"
#include "AppSettings.h"
#include "ColoredSvgImageProvider.h"
#include "CommsTestSupport.h"
#include "MOXCorePlugin.h"
#include "MOXImageProvider.h"
#include "ScreenshotTestSupport.h"
#include "SubtitleTrack.h"
#include "VideoRecordingList.h"

#include <QtCore/QDir>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtMultimedia/QMediaPlayer>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <memory>

using RecordingFixtures::Container;

namespace {

// The page loads through the Loader, so it sees this component's ids, and `globals` stands in for
// the object of that name in the main window. The window starts visible because the clicks and
// grabs below need an exposed one.
const QByteArray kHarness = R"(
import QtQuick
import QtQuick.Window
Window {
    width: 1200
    height: 800
    visible: true
    color: "#222222"
    QtObject { id: globals; property string navigationBlockedReason: "" }
    Loader {
        objectName: "pageLoader"
        anchors.fill: parent
        source: "qrc:/qml/Aerivon/AnalyzeView/VideoRecordings/VideoRecordingsPage.qml"
    }
}
)";

// One event in each corner class: pinned top-left, centred, bottom-left by the style.
const QByteArray kSubtitles = "[Script Info]\nPlayResX: 640\nPlayResY: 480\n\n"
                              "[V4+ Styles]\nFormat: Name, Fontname, Fontsize, Alignment, MarginL, MarginR, MarginV\n"
                              "Style: Default,Monospace,24,1,10,10,10\n\n"
                              "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
                              "Dialogue: 0,0:00:00.00,0:01:00.00,Default,,0,0,0,,{\\an7\\pos(10,20)}PINNED\n"
                              "Dialogue: 0,0:00:00.00,0:01:00.00,Default,,0,0,0,,{\\an5\\pos(320,240)}<b>CENTRE</b>\n"
                              "Dialogue: 0,0:00:00.00,0:01:00.00,Default,,0,0,0,,BOTTOM\n";

using MainWindowTestSupport::findVisibleItem;

// Walks the item tree depth first, the item itself before its children, so the result keeps the
// tree's order; listsTheRecordings compares it in that order. Hidden items are included, and a
// null item gives an empty list.
QList<QQuickItem *> findAll(QQuickItem *item, const QString &name)
{
    QList<QQuickItem *> found;
    if (!item) {
        return found;
    }
    if (item->objectName() == name) {
        found.append(item);
    }
    for (QQuickItem *child : item->childItems()) {
        found += findAll(child, name);
    }
    return found;
}

// Compares the raw text, so a subtitle with tags is asked for with its tags, as in
// "<b>CENTRE</b>". Null means it has not been created yet, which lets callers poll.
QQuickItem *subtitleItem(QQuickItem *overlay, const QString &text)
{
    for (QQuickItem *item : findAll(overlay, QStringLiteral("subtitleEvent"))) {
        if (item->property("text").toString() == text) {
            return item;
        }
    }
    return nullptr;
}

} // namespace

// Qt Test runs the slots in the order they are declared, and they share one folder and one page.
// The list test needs all four recordings, the delete tests then remove two of them, and the last
// two tests work in another folder, so moving a slot changes what the others find.
class tst_VideoRecordingsPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void listsTheRecordings();
    void playsAClipWithItsSubtitles();
    void keysAndControls();
    void showsWhyARecordingDoesNotPlay();
    void deletesAfterStoppingPlayback();
    void tellsWhenTelemetryStays();
    void saysWhenTheFolderIsEmpty();
    void recordingBeingWrittenIsNotDeleted();

private:
    // The name may hold a subfolder, as in "stuck.ass/inner".
    QString _video(const QString &name) const { return _dir.filePath(QStringLiteral("Video/") + name); }
    // Looks the item up afresh on each call; the tests read a null result as "not shown at the
    // moment".
    QQuickItem *_item(const QString &name) const { return findVisibleItem(_window->contentItem(), name); }
    QQuickItem *_entry(const QString &fileName) const;
    // The size, time and state line of a recording's entry; empty while it is not listed.
    QString _details(const QString &fileName) const;
    void _click(QQuickItem *item);
    void _select(const QString &fileName);
    void _screenshot(const QString &name);

    // Declared first so that it is destroyed last; the folder and the recordings in it are removed
    // then.
    QTemporaryDir _dir;
    std::unique_ptr<QQmlEngine> _engine;
    // Declared after the engine, so it is destroyed before it even when cleanupTestCase has not
    // run.
    std::unique_ptr<QObject> _root;
    // This pointer and the four below are not owned: they point into the object tree under _root
    // and are valid only until that is reset.
    QQuickWindow *_window = nullptr;
    QObject *_page = nullptr;
    QMediaPlayer *_player = nullptr;
    SubtitleTrack *_track = nullptr;
    VideoRecordingList *_list = nullptr;
    // The accept callback of the latest dialog request. Calling it plays the part of the user
    // agreeing.
    QJSValue _pendingAccept;
    // One "title / text" entry for each dialog request, oldest first. Tests clear it before they
    // count.
    QStringList _dialogTexts;
};

// Makes the files first, then the settings, then the page, so that the page finds everything in
// place when it is created. A failed check here keeps Qt Test from running the other slots.
void tst_VideoRecordingsPage::initTestCase()
{
    QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"), "the test runs under a virtual X server (xvfb-run)");
    QVERIFY(_dir.isValid());
    QVERIFY(QDir().mkpath(_dir.filePath(QStringLiteral("Video"))));

    // Ten seconds of test pattern with telemetry, an older one without, a 1 GiB file that is no
    // video, and decoys that are not recordings.
    const QDateTime now = QDateTime::currentDateTime();
    // 100 frames at 10 a second; keysAndControls needs this length for its five-second steps. The
    // 30-frame recordings last three seconds.
    QVERIFY(RecordingFixtures::make(_video(QStringLiteral("clip.mp4")), Container::Mp4, 100, 10));
    QVERIFY(RecordingFixtures::writeText(_video(QStringLiteral("clip.ass")), kSubtitles));
    QVERIFY(RecordingFixtures::make(_video(QStringLiteral("older.mkv")), Container::Matroska, 30, 10));
    QVERIFY(RecordingFixtures::make(_video(QStringLiteral("stuck.mov")), Container::QuickTime, 30, 10));
    // A folder that is not empty takes the place of stuck.mov's telemetry file. It cannot be
    // removed as a file, which gives tellsWhenTelemetryStays its failure.
    QVERIFY(QDir().mkpath(_video(QStringLiteral("stuck.ass/inner"))));
    // A playable video whose suffix the list does not take, so it must be left out by name and not
    // by content.
    QVERIFY(RecordingFixtures::make(_video(QStringLiteral("decoy.ts")), Container::MpegTs, 10, 10));
    {
        // The block closes the file before its modification time is set below. Resizing gives it
        // its length without any video data being written.
        QFile big(_video(QStringLiteral("big.mp4")));
        QVERIFY(big.open(QIODevice::WriteOnly));
        QVERIFY(big.resize(Q_INT64_C(1073741824)));
    }
    // The times are a minute apart, so the newest-first order is certain: clip, big, older, stuck.
    // Files made within moments of each other would not give a dependable order.
    QVERIFY(RecordingFixtures::setModified(_video(QStringLiteral("clip.mp4")), now.addSecs(-60)));
    QVERIFY(RecordingFixtures::setModified(_video(QStringLiteral("big.mp4")), now.addSecs(-120)));
    QVERIFY(RecordingFixtures::setModified(_video(QStringLiteral("older.mkv")), now.addSecs(-180)));
    QVERIFY(RecordingFixtures::setModified(_video(QStringLiteral("stuck.mov")), now.addSecs(-240)));

    MOXCorePlugin::instance();
    CommsTestSupport::initApplication("tst_VideoRecordingsPage");
    // Set before the page exists, because the page takes its folder from here: the list must end
    // up in Video below this path.
    CommsTestSupport::appSettings()->savePath()->setRawValue(_dir.path());

    _engine = std::make_unique<QQmlEngine>();
    _engine->addImportPath(QStringLiteral("qrc:/qml"));
    // The engine takes ownership of both image providers.
    _engine->addImageProvider(QStringLiteral("coloredsvg"), new ColoredSvgImageProvider());
    _engine->addImageProvider(QStringLiteral("MOXImages"), new MOXImageProvider());
    QQmlComponent component(_engine.get());
    // The source is text in memory, so the URL only gives it a base address and a name for error
    // messages.
    component.setData(kHarness, QUrl(QStringLiteral("qrc:/test/VideoRecordingsHarness.qml")));
    _root.reset(component.create());
    QVERIFY2(_root, qPrintable(component.errorString()));
    _window = qobject_cast<QQuickWindow *>(_root.get());
    QVERIFY(_window);
    QVERIFY(QTest::qWaitForWindowExposed(_window));

    // The names looked up from here on are object names set in the page's QML; renaming one there
    // breaks the lookup here.
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("videoRecordingsPage")), 20000);
    _page = _item(QStringLiteral("videoRecordingsPage"));
    _player = _page->findChild<QMediaPlayer *>(QStringLiteral("videoRecordingsPlayer"));
    _track = _page->findChild<SubtitleTrack *>(QStringLiteral("videoRecordingsSubtitles"));
    _list = _page->findChild<VideoRecordingList *>(QStringLiteral("videoRecordingList"));
    QVERIFY(_player && _track && _list);

    // This is the instance that the page's own QML uses in this engine, so its dialog requests
    // arrive at the connection below.
    auto *global = _engine->singletonInstance<AerivonQmlGlobal *>(qmlTypeId("MOX", 1, 0, "Aerivon"));
    QVERIFY(global);
    // Takes the place of the main window's dialog: nothing is displayed, the request is only
    // recorded. The reject callback is ignored, so a test that does not call _pendingAccept leaves
    // the question unanswered.
    connect(global, &AerivonQmlGlobal::showMessageDialogRequested, this,
            [this](QObject *, const QString &title, const QString &text, int, const QJSValue &accept, const QJSValue &) {
                _dialogTexts.append(title + QStringLiteral(" / ") + text);
                _pendingAccept = accept;
            });
}

// The QML objects go before the engine that runs them. After this the plain pointers to the
// window, page, player, track and list are no longer valid.
void tst_VideoRecordingsPage::cleanupTestCase()
{
    _root.reset();
    _engine.reset();
}

// Finds the name label with exactly this text and goes two parents up to the whole entry. This
// relies on the nesting in the list's delegate: another layer around the label would return the
// wrong item.
QQuickItem *tst_VideoRecordingsPage::_entry(const QString &fileName) const
{
    for (QQuickItem *name : findAll(_window->contentItem(), QStringLiteral("videoRecordingName"))) {
        if (name->property("text").toString() == fileName) {
            return name->parentItem()->parentItem();
        }
    }
    return nullptr;
}

// Also empty when the entry has no visible details line. A caller that checks for the absence of
// some text must therefore check for an empty result too.
QString tst_VideoRecordingsPage::_details(const QString &fileName) const
{
    QQuickItem *entry = _entry(fileName);
    QQuickItem *item = entry ? findVisibleItem(entry, QStringLiteral("videoRecordingDetails")) : nullptr;
    return item ? item->property("text").toString() : QString();
}

// Clicks the middle of the item in window coordinates: one of 100 by 40 at (200, 50) is clicked at
// (250, 70). A failed check leaves only this helper; the calling test runs on, already marked as
// failed.
void tst_VideoRecordingsPage::_click(QQuickItem *item)
{
    QVERIFY(item);
    const QPoint point = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    QTest::mouseClick(_window, Qt::LeftButton, Qt::NoModifier, point);
}

// Returns once the page reports the file's absolute path as selected, and at once if it was
// selected before. Playback starts later, so callers wait for the playing state themselves. It
// works only for files in the Video folder.
void tst_VideoRecordingsPage::_select(const QString &fileName)
{
    QTRY_VERIFY_WITH_TIMEOUT(_entry(fileName), 10000);
    _click(_entry(fileName));
    QTRY_COMPARE_WITH_TIMEOUT(_page->property("selectedPath").toString(), QFileInfo(_video(fileName)).absoluteFilePath(), 10000);
}

// Pictures go below MOX_TEST_BINARY_DIR, or below the current folder when that is not set. An
// existing picture of the same name is replaced.
void tst_VideoRecordingsPage::_screenshot(const QString &name)
{
    const QString outputDir = qEnvironmentVariable("MOX_TEST_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots/videorecordings");
    QVERIFY(QDir().mkpath(outputDir));
    const QImage picture = _window->grabWindow();
    QVERIFY(!picture.isNull());
    picture.save(outputDir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

void tst_VideoRecordingsPage::listsTheRecordings()
{
    // The page follows the save path's Video folder; decoys and the telemetry folder are left out.
    QCOMPARE(QDir::cleanPath(_list->directory()), QDir::cleanPath(_dir.filePath(QStringLiteral("Video"))));
    QTRY_COMPARE_WITH_TIMEOUT(findAll(_window->contentItem(), QStringLiteral("videoRecordingName")).size(), 4, 10000);
    QStringList shown;
    for (QQuickItem *name : findAll(_window->contentItem(), QStringLiteral("videoRecordingName"))) {
        shown.append(name->property("text").toString());
    }
    QCOMPARE(shown, (QStringList{"clip.mp4", "big.mp4", "older.mkv", "stuck.mov"}));

    // 1073741824 bytes are exactly 1024 * 1024 * 1024, hence 1.0. The two spaces separate the size
    // from the time, which is not checked.
    QVERIFY2(_details(QStringLiteral("big.mp4")).startsWith(QStringLiteral("1.0 GB  ")), qPrintable(_details(QStringLiteral("big.mp4"))));
    // The encoder decides this file's size, so the expected text is worked out from it: 524288
    // bytes would read "0.5 MB".
    const double clipMb = QFileInfo(_video(QStringLiteral("clip.mp4"))).size() / (1024.0 * 1024.0);
    QVERIFY2(_details(QStringLiteral("clip.mp4")).startsWith(QString::number(clipMb, 'f', 1) + QStringLiteral(" MB  ")),
             qPrintable(_details(QStringLiteral("clip.mp4"))));

    // Nothing is selected yet: the hint is shown, there is no Telemetry box and nothing can be
    // deleted.
    QVERIFY(_item(QStringLiteral("videoRecordingsHint")));
    QVERIFY(!_item(QStringLiteral("videoRecordingsTelemetry")));
    QVERIFY(!_item(QStringLiteral("videoRecordingsDelete"))->isEnabled());
    QVERIFY(!_item(QStringLiteral("videoRecordingsEmpty")));
    _screenshot(QStringLiteral("list"));
}

void tst_VideoRecordingsPage::playsAClipWithItsSubtitles()
{
    _select(QStringLiteral("clip.mp4"));
    QTRY_COMPARE_WITH_TIMEOUT(_player->playbackState(), QMediaPlayer::PlayingState, 20000);
    // A moving position shows that the clip really runs, which the playing state alone does not.
    QTRY_VERIFY_WITH_TIMEOUT(_player->position() > 500, 20000);
    QVERIFY(!_item(QStringLiteral("videoRecordingsHint")));
    QCOMPARE(_track->source(), QUrl::fromLocalFile(_video(QStringLiteral("clip.ass"))));
    // One event for each Dialogue line in kSubtitles.
    QCOMPARE(_track->events().size(), 3);
    QVERIFY(_item(QStringLiteral("videoRecordingsTelemetry")));
    // The button names what a click will do, not the present state.
    QCOMPARE(_item(QStringLiteral("videoRecordingsPlay"))->property("text").toString(), QStringLiteral("Pause"));

    // The overlay covers the 4:3 picture inside the wider video area.
    QQuickItem *overlay = _item(QStringLiteral("videoRecordingsOverlay"));
    QQuickItem *output = _item(QStringLiteral("videoRecordingsOutput"));
    QVERIFY(overlay && output);
    // The picture's size is known once a frame has been shown, on a busy machine a moment after
    // playing begins.
    const auto pictureRect = [output] { return output->property("contentRect").toRectF(); };
    // An area of 800 by 450 would hold a picture of 600 by 450, starting 100 from the left. The
    // test for an empty rectangle comes first because the ratio divides by its height.
    QTRY_VERIFY_WITH_TIMEOUT(overlay->width() > 0 && !pictureRect().isEmpty()
                                 && qAbs(pictureRect().width() / pictureRect().height() - 4.0 / 3.0) < 0.02,
                             10000);
    const QRectF content = pictureRect();
    QTRY_COMPARE_WITH_TIMEOUT(QRectF(overlay->x(), overlay->y(), overlay->width(), overlay->height()), content, 5000);
    // Turns script units into overlay pixels. With an overlay of 960 by 720 both factors are 1.5,
    // and PINNED at (10, 20) belongs at (15, 30).
    const double scaleX = overlay->width() / 640.0;
    const double scaleY = overlay->height() / 480.0;

    QTRY_VERIFY_WITH_TIMEOUT(subtitleItem(overlay, QStringLiteral("PINNED")) && subtitleItem(overlay, QStringLiteral("BOTTOM")), 10000);
    QQuickItem *pinned = subtitleItem(overlay, QStringLiteral("PINNED"));
    QQuickItem *centre = subtitleItem(overlay, QStringLiteral("<b>CENTRE</b>"));
    QQuickItem *bottom = subtitleItem(overlay, QStringLiteral("BOTTOM"));
    QVERIFY(pinned && centre && bottom);
    // Top left at its point; centred on its point; bottom left at the margin point.
    QVERIFY(qAbs(pinned->x() - 10 * scaleX) < 0.5);
    QVERIFY(qAbs(pinned->y() - 20 * scaleY) < 0.5);
    // Alignment 5 puts the item's middle on the point, so half its size is added before comparing.
    // The tolerance is half a pixel.
    QVERIFY(qAbs(centre->x() + centre->width() / 2 - 320 * scaleX) < 0.5);
    QVERIFY(qAbs(centre->y() + centre->height() / 2 - 240 * scaleY) < 0.5);
    QVERIFY(qAbs(bottom->x() - 10 * scaleX) < 0.5);
    // The bottom edge stands at 480 lines less the vertical margin of 10, which is 470.
    QVERIFY(qAbs(bottom->y() + bottom->height() - 470 * scaleY) < 0.5);
    // Vehicle-made text is shown as it is, never as markup.
    QCOMPARE(centre->property("textFormat").toInt(), int(Qt::PlainText));
    // The script's font size is a line height: 24 of 480 lines.
    QVERIFY(qAbs(pinned->height() - 24 * scaleY) < pinned->height() * 0.25);

    // The picture is there: the test pattern is not black in the middle of the video.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&]() {
            // The condition is evaluated again on each try, so every try looks at a new picture of
            // the window.
            const QImage picture = _window->grabWindow();
            const QPointF middle = output->mapToScene(QPointF(content.center().x(), content.y() + content.height() * 0.3));
            // The window's own background #222222 has a grey value of 34, so a limit of 40 rejects
            // it as well as black.
            return qGray(picture.pixel(middle.toPoint())) > 40;
        }(),
        20000);
    _screenshot(QStringLiteral("playing"));

    // The Telemetry box hides the overlay.
    _click(_item(QStringLiteral("videoRecordingsTelemetry")));
    QTRY_VERIFY_WITH_TIMEOUT(!overlay->isVisible(), 10000);
    // Switched on again so that the tests that follow find the overlay shown.
    _click(findVisibleItem(_window->contentItem(), QStringLiteral("videoRecordingsTelemetry")));
    QTRY_VERIFY_WITH_TIMEOUT(overlay->isVisible(), 10000);
}

void tst_VideoRecordingsPage::keysAndControls()
{
    _select(QStringLiteral("clip.mp4"));
    QTRY_COMPARE_WITH_TIMEOUT(_player->playbackState(), QMediaPlayer::PlayingState, 20000);
    // Both are known only after the media has loaded, and seeking before that would prove nothing.
    QTRY_VERIFY_WITH_TIMEOUT(_player->isSeekable() && _player->duration() > 9000, 20000);

    // Paused before the seeks, so that the position stands still and can be compared.
    QTest::keyClick(_window, Qt::Key_Space);
    QTRY_COMPARE_WITH_TIMEOUT(_player->playbackState(), QMediaPlayer::PausedState, 10000);
    QCOMPARE(_item(QStringLiteral("videoRecordingsPlay"))->property("text").toString(), QStringLiteral("Play"));

    _player->setPosition(1000);
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(_player->position() - 1000) < 200, 10000);
    // Right moves five seconds on: 1000 becomes 6000. The next press would reach 11000 and has to
    // stop at the end, about 10000.
    QTest::keyClick(_window, Qt::Key_Right);
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(_player->position() - 6000) < 300, 10000);
    QTest::keyClick(_window, Qt::Key_Right);
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(_player->position() - _player->duration()) < 300, 10000);
    // From about 10000 two presses lead to about 0; the third would go below zero and has to stop
    // at the start.
    QTest::keyClick(_window, Qt::Key_Left);
    QTest::keyClick(_window, Qt::Key_Left);
    QTest::keyClick(_window, Qt::Key_Left);
    QTRY_VERIFY_WITH_TIMEOUT(_player->position() < 300, 10000);
    // Whole seconds padded to two digits: 10000 ms gives "0:00 / 0:10". The fixed "0:" for the
    // minutes holds because the clip is shorter than a minute.
    QTRY_COMPARE_WITH_TIMEOUT(QuickItemProperty::of(_item(QStringLiteral("videoRecordingsTime")), "text").toString(),
                              QStringLiteral("0:00 / 0:%1").arg(_player->duration() / 1000, 2, 10, QLatin1Char('0')), 10000);

    // A click on the picture plays again; the play button pauses.
    _click(_item(QStringLiteral("videoRecordingsVideo")));
    QTRY_COMPARE_WITH_TIMEOUT(_player->playbackState(), QMediaPlayer::PlayingState, 10000);
    _click(_item(QStringLiteral("videoRecordingsPlay")));
    QTRY_COMPARE_WITH_TIMEOUT(_player->playbackState(), QMediaPlayer::PausedState, 10000);

    // Speed choice.
    QQuickItem *speed = _item(QStringLiteral("videoRecordingsSpeed"));
    QVERIFY(speed);
    QCOMPARE(speed->property("currentText").toString(), QStringLiteral("1x"));
    // Raises the signal of a user's choice without opening the popup. It is handled within the
    // call, so the rate can be read at once; index 2 is double speed and index 1 is normal.
    QVERIFY(QMetaObject::invokeMethod(speed, "activated", Q_ARG(int, 2)));
    QCOMPARE(_player->playbackRate(), 2.0);
    QVERIFY(QMetaObject::invokeMethod(speed, "activated", Q_ARG(int, 1)));
    QCOMPARE(_player->playbackRate(), 1.0);

    // A recording without telemetry has no Telemetry box and no events.
    _select(QStringLiteral("older.mkv"));
    // Once the box has gone, the track must have dropped the previous clip's subtitles too.
    QTRY_VERIFY_WITH_TIMEOUT(!_item(QStringLiteral("videoRecordingsTelemetry")), 10000);
    QCOMPARE(_track->source(), QUrl());
    QVERIFY(_track->events().isEmpty());
}

void tst_VideoRecordingsPage::showsWhyARecordingDoesNotPlay()
{
    _select(QStringLiteral("big.mp4"));
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("videoRecordingsError")), 30000);
    // The wording comes from outside the test, so only its presence is checked.
    QVERIFY(!_item(QStringLiteral("videoRecordingsError"))->property("text").toString().isEmpty());
    _screenshot(QStringLiteral("error"));
}

void tst_VideoRecordingsPage::deletesAfterStoppingPlayback()
{
    _select(QStringLiteral("clip.mp4"));
    QTRY_COMPARE_WITH_TIMEOUT(_player->playbackState(), QMediaPlayer::PlayingState, 20000);

    // Forgets earlier requests, so that one entry and a callable callback can only come from this
    // click.
    _dialogTexts.clear();
    _pendingAccept = QJSValue();
    _click(_item(QStringLiteral("videoRecordingsDelete")));
    QTRY_COMPARE_WITH_TIMEOUT(_dialogTexts.size(), 1, 10000);
    QCOMPARE(_dialogTexts.first(),
             QStringLiteral("Delete Recording / clip.mp4 and its telemetry will be deleted permanently. Is this really what you want?"));
    QVERIFY(_pendingAccept.isCallable());
    // Asking alone must not delete anything.
    QVERIFY(QFileInfo::exists(_video(QStringLiteral("clip.mp4"))));

    // Playback has stopped and the source is released before the file goes.
    bool stoppedFirst = false;
    // The handler runs inside the list's signal, so it sees the player as it is at that moment,
    // not after the callback has finished. Without the signal the flag stays false and the test
    // fails.
    const QMetaObject::Connection watch = connect(_list, &VideoRecordingList::recordingsChanged, this, [this, &stoppedFirst]() {
        stoppedFirst = _player->source().isEmpty() && (_player->playbackState() == QMediaPlayer::StoppedState);
    });
    const QJSValue result = _pendingAccept.call();
    // An exception in the QML callback comes back as an error value and would otherwise pass
    // unnoticed.
    QVERIFY2(!result.isError(), qPrintable(result.toString()));
    // The handler refers to a local variable, so it must not stay connected after this function.
    disconnect(watch);
    QVERIFY(stoppedFirst);
    QVERIFY(!QFileInfo::exists(_video(QStringLiteral("clip.mp4"))));
    QVERIFY(!QFileInfo::exists(_video(QStringLiteral("clip.ass"))));
    // No second dialog, so no failure was reported.
    QCOMPARE(_dialogTexts.size(), 1);
    QCOMPARE(_page->property("selectedPath").toString(), QString());
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("videoRecordingsHint")), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(findAll(_window->contentItem(), QStringLiteral("videoRecordingName")).size(), 3, 10000);
}

void tst_VideoRecordingsPage::tellsWhenTelemetryStays()
{
    _select(QStringLiteral("stuck.mov"));
    _dialogTexts.clear();
    _click(_item(QStringLiteral("videoRecordingsDelete")));
    QTRY_COMPARE_WITH_TIMEOUT(_dialogTexts.size(), 1, 10000);
    // Must be set before the call that causes the warning. It also makes the test fail if the
    // warning does not come.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Unable to delete .*stuck\\.ass")));
    (void) _pendingAccept.call();
    // The first entry is the question, the second the report that follows the deletion.
    QTRY_COMPARE_WITH_TIMEOUT(_dialogTexts.size(), 2, 10000);
    QCOMPARE(_dialogTexts.last(), QStringLiteral("Delete Recording / The recording was deleted, but its telemetry file could not be deleted."));
    QVERIFY(!QFileInfo::exists(_video(QStringLiteral("stuck.mov"))));
}

void tst_VideoRecordingsPage::saysWhenTheFolderIsEmpty()
{
    const QString empty = _dir.filePath(QStringLiteral("Empty"));
    QVERIFY(QDir().mkpath(empty));
    // Set on the list itself, leaving the save path alone. The list stays on this folder, and the
    // next test records into it.
    _list->setDirectory(empty);
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("videoRecordingsEmpty")), 10000);
    QCOMPARE(_item(QStringLiteral("videoRecordingsEmpty"))->property("text").toString(), QStringLiteral("No recordings in ") + empty);
    QVERIFY(findAll(_window->contentItem(), QStringLiteral("videoRecordingName")).isEmpty());
    QVERIFY(_item(QStringLiteral("videoRecordingsHint")));

    // A recording arriving replaces the text.
    QVERIFY(RecordingFixtures::make(empty + QStringLiteral("/arrived.mkv"), Container::Matroska, 10, 10));
    // Nothing asks for a refresh here: the list has to notice the new file by itself.
    QTRY_VERIFY_WITH_TIMEOUT(_entry(QStringLiteral("arrived.mkv")), 10000);
    QVERIFY(!_item(QStringLiteral("videoRecordingsEmpty")));
}

void tst_VideoRecordingsPage::recordingBeingWrittenIsNotDeleted()
{
    // A live source records for about six seconds into the listed folder.
    const QString path = _list->directory() + QStringLiteral("/live.mkv");
    QProcess recorder;
    // 60 frames at 10 a second make the six seconds. As a live source it keeps to the clock;
    // otherwise the file would be finished almost at once and never be seen while growing.
    recorder.start(QStringLiteral("gst-launch-1.0"),
                   {QStringLiteral("-q"), QStringLiteral("-e"), QStringLiteral("videotestsrc"), QStringLiteral("is-live=true"), QStringLiteral("num-buffers=60"),
                    QStringLiteral("!"), QStringLiteral("video/x-raw,width=320,height=240,framerate=10/1"), QStringLiteral("!"), QStringLiteral("vp8enc"),
                    QStringLiteral("deadline=1"), QStringLiteral("!"), QStringLiteral("matroskamux"), QStringLiteral("streamable=true"), QStringLiteral("!"),
                    QStringLiteral("filesink"), QStringLiteral("location=") + path});
    QVERIFY(recorder.waitForStarted());
    const QString name = QStringLiteral("live.mkv");
    // The details are empty until the file is listed, so this waits for both the entry and its
    // mark. It has to succeed while the recorder is still running.
    QTRY_VERIFY_WITH_TIMEOUT(_details(name).endsWith(QStringLiteral("(being recorded)")), 20000);
    // Clicked directly because _select expects the file in the Video folder.
    _click(_entry(QStringLiteral("live.mkv")));
    QTRY_COMPARE_WITH_TIMEOUT(_page->property("selectedPath").toString(), QFileInfo(path).absoluteFilePath(), 10000);
    QVERIFY(!_item(QStringLiteral("videoRecordingsDelete"))->isEnabled());

    // Once written it is an ordinary recording that can be deleted.
    QTRY_COMPARE_WITH_TIMEOUT(recorder.state(), QProcess::NotRunning, 60000);
    // Empty details would also lack the mark, so the entry has to be there as well.
    QTRY_VERIFY_WITH_TIMEOUT(!_details(name).isEmpty() && !_details(name).contains(QStringLiteral("(being recorded)")), 20000);
    // The button becomes usable without a new click on the entry; the selection made during
    // recording is still in force, as the next check confirms.
    QTRY_VERIFY_WITH_TIMEOUT(QuickItemProperty::of(_item(QStringLiteral("videoRecordingsDelete")), "enabled").toBool(), 10000);
    QCOMPARE(_page->property("selectedPath").toString(), QFileInfo(path).absoluteFilePath());
    _screenshot(QStringLiteral("recorded"));
}

int main(int argc, char **argv)
{
    // Zero or more is the exit code of the run under the virtual display, and this process just
    // passes it on. A negative value means that the tests run here. It has to come before the
    // application object, which connects to the display.
    if (const int code = ScreenshotTestSupport::rerunUnderXvfb(argc, argv); code >= 0) {
        return code;
    }
    // Set before Qt Multimedia is first used, as it picks its back end then.
    qputenv("QT_MEDIA_BACKEND", "gstreamer");
    QGuiApplication app(argc, argv);
    // Created after the application and so destroyed before it; the windows and QML objects it
    // holds need a living application.
    tst_VideoRecordingsPage test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_VideoRecordingsPage.moc"
