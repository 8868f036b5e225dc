/*
 * Works out which compression or archive format a path or block of bytes has, and maps formats to
 * names, suffixes and output paths. detectFormat asks the file name first and reads the content
 * only when the name gives nothing. Content detection combines byte signatures with Qt's MIME
 * database, in a different order for files and for raw data. Auto is the shared "not recognised"
 * result, so each stage tests for it before trying the next. The two rule tables are scanned from
 * the top and the first match wins.
 */
#include "MOXCompression.h"
#include "MOXFileHelper.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMimeDatabase>
#include <QtCore/QMimeType>

namespace MOXCompressionFormatDetail {

// Must reach past the TAR magic at offset 257, or a TAR could not be recognised from a header read
// by readHeader.
constexpr qsizetype kHeaderBytes = 512;
// Equals the longest signatures tested below, 7-Zip and XZ with six bytes. Shorter data is
// answered with Auto even where a two-byte GZIP signature would fit.
constexpr qsizetype kMinimumSignatureBytes = 6;
constexpr qsizetype kTarMagicOffset = 257;
// 257 + 6: the five letters compared at offset 257 plus the one byte that follows them in the
// header.
constexpr qsizetype kTarMinimumBytes = 263;

struct SuffixRule
{
    // Lower case with the leading dot, because the path is lowered before the comparison and the
    // dot keeps "foogz" from matching ".gz".
    const char *suffix;
    MOXCompression::Format format;
};

// Double suffixes come first, so "x.tar.gz" is a TAR.GZ and not a GZIP.
constexpr SuffixRule kSuffixRules[] = {
    {".tar.gz", MOXCompression::TarGz},   {".tgz", MOXCompression::TarGz},
    {".tar.xz", MOXCompression::TarXz},   {".txz", MOXCompression::TarXz},
    {".tar.zst", MOXCompression::TarZstd}, {".tar.zstd", MOXCompression::TarZstd},
    {".tar.bz2", MOXCompression::TarBz2}, {".tbz2", MOXCompression::TarBz2}, {".tbz", MOXCompression::TarBz2},
    {".tar.lz4", MOXCompression::TarLz4},
    {".zip", MOXCompression::Zip},
    {".7z", MOXCompression::SevenZip},
    {".gz", MOXCompression::Gzip},        {".gzip", MOXCompression::Gzip},
    {".xz", MOXCompression::Xz},          {".lzma", MOXCompression::Xz},
    {".zst", MOXCompression::Zstd},       {".zstd", MOXCompression::Zstd},
    {".bz2", MOXCompression::Bzip2},      {".bzip2", MOXCompression::Bzip2},
    {".lz4", MOXCompression::Lz4},
    {".tar", MOXCompression::Tar},
};

struct MimeRule
{
    const char *mimeType;
    MOXCompression::Format format;
};

// Names are compared exactly, so aliases of one format need a row each, as for zip, gzip, zstd and
// bzip2.
constexpr MimeRule kMimeRules[] = {
    {"application/zip", MOXCompression::Zip},
    {"application/x-zip-compressed", MOXCompression::Zip},
    {"application/x-7z-compressed", MOXCompression::SevenZip},
    {"application/x-tar", MOXCompression::Tar},
    {"application/gzip", MOXCompression::Gzip},
    {"application/x-gzip", MOXCompression::Gzip},
    {"application/x-xz", MOXCompression::Xz},
    {"application/zstd", MOXCompression::Zstd},
    {"application/x-zstd", MOXCompression::Zstd},
    {"application/x-bzip2", MOXCompression::Bzip2},
    {"application/bzip2", MOXCompression::Bzip2},
    {"application/x-lz4", MOXCompression::Lz4},
    {"application/x-compressed-tar", MOXCompression::TarGz},
    {"application/x-xz-compressed-tar", MOXCompression::TarXz},
    {"application/x-zstd-compressed-tar", MOXCompression::TarZstd},
    {"application/x-bzip2-compressed-tar", MOXCompression::TarBz2},
    {"application/x-bzip-compressed-tar", MOXCompression::TarBz2},
    {"application/x-lz4-compressed-tar", MOXCompression::TarLz4},
};

bool startsWithBytes(const QByteArray &data, std::initializer_list<unsigned char> bytes)
{
    // Data shorter than the pattern is a mismatch; this also keeps data.at() within its bounds in
    // the loop.
    if (data.size() < static_cast<qsizetype>(bytes.size())) {
        return false;
    }
    qsizetype i = 0;
    for (unsigned char b : bytes) {
        // The cast matters where char is signed: 0x8B would otherwise be read as -117 and never
        // equal the unsigned pattern byte.
        if (static_cast<unsigned char>(data.at(i++)) != b) {
            return false;
        }
    }
    return true;
}

// Sees only the outermost layer: a TAR packed with gzip starts with 1F 8B and is reported as Gzip,
// not TarGz.
MOXCompression::Format formatFromSignature(const QByteArray &data)
{
    // "PK" alone is too weak, so the third byte must also fit a ZIP record: 03 for a local file
    // header, 05 for the end record that opens an empty archive, 07 for a split archive.
    if (data.size() >= 3 && data.at(0) == 'P' && data.at(1) == 'K'
        && (data.at(2) == 0x03 || data.at(2) == 0x05 || data.at(2) == 0x07)) {
        return MOXCompression::Zip;
    }
    if (startsWithBytes(data, {0x37, 0x7A, 0xBC, 0xAF, 0x27, 0x1C})) {
        return MOXCompression::SevenZip;
    }
    if (startsWithBytes(data, {0x1F, 0x8B})) {
        return MOXCompression::Gzip;
    }
    if (startsWithBytes(data, {0xFD, 0x37, 0x7A, 0x58, 0x5A, 0x00})) {
        return MOXCompression::Xz;
    }
    if (startsWithBytes(data, {0x28, 0xB5, 0x2F, 0xFD})) {
        return MOXCompression::Zstd;
    }
    if (startsWithBytes(data, {0x42, 0x5A, 0x68})) {
        return MOXCompression::Bzip2;
    }
    if (startsWithBytes(data, {0x04, 0x22, 0x4D, 0x18})) {
        return MOXCompression::Lz4;
    }
    // TAR has no signature at its start; the magic sits inside the first header block. Old TAR
    // files without "ustar" fall through to Auto here.
    if (data.size() >= kTarMinimumBytes && data.mid(kTarMagicOffset, 5) == "ustar") {
        return MOXCompression::Tar;
    }
    return MOXCompression::Auto;
}

// A file that can't be opened gives an empty array, which detectFormatFromData turns into Auto
// because it is under six bytes. Callers therefore can't tell an unreadable file from an unknown
// one.
QByteArray readHeader(const QString &filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        return QByteArray();
    }
    return file.read(kHeaderBytes);
}

} // namespace MOXCompressionFormatDetail

namespace MOXCompression {

QString formatName(Format format)
{
    switch (format) {
    case Auto: return QStringLiteral("Auto");
    case Zip: return QStringLiteral("ZIP");
    case SevenZip: return QStringLiteral("7-Zip");
    case Gzip: return QStringLiteral("GZIP");
    case Xz: return QStringLiteral("XZ/LZMA");
    case Zstd: return QStringLiteral("Zstandard");
    case Bzip2: return QStringLiteral("BZip2");
    case Lz4: return QStringLiteral("LZ4");
    case Tar: return QStringLiteral("TAR");
    case TarGz: return QStringLiteral("TAR.GZ");
    case TarXz: return QStringLiteral("TAR.XZ");
    case TarZstd: return QStringLiteral("TAR.ZSTD");
    case TarBz2: return QStringLiteral("TAR.BZ2");
    case TarLz4: return QStringLiteral("TAR.LZ4");
    }
    // Reached only by a value outside the listed cases, for instance an integer cast to Format.
    return QString();
}

// Gives one preferred suffix per format, although kSuffixRules accepts several: Zstd gives ".zst"
// while ".zstd" is recognised too. strippedOutputPath depends on this difference.
QString formatExtension(Format format)
{
    switch (format) {
    case Auto: return QString();
    case Zip: return QStringLiteral(".zip");
    case SevenZip: return QStringLiteral(".7z");
    case Gzip: return QStringLiteral(".gz");
    case Xz: return QStringLiteral(".xz");
    case Zstd: return QStringLiteral(".zst");
    case Bzip2: return QStringLiteral(".bz2");
    case Lz4: return QStringLiteral(".lz4");
    case Tar: return QStringLiteral(".tar");
    case TarGz: return QStringLiteral(".tar.gz");
    case TarXz: return QStringLiteral(".tar.xz");
    case TarZstd: return QStringLiteral(".tar.zst");
    case TarBz2: return QStringLiteral(".tar.bz2");
    case TarLz4: return QStringLiteral(".tar.lz4");
    }
    return QString();
}

bool isArchiveFormat(Format format)
{
    // The range test needs Tar to TarLz4 to stay consecutive in the enum; a format inserted
    // between them would count as an archive.
    return format == Zip || format == SevenZip || (format >= Tar && format <= TarLz4);
}

// True for single-stream formats, which hold one file and no names. TarGz and its relatives are
// not included, and Gzip to Lz4 must stay consecutive in the enum.
bool isCompressionFormat(Format format)
{
    return format >= Gzip && format <= Lz4;
}

Format formatFromMimeType(const QString &mimeType)
{
    for (const auto &rule : MOXCompressionFormatDetail::kMimeRules) {
        if (mimeType == QLatin1String(rule.mimeType)) {
            return rule.format;
        }
    }
    return Auto;
}

Format detectFormatFromExtension(const QString &filePath)
{
    // Lowering once lets "Backup.TAR.GZ" match ".tar.gz". Only the text is examined, so the file
    // need not exist.
    const QString lower = filePath.toLower();
    for (const auto &rule : MOXCompressionFormatDetail::kSuffixRules) {
        if (lower.endsWith(QLatin1String(rule.suffix))) {
            return rule.format;
        }
    }
    return Auto;
}

Format detectFormatFromData(const QByteArray &data)
{
    if (data.size() < MOXCompressionFormatDetail::kMinimumSignatureBytes) {
        return Auto;
    }
    // The signature is cheap and specific, so the MIME database is consulted only when it finds
    // nothing.
    const Format bySignature = MOXCompressionFormatDetail::formatFromSignature(data);
    if (bySignature != Auto) {
        return bySignature;
    }
    const QMimeDatabase mimeDatabase;
    const QMimeType mime = mimeDatabase.mimeTypeForData(data);
    // application/octet-stream is Qt's answer for unknown content, so it carries no information.
    if (mime.isValid() && mime.name() != QLatin1String("application/octet-stream")) {
        const Format byMime = formatFromMimeType(mime.name());
        if (byMime != Auto) {
            qCDebug(MOXCompressionLog) << "MIME fallback detection:" << mime.name() << "->" << formatName(byMime);
            return byMime;
        }
    }
    return Auto;
}

Format detectFormatFromFile(const QString &filePath)
{
    if (MOXFileHelper::isQtResource(filePath)) {
        // Resources are judged by their first bytes through the resolved path, without the
        // file-based MIME lookup used below.
        return detectFormatFromData(MOXCompressionFormatDetail::readHeader(MOXFileHelper::resolveLocalPath(filePath)));
    }
    const QMimeDatabase mimeDatabase;
    // For files the MIME lookup comes first because it can weigh the name as well as the content,
    // and so can tell a compressed TAR from a plain compressed file. The signature is the
    // fallback.
    const QMimeType mime = mimeDatabase.mimeTypeForFile(filePath);
    if (mime.isValid() && mime.name() != QLatin1String("application/octet-stream")) {
        const Format byMime = formatFromMimeType(mime.name());
        if (byMime != Auto) {
            qCDebug(MOXCompressionLog) << "MIME detection:" << mime.name() << "->" << formatName(byMime);
            return byMime;
        }
    }
    return detectFormatFromData(MOXCompressionFormatDetail::readHeader(filePath));
}

Format detectFormat(const QString &filePath)
{
    // A known suffix settles the matter without touching the disk, so a path to a file yet to be
    // written also gets a format.
    const Format byName = detectFormatFromExtension(filePath);
    if (byName != Auto) {
        return byName;
    }
    // Directories and missing paths stop here, before anything tries to read them. Resource paths
    // skip this test and go straight to the content check.
    if (!MOXFileHelper::isQtResource(filePath) && !QFileInfo(filePath).isFile()) {
        return Auto;
    }
    const Format byContent = detectFormatFromFile(filePath);
    if (byContent != Auto) {
        qCDebug(MOXCompressionLog) << "Format detected from content:" << formatName(byContent) << "for" << filePath;
    }
    return byContent;
}

QString strippedOutputPath(const QString &inputPath)
{
    const Format format = detectFormat(inputPath);
    // Archives and unknown files have no single decompressed name, so "a.tar.gz" comes back
    // unchanged.
    if (!isCompressionFormat(format)) {
        return inputPath;
    }
    const QString extension = formatExtension(format);
    // "log.txt.gz" is 10 characters and ".gz" is 3, so the first 7 remain: "log.txt".
    if (inputPath.endsWith(extension, Qt::CaseInsensitive)) {
        return inputPath.left(inputPath.size() - extension.size());
    }
    // Taken when the name lacks the preferred suffix: a gzip file called "data" becomes
    // "data.decompressed", and "a.zstd" becomes "a.zstd.decompressed". The output thus never
    // equals the input for these formats.
    return inputPath + QLatin1String(".decompressed");
}

} // namespace MOXCompression
