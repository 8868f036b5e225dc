#pragma once

// A view of a flat list model that hands a large batch of new rows to its views a few at a
// time. A Repeater or map item view builds every delegate of the rows it is told of at once; a
// mission of thousands of items would keep the GUI thread from its event loop for seconds.
// Here small changes pass through at once, in the same call, as the source makes them; when a
// reset or an insertion brings more than `immediateRows` rows, they appear in steps, each step
// taking rows until `stepBudgetMs` of the GUI thread's time is spent (delegates included), the
// next step on a later turn of the event loop. Rows the views have not been told of yet are not
// shown; everything else (roles, data changes, removals, moves) follows the source.
//
// A reset of the source while many rows are shown lets the views release their delegates in
// steps as well: the old rows, with the values they had, leave from the end a batch at a time
// before the new rows come.
//
//     MapItemView {
//         model: IncrementalListModel { sourceModel: missionController.visualItems }
//         delegate: ...
//     }

#include "EventLoopShare.h"
#include "MOXLoggingCategory.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QElapsedTimer>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtQml/qqmlregistration.h>

MOX_DECLARE_LOGGING_CATEGORY(IncrementalListModelLog)

class IncrementalListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QAbstractItemModel *sourceModel READ sourceModel WRITE setSourceModel NOTIFY sourceModelChanged)
    /// Rows the views know of.
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
    /// True when the views know of every row of the source.
    Q_PROPERTY(bool complete READ complete NOTIFY completeChanged)

public:
    /// A batch of up to this many rows passes through at once.
    static constexpr int immediateRows = 64;
    /// Rows added per pass are counted in groups of this many between looks at the clock.
    static constexpr int stepRows = 4;
    /// GUI-thread time one step may take.
    static constexpr int stepBudgetMs = 8;

    explicit IncrementalListModel(QObject *parent = nullptr);

    QAbstractItemModel *sourceModel() const { return _source; }
    void setSourceModel(QAbstractItemModel *source);
    bool complete() const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void sourceModelChanged();
    void countChanged();
    void completeChanged();

private:
    int _sourceRows() const;
    void _sourceAboutToBeReset();
    void _sourceReset();
    /// Lets go of old rows at the end until the budget is spent.
    void _drainStep(const QElapsedTimer &clock);
    void _sourceRowsAboutToBeRemoved(const QModelIndex &parent, int first, int last);
    void _sourceRowsRemoved(const QModelIndex &parent, int first, int last);
    void _sourceRowsInserted(const QModelIndex &parent, int first, int last);
    void _sourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles);
    /// Shows rows at the end until the budget is spent; schedules the next step if rows remain.
    void _step();
    void _scheduleStep();
    void _setShown(int shown, bool announceComplete);

    QPointer<QAbstractItemModel> _source;
    QList<QMetaObject::Connection> _connections;
    int _shown = 0;
    /// A role value of an old row; an object is watched, so a row never hands out one that was
    /// destroyed meanwhile.
    struct StaleValue
    {
        QVariant value;
        QPointer<QObject> object;
        bool isObject = false;
    };
    /// Rows of the source as it was before a reset, still shown while the views let go of them;
    /// the new rows wait until they are gone. One flat list, row after row, each row holding the
    /// values of `_staleRoles` in that order (thousands of rows: no container per row).
    QList<int> _staleRoles;
    QList<StaleValue> _staleValues;
    int _staleRows = 0;
    bool _hasStale() const { return _staleRows > 0; }
    void _clearStale();
    int _removing = 0;  ///< shown rows the source is about to remove
    bool _wasComplete = true;
    EventLoopShare::GiveWay _giveWay;
    QTimer _stepTimer;
};
