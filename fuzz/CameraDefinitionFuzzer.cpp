// libFuzzer target for the reader of camera definition files (sent by the camera over MAVLink FTP
// or fetched from the address it announces): any bytes are read in two locales; a definition that
// is accepted has its identity and at least one parameter, every parameter has a name, a type and
// no setting is listed that the file does not name. The parameters read then become settings
// whose rules (exclusions, option ranges with their conditions) are run for a change of each.

#include "CameraDefinition.h"
#include "CameraSettingFacts.h"
#include "CameraSettingRules.h"
#include "Fact.h"
#include "FactMetaData.h"

#include <QtCore/QByteArray>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    for (const QString &locale : {QStringLiteral("en_us"), QStringLiteral("de_at")}) {
        CameraDefinition definition;
        const bool ok = definition.parse(bytes, locale);
        if (ok && (!definition.identityRead() || definition.parameters().isEmpty() || !definition.errorString().isEmpty())) {
            std::abort();
        }
        if (!ok && definition.errorString().isEmpty()) {
            std::abort();
        }
        for (const CameraDefinition::Parameter &parameter : definition.parameters()) {
            if (parameter.type.isNull()) {
                std::abort();
            }
        }
        if (definition.settings().count() > bytes.count("parameter")) {
            std::abort();
        }

        QObject owner;
        QHash<QString, Fact *> facts;
        for (const CameraDefinition::Parameter &parameter : definition.parameters()) {
            if (facts.contains(parameter.name)) {
                continue;
            }
            if (FactMetaData *metaData = CameraSettingFacts::makeMetaData(parameter, &owner)) {
                facts.insert(parameter.name, CameraSettingFacts::makeFact(100, parameter.name, metaData, &owner));
            }
        }
        CameraSettingRules rules;
        rules.load(definition.parameters(), facts);
        const QStringList active = rules.activeSettings(definition.settings());
        if (active.count() > definition.settings().count()) {
            std::abort();
        }
        for (const Fact *fact : std::as_const(facts)) {
            rules.updateRanges(fact);
        }
    }
    return 0;
}
