# Object list model of the QML support objects (owned by the links work).
mox_add_sources(
    IncrementalListModel.h IncrementalListModel.cpp
    MapViewportFilterModel.h MapViewportFilterModel.cpp
)
