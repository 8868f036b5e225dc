// libFuzzer target: a versioned JSON document as the station opens it (plain or compressed,
// header check, translation of its keys), and the key validation run on what it holds.

#include "FuzzSupport.h"
#include "JsonParsing.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QJsonDocument document;
    QString error;
    (void) JsonParsing::parseJson(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)), document, error);

    const QString path = FuzzSupport::writeFile(QStringLiteral("document.json"), data, size);
    int version = 0;
    const QJsonObject object = JsonParsing::openJsonFile(path, QStringLiteral("Plan"), version, error,
                                                           {QStringLiteral("name"), QStringLiteral("description")});
    const QList<JsonParsing::KeyValidateInfo> keys = {
        {"version", QJsonValue::Double, true}, {"fileType", QJsonValue::String, true},
        {"items", QJsonValue::Array, false}, {"name", QJsonValue::String, false},
    };
    (void) JsonParsing::validateKeys(object, keys, error);
    (void) JsonParsing::validateKeysStrict(object, keys, error);
    for (auto it = object.begin(); it != object.end(); ++it) {
        (void) JsonParsing::doubleOrNaN(it.value());
    }
    return 0;
}
