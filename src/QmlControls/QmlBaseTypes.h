#pragma once

#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>

#include "MOXPalette.h"
#include "QmlObjectListModel.h"
#include "QmlObjectTreeModel.h"

// The QML types of the library below the core (the object models and the palette, MoxQmlBase),
// registered in the module "MOX" together with the core's own types.

struct MOXPaletteQmlType
{
    Q_GADGET
    QML_FOREIGN(MOXPalette)
    QML_NAMED_ELEMENT(MOXPalette)
};

struct QmlObjectListModelQmlType
{
    Q_GADGET
    QML_FOREIGN(QmlObjectListModel)
    QML_NAMED_ELEMENT(QmlObjectListModel)
    QML_UNCREATABLE("")
};

struct QmlObjectTreeModelQmlType
{
    Q_GADGET
    QML_FOREIGN(QmlObjectTreeModel)
    QML_NAMED_ELEMENT(QmlObjectTreeModel)
    QML_UNCREATABLE("")
};
