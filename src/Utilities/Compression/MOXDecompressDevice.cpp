/*
 * Opens a compressed source through libarchive and exposes its content as one stream. open() runs
 * in fixed steps: open the source, build and connect the reader in initArchive, read the single
 * header in openStream, then mark the QIODevice open. A failing step frees the reader and leaves
 * the device closed with an error text. Reading itself is left to the base class, gated by
 * isReadyToRead.
 */
#include "MOXDecompressDevice.h"
#include "MOXlibarchive.h"

MOX_LOGGING_CATEGORY(MOXDecompressDeviceLog, "Utilities.MOXDecompressDevice")

MOXDecompressDevice::MOXDecompressDevice(const QString &sourcePath)
    : MOXArchiveDeviceBase(sourcePath, nullptr)
{
}

MOXDecompressDevice::~MOXDecompressDevice()
{
    // Closed here because virtual calls made later, from the base destructor, would no longer
    // reach this class's overrides.
    if (isOpen()) {
        close();
    }
}

bool MOXDecompressDevice::open(OpenMode mode)
{
    // An exact comparison: ReadOnly combined with Text is refused too, since newline translation
    // would alter binary data.
    if (mode != QIODevice::ReadOnly) {
        setDeviceError(QStringLiteral("MOXDecompressDevice only supports ReadOnly mode"));
        return false;
    }
    // With an empty path no source is opened here, and initArchive checks whether a usable source
    // device is present.
    if (!_sourcePath.isEmpty() && !openSource()) {
        return false;
    }
    if (!initArchive() || !openStream()) {
        return false;
    }
    // Comes last, so isOpen() turns true only once the first data can be read.
    return QIODevice::open(QIODevice::ReadOnly);
}

bool MOXDecompressDevice::initArchive()
{
    _archive = archive_read_new();
    if (!_archive) {
        setDeviceError(QStringLiteral("Failed to create archive reader"));
        return false;
    }
    archive_read_support_filter_gzip(_archive);
    archive_read_support_filter_bzip2(_archive);
    archive_read_support_filter_xz(_archive);
    archive_read_support_filter_lzma(_archive);
    archive_read_support_filter_zstd(_archive);
    archive_read_support_filter_lz4(_archive);
    archive_read_support_filter_lzip(_archive);
    archive_read_support_filter_compress(_archive);
    // The raw format presents the whole decompressed stream as one entry with no inner structure,
    // which is why openStream reads just one header.
    archive_read_support_format_raw(_archive);

    if (!_sourceDevice || !_sourceDevice->isOpen() || !_sourceDevice->isReadable()) {
        setDeviceError(QStringLiteral("Source device is not ready"));
        archive_read_free(_archive);
        _archive = nullptr;
        return false;
    }
    // Seeking is offered only on random-access sources; a sequential one has to be read forward.
    if (!_sourceDevice->isSequential()) {
        archive_read_set_seek_callback(_archive, MOXlibarchive::deviceSeekCallback);
    }
    archive_read_set_read_callback(_archive, MOXlibarchive::deviceReadCallback);
    archive_read_set_skip_callback(_archive, MOXlibarchive::deviceSkipCallback);
    // Does nothing on purpose: freeing the reader must not close the source device.
    archive_read_set_close_callback(_archive, [](struct archive *, void *) { return ARCHIVE_OK; });
    // The callbacks work on this pointer, so the source device has to stay alive as long as the
    // reader.
    archive_read_set_callback_data(_archive, _sourceDevice);
    if (archive_read_open1(_archive) != ARCHIVE_OK) {
        // The text belongs to the reader, so it is copied into a QString before the reader is
        // freed.
        const char *text = archive_error_string(_archive);
        setDeviceError(text ? QString::fromUtf8(text) : QStringLiteral("Failed to open archive"));
        archive_read_free(_archive);
        _archive = nullptr;
        return false;
    }
    return true;
}

bool MOXDecompressDevice::openStream()
{
    struct archive_entry *entry = nullptr;
    if (archive_read_next_header(_archive, &entry) != ARCHIVE_OK) {
        const char *text = archive_error_string(_archive);
        setDeviceError(text ? QString::fromUtf8(text) : QStringLiteral("Failed to read stream header"));
        archive_read_free(_archive);
        _archive = nullptr;
        return false;
    }
    _headerReady = true;
    const char *format = archive_format_name(_archive);
    _formatName = format ? QString::fromUtf8(format) : QString();
    // libarchive counts the plain input as a filter too, so a count of 1 means no compression and
    // "none" is reported.
    const char *filter = archive_filter_count(_archive) > 1 ? archive_filter_name(_archive, 0) : nullptr;
    _filterName = filter ? QString::fromUtf8(filter) : QStringLiteral("none");
    qCDebug(MOXDecompressDeviceLog) << "Opened compressed stream, format:" << _formatName << "filter:" << _filterName;
    return true;
}

bool MOXDecompressDevice::isReadyToRead() const
{
    // Both are needed: the header must have been read, and the reader must not have been freed
    // since.
    return _headerReady && _archive;
}

void MOXDecompressDevice::resetState()
{
    MOXArchiveDeviceBase::resetState();
    _headerReady = false;
}
