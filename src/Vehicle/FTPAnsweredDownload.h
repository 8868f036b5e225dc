#pragma once

// What the download's rules on the link's reading thread (FTPBurstAnswer, FTPGapReadAnswer and
// the re-open of FTPStepAnswer) all know of the download they answer for: whose replies they
// take, how their requests are framed, the file and the re-opens it has left. Each rule's own
// account of the download extends it.

#include <cstdint>

struct FTPAnsweredDownload {
    uint32_t vehicleId = 0;
    uint8_t ftpCompId = 0;
    uint32_t stationId = 0;
    uint8_t stationCompId = 0;
    uint8_t channel = 0;
    uint8_t session = 0;
    uint8_t chunkSize = 0;
    uint32_t fileSize = 0;
    bool checksize = true;
    /// Re-opens the download has left after a lost session (none: a loss ends it).
    int reopensLeft = 0;
};
