/*
 * Runs Qt's QTextToSpeech as a first-in, first-out queue with one text in the engine at a time. A
 * text enters through enqueue(), waits in _pending and leaves through _speakNext() once the engine
 * is Ready, either at once or from the event loop after the previous text ends. _updateState()
 * merges queue and engine state into _state, so it has to run after a change to either.
 */
#include "SpeechEngine.h"

SpeechEngine::SpeechEngine(QObject *parent)
    : QObject(parent)
{
}

SpeechEngine::~SpeechEngine() = default;

QtSpeechEngine::QtSpeechEngine(const QString &engineName, QObject *parent)
    : SpeechEngine(parent)
    , _speech(new QTextToSpeech(engineName, this))
    , _requestedEngine(engineName)
{
    _connectEngine();
    _updateState();
}

QtSpeechEngine::~QtSpeechEngine() = default;

void QtSpeechEngine::_connectEngine()
{
    (void) connect(_speech, &QTextToSpeech::stateChanged, this, &QtSpeechEngine::_onEngineStateChanged);
    (void) connect(_speech, &QTextToSpeech::errorOccurred, this, [this](QTextToSpeech::ErrorReason reason, const QString &text) {
        // The queue is emptied and the state updated first, so a slot on errorOccurred() already
        // sees both as they are after the failure.
        _pending.clear();
        _updateState();
        emit errorOccurred(reason, text);
    });
    (void) connect(_speech, &QTextToSpeech::engineChanged, this, [this](const QString &name) {
        _updateState();
        emit engineChanged(name);
    });
    (void) connect(_speech, &QTextToSpeech::localeChanged, this, &SpeechEngine::localeChanged);
    (void) connect(_speech, &QTextToSpeech::volumeChanged, this, &SpeechEngine::volumeChanged);
}

QString QtSpeechEngine::engineName() const
{
    // An engine that could not be loaded reports no name; keep the one asked for.
    const QString name = _speech->engine();
    return name.isEmpty() ? _requestedEngine : name;
}

bool QtSpeechEngine::setEngine(const QString &engineName)
{
    // Texts waiting for the old engine are dropped, not carried over. _nextIndex runs on, so their
    // indexes are not given out again.
    _pending.clear();
    _requestedEngine = engineName;
    const bool loaded = _speech->setEngine(engineName);
    _updateState();
    return loaded;
}

QStringList QtSpeechEngine::availableEngines() const
{
    return QTextToSpeech::availableEngines();
}

QTextToSpeech::ErrorReason QtSpeechEngine::errorReason() const
{
    return _speech->errorReason();
}

QString QtSpeechEngine::errorString() const
{
    return _speech->errorString();
}

QList<QLocale> QtSpeechEngine::availableLocales() const
{
    return _speech->availableLocales();
}

QLocale QtSpeechEngine::locale() const
{
    return _speech->locale();
}

void QtSpeechEngine::setLocale(const QLocale &locale)
{
    _speech->setLocale(locale);
}

QList<QVoice> QtSpeechEngine::availableVoices() const
{
    return _speech->availableVoices();
}

void QtSpeechEngine::setVoice(const QVoice &voice)
{
    _speech->setVoice(voice);
}

bool QtSpeechEngine::canSpeak() const
{
    return _speech->state() != QTextToSpeech::Error;
}

double QtSpeechEngine::volume() const
{
    return _speech->volume();
}

void QtSpeechEngine::setVolume(double volume)
{
    _speech->setVolume(volume);
}

qsizetype QtSpeechEngine::enqueue(const QString &text)
{
    if (_speech->state() == QTextToSpeech::Error) {
        return -1;
    }
    // On an idle engine the first text gets index 0, and aboutToSynthesize(0) is emitted before
    // this call returns; a text added during speech gets 1 and waits.
    const qsizetype index = _nextIndex++;
    _pending.enqueue({index, text});
    if (_speech->state() == QTextToSpeech::Ready) {
        _speakNext();
    }
    _updateState();
    return index;
}

void QtSpeechEngine::stop()
{
    // Cleared before the engine stops, or the Ready state that follows would schedule the next
    // text.
    _pending.clear();
    _speech->stop(QTextToSpeech::BoundaryHint::Immediate);
    _updateState();
}

void QtSpeechEngine::_speakNext()
{
    // A scheduled call can arrive after stop() emptied the queue or enqueue() already gave the
    // engine a text, so both conditions are tested here.
    if (_pending.isEmpty() || (_speech->state() != QTextToSpeech::Ready)) {
        return;
    }
    const Pending next = _pending.dequeue();
    emit aboutToSynthesize(next.index);
    _speech->say(next.text);
}

void QtSpeechEngine::_onEngineStateChanged()
{
    if ((_speech->state() == QTextToSpeech::Ready) && !_pending.isEmpty() && !_speakScheduled) {
        // Hand the next text over from the event loop, not from inside the engine's signal.
        _speakScheduled = true;
        (void) QMetaObject::invokeMethod(this, [this]() {
            _speakScheduled = false;
            _speakNext();
            _updateState();
        }, Qt::QueuedConnection);
    }
    _updateState();
}

void QtSpeechEngine::_updateState()
{
    QTextToSpeech::State state = _speech->state();
    // Hides the short Ready between two texts. With A speaking and B waiting, the end of A still
    // reads Speaking; Ready is reported when B ends with nothing left in the queue.
    if ((state == QTextToSpeech::Ready) && !_pending.isEmpty()) {
        state = QTextToSpeech::Speaking;
    }
    if (state != _state) {
        _state = state;
        emit stateChanged(state);
    }
}
