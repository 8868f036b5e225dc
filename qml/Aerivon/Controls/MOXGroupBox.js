.pragma library

// Pure layout rules of MOXGroupBox.

// The tab to show: the current one when it is within the list and visible, else the first
// visible tab, else -1.
function validTabIndex(currentIndex, tabVisibleFlags) {
    if (currentIndex >= 0 && currentIndex < tabVisibleFlags.length && tabVisibleFlags[currentIndex]) {
        return currentIndex
    }
    for (let i = 0; i < tabVisibleFlags.length; i++) {
        if (tabVisibleFlags[i]) {
            return i
        }
    }
    return -1
}

// The width cap that makes the header buttons fit one row: buttons narrower than the fair share
// keep their width, the rest share what remains evenly.
function maxHeaderButtonWidth(buttonImplicitWidths, availableWidth, spacing) {
    const count = buttonImplicitWidths.length
    let remaining = availableWidth - spacing * Math.max(count - 1, 0)
    const sorted = buttonImplicitWidths.slice().sort(function(a, b) { return a - b })
    for (let i = 0; i < count; i++) {
        const share = remaining / (count - i)
        if (sorted[i] > share) {
            return Math.max(share, 0)
        }
        remaining -= sorted[i]
    }
    return availableWidth
}

// The same objects in the same order.
function sameItems(first, second) {
    if (first.length !== second.length) {
        return false
    }
    for (let i = 0; i < first.length; i++) {
        if (first[i] !== second[i]) {
            return false
        }
    }
    return true
}

// The two pieces of the top border left and right of the header gap.
function topBorderSegments(width, radius, gapStart, gapEnd) {
    const leftEnd = Math.max(Math.min(gapStart, width - radius), radius)
    const rightStart = Math.min(Math.max(gapEnd, radius), width - radius)
    return [
        { x: radius, width: leftEnd - radius },
        { x: rightStart, width: width - radius - rightStart }
    ]
}

// The layout whose children get dividers.
function dividerLayout(hasTabs, currentTab, contentLayout) {
    return hasTabs ? currentTab : contentLayout
}

// A divider follows an item only when the item is visible and not a repeater, and a later item
// is visible and not a repeater. `items` are {visible, isRepeater}, top to bottom.
function dividerVisibleAfter(index, items) {
    const item = items[index]
    if (!item || !item.visible || item.isRepeater) {
        return false
    }
    for (let i = index + 1; i < items.length; i++) {
        if (items[i].visible && !items[i].isRepeater) {
            return true
        }
    }
    return false
}
