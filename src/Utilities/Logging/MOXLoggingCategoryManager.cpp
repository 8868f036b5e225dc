/*
 * Switches the debug and info output of logging categories and keeps the items shown in the models
 * in step with the rules. Names from the registry become items in both the flat and the tree
 * model. Qt calls the static filter for existing categories when it is installed and for new ones
 * as they appear, and the filter asks the rules for the answer. A user's change updates the rules,
 * then the settings, then re-runs the filter and refreshes the items. The lock guards the rules,
 * because a category can be created on any thread.
 */
#include "MOXLoggingCategoryManager.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QSettings>
#include <QtQml/QJSEngine>

#include <atomic>
#include <cstring>

#include "MOXLoggingCategoryModels.h"
#include "MOXLoggingCategoryRegistry.h"

MOX_LOGGING_CATEGORY(MOXLoggingCategoryManagerLog, "Utilities.MOXLoggingCategoryManager")

namespace {

const QString &moxLoggingFiltersGroup()
{
    static const QString group = QStringLiteral("LoggingFilters");
    return group;
}

// The filter is a static callback that gets no manager pointer and can run on other threads, so it
// reaches both values through atomics.
std::atomic<MOXLoggingCategoryManager *> moxLoggingCategoryManagerInstance{nullptr};
std::atomic<QLoggingCategory::CategoryFilter> moxPreviousCategoryFilter{nullptr};

// Categories whose declared threshold is info: their info output stays on whatever the
// category manager says about debug output.
bool moxCategoryStartsAtInfo(const char *name)
{
    // Exact matches: a category below "Main" would not be covered.
    return std::strcmp(name, "Main") == 0 || std::strcmp(name, "Video.GStreamer.GStreamerAPI") == 0;
}

} // namespace

MOXLoggingCategoryManager *MOXLoggingCategoryManager::instance()
{
    // Never deleted here, so the manager stays usable during static destruction. Nothing run by
    // the constructor may call instance(), since re-entering the initialisation of a local static
    // is undefined.
    static MOXLoggingCategoryManager *const manager = new MOXLoggingCategoryManager();
    return manager;
}

MOXLoggingCategoryManager *MOXLoggingCategoryManager::create(QQmlEngine *qmlEngine, QJSEngine *jsEngine)
{
    Q_UNUSED(qmlEngine)
    Q_UNUSED(jsEngine)
    MOXLoggingCategoryManager *manager = instance();
    // Without this the QML engine would own the returned object and could delete the manager while
    // native code still uses it.
    QJSEngine::setObjectOwnership(manager, QJSEngine::CppOwnership);
    return manager;
}

bool MOXLoggingCategoryManager::exists()
{
    // Answers without creating the manager, which instance() would do.
    return moxLoggingCategoryManagerInstance.load() != nullptr;
}

MOXLoggingCategoryManager::MOXLoggingCategoryManager(QObject *parent)
    : QObject(parent)
    , _treeModel(new LoggingCategoryTreeModel(this))
    , _flatModel(new LoggingCategoryFlatModel(this))
{
    _filteredFlatModel.setSourceModel(_flatModel);
    _filteredFlatModel.setFilterRole(LoggingCategoryFlatModel::FullNameRole);
    _filteredFlatModel.setFilterCaseSensitivity(Qt::CaseInsensitive);
    moxLoggingCategoryManagerInstance.store(this);

    {
        QSettings settings;
        settings.beginGroup(moxLoggingFiltersGroup());
        const QStringList keys = settings.childKeys();
        for (const QString &key : keys) {
            // A key stored as false counts the same as a missing one. The rules are loaded before
            // any category is added, so that each item starts in its saved state.
            if (settings.value(key).toBool()) {
                _rules.stored.insert(key);
            }
        }
    }

    const QStringList earlier = MOXLoggingCategoryRegistry::installListener(this, [this](const QString &name) { _addCategory(name); });
    for (const QString &name : earlier) {
        _addCategory(name);
    }
}

void MOXLoggingCategoryManager::_addCategory(const QString &fullName)
{
    // "Comms.UDPLink" gives "Comms" and "UDPLink", the last being the short name. A name with no
    // parts, such as ".", is ignored, since last() needs a non-empty list.
    const QStringList parts = fullName.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (parts.isEmpty()) {
        return;
    }
    bool enabled = false;
    {
        const QReadLocker locker(&_lock);
        enabled = _isEnabled(fullName);
    }
    // Both models get the same item, so a change made in one view shows in the other. The lock is
    // free by now: the inserts emit signals, and their receivers may call back into the manager.
    auto *item = new MOXLoggingCategoryItem(parts.last(), fullName, enabled, this);
    _flatModel->insertItem(item);
    _treeModel->insertCategory(parts, item);
}

bool MOXLoggingEnableRules::isEnabled(const QString &fullName) const
{
    if (full) {
        return true;
    }
    // A group's own name "Comms." is tested as "Comms". The prefix "Comms" then covers "Comms" and
    // "Comms.UDPLink" but not "CommsExtra", because the character after the prefix must be a dot.
    const QString key = fullName.endsWith(QLatin1Char('.')) ? fullName.chopped(1) : fullName;
    const auto coveredBy = [&key](const QString &prefix) {
        return key == prefix || (key.size() > prefix.size() && key.startsWith(prefix) && key.at(prefix.size()) == QLatin1Char('.'));
    };
    for (const QString &name : commandLine) {
        if (coveredBy(name)) {
            return true;
        }
    }
    // Without a final dot a stored entry covers that one name: "Comms" does not switch on
    // "Comms.UDPLink", while "Comms." does so in the loop below.
    if (stored.contains(fullName)) {
        return true;
    }
    for (const QString &entry : stored) {
        if (entry.endsWith(QLatin1Char('.')) && coveredBy(entry.chopped(1))) {
            return true;
        }
    }
    return false;
}

void MOXLoggingEnableRules::addCommandLine(const QString &loggingOptions)
{
    const QStringList parts = loggingOptions.split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (parts.isEmpty()) {
        return;
    }
    // Tested on the first part alone and before trimming. "full,Comms" sets full and skips the
    // rest; in "Comms,full" the second part is taken as a category name.
    if (parts.first() == QLatin1String("full")) {
        full = true;
        return;
    }
    for (const QString &part : parts) {
        QString name = part.trimmed();
        // The logging dialog shows a group as "Comms.*" (stored as "Comms."): both forms name
        // the group, as the bare "Comms" does.
        if (name.endsWith(QLatin1String(".*"))) {
            name.chop(2);
        } else if (name.endsWith(QLatin1Char('.'))) {
            name.chop(1);
        }
        // Drops what is left of parts such as ".*" or a lone "*". As an example, " Comms.* ,Video"
        // adds "Comms" and "Video".
        if (!name.isEmpty() && name != QLatin1String("*")) {
            commandLine.append(name);
        }
    }
}

bool MOXLoggingCategoryManager::_isEnabled(const QString &fullName) const
{
    return _rules.isEnabled(fullName);
}

bool MOXLoggingCategoryManager::isCategoryEnabled(const QString &fullCategoryName) const
{
    // _isEnabled() takes no lock itself, so code already holding it can test many names under one
    // lock.
    const QReadLocker locker(&_lock);
    return _isEnabled(fullCategoryName);
}

void MOXLoggingCategoryManager::installFilter(const QString &commandLineLoggingOptions)
{
    if (!commandLineLoggingOptions.isEmpty()) {
        const QWriteLocker locker(&_lock);
        _rules.addCommandLine(commandLineLoggingOptions);
    }
    _refreshItemStates();
    // The rules must be in place first, because Qt runs the filter over the existing categories
    // inside this call. A second call would save our own filter as the previous one, and it would
    // then call itself without end.
    moxPreviousCategoryFilter.store(QLoggingCategory::installFilter(&MOXLoggingCategoryManager::_categoryFilter));
    qCDebug(MOXLoggingCategoryManagerLog) << "Category filter installed";
}

void MOXLoggingCategoryManager::_reinstallFilter()
{
    // Re-running the filter over every category; the filter it replaces is our own.
    QLoggingCategory::installFilter(&MOXLoggingCategoryManager::_categoryFilter);
}

void MOXLoggingCategoryManager::_categoryFilter(QLoggingCategory *category)
{
    // Runs first, so that the settings below override its result. The pointer is still null during
    // the first pass, before installFilter() has stored it.
    if (const QLoggingCategory::CategoryFilter previous = moxPreviousCategoryFilter.load()) {
        previous(category);
    }
    const char *name = category->categoryName();
    if (std::strncmp(name, "qt.", 3) == 0) {
        // 18 is the length of the text, so this is a prefix match. Info and critical output keep
        // their state.
        if (std::strncmp(name, "qt.qml.connections", 18) == 0) {
            category->setEnabled(QtDebugMsg, false);
            category->setEnabled(QtWarningMsg, false);
        }
        return;
    }
    if (std::strcmp(name, "default") == 0 || std::strcmp(name, "qml") == 0) {
        return;
    }
    MOXLoggingCategoryManager *manager = moxLoggingCategoryManagerInstance.load();
    if (!manager) {
        return;
    }
    bool enabled = false;
    {
        const QReadLocker locker(&manager->_lock);
        enabled = manager->_isEnabled(QString::fromLatin1(name));
    }
    // Warning and critical are left untouched. With no matching rule, "Main" ends with debug off
    // and info on.
    category->setEnabled(QtDebugMsg, enabled);
    category->setEnabled(QtInfoMsg, enabled || moxCategoryStartsAtInfo(name));
}

void MOXLoggingCategoryManager::setCategoryEnabled(const QString &fullCategoryName, bool enable)
{
    qCDebug(MOXLoggingCategoryManagerLog) << "Set category enabled" << fullCategoryName << enable;
    {
        const QWriteLocker locker(&_lock);
        if (enable) {
            _rules.stored.insert(fullCategoryName);
        } else {
            // Removes this exact entry and no wider rule: with "Comms." stored, "Comms.UDPLink"
            // stays on, and the refresh below switches its item back on.
            _rules.stored.remove(fullCategoryName);
        }
    }
    {
        QSettings settings;
        settings.beginGroup(moxLoggingFiltersGroup());
        if (enable) {
            settings.setValue(fullCategoryName, true);
        } else {
            settings.remove(fullCategoryName);
        }
    }
    // The write lock must be released before this call: the filter runs inside it on the same
    // thread and takes the read lock, which would hang.
    _reinstallFilter();
    _refreshItemStates();
    emit enabledCategoriesChanged();
}

void MOXLoggingCategoryManager::disableAllCategories()
{
    qCDebug(MOXLoggingCategoryManagerLog) << "Disabling all categories";
    {
        const QWriteLocker locker(&_lock);
        // Command-line names and "full" remain, so categories they cover stay on.
        _rules.stored.clear();
    }
    {
        QSettings settings;
        settings.beginGroup(moxLoggingFiltersGroup());
        settings.remove(QString());
    }
    _refreshItemStates();
    _reinstallFilter();
    emit enabledCategoriesChanged();
}

QStringList MOXLoggingCategoryManager::enabledCategories() const
{
    QStringList list;
    {
        const QReadLocker locker(&_lock);
        for (const QString &entry : _rules.stored) {
            list.append(entry.endsWith(QLatin1Char('.')) ? entry + QLatin1Char('*') : entry);
        }
    }
    // A QSet has no fixed order, so sorting keeps the list stable between calls.
    list.sort(Qt::CaseSensitive);
    return list;
}

void MOXLoggingCategoryManager::_refreshItemStates()
{
    // States are collected under the lock and applied after its release, because changing an item
    // emits signals whose receivers may come back to the manager.
    QList<QPair<MOXLoggingCategoryItem *, bool>> states;
    {
        const QReadLocker locker(&_lock);
        QSet<MOXLoggingCategoryItem *> seen;
        for (MOXLoggingCategoryItem *item : _flatModel->items()) {
            states.append({item, _isEnabled(item->fullName())});
            seen.insert(item);
        }
        // Adds the group items, which exist in the tree alone; `seen` skips the categories already
        // taken from the flat model.
        _treeModel->forEachItem([&](MOXLoggingCategoryItem *item) {
            if (!seen.contains(item)) {
                states.append({item, _isEnabled(item->fullName())});
            }
        });
    }
    for (const auto &[item, state] : std::as_const(states)) {
        if (item->enabled() != state) {
            // A plain setEnabled() would be taken for a user's choice and written to the settings.
            item->setEnabledFromManager(state);
        }
    }
}

void MOXLoggingCategoryManager::setFilterText(const QString &text)
{
    // The text is matched literally, so a dot in "Comms.U" stands for a dot, and case is ignored.
    _filteredFlatModel.setFilterFixedString(text);
}
