#include "ComponentInformationTranslation.h"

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

namespace ComponentInformationTranslationDetail {

using Translations = QHash<QString, QString>;

/// Nesting deeper than this in a specification is refused (a "$ref" cycle would never end).
constexpr int maxDepth = 64;

QJsonObject definition(const QJsonObject &defs, const QString &reference)
{
    // "#/$defs/<name>": the name follows the first 8 characters.
    return defs.value(reference.mid(8)).toObject();
}

QJsonValue translateItem(const QString &path, const QJsonObject &defs, const QJsonObject &rule, QJsonValue value, const Translations &translations,
                         int depth);

QJsonObject translateItems(const QString &path, const QJsonObject &defs, const QJsonObject &items, QJsonObject object,
                           const Translations &translations, int depth)
{
    if (depth > maxDepth) {
        return object;
    }
    for (auto it = items.constBegin(); it != items.constEnd(); ++it) {
        const QStringList names = (it.key() == QLatin1String("*")) ? object.keys() : QStringList{it.key()};
        for (const QString &name : names) {
            if (object.contains(name)) {
                object[name] = translateItem(path + QLatin1Char('/') + name, defs, it.value().toObject(), object.value(name), translations, depth + 1);
            }
        }
    }
    return object;
}

QJsonValue translateItem(const QString &path, const QJsonObject &defs, const QJsonObject &rule, QJsonValue value, const Translations &translations,
                         int depth)
{
    if (depth > maxDepth) {
        return value;
    }
    if (rule.contains(QLatin1String("list"))) {
        const QJsonObject list = rule.value(QLatin1String("list")).toObject();
        const QString key = list.value(QLatin1String("key")).toString();
        QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.count(); ++i) {
            QString identifier = QString::number(i);
            const QJsonValue element = array.at(i);
            if (!key.isEmpty() && element.isObject() && element.toObject().contains(key)) {
                const QJsonValue keyValue = element.toObject().value(key);
                identifier = keyValue.isDouble() ? QString::number(keyValue.toInteger()) : keyValue.toString();
            }
            array[i] = translateItem(path + QLatin1Char('/') + identifier, defs, list, element, translations, depth + 1);
        }
        value = array;
    }
    if (rule.contains(QLatin1String("translate")) && value.isObject()) {
        QJsonObject object = value.toObject();
        for (const QJsonValue &attributeValue : rule.value(QLatin1String("translate")).toArray()) {
            const QString attribute = attributeValue.toString();
            if (!object.contains(attribute)) {
                continue;
            }
            const QJsonValue current = object.value(attribute);
            const QString base = path + QLatin1Char('/') + attribute;
            if (current.isString()) {
                const auto found = translations.constFind(base);
                if (found != translations.constEnd()) {
                    object[attribute] = found.value();
                }
            } else if (current.isArray()) {
                QJsonArray array = current.toArray();
                for (qsizetype i = 0; i < array.count(); ++i) {
                    const auto found = translations.constFind(base + QLatin1Char('/') + QString::number(i));
                    if (found != translations.constEnd()) {
                        array[i] = found.value();
                    }
                }
                object[attribute] = array;
            }
        }
        value = object;
    }
    if (rule.contains(QLatin1String("translate-global")) && value.isObject()) {
        QJsonObject object = value.toObject();
        for (const QJsonValue &attributeValue : rule.value(QLatin1String("translate-global")).toArray()) {
            const QString attribute = attributeValue.toString();
            if (!object.contains(attribute)) {
                continue;
            }
            const QString base = QStringLiteral("$globals/") + attribute + QLatin1Char('/');
            const QJsonValue current = object.value(attribute);
            if (current.isString()) {
                const auto found = translations.constFind(base + current.toString());
                if (found != translations.constEnd()) {
                    object[attribute] = found.value();
                }
            } else if (current.isArray()) {
                QJsonArray array = current.toArray();
                for (qsizetype i = 0; i < array.count(); ++i) {
                    if (!array.at(i).isString()) {
                        continue;
                    }
                    const auto found = translations.constFind(base + array.at(i).toString());
                    if (found != translations.constEnd()) {
                        array[i] = found.value();
                    }
                }
                object[attribute] = array;
            }
        }
        value = object;
    }
    if (rule.contains(QLatin1String("items"))) {
        value = translateItems(path, defs, rule.value(QLatin1String("items")).toObject(), value.toObject(), translations, depth + 1);
    }
    if (rule.contains(QLatin1String("$ref"))) {
        value = translateItem(path, defs, definition(defs, rule.value(QLatin1String("$ref")).toString()), value, translations, depth + 1);
    }
    return value;
}

} // namespace ComponentInformationTranslationDetail

ComponentInformationTranslation::ComponentInformationTranslation(QObject *parent, MOXCachedFileDownload *cachedFileDownload,
                                                                 const QString &workDirectory)
    : QObject(parent)
    , _cachedFileDownload(cachedFileDownload)
    , _workDirectory(workDirectory)
{
}

bool ComponentInformationTranslation::downloadAndTranslate(const QString &summaryJsonFile, const QString &toTranslateJsonFile, const QString &label)
{
    const QString locale = _localeName.isEmpty() ? QLocale::system().name() : _localeName;
    if (locale.startsWith(QStringLiteral("en"))) {
        qCDebug(ComponentInformationTranslationLog) << "Skipping translation for English locale" << locale << "for" << label;
        return false;
    }
    _toTranslateJsonFile = toTranslateJsonFile;
    const QString url = getUrlFromSummaryJson(summaryJsonFile, locale, label);
    if (url.isEmpty()) {
        return false;
    }
    _downloadConnection = connect(_cachedFileDownload, &MOXCachedFileDownload::finished, this, &ComponentInformationTranslation::onDownloadCompleted);
    if (!_cachedFileDownload->download(url, 259200)) {
        qCWarning(ComponentInformationTranslationLog) << "Metadata translation download failed";
        (void) disconnect(_downloadConnection);
        return false;
    }
    return true;
}

QString ComponentInformationTranslation::getUrlFromSummaryJson(const QString &summaryJsonFile, const QString &locale, const QString &label)
{
    QString errorString;
    const QByteArray bytes = MOXCompression::readFile(summaryJsonFile, &errorString);
    QJsonDocument document;
    if ((bytes.isEmpty() && !errorString.isEmpty()) || !JsonParsing::parseJson(bytes, document, errorString)) {
        qCWarning(ComponentInformationTranslationLog) << "Metadata translation summary json file open failed for" << label << ":" << errorString;
        return QString();
    }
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
    emit downloadComplete(translated, error);
}

bool ComponentInformationTranslation::readTranslations(const QByteArray &tsData, QHash<QString, QString> &translations, QString &errorString)
{
    translations.clear();
    QXmlStreamReader xml(tsData);
    bool inTs = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && (xml.name() == QLatin1String("TS"))) {
            inTs = true;
        } else if (xml.isEndElement() && (xml.name() == QLatin1String("TS"))) {
            inTs = false;
        } else if (inTs && xml.isStartElement() && (xml.name() == QLatin1String("context"))) {
            QString key;
            QString value;
            bool inMessage = false;
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isEndElement() && (xml.name() == QLatin1String("context"))) {
                    break;
                }
                if (xml.isStartElement()) {
                    if (xml.name() == QLatin1String("message")) {
                        inMessage = true;
                    } else if (!inMessage && (xml.name() == QLatin1String("name"))) {
                        key = xml.readElementText(QXmlStreamReader::SkipChildElements);
                    } else if (inMessage && (xml.name() == QLatin1String("translation"))) {
                        value = xml.readElementText(QXmlStreamReader::SkipChildElements);
                    }
                } else if (xml.isEndElement() && (xml.name() == QLatin1String("message"))) {
                    inMessage = false;
                }
            }
            if (!key.isEmpty() && !value.isEmpty()) {
                translations.insert(key, value);
            }
        }
    }
    if (xml.hasError()) {
        errorString = xml.errorString();
        translations.clear();
        return false;
    }
    return true;
}

QJsonObject ComponentInformationTranslation::translateRoot(const QJsonObject &root, const QJsonObject &translation,
                                                           const QHash<QString, QString> &translations)
{
    using namespace ComponentInformationTranslationDetail;
    const QJsonObject defs = translation.value(QLatin1String("$defs")).toObject();
    QJsonObject result = root;
    if (translation.contains(QLatin1String("items"))) {
        result = translateItems(QString(), defs, translation.value(QLatin1String("items")).toObject(), result, translations, 0);
    }
    if (translation.contains(QLatin1String("$ref"))) {
        result = translateItems(QString(), defs, definition(defs, translation.value(QLatin1String("$ref")).toString()), result, translations, 0);
    }
    return result;
}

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
    if (!JsonParsing::validateWithSchema(document, QStringLiteral(":/json/component_metadata/translation.schema.json"), errorString)) {
        qCWarning(ComponentInformationTranslationLog) << "Translation json schema validation failed:" << errorString;
    }
    const QJsonObject root = document.object();
    const QJsonObject translation = root.value(QLatin1String("translation")).toObject();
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
    if (translations.isEmpty()) {
        qCWarning(ComponentInformationTranslationLog) << "No translations found in TS file";
        return QString();
    }
    const QJsonObject translated = translateRoot(root, translation, translations);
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
