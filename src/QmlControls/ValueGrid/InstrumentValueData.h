/*
 * Declares a QObject cell that QML can read and edit but not create. Input arrives through setFact
 * and the property setters; the outcome of the range rule is read back from the current colour,
 * opacity and icon, which QML cannot write. Vehicle and fact are held by pointers that clear
 * themselves, while the chosen names are kept as text, so the choice can outlive the fact object.
 */
#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtCore/QVariantList>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>

// Forward declarations are enough for the pointers here, but the generated moc code needs the full
// Fact and FactValueGrid types for its properties, hence the Q_MOC_INCLUDE lines.
class Fact;
class FactValueGrid;
class Vehicle;

/// One cell of a value grid: a fact of the grid's vehicle named by group and fact name, with the
/// caption, icon and units flag it is shown with, and an optional rule that turns the fact's value
/// into a colour, an opacity or an icon. n ascending range values cut the value axis into n + 1
/// ranges; the list of the active range type holds one entry per range.
class InstrumentValueData : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Cells are created by their value grid")
    Q_MOC_INCLUDE("Fact.h")
    Q_MOC_INCLUDE("FactValueGrid.h")
    Q_PROPERTY(FactValueGrid *factValueGrid READ factValueGrid CONSTANT)
    Q_PROPERTY(QStringList factGroupNames READ factGroupNames NOTIFY factGroupNamesChanged)
    Q_PROPERTY(QStringList factValueNames READ factValueNames NOTIFY factValueNamesChanged)
    Q_PROPERTY(QString factGroupName READ factGroupName NOTIFY factGroupNameChanged)
    Q_PROPERTY(QString factName READ factName NOTIFY factNameChanged)
    Q_PROPERTY(Fact *fact READ fact NOTIFY factChanged)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(bool showUnits READ showUnits WRITE setShowUnits NOTIFY showUnitsChanged)
    Q_PROPERTY(QString icon READ icon WRITE setIcon NOTIFY iconChanged)
    Q_PROPERTY(RangeType rangeType READ rangeType WRITE setRangeType NOTIFY rangeTypeChanged)
    Q_PROPERTY(QVariantList rangeValues READ rangeValues WRITE setRangeValues NOTIFY rangeValuesChanged)
    Q_PROPERTY(QVariantList rangeColors READ rangeColors WRITE setRangeColors NOTIFY rangeColorsChanged)
    Q_PROPERTY(QVariantList rangeIcons READ rangeIcons WRITE setRangeIcons NOTIFY rangeIconsChanged)
    Q_PROPERTY(QVariantList rangeOpacities READ rangeOpacities WRITE setRangeOpacities NOTIFY rangeOpacitiesChanged)
    Q_PROPERTY(QStringList rangeTypeNames MEMBER _rangeTypeNames CONSTANT)
    Q_PROPERTY(QColor currentColor READ currentColor NOTIFY currentColorChanged)
    Q_PROPERTY(double currentOpacity READ currentOpacity NOTIFY currentOpacityChanged)
    Q_PROPERTY(QString currentIcon READ currentIcon NOTIFY currentIconChanged)

public:
    // Selects which list the range values are paired with: colours, opacities or icons. With
    // NoRangeInfo no list applies.
    enum RangeType {
        NoRangeInfo = 0,
        ColorRange = 1,
        OpacityRange = 2,
        IconSelectRange = 3,
    };
    Q_ENUM(RangeType)

    static inline const QString vehicleFactGroupName = QStringLiteral("Vehicle");

    // Grid and QObject parent are separate arguments: Qt's ownership follows the parent, and the
    // grid is just referred to.
    InstrumentValueData(FactValueGrid *factValueGrid, QObject *parent);

    // Group and fact name have no WRITE accessor, so QML changes them together here instead of
    // passing through a half-changed pair.
    Q_INVOKABLE void setFact(const QString &factGroupName, const QString &factName);
    Q_INVOKABLE void clearFact();
    Q_INVOKABLE bool isValidColor(const QColor &color) const { return color.isValid(); }
    // A default-built QColor is invalid, which differs from black and from transparent;
    // isValidColor returns false for it.
    Q_INVOKABLE QColor invalidColor() const { return QColor(); }
    // One more value means one more range, so the active list has to keep pace: two values go with
    // three entries, three values with four.
    Q_INVOKABLE void addRangeValue();
    Q_INVOKABLE void removeRangeValue(int index);

    FactValueGrid *factValueGrid() const { return _factValueGrid; }
    QStringList factGroupNames() const;
    QStringList factValueNames() const;
    QString factGroupName() const { return _factGroupName; }
    QString factName() const { return _factName; }
    // Can be null, both when no fact is set and after the fact object has been destroyed.
    Fact *fact() const { return _fact; }
    QString text() const { return _text; }
    void setText(const QString &text);
    bool showUnits() const { return _showUnits; }
    void setShowUnits(bool showUnits);
    QString icon() const { return _icon; }
    void setIcon(const QString &icon);
    RangeType rangeType() const { return _rangeType; }
    void setRangeType(RangeType rangeType);
    // The list getters return copies. A C++ caller that changes one entry has to pass the whole
    // list back through the setter.
    QVariantList rangeValues() const { return _rangeValues; }
    void setRangeValues(const QVariantList &values);
    QVariantList rangeColors() const { return _rangeColors; }
    void setRangeColors(const QVariantList &colors);
    QVariantList rangeIcons() const { return _rangeIcons; }
    void setRangeIcons(const QVariantList &icons);
    QVariantList rangeOpacities() const { return _rangeOpacities; }
    void setRangeOpacities(const QVariantList &opacities);
    QColor currentColor() const { return _currentColor; }
    double currentOpacity() const { return _currentOpacity; }
    QString currentIcon() const { return _currentIcon; }

signals:
    void factGroupNamesChanged();
    void factValueNamesChanged();
    void factGroupNameChanged();
    void factNameChanged();
    void factChanged(Fact *fact);
    void textChanged(const QString &text);
    void showUnitsChanged(bool showUnits);
    void iconChanged(const QString &icon);
    void rangeTypeChanged(RangeType rangeType);
    void rangeValuesChanged(const QVariantList &rangeValues);
    void rangeColorsChanged(const QVariantList &rangeColors);
    void rangeIconsChanged(const QVariantList &rangeIcons);
    void rangeOpacitiesChanged(const QVariantList &rangeOpacities);
    void currentColorChanged(const QColor &currentColor);
    void currentOpacityChanged(double currentOpacity);
    void currentIconChanged(const QString &currentIcon);

private slots:
    void _resetRangeInfo();
    void _updateRanges();
    void _lookForMissingFact();

private:
    void _setFactWorker();
    int _findRangeIndex(double value) const;
    QString _firstIconName() const;
    void _emitRangeListsChanged();

    // A plain pointer that is not cleared when the grid is destroyed, unlike the two QPointers
    // below.
    FactValueGrid *_factValueGrid = nullptr;
    QPointer<Vehicle> _vehicle;
    QPointer<Fact> _fact;
    QString _factName;
    QString _factGroupName;
    QString _text;
    bool _showUnits = true;
    QString _icon;
    QColor _currentColor;
    // Fully opaque until a rule says otherwise.
    double _currentOpacity = 1.0;
    QString _currentIcon;
    RangeType _rangeType = NoRangeInfo;
    // Must stay ascending. Values 10 and 20 give three ranges, and a reading of 15 falls in the
    // middle one.
    QVariantList _rangeValues;
    QVariantList _rangeColors;
    QVariantList _rangeIcons;
    QVariantList _rangeOpacities;
    // Exposed as a CONSTANT property without a notify signal, so it has to be filled before QML
    // reads it.
    QStringList _rangeTypeNames;
};
