.pragma library

// Texts and geometry of the video views: bit rates and durations for the statistics groups, the
// fitted size of a video in its view, the pinch-zoom step rule and the thermal overlay's box.

// Fit modes as the videoFit setting stores them.
var FitWidth = 0
var FitHeight = 1
var FitFill = 2
var FitNoCrop = 3

// Thermal modes as the camera reports them.
var ThermalOff = 0
var ThermalBlend = 1
var ThermalFull = 2
var ThermalPip = 3

// "12.3 Mbit/s" from 1000 kbit/s up, "850 kbit/s" below.
function bitrateText(kbps) {
    var value = Number(kbps)
    if (value >= 1000) {
        return (value / 1000).toFixed(1) + " Mbit/s"
    }
    return value.toFixed(0) + " kbit/s"
}

// "3.2 ms", or "--" while the jitter is not measured (negative).
function jitterText(ms) {
    var value = Number(ms)
    if (!(value >= 0)) {
        return "--"
    }
    return value.toFixed(1) + " ms"
}

function _twoDigits(n) {
    return n < 10 ? "0" + n : String(n)
}

// "1:02:03" with hours, "0:59" without.
function durationText(ms) {
    var total = Math.floor(Math.max(0, Number(ms)) / 1000)
    var hours = Math.floor(total / 3600)
    var minutes = Math.floor(total / 60) % 60
    var seconds = total % 60
    if (hours > 0) {
        return hours + ":" + _twoDigits(minutes) + ":" + _twoDigits(seconds)
    }
    return minutes + ":" + _twoDigits(seconds)
}

// The width of the video inside a view of viewWidth x viewHeight for aspect ratio ar (0 unknown).
function fittedWidth(viewWidth, viewHeight, ar, fit) {
    var viewRatio = viewHeight > 0 ? viewWidth / viewHeight : 0
    if (ar > 0 && (fit === FitHeight || (fit === FitFill && viewRatio < ar) || (fit === FitNoCrop && viewRatio > ar))) {
        return viewHeight * ar
    }
    return viewWidth
}

// The height of the video inside the view, the counterpart of fittedWidth.
function fittedHeight(viewWidth, viewHeight, ar, fit) {
    var viewRatio = viewHeight > 0 ? viewWidth / viewHeight : 0
    if (ar > 0 && (fit === FitWidth || (fit === FitFill && viewRatio > ar) || (fit === FitNoCrop && viewRatio < ar))) {
        return viewWidth / ar
    }
    return viewHeight
}

// True when the fit mode cuts off part of the picture, so the outputs crop instead of letterbox.
function fitCrops(viewWidth, viewHeight, ar, fit) {
    var viewRatio = viewHeight > 0 ? viewWidth / viewHeight : 0
    return fit === FitFill || (ar > 0 && ((fit === FitWidth && viewRatio > ar) || (fit === FitHeight && viewRatio < ar)))
}

// The zoom step count a pinch of this scale asks for: one step per stepScale factor either way.
function pinchTarget(scale, stepScale) {
    if (!(scale > 0) || !(stepScale > 1)) {
        return 0
    }
    return Math.round(Math.log(scale) / Math.log(stepScale))
}

// The one step (+1 tele, -1 wide, 0 none) to send now, given the target and the steps already sent.
function pinchStep(target, sent) {
    if (target > sent) {
        return 1
    }
    if (target < sent) {
        return -1
    }
    return 0
}

// The thermal overlay's box in its parent: { width, height, pip }. mode is the camera's thermal
// mode, hasCamera whether a camera is set, ar the thermal stream's aspect ratio, fontHeight and
// fontWidth the default font pixel sizes.
function thermalBox(mode, hasCamera, parentWidth, parentHeight, ar, fontHeight, fontWidth) {
    var boxWidth = 0
    var boxHeight = 0
    var pip = hasCamera && mode === ThermalPip
    if (hasCamera) {
        if (mode === ThermalFull) {
            boxWidth = parentWidth
            boxHeight = parentHeight
        } else if (pip) {
            boxWidth = Math.max(0, parentWidth - pipLeftMargin(fontWidth))
            boxHeight = fontHeight * 12
        } else {
            boxWidth = parentWidth * 0.85
            boxHeight = parentHeight * 0.85
        }
    }
    if (!(ar > 0)) {
        return { width: 0, height: 0, pip: pip }
    }
    var width = Math.min(boxWidth, boxHeight * ar)
    return { width: width, height: width / ar, pip: pip }
}

// The picture-in-picture box's margins from the parent's top left.
function pipLeftMargin(fontWidth) {
    return fontWidth * 12
}

function pipTopMargin(topInset, fontHeight) {
    return topInset + fontHeight * 0.5
}
