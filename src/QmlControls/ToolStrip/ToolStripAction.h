/*
 * Holds the state of a single tool strip button as QML properties, each with a getter, a setter
 * and a change signal. The getters return stored fields without any computation, and the
 * properties do not influence one another here: hiding an action, for example, leaves its enabled
 * and checked flags alone. Acting on a combination of them is left to the code that reads them.
 */
#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtQml/QQmlComponent>
#include <QtQml/qqmlregistration.h>

/// One button of a tool strip: its text and icons, whether it shows and can be used, how it
/// checks, its place in the strip and either a drop panel to open or the `triggered` signal.
class ToolStripAction : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
    Q_PROPERTY(bool visible READ visible WRITE setVisible NOTIFY visibleChanged)
    Q_PROPERTY(bool checkable READ checkable WRITE setCheckable NOTIFY checkableChanged)
    Q_PROPERTY(bool checked READ checked WRITE setChecked NOTIFY checkedChanged)
    Q_PROPERTY(bool showAlternateIcon READ showAlternateIcon WRITE setShowAlternateIcon NOTIFY showAlternateIconChanged)
    Q_PROPERTY(bool biColorIcon READ biColorIcon WRITE setBiColorIcon NOTIFY biColorIconChanged)
    Q_PROPERTY(bool fullColorIcon READ fullColorIcon WRITE setFullColorIcon NOTIFY fullColorIconChanged)
    Q_PROPERTY(bool nonExclusive READ nonExclusive WRITE setNonExclusive NOTIFY nonExclusiveChanged)
    Q_PROPERTY(int toolStripIndex READ toolStripIndex WRITE setToolStripIndex NOTIFY toolStripIndexChanged)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QString iconSource READ iconSource WRITE setIconSource NOTIFY iconSourceChanged)
    Q_PROPERTY(QString alternateIconSource READ alternateIconSource WRITE setAlternateIconSource NOTIFY alternateIconSourceChanged)
    Q_PROPERTY(QQmlComponent *dropPanelComponent READ dropPanelComponent WRITE setDropPanelComponent NOTIFY dropPanelComponentChanged)

public:
    explicit ToolStripAction(QObject *parent = nullptr) : QObject(parent) {}

    bool enabled() const { return _enabled; }
    bool visible() const { return _visible; }
    bool checkable() const { return _checkable; }
    bool checked() const { return _checked; }
    // Only a flag: both icon sources stay stored, so a view can switch back without setting them
    // again.
    bool showAlternateIcon() const { return _showAlternateIcon; }
    bool biColorIcon() const { return _biColorIcon; }
    bool fullColorIcon() const { return _fullColorIcon; }
    bool nonExclusive() const { return _nonExclusive; }
    int toolStripIndex() const { return _toolStripIndex; }
    QString text() const { return _text; }
    QString iconSource() const { return _iconSource; }
    QString alternateIconSource() const { return _alternateIconSource; }
    // Can be null even after a component was set, so check it before use.
    QQmlComponent *dropPanelComponent() const { return _dropPanelComponent; }

    void setEnabled(bool enabled);
    void setVisible(bool visible);
    void setCheckable(bool checkable);
    void setChecked(bool checked);
    void setShowAlternateIcon(bool showAlternateIcon);
    void setBiColorIcon(bool biColorIcon);
    void setFullColorIcon(bool fullColorIcon);
    void setNonExclusive(bool nonExclusive);
    void setToolStripIndex(int toolStripIndex);
    void setText(const QString &text);
    void setIconSource(const QString &iconSource);
    void setAlternateIconSource(const QString &alternateIconSource);
    /// Always announces the component, also when it is the one already set.
    void setDropPanelComponent(QQmlComponent *dropPanelComponent);

signals:
    void enabledChanged(bool enabled);
    void visibleChanged(bool visible);
    void checkableChanged(bool checkable);
    void checkedChanged(bool checked);
    void showAlternateIconChanged(bool showAlternateIcon);
    void biColorIconChanged(bool biColorIcon);
    void fullColorIconChanged(bool fullColorIcon);
    void nonExclusiveChanged(bool nonExclusive);
    void toolStripIndexChanged(int toolStripIndex);
    void textChanged(const QString &text);
    void iconSourceChanged(const QString &iconSource);
    void alternateIconSourceChanged(const QString &alternateIconSource);
    void dropPanelComponentChanged();
    // Signals are public functions in Qt, so the code that handles a click can raise this one
    // directly. No setter does, so changing checked does not trigger the action.
    void triggered(QObject *source);

private:
    // A new action shows and can be used without any setup; the other flags below start off.
    bool _enabled = true;
    bool _visible = true;
    bool _checkable = false;
    bool _checked = false;
    bool _showAlternateIcon = false;
    bool _biColorIcon = false;
    bool _fullColorIcon = false;
    bool _nonExclusive = false;
    // Starts at -1, so an action not yet given a place differs from one at index 0.
    int _toolStripIndex = -1;
    QString _text;
    QString _iconSource;
    QString _alternateIconSource;
    // Guarded pointer: this class never deletes the component, and the pointer turns null by
    // itself when the component is destroyed elsewhere, where a raw one would dangle.
    QPointer<QQmlComponent> _dropPanelComponent;
};
