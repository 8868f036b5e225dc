.pragma library

// The map visual files mission items name, resolved (file selectors included) once for all the
// delegates that load one: a large mission's markers would otherwise each resolve the same name.

var _resolved = ({})

// The full URL of a map visual named relative to this folder.
function resolve(name) {
    var url = _resolved[name]
    if (url === undefined) {
        url = Qt.resolvedUrl(name)
        _resolved[name] = url
    }
    return url
}
