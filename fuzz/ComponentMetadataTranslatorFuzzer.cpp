// libFuzzer target for the component metadata translation: the input is split at the first NUL
// into a TS document (from the vehicle or its server) and a metadata JSON file with its
// "translation" rules. Broken XML must be refused with an error and no translations; a valid
// document's translations are non-empty; translating never fails, never loops for good (rule
// nesting is bounded) and keeps the root's keys.

#include "ComponentMetadataTranslator.h"

#include <QtCore/QJsonDocument>

#include <cstdlib>

namespace ComponentMetadataTranslatorFuzzer {

void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

} // namespace ComponentMetadataTranslatorFuzzer

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace ComponentMetadataTranslatorFuzzer;
    const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const qsizetype split = input.indexOf('\0');
    const QByteArray ts = (split >= 0) ? input.left(split) : input;
    const QByteArray json = (split >= 0) ? input.mid(split + 1) : QByteArray();

    QHash<QString, QString> translations;
    QString error;
    if (!ComponentMetadataTranslator::readTranslations(ts, translations, error)) {
        check(!error.isEmpty());
        check(translations.isEmpty());
    }
    for (auto it = translations.cbegin(); it != translations.cend(); ++it) {
        check(!it.key().isEmpty() && !it.value().isEmpty());
    }

    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isObject()) {
        return 0;
    }
    const QJsonObject root = document.object();
    const QJsonObject translated =
        ComponentMetadataTranslator::translateRoot(root, root.value(QLatin1String("translation")).toObject(), translations);
    check(translated.keys() == root.keys());
    return 0;
}
