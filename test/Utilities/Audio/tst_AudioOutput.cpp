/*
 * Drives AudioOutput with a scripted speech engine and checks what reaches that engine. Text goes
 * in through say(), is rewritten for speech and lands in the fake's queued list, while the fake's
 * signals travel the other way and change the readiness and pending count of AudioOutput. Tests
 * keep a raw pointer to the engine they pass to the constructor and read it while the AudioOutput
 * still exists. Most need init() before say(), and those that depend on deferred work poll with
 * QTRY_COMPARE so that the event loop can run. Warnings are checked through a log capture created
 * before the calls that cause them.
 */
#include "AudioOutput.h"
#include "SpeechEngine.h"
#include "TestLogCapture.h"

#include <QtCore/QThread>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

using namespace std::chrono_literals;

namespace {

// A scripted engine: the test decides its state and sees every call.
class FakeSpeechEngine : public SpeechEngine
{
    Q_OBJECT
public:
    // The initial state is stored without a signal, so AudioOutput has to read state() to learn
    // that an engine starts out Ready or in Error.
    explicit FakeSpeechEngine(QTextToSpeech::State initialState = QTextToSpeech::Ready, const QString &name = QStringLiteral("fake"))
        : _name(name)
        , _state(initialState)
    {
    }

    QString engineName() const override { return _name; }
    // Switches the name even when the requested engine does not work, and then returns false with
    // the old state kept. A test can thus stay in Error through several requests until one names
    // an entry of workingEngines.
    bool setEngine(const QString &name) override
    {
        engineRequests.append(name);
        _name = name.isEmpty() ? QStringLiteral("default") : name;
        if (workingEngines.contains(name)) {
            _state = QTextToSpeech::Ready;
        }
        // Emitted after name and state are updated, so a directly connected slot already reads the
        // new values.
        emit engineChanged(_name);
        return workingEngines.contains(name);
    }
    QStringList availableEngines() const override { return engines; }
    QTextToSpeech::State state() const override { return _state; }
    QTextToSpeech::ErrorReason errorReason() const override { return _state == QTextToSpeech::Error ? QTextToSpeech::ErrorReason::Initialization : QTextToSpeech::ErrorReason::NoError; }
    QString errorString() const override { return _state == QTextToSpeech::Error ? QStringLiteral("no service") : QString(); }
    QList<QLocale> availableLocales() const override { return locales; }
    QLocale locale() const override { return _locale; }
    void setLocale(const QLocale &locale) override { _locale = locale; }
    QList<QVoice> availableVoices() const override { return {}; }
    void setVoice(const QVoice &) override { ++voiceSets; }
    // Two independent conditions: a test can refuse speech on a Ready engine through speakable,
    // and an engine in Error refuses regardless of that flag.
    bool canSpeak() const override { return speakable && (_state != QTextToSpeech::Error); }
    double volume() const override { return _volume; }
    void setVolume(double volume) override
    {
        ++volumeSets;
        _volume = volume;
    }
    // A refusal returns -1 and leaves both the list and the index untouched. Accepted texts get
    // rising indexes starting at 0, and stop() does not reset them.
    qsizetype enqueue(const QString &text) override
    {
        if (refuseEnqueue) {
            return -1;
        }
        queued.append(text);
        return nextIndex++;
    }
    // Empties the list but emits nothing and keeps the state, so a pending count that drops after
    // stop() was lowered by AudioOutput itself.
    void stop() override
    {
        ++stops;
        queued.clear();
    }

    void setState(QTextToSpeech::State state)
    {
        _state = state;
        emit stateChanged(state);
    }
    // Sets Error first, then emits only errorOccurred and no stateChanged, so the reaction under
    // test comes from the error signal alone.
    void fail(const QString &text)
    {
        _state = QTextToSpeech::Error;
        emit errorOccurred(QTextToSpeech::ErrorReason::Playback, text);
    }
    // Announces the start of a text with the fixed index 0 and leaves queued as it is; only the
    // count kept by AudioOutput can move.
    void begin() { emit aboutToSynthesize(0); }

    QStringList queued;
    QStringList engineRequests;
    QStringList engines;
    QStringList workingEngines;
    // German comes first on purpose of the locale checks: ending up with en_US shows that the
    // locale was chosen, not simply taken from the front.
    QList<QLocale> locales{QLocale(QStringLiteral("de_DE")), QLocale(QStringLiteral("en_US"))};
    int stops = 0;
    int volumeSets = 0;
    int voiceSets = 0;
    bool speakable = true;
    bool refuseEnqueue = false;
    qsizetype nextIndex = 0;

private:
    QString _name;
    QTextToSpeech::State _state;
    QLocale _locale;
    double _volume = 1.0;
};

} // namespace

// QtTest runs the private slots as tests; a slot ending in _data is not a test itself but supplies
// the rows for the slot with the matching name.
class AudioOutputTest : public QObject
{
    Q_OBJECT

private slots:
    void normalize_data();
    void normalize();
    void initWithReadyEngine();
    void initWaitsForTheEngine();
    void noUsableEngineIsReported();
    void sayBeforeInit();
    void volumeAndMute_data();
    void volumeAndMute();
    void zeroVolumeStopsAtOnce();
    void muteAndUnmuteApplyTheVolume();
    void queueIsCapped();
    void speechStartsLowerTheCount();
    void cannotSpeakOrEnqueue();
    void piperFallsBackToTheDefault();
    void failingDefaultHandsOverToAnotherEngine();
    void sayFromAnotherThread();
    void stopDropsPending();
    void platformEngineNeverHangs();
    void bootTestHasNoEngine();
    void instanceIsShared();
};

void AudioOutputTest::normalize_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("spoken");
    QTest::newRow("negative") << QStringLiteral("-5") << QStringLiteral("negative 5");
    QTest::newRow("negative with space") << QStringLiteral("alt - 12") << QStringLiteral("alt negative 12");
    // The hyphen directly follows a letter, so it is not read as a minus sign.
    QTest::newRow("minus after letter") << QStringLiteral("a-5") << QStringLiteral("a-5");
    QTest::newRow("wp lower") << QStringLiteral("wp2") << QStringLiteral("waypoint 2");
    QTest::newRow("wp upper") << QStringLiteral("WP2") << QStringLiteral("waypoint 2");
    QTest::newRow("acronym lower stays") << QStringLiteral("gps") << QStringLiteral("gps");
    QTest::newRow("acronym") << QStringLiteral("GPS") << QStringLiteral("G.P.S.");
    QTest::newRow("acronym with digits") << QStringLiteral("GPS2") << QStringLiteral("G.P.S. 2");
    QTest::newRow("inner digit acronym") << QStringLiteral("I2C bus") << QStringLiteral("I.2.C. bus");
    // The comparison is case-sensitive, so the capital T is part of the expected result.
    QTest::newRow("rtl") << QStringLiteral("RTL") << QStringLiteral("return To launch");
    QTest::newRow("servo function") << QStringLiteral("Servo3_Function") << QStringLiteral("Servo3_Function");
    QTest::newRow("sentence") << QStringLiteral("PreArm: EKF CMD REJ") << QStringLiteral("pre arm: E.K.F. command rejected");
    QTest::newRow("decimal") << QStringLiteral("3.14") << QStringLiteral("3 point 14");
    QTest::newRow("metres") << QStringLiteral("1.5m") << QStringLiteral("1 point 5 meters");
    // Two blanks are expected: the one already in the text stays, and the replacement brings its
    // own, as the row above shows.
    QTest::newRow("metres with space") << QStringLiteral("alt 20 m.") << QStringLiteral("alt 20  meters.");
    QTest::newRow("not metres") << QStringLiteral("5min") << QStringLiteral("5min");
    // 1500 splits into 1 * 1000 + 500, and the remainder is spoken as "millisecond" without a
    // plural.
    QTest::newRow("seconds and ms") << QStringLiteral("1500ms") << QStringLiteral("1 second and 500 millisecond");
    QTest::newRow("one minute") << QStringLiteral("60000ms") << QStringLiteral("1 minute");
    // 125000 is 2 * 60000 + 5 * 1000; with no milliseconds left over, that part is dropped.
    QTest::newRow("minutes and seconds") << QStringLiteral("125000ms") << QStringLiteral("2 minutes and 5 seconds");
    QTest::newRow("plural seconds") << QStringLiteral("2000ms") << QStringLiteral("2 seconds");
    // Below 1000 the duration keeps its digits and unit.
    QTest::newRow("short stays") << QStringLiteral("999ms") << QStringLiteral("999ms");
    // The first duration found decides what is replaced: both places with 1500ms change, while the
    // different 2500ms between them stays.
    QTest::newRow("only the first duration") << QStringLiteral("1500ms then 2500ms then 1500ms")
                                             << QStringLiteral("1 second and 500 millisecond then 2500ms then 1 second and 500 millisecond");
}

void AudioOutputTest::normalize()
{
    QFETCH(QString, text);
    QFETCH(QString, spoken);
    QCOMPARE(AudioOutput::normalizeTextForSpeech(text), spoken);
}

void AudioOutputTest::initWithReadyEngine()
{
    auto *const engine = new FakeSpeechEngine;
    AudioOutput audio(engine);
    audio.init(40, false);
    QVERIFY(audio.isInitialized());
    QVERIFY(audio.canSpeak());
    QCOMPARE(engine->locale(), QLocale(QStringLiteral("en_US")));
    // Volumes are percentages on the AudioOutput side and 0.0 to 1.0 on the engine side, so 40
    // arrives as 0.4.
    QCOMPARE(engine->volume(), 0.4);

    audio.init(90, true); // a second init does nothing
    QCOMPARE(audio._volume(), 40.0);
    QVERIFY(!audio.isMuted());

    audio.say(QStringLiteral("WP3 reached"));
    QCOMPARE(engine->queued, QStringList{QStringLiteral("waypoint 3 reached")});
    QCOMPARE(audio.queuedCount(), 1);
}

void AudioOutputTest::initWaitsForTheEngine()
{
    // Speaking is neither Ready nor Error, so init() can neither finish nor give up yet.
    auto *const engine = new FakeSpeechEngine(QTextToSpeech::Speaking);
    AudioOutput audio(engine);
    audio.init(100, false);
    QVERIFY(!audio.isInitialized());
    // The signal is handled inside this call: the next line expects the result without running an
    // event loop.
    engine->setState(QTextToSpeech::Ready);
    QVERIFY(audio.isInitialized());
    QCOMPARE(engine->volume(), 1.0);
}

void AudioOutputTest::noUsableEngineIsReported()
{
    TestLogCapture log;
    auto *const engine = new FakeSpeechEngine(QTextToSpeech::Error);
    AudioOutput audio(engine);
    // A short timeout brings the warning well within the polling time of QTRY_COMPARE. The fake
    // lists no other engines, so there is nothing to switch to.
    audio.setReadinessTimeout(20ms);
    audio.init(100, false);
    QVERIFY(!audio.isInitialized());
    QTRY_COMPARE(log.count(QStringLiteral("No usable QTextToSpeech engine available. Engine: \"fake\""), QtWarningMsg), 1);
    audio.say(QStringLiteral("hello"));
    QVERIFY(engine->queued.isEmpty());
}

void AudioOutputTest::sayBeforeInit()
{
    TestLogCapture log;
    auto *const engine = new FakeSpeechEngine;
    AudioOutput audio(engine);
    audio.say(QStringLiteral("early"));
    audio.say(QStringLiteral("early"));
    // The same text twice gives two warnings; repeats are not merged. The engine is Ready here, so
    // the missing init() alone blocks speech.
    QCOMPARE(log.count(QStringLiteral("AudioOutput not initialized. Call init() before using say()."), QtWarningMsg), 2);
    QVERIFY(engine->queued.isEmpty());
}

void AudioOutputTest::volumeAndMute_data()
{
    QTest::addColumn<double>("volume");
    QTest::addColumn<bool>("muted");
    QTest::addColumn<double>("engineVolume");
    QTest::addColumn<bool>("speaks");
    // Out-of-range input is clamped: 150 becomes 100 and reaches the engine as 1.0, and -3 becomes
    // 0, which also suppresses speech just as muting does.
    QTest::newRow("above range") << 150.0 << false << 1.0 << true;
    QTest::newRow("below range") << -3.0 << false << 0.0 << false;
    QTest::newRow("half") << 50.0 << false << 0.5 << true;
    QTest::newRow("muted") << 80.0 << true << 0.0 << false;
}

void AudioOutputTest::volumeAndMute()
{
    QFETCH(double, volume);
    QFETCH(bool, muted);
    QFETCH(double, engineVolume);
    QFETCH(bool, speaks);

    auto *const engine = new FakeSpeechEngine;
    AudioOutput audio(engine);
    audio.init(volume, muted);
    QCOMPARE(engine->volume(), engineVolume);
    audio.say(QStringLiteral("test"));
    QCOMPARE(engine->queued.size(), speaks ? 1 : 0);
}

void AudioOutputTest::zeroVolumeStopsAtOnce()
{
    auto *const engine = new FakeSpeechEngine;
    AudioOutput audio(engine);
    audio.init(70, false);
    audio.say(QStringLiteral("one"));
    audio.say(QStringLiteral("two"));
    QCOMPARE(audio.queuedCount(), 2);
    // Taken as a baseline so that the check below counts only the stop caused by setVolume(0).
    const int stopsBefore = engine->stops;
    audio.setVolume(0);
    QCOMPARE(engine->stops, stopsBefore + 1);
    QCOMPARE(audio.queuedCount(), 0);
    QCOMPARE(engine->volume(), 0.0);
}

void AudioOutputTest::muteAndUnmuteApplyTheVolume()
{
    auto *const engine = new FakeSpeechEngine;
    AudioOutput audio(engine);
    audio.init(60, false);
    // init() sets the volume too, so later changes are counted from here.
    const int sets = engine->volumeSets;
    audio.setVolume(60); // unchanged: nothing
    QCOMPARE(engine->volumeSets, sets);
    audio.setMuted(true);
    QCOMPARE(engine->volume(), 0.0);
    audio.setMuted(false);
    QCOMPARE(engine->volume(), 0.6);
    // One set for muting and one for unmuting. The 60 survives the mute and comes back as 0.6.
    QCOMPARE(engine->volumeSets, sets + 2);
}

void AudioOutputTest::queueIsCapped()
{
    TestLogCapture log;
    auto *const engine = new FakeSpeechEngine;
    AudioOutput audio(engine);
    audio.init(100, false);
    // No start signal is sent, so the count climbs with each text up to the limit, which the next
    // check pins at 20, without a stop.
    for (int i = 0; i < AudioOutput::maxQueuedTexts; ++i) {
        audio.say(QStringLiteral("text %1").arg(i));
    }
    QCOMPARE(audio.queuedCount(), 20);
    QCOMPARE(engine->stops, 0);

    // Text 21 finds the queue full: the 20 waiting texts are dropped by one stop, then the new
    // text is queued, leaving a count of 1.
    audio.say(QStringLiteral("newest"));
    QCOMPARE(engine->stops, 1);
    QCOMPARE(audio.queuedCount(), 1);
    QCOMPARE(engine->queued, QStringList{QStringLiteral("newest")});
    QCOMPARE(log.count(QStringLiteral("Text queue exceeded maximum size. Stopped current speech."), QtWarningMsg), 1);
}

void AudioOutputTest::speechStartsLowerTheCount()
{
    auto *const engine = new FakeSpeechEngine;
    AudioOutput audio(engine);
    audio.init(100, false);
    audio.say(QStringLiteral("a"));
    audio.say(QStringLiteral("b"));
    engine->begin();
    QCOMPARE(audio.queuedCount(), 1);
    engine->begin();
    // One start more than there are texts: the count goes 2, 1, 0 and must stay at 0 instead of
    // turning negative.
    engine->begin();
    QCOMPARE(audio.queuedCount(), 0);
    audio.say(QStringLiteral("c"));
    engine->setState(QTextToSpeech::Speaking);
    // Returning to Ready clears the count even though no start was announced for "c".
    engine->setState(QTextToSpeech::Ready); // everything spoken
    QCOMPARE(audio.queuedCount(), 0);
}

void AudioOutputTest::cannotSpeakOrEnqueue()
{
    TestLogCapture log;
    auto *const mute = new FakeSpeechEngine;
    mute->speakable = false;
    AudioOutput quiet(mute);
    quiet.init(100, false);
    quiet.say(QStringLiteral("GPS"));
    // The warning quotes the text as passed in, not the spoken form "G.P.S.".
    QCOMPARE(log.count(QStringLiteral("Speech Not Supported: \"GPS\""), QtWarningMsg), 1);

    auto *const refusing = new FakeSpeechEngine;
    refusing->refuseEnqueue = true;
    AudioOutput audio(refusing);
    audio.init(100, false);
    audio.say(QStringLiteral("hello"));
    QCOMPARE(log.count(QStringLiteral("Failed to enqueue speech. State:"), QtWarningMsg), 1);
    // A text counts as pending only if the engine accepted it, so the -1 leaves the count at 0.
    QCOMPARE(audio.queuedCount(), 0);
}

void AudioOutputTest::piperFallsBackToTheDefault()
{
    TestLogCapture log;
    auto *const engine = new FakeSpeechEngine(QTextToSpeech::Ready, QStringLiteral("piper"));
    AudioOutput audio(engine);
    audio.init(100, false);
    audio.say(QStringLiteral("one"));
    engine->fail(QStringLiteral("model missing"));
    // The pending count is cleared while the error signal is being handled, before any engine
    // switch.
    QCOMPARE(audio.queuedCount(), 0);
    QVERIFY(engine->engineRequests.isEmpty()); // the fallback runs from the event loop
    // Polling runs the event loop, which lets the deferred switch happen. The comparison covers
    // the whole list, so exactly one request is expected.
    QTRY_COMPARE(engine->engineRequests, QStringList{QString()});
    QCOMPARE(log.count(QStringLiteral("Piper failed, falling back to the default TTS engine"), QtWarningMsg), 1);
    QVERIFY(log.contains(QStringLiteral("TTS error occurred. Reason:")));

    const int voiceSets = engine->voiceSets;
    // workingEngines is empty, so the switch left the fake in Error; this signal plays the part of
    // the new engine becoming ready.
    engine->setState(QTextToSpeech::Ready);
    QVERIFY(engine->voiceSets >= voiceSets);
    QCOMPARE(engine->locale(), QLocale(QStringLiteral("en_US")));
}

void AudioOutputTest::failingDefaultHandsOverToAnotherEngine()
{
    auto *const engine = new FakeSpeechEngine(QTextToSpeech::Error, QStringLiteral("speechd"));
    engine->engines = {QStringLiteral("flite"), QStringLiteral("speechd"), QStringLiteral("other")};
    engine->workingEngines = {QStringLiteral("other")};
    AudioOutput audio(engine);
    // With a one-hour timeout the hand-over cannot be the work of the timer; it has to happen
    // within init().
    audio.setReadinessTimeout(1h);
    audio.init(100, false);
    // The failing engine "speechd" is skipped, "flite" is tried and stays in Error, and "other"
    // works, which ends the search.
    QCOMPARE(engine->engineRequests, (QStringList{QStringLiteral("flite"), QStringLiteral("other")}));
    QVERIFY(audio.isInitialized());
    audio.say(QStringLiteral("hello"));
    QCOMPARE(engine->queued, QStringList{QStringLiteral("hello")});
}

void AudioOutputTest::sayFromAnotherThread()
{
    auto *const engine = new FakeSpeechEngine;
    AudioOutput audio(engine);
    audio.init(100, false);
    // The lambda holds a reference to audio, so the thread has to finish before audio goes out of
    // scope.
    QThread *const thread = QThread::create([&audio]() { audio.say(QStringLiteral("from afar")); });
    thread->start();
    // This blocks the main thread without running its event loop, so say() must return without
    // waiting for that thread to take the text.
    QVERIFY(thread->wait(5000));
    delete thread;
    // The text reaches the engine only once the main thread processes events, which the polling
    // does.
    QTRY_COMPARE(engine->queued, QStringList{QStringLiteral("from afar")});
    QCOMPARE(audio.queuedCount(), 1);
}

void AudioOutputTest::stopDropsPending()
{
    auto *const engine = new FakeSpeechEngine;
    AudioOutput audio(engine);
    audio.init(100, false);
    audio.say(QStringLiteral("one"));
    audio.stop();
    QCOMPARE(audio.queuedCount(), 0);
    QVERIFY(engine->queued.isEmpty());
}

void AudioOutputTest::platformEngineNeverHangs()
{
    // Whatever speech service this machine has (often none, or no audio device): no crash, no
    // hang, and say() stays harmless.
    QElapsedTimer timer;
    timer.start();
    {
        // The inner block puts the destructor inside the measured time, so a hang on shutdown
        // counts as well.
        AudioOutput audio;
        audio.setReadinessTimeout(200ms);
        audio.init(50, false);
        // 25 texts exceed the queue limit of 20, so the overflow path may be taken on a real
        // engine too.
        for (int i = 0; i < 25; ++i) {
            audio.say(QStringLiteral("GPS %1 lost").arg(i));
        }
        // Longer than the 200 ms readiness timeout, so that timeout can expire before the next
        // say().
        QTest::qWait(400);
        audio.say(QStringLiteral("still fine"));
        audio.setMuted(true);
    }
    QVERIFY(timer.elapsed() < 30000);
}

void AudioOutputTest::bootTestHasNoEngine()
{
    TestLogCapture log;
    // The flag is static and is set before construction, since the constructor already picks the
    // "none" engine. It is reset at the end because later tests share it.
    AudioOutput::setSimpleBootTest(true);
    {
        AudioOutput audio;
        QCOMPARE(audio.engine()->engineName(), QStringLiteral("none"));
        audio.init(100, false);
        audio.say(QStringLiteral("silent"));
        QVERIFY(!audio.isInitialized());
    }
    AudioOutput::setSimpleBootTest(false);
    // In this mode say() stays silent about the missing initialization, unlike in sayBeforeInit().
    QCOMPARE(log.count(QStringLiteral("AudioOutput not initialized")), 0);
    QCOMPARE(log.count(QStringLiteral("No usable QTextToSpeech engine")), 0);
}

void AudioOutputTest::instanceIsShared()
{
    AudioOutput::setSimpleBootTest(true); // no speech service needed here
    // QPointer becomes null when its object is destroyed, so the checks do not rely on a stale
    // address.
    QPointer<AudioOutput> first = AudioOutput::instance();
    QVERIFY(first);
    QCOMPARE(AudioOutput::instance(), first.data());
    delete first.data();
    // After the deletion instance() has to build a new object instead of returning the destroyed
    // one.
    QPointer<AudioOutput> second = AudioOutput::instance();
    QVERIFY(second);
    delete second.data();
    AudioOutput::setSimpleBootTest(false);
}

// Creates a QCoreApplication, which gives the polling and waiting calls an event loop without
// needing a display. The moc include after it is required because the Q_OBJECT classes are defined
// in a source file.
QTEST_GUILESS_MAIN(AudioOutputTest)
#include "tst_AudioOutput.moc"
