.pragma library

// Quaternion poses of the calibration's vehicle view, as [w, x, y, z]. The world has y up; the
// vehicle's nose points along -z and its right wing along +x.

var identity = [1, 0, 0, 0]

function axisAngle(x, y, z, degrees) {
    const half = degrees * Math.PI / 360
    const s = Math.sin(half)
    return [Math.cos(half), x * s, y * s, z * s]
}

function multiply(a, b) {
    return [a[0] * b[0] - a[1] * b[1] - a[2] * b[2] - a[3] * b[3],
            a[0] * b[1] + a[1] * b[0] + a[2] * b[3] - a[3] * b[2],
            a[0] * b[2] - a[1] * b[3] + a[2] * b[0] + a[3] * b[1],
            a[0] * b[3] + a[1] * b[2] - a[2] * b[1] + a[3] * b[0]]
}

function conjugate(q) { return [q[0], -q[1], -q[2], -q[3]] }

function rotate(q, v) {
    const r = multiply(multiply(q, [0, v[0], v[1], v[2]]), conjugate(q))
    return [r[1], r[2], r[3]]
}

function _dot(a, b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3] }

function _normalise(q) {
    const length = Math.sqrt(_dot(q, q))
    return length > 0 ? q.map(function(c) { return c / length }) : identity.slice()
}

function angleBetween(a, b) {
    return 2 * Math.acos(Math.min(1, Math.abs(_dot(a, b)))) * 180 / Math.PI
}

function slerp(a, b, t) {
    let dot = _dot(a, b)
    let sign = 1
    if (dot < 0) {
        sign = -1
        dot = -dot
    }
    dot = Math.min(1, dot)
    const theta = Math.acos(dot)
    let wa = 1 - t
    let wb = t
    const s = Math.sin(theta)
    if (s > 1e-6) {
        wa = Math.sin((1 - t) * theta) / s
        wb = Math.sin(t * theta) / s
    }
    wb *= sign
    return _normalise([wa * a[0] + wb * b[0], wa * a[1] + wb * b[1], wa * a[2] + wb * b[2], wa * a[3] + wb * b[3]])
}

var _down = { level: [0, -1, 0], nose: [0, 0, -1], left: [-1, 0, 0], tail: [0, 0, 1], right: [1, 0, 0], flipped: [0, 1, 0] }

function bodyDown(side) { return _down.hasOwnProperty(side) ? _down[side].slice() : [0, -1, 0] }

function sidePose(side) {
    switch (side) {
    case "nose": return axisAngle(1, 0, 0, -90)
    case "left": return axisAngle(0, 0, 1, 90)
    case "tail": return axisAngle(1, 0, 0, 90)
    case "right": return axisAngle(0, 0, 1, -90)
    case "flipped": return axisAngle(0, 0, 1, 180)
    default: return identity.slice()
    }
}

function _finite(value) { return isFinite(value) ? value : 0 }

// Roll is right wing down, pitch nose up, heading clockwise seen from above.
function attitudePose(roll, pitch, heading) {
    return multiply(multiply(axisAngle(0, 1, 0, -_finite(heading)), axisAngle(1, 0, 0, _finite(pitch))), axisAngle(0, 0, 1, -_finite(roll)))
}

// The pose of the side nearest to the current pose over the four headings, so that tipping onto
// a neighbouring side is a single quarter turn.
function tipTarget(current, side) {
    const headings = [0, 90, -90, 180]
    let best = null
    let bestAngle = Infinity
    for (let i = 0; i < headings.length; i++) {
        const candidate = multiply(axisAngle(0, 1, 0, headings[i]), sidePose(side))
        const angle = angleBetween(candidate, current)
        if (angle < bestAngle - 1e-6) {
            best = candidate
            bestAngle = angle
        }
    }
    return best
}

// The height of the centre above the ground for a box of half sizes `half` in the pose q.
function restHeight(q, half) {
    const w = q[0], x = q[1], y = q[2], z = q[3]
    return Math.abs(2 * (x * y + w * z)) * half[0] + Math.abs(1 - 2 * (x * x + z * z)) * half[1] + Math.abs(2 * (y * z - w * x)) * half[2]
}
