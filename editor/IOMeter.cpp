#include "IOMeter.h"

IOMeter::IOMeter (std::function<float()> inputLevel, std::function<float()> inputPeak,
                  std::function<float()> outputLevel, std::function<float()> outputPeak)
    : inputLevelSource (std::move (inputLevel)),
      inputPeakSource (std::move (inputPeak)),
      outputLevelSource (std::move (outputLevel)),
      outputPeakSource (std::move (outputPeak))
{
}

IOMeter::~IOMeter() = default;
