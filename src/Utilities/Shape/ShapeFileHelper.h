#pragma once

// Front of the KML and shapefile readers: which reader a file name calls for, and the name
// filters of the file dialogs. Registered as the QML singleton ShapeFileHelper of module
// Aerivon.Geo.

#include <QtCore/QObject>
#include <QtCore/QStringList>

#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(ShapeFileHelperLog)

class ShapeFileHelper : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList fileDialogKMLFilters READ fileDialogKMLFilters CONSTANT)
    Q_PROPERTY(QStringList fileDialogKMLOrSHPFilters READ fileDialogKMLOrSHPFilters CONSTANT)

public:
    enum ShapeType {
        Error = 0,
        KML = 1,
        SHP = 2,
    };
    Q_ENUM(ShapeType)

    explicit ShapeFileHelper(QObject *parent = nullptr);

    static QStringList fileDialogKMLFilters();
    static QStringList fileDialogKMLOrSHPFilters();

    static ShapeType determineShapeType(const QString &file, QString &errorString);
};

// Registers the types of the QML module Aerivon.Geo (ShapeFileHelper 1.0). Runs during static
// initialisation; safe to call again.
extern "C" Q_DECL_EXPORT void qml_register_types_Aerivon_Geo();
