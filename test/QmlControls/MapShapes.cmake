# Tests of the editable map shapes, the bounding cube and the clipboard wipe.
mox_add_test(NAME tst_MOXGeoBoundingCube SOURCES tst_MOXGeoBoundingCube.cpp)
mox_add_test(NAME tst_MOXMapCircle SOURCES tst_MOXMapCircle.cpp)
mox_add_test(NAME tst_MOXMapPolygon SOURCES tst_MOXMapPolygon.cpp)
mox_add_test(NAME tst_MOXMapPolyline SOURCES tst_MOXMapPolyline.cpp)
mox_add_test(NAME tst_SecureClipboard SOURCES tst_SecureClipboard.cpp)
