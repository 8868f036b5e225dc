#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QStringList>

// Writes a finished performance capture of the GeoMap surface to "mox-geomap-capture-<time>.csv"
// in a folder of the user's own (the save path's "Logs" folder). The file is always created new:
// an existing file of that name is never opened or followed, a numbered name is taken instead.
class GeoMapCaptureFile
{
public:
    enum Failure { NoFailure = 0, CannotOpen, WriteFailed };

    struct Result
    {
        QString path; ///< the file written, or the one that could not be
        Failure failure = NoFailure;
    };

    static QString defaultFolder();
    static QString fileNameFor(const QDateTime &localTime, int attempt = 0);
    static Result write(const QString &folder, const QDateTime &localTime, const QStringList &lines);
};
