#pragma once

// The layout sweep: one main window, made as the program makes it, that a test walks through
// every page of a group with. Each page is looked at in every size and palette an operator's
// laptop shows (1280x720 and 1600x900, dark and light): the window is resized and re-coloured in
// place, left to settle, checked on its item tree (LayoutChecks) and pictured into a gallery in
// the build folder (<build>/layout-sweep/<group>/). At the end the test reports the pages it
// visited and fails on every finding that is neither a known exception (with its reason) nor a
// pending one (a fault being mended elsewhere, printed so that it is not forgotten).

#include "LayoutChecks.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QRegularExpression>
#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>

class QQmlApplicationEngine;
class QQuickItem;
class QQuickWindow;

namespace LayoutSweep {

struct Config
{
    QSize size;
    bool light = false;
    QString name() const;
};

/// The sizes and palettes every page is looked at in.
QList<Config> configs();

/// A finding that does not fail the sweep: matched by kind, page, item and text (regular
/// expressions, empty matches all).
struct Allowance
{
    LayoutChecks::Kind kind;
    QString page;
    QString item;
    QString text;
    QString reason;
    bool pending = false; ///< being mended: printed, and to be emptied
    bool matches(LayoutChecks::Kind kind, const QString &page, const LayoutChecks::Finding &finding) const;
};

class Sweep
{
public:
    explicit Sweep(const QString &group);
    ~Sweep();

    /// Loads the main window through the core plugin as the program does (its fonts, image
    /// providers, the vendor overlay; first-run prompts answered; advanced settings on).
    bool openWindow();
    QQuickWindow *window() const { return _window; }
    QQmlApplicationEngine *engine() const { return _engine.get(); }

    /// Looks at what the window shows now as `page` in every size and palette. With `root`, only
    /// that subtree is checked (a popup or dialog over the page); `prepare` runs after each size
    /// change (to reopen what a resize closes) and must return true once the page is up.
    void visit(const QString &page, QQuickItem *root = nullptr, const std::function<bool()> &prepare = {});
    /// `visit`, then every tab of each tab bar on the page (the tab's text appended to the name).
    void visitWithTabs(const QString &page, QQuickItem *root = nullptr);

    /// The walks over the views whose pages come from a model the interface keeps: each button
    /// of the list is clicked as an operator clicks it, and each page it opens visited with its
    /// tabs, so that a page added later is visited too. `prefix` starts each page's name.
    void walkSettingsView(const QString &prefix = QStringLiteral("Settings"));
    void walkSetupView(const QString &prefix);
    /// Every toolbar indicator shown (and the other items named) tapped as the operator taps it:
    /// the page it opens visited, expanded when it can be, and closed again.
    void walkToolbarIndicators(const QString &prefix, const QStringList &otherItems = {});
    /// Every button of the tool strips shown, clicked: what it opens (a drop panel, a guided
    /// action's confirmation) visited and closed again; a button it checks unchecked.
    /// With `container`, every button with a text under the item of that name instead.
    void walkToolStrips(const QString &prefix, const QString &container = QString());
    /// Every dialog the page under `root` opens from a button that only asks or shows something
    /// ("Add", "Edit", "Calculate", "Details", "…"): opened, visited on its own and closed again
    /// (buttons that change the vehicle or a file are left alone).
    void visitDialogs(const QString &page, QQuickItem *root);
    /// Closes what a click may have opened over the view: a guided action's confirmation, a tool
    /// strip's drop panel, the indicator drawer, a popup that closes on Escape.
    void closeOverlays();

    /// Waits until no layout pass is pending and nothing moves any more.
    bool settle(int timeoutMs = 6000);
    /// A click in the middle of the item, as the pointer gives it.
    bool click(QQuickItem *item);
    /// Invokes a function of the main window (showFlyView, showSettingsTool, …) and settles.
    bool invoke(const char *function, const QVariant &argument = QVariant());

    QQuickItem *find(const QString &objectName, QQuickItem *under = nullptr) const;
    QList<QQuickItem *> findAll(const std::function<bool(QQuickItem *)> &matches, QQuickItem *under = nullptr) const;
    /// Waits for a visible item of that name.
    QQuickItem *waitFor(const QString &objectName, int timeoutMs = 20000);

    void allow(LayoutChecks::Kind kind, const QString &page, const QString &item, const QString &text, const QString &reason);
    void pending(LayoutChecks::Kind kind, const QString &page, const QString &item, const QString &text, const QString &who);
    LayoutChecks::Options &checkOptions() { return _options; }

    /// Prints the report (pages per size and palette, findings, allowances used) and returns the
    /// findings that fail the sweep, one line each.
    QStringList finish();
    int pagesVisited() const { return int(_pages.size()); }

private:
    void _apply(const Config &config);
    quint64 _signature() const;
    void _save(const QString &page, const Config &config);
    void _dumpChains(const QString &where, const QString &pattern) const;
    void _record(const QString &page, const Config &config, const QList<LayoutChecks::Finding> &findings);

    QString _group;
    QString _galleryDir;
    std::unique_ptr<QQmlApplicationEngine> _engine;
    QQuickWindow *_window = nullptr;
    LayoutChecks::Options _options;
    QList<Allowance> _allowances;
    QStringList _pages;
    bool _forward = true;
    int _visits = 0;
    struct Recorded
    {
        LayoutChecks::Finding finding;
        QString page;
        QStringList configs;
        qsizetype allowance = -1; ///< index into the allowances, -1 for none
    };
    QList<Recorded> _recorded;
    QHash<QString, qsizetype> _recordedIndex;
    QElapsedTimer _clock;
    qint64 _checkMs = 0;
    qint64 _settleMs = 0;
    qint64 _pictureMs = 0;
    int _unsettled = 0;
};

} // namespace LayoutSweep
