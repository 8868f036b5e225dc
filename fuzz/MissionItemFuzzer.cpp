// libFuzzer target for the mission item readers of plan files: the input is read as a JSON
// document (an object is one item, an array a list of items) and, line by line, as a legacy
// text mission. Whatever is accepted must hold a command and frame MAVLink can carry (and, from
// a text line, no infinite parameter and a numeric position and altitude), and the item the JSON reader accepted must read back the
// same from its own saved form.

#include "MissionItemParser.h"

#include <QtCore/QByteArray>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cmath>
#include <cstdlib>

namespace MissionItemFuzzer {

void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

void checkData(const MissionItemData &data)
{
    check((data.command >= 0) && (data.command <= 65535));
    check((data.frame >= 0) && (data.frame <= 255));
}

bool sameParam(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || (a == b);
}

void fuzzObject(const QJsonObject &object)
{
    MissionItemData data;
    QString error;
    if (!MissionItemParser::parseJson(object, 3, data, error)) {
        check(!error.isEmpty());
        return;
    }
    checkData(data);

    // The saved form of what was read reads back the same.
    QJsonArray params;
    for (double value : data.params) {
        params.append(std::isnan(value) ? QJsonValue(QJsonValue::Null) : QJsonValue(value));
    }
    QJsonObject saved{{"type", "SimpleItem"}, {"frame", data.frame}, {"command", data.command},
                      {"autoContinue", data.autoContinue}, {"doJumpId", 3}, {"params", params}};
    MissionItemData again;
    check(MissionItemParser::parseJson(QJsonDocument::fromJson(QJsonDocument(saved).toJson()).object(), 3, again, error));
    check((again.command == data.command) && (again.frame == data.frame) && (again.autoContinue == data.autoContinue));
    for (int i = 0; i < 7; i++) {
        check(sameParam(again.params[i], data.params[i]));
    }
}

} // namespace MissionItemFuzzer

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(bytes), static_cast<qsizetype>(size));

    const QJsonDocument document = QJsonDocument::fromJson(input);
    if (document.isObject()) {
        MissionItemFuzzer::fuzzObject(document.object());
    } else if (document.isArray()) {
        for (const QJsonValue &value : document.array()) {
            MissionItemFuzzer::fuzzObject(value.toObject());
        }
    }

    const QStringList lines = QString::fromUtf8(input).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        MissionItemData data;
        if (MissionItemParser::parseTextLine(line, data)) {
            MissionItemFuzzer::checkData(data);
            // From the text form no parameter is infinite, and the position and altitude are
            // numbers; "nan" stays allowed in the first four, where it means unused.
            for (int i = 0; i < 7; i++) {
                const double value = data.params[i];
                MissionItemFuzzer::check(!std::isinf(value));
                MissionItemFuzzer::check((i < 4) || !std::isnan(value));
            }
        }
    }
    return 0;
}
