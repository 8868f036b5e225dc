/*
 * Turns JSON files, plain or compressed, into objects whose chosen strings are translated. A file
 * is read, decompressed and parsed, its root and header are checked, and then nested objects and
 * arrays are walked to replace the strings under the translatable keys. Two pieces of state are
 * shared between callers, each behind its own mutex: the parsed resource documents and the JSON
 * translator, which is made on first request. Failures come back as false or an empty object
 * together with an error text.
 */
#include "JsonParsing.h"
#include "MOXCompression.h"
#include "MOXFileHelper.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonParseError>
#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>
#include <QtCore/QTranslator>

#include <algorithm>

#include <cmath>
#include <limits>

MOX_LOGGING_CATEGORY(JsonParsingLog, "Utilities.Parsing.Json")

namespace JsonParsingDetail {

constexpr const char *kFileTypeKey = "fileType";
constexpr const char *kVersionKey = "version";
constexpr const char *kTranslateKeysKey = "translateKeys";
constexpr const char *kArrayIdKeysKey = "_arrayIDKeys";
constexpr const char *kDisambiguationMarker = "#loc.disambiguation#";
// The only version accepted: validateFileHeader refuses lower and higher numbers, with a different
// message for each.
constexpr int kSupportedFileVersion = 1;

QString translate(const char *text)
{
    return QCoreApplication::translate("JsonParsing", text);
}

// The JSON translator lives from its first use until the application object goes away (or
// the program exits). `staticsGone` is set by the destructor of a static object, so a request
// made during static destruction gets none.
struct TranslatorHolder
{
    QMutex mutex;
    QTranslator *translator = nullptr;
    bool staticsGone = false;

    ~TranslatorHolder()
    {
        QMutexLocker locker(&mutex);
        staticsGone = true;
        // Deleting null does nothing, so this also holds when no translator was ever made or the
        // application's end already removed it. Both places clear the pointer after deleting,
        // which keeps the object from being deleted twice.
        delete translator;
        translator = nullptr;
    }
};

TranslatorHolder &translatorHolder()
{
    static TranslatorHolder holder;
    return holder;
}

// Splits "#loc.disambiguation#comment#text" into text and comment; other values are returned
// unchanged with an empty comment.
void splitDisambiguation(const QString &value, QString &text, QString &comment)
{
    const QLatin1StringView marker(kDisambiguationMarker);
    if (!value.startsWith(marker)) {
        text = value;
        comment.clear();
        return;
    }
    const QString rest = value.mid(marker.size());
    // Only the first '#' after the marker ends the comment, so "#loc.disambiguation#unit#A#B"
    // gives comment "unit" and text "A#B". With no further '#', everything after the marker is
    // text.
    const qsizetype hash = rest.indexOf(QLatin1Char('#'));
    if (hash < 0) {
        text = rest;
        comment.clear();
        return;
    }
    comment = rest.left(hash);
    text = rest.mid(hash + 1);
}

// Asks the JSON translator first, then the translators installed in the application. If neither
// knows the text, QCoreApplication::translate returns the source text, which by then has lost its
// marker and comment.
QString translateText(const QString &context, const QString &value)
{
    QString text;
    QString comment;
    splitDisambiguation(value, text, comment);

    // The byte arrays are named locals because the raw pointers passed below must stay valid
    // through both translate calls.
    const QByteArray contextBytes = context.toUtf8();
    const QByteArray textBytes = text.toUtf8();
    const QByteArray commentBytes = comment.toUtf8();
    const char *commentData = comment.isEmpty() ? nullptr : commentBytes.constData();

    if (QTranslator *jsonTranslator = JsonParsing::translator()) {
        const QString translated = jsonTranslator->translate(contextBytes.constData(), textBytes.constData(), commentData);
        // An empty result is how QTranslator says it has no entry for this text.
        if (!translated.isEmpty()) {
            return translated;
        }
    }
    return QCoreApplication::translate(contextBytes.constData(), textBytes.constData(), commentData);
}

// The documents compiled into the program do not change while it runs, and the same ones are
// read again by every vehicle (its fact groups' metadata, its plan controller's offline vehicle):
// each is read, decompressed and parsed once and shared after that. Files on disk are read
// every time.
struct ResourceDocuments {
    // Guards byName, which is keyed by the file name exactly as the caller passed it.
    QMutex mutex;
    QHash<QString, QJsonDocument> byName;
};

ResourceDocuments &resourceDocuments()
{
    static ResourceDocuments documents;
    return documents;
}

} // namespace JsonParsingDetail

namespace JsonParsing {

bool parseJson(const QByteArray &bytes, QJsonDocument &jsonDoc, QString &errorString)
{
    // Compression is recognised from the data, not from a file name. From here on, error offsets
    // refer to the decompressed text in parsed, not to bytes.
    const bool compressed = MOXCompression::isCompressionFormat(MOXCompression::detectFormatFromData(bytes));
    QJsonParseError parseError;
    const QByteArray parsed = compressed ? MOXCompression::decompressData(bytes) : bytes;
    jsonDoc = QJsonDocument::fromJson(parsed, &parseError);
    if (parseError.error == QJsonParseError::NoError) {
        return true;
    }
    const qsizetype offset = parseError.offset;
    if (compressed) {
        qCDebug(JsonParsingLog) << "Json read error (compressed input) offset" << offset;
    } else {
        // Logs up to 100 bytes on each side of the fault: offset 250 shows bytes 150 to 349, while
        // offset 40 starts at 0.
        const qsizetype windowStart = offset > 100 ? offset - 100 : 0;
        qCDebug(JsonParsingLog) << "Json read error" << bytes.mid(windowStart, 200);
    }
    // Where the fault is, as an editor shows it: line and column (1-based) of the parsed text.
    // The parser stops after the blanks that follow a bad token; when those blanks cross a line
    // end, the fault is named where the text before them ends (a missing comma, a cut word).
    qsizetype position = std::min(offset, parsed.size());
    qsizetype contentEnd = position;
    while (contentEnd > 0 && QChar::isSpace(uchar(parsed.at(contentEnd - 1)))) {
        --contentEnd;
    }
    if (parsed.mid(contentEnd, position - contentEnd).contains('\n')) {
        position = contentEnd;
    }
    const QByteArray before = parsed.left(position);
    // Without an earlier line end lastIndexOf gives -1, so the line starts at 0.
    const qsizetype lineStart = before.lastIndexOf('\n') + 1;
    errorString = QStringLiteral("%1 (line %2, column %3)")
                      .arg(parseError.errorString())
                      .arg(before.count('\n') + 1)
                      .arg(position - lineStart + 1);
    jsonDoc = QJsonDocument();
    return false;
}

double doubleOrNaN(const QJsonValue &value)
{
    if (value.isNull()) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return value.toDouble();
}

bool validateFileHeader(const QJsonObject &jsonObject, const QString &expectedFileType, int &version,
                        QString &errorString)
{
    static const QList<KeyValidateInfo> headerKeys = {
        {JsonParsingDetail::kFileTypeKey, QJsonValue::String, true},
        {JsonParsingDetail::kVersionKey, QJsonValue::Double, true},
    };
    // Runs first so that the reads below meet a string and a number. After this, a wrong file type
    // or version is the only thing left to refuse.
    if (!validateKeys(jsonObject, headerKeys, errorString)) {
        return false;
    }

    const QString fileType = jsonObject.value(QLatin1StringView(JsonParsingDetail::kFileTypeKey)).toString();
    if (fileType != expectedFileType) {
        errorString = JsonParsingDetail::translate("Incorrect file type key expected:%1 actual:%2").arg(expectedFileType, fileType);
        return false;
    }

    // toInt gives 0 for a number that is not whole, so version 1.5 is refused as no longer
    // supported. The caller's version is set even when the number is then refused.
    version = jsonObject.value(QLatin1StringView(JsonParsingDetail::kVersionKey)).toInt();
    if (version < JsonParsingDetail::kSupportedFileVersion) {
        errorString = JsonParsingDetail::translate("File version %1 is no longer supported").arg(version);
        return false;
    }
    if (version > JsonParsingDetail::kSupportedFileVersion) {
        errorString = JsonParsingDetail::translate("File version %1 is newer than current supported version %2")
                          .arg(version)
                          .arg(JsonParsingDetail::kSupportedFileVersion);
        return false;
    }
    return true;
}

// The lock is held for the lookup and again for the insert, but not while reading and parsing. Two
// threads that both miss therefore each parse the file, and the later insert replaces the earlier
// entry. A hit leaves errorString untouched.
bool readJsonFile(const QString &fileName, QJsonDocument &doc, QString &errorString, ResourceReading reading)
{
    const bool resource = MOXFileHelper::isQtResource(fileName);
    if (resource) {
        JsonParsingDetail::ResourceDocuments &documents = JsonParsingDetail::resourceDocuments();
        const QMutexLocker locker(&documents.mutex);
        const auto found = documents.byName.constFind(fileName);
        if (found != documents.byName.constEnd()) {
            doc = found.value();
            return true;
        }
    }
    QString readError;
    const QByteArray bytes = MOXCompression::readFile(fileName, &readError);
    errorString = readError;
    // Empty data counts as a read failure only when an error was given; otherwise the parser gets
    // it and words the error itself.
    if ((bytes.isEmpty() && !readError.isEmpty()) || !parseJson(bytes, doc, errorString)) {
        return false;
    }
    // Only documents that parsed are kept, and only for Repeated reading. The lookup above ignores
    // the reading mode, so any caller can be served from a stored document.
    if (resource && (reading == ResourceReading::Repeated)) {
        JsonParsingDetail::ResourceDocuments &documents = JsonParsingDetail::resourceDocuments();
        const QMutexLocker locker(&documents.mutex);
        documents.byName.insert(fileName, doc);
    }
    return true;
}

// On failure the result is an empty object and errorString says why. On success errorString is not
// written, so a caller who judges by it has to pass it in empty.
QJsonObject openJsonFile(const QString &fileName, const QString &expectedFileType, int &version,
                         QString &errorString, const QStringList &defaultTranslateKeys,
                         const QStringList &defaultArrayIdKeys, ResourceReading reading)
{
    QJsonDocument doc;
    QString parseError;
    if (!readJsonFile(fileName, doc, parseError, reading)) {
        errorString = JsonParsingDetail::translate("Unable to parse json file: %1 error: %2").arg(fileName, parseError);
        return QJsonObject();
    }
    if (!doc.isObject()) {
        errorString = JsonParsingDetail::translate("Root of json file is not object: %1").arg(fileName);
        return QJsonObject();
    }

    // A copy of its own, since _translationKeys may insert members; the document kept for other
    // callers does not change.
    QJsonObject jsonObject = doc.object();
    QString headerError;
    if (!validateFileHeader(jsonObject, expectedFileType, version, headerError)) {
        errorString = JsonParsingDetail::translate("Json file: '%1'. %2").arg(fileName, headerError);
        return QJsonObject();
    }

    // Has to run before the translation, so that the default key lists it inserts are also in the
    // returned object. The translation context is the bare file name: ":/json/Plan.json" is looked
    // up under "Plan.json".
    const QStringList translateKeys = _translationKeys(jsonObject, defaultTranslateKeys, defaultArrayIdKeys);
    return _translateObject(jsonObject, QFileInfo(fileName).fileName(), translateKeys);
}

// Makes the translator on the first call and returns the same one until the application object is
// destroyed. Can return null during program exit, so callers must check.
QTranslator *translator()
{
    JsonParsingDetail::TranslatorHolder &holder = JsonParsingDetail::translatorHolder();
    QMutexLocker locker(&holder.mutex);
    if (holder.staticsGone) {
        return nullptr;
    }
    if (!holder.translator) {
        holder.translator = new QTranslator();
        // With no application object nothing is connected, and the holder's destructor deletes the
        // translator instead.
        if (QCoreApplication *app = QCoreApplication::instance()) {
            QObject::connect(app, &QObject::destroyed, [] {
                JsonParsingDetail::TranslatorHolder &h = JsonParsingDetail::translatorHolder();
                QMutexLocker destroyLocker(&h.mutex);
                delete h.translator;
                h.translator = nullptr;
            });
        }
    }
    return holder.translator;
}

// The file's own key list wins over the defaults, even when it is empty, which turns translation
// off. Defaults "a" and "b" are stored in the object as "a,b" and returned as two keys. The array
// id keys are only stored, not returned. Names are split at commas without trimming, so a blank
// after a comma becomes part of the next key.
QStringList _translationKeys(QJsonObject &jsonObject, const QStringList &defaultTranslateKeys,
                             const QStringList &defaultArrayIdKeys)
{
    const QLatin1StringView translateKeysKey(JsonParsingDetail::kTranslateKeysKey);
    const QLatin1StringView arrayIdKeysKey(JsonParsingDetail::kArrayIdKeysKey);

    QString translateKeys;
    if (jsonObject.contains(translateKeysKey)) {
        translateKeys = jsonObject.value(translateKeysKey).toString();
    } else if (!defaultTranslateKeys.isEmpty()) {
        translateKeys = defaultTranslateKeys.join(QLatin1Char(','));
        jsonObject.insert(translateKeysKey, translateKeys);
    }
    if (!jsonObject.contains(arrayIdKeysKey) && !defaultArrayIdKeys.isEmpty()) {
        jsonObject.insert(arrayIdKeysKey, defaultArrayIdKeys.join(QLatin1Char(',')));
    }
    // Splitting an empty string would give a list holding one empty key, not an empty list.
    if (translateKeys.isEmpty()) {
        return QStringList();
    }
    return translateKeys.split(QLatin1Char(','));
}

// The same key list applies at every depth: with "label" listed, both the root's label and one
// inside a nested object are translated. Strings under other keys stay as they are.
QJsonObject _translateObject(const QJsonObject &jsonObject, const QString &translateContext,
                             const QStringList &translateKeys)
{
    QJsonObject result = jsonObject;
    for (auto it = result.begin(); it != result.end(); ++it) {
        // Copied out first, because it.value() refers to the slot that is overwritten below. Only
        // values are assigned, no members added or removed, so the iterator stays valid.
        const QJsonValue value = it.value();
        if (value.isString()) {
            if (translateKeys.contains(it.key())) {
                it.value() = JsonParsingDetail::translateText(translateContext, value.toString());
            }
        } else if (value.isArray()) {
            it.value() = _translateArray(value.toArray(), translateContext, translateKeys);
        } else if (value.isObject()) {
            it.value() = _translateObject(value.toObject(), translateContext, translateKeys);
        }
    }
    return result;
}

QJsonArray _translateArray(const QJsonArray &jsonArray, const QString &translateContext,
                           const QStringList &translateKeys)
{
    // Object elements are translated; numbers, strings and other elements are kept as they are
    // (an array of values must not turn into an array of empty objects).
    QJsonArray result = jsonArray;
    // Elements are replaced in place, so their number and order do not change. Nested arrays are
    // followed too, which reaches objects at any depth.
    for (qsizetype i = 0; i < result.size(); ++i) {
        const QJsonValue element = result.at(i);
        if (element.isObject()) {
            result.replace(i, _translateObject(element.toObject(), translateContext, translateKeys));
        } else if (element.isArray()) {
            result.replace(i, _translateArray(element.toArray(), translateContext, translateKeys));
        }
    }
    return result;
}

} // namespace JsonParsing
