#pragma once

#include "MOXLoggingCategory.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtQml/QQmlEngine>

class Fact;
class QmlObjectListModel;

MOX_DECLARE_LOGGING_CATEGORY(MavlinkActionManagerLog)

/// Loads the custom actions file named by a settings fact (resolved against the "MavlinkActions"
/// folder of the save path) into a list of MavlinkAction objects, and loads it again whenever the
/// fact changes. A faulty file is reported to the user once and leaves the list empty.
class MavlinkActionManager : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Fact *actionFileNameFact READ actionFileNameFact WRITE setActionFileNameFact NOTIFY actionFileNameFactChanged)
    Q_PROPERTY(QmlObjectListModel *actions READ actions CONSTANT)
    /// The message of the last failed load, empty after a successful one.
    Q_PROPERTY(QString loadError READ loadError NOTIFY loadErrorChanged)

public:
    explicit MavlinkActionManager(QObject *parent = nullptr);
    MavlinkActionManager(Fact *actionFileNameFact, QObject *parent);

    Fact *actionFileNameFact() const { return _actionFileNameFact; }
    void setActionFileNameFact(Fact *fact);
    QmlObjectListModel *actions() const { return _actions; }
    QString loadError() const { return _loadError; }

    /// The file a name resolves to: absolute names stay, others lie in the actions folder. Empty
    /// when a relative name has no usable folder.
    static QString resolveFileName(const QString &fileName);

signals:
    void actionFileNameFactChanged();
    void loadErrorChanged();

private slots:
    void _loadActionsFile();

private:
    void _setLoadError(const QString &message);

    QPointer<Fact> _actionFileNameFact;
    QmlObjectListModel *_actions = nullptr;
    QString _loadError;
};
