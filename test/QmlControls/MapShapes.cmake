# Tests of the editable map shapes and the bounding cube.
mox_add_test(NAME tst_MOXGeoBoundingCube SOURCES tst_MOXGeoBoundingCube.cpp)
