#pragma once

// Presents the decompressed stream of a compressed file or Qt resource (gzip, xz, zstd, bzip2,
// lz4; a plain file reads unchanged) as a read-only sequential device.

#include "MOXArchiveDeviceBase.h"

MOX_DECLARE_LOGGING_CATEGORY(MOXDecompressDeviceLog)

class MOXDecompressDevice : public MOXArchiveDeviceBase
{
    Q_OBJECT

public:
    explicit MOXDecompressDevice(const QString &sourcePath);
    ~MOXDecompressDevice() override;

    // Only QIODevice::ReadOnly (exactly) is accepted.
    bool open(OpenMode mode) override;

protected:
    bool initArchive() override;
    bool openStream() override;
    bool isReadyToRead() const override;
    void resetState() override;

private:
    bool _headerReady = false;
};
