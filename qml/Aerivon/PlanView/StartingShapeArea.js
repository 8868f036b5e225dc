.pragma library

// Where an editor's "Basic" lays a pattern's first shape: the area the plan view keeps in sight
// (found among the editor's parents), as a centre and half sizes in metres. Null outside a plan
// view or before its map can place anything.
function of(item) {
    for (let parent = item ? item.parent : null; parent; parent = parent.parent) {
        if (typeof parent.defaultShapeArea === "function") {
            const area = parent.defaultShapeArea()
            return area && area.center && area.center.isValid ? area : null
        }
    }
    return null
}
