/*
 * Builds a log entry from a file path and reports changes to it. A setter compares first, so
 * storing the value already held emits no signal.
 */
#include "MAVLinkLogFiles.h"

#include "MAVLinkLogManager.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

MAVLinkLogFiles::MAVLinkLogFiles(MAVLinkLogManager *manager, const QString &filePath, bool newFile)
    : QObject(manager)
{
    const QFileInfo info(filePath);
    // Drops the folder and the last extension: "007-a.b.ulg" becomes "007-a.b". The manager adds
    // its extension back to find the file.
    _name = info.completeBaseName();
    // A log found on disk gets its upload state from a marker file beside it, so that state
    // survives a restart.
    if (!newFile) {
        _size = static_cast<quint32>(info.size());
        _uploaded = QFileInfo::exists(info.dir().filePath(_name + MAVLinkLogManager::uploadedMarkerExtension()));
    }
    if (manager) {
        (void) connect(this, &MAVLinkLogFiles::selectedChanged, manager, &MAVLinkLogManager::selectedCountChanged);
    }
}

void MAVLinkLogFiles::setSize(quint32 size)
{
    if (size != _size) {
        _size = size;
        emit sizeChanged();
    }
}

void MAVLinkLogFiles::setSelected(bool selected)
{
    if (selected != _selected) {
        _selected = selected;
        emit selectedChanged();
    }
}

void MAVLinkLogFiles::setUploading(bool uploading)
{
    if (uploading != _uploading) {
        _uploading = uploading;
        emit uploadingChanged();
    }
}

void MAVLinkLogFiles::setProgress(qreal progress)
{
    if (progress != _progress) {
        _progress = progress;
        emit progressChanged();
    }
}

void MAVLinkLogFiles::setWriting(bool writing)
{
    if (writing != _writing) {
        _writing = writing;
        emit writingChanged();
    }
}

void MAVLinkLogFiles::setUploaded(bool uploaded)
{
    if (uploaded != _uploaded) {
        _uploaded = uploaded;
        emit uploadedChanged();
    }
}
