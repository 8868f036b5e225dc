// libFuzzer target: a fact-metadata JSON file, read into metadata objects whose conversions are
// then used as a fact would use them.

#include "Fact.h"
#include "FactMetaData.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = FuzzSupport::writeFile(QStringLiteral("facts.json"), data, size);
    QObject parent;
    const FactMetaData::NameToMetaDataMap map = FactMetaData::createMapFromJsonFile(path, &parent);
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        FactMetaData *metaData = it.value();
        Fact fact(-1, it.key(), metaData->type(), &parent);
        fact.setMetaData(metaData, true);
        (void) fact.cookedValue();
        (void) fact.valueString();
        (void) fact.enumStringValue();
        (void) fact.validate(QStringLiteral("1.5"), false);
        (void) fact.clamp(QStringLiteral("-1e300"));
        (void) fact.decimalPlaces();
    }
    return 0;
}
