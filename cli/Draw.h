#pragma once

#include <cstdint>

namespace quillbrook::bulk {

// SplitMix64: a 64-bit counter stepped by the golden ratio and mixed by two
// multiply-xorshift rounds. Its output is fixed by these few lines alone, so
// one seed gives the same numbers with every compiler, library and platform.
class SplitMix64 {
public:
    explicit SplitMix64(std::uint64_t seed) : state_(seed) {}

    std::uint64_t Next();

private:
    std::uint64_t state_;
};

// A number in [0, bound), every one equally likely: draws below the largest
// multiple of `bound` that fits in 64 bits are kept and reduced, the few above
// it are drawn again. `bound` must not be 0.
std::uint64_t DrawBelow(SplitMix64& generator, std::uint64_t bound);

// A seed that differs from run to run, for when the user gives none.
std::uint64_t FreshSeed();

} // namespace quillbrook::bulk
