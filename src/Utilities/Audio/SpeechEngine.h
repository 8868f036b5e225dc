#pragma once

#include <QtCore/QLocale>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QQueue>
#include <QtTextToSpeech/QTextToSpeech>
#include <QtTextToSpeech/QVoice>

/// The speech engine as AudioOutput uses it: a queue of texts with an index per text, a signal
/// when a text is about to be spoken, immediate stop, volume, locale and voice. QtSpeechEngine
/// puts it on the platform's text-to-speech service; tests put a scripted engine in its place.
class SpeechEngine : public QObject
{
    Q_OBJECT

public:
    explicit SpeechEngine(QObject *parent = nullptr);
    ~SpeechEngine() override;

    virtual QString engineName() const = 0;
    /// Switches to another engine ("" is the platform's default); false when it cannot be loaded.
    virtual bool setEngine(const QString &engineName) = 0;
    virtual QStringList availableEngines() const = 0;

    virtual QTextToSpeech::State state() const = 0;
    virtual QTextToSpeech::ErrorReason errorReason() const = 0;
    virtual QString errorString() const = 0;

    virtual QList<QLocale> availableLocales() const = 0;
    virtual QLocale locale() const = 0;
    virtual void setLocale(const QLocale &locale) = 0;
    virtual QList<QVoice> availableVoices() const = 0;
    virtual void setVoice(const QVoice &voice) = 0;
    /// Whether the engine can speak at all (loaded and not failed).
    virtual bool canSpeak() const = 0;

    virtual double volume() const = 0;
    virtual void setVolume(double volume) = 0;

    /// Queues a text; gives its index, or -1 when it could not be queued.
    virtual qsizetype enqueue(const QString &text) = 0;
    /// Stops at once and drops every queued text.
    virtual void stop() = 0;

signals:
    void stateChanged(QTextToSpeech::State state);
    void errorOccurred(QTextToSpeech::ErrorReason reason, const QString &errorString);
    /// The text with this index is about to be spoken.
    void aboutToSynthesize(qsizetype index);
    void engineChanged(const QString &engineName);
    void localeChanged(const QLocale &locale);
    void volumeChanged(double volume);
};

/// SpeechEngine on Qt's QTextToSpeech. Texts wait in a queue of this class and are handed to
/// the engine one at a time; the state reads Speaking while texts are waiting.
class QtSpeechEngine : public SpeechEngine
{
    Q_OBJECT

public:
    explicit QtSpeechEngine(const QString &engineName, QObject *parent = nullptr);
    ~QtSpeechEngine() override;

    QString engineName() const override;
    bool setEngine(const QString &engineName) override;
    QStringList availableEngines() const override;

    QTextToSpeech::State state() const override { return _state; }
    QTextToSpeech::ErrorReason errorReason() const override;
    QString errorString() const override;

    QList<QLocale> availableLocales() const override;
    QLocale locale() const override;
    void setLocale(const QLocale &locale) override;
    QList<QVoice> availableVoices() const override;
    void setVoice(const QVoice &voice) override;
    bool canSpeak() const override;

    double volume() const override;
    void setVolume(double volume) override;

    qsizetype enqueue(const QString &text) override;
    void stop() override;

private:
    void _connectEngine();
    void _onEngineStateChanged();
    void _speakNext();
    void _updateState();

    QTextToSpeech *_speech = nullptr;
    QString _requestedEngine;
    struct Pending {
        qsizetype index = 0;
        QString text;
    };
    QQueue<Pending> _pending;
    qsizetype _nextIndex = 0;
    bool _speakScheduled = false;
    QTextToSpeech::State _state = QTextToSpeech::Error;
};
