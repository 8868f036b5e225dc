#pragma once

// The actuator model of one PX4 vehicle, built from the actuator metadata it publishes: the
// output tree, the function table and the mixer geometry, re-derived whenever a parameter it
// watches changes.

#include "ActuatorActions.h"
#include "ActuatorOutputs.h"
#include "ActuatorTesting.h"
#include "Mixer.h"
#include "MotorAssignment.h"
#include "VehicleGeometryImage.h"

#include <QtCore/QJsonDocument>

class Vehicle;

class Actuators : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QmlObjectListModel *actuatorOutputs READ actuatorOutputs NOTIFY actuatorOutputsChanged)
    Q_PROPERTY(QmlObjectListModel *actuatorActions READ actuatorActions NOTIFY actuatorActionsChanged)
    Q_PROPERTY(bool isMultirotor READ isMultirotor NOTIFY isMultirotorChanged)
    Q_PROPERTY(bool imageRefreshFlag READ imageRefreshFlag NOTIFY imageRefreshFlagChanged)
    Q_PROPERTY(bool hasUnsetRequiredFunctions READ hasUnsetRequiredFunctions NOTIFY hasUnsetRequiredFunctionsChanged)
    Q_PROPERTY(bool motorAssignmentActive READ motorAssignmentActive NOTIFY motorAssignmentActiveChanged)
    Q_PROPERTY(bool motorAssignmentEnabled READ motorAssignmentEnabled NOTIFY motorAssignmentEnabledChanged)
    Q_PROPERTY(QString motorAssignmentMessage READ motorAssignmentMessage NOTIFY motorAssignmentMessageChanged)
    Q_PROPERTY(Mixer::Mixers *mixer READ mixer CONSTANT)
    Q_PROPERTY(ActuatorTesting::ActuatorTest *actuatorTest READ actuatorTest CONSTANT)
    Q_PROPERTY(ActuatorOutputs::ActuatorOutput *selectedActuatorOutput READ selectedActuatorOutput NOTIFY selectedActuatorOutputChanged)

public:
    Actuators(QObject *parent, Vehicle *vehicle);
    ~Actuators() override;

    /// Keeps the document for `init`; a null document records why it could not be loaded.
    void load(const QString &fileName, const QJsonDocument &document);
    /// Builds the model from the loaded document, once.
    void init();

    bool uiVisible() const { return _uiCondition.evaluate(); }
    bool initialized() const { return _initialized; }
    QString loadError() const { return _loadError; }

    QmlObjectListModel *actuatorOutputs() { return _actuatorOutputs; }
    QmlObjectListModel *actuatorActions() { return _actuatorActions; }
    bool isMultirotor() const { return _mixer.geometryType() == QLatin1String("multirotor"); }
    bool imageRefreshFlag() const { return _imageRefreshFlag; }
    bool hasUnsetRequiredFunctions() const { return _hasUnsetRequiredFunctions; }
    bool motorAssignmentActive() const { return _motorAssignment.active(); }
    bool motorAssignmentEnabled() const { return _motorAssignmentEnabled; }
    QString motorAssignmentMessage() const { return _motorAssignment.message(); }
    Mixer::Mixers *mixer() { return &_mixer; }
    ActuatorTesting::ActuatorTest *actuatorTest() { return &_actuatorTest; }
    ActuatorOutputs::ActuatorOutput *selectedActuatorOutput() const;

    /// The parameter `name` of the vehicle's default component, watched; null when missing.
    Fact *getFact(const QString &name);
    /// Function value -> labels of the channels it is assigned to.
    QMap<int, QStringList> channelsByFunction() const;

    /// This vehicle's geometry picture (its actuators, drawing and hit test).
    GeometryImage::VehicleGeometryImage *geometryImage() { return &_geometryImage; }
    MotorAssignment *motorAssignment() { return &_motorAssignment; }

    Q_INVOKABLE void selectActuatorOutput(int index);
    /// A click at (x, y) on the geometry picture shown at `displaySize`.
    Q_INVOKABLE void imageClicked(QSizeF displaySize, float x, float y);
    Q_INVOKABLE bool initMotorAssignment();
    Q_INVOKABLE void startMotorAssignment();
    Q_INVOKABLE void spinCurrentMotor();
    Q_INVOKABLE void abortMotorAssignment();

public slots:
    void parametersChanged();

signals:
    void actuatorOutputsChanged();
    void actuatorActionsChanged();
    /// The selected geometry follows the parameters, and with it the kind of vehicle.
    void isMultirotorChanged();
    void imageRefreshFlagChanged();
    void hasUnsetRequiredFunctionsChanged();
    void motorAssignmentActiveChanged();
    void motorAssignmentEnabledChanged();
    void motorAssignmentMessageChanged();
    void selectedActuatorOutputChanged();

private slots:
    void updateGeometryImage();

private:
    bool parseJson(const QJsonDocument &document);
    void watchFact(Fact *fact);
    ParameterManager *parameterManager() const;
    ActuatorOutputs::ConfigParameter *makeConfigParameter(QObject *parent, const ActuatorMetadata::GroupParameter &parameter);
    void buildOutput(const ActuatorMetadata::OutputDescription &description);
    void updateFunctionMetadata();
    void updateActuatorActions();
    void setMotorsHighlighted(bool highlighted);

    QSet<Fact *> _watchedFacts;
    QJsonDocument _jsonMetadata;
    bool _initialized = false;
    QString _loadError;
    Condition _uiCondition;
    QmlObjectListModel *const _actuatorOutputs;
    QmlObjectListModel *const _actuatorActions;
    ActuatorTesting::ActuatorTest _actuatorTest;
    Mixer::Mixers _mixer;
    bool _motorAssignmentEnabled = false;
    GeometryImage::VehicleGeometryImage _geometryImage;
    MotorAssignment _motorAssignment;
    bool _hasUnsetRequiredFunctions = false;
    bool _imageRefreshFlag = false;
    int _selectedActuatorOutput = 0;
    Vehicle *const _vehicle;
    QMap<int, QString> _usedMixerLabels;
};
