/*
 * Keeps the log viewer page's state and tells the page of changes through signals. Field names
 * come in through setPlottableFields, are sorted, and are turned into a flat list of group and
 * field rows that is rebuilt whenever the names or the open groups change. Opening a log only
 * records its type and path through _setLog and leaves fields and selection alone, so the caller
 * must supply the new names itself. Colours depend on nothing but the text they are asked for.
 */
#include "LogViewerController.h"

#include "MOXLoggingCategory.h"

#include <QtCore/QVariantMap>

#include <algorithm>
#include <array>

MOX_LOGGING_CATEGORY(LogViewerControllerLog, "AnalyzeView.LogViewerController")

LogViewerController::LogViewerController(QObject *parent)
    : QObject(parent)
{
}

void LogViewerController::clear()
{
    _plottableFields.clear();
    _fieldRows.clear();
    _selectedFields.clear();
    _expandedGroups.clear();
    emit plottableFieldsChanged();
    emit fieldRowsChanged();
    emit selectedFieldsChanged();
    // Done last, so that handlers of the source type and path signals find the lists already
    // empty.
    _setLog(None, QString());
}

void LogViewerController::openTLog(const QString &path)
{
    _setLog(TLog, path);
}

void LogViewerController::openBinLog(const QString &path)
{
    _setLog(Bin, path);
}

void LogViewerController::openULogFile(const QString &path)
{
    _setLog(ULog, path);
}

void LogViewerController::setPlottableFields(const QStringList &fieldNames)
{
    _plottableFields = fieldNames;
    std::sort(_plottableFields.begin(), _plottableFields.end(), naturalLessThan);
    emit plottableFieldsChanged();
    // A selection belongs to the previous names and is dropped, whereas open groups are kept, so a
    // group of the same name shows open again.
    _selectedFields.clear();
    emit selectedFieldsChanged();
    _rebuildFieldRows();
}

void LogViewerController::clearSelection()
{
    if (_selectedFields.isEmpty()) {
        return;
    }
    _selectedFields.clear();
    emit selectedFieldsChanged();
}

void LogViewerController::toggleGroupExpanded(const QString &groupName)
{
    // remove() returns false when the group was not open, and that is the case in which it has to
    // be opened.
    if (!_expandedGroups.remove(groupName)) {
        _expandedGroups.insert(groupName);
    }
    _rebuildFieldRows();
}

bool LogViewerController::isGroupExpanded(const QString &groupName) const
{
    return _expandedGroups.contains(groupName);
}

void LogViewerController::setFieldSelected(const QString &fieldName, bool selected)
{
    // Besides avoiding needless signals, this keeps a name from entering the list twice. Names are
    // appended, so the list stays in the order of selection; they are not checked against the
    // plottable fields.
    if (isFieldSelected(fieldName) == selected) {
        return;
    }
    if (selected) {
        _selectedFields.append(fieldName);
    } else {
        _selectedFields.removeAll(fieldName);
    }
    emit selectedFieldsChanged();
}

bool LogViewerController::isFieldSelected(const QString &fieldName) const
{
    return _selectedFields.contains(fieldName, Qt::CaseSensitive);
}

QColor LogViewerController::fieldColor(const QString &fieldName) const
{
    return hashColor(fieldName);
}

QColor LogViewerController::eventColor(const QString &eventType) const
{
    QString key;
    if (eventType == QLatin1String("mode")) {
        key = QStringLiteral("event-mode");
    } else if (eventType == QLatin1String("error")) {
        key = QStringLiteral("event-error");
    } else if (eventType == QLatin1String("event")) {
        key = QStringLiteral("event-generic");
    } else if (eventType == QLatin1String("warning")) {
        key = QStringLiteral("event-warning");
    } else {
        // Any type not listed above shares this one key, and so one colour.
        key = QStringLiteral("event-other");
    }
    return hashColor(key);
}

QColor LogViewerController::hashColor(const QString &key)
{
    static const std::array<const char *, 10> palette = {
        "#3776D6", "#D9534F", "#3FA96B", "#D98E04", "#7B5CC9",
        "#D64E8B", "#2FA9A2", "#D96A2D", "#4A6CD4", "#6EA827",
    };
    quint32 hash = 0;
    for (const QChar c : key) {
        // Unsigned arithmetic wraps on overflow, which keeps the result well defined for long
        // names. "ab" gives 97 * 31 + 98 = 3105, and 3105 % 10 picks entry 5. Reordering or
        // resizing the palette changes the colours of existing names.
        hash = hash * 31u + c.unicode();
    }
    return QColor(QLatin1String(palette[hash % palette.size()]));
}

bool LogViewerController::naturalLessThan(const QString &a, const QString &b)
{
    const auto isDigit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a.at(i)) && isDigit(b.at(j))) {
            qsizetype runA = i;
            while (runA < a.size() && isDigit(a.at(runA))) {
                ++runA;
            }
            qsizetype runB = j;
            while (runB < b.size() && isDigit(b.at(runB))) {
                ++runB;
            }
            const qsizetype lengthA = runA - i;
            const qsizetype lengthB = runB - j;
            // Comparing lengths first orders numbers without converting them, so long digit runs
            // cannot overflow. Leading zeros count as digits, which puts "x10" before "x002".
            if (lengthA != lengthB) {
                return lengthA < lengthB;
            }
            const int order = QStringView(a).mid(i, lengthA).compare(QStringView(b).mid(j, lengthB), Qt::CaseSensitive);
            if (order != 0) {
                return order < 0;
            }
            i = runA;
            j = runB;
            continue;
        }
        if (a.at(i) != b.at(j)) {
            return a.at(i).unicode() < b.at(j).unicode();
        }
        ++i;
        ++j;
    }
    // At least one text is used up here, so a prefix sorts before the longer text. Equal texts
    // give false, as std::sort requires of its comparison.
    return (a.size() - i) < (b.size() - j);
}

void LogViewerController::_splitField(const QString &fieldName, QString &group, QString &shortName) const
{
    const qsizetype dot = fieldName.indexOf(QLatin1Char('.'));
    // Only the first dot splits: "att.roll.rate" becomes group "att" and short name "roll.rate". A
    // name without a dot, or with one at the very start, goes whole into the fallback group.
    if (dot >= 1) {
        group = fieldName.left(dot);
        shortName = fieldName.mid(dot + 1);
    } else {
        group = tr("Other");
        shortName = fieldName;
    }
}

void LogViewerController::_rebuildFieldRows()
{
    QStringList groups;
    QHash<QString, QList<QPair<QString, QString>>> members;
    for (const QString &fieldName : std::as_const(_plottableFields)) {
        QString group;
        QString shortName;
        _splitField(fieldName, group, shortName);
        // The hash has no useful order, so group names are also collected in a list, once each,
        // for sorting.
        if (!members.contains(group)) {
            groups.append(group);
        }
        members[group].append({shortName, fieldName});
    }
    std::sort(groups.begin(), groups.end(), naturalLessThan);

    QVariantList rows;
    for (const QString &group : std::as_const(groups)) {
        rows.append(QVariantMap{{QStringLiteral("rowType"), QStringLiteral("group")}, {QStringLiteral("group"), group}});
        // A closed group contributes just its heading. With the fields "a.x10", "a.x2" and "b" and
        // only "a" open, the untranslated rows are Other, a, x2, x10, since capitals sort before
        // small letters.
        if (!_expandedGroups.contains(group)) {
            continue;
        }
        auto fields = members.value(group);
        std::sort(fields.begin(), fields.end(), [](const auto &x, const auto &y) { return naturalLessThan(x.first, y.first); });
        for (const auto &field : std::as_const(fields)) {
            rows.append(QVariantMap{{QStringLiteral("rowType"), QStringLiteral("field")},
                                    {QStringLiteral("group"), group},
                                    {QStringLiteral("shortName"), field.first},
                                    {QStringLiteral("fullName"), field.second}});
        }
    }
    _fieldRows = rows;
    emit fieldRowsChanged();
}

void LogViewerController::_setLog(SourceType sourceType, const QString &path)
{
    // Each signal is sent only on a real change, so opening the same path as the same type again
    // is silent. When both change, handlers of sourceTypeChanged still see the old path.
    if (_sourceType != sourceType) {
        _sourceType = sourceType;
        emit sourceTypeChanged();
    }
    if (_currentLogPath != path) {
        _currentLogPath = path;
        emit currentLogPathChanged();
    }
    qCDebug(LogViewerControllerLog) << "sourceType" << static_cast<int>(_sourceType) << "path" << _currentLogPath;
}
