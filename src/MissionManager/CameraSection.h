#pragma once

// The camera settings a waypoint or the mission start can carry: a camera action (photos by
// time or distance, one photo, video start and stop), a gimbal orientation and a camera mode.
// Each becomes one or two mission items after the owner, and is recognised again on load.

#include "Fact.h"
#include "MOXLoggingCategory.h"
#include "Section.h"

MOX_DECLARE_LOGGING_CATEGORY(CameraSectionLog)

class CameraSection : public Section
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(bool specifyGimbal READ specifyGimbal WRITE setSpecifyGimbal NOTIFY specifyGimbalChanged)
    Q_PROPERTY(Fact *gimbalPitch READ gimbalPitch CONSTANT)
    Q_PROPERTY(Fact *gimbalYaw READ gimbalYaw CONSTANT)
    Q_PROPERTY(Fact *cameraAction READ cameraAction CONSTANT)
    Q_PROPERTY(Fact *cameraPhotoIntervalTime READ cameraPhotoIntervalTime CONSTANT)
    Q_PROPERTY(Fact *cameraPhotoIntervalDistance READ cameraPhotoIntervalDistance CONSTANT)
    Q_PROPERTY(bool cameraModeSupported READ cameraModeSupported CONSTANT)
    Q_PROPERTY(bool specifyCameraMode READ specifyCameraMode WRITE setSpecifyCameraMode NOTIFY specifyCameraModeChanged)
    Q_PROPERTY(Fact *cameraMode READ cameraMode CONSTANT)

public:
    enum CameraAction {
        CameraActionNone = 0,
        TakePhotosIntervalTime = 1,
        TakePhotoIntervalDistance = 2,
        StopTakingPhotos = 3,
        TakeVideo = 4,
        StopTakingVideo = 5,
        TakePhoto = 6,
    };
    Q_ENUM(CameraAction)

    CameraSection(PlanMasterController *masterController, QObject *parent = nullptr);

    bool specifyGimbal() const { return _specifyGimbal; }
    bool specifyCameraMode() const { return _specifyCameraMode; }
    Fact *gimbalYaw() { return &_gimbalYawFact; }
    Fact *gimbalPitch() { return &_gimbalPitchFact; }
    Fact *cameraAction() { return &_cameraActionFact; }
    Fact *cameraPhotoIntervalTime() { return &_cameraPhotoIntervalTimeFact; }
    Fact *cameraPhotoIntervalDistance() { return &_cameraPhotoIntervalDistanceFact; }
    Fact *cameraMode() { return &_cameraModeFact; }
    /// Whether the plan view offers the camera-mode choice.
    bool cameraModeSupported() const;
    /// The gimbal angles while specifyGimbal is set, otherwise NaN.
    double specifiedGimbalYaw() const;
    double specifiedGimbalPitch() const;

    void setSpecifyGimbal(bool specifyGimbal);
    void setSpecifyCameraMode(bool specifyCameraMode);

    // Section
    bool available() const override { return _available; }
    bool settingsSpecified() const override { return _settingsSpecified; }
    bool dirty() const override { return _dirty; }
    void setAvailable(bool available) override;
    void setDirty(bool dirty) override;
    bool scanForSection(QmlObjectListModel *visualItems, int scanIndex) override;
    /// False when no camera section could take an item with this command: a scan that starts
    /// at such an item finds nothing.
    static bool mayTakeCommand(int command);
    void appendItems(QList<MissionItem *> &items, QObject *missionItemParent, int &seqNum) override;
    int itemCount() const override;

    /// DO_SET_CAM_TRIGG_DIST with every param 0, then IMAGE_STOP_CAPTURE; advances seqNum by 2.
    static void appendStopTakingPhotos(QList<MissionItem *> &items, int &seqNum, QObject *missionItemParent);
    /// VIDEO_STOP_CAPTURE; advances seqNum by 1.
    static void appendStopTakingVideo(QList<MissionItem *> &items, int &seqNum, QObject *missionItemParent);
    /// Whether the simple items at index and index + 1 are the stop-photos pair; removes them
    /// (deleted later) when asked.
    static bool scanStopTakingPhotos(QmlObjectListModel *visualItems, int index, bool remove);
    /// Whether the simple item at index stops the video; removes it when asked.
    static bool scanStopTakingVideo(QmlObjectListModel *visualItems, int index, bool remove);

signals:
    void specifyGimbalChanged(bool specifyGimbal);
    void specifyCameraModeChanged(bool specifyCameraMode);
    void specifiedGimbalYawChanged(double gimbalYaw);
    void specifiedGimbalPitchChanged(double gimbalPitch);

private slots:
    void _setDirty();
    void _setDirtyAndUpdateItemCount();
    void _updateSpecifiedGimbalYaw();
    void _updateSpecifiedGimbalPitch();
    void _specifyChanged();
    void _updateSettingsSpecified();
    void _cameraActionChanged();
    void _dirtyIfSpecified();

private:
    bool _available = false;
    bool _settingsSpecified = false;
    bool _specifyGimbal = false;
    bool _specifyCameraMode = false;
    bool _dirty = false;
    int _photoSequenceNumber = 0;

    Fact _gimbalYawFact;
    Fact _gimbalPitchFact;
    Fact _cameraActionFact;
    Fact _cameraPhotoIntervalDistanceFact;
    Fact _cameraPhotoIntervalTimeFact;
    Fact _cameraModeFact;
};
