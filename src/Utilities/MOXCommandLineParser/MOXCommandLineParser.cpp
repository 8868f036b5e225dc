/*
 * Turns the program's argument list into one result object that start-up code can query. The list
 * is first rewritten so that colon-style options become separate entries, then handed to Qt's
 * parser, and what Qt recognised is copied into plain fields. Leftover positional arguments and an
 * out-of-range system id are checked here, and either one ends the work early with an error status
 * and message. Application name and version are set on the application object along the way, so
 * parsing also changes global state.
 */
#include "MOXCommandLineParser.h"

#include <QtCore/QCommandLineParser>
#include <QtCore/QCoreApplication>

MOX_LOGGING_CATEGORY(MOXCommandLineParserLog, "Utilities.MOXCommandLineParser")

namespace MOXCommandLineParser {

// These members are defined here because the header only forward-declares QCommandLineParser, and
// destroying the unique_ptr that holds it needs the complete type.
CommandLineParseResult::CommandLineParseResult() = default;
CommandLineParseResult::~CommandLineParseResult() = default;
CommandLineParseResult::CommandLineParseResult(CommandLineParseResult &&) noexcept = default;
CommandLineParseResult &CommandLineParseResult::operator=(CommandLineParseResult &&) noexcept = default;

// Only entries that start with two dashes are split, and only at their first colon, so
// "--logging:a:b" becomes "--logging" and "a:b". Everything else passes through unchanged and in
// order.
QStringList normalizeArgs(const QStringList &args)
{
    QStringList out;
    // Each split adds one entry. The four extra places only save reallocation; the list still
    // grows if more are needed.
    out.reserve(args.size() + 4);
    for (const QString &arg : args) {
        const qsizetype colon = arg.indexOf(QLatin1Char(':'));
        if (arg.startsWith(QLatin1String("--")) && colon >= 0) {
            out.append(arg.left(colon));
            const QString value = arg.mid(colon + 1);
            // An empty entry after a flag would count as a positional argument, which
            // parseCommandLine rejects.
            if (!value.isEmpty()) {
                out.append(value);
            }
        } else {
            out.append(arg);
        }
    }
    qCDebug(MOXCommandLineParserLog) << "Normalized arguments:" << out;
    return out;
}

CommandLineParseResult parseCommandLine()
{
    return parseCommandLine(QCoreApplication::arguments());
}

// Status starts as Ok, so an early return has to set its own status first. It also leaves the
// fields further down at their defaults.
CommandLineParseResult parseCommandLine(const QStringList &arguments)
{
    QCoreApplication::setApplicationName(QStringLiteral(MOX_APPLICATION_NAME));
    QCoreApplication::setApplicationVersion(QStringLiteral(MOX_APPLICATION_VERSION));

    CommandLineParseResult result;
    // The parser lives on the heap and belongs to the result, so it stays at the same address when
    // the result is moved.
    result.parser = std::make_unique<QCommandLineParser>();
    QCommandLineParser &parser = *result.parser;
    // Reads "-logging" as the long option "logging" instead of a run of one-letter options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    parser.setApplicationDescription(QStringLiteral("reruzaraz AP/STA and Mesh ground station"));

    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();

    // The third argument names a value, which makes the option require one. Options declared
    // without it are plain flags.
    const QCommandLineOption systemIdOption(QStringLiteral("system-id"),
        QCoreApplication::translate("main", "MAVLink GCS system id."), QCoreApplication::translate("main", "id"));
    const QCommandLineOption clearSettingsOption(QStringLiteral("clear-settings"),
        QCoreApplication::translate("main", "Clear stored application settings."));
    const QCommandLineOption clearCacheOption(QStringLiteral("clear-cache"),
        QCoreApplication::translate("main", "Clear parameter and airframe caches."));
    const QCommandLineOption loggingOption(QStringLiteral("logging"),
        QCoreApplication::translate("main", "Enable logging with optional rules string."), QCoreApplication::translate("main", "rules"));
    const QCommandLineOption logOutputOption(QStringLiteral("log-output"),
        QCoreApplication::translate("main", "Log to console."));
    const QCommandLineOption simpleBootTestOption(QStringLiteral("simple-boot-test"),
        QCoreApplication::translate("main", "Initialize subsystems and exit."));
    const QCommandLineOption fakeMobileOption(QStringLiteral("fake-mobile"),
        QCoreApplication::translate("main", "Run with mobile-style UI."));
    const QCommandLineOption allowMultipleOption(QStringLiteral("allow-multiple"),
        QCoreApplication::translate("main", "Bypass single-instance guard."));
    const QCommandLineOption swrastOption(QStringLiteral("swrast"),
        QCoreApplication::translate("main", "Force software rendering."));
    const QCommandLineOption noWindowsAssertUIOption(QStringLiteral("no-windows-assert-ui"),
        QCoreApplication::translate("main", "Disable Windows assert dialog boxes."));
    parser.addOptions({systemIdOption, clearSettingsOption, clearCacheOption, loggingOption, logOutputOption,
                       simpleBootTestOption, fakeMobileOption, allowMultipleOption, swrastOption, noWindowsAssertUIOption});

    // Help, version, unknown options and missing values end the process here.
    parser.process(normalizeArgs(arguments));

    result.unknownOptions = parser.unknownOptionNames();
    result.positionalArguments = parser.positionalArguments();
    // A value attached to a flag also ends up here: "--fake-mobile:on" is split, the flag takes
    // nothing, and "on" is left over.
    if (!result.positionalArguments.isEmpty()) {
        result.status = Status::Error;
        result.errorString = QStringLiteral("Unexpected positional arguments: %1").arg(result.positionalArguments.join(QStringLiteral(", ")));
        qCWarning(MOXCommandLineParserLog) << *result.errorString;
        return result;
    }

    if (parser.isSet(helpOption)) {
        result.status = Status::HelpRequested;
        result.helpText = parser.helpText();
        return result;
    }
    if (parser.isSet(versionOption)) {
        result.status = Status::VersionRequested;
        result.versionText = QCoreApplication::applicationVersion();
        return result;
    }

    if (parser.isSet(systemIdOption)) {
        const QString value = parser.value(systemIdOption);
        bool ok = false;
        const qulonglong id = value.toULongLong(&ok, 10);
        // Text such as "12a" clears ok. 0 and 4294967296 convert correctly in 64 bits and are
        // stopped by the range test, so the cast to 32 bits below cannot truncate.
        if (!ok || id == 0 || id > 4294967295ULL) {
            result.status = Status::Error;
            result.errorString = QStringLiteral("Invalid System ID (must be 1-4294967295): %1").arg(value);
            qCWarning(MOXCommandLineParserLog) << *result.errorString;
            return result;
        }
        result.systemId = static_cast<quint32>(id);
        qCDebug(MOXCommandLineParserLog) << "System ID:" << id;
    }

    result.clearSettings = parser.isSet(clearSettingsOption);
    result.clearCache = parser.isSet(clearCacheOption);
    // The optional stays empty when the option is absent, which keeps "not given" distinct from
    // any given text.
    if (parser.isSet(loggingOption)) {
        result.loggingOptions = parser.value(loggingOption);
        qCDebug(MOXCommandLineParserLog) << "Logging options:" << *result.loggingOptions;
    }
    result.logOutput = parser.isSet(logOutputOption);
    result.simpleBootTest = parser.isSet(simpleBootTestOption);
    result.fakeMobile = parser.isSet(fakeMobileOption);
    result.allowMultiple = parser.isSet(allowMultipleOption);
    result.noWindowsAssertUI = parser.isSet(noWindowsAssertUIOption);
    result.useSwRast = parser.isSet(swrastOption);
    result.status = Status::Ok;
    qCDebug(MOXCommandLineParserLog) << "Command line parsing completed successfully";
    return result;
}

} // namespace MOXCommandLineParser
