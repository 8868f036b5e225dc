#pragma once

// How the runner of the desktop build joins its arguments into one command line: each argument
// in double quotes, with backslashes doubled only where they come before a quote (inside or the
// closing one), so that the usual command-line splitting hands the child exactly the same
// arguments. This build starts the child with an argument vector and needs no joining; the rule
// is kept so that both builds can be checked against each other.

#include <string>
#include <vector>

namespace SitlRunnerQuoting {

std::string quoteArgument(const std::string &argument);
/// Every argument quoted, separated by one space, without a leading or trailing space.
std::string commandLine(const std::vector<std::string> &arguments);
/// Splits a command line as the desktop platform's start-up code does (the inverse of
/// `commandLine` for what it produces).
std::vector<std::string> splitCommandLine(const std::string &commandLine);

} // namespace SitlRunnerQuoting
