#pragma once

#include "MOXLoggingCategory.h"

#include <QtCore/QPointer>
#include <QtCore/QSettings>
#include <QtCore/QStringList>
#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>

class InstrumentValueData;
class QmlObjectListModel;
class Vehicle;

MOX_DECLARE_LOGGING_CATEGORY(FactValueGridLog)

/// Announces every saved value-grid layout, so that other readers of a layout can reload it.
class FactValueGridLayouts : public QObject
{
    Q_OBJECT

public:
    static FactValueGridLayouts *instance();

signals:
    void saved(const QString &settingsGroup);
};

/// A grid of columns by rows of instrument value cells, each showing one fact of a vehicle. Every
/// edit is stored at once under the grid's settings group and the vehicle's class, so each class
/// of vehicle keeps its own layout; with nothing stored the core plugin supplies the default.
class FactValueGrid : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Use HorizontalFactValueGridTemplate")
    Q_MOC_INCLUDE("QmlObjectListModel.h")
    Q_MOC_INCLUDE("Vehicle.h")
    Q_PROPERTY(QString settingsGroup READ settingsGroup WRITE setSettingsGroup NOTIFY settingsGroupChanged)
    Q_PROPERTY(FontSize fontSize READ fontSize WRITE setFontSize NOTIFY fontSizeChanged)
    Q_PROPERTY(QmlObjectListModel *columns READ columns NOTIFY columnsChanged)
    Q_PROPERTY(int rowCount READ rowCount NOTIFY rowCountChanged)
    Q_PROPERTY(Vehicle *specificVehicleForCard READ specificVehicleForCard WRITE setSpecificVehicleForCard NOTIFY specificVehicleForCardChanged)
    Q_PROPERTY(QStringList fontSizeNames READ fontSizeNames CONSTANT)
    Q_PROPERTY(QStringList iconNames READ iconNames CONSTANT)

public:
    enum FontSize {
        DefaultFontSize = 0,
        SmallFontSize = 1,
        MediumFontSize = 2,
        LargeFontSize = 3,
    };
    Q_ENUM(FontSize)

    static constexpr int settingsVersion = 1;

    explicit FactValueGrid(QQuickItem *parent = nullptr);
    ~FactValueGrid() override;

    Q_INVOKABLE void resetToDefaults();
    Q_INVOKABLE QmlObjectListModel *appendColumn();
    Q_INVOKABLE void deleteLastColumn();
    Q_INVOKABLE void appendRow();
    Q_INVOKABLE void deleteLastRow();

    QString settingsGroup() const { return _settingsGroup; }
    void setSettingsGroup(const QString &settingsGroup);
    FontSize fontSize() const { return _fontSize; }
    void setFontSize(FontSize fontSize);
    QmlObjectListModel *columns() const { return _columns; }
    int rowCount() const { return _rowCount; }
    Vehicle *specificVehicleForCard() const { return _specificVehicleForCard; }
    void setSpecificVehicleForCard(Vehicle *vehicle);
    QStringList fontSizeNames() const { return _fontSizeNames; }
    static QStringList iconNames();

    /// The vehicle whose facts the cells show: the card's vehicle, else the followed active vehicle.
    Vehicle *currentVehicle() const;
    /// The settings group holding this grid's layout for its vehicle's class, "" without a vehicle.
    QString layoutGroupName() const;

    void classBegin() override;
    void componentComplete() override;

signals:
    void fontSizeChanged(FontSize fontSize);
    void columnsChanged(QmlObjectListModel *model);
    void rowCountChanged(int rowCount);
    void settingsGroupChanged(const QString &settingsGroup);
    void specificVehicleForCardChanged(Vehicle *vehicle);

private slots:
    void _activeVehicleChanged(Vehicle *activeVehicle);
    void _resetFromSettings();
    void _saveSettings();

private:
    InstrumentValueData *_createCell(QmlObjectListModel *column);
    void _initForNewVehicle(Vehicle *vehicle);
    void _loadCell(QSettings &settings, InstrumentValueData *cell);
    void _saveCell(QSettings &settings, const InstrumentValueData *cell) const;
    QmlObjectListModel *_columnAt(int index) const;

    QString _settingsGroup;
    FontSize _fontSize = DefaultFontSize;
    bool _loading = false;
    bool _completed = false;
    QmlObjectListModel *_columns = nullptr;
    int _rowCount = 0;
    QPointer<Vehicle> _specificVehicleForCard;
    QPointer<Vehicle> _activeVehicle;
    QStringList _fontSizeNames;

    static QList<FactValueGrid *> _vehicleCardGrids;
};
