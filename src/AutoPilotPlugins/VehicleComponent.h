#pragma once

// One setup component of a vehicle: one page of the vehicle configuration view with its name,
// icon, description, setup page, summary rows and set-up state. Components that carry a page
// definition (a ".VehicleConfig.json" resource) also publish the definition's section ids and
// search keywords, which the configuration view shows as a tree and searches.

#include "AutoPilotPlugin.h"
#include "MOXLoggingCategory.h"
#include "VehicleSummaryItem.h"

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtCore/QVariantMap>
#include <QtQml/qqmlregistration.h>

MOX_DECLARE_LOGGING_CATEGORY(VehicleComponentLog)

class Fact;
class QJsonObject;
class QQmlContext;
class QQuickItem;
class Vehicle;

class VehicleComponent : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString description READ description CONSTANT)
    Q_PROPERTY(bool requiresSetup READ requiresSetup NOTIFY requiresSetupChanged)
    Q_PROPERTY(int setupOrder READ setupOrder CONSTANT)
    Q_PROPERTY(bool setupComplete READ setupComplete NOTIFY setupCompleteChanged)
    Q_PROPERTY(QString iconResource READ iconResource CONSTANT)
    Q_PROPERTY(QUrl setupSource READ setupSource NOTIFY setupSourceChanged)
    Q_PROPERTY(QUrl summaryQmlSource READ summaryQmlSource CONSTANT)
    Q_PROPERTY(QList<VehicleSummaryItem> summaryItems READ summaryItems NOTIFY summaryItemsChanged)
    Q_PROPERTY(bool allowSetupWhileArmed READ allowSetupWhileArmed CONSTANT)
    Q_PROPERTY(bool allowSetupWhileFlying READ allowSetupWhileFlying CONSTANT)
    Q_PROPERTY(AutoPilotPlugin::KnownVehicleComponent KnownVehicleComponent READ knownVehicleComponent CONSTANT)
    Q_PROPERTY(QStringList sectionIds READ sectionIds NOTIFY sectionIdsChanged)
    Q_PROPERTY(QVariantMap sectionKeywords READ sectionKeywords NOTIFY sectionIdsChanged)
    Q_PROPERTY(QStringList searchKeywords READ searchKeywords CONSTANT)
    Q_PROPERTY(QString vehicleConfigJson READ vehicleConfigJson CONSTANT)
    Q_PROPERTY(bool showFirstSectionOnRootClick READ showFirstSectionOnRootClick CONSTANT)

public:
    /// The instances of a repeated section that can be switched off, with the parameters that
    /// switch them and the heading of the list of switched-off instances.
    struct SectionGroup {
        QStringList instanceSectionIds;
        QStringList enableParamNames; ///< one per instance id, same order
        int disabledValue = 0;
        QString heading;
    };

    VehicleComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, AutoPilotPlugin::KnownVehicleComponent knownKind,
                     QObject *parent = nullptr);
    ~VehicleComponent() override;

    virtual QString name() const = 0;
    virtual QString description() const { return QString(); }
    virtual QString iconResource() const = 0;
    virtual bool requiresSetup() const = 0;
    virtual int setupOrder() const { return 2147483647; }
    virtual bool setupComplete() const = 0;
    virtual QUrl setupSource() const = 0;
    virtual QUrl summaryQmlSource() const = 0;
    virtual QList<VehicleSummaryItem> summaryItems() const { return {}; }
    virtual QStringList summaryTriggerParameters() const { return {}; }
    virtual QString vehicleConfigJson() const { return QString(); }
    virtual QStringList sectionIds() const;
    Q_INVOKABLE virtual QString sectionDisplayName(const QString &sectionId) const { return sectionId; }
    virtual QStringList searchKeywords() const { return {}; }
    virtual bool showFirstSectionOnRootClick() const { return false; }
    Q_INVOKABLE virtual bool sectionSetupComplete(const QString &sectionId) const;
    virtual bool allowSetupWhileArmed() const { return false; }
    virtual bool allowSetupWhileFlying() const { return false; }
    /// Adds the component's summary button (a click opens the component) under `parent`, made
    /// in `context`; the button belongs to `parent`.
    virtual void addSummaryQmlComponent(QQmlContext *context, QQuickItem *parent);
    /// The summary button under a QML item, made in that item's context.
    Q_INVOKABLE void addSummaryButton(QQuickItem *parent);
    virtual QStringList setupCompleteTriggerParameters() const = 0;
    /// Connects the trigger parameters and the section groups' enable parameters; called once
    /// by the plug-in right after construction.
    virtual void connectParameterTriggers();

    QVariantMap sectionKeywords() const;
    AutoPilotPlugin::KnownVehicleComponent knownVehicleComponent() const { return _knownKind; }
    Vehicle *vehicle() const { return _vehicle; }
    AutoPilotPlugin *autopilotPlugin() const { return _autopilot; }

signals:
    void requiresSetupChanged();
    void setupCompleteChanged();
    void summaryItemsChanged();
    void setupSourceChanged();
    void sectionIdsChanged();

protected slots:
    void _triggerUpdated(const QVariant &value);

protected:
    /// The vehicle's parameter of the default component, or null when it lacks it.
    Fact *_parameter(const QString &name) const;
    void _ensureSectionsCached() const;

    Vehicle *_vehicle = nullptr;
    AutoPilotPlugin *_autopilot = nullptr;

private:
    void _expandRepeatedSection(const QJsonObject &repeat, const QJsonObject &constants, const QString &title,
                                const QStringList &keywords) const;

    const AutoPilotPlugin::KnownVehicleComponent _knownKind;
    mutable QStringList _sectionIds;
    mutable QHash<QString, QStringList> _keywords;
    mutable QList<SectionGroup> _sectionGroups;
    mutable bool _sectionsCached = false;
};

/// The fact's cooked value as text with the fact's decimal places, followed by a blank and the
/// units when it has any.
QString formatFactValueWithUnits(const Fact *fact);

/// Instance prefix and label of battery-monitor style numbering: "BATT_" and "1" for the first
/// instance, "BATT2_".."BATT9_" for the next eight, then "BATTA_" with the label "A" onwards.
QString batteryInstancePrefix(const QString &paramPrefix, int index);
QString batteryInstanceLabel(int index);
