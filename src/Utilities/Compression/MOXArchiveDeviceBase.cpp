/*
 * Turns the pull interface of a libarchive read handle into QIODevice reads. openSource() supplies
 * the raw bytes and a subclass sets up _archive; readData() then lets _fillBuffer() append decoded
 * blocks to _buffer and serves the caller from its front. End of data and decode failure are
 * separate flags, which tell a complete stream from a broken one until resetState() clears them.
 */
#include "MOXArchiveDeviceBase.h"
#include "MOXFileHelper.h"
#include "MOXlibarchive.h"

#include <QtCore/QBuffer>
#include <QtCore/QFile>

MOX_LOGGING_CATEGORY(MOXArchiveDeviceBaseLog, "Utilities.MOXArchiveDeviceBase")

MOXArchiveDeviceBase::MOXArchiveDeviceBase(const QString &sourcePath, QObject *parent)
    : QIODevice(parent)
    , _sourcePath(sourcePath)
{
}

MOXArchiveDeviceBase::~MOXArchiveDeviceBase()
{
    // The handle goes before the source, because freeing it can still call back into the stream it
    // reads from.
    _freeArchive();
    delete _ownedSource;
}

void MOXArchiveDeviceBase::_freeArchive()
{
    if (_archive) {
        archive_read_free(_archive);
        _archive = nullptr;
    }
}

void MOXArchiveDeviceBase::close()
{
    _freeArchive();
    // This also clears the decode error, so hasDecodeError() has to be asked before closing.
    resetState();
    if (_ownsSource) {
        delete _ownedSource;
        _ownedSource = nullptr;
        _sourceDevice = nullptr;
    }
    QIODevice::close();
}

void MOXArchiveDeviceBase::resetState()
{
    _buffer.clear();
    _endReached = false;
    _decodeError = false;
    _formatName.clear();
    _filterName.clear();
}

qint64 MOXArchiveDeviceBase::bytesAvailable() const
{
    // Adds the decoded bytes waiting here to those QIODevice holds itself; data not yet decoded is
    // not counted.
    return _buffer.size() + QIODevice::bytesAvailable();
}

void MOXArchiveDeviceBase::setDeviceError(const QString &text)
{
    setErrorString(text);
}

bool MOXArchiveDeviceBase::openSource()
{
    delete _ownedSource;
    _ownedSource = nullptr;
    _sourceDevice = nullptr;

    if (MOXFileHelper::isQtResource(_sourcePath)) {
        QFile resource(MOXFileHelper::resolveLocalPath(_sourcePath));
        if (!resource.open(QIODevice::ReadOnly)) {
            setDeviceError(QStringLiteral("Failed to open resource: ") + _sourcePath);
            return false;
        }
        // Kept in a member because QBuffer works on this very array, which must outlive the
        // buffer.
        _resourceData = resource.readAll();
        resource.close();
        auto *buffer = new QBuffer(&_resourceData);
        if (!buffer->open(QIODevice::ReadOnly)) {
            delete buffer;
            setDeviceError(QStringLiteral("Failed to open buffer for resource"));
            return false;
        }
        _ownedSource = buffer;
    } else {
        auto *file = new QFile(_sourcePath);
        if (!file->open(QIODevice::ReadOnly)) {
            delete file;
            setDeviceError(QStringLiteral("Failed to open file: ") + _sourcePath);
            return false;
        }
        _ownedSource = file;
    }
    _sourceDevice = _ownedSource;
    return true;
}

bool MOXArchiveDeviceBase::_fillBuffer()
{
    if (_endReached || !_archive) {
        return false;
    }
    const qsizetype oldSize = _buffer.size();
    _buffer.resize(oldSize + MOXlibarchive::kDataBlockSize);
    // Decodes behind the unread bytes, then trims to what arrived: 100 bytes buffered and 40
    // decoded leave 140. Zero means the end of the entry's data, a negative count a failure.
    const la_ssize_t count = archive_read_data(_archive, _buffer.data() + oldSize, MOXlibarchive::kDataBlockSize);
    if (count > 0) {
        _buffer.resize(oldSize + count);
        return true;
    }
    _buffer.resize(oldSize);
    if (count == 0) {
        _endReached = true;
        return false;
    }
    const char *text = archive_error_string(_archive);
    setDeviceError(text ? QString::fromUtf8(text) : QStringLiteral("Read error"));
    _decodeError = true;
    qCWarning(MOXArchiveDeviceBaseLog) << "Read error:" << errorString();
    return false;
}

qint64 MOXArchiveDeviceBase::readData(char *data, qint64 maxSize)
{
    if (!isReadyToRead()) {
        return -1;
    }
    if (_endReached && _buffer.isEmpty()) {
        return 0;
    }
    // One read may need several blocks. Bytes decoded before a failure are still delivered; a
    // later call that finds the buffer empty returns -1.
    while (_buffer.size() < maxSize && !_endReached && !_decodeError) {
        if (!_fillBuffer()) {
            break;
        }
    }
    if (_buffer.isEmpty()) {
        return _endReached ? 0 : -1;
    }
    const qint64 count = qMin<qint64>(_buffer.size(), maxSize);
    memcpy(data, _buffer.constData(), static_cast<size_t>(count));
    _buffer.remove(0, count);
    return count;
}

qint64 MOXArchiveDeviceBase::writeData(const char *, qint64)
{
    return -1;
}
