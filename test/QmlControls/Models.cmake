# Object list model tests (owned by the links work).
mox_add_test(NAME tst_QmlObjectListModel SOURCES tst_QmlObjectListModel.cpp)
mox_add_test(NAME tst_IncrementalListModel SOURCES tst_IncrementalListModel.cpp)
mox_add_test(NAME tst_MapViewportFilterModel SOURCES tst_MapViewportFilterModel.cpp)
mox_add_test(NAME tst_ObjectSignalWatch SOURCES tst_ObjectSignalWatch.cpp)
