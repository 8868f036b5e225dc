# The states that talk MAVLink to the machine's vehicle.
mox_add_sources(
    WaitForMavlinkMessageState.h WaitForMavlinkMessageState.cpp
    WaitForParamResponseState.h WaitForParamResponseState.cpp
    SendMavlinkMessageState.h SendMavlinkMessageState.cpp
    SendMavlinkCommandState.h SendMavlinkCommandState.cpp
    RetryableRequestMessageState.h RetryableRequestMessageState.cpp
)
