#pragma once

// The "#" header lines of a saved parameter file ("# Stack: ArduPilot", "# Vehicle: Multi-Rotor",
// "# Version: 4.7.0 official", "# Git Revision: 1a2b3c"), read as texts; reading stops at the
// first line that does not start with "#". Callers turn the texts into numbers.

#include <QtCore/QString>

class QIODevice;

struct ParameterFileHeaderText
{
    QString stack;        ///< trimmed
    QString vehicle;      ///< trimmed
    QString version;      ///< one to three dot-separated numbers
    QString versionType;  ///< the word after the version, may be empty
    QString gitRevision;  ///< hexadecimal

    static ParameterFileHeaderText read(QIODevice &device);
};
