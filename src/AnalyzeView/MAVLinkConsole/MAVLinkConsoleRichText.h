#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtGui/QColor>

class QAbstractItemModel;

/// The console's rows as one rich text, rows joined by line breaks (see MAVLinkConsoleRowFormatter
/// for a row). The page reads it at every redraw while only a few rows change between reads, so
/// each row's rich text is kept until the model changes that row.
class MAVLinkConsoleRichText : public QObject
{
    Q_OBJECT

public:
    /// Follows the rows of `model`, which must outlive this object.
    explicit MAVLinkConsoleRichText(QAbstractItemModel &model, QObject *parent = nullptr);

    QString text(const QColor &warningColor, const QColor &errorColor);

private:
    void _invalidate(int first, int last);
    /// Every row to be formatted afresh, as many as the model has.
    void _forgetAll();

    QAbstractItemModel &_model;
    QList<QString> _rows;
    QList<bool> _valid;
    QColor _warningColor;
    QColor _errorColor;
};
