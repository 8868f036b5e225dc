/*
 * Keeps the message streams of one system twice: in a list model sorted by name for display and in
 * a hash for quick lookup by component, message id and instance. Both are filled by append() and
 * emptied by clearMessages(), and they must stay in step. The selection is an index into the
 * sorted list, so an insertion may have to move it.
 */
#include "MOXMAVLinkSystem.h"

#include "MOXMAVLinkMessage.h"
#include "QmlObjectListModel.h"

MOX_LOGGING_CATEGORY(MAVLinkSystemLog, "AnalyzeView.MAVLinkSystem")

MOXMAVLinkSystem::MOXMAVLinkSystem(quint32 id, QObject *parent)
    : QObject(parent)
    , _id(id)
    , _messages(new QmlObjectListModel(this))
{
    qCDebug(MAVLinkSystemLog) << "New Vehicle:" << id;
}

MOXMAVLinkSystem::~MOXMAVLinkSystem()
{
    _messages->clearAndDeleteContents();
}

void MOXMAVLinkSystem::setSelected(int index)
{
    if ((index < 0) || (index >= _messages->count())) {
        return;
    }
    _selected = index;
    emit selectedChanged();
    // Any selected message is switched off before the new one is switched on, so one stream at
    // most is decoded for the detail view.
    for (int i = 0; i < _messages->count(); ++i) {
        auto *message = static_cast<MOXMAVLinkMessage *>(_messages->objectAt(i));
        if (message->selected()) {
            message->setSelected(false);
        }
    }
    static_cast<MOXMAVLinkMessage *>(_messages->objectAt(index))->setSelected(true);
}

MOXMAVLinkMessage *MOXMAVLinkSystem::selectedMsg() const
{
    // The index can point past the end, since clearMessages() empties the list without resetting
    // it.
    if ((_selected < 0) || (_selected >= _messages->count())) {
        return nullptr;
    }
    return static_cast<MOXMAVLinkMessage *>(_messages->objectAt(_selected));
}

void MOXMAVLinkSystem::append(MOXMAVLinkMessage *message)
{
    MOXMAVLinkMessage *remembered = nullptr;
    if (_messages->count() == 0) {
        message->setSelected(true);
        _selected = 0;
    } else {
        // The selected message is fetched before the insertion shifts the indexes. With index 1
        // selected, a new stream that goes in at 0 moves the selection to 2.
        remembered = selectedMsg();
    }

    // Lower bound by name (UTF-16 code units): a stream of an equal name goes before the older one.
    const QList<QObject *> &list = _messages->objectList();
    const QString name = message->name();
    const auto it = std::lower_bound(list.cbegin(), list.cend(), name, [](const QObject *entry, const QString &key) {
        return static_cast<const MOXMAVLinkMessage *>(entry)->name() < key;
    });
    _messages->insert(static_cast<int>(it - list.cbegin()), message);
    _streams.insert(StreamKey{static_cast<quint8>(message->compId()), message->id(), message->instanceValue()}, message);

    _noteComponent(static_cast<int>(message->compId()));

    if (remembered) {
        const int index = static_cast<int>(_messages->objectList().indexOf(remembered));
        if (index >= 0) {
            _selected = index;
            emit selectedChanged();
        }
    }
}

MOXMAVLinkMessage *MOXMAVLinkSystem::findMessage(quint8 compId, quint32 msgId, const QString &instanceValue) const
{
    return _streams.value(StreamKey{compId, msgId, instanceValue}, nullptr);
}

// Scans in name order, so among several instances the lowest name wins; as text, "[10]" comes
// before "[2]".
MOXMAVLinkMessage *MOXMAVLinkSystem::findFirstMessage(quint8 compId, quint32 msgId) const
{
    for (QObject *object : _messages->objectList()) {
        auto *message = static_cast<MOXMAVLinkMessage *>(object);
        if ((message->compId() == compId) && (message->id() == msgId)) {
            return message;
        }
    }
    return nullptr;
}

void MOXMAVLinkSystem::clearMessages()
{
    // The hash goes first, so that no lookup can return a stream that is being deleted.
    _streams.clear();
    _messages->clearAndDeleteContents();
}

void MOXMAVLinkSystem::_noteComponent(int compId)
{
    // The "all" entry makes the text list one longer than _compIDs: the component at index 0 has
    // its text at index 1.
    if (_compIDsStr.isEmpty()) {
        _compIDsStr.append(tr("Comp All"));
    }
    if (_compIDs.contains(compId)) {
        return;
    }
    _compIDs.append(compId);
    _compIDsStr.append(tr("Comp %1").arg(compId));
    emit compIDsChanged();
}
