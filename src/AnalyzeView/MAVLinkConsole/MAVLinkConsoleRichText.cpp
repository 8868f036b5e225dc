/*
 * Caches the formatted text of each model row beside a flag telling whether it is still good. The
 * model's signals keep both lists in step with its rows and clear flags where content changed;
 * text() then formats just the rows without a good flag and joins them all.
 */
#include "MAVLinkConsoleRichText.h"

#include "MAVLinkConsoleRowFormatter.h"

#include <QtCore/QAbstractItemModel>

MAVLinkConsoleRichText::MAVLinkConsoleRichText(QAbstractItemModel &model, QObject *parent)
    : QObject(parent)
    , _model(model)
{
    (void) connect(&model, &QAbstractItemModel::dataChanged, this,
                   [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) { _invalidate(topLeft.row(), bottomRight.row()); });
    (void) connect(&model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int first, int last) {
        // A position outside the cache means that it no longer matches the model, so it is rebuilt
        // instead of patched.
        if ((first < 0) || (first > _rows.size())) {
            _forgetAll();
            return;
        }
        // Both lists must change together, because a row number indexes the two of them.
        _rows.insert(first, last - first + 1, QString());
        _valid.insert(first, last - first + 1, false);
    });
    (void) connect(&model, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex &, int first, int last) {
        if ((first < 0) || (last >= _rows.size())) {
            _forgetAll();
            return;
        }
        _rows.remove(first, last - first + 1);
        _valid.remove(first, last - first + 1);
    });
    // After these changes a row number may stand for different content, so no cached row can be
    // kept.
    const auto forgetAll = [this]() { _forgetAll(); };
    (void) connect(&model, &QAbstractItemModel::modelReset, this, forgetAll);
    (void) connect(&model, &QAbstractItemModel::layoutChanged, this, forgetAll);
    (void) connect(&model, &QAbstractItemModel::rowsMoved, this, forgetAll);
    // The model may already hold rows when it is handed over.
    _forgetAll();
}

void MAVLinkConsoleRichText::_forgetAll()
{
    const int rows = _model.rowCount();
    _rows = QList<QString>(rows);
    _valid = QList<bool>(rows, false);
}

void MAVLinkConsoleRichText::_invalidate(int first, int last)
{
    // The range is clipped to the cache, so a signal naming rows it lacks does no harm.
    for (int row = qMax(0, first); (row <= last) && (row < _valid.size()); ++row) {
        _valid[row] = false;
    }
}


QString MAVLinkConsoleRichText::text(const QColor &warningColor, const QColor &errorColor)
{
    // The colours are written into the cached strings, so new ones make every row stale.
    if ((warningColor != _warningColor) || (errorColor != _errorColor)) {
        _warningColor = warningColor;
        _errorColor = errorColor;
        _valid.fill(false);
    }
    // Catches row changes that arrived without a signal, for instance while the model's signals
    // were blocked.
    if (_rows.size() != _model.rowCount()) {
        _forgetAll();
    }
    const MAVLinkConsoleRowFormatter formatter(warningColor, errorColor);
    qsizetype length = 0;
    for (qsizetype row = 0; row < _rows.size(); ++row) {
        if (!_valid.at(row)) {
            _rows[row] = formatter.format(_model.index(static_cast<int>(row), 0).data().toString());
            _valid[row] = true;
        }
        // The 4 is the length of "<br>". Rows of 5 and 3 characters reserve 16 and use 12, as the
        // first row has no break before it.
        length += _rows.at(row).size() + 4;
    }
    QString html;
    html.reserve(length);
    for (qsizetype row = 0; row < _rows.size(); ++row) {
        if (row > 0) {
            html += QLatin1String("<br>");
        }
        html += _rows.at(row);
    }
    return html;
}
