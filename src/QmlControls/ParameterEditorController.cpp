/*
 * Feeds a parameter editor: sorts the vehicle's facts into categories and groups, filters them,
 * keeps the favourites and compares a parameter file with the vehicle. The code here points
 * `_parameters`, the table on show, at the current group's facts or at `_searchResults`. Picking a
 * category passes by signal to its first group and on to that group's table. For files,
 * buildDiffFromFile() fills `_diffList` and the counters, ticking rows updates the selected count,
 * and sendDiff() writes the ticked rows. Without a vehicle `_parameterManager` is null, so uses of
 * it are guarded.
 */
#include "ParameterEditorController.h"

#include "AppSettings.h"
#include "Fact.h"
#include "MOXAppMessage.h"
#include "MOXFileHelper.h"
#include "MOXNumberText.h"
#include "MavCommandQueue.h"
#include "ParameterManager.h"
#include "ParameterTextFile.h"
#include "QmlObjectListModel.h"
#include "SettingsFact.h"
#include "SettingsManager.h"
#include "Vehicle.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QTextStream>
#include <QtQml/QQmlEngine>

#include <cmath>
#include <limits>

MOX_LOGGING_CATEGORY(ParameterEditorControllerLog, "QMLControls.ParameterEditorController")

namespace ParameterEditorControllerDetail {

// Null when the settings manager or its app settings are not there, so callers test the result
// before reading or writing the favourites.
SettingsFact *favoritesSetting()
{
    SettingsManager *settings = SettingsManager::instance();
    return (settings && settings->appSettings()) ? settings->appSettings()->favoriteParameters() : nullptr;
}

// Returns false for a type that is not a signed integer and then leaves `min` and `max` untouched.
// Both limits are inclusive: an 8-bit type accepts -128 and 127.
bool isSigned(FactMetaData::ValueType_t type, qint64 &min, qint64 &max)
{
    switch (type) {
    case FactMetaData::valueTypeInt8: min = -128; max = 127; return true;
    case FactMetaData::valueTypeInt16: min = -32768; max = 32767; return true;
    case FactMetaData::valueTypeInt32: min = std::numeric_limits<int32_t>::min(); max = std::numeric_limits<int32_t>::max(); return true;
    case FactMetaData::valueTypeInt64: min = std::numeric_limits<qint64>::min(); max = std::numeric_limits<qint64>::max(); return true;
    default: return false;
    }
}

// Works like isSigned() for the unsigned types. The lower limit is zero for all of them, so only
// the inclusive upper limit is handed back.
bool isUnsigned(FactMetaData::ValueType_t type, quint64 &max)
{
    switch (type) {
    case FactMetaData::valueTypeUint8: max = 255; return true;
    case FactMetaData::valueTypeUint16: max = 65535; return true;
    case FactMetaData::valueTypeUint32: max = std::numeric_limits<uint32_t>::max(); return true;
    case FactMetaData::valueTypeUint64: max = std::numeric_limits<quint64>::max(); return true;
    default: return false;
    }
}

} // namespace ParameterEditorControllerDetail

using namespace ParameterEditorControllerDetail;

ParameterEditorController::ParameterEditorController(QObject *parent)
    : FactPanelController(parent)
    , _categories(new QmlObjectListModel(this))
    , _diffList(new QmlObjectListModel(this))
{
    // Must be set before _buildLists(), which reads the parameters through it.
    _parameterManager = _vehicle ? _vehicle->parameterManager() : nullptr;
    QQmlEngine::setObjectOwnership(_categories, QQmlEngine::CppOwnership);
    QQmlEngine::setObjectOwnership(_diffList, QQmlEngine::CppOwnership);
    _buildLists();

    _searchTimer.setSingleShot(true);
    // Each change of the text or of a filter restarts this single-shot timer, so several letters
    // typed within the delay lead to one search after the last of them.
    _searchTimer.setInterval(searchDelayMs);
    (void) connect(this, &ParameterEditorController::currentCategoryChanged, this, &ParameterEditorController::_currentCategoryChanged);
    (void) connect(this, &ParameterEditorController::currentGroupChanged, this, &ParameterEditorController::_currentGroupChanged);
    (void) connect(this, &ParameterEditorController::searchTextChanged, &_searchTimer, qOverload<>(&QTimer::start));
    (void) connect(this, &ParameterEditorController::showModifiedOnlyChanged, &_searchTimer, qOverload<>(&QTimer::start));
    (void) connect(this, &ParameterEditorController::showFavoritesOnlyChanged, &_searchTimer, qOverload<>(&QTimer::start));
    (void) connect(this, &ParameterEditorController::hideReadOnlyChanged, this, &ParameterEditorController::_hideReadOnlyChanged);
    (void) connect(&_searchTimer, &QTimer::timeout, this, &ParameterEditorController::_search);
    if (_parameterManager) {
        (void) connect(_parameterManager, &ParameterManager::factAdded, this, &ParameterEditorController::_factAdded);
    }

    // The setting holds the names joined by commas. Empty parts are skipped, so an empty setting
    // gives an empty set and not a favourite with an empty name.
    if (SettingsFact *setting = favoritesSetting()) {
        const QStringList names = setting->rawValue().toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
        _favorites = QSet<QString>(names.cbegin(), names.cend());
    }
    // Comes after the connections above, because the group and the table on show are chosen by the
    // slots that this change triggers. Selected earlier, the category would be set but
    // `_parameters` would stay null.
    setCurrentCategory(_categories->count() ? _categories->objectAt(0) : nullptr);
}

ParameterEditorController::~ParameterEditorController() = default;

// ---- properties ----

void ParameterEditorController::setSearchText(const QString &text)
{
    if (text != _searchText) {
        _searchText = text;
        emit searchTextChanged(text);
    }
}

void ParameterEditorController::setCurrentCategory(QObject *category)
{
    // An object of another type casts to null and so clears the selection, just as passing null
    // does. The rest of the class can therefore rely on `_currentCategory` being a category or
    // null.
    QObject *checked = qobject_cast<ParameterEditorCategory *>(category);
    if (checked != _currentCategory) {
        _currentCategory = checked;
        emit currentCategoryChanged();
    }
}

void ParameterEditorController::setCurrentGroup(QObject *group)
{
    // Same rule as for the category: anything but a group counts as no group, and
    // _currentGroupChanged() then sets the table on show to null.
    QObject *checked = qobject_cast<ParameterEditorGroup *>(group);
    if (checked != _currentGroup) {
        _currentGroup = checked;
        emit currentGroupChanged();
    }
}

void ParameterEditorController::setParameters(QAbstractTableModel *parameters)
{
    if (parameters != _parameters) {
        _parameters = parameters;
        emit parametersChanged();
    }
}

void ParameterEditorController::setShowModifiedOnly(bool show)
{
    // The signal starts the search timer, so the filter takes effect after the delay and not
    // within this call.
    if (show != _showModifiedOnly) {
        _showModifiedOnly = show;
        emit showModifiedOnlyChanged();
    }
}

void ParameterEditorController::setShowFavoritesOnly(bool show)
{
    if (show != _showFavoritesOnly) {
        _showFavoritesOnly = show;
        emit showFavoritesOnlyChanged();
    }
}

void ParameterEditorController::setHideReadOnly(bool hide)
{
    // Unlike the other two filters, this one does not wait for the timer: _hideReadOnlyChanged()
    // rebuilds the categories within this call, since read-only facts are left out of the groups
    // themselves.
    if (hide != _hideReadOnly) {
        _hideReadOnly = hide;
        emit hideReadOnlyChanged();
    }
}

QStringList ParameterEditorController::favoriteParameterNames() const
{
    // A QSet has no fixed order. Sorting makes the same favourites give the same list, and thus
    // the same stored text, each time.
    QStringList names(_favorites.cbegin(), _favorites.cend());
    names.sort(Qt::CaseSensitive);
    return names;
}

// ---- categories and groups ----

ParameterEditorCategory *ParameterEditorController::_category(const QString &name, bool sorted)
{
    // Categories are unique by name. `_categoryMap` finds them by name and `_categories` holds
    // their display order, so a new one has to enter both.
    if (ParameterEditorCategory *existing = _categoryMap.value(name)) {
        return existing;
    }
    auto *category = new ParameterEditorCategory(this);
    category->name = name;
    _categoryMap.insert(name, category);
    int position = _categories->count();
    // Without `sorted` the category goes to the end and keeps the order in which the facts arrive.
    // With it, the category goes before the first one whose name is greater: "B" added to "A", "C"
    // lands at position 1.
    if (sorted) {
        for (int i = 0; i < _categories->count(); ++i) {
            if (_categories->value<ParameterEditorCategory *>(i)->name > name) {
                position = i;
                break;
            }
        }
    }
    _categories->insert(position, category);
    return category;
}

ParameterEditorGroup *ParameterEditorController::_group(ParameterEditorCategory *category, const QString &name, int compId, bool sorted)
{
    // Within a category, groups are told apart by name alone, and `compId` is recorded when the
    // group is made. A later call with the same name gets the existing group back whatever
    // component it passes.
    if (ParameterEditorGroup *existing = category->groupMap.value(name)) {
        return existing;
    }
    auto *group = new ParameterEditorGroup(category);
    group->componentId = compId;
    group->name = name;
    category->groupMap.insert(name, group);
    int position = category->groups->count();
    if (sorted) {
        for (int i = 0; i < category->groups->count(); ++i) {
            if (category->groups->value<ParameterEditorGroup *>(i)->name > name) {
                position = i;
                break;
            }
        }
    }
    category->groups->insert(position, group);
    return group;
}

void ParameterEditorController::_buildListsForComponent(int compId)
{
    if (!_parameterManager) {
        return;
    }
    const QStringList names = _parameterManager->parameterNames(compId);
    for (const QString &name : names) {
        Fact *fact = _parameterManager->getParameter(compId, name);
        // Skipped before the category and group are looked up, so a group that would hold nothing
        // but read-only facts is not created.
        if (_hideReadOnly && fact->readOnly()) {
            continue;
        }
        ParameterEditorCategory *category = _category(fact->category(), false);
        _group(category, fact->group(), compId, false)->facts.append(fact);
    }
}

void ParameterEditorController::_buildLists()
{
    // These pointers may lead into the categories about to be deleted, and `_parameters` may point
    // at a table inside one of their groups, so they are reset first. With `_currentCategory`
    // null, selecting the first category after the rebuild counts as a change and fills the table
    // again.
    _currentCategory = nullptr;
    _currentGroup = nullptr;
    _parameters = nullptr;
    _categoryMap.clear();
    _categories->clearAndDeleteContents();
    emit parametersChanged();

    // The autopilot comes first and its categories are arranged before other components are added.
    // New categories of those components therefore follow after "Other".
    _buildListsForComponent(MAV_COMP_ID_AUTOPILOT1);
    const auto moveCategory = [this](const QString &name, bool toFront) {
        ParameterEditorCategory *category = _categoryMap.value(name);
        const int index = category ? static_cast<int>(_categories->objectList().indexOf(category)) : -1;
        const int target = toFront ? 0 : (_categories->count() - 1);
        // Nothing moves when the category is missing or already in place. After the removal
        // count() is one less, so inserting at count() appends: of 4 categories, the moved one is
        // taken out and goes back in at index 3.
        if ((index >= 0) && (index != target)) {
            (void) _categories->removeAt(index);
            _categories->insert(toFront ? 0 : _categories->count(), category);
        }
    };
    moveCategory(QStringLiteral("Standard"), true);
    moveCategory(QStringLiteral("Other"), false);
    if (_parameterManager) {
        for (const int compId : _parameterManager->componentIds()) {
            if (compId != MAV_COMP_ID_AUTOPILOT1) {
                _buildListsForComponent(compId);
            }
        }
    }
    // Runs after all components are loaded, since a later component can still add groups to an
    // existing category and would push "Misc" away from the end.
    for (int i = 0; i < _categories->count(); ++i) {
        ParameterEditorCategory *category = _categories->value<ParameterEditorCategory *>(i);
        ParameterEditorGroup *misc = category->groupMap.value(QStringLiteral("Misc"));
        const int index = misc ? static_cast<int>(category->groups->objectList().indexOf(misc)) : -1;
        if ((index >= 0) && (index != category->groups->count() - 1)) {
            (void) category->groups->removeAt(index);
            category->groups->append(misc);
        }
    }
}

void ParameterEditorController::_factAdded(int compId, Fact *fact)
{
    // Applies the same read-only rule as the full build, so that a fact arriving late does not
    // show up where a rebuild would leave it out.
    if (!fact || (_hideReadOnly && fact->readOnly())) {
        return;
    }
    ParameterEditorCategory *category = _category(fact->category(), true);
    ParameterTableModel &table = _group(category, fact->group(), compId, true)->facts;
    int row = table.rowCount();
    // Inserts before the first fact with a greater name, or at the end if there is none. With rows
    // "A" and "C", a new "B" goes to row 1; a fact of equal name goes after the one already there.
    for (int i = 0; i < table.rowCount(); ++i) {
        if (table.factAt(i)->name() > fact->name()) {
            row = i;
            break;
        }
    }
    table.insert(row, fact);
}

void ParameterEditorController::_selectFirstCategory()
{
    setCurrentCategory(_categories->count() ? _categories->objectAt(0) : nullptr);
}

void ParameterEditorController::_currentCategoryChanged()
{
    auto *category = qobject_cast<ParameterEditorCategory *>(_currentCategory);
    // A category without groups, or no category, gives a null group, which in turn empties the
    // table on show.
    QObject *group = (category && category->groups->count()) ? category->groups->objectAt(0) : nullptr;
    setCurrentGroup(group);
}

void ParameterEditorController::_currentGroupChanged()
{
    auto *group = qobject_cast<ParameterEditorGroup *>(_currentGroup);
    // Points at the table held inside the group, not at a copy, so facts that _factAdded() inserts
    // there appear in the view. The pointer must not outlive the group.
    _parameters = group ? &group->facts : nullptr;
    emit parametersChanged();
}

void ParameterEditorController::_hideReadOnlyChanged()
{
    _buildLists();
    _selectFirstCategory();
    // The rebuild has put the first category on show. If a text or filter is active, its results
    // have to be worked out again under the new read-only rule and shown instead.
    if (!_searchText.isEmpty() || _showModifiedOnly || _showFavoritesOnly) {
        _search();
    }
}

// ---- search and filters ----

void ParameterEditorController::_search()
{
    const QStringList words = _searchText.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Nothing to filter by, which includes a text of spaces only: go back to the categories.
    // Showing results had set `_currentCategory` to null, so selecting the first category counts
    // as a change and restores its table before the results are emptied.
    if (words.isEmpty() && !_showModifiedOnly && !_showFavoritesOnly) {
        _selectFirstCategory();
        _searchResults.clear();
        return;
    }
    QList<QRegularExpression> expressions;
    QStringList plainWords;
    for (const QString &word : words) {
        const QRegularExpression expression(word, QRegularExpression::CaseInsensitiveOption);
        // A word that is no valid regular expression, such as "GAIN[" while a bracket is still
        // being typed, is searched for as plain text instead of being dropped or matching nothing.
        if (expression.isValid()) {
            expressions.append(expression);
        } else {
            plainWords.append(word);
        }
    }
    _searchResults.beginReset();
    _searchResults.clear();
    if (_parameterManager) {
        for (const int compId : _parameterManager->componentIds()) {
            for (const QString &name : _parameterManager->parameterNames(compId)) {
                Fact *fact = _parameterManager->getParameter(compId, name);
                // The cheap filters run before the descriptions are fetched and matched. With the
                // modified filter on, a fact without a known default is left out, because there is
                // nothing to compare its value with.
                if ((_hideReadOnly && fact->readOnly()) || (_showFavoritesOnly && !_favorites.contains(name))
                    || (_showModifiedOnly && (!fact->defaultValueAvailable() || fact->valueEqualsDefault()))) {
                    continue;
                }
                const QString shortDescription = fact->shortDescription();
                const QString longDescription = fact->longDescription();
                // Every word has to match, but each may do so in the name or in either
                // description: "roll gain" finds a fact with "roll" in its name and "gain" in its
                // description. With no words the fact passes on the filters alone.
                bool matches = true;
                for (const QRegularExpression &expression : std::as_const(expressions)) {
                    if (!expression.match(name).hasMatch() && !expression.match(shortDescription).hasMatch()
                        && !expression.match(longDescription).hasMatch()) {
                        matches = false;
                        break;
                    }
                }
                for (int i = 0; matches && (i < plainWords.count()); ++i) {
                    const QString &word = plainWords.at(i);
                    matches = name.contains(word, Qt::CaseInsensitive) || shortDescription.contains(word, Qt::CaseInsensitive)
                              || longDescription.contains(word, Qt::CaseInsensitive);
                }
                if (matches) {
                    _searchResults.append(fact);
                }
            }
        }
    }
    _searchResults.endReset();
    // The selection is cleared directly and not through the setters: their signals would run
    // _currentGroupChanged(), which would set `_parameters` to null and take the results off the
    // screen.
    if (_parameters != &_searchResults) {
        _parameters = &_searchResults;
        emit parametersChanged();
        _currentCategory = nullptr;
        _currentGroup = nullptr;
    }
}

// ---- favourites ----

void ParameterEditorController::toggleFavorite(const QString &paramName)
{
    // remove() tells whether the name was there, so one look-up decides between taking it out and
    // putting it in.
    if (!_favorites.remove(paramName)) {
        _favorites.insert(paramName);
    }
    _storeFavorites();
}

void ParameterEditorController::clearAllFavorites()
{
    _favorites.clear();
    _storeFavorites();
}

void ParameterEditorController::_storeFavorites()
{
    if (SettingsFact *setting = favoritesSetting()) {
        setting->setRawValue(favoriteParameterNames().join(QLatin1Char(',')));
    }
    emit favoritesChanged();
    // With the favourites filter on, the results depend on the set just changed, so they are
    // rebuilt at once without waiting for the timer.
    if (_showFavoritesOnly) {
        _search();
    }
}

// ---- file, refresh and reset ----

void ParameterEditorController::saveToFile(const QString &filename)
{
    if (filename.isEmpty()) {
        return;
    }
    QString path = filename;
    // Just the last part of the path is checked: "/logs.old/tuning" becomes
    // "/logs.old/tuning.params", while "tuning.v2" has a dot and keeps its name.
    if (!QFileInfo(path).fileName().contains(QLatin1Char('.'))) {
        path += QStringLiteral(".params");
    }
    qCDebug(ParameterEditorControllerLog) << "saveToFile:" << path;
    QByteArray contents;
    if (_parameterManager) {
        // The stream buffers its output and flushes it when destroyed at the end of this block, so
        // `contents` is complete before it is written to the file.
        QTextStream stream(&contents, QIODevice::WriteOnly);
        _parameterManager->writeParametersToStream(stream);
    }
    // Written whole or not at all: a full disk or a failed close leaves the previous file and
    // tells the operator, instead of a truncated file without a word.
    QString error;
    if (!MOXFileHelper::atomicWrite(path, contents, &error)) {
        qCWarning(ParameterEditorControllerLog) << "saveToFile: unable to write file" << path << error;
        MOX::showAppMessage(tr("Unable to save parameters to file: %1 (%2)").arg(path, error));
    }
}

void ParameterEditorController::refresh()
{
    if (_parameterManager) {
        _parameterManager->refreshAllParameters();
    }
}

void ParameterEditorController::resetAllToDefaults()
{
    // The command needs a vehicle with a command queue. Nothing here waits for its answer; the
    // refresh is requested right after it.
    if (_vehicle && _vehicle->mavCommandQueue()) {
        _vehicle->mavCommandQueue()->sendWorker(false, true, nullptr, MAV_COMP_ID_AUTOPILOT1, MAV_CMD_PREFLIGHT_STORAGE, MAV_FRAME_GLOBAL, 2.0f,
                                                -1.0f, 0.0f, 0.0f, 0.0, 0.0, 0.0f);
    }
    refresh();
}

void ParameterEditorController::resetAllToVehicleConfiguration()
{
    static const QString autoConfig = QStringLiteral("SYS_AUTOCONFIG");
    // Not every vehicle has this parameter. Where it is missing no write takes place and the
    // parameters are just read again.
    if (_parameterManager && _parameterManager->parameterExists(ParameterManager::defaultComponentId, autoConfig)) {
        _parameterManager->getParameter(ParameterManager::defaultComponentId, autoConfig)->setRawValue(2);
    }
    refresh();
}

// ---- parameter file comparison ----

bool ParameterEditorController::convertFileValue(const FactMetaData &metaData, const QString &text, QVariant &typedValue, QString &errorString)
{
    const FactMetaData::ValueType_t type = metaData.type();
    qint64 signedMin = 0;
    qint64 signedMax = 0;
    quint64 unsignedMax = 0;
    const bool signedType = isSigned(type, signedMin, signedMax);
    const bool unsignedType = !signedType && isUnsigned(type, unsignedMax);
    if (!signedType && !unsignedType) {
        if (!metaData.convertAndValidateRaw(text, true, typedValue, errorString)) {
            return false;
        }
        // "nan" and "inf" read as numbers, but no parameter may be sent such a value.
        const bool floating = (type == FactMetaData::valueTypeFloat) || (type == FactMetaData::valueTypeDouble);
        if (floating && !std::isfinite(typedValue.toDouble())) {
            errorString = tr("Not a finite number");
            return false;
        }
        return true;
    }
    // Accepts a whole number written with a decimal point: "10.000" becomes "10". "1.5" does not
    // match, stays as it is and then fails the integer parse, so a fraction is refused and not
    // rounded.
    static const QRegularExpression wholeWithZeros(QStringLiteral("^([+-]?\\d+)\\.0*$"));
    // A whole number may come in exponent form ("1e+01", as a float is written), turned into
    // its digits exactly.
    QString normalised = MOXNumberText::plainNotation(text);
    const QRegularExpressionMatch match = wholeWithZeros.match(normalised);
    if (match.hasMatch()) {
        normalised = match.captured(1);
    }
    bool ok = false;
    QVariant integer;
    if (signedType) {
        const qint64 value = normalised.toLongLong(&ok, 10);
        // For an 8-bit type "200" parses but exceeds 127 and is refused here, before a conversion
        // could wrap it. Text beyond 64 bits fails to parse and gets the message further down.
        if (ok && ((value < signedMin) || (value > signedMax))) {
            errorString = tr("Out of range for the parameter's type");
            return false;
        }
        integer = value;
    } else {
        QString digits = normalised;
        if (digits.startsWith(QLatin1Char('+'))) {
            digits.remove(0, 1);
        }
        // For a minus sign `ok` keeps its false from above, so "-1" ends in the error below and is
        // not read as a large unsigned number.
        const quint64 value = digits.startsWith(QLatin1Char('-')) ? 0 : digits.toULongLong(&ok, 10);
        if (ok && (value > unsignedMax)) {
            errorString = tr("Out of range for the parameter's type");
            return false;
        }
        integer = value;
    }
    if (!ok) {
        errorString = tr("Not a whole number within the parameter's range");
        return false;
    }
    // Passes the parsed integer on, not the text, so the metadata works from the number already
    // checked above.
    return metaData.convertAndValidateRaw(integer, true, typedValue, errorString);
}

ParameterEditorDiff *ParameterEditorController::_addDiff(int componentId, const QString &name, FactMetaData::ValueType_t valueType)
{
    // The controller is the parent, but clearDiff() normally deletes the row earlier, through
    // `_diffList`. Flags not set here are up to the caller.
    auto *diff = new ParameterEditorDiff(this);
    diff->componentId = componentId;
    diff->name = name;
    diff->valueType = valueType;
    return diff;
}

bool ParameterEditorController::buildDiffFromFile(const QString &filename)
{
    QFile file(filename);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qCWarning(ParameterEditorControllerLog) << "buildDiffFromFile: unable to open file" << filename;
        MOX::showAppMessage(tr("Unable to open file: %1").arg(filename));
        return false;
    }
    // Dropped after the file has opened, so a file that cannot be opened leaves the previous
    // comparison in place.
    clearDiff();
    const ParameterTextFile::Result parsed = ParameterTextFile::parse(QString::fromUtf8(file.readAll()));
    file.close();

    DiffState state;
    int rememberedComponent = -1;
    QList<QObject *> entries;
    for (const ParameterTextFile::Line &line : parsed.lines) {
        // Lines with five fields carry vehicle, component and type. Shorter ones do not, so the
        // checks for another vehicle or several components skip them.
        const bool fiveField = (line.fieldCount == 5);
        MAV_PARAM_TYPE mavType = static_cast<MAV_PARAM_TYPE>(line.mavType);
        if (fiveField) {
            if (_vehicle && (line.vehicleId != static_cast<uint>(_vehicle->id()))) {
                state.otherVehicle = true;
            }
            // -1 means no component seen yet. Components 1, 1, 190 set the flag at the third line.
            if (rememberedComponent == -1) {
                rememberedComponent = line.componentId;
            } else if (line.componentId != rememberedComponent) {
                state.multipleComponents = true;
            }
        }
        ++state.parsed;
        const bool onVehicle = _parameterManager && _parameterManager->parameterExists(line.componentId, line.name);
        if (onVehicle) {
            Fact *fact = _parameterManager->getParameter(line.componentId, line.name);
            if (!fiveField) {
                mavType = ParameterManager::factTypeToMavType(fact->type());
            }
            QVariant converted;
            QString error;
            // A read-only parameter could not be written anyway, so its bad value counts as
            // skipped. For a writable one the row is kept with the file's text, for the operator
            // to see, but marked so that sendDiff() passes over it.
            if (!fact->metaData() || !convertFileValue(*fact->metaData(), line.valueText, converted, error)) {
                if (fact->readOnly()) {
                    ++state.readOnly;
                    qCDebug(ParameterEditorControllerLog) << "buildDiffFromFile: skipping read-only param -" << line.name;
                    continue;
                }
                qCWarning(ParameterEditorControllerLog) << "invalid file value, will not send -" << line.name << "value:" << line.valueText
                                                        << "error:" << error;
                state.invalid.append(line.name);
                ParameterEditorDiff *diff = _addDiff(line.componentId, line.name, ParameterManager::mavTypeToFactType(mavType));
                diff->fileValue = MOXNumberText::plainNotation(line.valueText);
                diff->fileRawValue = line.valueText;
                diff->vehicleValue = fact->enumOrValueString();
                diff->units = fact->cookedUnits();
                diff->invalidFileValue = true;
                diff->cannotSend = true;
                entries.append(diff);
                continue;
            }
            // A throwaway fact with the same type and metadata holds the file's value. It yields a
            // raw value comparable with the vehicle's and the same display text, while the
            // vehicle's own fact, whose setRawValue() sendDiff() uses to write, stays untouched.
            Fact scratch(fact->componentId(), fact->name(), fact->type());
            scratch.setMetaData(fact->metaData());
            scratch.setRawValue(converted);
            // Equality is tested before read-only, so a read-only parameter that already has the
            // file's value counts as unchanged, not as skipped.
            if (scratch.rawValue() == fact->rawValue()) {
                ++state.unchanged;
                continue;
            }
            qCDebug(ParameterEditorControllerLog) << "buildDiffFromFile: changed -" << line.name << "vehicle:" << fact->rawValue()
                                                  << "file:" << scratch.rawValue();
            if (fact->readOnly()) {
                ++state.readOnly;
                qCDebug(ParameterEditorControllerLog) << "buildDiffFromFile: skipping read-only param -" << line.name;
                continue;
            }
            ParameterEditorDiff *diff = _addDiff(line.componentId, line.name, ParameterManager::mavTypeToFactType(mavType));
            diff->fileValue = scratch.enumOrValueString();
            diff->fileRawValue = scratch.rawValue();
            diff->vehicleValue = fact->enumOrValueString();
            diff->units = fact->cookedUnits();
            diff->setLoad(true);
            entries.append(diff);
            continue;
        }
        // The vehicle lacks the parameter and the line names no type, so it cannot be sent. The
        // row is for display: component -1 and the float type are placeholders.
        if (!fiveField) {
            qCDebug(ParameterEditorControllerLog) << "buildDiffFromFile: not on vehicle, cannot send (MP format) -" << line.name;
            state.missing.append(line.name);
            ParameterEditorDiff *diff = _addDiff(-1, line.name, FactMetaData::valueTypeFloat);
            diff->fileValue = MOXNumberText::plainNotation(line.valueText);
            diff->fileRawValue = line.valueText;
            diff->cannotSend = true;
            entries.append(diff);
            continue;
        }
        const FactMetaData::ValueType_t valueType = ParameterManager::mavTypeToFactType(mavType);
        // The vehicle offers no metadata for this parameter, so the value is checked against bare
        // metadata made from the type the file gives. If it converts, the row is ticked and
        // sendDiff() sends it as a new parameter.
        const FactMetaData metaData(valueType);
        QVariant converted;
        QString error;
        ParameterEditorDiff *diff = _addDiff(line.componentId, line.name, valueType);
        diff->fileValue = MOXNumberText::plainNotation(line.valueText);
        diff->noVehicleValue = true;
        if (convertFileValue(metaData, line.valueText, converted, error)) {
            qCDebug(ParameterEditorControllerLog) << "buildDiffFromFile: not on vehicle, will send as new (MOX format) -" << line.name
                                                  << "value:" << line.valueText;
            diff->fileRawValue = converted;
            diff->setLoad(true);
            ++state.noVehicle;
        } else {
            qCWarning(ParameterEditorControllerLog) << "invalid file value, will not send -" << line.name << "value:" << line.valueText
                                                    << "error:" << error;
            state.invalid.append(line.name);
            diff->fileRawValue = line.valueText;
            diff->cannotSend = true;
            diff->invalidFileValue = true;
        }
        entries.append(diff);
    }

    // Rows were ticked while being built, before this connection, so building the list triggers no
    // recounts. Rows that cannot be sent are left unconnected, as ticking them does not change the
    // number selected.
    for (QObject *object : std::as_const(entries)) {
        auto *diff = static_cast<ParameterEditorDiff *>(object);
        if (diff->load()) {
            ++state.sendable;
            (void) connect(diff, &ParameterEditorDiff::loadChanged, this, &ParameterEditorController::_recountSelected);
        }
    }
    _diffList->append(entries);

    // Returning here leaves the empty list and the zero counters from clearDiff(). Lines that were
    // read but turned out unchanged or invalid do count as parsed, so such a file is accepted.
    if (state.parsed == 0) {
        MOX::showAppMessage(tr("No valid parameters found in file. Check that the file is in MOX or Mission Planner format."));
        return false;
    }
    qCDebug(ParameterEditorControllerLog) << "buildDiffFromFile summary -" << "parsed:" << state.parsed << "changed:" << state.sendable
                                          << "unchanged:" << state.unchanged << "readOnly:" << state.readOnly
                                          << "noVehicleValue:" << state.noVehicle << "missing:" << state.missing.count()
                                          << state.missing.join(QStringLiteral(", ")) << "invalid:" << state.invalid.count()
                                          << state.invalid.join(QStringLiteral(", "));
    // All sendable rows start ticked. For 5 lines, of which 2 are unchanged, 1 is read-only and 2
    // differ, this gives parsed 5, unchanged 2, read-only 1, sendable 2 and selected 2.
    state.selected = state.sendable;
    _applyDiffState(state);
    return true;
}

void ParameterEditorController::_applyDiffState(const DiffState &state)
{
    // Stores the value before emitting, so a handler reads the new one, and stays silent when
    // nothing changed. Members are updated one after another: a handler of an early signal still
    // finds old values in those further down.
    const auto update = [this](auto &member, const auto &value, auto signal) {
        if (member != value) {
            member = value;
            emit(this->*signal)(value);
        }
    };
    update(_diffOtherVehicle, state.otherVehicle, &ParameterEditorController::diffOtherVehicleChanged);
    update(_diffMultipleComponents, state.multipleComponents, &ParameterEditorController::diffMultipleComponentsChanged);
    update(_diffParsedCount, state.parsed, &ParameterEditorController::diffParsedCountChanged);
    update(_diffUnchangedCount, state.unchanged, &ParameterEditorController::diffUnchangedCountChanged);
    update(_diffReadOnlyCount, state.readOnly, &ParameterEditorController::diffReadOnlyCountChanged);
    update(_diffNoVehicleCount, state.noVehicle, &ParameterEditorController::diffNoVehicleCountChanged);
    update(_diffSendableCount, state.sendable, &ParameterEditorController::diffSendableCountChanged);
    update(_diffSelectedCount, state.selected, &ParameterEditorController::diffSelectedCountChanged);
    update(_diffMissingParams, state.missing, &ParameterEditorController::diffMissingParamsChanged);
    update(_diffInvalidParams, state.invalid, &ParameterEditorController::diffInvalidParamsChanged);
}

void ParameterEditorController::_recountSelected()
{
    // Counts afresh over all rows instead of adding or subtracting one, so the number cannot drift
    // from the ticks.
    int selected = 0;
    for (int i = 0; i < _diffList->count(); ++i) {
        const auto *diff = _diffList->value<ParameterEditorDiff *>(i);
        if (diff->load() && !diff->cannotSend) {
            ++selected;
        }
    }
    if (selected != _diffSelectedCount) {
        _diffSelectedCount = selected;
        emit diffSelectedCountChanged(selected);
    }
}

void ParameterEditorController::clearDiff()
{
    _diffList->clearAndDeleteContents();
    // A default state resets the flags, counters and name lists together, and signals go out just
    // for those that had another value.
    _applyDiffState(DiffState());
}

void ParameterEditorController::sendDiff()
{
    int sent = 0;
    int unchecked = 0;
    for (int i = 0; i < _diffList->count(); ++i) {
        const auto *diff = _diffList->value<ParameterEditorDiff *>(i);
        // Tested before the tick, so a row that cannot be sent is passed over even if it is ticked
        // and is not counted as unchecked.
        if (diff->cannotSend) {
            qCDebug(ParameterEditorControllerLog) << "sendDiff: skipped (cannot send) -" << diff->name;
            continue;
        }
        if (!diff->load()) {
            ++unchecked;
            qCDebug(ParameterEditorControllerLog) << "sendDiff: skipped (unchecked) -" << diff->name;
            continue;
        }
        ++sent;
        if (!_parameterManager) {
            continue;
        }
        // A parameter the vehicle lacks has no fact to write through, so it is sent directly with
        // the type from the file. For the others the fact is looked up again here and given the
        // converted value. Rows stay in the list afterwards; clearDiff() removes them.
        if (diff->noVehicleValue) {
            qCDebug(ParameterEditorControllerLog) << "sendDiff: PARAM_SET new param -" << diff->name << "componentId:" << diff->componentId
                                                  << "value:" << diff->fileRawValue;
            _parameterManager->_mavlinkParamSet(diff->componentId, diff->name, diff->valueType, diff->fileRawValue);
        } else {
            qCDebug(ParameterEditorControllerLog) << "sendDiff: fact write -" << diff->name << "componentId:" << diff->componentId
                                                  << "value:" << diff->fileRawValue;
            _parameterManager->getParameter(diff->componentId, diff->name)->setRawValue(diff->fileRawValue);
        }
    }
    qCDebug(ParameterEditorControllerLog) << "sendDiff summary - sent:" << sent << "unchecked:" << unchecked;
}
