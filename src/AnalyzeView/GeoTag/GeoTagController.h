#pragma once

#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QFutureWatcher>
#include <QtCore/QObject>
#include <QtCore/QThreadPool>
#include <QtCore/QVariantList>
#include <QtPositioning/QGeoCoordinate>
#include <QtQml/qqmlregistration.h>

#include <atomic>
#include <optional>

#include "GeoTagData.h"
#include "GeoTagImageModel.h"
#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(GeoTagControllerLog)

/// Writes the positions of the camera triggers of a flight log into copies of the photos of a
/// survey flight. Pairs triggers and images by their capture times after estimating the clock
/// offset between camera and log; a preview mode pairs without writing. Per-image work runs on a
/// small private thread pool; no image is kept in memory longer than its own read or write.
class GeoTagController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString logFile READ logFile WRITE setLogFile NOTIFY logFileChanged)
    Q_PROPERTY(QString imageDirectory READ imageDirectory WRITE setImageDirectory NOTIFY imageDirectoryChanged)
    Q_PROPERTY(QString saveDirectory READ saveDirectory WRITE setSaveDirectory NOTIFY saveDirectoryChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(bool inProgress READ inProgress NOTIFY inProgressChanged)
    Q_PROPERTY(int taggedCount READ taggedCount NOTIFY taggingCompleteChanged)
    Q_PROPERTY(int skippedCount READ skippedCount NOTIFY taggingCompleteChanged)
    Q_PROPERTY(int failedCount READ failedCount NOTIFY taggingCompleteChanged)
    Q_PROPERTY(QString calibrationSummary READ calibrationSummary NOTIFY taggingCompleteChanged)
    Q_PROPERTY(double offsetUsedSecs READ offsetUsedSecs NOTIFY taggingCompleteChanged)
    /// When the capture times fit several clock offsets: one map per pairing, in log order of the
    /// trigger the first photo goes with: `offsetSecs`, a short `label` (the first photo and its
    /// trigger), `details` (the offset and how many photos pair), the whole `text`, and
    /// `suggested` on the most likely one. Empty otherwise.
    Q_PROPERTY(QVariantList offsetChoices READ offsetChoices NOTIFY taggingCompleteChanged)
    Q_PROPERTY(bool offsetChosen READ offsetChosen NOTIFY chosenOffsetChanged)
    Q_PROPERTY(double maxResidualSecs READ maxResidualSecs NOTIFY taggingCompleteChanged)
    Q_PROPERTY(double timeOffsetSecs READ timeOffsetSecs WRITE setTimeOffsetSecs NOTIFY timeOffsetSecsChanged)
    Q_PROPERTY(double toleranceSecs READ toleranceSecs WRITE setToleranceSecs NOTIFY toleranceSecsChanged)
    Q_PROPERTY(bool previewMode READ previewMode WRITE setPreviewMode NOTIFY previewModeChanged)
    Q_PROPERTY(bool recursiveScan READ recursiveScan WRITE setRecursiveScan NOTIFY recursiveScanChanged)
    Q_PROPERTY(GeoTagImageModel *imageModel READ imageModel CONSTANT)

public:
    struct ExifResult
    {
        qint64 captureTimeSecs = 0;
        QString errorMessage;
        bool success = false;
    };

    struct TagTask
    {
        int imageIndex = -1;
        QFileInfo imageInfo;
        GeoTagData trigger;
        QString outputPath;
        bool previewOnly = false;
    };

    struct TagResult
    {
        int imageIndex = -1;
        QString fileName;
        QString errorMessage;
        QGeoCoordinate coordinate;
        bool success = false;
    };

    struct MatchResult
    {
        QList<int> matchedImages;
        QList<int> matchedTriggers;
        QList<int> unmatchedImages;
        int skippedTriggers = 0;
        qint64 offsetSecs = 0;      ///< log time + offset = camera time
        double maxResidualSecs = 0;
        double meanResidualSecs = 0;
        bool ambiguous = false;     ///< another offset pairs as many photos
        QList<qint64> candidateOffsets; ///< offsets that fit best, the one used first (before the extra offset)
    };

    /// Offsets offered to the operator when the capture times fit several (a single photo fits
    /// every trigger of the log).
    static constexpr int maxOffsetCandidates = 5000;

    explicit GeoTagController(QObject *parent = nullptr);
    ~GeoTagController() override;

    QString logFile() const { return _logFile; }
    QString imageDirectory() const { return _imageDirectory; }
    QString saveDirectory() const { return _saveDirectory; }
    QString errorMessage() const { return _errorMessage; }
    double progress() const { return _progress; }
    bool inProgress() const { return _stage != Idle; }
    int taggedCount() const { return _taggedCount; }
    int skippedCount() const { return _skippedCount; }
    int failedCount() const { return _failedCount; }
    QString calibrationSummary() const { return _calibrationSummary; }
    double offsetUsedSecs() const { return _offsetUsedSecs; }
    QVariantList offsetChoices() const { return _offsetChoices; }
    bool offsetChosen() const { return _chosenOffsetSecs.has_value(); }
    double maxResidualSecs() const { return _maxResidualSecs; }
    double timeOffsetSecs() const { return _timeOffsetSecs; }
    double toleranceSecs() const { return _toleranceSecs; }
    bool previewMode() const { return _previewMode; }
    bool recursiveScan() const { return _recursiveScan; }
    GeoTagImageModel *imageModel() const { return _imageModel; }

    void setLogFile(const QString &file);
    void setImageDirectory(const QString &directory);
    void setSaveDirectory(const QString &directory);
    void setTimeOffsetSecs(double seconds);
    void setToleranceSecs(double seconds);
    void setPreviewMode(bool preview);
    void setRecursiveScan(bool recursive);

    Q_INVOKABLE void startTagging();
    Q_INVOKABLE void cancelTagging();
    /// The operator names the clock offset (log time + offset = camera time) the next run uses
    /// instead of its own estimate. Cleared, with the choices offered, when the log or the image
    /// folder changes.
    Q_INVOKABLE void chooseOffset(double offsetSecs);
    Q_INVOKABLE void clearChosenOffset();

    /// The offset as an operator checks it: the camera's clock at vehicle boot, or how far it runs
    /// ahead of or behind the log.
    static QString describeOffset(qint64 offsetSecs);

    /// Pairs triggers with images. The clock offset is the most frequent difference between an
    /// image time and a usable trigger time (ties: the one nearest to the alignment of the last
    /// entries), plus `extraOffsetSecs`. Trigger/image pairs within the tolerance of that offset
    /// are then taken closest first (ties: the earlier trigger), each trigger and image once;
    /// the pairs come in log order. Image times of 0 are unreadable and never paired.
    /// `chosenOffsetSecs`, when given, replaces the estimate: the pairing is then never ambiguous.
    static MatchResult matchTriggersToImages(const QList<qint64> &imageTimes, const QList<GeoTagData> &triggers, int toleranceSecs,
                                             qint64 extraOffsetSecs = 0, std::optional<qint64> chosenOffsetSecs = std::nullopt);

    /// Bytes of an image file read for its capture time: the EXIF block of a JPEG sits in the
    /// first segments.
    static constexpr qint64 exifHeadBytes = 256 * 1024;

signals:
    void logFileChanged(const QString &logFile);
    void imageDirectoryChanged(const QString &imageDirectory);
    void saveDirectoryChanged(const QString &saveDirectory);
    void errorMessageChanged(const QString &errorMessage);
    void progressChanged(double progress);
    void inProgressChanged();
    void taggingCompleteChanged();
    void timeOffsetSecsChanged(double timeOffsetSecs);
    void toleranceSecsChanged(double toleranceSecs);
    void previewModeChanged(bool previewMode);
    void recursiveScanChanged(bool recursiveScan);
    void chosenOffsetChanged();

private:
    enum Stage : qint32 { Idle, LoadingImages, ParsingExif, ParsingLogs, Calibrating, TaggingImages, Finished };

    void _transitionTo(Stage stage);
    void _startLoadImages();
    void _startParseExif();
    void _startParseLogs();
    void _startCalibrate();
    void _startTagImages();
    void _onExifFinished();
    void _onTagFinished();
    void _finishSuccess();
    void _finishWithError(const QString &message);
    void _finishAmbiguous();
    void _forgetPairing();
    QString _describePairing(const MatchResult &match) const;

    bool _loadImages(QString &error);
    bool _parseLogs(QString &error);
    bool _calibrate(QString &error);
    bool _prepareOutputDirectory(const QString &outputDirectory, QString &error);
    QList<TagTask> _buildTagTasks(const QString &outputDirectory, bool previewOnly, QString &error);
    QString _outputDirectory() const;
    QString _outputPathFor(const QFileInfo &image, const QString &outputDirectory) const;

    ExifResult _readExif(const QFileInfo &image) const;
    TagResult _tagImage(const TagTask &task) const;

    void _setErrorMessage(const QString &message);
    void _setProgress(double progress);
    static bool _sameFolder(const QString &a, const QString &b);

    QString _logFile;
    QString _imageDirectory;
    QString _saveDirectory;
    QString _errorMessage;
    double _progress = 0;
    int _taggedCount = 0;
    int _skippedCount = 0;
    int _failedCount = 0;
    QString _calibrationSummary;
    double _offsetUsedSecs = 0;
    QVariantList _offsetChoices;
    std::optional<qint64> _chosenOffsetSecs;
    double _maxResidualSecs = 0;
    double _timeOffsetSecs = 0;
    double _toleranceSecs = 2.0;
    bool _previewMode = false;
    bool _recursiveScan = false;

    Stage _stage = Idle;
    std::atomic<bool> _cancel{false};
    QElapsedTimer _runTimer;
    QElapsedTimer _stageTimer;
    QThreadPool _pool;
    QFutureWatcher<ExifResult> _exifWatcher;
    QFutureWatcher<TagResult> _tagWatcher;

    QList<QFileInfo> _images;
    QList<qint64> _imageTimes;
    QList<GeoTagData> _triggers;
    QList<int> _matchedImages;
    QList<int> _matchedTriggers;
    MatchResult _lastMatch;
    int _skipped = 0;
    int _failed = 0;

    GeoTagImageModel *_imageModel = nullptr;
};
