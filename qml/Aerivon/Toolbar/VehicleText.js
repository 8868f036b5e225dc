.pragma library

// Links in text a vehicle sends (health descriptions, status messages) come from outside: a
// vehicle or a spoofed link can put any address there. Only web addresses are opened, and only
// after the operator has seen where they lead; "param://" links stay inside the station.

// What to do with a clicked link: { kind: "param", name } for a parameter of the vehicle,
// { kind: "web", url } for an http or https address to confirm first, { kind: "refused" } for
// anything else (files, other programs' schemes, scripts).
function classifyLink(link) {
    const text = String(link === undefined || link === null ? "" : link).trim()
    const lower = text.toLowerCase()
    if (lower.startsWith("param://")) {
        const name = text.substring(8)
        if (/^[A-Za-z0-9_]{1,32}$/.test(name)) {
            return { kind: "param", name: name }
        }
        return { kind: "refused" }
    }
    const match = /^(https?):\/\/([^\/\s?#@\\]+)(?:[\/?#][^\s]*)?$/i.exec(text)
    if (match) {
        return { kind: "web", url: text, host: match[2] }
    }
    return { kind: "refused" }
}

// Vehicle text shown as rich text: everything the vehicle sent is escaped first, so it cannot
// add markup of its own.
function escapeHtml(text) {
    return String(text).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;")
}

// A reading shown as unknown when it is not a finite number or lies outside [minimum, maximum].
function isKnown(value, minimum, maximum) {
    const number = Number(value)
    if (value === null || value === undefined || value === "" || !isFinite(number)) {
        return false
    }
    if (minimum !== undefined && number < minimum) {
        return false
    }
    if (maximum !== undefined && number > maximum) {
        return false
    }
    return true
}

// A number with `decimals` decimals, or "--" when it is not known.
function formatValue(value, decimals, minimum, maximum) {
    return isKnown(value, minimum, maximum) ? Number(value).toFixed(decimals) : "--"
}
