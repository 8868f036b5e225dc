#pragma once

#include <QtCore/QString>
#include <QtGui/QColor>

/// Turns one console row into rich text: the row's characters escaped for HTML, spaces and tabs
/// kept as non-breaking spaces, and a leading "WARN" or "ERROR" shown in its colour.
class MAVLinkConsoleRowFormatter
{
public:
    MAVLinkConsoleRowFormatter(const QColor &warningColor, const QColor &errorColor);

    QString format(const QString &row) const;

private:
    QString _warningFont;
    QString _errorFont;
};
