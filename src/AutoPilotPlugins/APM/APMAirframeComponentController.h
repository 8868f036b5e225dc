#pragma once

// The controller of the ArduPilot frame page: the frame classes the vehicle's firmware offers,
// and a frame's default parameter file fetched from the ArduPilot project's frame-parameter folder.
//
// A fetched file is never written straight away: its lines are turned into a list of changes
// (current and new value, each checked against the parameter's metadata), the page shows them,
// and only applyParameterChanges() writes the accepted ones. The file's address given by the
// contents service must be on that service's own hosts with the same scheme.

#include "FactPanelController.h"

#include <QtCore/QPointer>
#include <QtCore/QUrl>

#include <functional>
#include <QtCore/QVariantList>

class Fact;
class MOXFileDownload;
class QmlObjectListModel;

MOX_DECLARE_LOGGING_CATEGORY(APMAirframeComponentControllerLog)

class APMAirframeComponentController : public FactPanelController
{
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("QmlObjectListModel.h")
    Q_PROPERTY(QmlObjectListModel *frameClassModel READ frameClassModel CONSTANT)
    Q_PROPERTY(bool downloading READ downloading NOTIFY downloadingChanged)
    Q_PROPERTY(QVariantList pendingChanges READ pendingChanges NOTIFY pendingChangesChanged)

public:
    /// One line of a frame parameter file, checked against the vehicle.
    struct ParameterChange {
        QString name;
        QString currentValue;
        QString newValue;
        QString error; ///< empty when the value can be written
    };

    explicit APMAirframeComponentController(QObject *parent = nullptr);
    ~APMAirframeComponentController() override;

    QmlObjectListModel *frameClassModel() const { return _frameClassModel; }
    bool downloading() const { return _downloading; }
    /// The changes of the fetched file awaiting confirmation, as maps with "name",
    /// "currentValue", "newValue" and "error".
    QVariantList pendingChanges() const;

    /// Fetches the named file (relative to the frame-parameter folder) and offers its changes.
    Q_INVOKABLE void loadParameters(const QString &paramFile);
    /// Writes the offered changes that passed the checks, then reads all parameters again.
    Q_INVOKABLE void applyParameterChanges();
    Q_INVOKABLE void discardParameterChanges();

    /// The contents service's endpoint for the frame-parameter folder (tests point it at a
    /// local server). The file's own address must use its scheme and be on its host or on
    /// rawContentHost.
    static QString contentsBaseUrl();
    static void setContentsBaseUrl(const QString &url);
    static constexpr const char *defaultContentsBaseUrl = "https://api.github.com/repos/ArduPilot/ardupilot/contents/Tools/Frame_params/";
    static constexpr const char *rawContentHost = "raw.githubusercontent.com";

    /// True when the file's address may be followed from the contents service's answer.
    static bool downloadUrlTrusted(const QUrl &downloadUrl, const QUrl &contentsUrl);
    /// The lines of a parameter file, checked against the parameters by `factFor`.
    static QList<ParameterChange> parseParameterFile(const QByteArray &contents, const std::function<Fact *(const QString &)> &factFor);

signals:
    void downloadingChanged();
    void pendingChangesChanged();
    /// The fetched file's changes are ready for the user's confirmation.
    void parameterChangesReady();

private slots:
    void _githubJsonDownloadComplete(bool success, const QString &localFile, const QString &errorMsg);
    void _paramFileDownloadComplete(bool success, const QString &localFile, const QString &errorMsg);

private:
    void _fillFrameClassModel();
    MOXFileDownload *_startDownload(const QString &url, void (APMAirframeComponentController::*done)(bool, const QString &, const QString &),
                                    const QString &failedToStart);
    void _fail(const QString &message);
    void _setDownloading(bool downloading);
    void _loadParametersFromDownloadFile(const QString &localFile);
    static void _removeDownloadedFile(const QString &localFile);

    QPointer<Fact> _frameClassFact;
    QPointer<Fact> _frameTypeFact;
    QmlObjectListModel *_frameClassModel = nullptr;
    bool _downloading = false;
    QUrl _contentsUrl;
    QList<ParameterChange> _pendingChanges;
};
