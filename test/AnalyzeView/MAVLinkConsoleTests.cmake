# The MAVLink console: the terminal layout of the shell's output, the controller against a
# scripted vehicle whose shell device is a real shell in a pseudo-terminal (python3's pty), and
# the page driven with key presses.
mox_add_test(NAME tst_MAVLinkConsoleTerminal SOURCES tst_MAVLinkConsoleTerminal.cpp TIMEOUT 60)
mox_add_test(NAME tst_MAVLinkConsoleController SOURCES tst_MAVLinkConsoleController.cpp
    "${PROJECT_SOURCE_DIR}/test/Vehicle/VehicleTestSupport.h" LIBRARIES MoxScriptedVehicle TIMEOUT 180)
mox_add_test(NAME tst_MAVLinkConsolePage SOURCES tst_MAVLinkConsolePage.cpp "${PROJECT_SOURCE_DIR}/test/UI/MainWindowTestSupport.h"
    "${PROJECT_SOURCE_DIR}/test/Vehicle/VehicleTestSupport.h" LIBRARIES MoxScriptedVehicle TIMEOUT 180)
