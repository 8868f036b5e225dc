#pragma once

#include <QtCore/QElapsedTimer>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QLocale>
#include <QtCore/QMetaMethod>
#include <QtCore/QPair>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QTime>
#include <QtCore/QTimer>
#include <QtCore/QTranslator>
#include <QtCore/QUrl>
#include <QtWidgets/QApplication>

#include <functional>

#include "CompressedCallTable.h"
#include "MOXAppMessage.h"
#include "MOXCommandLineParser.h"
#include "MOXLoggingCategory.h"

class MOXImageProvider;
class QQmlApplicationEngine;
class QQuickWindow;

MOX_DECLARE_LOGGING_CATEGORY(MOXApplicationLog)
MOX_DECLARE_LOGGING_CATEGORY(MOXApplicationAppMessageLog)

// The process's one GUI application object: names, settings format and version, translations,
// the boot and shutdown order (see MOXBootSteps.h), quit handling while the main window is open,
// and the user-message services.
class MOXApplication : public QApplication
{
    Q_OBJECT

public:
    static constexpr int settingsVersion = 9;

    // Signals whose queued deliveries are coalesced: per class, the set of signal indices.
    class CompressedSignalList
    {
    public:
        void add(const QMetaMethod &method);
        void remove(const QMetaMethod &method);
        bool contains(const QMetaObject *metaObject, int signalIndex) const;
        static int signalIndex(const QMetaMethod &method, const char *operation);

    private:
        QHash<const QMetaObject *, QSet<int>> _signals;
    };

    MOXApplication(int &argc, char *argv[], const MOXCommandLineParser::CommandLineParseResult &args);
    ~MOXApplication() override;

    void init();
    /// Ends the subsystems in order; runs once, later calls return at once.
    void shutdown();
    bool isShutDown() const { return _shutDown; }
    void setLanguage();

    // The first root object of the QML engine (the main window), or nullptr.
    QQuickWindow *mainRootWindow();
    QQmlApplicationEngine *qmlAppEngine() const { return _qmlAppEngine; }
    // The image provider registered under imageProviderId() ("MOXImages"), or nullptr.
    MOXImageProvider *moxImageProvider() const;
    QString imageProviderId() const;
    Q_INVOKABLE QLocale getCurrentLanguage() const { return _locale; }

    bool fakeMobile() const { return _fakeMobile; }
    bool simpleBootTest() const { return _simpleBootTest; }
    bool logOutput() const { return _logOutput; }
    quint32 systemId() const { return _systemId; }
    bool settingsUpgraded() const { return _settingsUpgraded; }
    bool bootTestPassed() const { return _bootTestPassed; }
    bool bootComplete() const { return _bootComplete; }
    qint64 millisecondsSinceStart() const { return _startClock.elapsed(); }

    static QString cachedParameterMetaDataFile();
    static QString cachedAirframeMetaDataFile();
    static QString parameterCacheDir();

    void addCompressedSignal(const QMetaMethod &method) { _compressedSignals.add(method); }
    void removeCompressedSignal(const QMetaMethod &method) { _compressedSignals.remove(method); }
    const CompressedSignalList &compressedSignals() const { return _compressedSignals; }

    void reportMissingParameter(int componentId, const QString &parameterName);

    // Loads this root window instead of the core plugin's main window; set before init().
    void setMainWindowUrl(const QUrl &url) { _mainWindowUrl = url; }
    // Clock of the restart-message throttle (time of day); tests inject their own.
    void setTimeOfDaySource(std::function<QTime()> source) { _timeOfDay = std::move(source); }

public slots:
    void showAppMessage(const QString &message, const QString &title = QString());
    void showCriticalVehicleMessage(const QString &message);
    void showRebootAppMessage(const QString &message, const QString &title = QString());
    // A system stop: the main window's close questions are skipped; vehicles let go of their
    // links and the telemetry log is saved before the program ends with exit code 0.
    void quitWithoutAsking();

signals:
    void languageChanged(const QLocale &locale);

protected:
    bool event(QEvent *e) override;
    // At most one queued delivery of a registered signal per sender, signal and receiving method
    // is pending: a new one hands its arguments to the pending one and is dropped.
    bool compressEvent(QEvent *event, QObject *receiver, QPostEventList *postedEvents) override;
    // Notes that a compressed delivery is being made (it no longer takes later arguments).
    bool notify(QObject *receiver, QEvent *event) override;

private slots:
    void _missingParamsDisplay();
    void _showDelayedAppMessages();

private:
    bool _checkVideoBackend();
    bool _initQmlAndCore();
    void _initForNormalAppBoot();
    void _clearParameterCache(bool createAgain);
    void _removeBootTestFiles();

    void _loadMainWindow();

    bool _simpleBootTest = false;
    bool _fakeMobile = false;
    bool _logOutput = false;
    quint32 _systemId = 0;
    QTime _lastRebootMessageTime;
    QTimer _missingParamsTimer;
    QList<QPair<int, QString>> _missingParams;
    QQmlApplicationEngine *_qmlAppEngine = nullptr;
    bool _settingsUpgraded = false;
    QPointer<QQuickWindow> _mainRootWindow;
    QTranslator _sourceTranslator;
    QTranslator _qtTranslator;
    QLocale _locale;
    bool _bootComplete = false;
    bool _shutDown = false;
    QElapsedTimer _startClock;
    bool _videoBackendStarted = false;
    bool _bootTestPassed = true;
    QList<QPair<QString, QString>> _delayedAppMessages;
    CompressedSignalList _compressedSignals;
    CompressedCallTable _compressedCalls;
    const QString _settingsVersionKey = QStringLiteral("SettingsVersion");
    QString _bootTestSavePath;
    QUrl _mainWindowUrl;
    std::function<QTime()> _timeOfDay = &QTime::currentTime;
};

// The application object, or nullptr when none (or another kind) exists.
MOXApplication *moxApp();
