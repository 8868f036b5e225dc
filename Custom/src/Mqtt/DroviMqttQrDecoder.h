#pragma once

#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtCore/QVariantMap>

#include <atomic>
#include <memory>

#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(DroviMqttQrDecoderLog)

/// Reads the one QR code of a local image file as UTF-8 text, or says exactly why it could not.
/// Safe to run on any thread: it reads only its arguments and the file.
class DroviMqttQrDecoder
{
public:
    enum Status {
        Decoded = 0,
        Cancelled = 1,
        NotLocalFile = 2,
        ReadFailed = 3,
        FileTooLarge = 4,
        UnsupportedFormat = 5,
        ImageTooLarge = 6,
        ImageDamaged = 7,
        NoCode = 8,
        SeveralCodes = 9,
        CodeDamaged = 10,
        NotUtf8Text = 11,
        ProcessingFailed = 12,
    };

    struct Result
    {
        int status = ProcessingFailed;
        QString text;
        /// "format", "width", "height" and "sha256" when decoded; empty otherwise.
        QVariantMap image;
    };

    using CancelFlag = std::shared_ptr<std::atomic_bool>;

    static constexpr qint64 kMaximumFileBytes = 16 * 1024 * 1024;
    static constexpr int kMaximumSide = 8192;
    static constexpr qint64 kMaximumPixels = 16 * 1024 * 1024;

    /// Never throws; `cancelled` may be set from another thread at any time.
    static Result decode(const QUrl &file, const CancelFlag &cancelled);

    /// The local path of `file` when it is a local file URL without query or fragment naming a
    /// regular file (links followed); empty otherwise.
    static QString localRegularFile(const QUrl &file);
};
