#pragma once

#include <QtCore/QObject>
#include <QtCore/QReadWriteLock>
#include <QtCore/QSet>
#include <QtCore/QSortFilterProxyModel>
#include <QtCore/QStringList>

#include "MOXLoggingCategory.h"

#include "MOXLoggingCategoryModels.h"

class QJSEngine;
class QQmlEngine;

MOX_DECLARE_LOGGING_CATEGORY(MOXLoggingCategoryManagerLog)

// The enable test of the category manager: is the debug and info output of a category on?
struct MOXLoggingEnableRules
{
    bool full = false;            // "logging" option "full": everything
    QStringList commandLine;      // each enables itself and every category below it
    QSet<QString> stored;         // full names, or group entries ending with "."

    bool isEnabled(const QString &fullName) const;
    // Reads the "logging" option text: a first part "full", or comma-separated names.
    void addCommandLine(const QString &loggingOptions);
};

// Decides the debug and info output of the program's own categories, from three sources: the
// command-line option "logging" (names that enable themselves and everything below them, or
// "full"), and the stored set of the settings group "LoggingFilters" (full names, or group
// entries ending with "." for everything below). Warning and critical output, and every level
// of the "qt." categories, "default" and "qml", follow the declared defaults and filter rules.
class MOXLoggingCategoryManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(LoggingCategoryTreeModel *treeModel READ treeModel CONSTANT)
    Q_PROPERTY(LoggingCategoryFlatModel *flatModel READ flatModel CONSTANT)
    Q_PROPERTY(QSortFilterProxyModel *filteredFlatModel READ filteredFlatModel CONSTANT)
    Q_PROPERTY(QStringList enabledCategories READ enabledCategories NOTIFY enabledCategoriesChanged)

public:
    // Created on first use; lives to the end of the process.
    static MOXLoggingCategoryManager *instance();
    static bool exists();
    // QML singleton factory: the process-wide manager, kept owned by the native side.
    static MOXLoggingCategoryManager *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    LoggingCategoryTreeModel *treeModel() const { return _treeModel; }
    LoggingCategoryFlatModel *flatModel() const { return _flatModel; }
    QSortFilterProxyModel *filteredFlatModel() const { return const_cast<QSortFilterProxyModel *>(&_filteredFlatModel); }
    QStringList enabledCategories() const;

    Q_INVOKABLE void setFilterText(const QString &text);
    Q_INVOKABLE bool isCategoryEnabled(const QString &fullCategoryName) const;
    Q_INVOKABLE void setCategoryEnabled(const QString &fullCategoryName, bool enable);
    Q_INVOKABLE void disableAllCategories();

    // Reads the command-line rules and installs the category filter. Called once at start-up.
    void installFilter(const QString &commandLineLoggingOptions);

signals:
    void enabledCategoriesChanged();

private:
    explicit MOXLoggingCategoryManager(QObject *parent = nullptr);

    void _addCategory(const QString &fullName);
    bool _isEnabled(const QString &fullName) const; // read lock held by the caller
    void _refreshItemStates();
    void _reinstallFilter();
    static void _categoryFilter(QLoggingCategory *category);

    LoggingCategoryTreeModel *_treeModel = nullptr;
    LoggingCategoryFlatModel *_flatModel = nullptr;
    QSortFilterProxyModel _filteredFlatModel;
    mutable QReadWriteLock _lock;
    MOXLoggingEnableRules _rules;
};
