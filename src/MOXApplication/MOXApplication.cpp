/*
 * Takes the GUI process from start to exit: the constructor settles names, settings, caches and
 * language, init() runs the boot steps and loads the main window, and shutdown() takes things down
 * in a fixed order. The paths of settings and caches follow from the application name, so the name
 * comes before both. A boot test takes a shorter way through init() that leaves a pass flag, and
 * its files are deleted at the end of shutdown(). While the main window is visible, event() hands
 * a quit request to it. CompressedSignalList records which signals are to be merged, by class and
 * signal index.
 */
#include "MOXApplication.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QLibraryInfo>
#include <QtCore/QSettings>
#include <QtCore/QStandardPaths>
#include <QtGui/QFontDatabase>
#include <QtNetwork/QNetworkProxyFactory>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickWindow>
#include <QtQuickControls2/QQuickStyle>

#include "FirstWindowConfigurator.h"
#include "FramePacer.h"
#include "GraphicsSetup.h"
#include "JsonParsing.h"
#include "LogManager.h"
#include "AudioOutput.h"
#include "MOXCorePlugin.h"
#include "MOXBootSteps.h"
#include "MOXImageProvider.h"
#include "MOXLoggingCategoryManager.h"
#include "MOXMainLog.h"

MOX_LOGGING_CATEGORY_INFO(MainLog, "Main")
MOX_LOGGING_CATEGORY(MOXApplicationLog, "API.MOXApplication")
MOX_LOGGING_CATEGORY(MOXApplicationAppMessageLog, "API.MOXApplication.AppMessage")

namespace {

// Language ids offered by the language setting (QLocale::Language values; 0 is "System").
constexpr int moxLanguageIds[] = {0, 25, 45, 58, 72, 75, 84, 85, 94, 96, 103, 119, 120, 142, 209, 230, 231, 239, 270, 275, 298};

bool moxRemoveRecursively(const QString &path)
{
    // A directory that does not exist counts as success, since the result tells whether the path
    // is gone.
    QDir dir(path);
    return !dir.exists() || dir.removeRecursively();
}

// A directory the boot test left behind, removed with a log line either way; "kind" names it there.
void moxRemoveTestRunDirectory(const QString &path, const char *kind)
{
    QDir dir(path);
    // The check for an empty path is essential: QDir takes an empty path as the current working
    // directory, which would then be deleted with all its contents.
    if (path.isEmpty() || !dir.exists()) {
        return;
    }
    if (dir.removeRecursively()) {
        qCDebug(MOXApplicationLog).nospace() << "Removed test run " << kind << ": " << dir.absolutePath();
    } else {
        qCWarning(MOXApplicationLog).nospace() << "Failed to remove test run " << kind << ": " << dir.absolutePath();
    }
}

} // namespace

// The log manager's settings binding is part of every start-up.
MOX_BOOT_STEP(LogManagerSettings, [](MOXApplication &) {
    // A missing log manager is not a failure: the step still reports success.
    if (LogManager *manager = LogManager::instance()) {
        manager->bindSettings();
    }
    return true;
})

MOXApplication *moxApp()
{
    return qobject_cast<MOXApplication *>(QCoreApplication::instance());
}

namespace {

// MOX::showAppMessage's handler, installed while statics are initialised.
void showAppMessageThroughApplication(const QString &message, const QString &title)
{
    // Logged also without an application object, so that log readers and tests see what the
    // operator was told.
    qCDebug(MOXApplicationAppMessageLog).noquote() << "App message:" << message;
    // Before the application object exists, or under another kind of application, the message ends
    // with the log line above.
    if (MOXApplication *app = moxApp()) {
        app->showAppMessage(message, title);
    }
}

struct AppMessageHandlerInstaller
{
    AppMessageHandlerInstaller() { MOX::setAppMessageHandler(&showAppMessageThroughApplication); }
};
const AppMessageHandlerInstaller appMessageHandlerInstaller;

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction: names, settings, caches, logging filter, language

MOXApplication::MOXApplication(int &argc, char *argv[], const MOXCommandLineParser::CommandLineParseResult &args)
    : QApplication(argc, argv)
    , _simpleBootTest(args.simpleBootTest)
    , _fakeMobile(args.fakeMobile)
    , _logOutput(args.logOutput)
    , _systemId(args.systemId.value_or(0))
{
    // The QApplication base is already constructed here, so millisecondsSinceStart() leaves out
    // the time that took.
    _startClock.start();
    // The boot test speaks through the silent engine, whoever creates the speech output.
    AudioOutput::setSimpleBootTest(_simpleBootTest);
    QNetworkProxyFactory::setUseSystemConfiguration(true);

    _missingParamsTimer.setSingleShot(true);
    _missingParamsTimer.setInterval(1000);
    connect(&_missingParamsTimer, &QTimer::timeout, this, &MOXApplication::_missingParamsDisplay);

    const QString programName = QStringLiteral(MOX_APPLICATION_NAME);
    // The process id gives each boot test its own settings file and cache directories, for example
    // a name ending in _unittest_4711. Tests running side by side stay apart, and the clean-up in
    // _removeBootTestFiles() relies on it.
    if (_simpleBootTest) {
        setApplicationName(QStringLiteral("%1_unittest_%2").arg(programName).arg(applicationPid()));
    } else {
        setApplicationName(QStringLiteral("%1 Daily").arg(programName));
    }
    setDesktopFileName(QStringLiteral("com.reruzaraz.DroviStation"));
    setOrganizationName(QStringLiteral("Reruzaraz"));
    setOrganizationDomain(QStringLiteral("reruzaraz.com"));
    setApplicationVersion(QStringLiteral(MOX_APPLICATION_VERSION));

    // The default format and the names above select the file of a QSettings built without
    // arguments, so they must be set before the first such object.
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings settings;
    qCDebug(MOXApplicationLog) << "Settings location" << settings.fileName() << "Is writable?:" << settings.isWritable();
    if (!settings.isWritable()) {
        qCWarning(MOXApplicationLog) << "Settings location is not writable";
        // Said to the user as well: otherwise every change of a setting is silently lost.
        showAppMessage(tr("The settings file %1 cannot be written. Changes to settings will not be saved.").arg(settings.fileName()));
    }

    // Read before clear(), which wipes this flag along with everything else; the request therefore
    // holds for one start only.
    const bool clearNextBoot = settings.value(QStringLiteral("clearSettingsNextBoot"), false).toBool();
    if (_simpleBootTest || args.clearSettings || clearNextBoot) {
        settings.clear();
        _clearParameterCache(true);
    } else if (settings.contains(_settingsVersionKey) && settings.value(_settingsVersionKey).toInt() != settingsVersion) {
        settings.clear();
        _settingsUpgraded = true;
    }
    // Written on every path, because clear() has removed the key too; without it the next start
    // could not notice a change of format.
    settings.setValue(_settingsVersionKey, settingsVersion);
    settings.sync();

    // Independent of the settings reset above. The parameter cache directory is left absent here,
    // whereas a settings reset creates it again empty.
    if (args.clearCache) {
        _clearParameterCache(false);
        QFile::remove(cachedParameterMetaDataFile());
        QFile::remove(cachedAirframeMetaDataFile());
        moxRemoveRecursively(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/ParameterMetaData"));
    }

    MOXLoggingCategoryManager::instance()->installFilter(args.loggingOptions.value_or(QString()));

    // Comes after the settings have been checked, so a language choice that was just wiped no
    // longer counts and the system language is used.
    setLanguage();
    // SVG rendering limited to SVG Tiny 1.2 features: the default of the SVG renderer on this Qt.
}

MOXApplication::~MOXApplication() = default;

QString MOXApplication::parameterCacheDir()
{
    // The cache location contains the application name, so a call before the constructor has set
    // that name gives a different directory.
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/ParamCache");
}

void MOXApplication::_clearParameterCache(bool createAgain)
{
    const QString dir = parameterCacheDir();
    moxRemoveRecursively(dir);
    if (createAgain) {
        QDir().mkpath(dir);
    }
}

QString MOXApplication::cachedParameterMetaDataFile()
{
    // This file lies beside the settings file, not in the cache directory, which is why the
    // constructor removes it by name when it clears the cache.
    const QSettings settings;
    return QFileInfo(settings.fileName()).dir().absoluteFilePath(QStringLiteral("ParameterFactMetaData.json"));
}

QString MOXApplication::cachedAirframeMetaDataFile()
{
    const QSettings settings;
    return QFileInfo(settings.fileName()).dir().absoluteFilePath(QStringLiteral("PX4AirframeFactMetaData.xml"));
}

void MOXApplication::setLanguage()
{
    // Starts from the system locale on every call, so that going back to the "System" choice drops
    // a language picked earlier.
    _locale = QLocale::system();
    const QStringList uiLanguages = _locale.uiLanguages();
    qCDebug(MOXApplicationLog) << "System reported locale:" << _locale << "; Name" << _locale.name()
                               << "; Preferred (used in maps): " << (uiLanguages.isEmpty() ? QStringLiteral("None") : uiLanguages.first());

    QSettings settings;
    const int languageId = settings.value(QStringLiteral("qLocaleLanguage"), 0).toInt();
    // Id 58 is in the list and replaces the system locale; 0 is in the list too but leaves it
    // alone. An unlisted id such as 26 is overwritten with 0 in the settings, and the system
    // locale stays.
    if (std::find(std::begin(moxLanguageIds), std::end(moxLanguageIds), languageId) != std::end(moxLanguageIds)) {
        if (languageId != 0) {
            _locale = QLocale(QLocale::Language(languageId), QLocale::AnyScript, QLocale::AnyTerritory);
        }
    } else {
        settings.setValue(QStringLiteral("qLocaleLanguage"), 0);
    }

    if (_locale.language() == QLocale::Korean) {
        qCDebug(MOXApplicationLog) << "Loading Korean fonts";
        if (QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/NanumGothic-Regular")) < 0) {
            qCWarning(MOXApplicationLog) << "Could not load /fonts/NanumGothic-Regular font";
        }
        if (QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/NanumGothic-Bold")) < 0) {
            qCWarning(MOXApplicationLog) << "Could not load /fonts/NanumGothic-Bold font";
        }
    }

    qCDebug(MOXApplicationLog) << "Loading localizations for" << _locale;
    // This translator comes from JsonParsing and may be null; the JSON texts then stay
    // untranslated and the warning further down is logged.
    QTranslator *jsonTranslator = JsonParsing::translator();
    if (jsonTranslator) {
        removeTranslator(jsonTranslator);
        (void) jsonTranslator->load(QString());
    }
    // The old translators go before the new language is known to load. A switch to en_US installs
    // none, so without this the former language would remain on screen.
    removeTranslator(&_sourceTranslator);
    removeTranslator(&_qtTranslator);

    QLocale::setDefault(_locale);
    // The source texts serve en_US as they are. The comparison is with the exact name, so en_GB
    // still looks for translation files and logs a warning for each one it does not find.
    if (_locale.name() != QLatin1String("en_US")) {
        if (_qtTranslator.load(QStringLiteral("qt_") + _locale.name(), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            installTranslator(&_qtTranslator);
        } else {
            qCWarning(MOXApplicationLog) << "Qt lib localization for" << _locale.name() << "is not present";
        }
        if (_sourceTranslator.load(_locale, QStringLiteral("mox_source_"), QString(), QStringLiteral(":/i18n"))) {
            installTranslator(&_sourceTranslator);
        } else {
            qCWarning(MOXApplicationLog) << "Error loading source localization for" << _locale;
        }
        if (jsonTranslator && jsonTranslator->load(_locale, QStringLiteral("mox_json_"), QString(), QStringLiteral(":/i18n"))) {
            installTranslator(jsonTranslator);
        } else {
            qCWarning(MOXApplicationLog) << "Error loading json localization for" << _locale;
        }
    }

    // Null during the constructor's call, when there is no QML yet. On a later change of language
    // the engine evaluates its translated bindings again.
    if (_qmlAppEngine) {
        _qmlAppEngine->retranslate();
    }
    emit languageChanged(_locale);
}

// ---------------------------------------------------------------------------------------------
// Initialisation and boot

void MOXApplication::init()
{
    MOXBoot::runStep(MOXBoot::Step::SettingsManager, *this);
    // Zero stands for "not given": the constructor turns an absent command-line value into 0, and
    // the step is then left out.
    if (_systemId != 0) {
        qCDebug(MOXApplicationLog) << "Setting MAVLink System ID to:" << _systemId;
        MOXBoot::runStep(MOXBoot::Step::SystemId, *this);
    }
    MOXBoot::runStep(MOXBoot::Step::LogManagerSettings, *this);

    if (QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/opensans")) < 0) {
        qCWarning(MOXApplicationLog) << "Could not load /fonts/opensans font";
    }
    if (QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/opensans-demibold")) < 0) {
        qCWarning(MOXApplicationLog) << "Could not load /fonts/opensans-demibold font";
    }

    if (_simpleBootTest) {
        // Remembered now: the settings are gone by the time shutdown cleans up.
        _bootTestSavePath = QSettings().value(QStringLiteral("savePath")).toString();
        // Both results are stored before they are combined. Joining the calls directly with &&
        // would skip the window check after a failed video check, and the warning could not report
        // both.
        const bool videoOk = _checkVideoBackend();
        const bool windowOk = _initQmlAndCore();
        _bootTestPassed = videoOk && windowOk;
        if (!_bootTestPassed) {
            qCWarning(MOXApplicationLog) << "Boot test: video back end" << videoOk << "main window" << windowOk;
        }
    } else {
        _initForNormalAppBoot();
    }
}

bool MOXApplication::_checkVideoBackend()
{
    bool ok = true;
    // A boot test checks the video back end, while a normal start really starts it.
    if (_simpleBootTest) {
        ok = MOXBoot::runStep(MOXBoot::Step::VideoBackendCheck, *this);
    } else {
        ok = MOXBoot::runStep(MOXBoot::Step::VideoBackendStart, *this);
    }
    // Set whatever the step returned, so shutdown() runs the video shutdown step after a failed
    // start as well.
    _videoBackendStarted = true;
    return ok;
}

void MOXApplication::_loadMainWindow()
{
    // A URL given through setMainWindowUrl() takes the place of the core plugin's window.
    if (_mainWindowUrl.isValid()) {
        _qmlAppEngine->load(_mainWindowUrl);
    } else {
        MOXCorePlugin::instance()->loadMainWindow(_qmlAppEngine);
    }
}

bool MOXApplication::_initQmlAndCore()
{
    // Qt Quick Controls takes its style when the first QML using it is loaded, so this must come
    // before the engine loads anything.
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    MOXCorePlugin::instance()->startingQmlInit();
    MOXBoot::runStep(MOXBoot::Step::MAVLinkProtocol, *this);
    MOXBoot::runStep(MOXBoot::Step::MultiVehicleManager, *this);

    GraphicsSetup::prepareProcessEnvironment();
    _qmlAppEngine = MOXCorePlugin::instance()->createQmlEngine(this);
    // Queued, because loading happens inside init(), where the event loop may not be running yet
    // and a direct quit() would have no effect. The posted call is carried out once the loop runs.
    connect(_qmlAppEngine, &QQmlApplicationEngine::objectCreationFailed, this, &QCoreApplication::quit, Qt::QueuedConnection);
    MOXBoot::runStep(MOXBoot::Step::ImageProviders, *this);

    // Installed on the application before the window is loaded, so that the filters see its first
    // events. Qt asks the filter installed last first, so a FramePacer gets each event ahead of
    // the configurator.
    auto *configurator = new FirstWindowConfigurator(this);
    installEventFilter(configurator);
    if (const int frameIntervalMs = FramePacer::preparedIntervalMs(); frameIntervalMs > 0) {
        installEventFilter(new FramePacer(frameIntervalMs, this));
    }

    _loadMainWindow();

    if (!_mainRootWindow) {
        _mainRootWindow = mainRootWindow();
    }
    // False when loading produced no root object or when the first one is not a QQuickWindow; a
    // boot test then fails.
    return !_mainRootWindow.isNull();
}

void MOXApplication::_initForNormalAppBoot()
{
    // Makes sure the core plugin exists before any subsystem asks for it.
    (void) MOXCorePlugin::instance();
    (void) _checkVideoBackend();
    (void) _initQmlAndCore();

    MOXBoot::runStep(MOXBoot::Step::AudioOutput, *this);
    MOXBoot::runStep(MOXBoot::Step::FollowMe, *this);
    MOXBoot::runStep(MOXBoot::Step::TerrainService, *this);
    MOXBoot::runStep(MOXBoot::Step::LinkManager, *this);
    MOXBoot::runStep(MOXBoot::Step::GPSManager, *this);
    MOXBoot::runStep(MOXBoot::Step::VideoManager, *this);
    // Set before the remaining steps, so bootComplete() already answers true while the telemetry
    // log check, the link configurations and the joystick step run.
    _bootComplete = true;
    MOXBoot::runStep(MOXBoot::Step::TelemetryLogCheck, *this);
    MOXBoot::runStep(MOXBoot::Step::LinkConfigurations, *this);
    MOXBoot::runStep(MOXBoot::Step::LinksReady, *this);
    MOXBoot::runStep(MOXBoot::Step::JoystickManager, *this);
    // The reset happened in the constructor, long before there was a window; the message waits
    // until the main window has been loaded.
    if (_settingsUpgraded) {
        showAppMessage(tr("The format for %1 saved settings has been modified. "
                          "Your saved settings have been reset to defaults.").arg(applicationName()));
    }
    MOXBoot::runStep(MOXBoot::Step::AutoConnect, *this);
    MOXBoot::runStep(MOXBoot::Step::ADSBVehicleManager, *this);
}

QString MOXApplication::imageProviderId() const
{
    return MOXImageProvider::providerId();
}

MOXImageProvider *MOXApplication::moxImageProvider() const
{
    return MOXImageProvider::fromEngine(_qmlAppEngine);
}

QQuickWindow *MOXApplication::mainRootWindow()
{
    if (!_qmlAppEngine) {
        return nullptr;
    }
    const QList<QObject *> roots = _qmlAppEngine->rootObjects();
    if (roots.isEmpty()) {
        return nullptr;
    }
    // Only the first root object is looked at: if it is not a QQuickWindow the result is null,
    // even when a later one is.
    return qobject_cast<QQuickWindow *>(roots.first());
}

// ---------------------------------------------------------------------------------------------
// Shutdown

void MOXApplication::shutdown()
{
    if (_shutDown) {
        return;
    }
    // Set before the first step, so that a call coming back in while the steps run returns at once
    // instead of tearing things down twice.
    _shutDown = true;
    // Every orderly exit comes through here (the main window's close, a console signal, a
    // quit from anywhere else). GNSS stops first, so no correction frame is routed to a vehicle
    // that is letting go of its link; then vehicles let go of their links before anything else
    // is torn down.
    MOXBoot::runStep(MOXBoot::Step::GPSManagerShutdown, *this);
    MOXBoot::runStep(MOXBoot::Step::LinkManagerShutdown, *this);
    qCDebug(MOXApplicationLog) << "Exit";
    if (_videoBackendStarted) {
        MOXBoot::runStep(MOXBoot::Step::VideoShutdown, *this);
    }
    // The plugin that created the engine also deletes it. The pointer is then reset, so
    // mainRootWindow() returns null and setLanguage() skips the retranslation.
    if (_qmlAppEngine) {
        MOXCorePlugin::instance()->deleteQmlEngine(_qmlAppEngine);
        _qmlAppEngine = nullptr;
    }
    // From here on event() finds no window to ask and passes a Quit event to the base class.
    _mainRootWindow.clear();
    MOXCorePlugin::instance()->cleanupAtShutdown();
    MOXBoot::runStep(MOXBoot::Step::MapEngineShutdown, *this);
    // Done last, so that files written by the steps above are removed too.
    if (_simpleBootTest) {
        _removeBootTestFiles();
    }
}

void MOXApplication::_removeBootTestFiles()
{
    // In a boot test this is the test's own file, thanks to the process id in the application
    // name. Under the normal name the same calls would delete the user's settings and caches.
    const QString settingsFile = QSettings().fileName();
    if (QFile::exists(settingsFile)) {
        if (QFile::remove(settingsFile)) {
            qCDebug(MOXApplicationLog) << "Removed test run settings file:" << settingsFile;
        } else {
            qCWarning(MOXApplicationLog) << "Failed to remove test run settings file:" << settingsFile;
        }
    }
    moxRemoveTestRunDirectory(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation), "directory");
    moxRemoveTestRunDirectory(QStandardPaths::writableLocation(QStandardPaths::CacheLocation), "directory");
    const QString savePath = _bootTestSavePath.isEmpty() ? QSettings().value(QStringLiteral("savePath")).toString() : _bootTestSavePath;
    moxRemoveTestRunDirectory(savePath, "app data directory");
}

// ---------------------------------------------------------------------------------------------
// Quit handling

void MOXApplication::quitWithoutAsking()
{
    qCDebug(MOXApplicationLog) << "Quit without asking";
    if (_mainRootWindow && _mainRootWindow->isVisible()) {
        // The window's own final steps (links end, vehicles leave, the telemetry log is saved),
        // without its questions.
        if (QMetaObject::invokeMethod(_mainRootWindow.data(), "finishCloseProcess", Qt::DirectConnection)) {
            // The direct call has already returned here, so the window's final steps have run;
            // ending the program is left to them, without a quit() from this method.
            return;
        }
        // Reached when the method could not be invoked, for instance because the window does not
        // have it. The property makes event() let the coming Quit through instead of closing the
        // window with its questions.
        _mainRootWindow->setProperty("_forceClose", true);
    }
    quit();
}

bool MOXApplication::event(QEvent *e)
{
    // With no window, or a hidden one, there is nobody to ask and the quit goes straight to the
    // base class.
    if (e->type() == QEvent::Quit && _mainRootWindow && _mainRootWindow->isVisible()) {
        const bool forceClose = _mainRootWindow->property("_forceClose").toBool();
        qCDebug(MOXApplicationLog) << "Quit event" << forceClose;
        if (!forceClose) {
            // The window's own close handling decides; it sets _forceClose before it closes for good.
            _mainRootWindow->close();
            // Ignoring the event and returning here keeps it from the base class, which would end
            // the event loop. The program runs on if the operator declines; otherwise a later Quit
            // arrives with _forceClose set and passes.
            e->ignore();
            return true;
        }
    }
    return QApplication::event(e);
}

// ---------------------------------------------------------------------------------------------
// Compressed signals

int MOXApplication::CompressedSignalList::signalIndex(const QMetaMethod &method, const char *operation)
{
    if (method.methodType() != QMetaMethod::Signal) {
        qCWarning(MOXApplicationLog) << "Internal error:" << operation << "not a signal" << method.methodType();
        return -1;
    }
    const QMetaObject *metaObject = method.enclosingMetaObject();
    // Counts signals only, because methodIndex() also counts slots and invokable methods, base
    // classes included. For methods of the kinds signal, signal, slot, signal, the one at method
    // index 3 goes through 0, 1, 1, 2 and gets signal index 2.
    int index = -1;
    for (int i = 0; i <= method.methodIndex(); ++i) {
        if (metaObject->method(i).methodType() == QMetaMethod::Signal) {
            ++index;
        }
    }
    return index;
}

void MOXApplication::CompressedSignalList::add(const QMetaMethod &method)
{
    const int index = signalIndex(method, "add");
    if (index < 0) {
        return;
    }
    // Filed under the class that declares the signal. Being a set, it holds a signal once however
    // often it is added, so a single remove() undoes repeated adds.
    _signals[method.enclosingMetaObject()].insert(index);
}

void MOXApplication::CompressedSignalList::remove(const QMetaMethod &method)
{
    const int index = signalIndex(method, "remove");
    if (index < 0) {
        return;
    }
    const QMetaObject *metaObject = method.enclosingMetaObject();
    auto it = _signals.find(metaObject);
    if (it == _signals.end()) {
        return;
    }
    it->remove(index);
    // An emptied set is dropped, so the hash keeps only classes that still have a registered
    // signal.
    if (it->isEmpty()) {
        _signals.erase(it);
    }
}

bool MOXApplication::CompressedSignalList::contains(const QMetaObject *metaObject, int signalIndex) const
{
    // Looks up exactly the given meta object without walking up to base classes, so callers must
    // pass the declaring class, not a derived one.
    const auto it = _signals.constFind(metaObject);
    return it != _signals.cend() && it->contains(signalIndex);
}
