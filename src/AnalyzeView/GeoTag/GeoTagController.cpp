/*
 * Pairs the photos of a folder with the camera triggers of a flight log and writes the trigger
 * positions into copies of the photos. A run goes through the stages in _transitionTo: list the
 * images, read their capture times, parse the log, estimate the clock offset and pair, then tag.
 * Reading times and tagging run on a small thread pool and return through future watchers; the
 * other stages run directly in the calling thread. One image index is shared by _images,
 * _imageTimes and the model rows, so their order must stay fixed during a run. If several clock
 * offsets fit equally well, the run stops and offers them as choices.
 */
#include "GeoTagController.h"

#include "DataFlashCaptureReader.h"
#include "ExifParser.h"
#include "MOXFileHelper.h"
#include "ULogCaptureReader.h"

#include <QtConcurrent/QtConcurrentMap>
#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QMimeDatabase>
#include <QtCore/QSet>
#include <QtCore/QThread>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>

MOX_LOGGING_CATEGORY(GeoTagControllerLog, "AnalyzeView.GeoTagController")

namespace {

// The name is just the first filter: _loadImages also checks the file type. setSaveDirectory uses
// the same patterns to notice images already in the output folder.
const QStringList &imageNamePatterns()
{
    static const QStringList patterns = {
        QStringLiteral("*.jpg"),  QStringLiteral("*.JPG"),  QStringLiteral("*.jpeg"), QStringLiteral("*.JPEG"), QStringLiteral("*.tiff"),
        QStringLiteral("*.TIFF"), QStringLiteral("*.tif"),  QStringLiteral("*.TIF"),  QStringLiteral("*.dng"),  QStringLiteral("*.DNG"),
    };
    return patterns;
}

const QStringList &imageMimeTypes()
{
    static const QStringList types = {QStringLiteral("image/jpeg"), QStringLiteral("image/tiff"), QStringLiteral("image/x-adobe-dng"),
                                      QStringLiteral("image/x-dcraw")};
    return types;
}

// Any "application/" type passes, so a raw file that the MIME database knows only as generic data
// is not lost. Other types pass if they or an ancestor are in the list; image/png itself is not.
bool isSupportedImageType(const QMimeType &type)
{
    const QString name = type.name();
    if (imageMimeTypes().contains(name) || name == QLatin1String("application/octet-stream") || name.startsWith(QLatin1String("application/"))) {
        return true;
    }
    const QStringList parents = type.allAncestors();
    return std::any_of(parents.cbegin(), parents.cend(), [](const QString &parent) { return imageMimeTypes().contains(parent); });
}

// Free functions have no tr(), so the translation context is named here.
QString geoTagText(const char *text)
{
    return QCoreApplication::translate("GeoTagController", text);
}

// The stage number is the index, so the array must follow the order of the Stage values.
const char *stageName(int stage)
{
    static const char *const names[] = {"Idle", "LoadingImages", "ParsingExif", "ParsingLogs", "Calibrating", "TaggingImages", "Finished"};
    return (stage >= 0 && stage < 7) ? names[stage] : "?";
}

// A folder path in a comparable form: the canonical path where the folder exists.
QString comparableFolder(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// The slash keeps siblings apart: "/a/TAGGED2" starts with "/a/TAGGED" but does not lie inside it.
// Both paths must come from comparableFolder.
bool isInside(const QString &path, const QString &folder)
{
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

// "2 h 05 min 03 s": an interval an operator can compare with a clock.
QString durationText(qint64 seconds)
{
    // The sign is dropped, so the caller's sentence has to say the direction. 7503 gives 2 h 05
    // min 03 s, and 90061 gives 1 d 1 h 01 min 01 s.
    seconds = std::llabs(seconds);
    const qint64 days = seconds / 86400;
    const int hours = int((seconds / 3600) % 24);
    const int minutes = int((seconds / 60) % 60);
    const int secs = int(seconds % 60);
    const auto two = [](int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    if (days > 0) {
        return geoTagText("%1 d %2 h %3 min %4 s").arg(days).arg(hours).arg(two(minutes), two(secs));
    }
    if (hours > 0) {
        return geoTagText("%1 h %2 min %3 s").arg(hours).arg(two(minutes), two(secs));
    }
    if (minutes > 0) {
        return geoTagText("%1 min %2 s").arg(minutes).arg(two(secs));
    }
    return geoTagText("%1 s").arg(secs);
}

// Seconds since vehicle boot as "0:01:12".
QString bootTimeText(qint64 seconds)
{
    // A negative time would put minus signs into the parts, so it is shown as zero.
    const qint64 value = std::max<qint64>(0, seconds);
    return QStringLiteral("%1:%2:%3")
        .arg(value / 3600)
        .arg((value / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(value % 60, 2, 10, QLatin1Char('0'));
}

// A camera time: a date and time when it is one, else the bare clock.
QString cameraTimeText(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// A camera clock set to a date reads more than ten years at vehicle boot.
constexpr qint64 datedClockSecs = 10LL * 365 * 86400;

// The clock offsets (log time + offset = camera time) that fit the capture times best. The camera
// clock and the log clock differ by a constant: every image/trigger pair votes for its difference;
// the true offset collects one vote per real pair, any other candidate only the pairs a whole
// number of frame intervals apart, so extra or missing images at either end cannot shift the
// pairing. Nearest to the alignment of the last entries first, then the smaller offset.
QList<qint64> bestFittingOffsets(const QList<qint64> &imageTimes, const QList<GeoTagData> &triggers, const QList<int> &usable)
{
    // Used only to break ties between offsets with equal votes. Neither list may be empty;
    // matchTriggersToImages returns before this call if one is.
    const qint64 lastAlignment = imageTimes.constLast() - triggers.constLast().timestamp;
    QHash<qint64, int> votes;
    for (qint64 t : imageTimes) {
        // Zero marks an image without a readable time, which must not vote.
        if (t == 0) {
            continue;
        }
        // Photos at 1000, 1010, 1020 and triggers at 10, 20, 30 give offset 990 three votes, 980
        // and 1000 two each, and 970 and 1010 one each, so 990 wins.
        for (int j : usable) {
            ++votes[t - triggers.at(j).timestamp];
        }
    }
    int bestVotes = 0;
    for (auto it = votes.cbegin(); it != votes.cend(); ++it) {
        bestVotes = std::max(bestVotes, it.value());
    }
    // All offsets with the top count are kept, since more than one means the pairing is ambiguous.
    // Without a usable trigger or a readable time the list stays empty.
    QList<qint64> fits;
    for (auto it = votes.cbegin(); it != votes.cend(); ++it) {
        if (it.value() == bestVotes) {
            fits.append(it.key());
        }
    }
    // The hash yields its keys in no fixed order; sorting with a full tie-break makes equal input
    // give equal results.
    std::sort(fits.begin(), fits.end(), [lastAlignment](qint64 a, qint64 b) {
        const qint64 da = std::llabs(a - lastAlignment);
        const qint64 db = std::llabs(b - lastAlignment);
        return da != db ? da < db : a < b;
    });
    return fits;
}

} // namespace

QString GeoTagController::describeOffset(qint64 offsetSecs)
{
    // The offset is the camera time at log time 0, the boot. A camera set to a real date gives an
    // offset of decades, which reads better as a date than as a duration.
    if (std::llabs(offsetSecs) >= datedClockSecs) {
        return geoTagText("camera clock read %1 when the vehicle booted").arg(cameraTimeText(offsetSecs));
    }
    if (offsetSecs == 0) {
        return geoTagText("camera clock equal to the log clock");
    }
    // The sign picks the sentence and durationText gives the size: -65 reads as 1 min 05 s behind.
    return (offsetSecs > 0 ? geoTagText("camera clock %1 ahead of the log clock") : geoTagText("camera clock %1 behind the log clock"))
        .arg(durationText(offsetSecs));
}

QString GeoTagController::_describePairing(const MatchResult &match) const
{
    QString text = describeOffset(match.offsetSecs);
    if (!match.matchedImages.isEmpty()) {
        // The matched lists are parallel and in trigger order, so their first entries are the pair
        // with the earliest matched trigger.
        const int image = match.matchedImages.constFirst();
        const int trigger = match.matchedTriggers.constFirst();
        // The match holds bare indices into the lists of the run; if they no longer fit, only the
        // offset is described. Triggers are shown counted from 1.
        if (image >= 0 && image < _images.size() && image < _imageTimes.size() && trigger >= 0 && trigger < _triggers.size()) {
            text += QStringLiteral("; ")
                    + geoTagText("first photo %1 taken %2 (camera clock) goes with trigger %3 at %4 after boot")
                          .arg(_images.at(image).fileName(), cameraTimeText(_imageTimes.at(image)))
                          .arg(trigger + 1)
                          .arg(bootTimeText(_triggers.at(trigger).timestamp));
        }
    }
    return text;
}

GeoTagController::GeoTagController(QObject *parent)
    : QObject(parent)
    , _imageModel(new GeoTagImageModel(this))
{
    // Few images at a time: each worker holds one whole image while it tags it.
    _pool.setMaxThreadCount(qBound(1, QThread::idealThreadCount(), 4));
    // The finished slots carry the run on from its two parallel stages. They arrive through the
    // event loop, so the lists and the model are changed in the controller's thread and not by the
    // workers.
    connect(&_exifWatcher, &QFutureWatcherBase::finished, this, &GeoTagController::_onExifFinished);
    connect(&_exifWatcher, &QFutureWatcherBase::progressValueChanged, this, [this](int done) {
        const int count = _exifWatcher.progressMaximum();
        // This stage fills the range from 20 to 40: 5 of 20 images done shows 25. A maximum of 0
        // would divide by zero.
        _setProgress(count > 0 ? 20.0 + 20.0 * double(done) / double(count) : 20.0);
    });
    connect(&_tagWatcher, &QFutureWatcherBase::finished, this, &GeoTagController::_onTagFinished);
    connect(&_tagWatcher, &QFutureWatcherBase::progressValueChanged, this, [this](int done) {
        const int count = _tagWatcher.progressMaximum();
        // Tagging fills the range from 80 to 100, so 10 of 40 images shows 85.
        _setProgress(count > 0 ? 80.0 + 20.0 * double(done) / double(count) : 80.0);
    });
}

// The workers use this object, so it must outlive them. The flag makes running ones stop at their
// next check, cancel() drops those not yet started, and the waits cover the rest.
GeoTagController::~GeoTagController()
{
    _cancel = true;
    // Disconnected before the cancel, so that no finished or progress slot runs on an object being
    // destroyed.
    _exifWatcher.disconnect(this);
    _tagWatcher.disconnect(this);
    _exifWatcher.cancel();
    _tagWatcher.cancel();
    _exifWatcher.waitForFinished();
    _tagWatcher.waitForFinished();
    _pool.waitForDone();
}

// ---- properties ---------------------------------------------------------------------------

void GeoTagController::_setErrorMessage(const QString &message)
{
    if (_errorMessage != message) {
        _errorMessage = message;
        emit errorMessageChanged(_errorMessage);
    }
}

void GeoTagController::_setProgress(double progress)
{
    if (_progress != progress) {
        _progress = progress;
        emit progressChanged(_progress);
    }
}

// An empty path equals nothing, not even another empty one, so unset folders raise no warning.
// Canonical paths also catch a folder reached through a symbolic link.
bool GeoTagController::_sameFolder(const QString &a, const QString &b)
{
    return !a.isEmpty() && !b.isEmpty() && comparableFolder(a) == comparableFolder(b);
}

// A refused path leaves the previous log selected and sets only the message.
void GeoTagController::setLogFile(const QString &file)
{
    const QString path = MOXFileHelper::resolveLocalPath(file);
    if (path.isEmpty()) {
        _setErrorMessage(geoTagText("Empty Filename."));
        return;
    }
    if (!QFileInfo(path).isFile()) {
        _setErrorMessage(geoTagText("Invalid Filename."));
        return;
    }
    _setErrorMessage(QString());
    if (_logFile != path) {
        _logFile = path;
        // Done before the signal, so a listener does not see the new log together with choices
        // made for the old one.
        _forgetPairing();
        emit logFileChanged(_logFile);
    }
}

// As with the log, an invalid folder keeps the previous one, and a change of folder drops the
// pairing made for the old photos.
void GeoTagController::setImageDirectory(const QString &directory)
{
    const QString path = MOXFileHelper::resolveLocalPath(directory);
    if (path.isEmpty() || !QFileInfo(path).isDir()) {
        _setErrorMessage(geoTagText("Invalid Directory."));
        return;
    }
    if (_imageDirectory != path) {
        _imageDirectory = path;
        _forgetPairing();
        emit imageDirectoryChanged(_imageDirectory);
    }
    // The folder is accepted in each of these cases; the message only informs. Choosing the same
    // folder again repeats the check, since the disk may have changed.
    if (_saveDirectory.isEmpty() && MOXFileHelper::exists(MOXFileHelper::joinPath(_imageDirectory, QStringLiteral("TAGGED")))) {
        _setErrorMessage(geoTagText("Images have already been tagged. Existing images will be removed."));
    } else if (_sameFolder(_saveDirectory, _imageDirectory)) {
        _setErrorMessage(geoTagText("The output folder must differ from the image folder."));
    } else {
        _setErrorMessage(QString());
    }
}

void GeoTagController::setSaveDirectory(const QString &directory)
{
    const QString path = MOXFileHelper::resolveLocalPath(directory);
    if (path.isEmpty() || !QFileInfo(path).isDir()) {
        _setErrorMessage(geoTagText("Invalid Directory."));
        return;
    }
    if (_saveDirectory != path) {
        _saveDirectory = path;
        emit saveDirectoryChanged(_saveDirectory);
    }
    // The folder is stored even so. startTagging tests again and refuses to write, because either
    // folder can still be changed before the run.
    if (_sameFolder(_saveDirectory, _imageDirectory)) {
        _setErrorMessage(geoTagText("The output folder must differ from the image folder."));
        return;
    }
    const QFileInfoList entries = QDir(path).entryInfoList(imageNamePatterns(), QDir::Files | QDir::Readable | QDir::Writable | QDir::NoSymLinks);
    _setErrorMessage(entries.isEmpty() ? QString() : geoTagText("The save folder already contains images."));
}

void GeoTagController::setTimeOffsetSecs(double seconds)
{
    // qFuzzyCompare is relative and useless near zero, and 0 is an ordinary offset here; adding 1
    // to both sides makes the comparison work.
    if (!qFuzzyCompare(1.0 + _timeOffsetSecs, 1.0 + seconds)) {
        _timeOffsetSecs = seconds;
        emit timeOffsetSecsChanged(_timeOffsetSecs);
    }
}

void GeoTagController::setToleranceSecs(double seconds)
{
    // std::clamp would pass NaN through, so it is replaced first. The result lies between 0.1 and
    // 60, far enough from zero for a direct qFuzzyCompare below.
    const double value = std::isnan(seconds) ? 0.1 : std::clamp(seconds, 0.1, 60.0);
    if (!qFuzzyCompare(_toleranceSecs, value)) {
        _toleranceSecs = value;
        emit toleranceSecsChanged(_toleranceSecs);
    }
}

void GeoTagController::setPreviewMode(bool preview)
{
    if (_previewMode != preview) {
        _previewMode = preview;
        emit previewModeChanged(_previewMode);
    }
}

void GeoTagController::setRecursiveScan(bool recursive)
{
    if (_recursiveScan != recursive) {
        _recursiveScan = recursive;
        emit recursiveScanChanged(_recursiveScan);
    }
}

// ---- run ------------------------------------------------------------------------------------

QString GeoTagController::_outputDirectory() const
{
    // Without a chosen folder the copies go to TAGGED inside the image folder, which is why a
    // recursive scan has to leave that folder out.
    return _saveDirectory.isEmpty() ? MOXFileHelper::joinPath(_imageDirectory, QStringLiteral("TAGGED")) : _saveDirectory;
}

// Checks the settings and starts the first stage; the parallel stages finish after this call has
// returned. A chosen clock offset is deliberately not reset here, since a run started after
// chooseOffset depends on it.
void GeoTagController::startTagging()
{
    if (inProgress()) {
        qCWarning(GeoTagControllerLog) << "Tagging already in progress";
        return;
    }
    // The published results are cleared before the checks, so a refused start does not leave the
    // figures of the last run on show.
    _setErrorMessage(QString());
    _setProgress(0);
    _taggedCount = 0;
    _skippedCount = 0;
    _failedCount = 0;
    _calibrationSummary.clear();
    _offsetChoices.clear();
    _offsetUsedSecs = 0;
    _maxResidualSecs = 0;
    emit taggingCompleteChanged();

    if (_imageDirectory.isEmpty()) {
        _setErrorMessage(geoTagText("Please select an image directory."));
        return;
    }
    if (_logFile.isEmpty()) {
        _setErrorMessage(geoTagText("Please select a log file."));
        return;
    }
    if (!MOXFileHelper::exists(_imageDirectory)) {
        _setErrorMessage(geoTagText("Cannot find the image directory."));
        return;
    }
    if (!_saveDirectory.isEmpty() && !MOXFileHelper::exists(_saveDirectory)) {
        _setErrorMessage(geoTagText("Cannot find the save directory."));
        return;
    }
    // Tagged copies never replace the originals.
    if (!_previewMode && _sameFolder(_outputDirectory(), _imageDirectory)) {
        _setErrorMessage(geoTagText("The output folder must differ from the image folder."));
        return;
    }

    // From here the run is accepted. The working lists are emptied together because their indices
    // refer to each other.
    _images.clear();
    _imageTimes.clear();
    _triggers.clear();
    _matchedImages.clear();
    _matchedTriggers.clear();
    _lastMatch = MatchResult();
    _skipped = 0;
    _failed = 0;
    // Must be reset before _transitionTo, which would otherwise end the new run at once as
    // cancelled.
    _cancel = false;
    _runTimer.start();
    _transitionTo(LoadingImages);
}

// The run counts as ended at once, without waiting for the workers: those already busy see the
// flag when they next test it, and the finished slots check it before using any results.
void GeoTagController::cancelTagging()
{
    if (!inProgress()) {
        return;
    }
    _cancel = true;
    _exifWatcher.cancel();
    _tagWatcher.cancel();
    _finishWithError(geoTagText("Tagging cancelled"));
}

// Each start function either moves on itself or leaves that to a watcher slot, so the calls for
// the synchronous stages nest. Finished is a passing stage: _finishSuccess sets Idle again.
void GeoTagController::_transitionTo(Stage stage)
{
    // One place that stops a cancelled run between stages. Finished is let through, as the work is
    // complete by then.
    if (_cancel && stage != Finished) {
        _finishWithError(geoTagText("Tagging cancelled"));
        return;
    }
    if (_stage != Idle) {
        qCDebug(GeoTagControllerLog) << "Stage" << stageName(_stage) << "took" << _stageTimer.elapsed() << "ms";
    }
    // Set before the stage's function is called, since that function may already move on to the
    // next stage.
    _stage = stage;
    _stageTimer.restart();
    qCDebug(GeoTagControllerLog) << "Transitioning to stage:" << stageName(stage);
    switch (stage) {
    case LoadingImages:
        emit inProgressChanged();
        _startLoadImages();
        break;
    case ParsingExif: _startParseExif(); break;
    case ParsingLogs: _startParseLogs(); break;
    case Calibrating: _startCalibrate(); break;
    case TaggingImages: _startTagImages(); break;
    case Finished: _finishSuccess(); break;
    case Idle: break;
    }
}

void GeoTagController::_startLoadImages()
{
    QString error;
    if (!_loadImages(error)) {
        _finishWithError(error);
        return;
    }
    _setProgress(20);
    _transitionTo(ParsingExif);
}

bool GeoTagController::_loadImages(QString &error)
{
    _images.clear();
    // The output folder may sit inside the image folder (it does by default): its images are
    // earlier results, not input.
    const QString outputFolder = comparableFolder(_outputDirectory());
    QFileInfoList found;
    QDirIterator it(_imageDirectory, imageNamePatterns(), QDir::Files | QDir::Readable | QDir::NoSymLinks,
                    _recursiveScan ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        // Only a recursive scan enters sub-folders, so only there can earlier results turn up as
        // input.
        if (_recursiveScan && isInside(comparableFolder(info.absolutePath()), outputFolder)) {
            continue;
        }
        found.append(info);
    }
    // By name; the folder decides between equal names so that the order is fixed.
    std::sort(found.begin(), found.end(), [](const QFileInfo &a, const QFileInfo &b) {
        // The order fixes the image indices for the whole run, and with them the last image, whose
        // time breaks ties between clock offsets.
        const int byName = a.fileName().compare(b.fileName(), Qt::CaseSensitive);
        return byName != 0 ? byName < 0 : a.absoluteFilePath() < b.absoluteFilePath();
    });

    const QMimeDatabase mimeDatabase;
    for (const QFileInfo &info : std::as_const(found)) {
        const QMimeType type = mimeDatabase.mimeTypeForFile(info);
        // Judged by file type as well as name, because a file with an image extension can hold
        // something else.
        if (isSupportedImageType(type)) {
            _images.append(info);
        } else {
            qCDebug(GeoTagControllerLog) << "Skipping misnamed file:" << info.fileName() << "MIME:" << type.name();
        }
    }
    if (_images.isEmpty()) {
        error = geoTagText("The image directory doesn't contain supported images. Supported formats: JPEG, TIFF, DNG");
        return false;
    }
    // The model is filled in the order of _images, so an image index is also its row in the
    // setStatus calls. If no image was found, the rows of the previous run stay.
    _imageModel->clear();
    for (const QFileInfo &info : std::as_const(_images)) {
        _imageModel->addImage({info.absoluteFilePath(), info.fileName(), GeoTagImageModel::Pending, QString(), QGeoCoordinate()});
    }
    qCDebug(GeoTagControllerLog).noquote() << "Found" << _images.size() << "images" << (_recursiveScan ? "(recursive)" : "");
    return true;
}

void GeoTagController::_startParseExif()
{
    const QList<QFileInfo> images = _images;
    // mapped() keeps results in input order whichever worker ends first, so result i belongs to
    // image i. The stage ends in _onExifFinished.
    _exifWatcher.setFuture(QtConcurrent::mapped(&_pool, images, [this](const QFileInfo &image) { return _readExif(image); }));
}

// Runs on a pool thread, so it reports through its result alone and touches neither the model nor
// the error message.
GeoTagController::ExifResult GeoTagController::_readExif(const QFileInfo &image) const
{
    ExifResult result;
    if (_cancel) {
        result.errorMessage = geoTagText("Tagging cancelled");
        return result;
    }
    // Only the head of the file: the capture time is in the leading EXIF block, and a survey
    // folder can be far larger than memory.
    QFile file(image.absoluteFilePath());
    QByteArray head;
    if (file.open(QIODevice::ReadOnly)) {
        head = file.read(exifHeadBytes);
    }
    if (head.isEmpty()) {
        result.errorMessage = geoTagText("Geotagging failed. Couldn't open image: %1").arg(image.fileName());
        return result;
    }
    QDateTime time = ExifParser::readTime(head);
    // A head shorter than the limit was the whole file, so reading on would bring nothing new.
    // Otherwise the file position is just behind the head, and readAll() supplies the rest.
    if (!time.isValid() && head.size() == exifHeadBytes) {
        // Large segments (colour profiles, previews) can push the EXIF block further in.
        time = ExifParser::readTime(head + file.readAll());
    }
    if (!time.isValid()) {
        result.errorMessage = geoTagText("Geotagging failed. Couldn't extract time from image: %1").arg(image.fileName());
        return result;
    }
    // Whole seconds since the epoch, the unit in which the photos are compared with the triggers.
    result.captureTimeSecs = time.toSecsSinceEpoch();
    result.success = true;
    return result;
}

void GeoTagController::_onExifFinished()
{
    // Tested before the results are read, because a cancelled future may hold fewer results than
    // there are images.
    if (_cancel) {
        _finishWithError(geoTagText("Tagging cancelled"));
        return;
    }
    const QList<ExifResult> results = _exifWatcher.future().results();
    _imageTimes.clear();
    QList<int> failed;
    for (int i = 0; i < results.size(); ++i) {
        if (results.at(i).success) {
            _imageTimes.append(results.at(i).captureTimeSecs);
        } else {
            // A failed image keeps its place with time 0, so that later indices do not shift. The
            // pairing treats 0 as "no time".
            _imageTimes.append(0);
            failed.append(i);
            qCWarning(GeoTagControllerLog) << "Skipping image with EXIF error:" << results.at(i).errorMessage;
        }
    }
    for (int index : std::as_const(failed)) {
        if (index < _images.size()) {
            _imageModel->setStatus(index, GeoTagImageModel::Skipped, geoTagText("Could not read EXIF timestamp"));
        }
    }
    // Some failures are tolerated; the run ends only if no image has a time, since then there is
    // nothing to estimate the offset from.
    if (failed.size() == results.size()) {
        _finishWithError(geoTagText("Could not read EXIF data from any images"));
        return;
    }
    if (!failed.isEmpty()) {
        qCDebug(GeoTagControllerLog) << "Skipped" << failed.size() << "images with EXIF errors";
    }
    _setProgress(40);
    _transitionTo(ParsingLogs);
}

// Parsing, pairing and the start of tagging follow one another in a single call from
// _onExifFinished.
void GeoTagController::_startParseLogs()
{
    QString error;
    if (!_parseLogs(error)) {
        _finishWithError(error);
        return;
    }
    _setProgress(60);
    _transitionTo(Calibrating);
}

bool GeoTagController::_parseLogs(QString &error)
{
    _triggers.clear();
    QFile file(_logFile);
    if (!file.open(QIODevice::ReadOnly)) {
        error = geoTagText("Geotagging failed. Couldn't open log file.");
        return false;
    }
    if (file.size() == 0) {
        error = geoTagText("Geotagging failed. Log file is empty.");
        return false;
    }
    // Read, not mapped: a mapping of a log that another program shortens while we walk it would
    // fault on the lost pages. A copy in memory cannot change under us.
    const QByteArray log = file.readAll();
    if (log.isEmpty()) {
        error = geoTagText("Geotagging failed. Couldn't read log file.");
        return false;
    }
    qCDebug(GeoTagControllerLog) << "Read log file:" << log.size() << "bytes";

    // The extension chooses the reader, ignoring case. With any other name both readers are tried,
    // ULog first.
    const QString lower = _logFile.toLower();
    QString readerError;
    bool ok = false;
    if (lower.endsWith(QLatin1String(".bin"))) {
        ok = DataFlashParser::getTagsFromLog(log.constData(), log.size(), _triggers, readerError);
    } else if (lower.endsWith(QLatin1String(".ulg"))) {
        ok = ULogParser::getTagsFromLog(log.constData(), log.size(), _triggers, readerError);
    } else {
        qCDebug(GeoTagControllerLog) << "Unknown extension, trying ULog parser first";
        ok = ULogParser::getTagsFromLog(log.constData(), log.size(), _triggers, readerError);
        if (!ok) {
            qCDebug(GeoTagControllerLog) << "ULog failed, trying DataFlash parser";
            // When both readers fail, the message shown is the one from the DataFlash reader.
            readerError.clear();
            ok = DataFlashParser::getTagsFromLog(log.constData(), log.size(), _triggers, readerError);
        }
    }
    if (!ok) {
        // A reader may fail without a message, yet the operator should still see a reason.
        error = readerError.isEmpty() ? geoTagText("Log parsing failed") : readerError;
        return false;
    }
    qCDebug(GeoTagControllerLog) << "Found" << _triggers.size() << "camera capture events";
    // Unequal counts are no error: the offset vote copes with surplus images or triggers, so they
    // are only logged.
    if (_triggers.size() < _images.size()) {
        qCDebug(GeoTagControllerLog) << "Detected missing feedback packets:" << _images.size() - _triggers.size() << "images without triggers";
    } else if (_triggers.size() > _images.size()) {
        qCDebug(GeoTagControllerLog) << "Detected missing image frames:" << _triggers.size() - _images.size() << "triggers without images";
    }
    return true;
}

// Works on its arguments alone, so _finishAmbiguous can repeat it for each candidate offset. It
// first settles the offset, then lists all pairs within the tolerance, and finally accepts them
// from the closest on, using each image and each trigger at most once.
GeoTagController::MatchResult GeoTagController::matchTriggersToImages(const QList<qint64> &imageTimes, const QList<GeoTagData> &triggers,
                                                                      int toleranceSecs, qint64 extraOffsetSecs,
                                                                      std::optional<qint64> chosenOffsetSecs)
{
    MatchResult result;
    const qsizetype n = imageTimes.size();
    const qsizetype m = triggers.size();
    // With one side empty there is no last entry to align by, so every image is reported as
    // unmatched.
    if (n == 0 || m == 0) {
        for (int i = 0; i < n; ++i) {
            result.unmatchedImages.append(i);
        }
        return result;
    }

    QList<int> usable;
    // Indices are collected instead of copying the triggers, so the results still refer to
    // positions in the full list.
    for (int j = 0; j < m; ++j) {
        if (triggers.at(j).isUsable()) {
            usable.append(j);
        } else {
            ++result.skippedTriggers;
        }
    }

    qint64 offset = 0;
    if (chosenOffsetSecs) {
        // The operator has looked at the pairing and named the offset.
        offset = *chosenOffsetSecs;
        result.candidateOffsets = {offset};
    } else {
        const QList<qint64> fits = bestFittingOffsets(imageTimes, triggers, usable);
        // Two photos at 1000 and 1010 against triggers at 10, 20 and 30 fit twice at 980 and twice
        // at 990. The last entries align at 980, so that comes first, and the result is marked
        // ambiguous. The fallback for an empty list cannot create a pair, as a usable trigger or a
        // readable time is then missing.
        offset = fits.isEmpty() ? imageTimes.at(n - 1) - triggers.at(m - 1).timestamp : fits.constFirst();
        // Regular intervals with more triggers than photos (or the other way round), or a single
        // photo, fit as well at several offsets; the data cannot tell them apart.
        result.ambiguous = fits.size() > 1;
        result.candidateOffsets = fits.mid(0, maxOffsetCandidates);
    }
    // The correction is added after the candidates are stored, so these stay uncorrected. A
    // candidate handed back as chosen offset gets the correction once, not twice.
    offset += extraOffsetSecs;
    result.offsetSecs = offset;

    // Every trigger/image pair within the tolerance, closest first: a trigger that matches an
    // image exactly gets it even when an earlier trigger lies within the tolerance of it too.
    struct Candidate {
        qint64 diff;
        int trigger;
        qint64 imageTime;
        int image;
    };
    // Sorted by time for the range search below; a multimap because several photos may share one
    // second.
    std::multimap<qint64, int> byTime;
    for (int i = 0; i < n; ++i) {
        if (imageTimes.at(i) != 0) {
            byTime.emplace(imageTimes.at(i), i);
        }
    }
    QList<Candidate> candidates;
    if (byTime.empty()) {
        for (int i = 0; i < n; ++i) {
            result.unmatchedImages.append(i);
        }
        return result;
    }
    // Triggers outside the span of the photos cannot match, so a long flight with few photos skips
    // the search for most of them.
    const qint64 earliest = byTime.cbegin()->first - toleranceSecs;
    const qint64 latest = byTime.crbegin()->first + toleranceSecs;
    for (int j : std::as_const(usable)) {
        const qint64 expected = triggers.at(j).timestamp + offset;
        if (expected < earliest || expected > latest) {
            continue;
        }
        // Both ends are included. With offset 990 and tolerance 2, a trigger at 20 is expected at
        // 1010 and accepts photos from 1008 to 1012.
        for (auto it = byTime.lower_bound(expected - toleranceSecs); it != byTime.end() && it->first <= expected + toleranceSecs; ++it) {
            candidates.append({std::llabs(it->first - expected), j, it->first, it->second});
        }
    }
    // Closest first; then the earlier trigger; for one trigger at equal distance the later
    // capture, and among equal capture seconds the later file name.
    std::sort(candidates.begin(), candidates.end(), [](const Candidate &a, const Candidate &b) {
        if (a.diff != b.diff) {
            return a.diff < b.diff;
        }
        if (a.trigger != b.trigger) {
            return a.trigger < b.trigger;
        }
        if (a.imageTime != b.imageTime) {
            return a.imageTime > b.imageTime;
        }
        return a.image > b.image;
    });
    QSet<int> used;
    QSet<int> paired;
    std::map<int, QPair<int, qint64>> pairByTrigger;
    // Suppose one photo at 1010, triggers expected at 1009 and 1010, and tolerance 2. The exact
    // pair comes first and takes the photo; the trigger expected at 1009 then finds it used and
    // stays unpaired.
    for (const Candidate &candidate : std::as_const(candidates)) {
        if (used.contains(candidate.image) || paired.contains(candidate.trigger)) {
            continue;
        }
        used.insert(candidate.image);
        paired.insert(candidate.trigger);
        pairByTrigger.emplace(candidate.trigger, qMakePair(candidate.image, candidate.diff));
    }
    double residualSum = 0;
    // The map runs in trigger order, so both lists come out parallel and sorted by trigger,
    // whatever the order in which the pairs were accepted. _describePairing and the sorting of the
    // choices rely on this.
    for (const auto &[triggerIndex, pair] : pairByTrigger) {
        result.matchedImages.append(pair.first);
        result.matchedTriggers.append(triggerIndex);
        residualSum += double(pair.second);
        result.maxResidualSecs = std::max(result.maxResidualSecs, double(pair.second));
    }
    if (!result.matchedImages.isEmpty()) {
        result.meanResidualSecs = residualSum / double(result.matchedImages.size());
    }
    // This includes images whose time is 0, as they never became candidates.
    for (int i = 0; i < n; ++i) {
        if (!used.contains(i)) {
            result.unmatchedImages.append(i);
        }
    }
    return result;
}

void GeoTagController::_startCalibrate()
{
    QString error;
    if (!_calibrate(error)) {
        _finishWithError(error);
        return;
    }
    // Checked before the output folder is prepared, so an ambiguous run creates nothing. With a
    // chosen offset the flag is never set, which lets the repeated run pass. A preview stops here
    // as well.
    if (_lastMatch.ambiguous) {
        _finishAmbiguous();
        return;
    }
    _setProgress(80);
    _transitionTo(TaggingImages);
}

void GeoTagController::_finishAmbiguous()
{
    // Writing the most likely of several equal fits would put wrong positions into the photos
    // with nothing to show for it: the operator picks the pairing instead.
    const int tolerance = int(std::trunc(_toleranceSecs));
    // Tolerance and correction are derived exactly as in _calibrate, so each choice shows the
    // pairs that a run with it will use.
    const double correction = std::isfinite(_timeOffsetSecs) ? std::clamp(_timeOffsetSecs, -86400.0, 86400.0) : 0.0;
    struct Offered {
        qint64 offsetSecs = 0;
        MatchResult match;
        bool suggested = false;
    };
    QList<Offered> offered;
    QHash<QPair<QList<int>, QList<int>>, qsizetype> offeredByPairs;
    for (qint64 candidate : std::as_const(_lastMatch.candidateOffsets)) {
        const MatchResult match = matchTriggersToImages(_imageTimes, _triggers, tolerance, qint64(std::llround(correction)), candidate);
        // A choice without pairs cannot be described, and the sorting below reads the first
        // matched trigger of each one.
        if (match.matchedImages.isEmpty()) {
            continue;
        }
        // Within the tolerance two offsets can give the same pairs: each pairing is offered once,
        // at the offset that fits its pairs best.
        const QPair<QList<int>, QList<int>> pairs(match.matchedImages, match.matchedTriggers);
        const auto earlier = offeredByPairs.constFind(pairs);
        if (earlier != offeredByPairs.constEnd()) {
            Offered &kept = offered[*earlier];
            // Only offset and match are replaced; the "suggested" mark stays with the pairing. At
            // equal means the earlier, more likely candidate is kept.
            if (match.meanResidualSecs < kept.match.meanResidualSecs) {
                kept.offsetSecs = candidate;
                kept.match = match;
            }
            continue;
        }
        // The position is stored, not a pointer, since the list may move its elements as it grows.
        // The size before the append is the index of the new entry.
        offeredByPairs.insert(pairs, offered.size());
        // The candidates come most likely first.
        offered.append({candidate, match, offered.isEmpty()});
    }
    // In log order of the trigger the first photo goes with, as the operator reads the log.
    std::stable_sort(offered.begin(), offered.end(),
                     [](const Offered &a, const Offered &b) { return a.match.matchedTriggers.constFirst() < b.match.matchedTriggers.constFirst(); });
    _offsetChoices.clear();
    for (const Offered &choice : std::as_const(offered)) {
        const int image = choice.match.matchedImages.constFirst();
        const int trigger = choice.match.matchedTriggers.constFirst();
        const QString paired = geoTagText("%1 of %2 photos paired").arg(choice.match.matchedImages.size()).arg(_images.size());
        QVariantMap entry;
        // The uncorrected candidate, as chooseOffset expects it. With a correction of 5 and
        // candidate 980 this holds 980 while the text describes 985; the next run adds the 5
        // again.
        entry[QStringLiteral("offsetSecs")] = double(choice.offsetSecs);
        entry[QStringLiteral("text")] = QString(_describePairing(choice.match) + QStringLiteral("; ") + paired);
        entry[QStringLiteral("label")] = geoTagText("%1 with trigger %2 at %3 after boot")
                                             .arg(image >= 0 && image < _images.size() ? _images.at(image).fileName() : QString())
                                             .arg(trigger + 1)
                                             .arg(trigger >= 0 && trigger < _triggers.size() ? bootTimeText(_triggers.at(trigger).timestamp) : QString());
        entry[QStringLiteral("details")] = QString(describeOffset(choice.match.offsetSecs) + QStringLiteral("; ") + paired);
        entry[QStringLiteral("suggested")] = choice.suggested;
        _offsetChoices.append(entry);
    }
    // These images have a partner and only wait for the decision. Unmatched ones keep the Skipped
    // status from _calibrate.
    for (int index : std::as_const(_matchedImages)) {
        _imageModel->setStatus(index, GeoTagImageModel::Pending, geoTagText("Not written: choose the pairing"));
    }
    // The estimate is one of the choices, and not to be trusted over the others.
    _calibrationSummary.clear();
    // Announces the new choices before the error below ends the run.
    emit taggingCompleteChanged();
    _finishWithError(geoTagText("Nothing was written: the photo times fit the flight log at several clock offsets. "
                                "Choose below which trigger goes with the first photo, then tag with that pairing."));
}

void GeoTagController::chooseOffset(double offsetSecs)
{
    // Not allowed during a run, whose pairing may already rest on another offset. NaN and infinity
    // cannot be rounded to seconds.
    if (inProgress() || !std::isfinite(offsetSecs)) {
        return;
    }
    const qint64 value = qint64(std::llround(offsetSecs));
    // While nothing is chosen the stored value is empty and equals no number, so even an offset of
    // 0 is recorded as a choice.
    if (_chosenOffsetSecs != value) {
        _chosenOffsetSecs = value;
        emit chosenOffsetChanged();
    }
    _setErrorMessage(geoTagText("Clock offset chosen: %1. Start again to tag with it.").arg(describeOffset(value)));
}

void GeoTagController::_forgetPairing()
{
    // The choices and the choice were made for the photos and log of before.
    clearChosenOffset();
    // Signalled only if choices were on show, so an ordinary change of file raises no needless
    // update.
    if (!_offsetChoices.isEmpty()) {
        _offsetChoices.clear();
        emit taggingCompleteChanged();
    }
}

// After this the next run estimates the offset from the data again.
void GeoTagController::clearChosenOffset()
{
    if (_chosenOffsetSecs) {
        _chosenOffsetSecs.reset();
        emit chosenOffsetChanged();
    }
}

bool GeoTagController::_calibrate(QString &error)
{
    _matchedImages.clear();
    _matchedTriggers.clear();
    _skipped = 0;
    if (_triggers.isEmpty() || _imageTimes.isEmpty()) {
        error = geoTagText("Calibration failed: No triggers or images available.");
        return false;
    }
    // Times are whole seconds, so the tolerance is cut to whole seconds as well: 2.9 acts as 2,
    // and anything below 1 asks for equal seconds.
    const int tolerance = int(std::trunc(_toleranceSecs));
    // The operator's correction, within a day either way (the page allows an hour).
    const double correction = std::isfinite(_timeOffsetSecs) ? std::clamp(_timeOffsetSecs, -86400.0, 86400.0) : 0.0;
    const MatchResult match = matchTriggersToImages(_imageTimes, _triggers, tolerance, qint64(std::llround(correction)), _chosenOffsetSecs);
    // Kept for the later stages: _startCalibrate reads the ambiguity from it, _finishAmbiguous the
    // candidates and _finishSuccess the offset and residuals.
    _lastMatch = match;
    _matchedImages = match.matchedImages;
    _matchedTriggers = match.matchedTriggers;
    _skipped = match.skippedTriggers;
    qCDebug(GeoTagControllerLog) << "Calibration complete:" << _matchedImages.size() << "matched," << match.skippedTriggers << "skipped (invalid),"
                                 << match.unmatchedImages.size() << "unmatched; offset" << match.offsetSecs << "s, residuals up to"
                                 << match.maxResidualSecs << "s";
    for (int index : match.unmatchedImages) {
        _imageModel->setStatus(index, GeoTagImageModel::Skipped, geoTagText("No matching trigger"));
    }
    // The skipped count thus adds two kinds: triggers that could not be used and photos without a
    // partner.
    _skipped += int(match.unmatchedImages.size());
    if (_matchedImages.isEmpty()) {
        error = geoTagText("Calibration failed: No matching triggers found for images.");
        return false;
    }
    return true;
}

QString GeoTagController::_outputPathFor(const QFileInfo &image, const QString &outputDirectory) const
{
    // Sub-folders of a recursive scan are mirrored, so equal names in different folders never
    // land on one output file.
    const QString relative = QDir(_imageDirectory).relativeFilePath(image.absoluteFilePath());
    // A path that does not lie below the image folder, or that is on another drive, must not lead
    // out of the output folder, so just the file name is used. Normally "a/1.jpg" below the image
    // folder becomes "a/1.jpg" below the output folder.
    if (relative.isEmpty() || relative.startsWith(QLatin1String("../")) || QDir::isAbsolutePath(relative)) {
        return MOXFileHelper::joinPath(outputDirectory, image.fileName());
    }
    return MOXFileHelper::joinPath(outputDirectory, relative);
}

// Space is checked before the folder is created, so a run refused for lack of space leaves no
// empty folder behind.
bool GeoTagController::_prepareOutputDirectory(const QString &outputDirectory, QString &error)
{
    // Counts only the photos that have a partner, since no others are copied.
    qint64 total = 0;
    const qsizetype pairs = std::min(_matchedImages.size(), _matchedTriggers.size());
    for (qsizetype i = 0; i < pairs; ++i) {
        const int index = _matchedImages.at(i);
        if (index >= 0 && index < _images.size()) {
            total += _images.at(index).size();
        }
    }
    // The copies plus a tenth for the larger EXIF blocks and the save files' temporaries.
    if (!MOXFileHelper::hasSufficientDiskSpace(outputDirectory, total, 1.1)) {
        // The figure in the message uses the same factor as the check: photos of 100 MB in total
        // ask for 110 MB.
        const qint64 need = qint64(double(total) * 1.1);
        error = geoTagText("Geotagging failed. Insufficient disk space. Need approximately %1 MB.").arg(need / 1048576);
        return false;
    }
    if (!MOXFileHelper::ensureDirectoryExists(outputDirectory)) {
        error = geoTagText("Geotagging failed. Couldn't create output directory: %1").arg(outputDirectory);
        return false;
    }
    return true;
}

// Each task carries everything its worker needs, so _tagImage does not read the controller's
// lists. An empty result has two meanings, told apart by whether the error text is set.
QList<GeoTagController::TagTask> GeoTagController::_buildTagTasks(const QString &outputDirectory, bool previewOnly, QString &error)
{
    QList<TagTask> tasks;
    const qsizetype pairs = std::min(_matchedImages.size(), _matchedTriggers.size());
    for (qsizetype i = 0; i < pairs; ++i) {
        const int imageIndex = _matchedImages.at(i);
        const int triggerIndex = _matchedTriggers.at(i);
        // A single bad index drops the whole list, so that the run fails before any file is
        // written.
        if (imageIndex < 0 || imageIndex >= _images.size()) {
            error = geoTagText("Geotagging failed. Requesting image #%1, but only %2 images present.").arg(imageIndex).arg(_images.size());
            return {};
        }
        if (triggerIndex < 0 || triggerIndex >= _triggers.size()) {
            error = geoTagText("Geotagging failed. Requesting trigger #%1, but only %2 triggers present.").arg(triggerIndex).arg(_triggers.size());
            return {};
        }
        const QFileInfo &image = _images.at(imageIndex);
        tasks.append({imageIndex, image, _triggers.at(triggerIndex), _outputPathFor(image, outputDirectory), previewOnly});
    }
    return tasks;
}

void GeoTagController::_startTagImages()
{
    const QString outputDirectory = _outputDirectory();
    QString error;
    // A preview neither needs space nor creates the output folder.
    if (!_previewMode && !_prepareOutputDirectory(outputDirectory, error)) {
        _finishWithError(error);
        return;
    }
    const QList<TagTask> tasks = _buildTagTasks(outputDirectory, _previewMode, error);
    if (tasks.isEmpty()) {
        // No tasks and no error means there was nothing to tag, which counts as a normal end.
        if (error.isEmpty()) {
            _transitionTo(Finished);
        } else {
            _finishWithError(error);
        }
        return;
    }
    for (const TagTask &task : tasks) {
        // Marked before the work is handed over, so this status cannot overwrite a result. The
        // reply comes in _onTagFinished.
        _imageModel->setStatus(task.imageIndex, GeoTagImageModel::Processing, QString());
    }
    _tagWatcher.setFuture(QtConcurrent::mapped(&_pool, tasks, [this](const TagTask &task) { return _tagImage(task); }));
}

// Runs on a pool thread and reports through its result. The original is opened for reading only;
// the tagged bytes go to the task's output path.
GeoTagController::TagResult GeoTagController::_tagImage(const TagTask &task) const
{
    TagResult result;
    result.imageIndex = task.imageIndex;
    result.fileName = task.imageInfo.fileName();
    if (_cancel) {
        result.errorMessage = geoTagText("Tagging cancelled");
        return result;
    }
    // Read again here rather than kept from the capture-time stage: only the images being
    // tagged right now are in memory.
    QFile file(task.imageInfo.absoluteFilePath());
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly)) {
        bytes = file.readAll();
    }
    if (bytes.isEmpty()) {
        result.errorMessage = geoTagText("Geotagging failed. Couldn't open image: %1").arg(result.fileName);
        return result;
    }
    // Placed after the read, so a preview also reveals images that cannot be opened. It does not
    // test whether the tags could be written.
    if (task.previewOnly) {
        result.coordinate = task.trigger.coordinate;
        result.success = true;
        return result;
    }
    // Changes only the bytes in memory, so a failure here leaves nothing on disk.
    if (!ExifParser::write(bytes, task.trigger)) {
        result.errorMessage = geoTagText("Geotagging failed. Couldn't write EXIF to image: %1").arg(result.fileName);
        return result;
    }
    if (!MOXFileHelper::atomicWrite(task.outputPath, bytes)) {
        result.errorMessage = geoTagText("Geotagging failed. Couldn't save image: %1").arg(task.outputPath);
        return result;
    }
    // Set only when the copy has been saved, so a failed image does not appear with a position.
    result.coordinate = task.trigger.coordinate;
    result.success = true;
    return result;
}

void GeoTagController::_onTagFinished()
{
    // As after the capture times, a cancelled future may lack results, so the flag is tested
    // first.
    if (_cancel) {
        _finishWithError(geoTagText("Tagging cancelled"));
        return;
    }
    const QList<TagResult> results = _tagWatcher.future().results();
    // Each result names its own image, because the tasks cover just the matched images and their
    // positions differ from the model's rows.
    for (const TagResult &result : results) {
        if (result.success) {
            _imageModel->setStatus(result.imageIndex, GeoTagImageModel::Tagged, QString());
            _imageModel->setCoordinate(result.imageIndex, result.coordinate);
        } else {
            _imageModel->setStatus(result.imageIndex, GeoTagImageModel::Failed, result.errorMessage);
            ++_failed;
            qCWarning(GeoTagControllerLog) << "Failed to tag image:" << result.fileName << "-" << result.errorMessage;
        }
    }
    // If only some images failed, the run still counts as complete, and _finishSuccess reports how
    // many.
    if (_failed > 0 && _failed == results.size()) {
        _finishWithError(geoTagText("All images failed to tag"));
        return;
    }
    _transitionTo(Finished);
}

void GeoTagController::_finishSuccess()
{
    // Set before the signals below, so a listener that looks at the controller finds the run over
    // and can start another.
    _stage = Idle;
    // Pairs minus failures: 10 pairs with 2 failures give 8. In a preview this counts the photos
    // that were read, though nothing was written.
    _taggedCount = int(std::min(_matchedImages.size(), _matchedTriggers.size())) - _failed;
    _skippedCount = _skipped;
    _failedCount = _failed;
    _offsetUsedSecs = double(_lastMatch.offsetSecs);
    _maxResidualSecs = _lastMatch.maxResidualSecs;
    // The residuals let the operator judge the pairing: differences of 0, 1 and 2 s show as up to
    // 2.0 s with a mean of 1.00 s.
    _calibrationSummary = _describePairing(_lastMatch) + QStringLiteral("; ")
                          + geoTagText("pairs differ by up to %1 s (mean %2 s)")
                                .arg(_lastMatch.maxResidualSecs, 0, 'f', 1)
                                .arg(_lastMatch.meanResidualSecs, 0, 'f', 2);
    _setProgress(100);
    qCDebug(GeoTagControllerLog) << "Total processing time:" << _runTimer.elapsed();
    emit taggingCompleteChanged();
    emit inProgressChanged();
    // Set last, so the message about failed images is added to a finished run with its counts
    // already published.
    if (_failed > 0) {
        _setErrorMessage(geoTagText("%1 image(s) failed to tag").arg(_failed));
    }
}

// The published counts stay at the zeros set by startTagging, and the progress stays where the run
// stopped. After a cancel this can run twice, from cancelTagging and from a finished slot; the
// equal text then raises no second message signal.
void GeoTagController::_finishWithError(const QString &message)
{
    _stage = Idle;
    _setErrorMessage(message);
    emit inProgressChanged();
}
