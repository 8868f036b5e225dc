#pragma once

// A read-only sequential QIODevice over the decoded bytes of a libarchive read handle, so that
// code reading a QIODevice can read compressed data as if it were plain.

#include <QtCore/QByteArray>
#include <QtCore/QIODevice>
#include <QtCore/QString>

#include "MOXLoggingCategory.h"

struct archive;

MOX_DECLARE_LOGGING_CATEGORY(MOXArchiveDeviceBaseLog)

class MOXArchiveDeviceBase : public QIODevice
{
    Q_OBJECT

public:
    ~MOXArchiveDeviceBase() override;

    bool isSequential() const override { return true; }
    void close() override;
    qint64 bytesAvailable() const override;

    // True once decoding failed: the bytes delivered so far are not the whole stream.
    bool hasDecodeError() const { return _decodeError; }
    QString formatName() const { return _formatName; }
    QString filterName() const { return _filterName; }

protected:
    explicit MOXArchiveDeviceBase(const QString &sourcePath, QObject *parent = nullptr);

    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 maxSize) override;

    virtual bool initArchive() = 0;
    virtual bool openStream() = 0;
    virtual bool isReadyToRead() const = 0;
    virtual void resetState();

    // Opens the source path as the owned source device (a file, or a buffer over a resource).
    bool openSource();
    void setDeviceError(const QString &text);

    QString _sourcePath;
    QIODevice *_sourceDevice = nullptr;
    QIODevice *_ownedSource = nullptr;
    bool _ownsSource = true;
    struct archive *_archive = nullptr;
    QByteArray _resourceData;
    QByteArray _buffer;
    bool _endReached = false;
    bool _decodeError = false;
    QString _formatName;
    QString _filterName;

private:
    bool _fillBuffer();
    void _freeArchive();
};
