// libFuzzer target for the parameter pack reader ("param.pck" from the vehicle): any input either
// fails with an error text or yields exactly the announced number of named records of a known
// type; the records written back out read again to the same names and types.

#include "ParameterPackFile.h"

#include <cstdlib>

namespace ParameterPackFuzzer {

void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

} // namespace ParameterPackFuzzer

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace ParameterPackFuzzer;
    const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QList<ParameterPackFile::Record> records;
    QString error;
    ParameterPackFile::Header header;
    const bool ok = ParameterPackFile::parse(
        input, [&records](const ParameterPackFile::Record &record) { records.append(record); }, error, &header);
    if (!ok) {
        check(!error.isEmpty());
        return 0;
    }
    check(records.count() == header.numParams);
    for (const ParameterPackFile::Record &record : records) {
        check(!record.name.isEmpty() && (record.name.size() <= ParameterPackFile::maxNameLength));
        check((record.type >= ParameterPackFile::PackTypeInt8) && (record.type <= ParameterPackFile::PackTypeFloat));
        check(record.value.isValid());
    }
    const QByteArray rebuilt = ParameterPackFile::build(records, header.magic == ParameterPackFile::magicWithDefaults);
    QList<ParameterPackFile::Record> again;
    check(ParameterPackFile::parse(rebuilt, [&again](const ParameterPackFile::Record &record) { again.append(record); }, error));
    check(again.count() == records.count());
    for (qsizetype i = 0; i < records.count(); ++i) {
        check(again.at(i).name == records.at(i).name);
        check(again.at(i).type == records.at(i).type);
    }
    return 0;
}
