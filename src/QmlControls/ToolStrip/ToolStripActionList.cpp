/*
 * Exposes a plain pointer list to QML by handing the engine static callbacks. A static callback
 * has no instance of its own, so each one finds its list in property->object, which model() set to
 * this object; the casts rely on that.
 */
#include "ToolStripActionList.h"

QQmlListProperty<QObject> ToolStripActionList::model()
{
    // Replace and remove-last fall back to rebuilding the list through the four operations.
    return QQmlListProperty<QObject>(this, nullptr, &ToolStripActionList::_append, &ToolStripActionList::_count,
                                     &ToolStripActionList::_at, &ToolStripActionList::_clear);
}

void ToolStripActionList::_append(QQmlListProperty<QObject> *property, QObject *object)
{
    static_cast<ToolStripActionList *>(property->object)->_objects.append(object);
}

qsizetype ToolStripActionList::_count(QQmlListProperty<QObject> *property)
{
    return static_cast<ToolStripActionList *>(property->object)->_objects.size();
}

QObject *ToolStripActionList::_at(QQmlListProperty<QObject> *property, qsizetype index)
{
    // An index outside the list gives null instead of an assertion.
    return static_cast<ToolStripActionList *>(property->object)->_objects.value(index, nullptr);
}

void ToolStripActionList::_clear(QQmlListProperty<QObject> *property)
{
    // Empties the list only; the action objects are not deleted.
    static_cast<ToolStripActionList *>(property->object)->_objects.clear();
}
