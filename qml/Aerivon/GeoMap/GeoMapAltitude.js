.pragma library

// Altitude rules that several GeoMap components share. Stateless: everything comes in as
// arguments, so one copy of the library serves every importer.

// The altitude above mean sea level at which to draw an item, before the caller adds the terrain
// bias back. A known altitude is used as it is; while it is unknown (a terrain-frame item waiting
// for its terrain query) the item stands at its height above the drawn terrain instead, so that
// it is never drawn at sea level under the surface.
function displayAmsl(amsl, aglAltitude, terrainHeight, terrainBias) {
    if (!isNaN(amsl)) {
        return amsl
    }
    const ground = isNaN(terrainHeight) ? 0 : terrainHeight
    const agl = isNaN(aglAltitude) ? 0 : aglAltitude
    return ground - terrainBias + agl
}

// The coordinate under the screen point `target` for a dragged marker: first on the level plane
// at its scene height `startZ`; when its height depends on where it stands (`heightAt`, metres at
// a coordinate), the pick is repeated at that height up to three times. The last valid pick wins;
// an invalid first pick is returned as it is.
function coordinateUnderCursor(camera, target, startZ, sceneScale, heightAt) {
    let coordinate = camera.coordinateAtScreenPoint(target, startZ)
    if (!heightAt) {
        return coordinate
    }
    for (let i = 0; i < 3 && coordinate.isValid; ++i) {
        const refined = camera.coordinateAtScreenPoint(target, heightAt(coordinate) * sceneScale)
        if (!refined.isValid) {
            break
        }
        coordinate = refined
    }
    return coordinate
}

// The offset between the drawn terrain and the altitudes a vehicle reports: the elevation data's
// height at its home minus the home's reported altitude; 0 without a surface model or a usable
// home. Terrain lookups do not notify, so callers sample it again when terrain data arrives or
// the home moves.
function homeTerrainBias(surfaceModel, home) {
    if (!surfaceModel || !home || !home.isValid || !isFinite(home.altitude)) {
        return 0
    }
    const bias = surfaceModel.terrainDataHeightAt(home) - home.altitude
    return isFinite(bias) ? bias : 0
}
