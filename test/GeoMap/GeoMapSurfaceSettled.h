#pragma once

// When a GeoMap view's surface has settled: its patch set is complete and, while the view drapes
// imagery, every patch it shows has a picture (its own or a coarser one's). Pictures of a view
// are only comparable once this holds: a patch still waiting for its tile is drawn in the bare
// ground colour.

#include "GeoScene.h"
#include "SurfaceModel.h"
#include "SurfacePatchModel.h"

#include <QtCore/QObject>

inline bool geoMapSurfaceSettled(const QObject *patchModel)
{
    const auto *model = qobject_cast<const SurfacePatchModel *>(patchModel);
    if (!model || !model->surfaceModel() || model->surfaceModel()->hasDeferredWork() || model->patchCount() == 0) {
        return false;
    }
    if (!model->tileImageSource()) {
        return true;
    }
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row);
        if (!model->data(index, SurfacePatchModel::CoveredRole).toBool()
            && !model->data(index, SurfacePatchModel::HasTileImageRole).toBool()) {
            return false;
        }
    }
    return true;
}
