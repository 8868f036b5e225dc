.pragma library

// Instance selection of the failure injection page: which instances a command names, and the
// catalogue look-ups of the pickers.

// The command's instance parameters for the selected instance numbers: 0 means all; one number is
// sent as itself; several as a bit mask (bit n - 1 for instance n) with param3 not a number.
function instanceSend(selected) {
    const sorted = selected.slice().sort(function(a, b) { return a - b })
    if (sorted.indexOf(0) >= 0) {
        return { param3: 0, param4: 0, label: "all" }
    }
    if (sorted.length === 1) {
        return { param3: sorted[0], param4: 0, label: String(sorted[0]) }
    }
    let mask = 0
    for (let i = 0; i < sorted.length; i++) {
        mask |= 1 << (sorted[i] - 1)
    }
    return { param3: NaN, param4: mask, label: sorted.join(", ") }
}

function toggleInstance(selected, n) {
    const result = selected.filter(function(value) { return value !== 0 })
    const at = result.indexOf(n)
    if (at >= 0) {
        result.splice(at, 1)
    } else {
        result.push(n)
    }
    return result
}

function _find(list, key, value) {
    for (let i = 0; i < list.length; i++) {
        if (list[i][key] === value) {
            return i
        }
    }
    return -1
}

function unitName(units, unit) {
    const at = _find(units, "unit", unit)
    return at >= 0 ? units[at].name : String(unit)
}

function typeName(types, type) {
    const at = _find(types, "type", type)
    return at >= 0 ? types[at].name : String(type)
}

function indexOfUnit(units, unit) {
    return Math.max(0, _find(units, "unit", unit))
}

function indexOfType(types, type) {
    return Math.max(0, _find(types, "type", type))
}
