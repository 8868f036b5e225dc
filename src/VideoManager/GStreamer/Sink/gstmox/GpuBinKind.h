#pragma once

/// The GPU stage the sink bin puts behind its converter.
enum class GpuBinKind : int {
    Passthrough = 0,   ///< none; system memory
    GlUpload = 1,      ///< "glupload" then "glcolorconvert"
    DirectDmaBuf = 2,  ///< none; the sink takes DMABuf memory
    D3D12Convert = 3,  ///< "d3d12upload" then "d3d12convert"
};

/// "passthrough", "glupload", "direct DMABuf", "d3d12convert".
inline const char *gpuBinKindName(GpuBinKind kind)
{
    switch (kind) {
    case GpuBinKind::GlUpload:
        return "glupload";
    case GpuBinKind::DirectDmaBuf:
        return "direct DMABuf";
    case GpuBinKind::D3D12Convert:
        return "d3d12convert";
    case GpuBinKind::Passthrough:
    default:
        return "passthrough";
    }
}
