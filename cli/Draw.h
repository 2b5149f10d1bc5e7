#pragma once

#include "names/SplitMix64.h"

#include <cstdint>

namespace quillbrook::bulk {

// A number in [0, bound), every one equally likely: draws below the largest
// multiple of `bound` that fits in 64 bits are kept and reduced, the few above
// it are drawn again. `bound` must not be 0.
std::uint64_t DrawBelow(SplitMix64& generator, std::uint64_t bound);

// A seed that differs from run to run, for when the user gives none.
std::uint64_t FreshSeed();

} // namespace quillbrook::bulk
