.pragma library

// Row tables of the PX4 setup pages: which rows and cells the connected vehicle supports, which
// rows are active for the current parameter values, and how rows group under headings. Pure
// functions; the pages hand in the vehicle's class flags and parameter look-ups.

function cellParams(cell) {
    if (cell.thresholdBar !== undefined) {
        return cell.thresholdBar
    }
    return cell.param !== undefined ? [cell.param] : []
}

function _vehicleMatches(list, vehicleClasses) {
    if (list === undefined) {
        return true
    }
    for (let i = 0; i < list.length; i++) {
        if (vehicleClasses && vehicleClasses[list[i]] === true) {
            return true
        }
    }
    return false
}

function visibleRows(rows, vehicleClasses, paramExists) {
    const shown = []
    for (let r = 0; r < rows.length; r++) {
        const row = rows[r]
        if (!_vehicleMatches(row.vehicles, vehicleClasses)) {
            continue
        }
        const cells = []
        const params = []
        for (let c = 0; c < row.cells.length; c++) {
            const cell = row.cells[c]
            if (!_vehicleMatches(cell.vehicles, vehicleClasses)) {
                continue
            }
            if (cell.onlyIfMissing !== undefined && paramExists(cell.onlyIfMissing)) {
                continue
            }
            const names = cellParams(cell)
            let all = true
            for (let n = 0; n < names.length; n++) {
                if (!paramExists(names[n])) {
                    all = false
                    break
                }
            }
            if (!all) {
                continue
            }
            cells.push(cell)
            for (let n = 0; n < names.length; n++) {
                if (params.indexOf(names[n]) < 0) {
                    params.push(names[n])
                }
            }
        }
        if (params.length === 0) {
            continue
        }
        const copy = {}
        for (const key in row) {
            copy[key] = row[key]
        }
        copy.cells = cells
        copy.params = params
        copy.warnOnly = row.warnOnly === true
        shown.push(copy)
    }
    return shown
}

function _conditionsHold(conditions, rawValueOf, requireAvailable) {
    let available = 0
    for (let i = 0; i < conditions.length; i++) {
        const condition = conditions[i]
        if (condition.onlyIfMissing !== undefined && rawValueOf(condition.onlyIfMissing) !== undefined) {
            continue
        }
        const value = rawValueOf(condition.param)
        if (value === undefined) {
            continue
        }
        available++
        switch (condition.op) {
        case "gt": if (!(value > condition.value)) return false; break
        case "ge": if (!(value >= condition.value)) return false; break
        case "ne": if (value === condition.value) return false; break
        case "eq": if (value !== condition.value) return false; break
        default: break
        }
    }
    return !requireAvailable || available > 0
}

function isRowActive(row, rawValueOf) {
    if (!_conditionsHold(row.activeWhen !== undefined ? row.activeWhen : [], rawValueOf, false)) {
        return false
    }
    if (row.activeWhenAny === undefined) {
        return true
    }
    for (let i = 0; i < row.activeWhenAny.length; i++) {
        if (_conditionsHold(row.activeWhenAny[i], rawValueOf, true)) {
            return true
        }
    }
    return false
}

function isOptionalRow(row) {
    return row.activeWhen !== undefined || row.activeWhenAny !== undefined
}

function allParams(rows) {
    const names = []
    for (let r = 0; r < rows.length; r++) {
        for (let c = 0; c < rows[r].cells.length; c++) {
            const cellNames = cellParams(rows[r].cells[c])
            for (let n = 0; n < cellNames.length; n++) {
                if (names.indexOf(cellNames[n]) < 0) {
                    names.push(cellNames[n])
                }
            }
        }
    }
    return names
}

function usedParams(row, cellUsed) {
    const names = []
    for (let c = 0; c < row.cells.length; c++) {
        if (!cellUsed(row.cells[c])) {
            continue
        }
        const cellNames = cellParams(row.cells[c])
        for (let n = 0; n < cellNames.length; n++) {
            if (names.indexOf(cellNames[n]) < 0) {
                names.push(cellNames[n])
            }
        }
    }
    return names
}

function groupRows(rows) {
    const groups = []
    for (let r = 0; r < rows.length; r++) {
        if (groups.length === 0 || groups[groups.length - 1].name !== rows[r].group) {
            groups.push({ name: rows[r].group, rows: [] })
        }
        groups[groups.length - 1].rows.push(rows[r])
    }
    return groups
}

function hasShownRowAbove(groupRows, row, shown) {
    let any = false
    for (let r = 0; r < groupRows.length; r++) {
        if (groupRows[r].id === row.id) {
            return any
        }
        if (shown(groupRows[r])) {
            any = true
        }
    }
    return false
}
