import QtQuick

// An untinted scalable image (logos, diagrams), re-rasterised at the item's size.
Image {
    fillMode: Image.PreserveAspectFit
    smooth: true
    mipmap: true
    sourceSize.width: width > 0 ? width : undefined
    sourceSize.height: height > 0 ? height : undefined
}
