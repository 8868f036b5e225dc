.pragma library

// Drawing rules shared by the mesh topology graph and the mesh map overlay: the colour of a radio
// link direction by its SNR, the line of each reported direction (two directions side by side),
// and finding the link under the pointer. Positions are maps from node number to {x, y}.

var noValueColor = "#8492a2"
var goodColor = "#32b86b"
var fairColor = "#e5b82e"
var poorColor = "#df5b5b"

// The colour of one direction: below 0 (no usable value) grey, above 20 dB green, 10 to 20 dB
// yellow, below 10 dB red.
function snrColor(snr) {
    if (snr < 0) {
        return noValueColor
    }
    if (snr > 20) {
        return goodColor
    }
    if (snr >= 10) {
        return fairColor
    }
    return poorColor
}

// The nodes on a circle, the first at the top, clockwise; a single node in the middle.
function circleLayout(nodes, width, height, inset) {
    var positions = {}
    var count = nodes ? nodes.length : 0
    var cx = width / 2
    var cy = height / 2
    var radius = Math.max(0, Math.min(width, height) / 2 - inset)
    for (var i = 0; i < count; i++) {
        var angle = -Math.PI / 2 + 2 * Math.PI * i / count
        positions[nodes[i].nodeId] = count === 1 ? { x: cx, y: cy }
                                                 : { x: cx + radius * Math.cos(angle), y: cy + radius * Math.sin(angle) }
    }
    return positions
}

// One line per reported direction of every link whose two ends have a position: {from, to, pair
// (lower and higher node number), snr, color, dashed, x1, y1, x2, y2}. When both directions are
// reported they run side by side, `spacing` apart.
function linkSegments(links, positions, spacing) {
    var segments = []
    for (var i = 0; links && i < links.length; i++) {
        var link = links[i]
        var a = positions[link.from]
        var b = positions[link.to]
        if (!a || !b) {
            continue
        }
        var directions = []
        if (link.forwardPresent) {
            directions.push({ from: link.from, to: link.to, snr: link.forwardSnr })
        }
        if (link.reversePresent) {
            directions.push({ from: link.to, to: link.from, snr: link.reverseSnr })
        }
        var dx = b.x - a.x
        var dy = b.y - a.y
        var length = Math.sqrt(dx * dx + dy * dy) || 1
        var nx = -dy / length
        var ny = dx / length
        for (var d = 0; d < directions.length; d++) {
            var direction = directions[d]
            var shift = directions.length === 2 ? (d === 0 ? -spacing / 2 : spacing / 2) : 0
            var start = positions[direction.from]
            var end = positions[direction.to]
            segments.push({ from: direction.from, to: direction.to, pairFrom: link.from, pairTo: link.to,
                            snr: direction.snr, color: snrColor(direction.snr), dashed: direction.snr < 0,
                            x1: start.x + nx * shift, y1: start.y + ny * shift,
                            x2: end.x + nx * shift, y2: end.y + ny * shift })
        }
    }
    return segments
}

function _distanceToSegment(px, py, s) {
    var dx = s.x2 - s.x1
    var dy = s.y2 - s.y1
    var lengthSquared = dx * dx + dy * dy
    var t = lengthSquared > 0 ? Math.max(0, Math.min(1, ((px - s.x1) * dx + (py - s.y1) * dy) / lengthSquared)) : 0
    var cx = s.x1 + t * dx - px
    var cy = s.y1 + t * dy - py
    return Math.sqrt(cx * cx + cy * cy)
}

// The link (its lower and higher node number) nearest to the point within `tolerance`, or null.
function linkAt(segments, px, py, tolerance) {
    var best = null
    var bestDistance = tolerance
    for (var i = 0; segments && i < segments.length; i++) {
        var distance = _distanceToSegment(px, py, segments[i])
        if (distance <= bestDistance) {
            bestDistance = distance
            best = { from: segments[i].pairFrom, to: segments[i].pairTo }
        }
    }
    return best
}

function _strokeLine(ctx, x1, y1, x2, y2, dash) {
    ctx.beginPath()
    if (dash <= 0) {
        ctx.moveTo(x1, y1)
        ctx.lineTo(x2, y2)
    } else {
        var dx = x2 - x1
        var dy = y2 - y1
        var length = Math.sqrt(dx * dx + dy * dy)
        for (var along = 0; along < length; along += 2 * dash) {
            var to = Math.min(length, along + dash)
            ctx.moveTo(x1 + dx * along / length, y1 + dy * along / length)
            ctx.lineTo(x1 + dx * to / length, y1 + dy * to / length)
        }
    }
    ctx.stroke()
}

// Strokes the segments with a small arrow head at two thirds of each line; with a focused node
// (not 0) the lines that do not touch it are faded.
function paintSegments(ctx, segments, focusNode, lineWidth) {
    for (var i = 0; segments && i < segments.length; i++) {
        var s = segments[i]
        var inFocus = focusNode <= 0 || s.from === focusNode || s.to === focusNode
        ctx.globalAlpha = inFocus ? 1.0 : 0.2
        ctx.strokeStyle = s.color
        ctx.fillStyle = s.color
        ctx.lineWidth = (focusNode > 0 && inFocus) ? lineWidth * 1.5 : lineWidth
        _strokeLine(ctx, s.x1, s.y1, s.x2, s.y2, s.dashed ? lineWidth * 3 : 0)
        var dx = s.x2 - s.x1
        var dy = s.y2 - s.y1
        var length = Math.sqrt(dx * dx + dy * dy)
        if (length > lineWidth * 12) {
            var ux = dx / length
            var uy = dy / length
            var tipX = s.x1 + dx * 2 / 3
            var tipY = s.y1 + dy * 2 / 3
            var size = lineWidth * 3
            ctx.beginPath()
            ctx.moveTo(tipX, tipY)
            ctx.lineTo(tipX - ux * size * 1.6 - uy * size, tipY - uy * size * 1.6 + ux * size)
            ctx.lineTo(tipX - ux * size * 1.6 + uy * size, tipY - uy * size * 1.6 - ux * size)
            ctx.closePath()
            ctx.fill()
        }
    }
    ctx.globalAlpha = 1.0
}
