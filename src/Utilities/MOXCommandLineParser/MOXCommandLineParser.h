#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>
#include <optional>

#include "MOXLoggingCategory.h"

class QCommandLineParser;

MOX_DECLARE_LOGGING_CATEGORY(MOXCommandLineParserLog)

namespace MOXCommandLineParser {

enum class Status {
    Ok = 0,
    Error = 1,
    VersionRequested = 2,
    HelpRequested = 3,
};

// Everything one start-up takes from its command line. Move-only: it owns the parser object.
struct CommandLineParseResult
{
    CommandLineParseResult();
    ~CommandLineParseResult();
    CommandLineParseResult(CommandLineParseResult &&) noexcept;
    CommandLineParseResult &operator=(CommandLineParseResult &&) noexcept;
    CommandLineParseResult(const CommandLineParseResult &) = delete;
    CommandLineParseResult &operator=(const CommandLineParseResult &) = delete;

    Status status = Status::Ok;
    std::unique_ptr<QCommandLineParser> parser;
    std::optional<QString> errorString;
    QString helpText;
    QString versionText;
    QStringList positionalArguments;
    QStringList unknownOptions;
    std::optional<quint32> systemId;
    bool clearSettings = false;
    bool clearCache = false;
    std::optional<QString> loggingOptions;
    bool logOutput = false;
    bool simpleBootTest = false;
    bool fakeMobile = false;
    bool allowMultiple = false;
    bool useSwRast = false;
    bool noWindowsAssertUI = false;
};

// Parses QCoreApplication::arguments(). An application object must exist. The platform parser
// prints help, version and its own errors (unknown option, missing value) and ends the process
// itself (0 for help and version, 1 for errors).
CommandLineParseResult parseCommandLine();

// Same, on an explicit argument list (the first entry is the program name).
CommandLineParseResult parseCommandLine(const QStringList &arguments);

// Splits "--option:value" into "--option" and "value" (nothing after the colon: the bare option).
QStringList normalizeArgs(const QStringList &args);

} // namespace MOXCommandLineParser
