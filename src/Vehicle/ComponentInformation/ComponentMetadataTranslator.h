#pragma once

// The translation rules of component metadata, apart from any download: a Qt Linguist TS
// document from the vehicle (or its server) is read into context-name to translation pairs, and
// the attributes a metadata file's "translation" object names are replaced in a copy of the
// metadata. Needs nothing but QtCore, so it can be exercised alone
// (fuzz/ComponentMetadataTranslatorFuzzer).

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QJsonObject>
#include <QtCore/QString>

namespace ComponentMetadataTranslator {

/// Context name to translation from a TS document; false with an error for broken XML.
bool readTranslations(const QByteArray &tsData, QHash<QString, QString> &translations, QString &errorString);
/// The root object with the attributes its "translation" object names translated.
QJsonObject translateRoot(const QJsonObject &root, const QJsonObject &translation, const QHash<QString, QString> &translations);

} // namespace ComponentMetadataTranslator
