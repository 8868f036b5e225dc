/*
 * Classifies a shape file by its name's suffix, supplies matching file dialog filters, and makes
 * both available to QML. The suffix constants feed the filters, the classification and its error
 * text, so these stay in agreement. A static object at the end hands the registration function to
 * the QML engine at load time.
 */
#include "ShapeFileHelper.h"

#include <QtQml/QQmlEngine>
#include <QtQml/qqmlmoduleregistration.h>
#include <QtQml/qqml.h>

MOX_LOGGING_CATEGORY(ShapeFileHelperLog, "Utilities.ShapeFileHelper")

namespace ShapeFileHelperDetail {

constexpr const char *kmlSuffix = ".kml";
constexpr const char *shpSuffix = ".shp";

} // namespace ShapeFileHelperDetail

ShapeFileHelper::ShapeFileHelper(QObject *parent)
    : QObject(parent)
{
}

QStringList ShapeFileHelper::fileDialogKMLFilters()
{
    // Built once, on the first call, which suits the CONSTANT property that exposes it.
    static const QStringList filters{tr("KML Files (*%1)").arg(QLatin1String(ShapeFileHelperDetail::kmlSuffix))};
    return filters;
}

QStringList ShapeFileHelper::fileDialogKMLOrSHPFilters()
{
    static const QStringList filters{
        tr("KML/SHP Files (*%1 *%2)").arg(QLatin1String(ShapeFileHelperDetail::kmlSuffix), QLatin1String(ShapeFileHelperDetail::shpSuffix))};
    return filters;
}

// Decides by name alone and never opens the file: "Field.KML" is KML even if its content is not,
// while "field.kmz" gives Error and a message.
ShapeFileHelper::ShapeType ShapeFileHelper::determineShapeType(const QString &file, QString &errorString)
{
    errorString.clear();
    if (file.endsWith(QLatin1String(ShapeFileHelperDetail::kmlSuffix), Qt::CaseInsensitive)) {
        return KML;
    }
    if (file.endsWith(QLatin1String(ShapeFileHelperDetail::shpSuffix), Qt::CaseInsensitive)) {
        return SHP;
    }
    // Adding 1 to each suffix pointer skips the dot, so the message reads "kml" and "shp".
    errorString = tr("Shape file load failed. %1")
                      .arg(tr("Unsupported file type. Only %1 and %2 are supported.")
                               .arg(QLatin1String(ShapeFileHelperDetail::kmlSuffix + 1), QLatin1String(ShapeFileHelperDetail::shpSuffix + 1)));
    return Error;
}

extern "C" Q_DECL_EXPORT void qml_register_types_Aerivon_Geo()
{
    // Guards against registering the types twice when the function is called again.
    static bool registered = false;
    if (registered) {
        return;
    }
    registered = true;
    // The engine calls the factory when it first needs the singleton and owns the object returned.
    qmlRegisterSingletonType<ShapeFileHelper>("Aerivon.Geo", 1, 0, "ShapeFileHelper",
                                              [](QQmlEngine *, QJSEngine *) -> QObject * { return new ShapeFileHelper(); });
    qmlRegisterModule("Aerivon.Geo", 1, 0);
}

namespace ShapeFileHelperDetail {

// Announces the module to the QML engine while the library loads, so that an import of
// Aerivon.Geo finds its types without the optional plugin.
const QQmlModuleRegistration aerivonGeoRegistration("Aerivon.Geo", qml_register_types_Aerivon_Geo);

} // namespace ShapeFileHelperDetail
