/*
 * Loads a JSON list of context, English and Chinese texts once at construction and answers Qt's
 * translation lookups from a hash. Loading and lookup both build their keys through _key, so a
 * change there affects both sides alike. A null string from translate means that this catalogue
 * has no answer. A file that cannot be opened or parsed leaves the hash empty and a warning in the
 * log.
 */
#include "DroviTextCatalog.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QLocale>

MOX_LOGGING_CATEGORY(DroviTextCatalogLog, "Drovi.DroviTextCatalog")

DroviTextCatalog::DroviTextCatalog(const QString &path)
    : QTranslator(nullptr)
{
    _load(path);
}

// The 0x04 byte keeps the parts apart: without it, context "Ab" with text "c" and context "A" with
// text "bc" would share the key "Abc".
QByteArray DroviTextCatalog::_key(QByteArrayView context, QByteArrayView english)
{
    QByteArray key;
    key.reserve(context.size() + 1 + english.size());
    key.append(context);
    key.append('\x04');
    key.append(english);
    return key;
}

void DroviTextCatalog::_load(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(DroviTextCatalogLog) << "Cannot open the text catalogue" << path << file.errorString();
        return;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError) {
        qCWarning(DroviTextCatalogLog) << "The text catalogue" << path << "does not parse:" << error.errorString() << "at offset" << error.offset
                                       << "- the source texts are used";
        return;
    }
    if (!document.isArray()) {
        qCWarning(DroviTextCatalogLog) << "The text catalogue" << path << "is not a list - the source texts are used";
        return;
    }
    const QJsonArray entries = document.array();
    qsizetype skipped = 0;
    for (const QJsonValue &entry : entries) {
        const QJsonObject object = entry.toObject();
        const QString context = object.value(QLatin1String("context")).toString();
        const QString english = object.value(QLatin1String("english")).toString();
        const QString chinese = object.value(QLatin1String("chinese")).toString();
        // An entry that is no object, or a field that is no string, converts to an empty value and
        // is counted here.
        if (context.isEmpty() || english.isEmpty() || chinese.isEmpty()) {
            ++skipped;
            continue;
        }
        // Of two entries with the same context and English text, the later one replaces the
        // earlier.
        _texts.insert(_key(context.toUtf8(), english.toUtf8()), qMakePair(chinese, english));
    }
    if (skipped > 0) {
        qCWarning(DroviTextCatalogLog) << "Skipped" << skipped << "incomplete entries of the text catalogue" << path;
    }
}

QString DroviTextCatalog::translate(const char *context, const char *sourceText, const char *disambiguation, int n) const
{
    // The key carries neither a disambiguation nor a plural count, so calls with either are not
    // answered.
    if (!context || !sourceText || (disambiguation && *disambiguation) || n >= 0) {
        return QString();
    }
    const auto found = _texts.constFind(_key(context, sourceText));
    if (found == _texts.constEnd()) {
        return QString();
    }
    // The locale is read on each call, so a new default locale counts from the next lookup without
    // reloading.
    return QLocale().language() == QLocale::Chinese ? found->first : found->second;
}

bool DroviTextCatalog::isEmpty() const
{
    return _texts.isEmpty();
}
