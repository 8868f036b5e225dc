#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QTimer>

#include <atomic>
#include <chrono>

#include "MOXLoggingCategory.h"
#include "SpeechEngine.h"

MOX_DECLARE_LOGGING_CATEGORY(AudioOutputLog)

/// Speaks short texts to the operator (vehicle announcements, texts asked for by the user
/// interface). Makes vehicle jargon speakable, keeps the engine's queue bounded, follows the
/// volume and mute settings, and survives a missing or failing speech engine: without a usable
/// engine nothing is spoken and nothing hangs.
///
/// One per process through instance(). The application's boot calls init() with the App
/// settings "audioVolume" and "audioMuted" and keeps them bound through setVolume() and
/// setMuted() (see "Settings binding" below); everything else only calls say().
class AudioOutput : public QObject
{
    Q_OBJECT

public:
    enum class TextMod {
        None = 0,
        Translate = 1,
    };
    Q_ENUM(TextMod)
    Q_DECLARE_FLAGS(TextMods, TextMod)
    Q_FLAG(TextMods)

    /// Most texts handed to the engine and not yet begun; the next text past it drops them.
    static constexpr qint64 maxQueuedTexts = 20;

    /// The process's speech output: created on first use, destroyed with the application
    /// object, null once static destruction at exit has begun.
    static AudioOutput *instance();

    /// The simple boot test runs without any speech engine (engine "none"). Set before the
    /// first instance() call.
    static void setSimpleBootTest(bool bootTest);
    static bool simpleBootTest();

    /// With no engine given, uses the platform's speech service (or none in the boot test).
    explicit AudioOutput(SpeechEngine *engine = nullptr, QObject *parent = nullptr);
    ~AudioOutput() override;

    // ---- Settings binding ------------------------------------------------------------------
    // The App settings group owns "audioVolume" (percent) and "audioMuted". The boot passes
    // their values to init() and connects their value-changed signals to setVolume() and
    // setMuted(). A second init() after initialisation has finished does nothing.
    void init(double volumePercent, bool muted);
    void setVolume(double volumePercent);
    void setMuted(bool muted);
    // -----------------------------------------------------------------------------------------

    bool isInitialized() const { return _initialized.load(); }
    /// The configured volume clamped to 0..100 (mute not applied).
    double _volume() const;
    bool isMuted() const { return _muted.load(); }
    bool canSpeak() const { return _canSpeak.load(); }
    /// Texts handed to the engine and not yet begun (speech thread only).
    qint64 queuedCount() const { return _queuedCount; }
    SpeechEngine *engine() const { return _engine; }

    /// Speaks the text unless muted, at volume 0, not initialised or unable to speak. May be
    /// called from any thread.
    void say(const QString &text, TextMods textMods = TextMod::None);
    /// Stops the speech in progress at once and drops the pending texts.
    void stop();

    /// How long init() waits for an engine before it reports that none is usable (10 s).
    void setReadinessTimeout(std::chrono::milliseconds timeout) { _readinessTimer.setInterval(timeout); }

    /// The text made speakable: negative numbers, abbreviations, spelled acronyms, decimal
    /// points, metres and millisecond durations.
    static QString normalizeTextForSpeech(const QString &text);

private:
    void _connectEngine();
    void _finishInit();
    void _chooseLocaleAndVoice();
    void _applyVolume();
    void _enqueue(const QString &text);
    void _onStateChanged();
    void _onErrorOccurred(int reason, const QString &errorString);
    void _onEngineChanged(const QString &engineName);
    void _runEngineFallback();
    void _onReadinessTimeout();

    QPointer<SpeechEngine> _engine;
    bool _engineConnected = false;
    qint64 _queuedCount = 0;
    std::atomic<bool> _initialized{false};
    bool _fallbackPending = false;
    bool _initRequested = false;
    std::atomic<bool> _canSpeak{false};
    std::atomic<double> _volumeSetting{100.0};
    std::atomic<bool> _muted{false};
    double _lastVolume = -1.0;
    QStringList _triedEngines;
    bool _explicitEngine = false;
    QTimer _readinessTimer;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(AudioOutput::TextMods)
