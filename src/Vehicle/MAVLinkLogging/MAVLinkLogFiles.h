/*
 * Carries the state of a log between the manager, the stream processor and QML. QML can write the
 * selected flag, while the other properties are read-only there and change through the C++
 * setters. The manager uses the flags to decide what may be uploaded or deleted.
 */
#pragma once

// One streamed log file as a QML list entry: its name, size and upload state.

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

class MAVLinkLogManager;

class MAVLinkLogFiles : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(quint32 size READ size NOTIFY sizeChanged)
    Q_PROPERTY(bool selected READ selected WRITE setSelected NOTIFY selectedChanged)
    Q_PROPERTY(bool uploading READ uploading NOTIFY uploadingChanged)
    Q_PROPERTY(qreal progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(bool writing READ writing NOTIFY writingChanged)
    Q_PROPERTY(bool uploaded READ uploaded NOTIFY uploadedChanged)

public:
    /// filePath: the file; newFile: a file being created (size 0) rather than one found on disk.
    MAVLinkLogFiles(MAVLinkLogManager *manager, const QString &filePath, bool newFile = false);

    QString name() const { return _name; }
    quint32 size() const { return _size; }
    bool selected() const { return _selected; }
    bool uploading() const { return _uploading; }
    qreal progress() const { return _progress; }
    bool writing() const { return _writing; }
    bool uploaded() const { return _uploaded; }

    void setSize(quint32 size);
    void setSelected(bool selected);
    void setUploading(bool uploading);
    void setProgress(qreal progress);
    void setWriting(bool writing);
    void setUploaded(bool uploaded);

signals:
    void progressChanged();
    void selectedChanged();
    void sizeChanged();
    void uploadedChanged();
    void uploadingChanged();
    void writingChanged();

private:
    // Base name without folder or extension; the paths of the log and of its upload marker are
    // both built from it, so it identifies the file.
    QString _name;
    quint32 _size = 0;
    bool _selected = false;
    bool _uploading = false;
    // Fraction of the upload sent so far, from 0 to 1.
    qreal _progress = 0;
    // While true, the manager neither uploads nor deletes the entry.
    bool _writing = false;
    bool _uploaded = false;
};
