# Object list model of the QML support objects (owned by the links work).
mox_add_sources(
    QmlObjectListModel.h QmlObjectListModel.cpp
    IncrementalListModel.h IncrementalListModel.cpp
    MapViewportFilterModel.h MapViewportFilterModel.cpp
)
