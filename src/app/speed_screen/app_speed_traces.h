#pragma once
// What the acquisition worker prepares for the drawing of a new acquisition:
// everything that costs time with the number of frames is done off the main
// thread, so that the drawing only swaps data in.
#include <memory>
#include <vector>

#include "app/app.h"
#include "plot/minmax_summary.h"
#include "speed/acquisition_math.h"

struct App::TracesVitesse {
    std::shared_ptr<const std::vector<float>> recording;  // Micro 2's mean removed
    AcquisitionFrames frames;
    TraceLayout layout;
    int frequence = 0;  // the rate recorded at
    // Micro 1's kept frames plus D; Micro 2's kept frames less their mean.
    std::shared_ptr<const MinMaxSummary> micro1;
    std::shared_ptr<const MinMaxSummary> micro2;
};

// Works out the traces of a finished recording (any thread). False when no
// frame is kept.
bool preparer_traces_vitesse(std::vector<float> interleaved, const AcquisitionFrames& frames,
                             int frequence, App::TracesVitesse& traces);
