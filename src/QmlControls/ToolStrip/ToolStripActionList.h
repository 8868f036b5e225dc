#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtQml/QQmlListProperty>
#include <QtQml/qqmlregistration.h>

/// The actions of one tool strip in declaration order; the strip view uses `model` as its model.
/// The actions are not owned here: they are QML children of the list.
class ToolStripActionList : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQmlListProperty<QObject> model READ model NOTIFY modelChanged)
    Q_CLASSINFO("DefaultProperty", "model")

public:
    explicit ToolStripActionList(QObject *parent = nullptr) : QObject(parent) {}

    QQmlListProperty<QObject> model();
    const QList<QObject *> &objects() const { return _objects; }

signals:
    void modelChanged();

private:
    static void _append(QQmlListProperty<QObject> *property, QObject *object);
    static qsizetype _count(QQmlListProperty<QObject> *property);
    static QObject *_at(QQmlListProperty<QObject> *property, qsizetype index);
    static void _clear(QQmlListProperty<QObject> *property);

    QList<QObject *> _objects;
};
