# The states that talk MAVLink to the machine's vehicle.
mox_add_sources(
    WaitForMavlinkMessageState.h WaitForMavlinkMessageState.cpp
    WaitForParamResponseState.h WaitForParamResponseState.cpp
    SendMavlinkMessageState.h SendMavlinkMessageState.cpp
    SendMavlinkCommandState.h SendMavlinkCommandState.cpp
    RetryableRequestMessageState.h RetryableRequestMessageState.cpp
)
# What those states use of the vehicle, which the vehicle's folder implements (outside the unity
# batches, so that the batches stay as they were).
mox_add_sources(MAVLinkStateVehicle.h MAVLinkStateVehicle.cpp)
set_source_files_properties(MAVLinkStateVehicle.cpp TARGET_DIRECTORY DroviStationCore PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
