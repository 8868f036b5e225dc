#pragma once

/// The decoder choices of the "forceVideoDecoder" setting. Values 2 to 7 also name decoder
/// families. Free of any media-framework type, so the settings can use it.
namespace VideoDecoder {

enum Options : int {
    Default = 0,
    ForceSoftwareDecoder = 1,
    ForceNvidiaDecoder = 2,
    ForceVaapiDecoder = 3,
    ForceDirect3DDecoder = 4,
    ForceVideoToolboxDecoder = 5,
    ForceIntelDecoder = 6,
    ForceVulkanDecoder = 7,
    ForceHardwareDecoder = 8,
};

} // namespace VideoDecoder
