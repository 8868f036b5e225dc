/*
 * Speaks vehicle messages through a SpeechEngine, after rewriting them into words that sound
 * right. init() has to come first: it stores the volume, connects the engine and finishes at once
 * if the engine is ready, otherwise when the engine reports Ready. say() filters and normalizes on
 * the caller's thread, then hands the result to the object's own thread, where _enqueue() passes
 * it to the engine. The counter _queuedCount follows the texts still waiting and is touched on
 * that thread, while the settings read from other threads are atomics. Engine errors go to
 * _runEngineFallback(), which may switch engines and choose a voice again.
 */
#include "AudioOutput.h"

#include "SpeechEngine.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QThread>

#include <algorithm>

MOX_LOGGING_CATEGORY(AudioOutputLog, "Utilities.AudioOutput")

namespace AudioOutputTables {

// Words written in vehicle messages and how to say them (looked up in upper case).
const QHash<QString, QString> &abbreviations()
{
    // Keys must be upper case, since the lookup upper-cases the word first. They must not end in a
    // digit either: normalizeTextForSpeech() splits trailing digits off before looking, so "WP12"
    // is looked up as "WP".
    static const QHash<QString, QString> table = {
        {QStringLiteral("ERR"), QStringLiteral("error")},
        {QStringLiteral("POSCTL"), QStringLiteral("Position Control")},
        {QStringLiteral("ALTCTL"), QStringLiteral("Altitude Control")},
        {QStringLiteral("AUTO_RTL"), QStringLiteral("auto return to launch")},
        {QStringLiteral("RTL"), QStringLiteral("return To launch")},
        {QStringLiteral("ACCEL"), QStringLiteral("accelerometer")},
        {QStringLiteral("RC_MAP_MODE_SW"), QStringLiteral("RC mode switch")},
        {QStringLiteral("REJ"), QStringLiteral("rejected")},
        {QStringLiteral("WP"), QStringLiteral("waypoint")},
        {QStringLiteral("CMD"), QStringLiteral("command")},
        {QStringLiteral("COMPID"), QStringLiteral("component eye dee")},
        {QStringLiteral("PARAMS"), QStringLiteral("parameters")},
        {QStringLiteral("ID"), QStringLiteral("I.D.")},
        {QStringLiteral("ADSB"), QStringLiteral("A.D.S.B.")},
        {QStringLiteral("PREARM"), QStringLiteral("pre arm")},
        {QStringLiteral("PITOT"), QStringLiteral("pee toe")},
        {QStringLiteral("SERVOX_FUNCTION"), QStringLiteral("Servo X Function")},
        {QStringLiteral("CNT"), QStringLiteral("count")},
        {QStringLiteral("DNST"), QStringLiteral("density")},
        {QStringLiteral("TKOFF"), QStringLiteral("takeoff")},
        {QStringLiteral("TERRN"), QStringLiteral("terrain")},
        {QStringLiteral("AROT"), QStringLiteral("autorotation")},
        {QStringLiteral("TCAL"), QStringLiteral("temperature calibration")},
        {QStringLiteral("PWR"), QStringLiteral("power")},
        {QStringLiteral("PERF"), QStringLiteral("performance")},
        {QStringLiteral("CFG"), QStringLiteral("config")},
        {QStringLiteral("FBWA"), QStringLiteral("fly-by-wire A")},
        {QStringLiteral("EKF"), QStringLiteral("E.K.F.")},
    };
    return table;
}

// Acronyms spoken letter by letter (matched exactly as written).
const QSet<QString> &spelledAcronyms()
{
    // The abbreviations are searched first, so a word present in both tables takes its
    // abbreviation. The match is case-sensitive: "GPS" becomes "G.P.S.", while "gps" is left
    // alone.
    static const QSet<QString> set = {
        QStringLiteral("GPS"), QStringLiteral("GNSS"), QStringLiteral("GCS"), QStringLiteral("ESC"), QStringLiteral("VTOL"),
        QStringLiteral("RC"), QStringLiteral("IMU"), QStringLiteral("AHRS"), QStringLiteral("INS"), QStringLiteral("CPU"),
        QStringLiteral("RPM"), QStringLiteral("SD"), QStringLiteral("USB"), QStringLiteral("PWM"), QStringLiteral("PPS"),
        QStringLiteral("CRC"), QStringLiteral("ICAO"), QStringLiteral("SIH"), QStringLiteral("HAGL"), QStringLiteral("FMU"),
        QStringLiteral("UTM"), QStringLiteral("MAV"), QStringLiteral("FFT"), QStringLiteral("AFS"), QStringLiteral("AMSL"),
        QStringLiteral("MSL"), QStringLiteral("HDOP"), QStringLiteral("GPIO"), QStringLiteral("SITL"), QStringLiteral("ODID"),
        QStringLiteral("TCP"), QStringLiteral("UDP"), QStringLiteral("UART"), QStringLiteral("I2C"), QStringLiteral("IOMCU"),
        QStringLiteral("FTP"), QStringLiteral("NACK"), QStringLiteral("NED"), QStringLiteral("RSSI"), QStringLiteral("OSD"),
        QStringLiteral("MSP"), QStringLiteral("DMA"), QStringLiteral("DFU"), QStringLiteral("DNA"), QStringLiteral("EFI"),
        QStringLiteral("ISR"), QStringLiteral("WDG"), QStringLiteral("NMEA"), QStringLiteral("RTCM"), QStringLiteral("VTX"),
        QStringLiteral("WMM"), QStringLiteral("HW"), QStringLiteral("SW"), QStringLiteral("FW"), QStringLiteral("RX"),
        QStringLiteral("LLH"), QStringLiteral("IP"), QStringLiteral("IO"), QStringLiteral("RF"), QStringLiteral("LQ"),
        QStringLiteral("DEVID"),
    };
    return set;
}

// Splits the duration by integer division and drops what is finer than the two units in use. From
// one minute up these are minutes and seconds: 65000 gives "1 minute and 5 seconds", and 61500
// gives "1 minute and 1 second". Below that they are seconds and milliseconds. A second part of
// zero is left out, so 120000 gives "2 minutes".
QString durationText(qint64 ms)
{
    QString text;
    if (ms > 59999) {
        const qint64 minutes = ms / 60000;
        text = QStringLiteral("%1 minute%2").arg(minutes).arg(minutes > 1 ? QStringLiteral("s") : QString());
        const qint64 seconds = (ms % 60000) / 1000;
        if (seconds >= 1) {
            text += QStringLiteral(" and %1 second%2").arg(seconds).arg(seconds > 1 ? QStringLiteral("s") : QString());
        }
    } else {
        const qint64 seconds = ms / 1000;
        text = QStringLiteral("%1 second%2").arg(seconds).arg(seconds > 1 ? QStringLiteral("s") : QString());
        const qint64 milliseconds = ms % 1000;
        if (milliseconds >= 1) {
            text += QStringLiteral(" and %1 millisecond").arg(milliseconds);
        }
    }
    return text;
}

} // namespace AudioOutputTables

namespace AudioOutputSingleton {

// Guards the pointer below, both when instance() creates the object and when the destructor clears
// it. It is not recursive, so the constructor must not call instance().
QMutex mutex;
AudioOutput *pointer = nullptr;
std::atomic<bool> staticDestruction{false};
std::atomic<bool> bootTest{false};

// Its destructor runs during static destruction and makes instance() return null from then on. The
// guard object is declared after the mutex and so is destroyed before it, which keeps late callers
// of instance() from locking a destroyed mutex.
struct ExitGuard {
    ~ExitGuard() { staticDestruction = true; }
};
ExitGuard exitGuard;

} // namespace AudioOutputSingleton

// Creates the object on first use, under the lock, and returns null once static destruction has
// begun, so callers that may run that late must check the result. The object belongs to the thread
// that makes the first call, and engine work is later queued to that thread.
AudioOutput *AudioOutput::instance()
{
    if (AudioOutputSingleton::staticDestruction.load()) {
        return nullptr;
    }
    QMutexLocker locker(&AudioOutputSingleton::mutex);
    if (!AudioOutputSingleton::pointer) {
        AudioOutputSingleton::pointer = new AudioOutput();
        // The object goes away with the application. The connection is direct because no event
        // loop is left to deliver a queued call by then, and having the object as context drops
        // the connection if it is deleted earlier.
        if (QCoreApplication *const application = QCoreApplication::instance()) {
            AudioOutput *const created = AudioOutputSingleton::pointer;
            (void) connect(application, &QObject::destroyed, created, [created]() { delete created; }, Qt::DirectConnection);
        }
    }
    return AudioOutputSingleton::pointer;
}

// Has to be called before the first instance() to have its full effect, because the constructor
// reads the flag when it picks the engine. Later it still silences the warning in say() and keeps
// init() from starting the readiness timer.
void AudioOutput::setSimpleBootTest(bool bootTest)
{
    AudioOutputSingleton::bootTest = bootTest;
}

bool AudioOutput::simpleBootTest()
{
    return AudioOutputSingleton::bootTest.load();
}

// A null engine means one is created here as a child. An engine passed in without a parent is
// adopted, and one that already has a parent stays owned by that parent.
AudioOutput::AudioOutput(SpeechEngine *engine, QObject *parent)
    : QObject(parent)
    , _engine(engine)
{
    if (!_engine) {
        const bool noEngine = QCoreApplication::instance() && simpleBootTest();
        // Marks the engine as chosen on purpose, so _runEngineFallback() does not replace "none"
        // with an installed engine during a boot test.
        _explicitEngine = noEngine;
        _engine = new QtSpeechEngine(noEngine ? QStringLiteral("none") : QString(), this);
    } else {
        if (!_engine->parent()) {
            _engine->setParent(this);
        }
    }
    // The starting engine counts as tried, so the fallback does not come back to it.
    _triedEngines.append(_engine->engineName());

    _readinessTimer.setSingleShot(true);
    _readinessTimer.setInterval(std::chrono::seconds(10));
    (void) connect(&_readinessTimer, &QTimer::timeout, this, &AudioOutput::_onReadinessTimeout);
}

AudioOutput::~AudioOutput()
{
    // Clears the shared pointer only if it is this object; instances constructed directly leave
    // the singleton alone.
    QMutexLocker locker(&AudioOutputSingleton::mutex);
    if (AudioOutputSingleton::pointer == this) {
        AudioOutputSingleton::pointer = nullptr;
    }
}

double AudioOutput::_volume() const
{
    // The setting is stored as given and limited on reading: 150 counts as 100, and -5 as 0.
    return std::clamp(_volumeSetting.load(), 0.0, 100.0);
}

void AudioOutput::_connectEngine()
{
    // init() can run again while the engine is still getting ready. Without this check the signals
    // would be connected twice and each synthesized text would be counted off twice.
    if (_engineConnected || !_engine) {
        return;
    }
    _engineConnected = true;
    (void) connect(_engine, &SpeechEngine::stateChanged, this, &AudioOutput::_onStateChanged);
    (void) connect(_engine, &SpeechEngine::errorOccurred, this, [this](QTextToSpeech::ErrorReason reason, const QString &text) {
        _onErrorOccurred(static_cast<int>(reason), text);
    });
    (void) connect(_engine, &SpeechEngine::aboutToSynthesize, this, [this](qsizetype) {
        // A text leaves the count when its synthesis begins. The count may already have been reset
        // by a stop or an error when this signal comes, hence the check against going below zero.
        if (_queuedCount > 0) {
            --_queuedCount;
        }
    });
    (void) connect(_engine, &SpeechEngine::engineChanged, this, &AudioOutput::_onEngineChanged);
}

// Does nothing once initialization is finished. Until then a repeated call replaces the stored
// volume and mute state and checks the engine again.
void AudioOutput::init(double volumePercent, bool muted)
{
    if (_initialized.load()) {
        return;
    }
    _volumeSetting = volumePercent;
    _muted = muted;
    _initRequested = true;
    // Connected before the state is examined, so that a later change to Ready reaches
    // _onStateChanged() and completes the initialization.
    _connectEngine();

    // An engine that failed before the connection was made will not report that error again, so
    // the fallback is started here. It may complete the initialization itself, which is why the
    // flag is checked afterwards.
    if (_engine->state() == QTextToSpeech::Error) {
        _runEngineFallback();
        if (_initialized.load()) {
            return;
        }
    }

    if (_engine->state() != QTextToSpeech::Ready) {
        qCDebug(AudioOutputLog) << "QTextToSpeech engine not ready; deferring init. State:" << _engine->state();
        if (!simpleBootTest()) {
            _readinessTimer.start();
        }
        return;
    }

    _finishInit();
}

// Reports the problem and gives up nothing: if the engine becomes Ready later, _onStateChanged()
// still finishes the initialization.
void AudioOutput::_onReadinessTimeout()
{
    if (_initialized.load()) {
        return;
    }
    qCWarning(AudioOutputLog) << "No usable QTextToSpeech engine available. Engine:" << _engine->engineName()
                              << "State:" << _engine->state() << "Reason:" << _engine->errorReason() << _engine->errorString();
}

// Runs on the object's thread with the engine Ready. The voice is chosen first because that sets
// _canSpeak, which say() reads on other threads as soon as it sees _initialized.
void AudioOutput::_finishInit()
{
    _readinessTimer.stop();
    _chooseLocaleAndVoice();

    if (AudioOutputLog().isDebugEnabled()) {
        (void) connect(_engine, &SpeechEngine::localeChanged, this, [](const QLocale &locale) {
            qCDebug(AudioOutputLog) << "TTS Locale change to:" << locale;
        });
        (void) connect(_engine, &SpeechEngine::volumeChanged, this, [](double volume) {
            qCDebug(AudioOutputLog) << "TTS Volume changed to:" << volume;
        });
    }

    // Set before the volume is applied. setVolume() and setMuted() store their value first and
    // then test this flag, so a change made at this moment is either read by _applyVolume() below
    // or queues a call of its own.
    _initialized = true;
    _applyVolume();
    qCDebug(AudioOutputLog) << "AudioOutput initialized with volume:" << _volume() << "%";
}

// Needed after every change of engine, since it also refreshes _canSpeak. It returns without
// touching anything while the engine is not Ready. QTextToSpeech lists the voices of the current
// locale, so the locale is set before the voices are asked for.
void AudioOutput::_chooseLocaleAndVoice()
{
    if (!_engine || (_engine->state() != QTextToSpeech::Ready)) {
        return;
    }
    const QLocale english(QStringLiteral("en_US"));
    if (_engine->availableLocales().contains(english)) {
        _engine->setLocale(english);
    }
    const QList<QVoice> voices = _engine->availableVoices();
    if (!voices.isEmpty()) {
        _engine->setVoice(voices.first());
    }
    _canSpeak = _engine->canSpeak();
}

// May be called from another thread: the value is stored at once and the engine is updated on the
// object's thread. Before initialization it is only stored, and _finishInit() applies it.
void AudioOutput::setVolume(double volumePercent)
{
    _volumeSetting = volumePercent;
    if (_initialized.load()) {
        (void) QMetaObject::invokeMethod(this, &AudioOutput::_applyVolume, (QThread::currentThread() == thread()) ? Qt::DirectConnection : Qt::QueuedConnection);
    }
}

// Leaves the volume setting untouched, so unmuting brings back the previous level.
void AudioOutput::setMuted(bool muted)
{
    _muted = muted;
    if (_initialized.load()) {
        (void) QMetaObject::invokeMethod(this, &AudioOutput::_applyVolume, (QThread::currentThread() == thread()) ? Qt::DirectConnection : Qt::QueuedConnection);
    }
}

void AudioOutput::_applyVolume()
{
    const double effective = _muted.load() ? 0.0 : _volume();
    // qFuzzyCompare() is relative and unsuited to values near zero, so both sides are shifted by
    // one.
    if (qFuzzyCompare(effective + 1.0, _lastVolume + 1.0)) {
        return;
    }
    _lastVolume = effective;
    // Silence also discards the speech under way and what is waiting, so old messages are not
    // heard when the sound returns.
    if (effective <= 0.0) {
        _engine->stop();
        _queuedCount = 0;
    }
    // The engine takes 0.0 to 1.0, so 75 percent becomes 0.75.
    _engine->setVolume(effective / 100.0);
    qCDebug(AudioOutputLog) << "AudioOutput volume set to:" << effective << "%";
}

// Can be called from another thread, because the checks here read atomics. Text said before
// initialization, while muted or at zero volume is dropped, not kept for later.
void AudioOutput::say(const QString &text, TextMods textMods)
{
    if (!_initialized.load()) {
        if (!simpleBootTest()) {
            qCWarning(AudioOutputLog) << "AudioOutput not initialized. Call init() before using say().";
        }
        return;
    }
    if ((_volume() <= 0.0) || _muted.load()) {
        return;
    }
    if (!_canSpeak.load()) {
        qCWarning(AudioOutputLog) << "Speech Not Supported:" << text;
        return;
    }

    QString spoken = normalizeTextForSpeech(text);
    if (textMods.testFlag(TextMod::Translate)) {
        spoken = QCoreApplication::translate("AudioOutput", "%1").arg(spoken);
    }
    if (spoken.isEmpty()) {
        return;
    }

    // The engine is used on the object's thread only. From elsewhere the text is captured by
    // value, so it outlives the caller.
    if (QThread::currentThread() == thread()) {
        _enqueue(spoken);
    } else {
        (void) QMetaObject::invokeMethod(this, [this, spoken]() { _enqueue(spoken); }, Qt::QueuedConnection);
    }
}

// When the limit is reached, everything waiting is thrown away and the new text is still queued,
// so the latest message is heard rather than a growing backlog.
void AudioOutput::_enqueue(const QString &text)
{
    if (_queuedCount >= maxQueuedTexts) {
        _engine->stop();
        _queuedCount = 0;
        qCWarning(AudioOutputLog) << "Text queue exceeded maximum size. Stopped current speech.";
    }
    const qsizetype index = _engine->enqueue(text);
    // A refused text is not counted, as no start of synthesis would follow to count it off.
    if (index < 0) {
        qCWarning(AudioOutputLog) << "Failed to enqueue speech. State:" << _engine->state() << "Reason:" << _engine->errorReason();
        return;
    }
    ++_queuedCount;
    qCDebug(AudioOutputLog) << "Enqueued text with index:" << index << ", Queue Size:" << _queuedCount;
}

// From another thread the stop is queued, so speech may still be heard for a moment after this
// returns.
void AudioOutput::stop()
{
    if (QThread::currentThread() != thread()) {
        (void) QMetaObject::invokeMethod(this, &AudioOutput::stop, Qt::QueuedConnection);
        return;
    }
    if (_engine) {
        _engine->stop();
    }
    _queuedCount = 0;
}

void AudioOutput::_onStateChanged()
{
    const QTextToSpeech::State state = _engine->state();
    qCDebug(AudioOutputLog) << "TTS State changed to:" << state;
    if (state != QTextToSpeech::Ready) {
        return;
    }
    // Ready means that the engine has nothing left to say, so the count starts again from zero
    // even if some texts were never counted off.
    _queuedCount = 0;
    if (!_initialized.load()) {
        if (_initRequested) {
            _finishInit();
        }
    } else if (_fallbackPending) {
        // Cleared so that the voice is chosen once after the switch, not each time the engine
        // returns to Ready after speaking.
        _fallbackPending = false;
        _chooseLocaleAndVoice();
    }
}

// The fallback is queued rather than called, so the engine is not replaced while it is still
// emitting the error signal.
void AudioOutput::_onErrorOccurred(int reason, const QString &errorString)
{
    qCWarning(AudioOutputLog) << "TTS error occurred. Reason:" << static_cast<QTextToSpeech::ErrorReason>(reason) << ", Message:" << errorString;
    _queuedCount = 0;
    (void) QMetaObject::invokeMethod(this, &AudioOutput::_runEngineFallback, Qt::QueuedConnection);
}

// If the new engine is not Ready yet, the call below has no effect.
void AudioOutput::_onEngineChanged(const QString &engineName)
{
    qCDebug(AudioOutputLog) << "TTS Engine set to:" << engineName;
    _chooseLocaleAndVoice();
}

// Works in two ways. A failing "piper" engine is replaced at any time, even after initialization.
// Other engines are replaced only before initialization, and only when they are in the Error
// state.
void AudioOutput::_runEngineFallback()
{
    if (!_engine) {
        return;
    }

    if (_engine->engineName() == QStringLiteral("piper")) {
        qCWarning(AudioOutputLog) << "Piper failed, falling back to the default TTS engine";
        _queuedCount = 0;
        // Set before the switch, since the new engine may report Ready during the call.
        _fallbackPending = true;
        (void) _engine->setEngine(QString());
        return;
    }

    // Before speech output has ever worked, an engine that fails to start (the default
    // engine's service missing, no audio) hands over to the next installed engine, once each.
    // After that, nothing is spoken: say() stays harmless and nothing waits on the engine.
    if (_explicitEngine || _initialized.load() || (_engine->state() != QTextToSpeech::Error)) {
        return;
    }
    const QStringList engines = _engine->availableEngines();
    for (const QString &candidate : engines) {
        if (_triedEngines.contains(candidate)) {
            continue;
        }
        // Recorded before the attempt, so a candidate that fails is skipped when a later error
        // runs this again, and the search comes to an end.
        _triedEngines.append(candidate);
        qCInfo(AudioOutputLog) << "Speech engine" << _engine->engineName() << "unusable:" << _engine->errorString() << "- trying" << candidate;
        if (_engine->setEngine(candidate) && (_engine->state() == QTextToSpeech::Ready)) {
            // The switch may already have emitted a state change that finished the initialization
            // through _onStateChanged(); it must not run twice.
            if (_initRequested && !_initialized.load()) {
                _finishInit();
            }
            return;
        }
    }
}

// Rewrites the text in steps whose order matters. For example "WP12 alt -5.5m" becomes "WP12 alt
// negative 5.5m", then "waypoint 12 alt negative 5.5m", then "waypoint 12 alt negative 5 point
// 5m", and finally "waypoint 12 alt negative 5 point 5 meters".
QString AudioOutput::normalizeTextForSpeech(const QString &text)
{
    // The lookbehind leaves hyphens inside names and ranges alone, such as "WP-3" or "3-5". Spaces
    // after the sign are taken with it, so "- 5" gives "negative 5".
    static const QRegularExpression negativeNumber(QStringLiteral("(?<![A-Za-z0-9_])-\\s*(?=\\d)"));
    // The stem is lazy, so trailing digits fall into the second group: "GPS2" splits into "GPS"
    // and "2". Digits in the middle stay in the stem, as in "I2C".
    static const QRegularExpression word(QStringLiteral("(?<![A-Za-z0-9_])([A-Za-z][A-Za-z0-9_]*?)([0-9]*)(?![A-Za-z0-9_])"));
    static const QRegularExpression decimalPoint(QStringLiteral("([0-9]+)(\\.)([0-9]+)"));
    // The character after the "m" must not be a letter, which keeps "20ms" and "5 min" out.
    static const QRegularExpression metres(QStringLiteral("[0-9]*\\.?[0-9]\\s?(m)([^A-Za-z]|$)"));
    static const QRegularExpression milliseconds(QStringLiteral("((?<number>[0-9]+)ms)"));

    // 1. Negative numbers.
    QString result = text;
    result.replace(negativeNumber, QStringLiteral("negative "));

    // 2. Abbreviations and spelled acronyms, keeping trailing digits apart.
    {
        // Built as a new string because replacing in place would shift the positions of the later
        // matches. It also keeps the inserted words from being searched again.
        QString rebuilt;
        qsizetype last = 0;
        QRegularExpressionMatchIterator it = word.globalMatch(result);
        while (it.hasNext()) {
            const QRegularExpressionMatch match = it.next();
            const QString stem = match.captured(1);
            const QString digits = match.captured(2);
            QString replacement;
            const auto abbreviation = AudioOutputTables::abbreviations().constFind(stem.toUpper());
            if (abbreviation != AudioOutputTables::abbreviations().cend()) {
                replacement = abbreviation.value();
            } else if (AudioOutputTables::spelledAcronyms().contains(stem)) {
                for (const QChar c : stem) {
                    replacement += c;
                    replacement += QLatin1Char('.');
                }
            } else {
                // The position in last stays where it is, so the unchanged word is copied along
                // with the next piece.
                continue;
            }
            rebuilt += result.mid(last, match.capturedStart() - last);
            rebuilt += replacement;
            if (!digits.isEmpty()) {
                rebuilt += QLatin1Char(' ') + digits;
            }
            last = match.capturedEnd();
        }
        rebuilt += result.mid(last);
        result = rebuilt;
    }

    // 3. Decimal points.
    for (QRegularExpressionMatch match = decimalPoint.match(result); match.hasMatch(); match = decimalPoint.match(result)) {
        // The search restarts on the changed text because the positions have moved. Each pass
        // removes one point between digits, so it ends: "1.2.3" becomes "1 point 2.3" and then "1
        // point 2 point 3".
        result.replace(match.capturedStart(2), match.capturedLength(2), QStringLiteral(" point "));
    }

    // 4. Metres.
    for (QRegularExpressionMatch match = metres.match(result); match.hasMatch(); match = metres.match(result)) {
        // The inserted word cannot match again, as its "m" is followed by a letter, so this loop
        // ends too.
        result.replace(match.capturedStart(1), match.capturedLength(1), QStringLiteral(" meters"));
    }

    // 5. Millisecond durations: the first one counts, and every copy of it is rewritten.
    const QRegularExpressionMatch duration = milliseconds.match(result);
    if (duration.hasMatch()) {
        bool ok = false;
        const qint64 number = duration.captured(QStringLiteral("number")).toLongLong(&ok);
        // Shorter durations stay as written, and so does a number too large for 64 bits, for which
        // ok is false. "12500ms" becomes "12 seconds and 500 millisecond".
        if (ok && (number > 999)) {
            result.replace(duration.captured(1), AudioOutputTables::durationText(number));
        }
    }

    return result;
}
