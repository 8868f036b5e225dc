/*
 * Turns an argument list into one command line and back. Joining quotes each argument in turn;
 * splitting undoes this in one pass over the text and also accepts unquoted arguments and tabs.
 * Both count a run of backslashes first, since its meaning depends on whether a quote follows.
 */
#include "SitlRunnerQuoting.h"

namespace SitlRunnerQuoting {

// Backslashes are held back until the next character shows whether to double them: a\"b becomes
// "a\\\"b", where one backslash before the quote turns into three.
std::string quoteArgument(const std::string &argument)
{
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (const char character : argument) {
        if (character == '\\') {
            ++backslashes;
            continue;
        }
        if (character == '"') {
            quoted.append(2 * backslashes + 1, '\\');
        } else {
            quoted.append(backslashes, '\\');
        }
        quoted.push_back(character);
        backslashes = 0;
    }
    quoted.append(2 * backslashes, '\\');
    quoted.push_back('"');
    return quoted;
}

std::string commandLine(const std::vector<std::string> &arguments)
{
    std::string line;
    for (const std::string &argument : arguments) {
        // Even an empty argument adds two quotes, so only the first one finds the line empty.
        if (!line.empty()) {
            line.push_back(' ');
        }
        line += quoteArgument(argument);
    }
    return line;
}

std::vector<std::string> splitCommandLine(const std::string &commandLine)
{
    std::vector<std::string> arguments;
    std::size_t i = 0;
    const std::size_t size = commandLine.size();
    while (i < size) {
        while (i < size && (commandLine[i] == ' ' || commandLine[i] == '\t')) {
            ++i;
        }
        if (i >= size) {
            break;
        }
        std::string argument;
        bool inQuotes = false;
        while (i < size && (inQuotes || (commandLine[i] != ' ' && commandLine[i] != '\t'))) {
            std::size_t backslashes = 0;
            while (i < size && commandLine[i] == '\\') {
                ++backslashes;
                ++i;
            }
            if (i < size && commandLine[i] == '"') {
                // 2n backslashes and a quote: n backslashes and a quote that toggles quoting;
                // 2n+1: n backslashes and a literal quote.
                argument.append(backslashes / 2, '\\');
                if (backslashes % 2 == 1) {
                    argument.push_back('"');
                } else if (inQuotes && i + 1 < size && commandLine[i + 1] == '"') {
                    // A doubled quote inside quotes gives one literal quote and quoting stays on:
                    // "a""b" yields a"b.
                    argument.push_back('"');
                    ++i;
                } else {
                    inQuotes = !inQuotes;
                }
                ++i;
            } else {
                argument.append(backslashes, '\\');
                // The backslashes may have led up to an unquoted space, which must end the
                // argument rather than join it.
                if (i < size && (inQuotes || (commandLine[i] != ' ' && commandLine[i] != '\t'))) {
                    argument.push_back(commandLine[i]);
                    ++i;
                }
            }
        }
        // Also reached for "", which keeps an empty argument.
        arguments.push_back(argument);
    }
    return arguments;
}

} // namespace SitlRunnerQuoting
