/*
 * Runs in two halves around an asynchronous download. The first picks the locale, finds its
 * address in the summary and starts the download; the second, called when the download ends,
 * unpacks the TS file if needed, writes the translated copy and emits the result. The name of the
 * JSON file and the connection are kept in members between the halves, so only one translation may
 * be under way at a time. Reading the TS data and walking the JSON are passed on to
 * ComponentMetadataTranslator.
 */
#include "ComponentInformationTranslation.h"

#include "ComponentMetadataTranslator.h"

#include "JsonParsing.h"
#include "MOXCachedFileDownload.h"
#include "MOXCompression.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QLocale>
#include <QtCore/QXmlStreamReader>

MOX_LOGGING_CATEGORY(ComponentInformationTranslationLog, "ComponentInformation.ComponentInformationTranslation")


ComponentInformationTranslation::ComponentInformationTranslation(QObject *parent, MOXCachedFileDownload *cachedFileDownload,
                                                                 const QString &workDirectory)
    : QObject(parent)
    , _cachedFileDownload(cachedFileDownload)
    , _workDirectory(workDirectory)
{
}

// The return value tells the caller whether to wait: after false no downloadComplete follows, so
// the caller has to carry on with the untranslated file itself.
bool ComponentInformationTranslation::downloadAndTranslate(const QString &summaryJsonFile, const QString &toTranslateJsonFile, const QString &label)
{
    const QString locale = _localeName.isEmpty() ? QLocale::system().name() : _localeName;
    // The prefix test covers all English variants, such as en_US and en_GB, before a file is read
    // or a download started.
    if (locale.startsWith(QStringLiteral("en"))) {
        qCDebug(ComponentInformationTranslationLog) << "Skipping translation for English locale" << locale << "for" << label;
        return false;
    }
    // Stored for onDownloadCompleted, whose signal carries only the downloaded file.
    _toTranslateJsonFile = toTranslateJsonFile;
    const QString url = getUrlFromSummaryJson(summaryJsonFile, locale, label);
    if (url.isEmpty()) {
        return false;
    }
    // Connected for this one download, because the downloader is shared and its signal also
    // reports the downloads of others. Connecting before the start ensures that an early finish is
    // not lost.
    _downloadConnection = connect(_cachedFileDownload, &MOXCachedFileDownload::finished, this, &ComponentInformationTranslation::onDownloadCompleted);
    if (!_cachedFileDownload->download(url, 259200)) {
        qCWarning(ComponentInformationTranslationLog) << "Metadata translation download failed";
        (void) disconnect(_downloadConnection);
        return false;
    }
    return true;
}

// Expects an object keyed by locale whose entries have a "url" string. An empty result covers an
// unreadable file, a missing locale and a missing address alike; the log tells them apart.
QString ComponentInformationTranslation::getUrlFromSummaryJson(const QString &summaryJsonFile, const QString &locale, const QString &label)
{
    QString errorString;
    const QByteArray bytes = MOXCompression::readFile(summaryJsonFile, &errorString);
    QJsonDocument document;
    // An empty file read without an error falls through to the parser, which then supplies the
    // error text.
    if ((bytes.isEmpty() && !errorString.isEmpty()) || !JsonParsing::parseJson(bytes, document, errorString)) {
        qCWarning(ComponentInformationTranslationLog) << "Metadata translation summary json file open failed for" << label << ":" << errorString;
        return QString();
    }
    // The key must match exactly: for the locale de_DE an entry named "de" is not found, and no
    // shorter form is tried.
    const QJsonObject entry = document.object().value(locale).toObject();
    if (entry.isEmpty()) {
        qCWarning(ComponentInformationTranslationLog) << "Locale" << locale << "not found in translation json for" << label;
        return QString();
    }
    const QString url = entry.value(QLatin1String("url")).toString();
    if (url.isEmpty()) {
        qCWarning(ComponentInformationTranslationLog) << "Locale" << locale << "has no url in translation json for" << label;
    }
    return url;
}

// Each step runs only while the error text is still empty, so the first failure is the one that
// gets reported.
void ComponentInformationTranslation::onDownloadCompleted(bool success, const QString &localFile, const QString &errorMsg, bool fromCache)
{
    Q_UNUSED(fromCache);
    (void) disconnect(_downloadConnection);
    QString error = errorMsg;
    QString tsFile = localFile;
    bool deleteDownloaded = false;
    if (success) {
        const QString decompressed = MOXCompression::decompressIfNeeded(localFile, QDir(_workDirectory).filePath(QStringLiteral("translation-decompressed.ts")));
        if (decompressed.isEmpty()) {
            error = tr("Decompression of translation file failed: ") + _cachedFileDownload->url().toString();
        } else {
            tsFile = decompressed;
            // The same path coming back means that nothing was unpacked and tsFile is the download
            // itself.
            deleteDownloaded = (decompressed != localFile);
        }
    }
    QString translated;
    if (error.isEmpty()) {
        translated = translateJsonUsingTS(_toTranslateJsonFile, tsFile);
        if (translated.isEmpty()) {
            error = tr("Failed to translate json file");
        }
    }
    if (deleteDownloaded) {
        (void) QFile::remove(localFile);
        (void) QFile::remove(tsFile);
    }
    // Sent last, after the temporary files have been dealt with. A failed translation arrives as
    // an empty path together with an error text.
    emit downloadComplete(translated, error);
}

bool ComponentInformationTranslation::readTranslations(const QByteArray &tsData, QHash<QString, QString> &translations, QString &errorString)
{
    return ComponentMetadataTranslator::readTranslations(tsData, translations, errorString);
}

QJsonObject ComponentInformationTranslation::translateRoot(const QJsonObject &root, const QJsonObject &translation,
                                                           const QHash<QString, QString> &translations)
{
    return ComponentMetadataTranslator::translateRoot(root, translation, translations);
}

// Gives an empty string for each failure it detects and logs the reason; the input file is left
// unchanged, so the caller can still use it.
QString ComponentInformationTranslation::translateJsonUsingTS(const QString &toTranslateJsonFile, const QString &tsFile)
{
    qCDebug(ComponentInformationTranslationLog) << "Translating" << toTranslateJsonFile << "using" << tsFile;
    QString errorString;
    const QByteArray bytes = MOXCompression::readFile(toTranslateJsonFile, &errorString);
    QJsonDocument document;
    if ((bytes.isEmpty() && !errorString.isEmpty()) || !JsonParsing::parseJson(bytes, document, errorString)) {
        qCWarning(ComponentInformationTranslationLog) << "Metadata json file to translate open failed:" << errorString;
        return QString();
    }
    // A schema violation is only logged. The checks below decide whether the file can be
    // translated.
    if (!JsonParsing::validateWithSchema(document, QStringLiteral(":/json/component_metadata/translation.schema.json"), errorString)) {
        qCWarning(ComponentInformationTranslationLog) << "Translation json schema validation failed:" << errorString;
    }
    const QJsonObject root = document.object();
    const QJsonObject translation = root.value(QLatin1String("translation")).toObject();
    // This object lists what is to be translated, so without it there is nothing for translateRoot
    // to work on.
    if (translation.isEmpty()) {
        qCWarning(ComponentInformationTranslationLog) << "json file does not contain 'translation' object";
        return QString();
    }
    QFile ts(tsFile);
    if (!ts.open(QIODevice::ReadOnly)) {
        qCWarning(ComponentInformationTranslationLog) << "Failed opening TS file" << tsFile;
        return QString();
    }
    const QByteArray tsData = ts.readAll();
    ts.close();

    QHash<QString, QString> translations;
    if (!readTranslations(tsData, translations, errorString)) {
        qCWarning(ComponentInformationTranslationLog) << "Badly formed TS (XML)" << errorString;
        return QString();
    }
    // Well-formed XML can still contain no translation; stopping here avoids writing a copy that
    // is the same as the original.
    if (translations.isEmpty()) {
        qCWarning(ComponentInformationTranslationLog) << "No translations found in TS file";
        return QString();
    }
    const QJsonObject translated = translateRoot(root, translation, translations);
    // The name is fixed, so each translation overwrites the one before it. The result has to be
    // read before the next translation starts in the same folder.
    const QString outputPath = QDir(_workDirectory).filePath(QStringLiteral("translated-metadata.json"));
    QFile output(outputPath);
    if (!output.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qCWarning(ComponentInformationTranslationLog) << "Cannot write translated json" << outputPath << output.errorString();
        return QString();
    }
    (void) output.write(QJsonDocument(translated).toJson(QJsonDocument::Indented));
    output.close();
    qCDebug(ComponentInformationTranslationLog) << "JSON file" << toTranslateJsonFile << "successfully translated to" << outputPath;
    return outputPath;
}
