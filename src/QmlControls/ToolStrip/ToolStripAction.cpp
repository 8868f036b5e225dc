/*
 * Stores the state of a tool strip button and announces its changes. Apart from the drop panel's,
 * each setter compares first and does nothing for an equal value, so a repeated write from a
 * binding wakes no listener. The new value is stored before its signal goes out, so a slot that
 * reads the property back sees the new state.
 */
#include "ToolStripAction.h"

void ToolStripAction::setEnabled(bool enabled)
{
    if (enabled != _enabled) {
        _enabled = enabled;
        emit enabledChanged(_enabled);
    }
}

void ToolStripAction::setVisible(bool visible)
{
    if (visible != _visible) {
        _visible = visible;
        emit visibleChanged(_visible);
    }
}

void ToolStripAction::setCheckable(bool checkable)
{
    if (checkable != _checkable) {
        _checkable = checkable;
        emit checkableChanged(_checkable);
    }
}

void ToolStripAction::setChecked(bool checked)
{
    // Neither checkable nor nonExclusive is consulted here, and no other action is touched: this
    // setter does not uncheck the rest of a strip.
    if (checked != _checked) {
        _checked = checked;
        emit checkedChanged(_checked);
    }
}

void ToolStripAction::setShowAlternateIcon(bool showAlternateIcon)
{
    if (showAlternateIcon != _showAlternateIcon) {
        _showAlternateIcon = showAlternateIcon;
        emit showAlternateIconChanged(_showAlternateIcon);
    }
}

void ToolStripAction::setBiColorIcon(bool biColorIcon)
{
    if (biColorIcon != _biColorIcon) {
        _biColorIcon = biColorIcon;
        emit biColorIconChanged(_biColorIcon);
    }
}

void ToolStripAction::setFullColorIcon(bool fullColorIcon)
{
    if (fullColorIcon != _fullColorIcon) {
        _fullColorIcon = fullColorIcon;
        emit fullColorIconChanged(_fullColorIcon);
    }
}

void ToolStripAction::setNonExclusive(bool nonExclusive)
{
    if (nonExclusive != _nonExclusive) {
        _nonExclusive = nonExclusive;
        emit nonExclusiveChanged(_nonExclusive);
    }
}

void ToolStripAction::setToolStripIndex(int toolStripIndex)
{
    // A fresh action holds -1, so giving it index 0 is a change and is announced; giving it 0
    // again is not.
    if (toolStripIndex != _toolStripIndex) {
        _toolStripIndex = toolStripIndex;
        emit toolStripIndexChanged(_toolStripIndex);
    }
}

void ToolStripAction::setText(const QString &text)
{
    // Compared by content, so an equal text in another string object counts as unchanged.
    if (text != _text) {
        _text = text;
        emit textChanged(_text);
    }
}

void ToolStripAction::setIconSource(const QString &iconSource)
{
    if (iconSource != _iconSource) {
        _iconSource = iconSource;
        emit iconSourceChanged(_iconSource);
    }
}

void ToolStripAction::setAlternateIconSource(const QString &alternateIconSource)
{
    if (alternateIconSource != _alternateIconSource) {
        _alternateIconSource = alternateIconSource;
        emit alternateIconSourceChanged(_alternateIconSource);
    }
}

void ToolStripAction::setDropPanelComponent(QQmlComponent *dropPanelComponent)
{
    // Null is accepted and leaves the action without a panel.
    _dropPanelComponent = dropPanelComponent;
    emit dropPanelComponentChanged();
}
