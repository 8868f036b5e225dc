import QtQuick
import QtQuick.Controls

// A bar of MOXTabButtons. The style's own bar is a strip of the Qt palette's window colour (white
// on the dark colour scheme too); the page's colour shows through instead.
TabBar {
    background: Item { }
}
