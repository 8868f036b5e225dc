.pragma library

// Checks of the addresses typed into the link forms.

function isPort(text) {
    return /^[0-9]{1,5}$/.test(text) && Number(text) >= 1 && Number(text) <= 65535
}

function _isIPv4(text) {
    const parts = text.split(".")
    if (parts.length !== 4) {
        return false
    }
    return parts.every(function(part) { return /^[0-9]{1,3}$/.test(part) && Number(part) <= 255 })
}

function _isHostName(text) {
    if (text.length === 0 || text.length > 253) {
        return false
    }
    const labels = text.split(".")
    if (labels.every(function(label) { return /^[0-9]+$/.test(label) })) {
        return false    // digits only: a malformed IPv4 address, not a name
    }
    return labels.every(function(label) { return /^[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?$/.test(label) })
}

function _isIPv6(text) {
    if (!/^[0-9A-Fa-f:.]+$/.test(text) || text.indexOf(":") < 0) {
        return false
    }
    const doubleColons = text.split("::").length - 1
    if (doubleColons > 1) {
        return false
    }
    const groups = text.split(":").filter(function(group) { return group !== "" })
    return groups.length <= 8 && groups.every(function(group) { return /^[0-9A-Fa-f]{1,4}$/.test(group) || _isIPv4(group) })
}

// An IPv4 address, an IPv6 address (bare or in brackets) or a host name.
function isHost(text) {
    if (text.startsWith("[") && text.endsWith("]")) {
        return _isIPv6(text.slice(1, -1))
    }
    return _isIPv4(text) || _isIPv6(text) || _isHostName(text)
}

// "host:port" with a bracketed IPv6 address allowed; returns { host, port } or null.
function splitHostPort(text) {
    const trimmed = text.trim()
    const match = /^(\[[^\]]+\]|[^:]+):([0-9]+)$/.exec(trimmed)
    if (!match || !isHost(match[1]) || !isPort(match[2])) {
        return null
    }
    return { host: match[1], port: Number(match[2]) }
}
