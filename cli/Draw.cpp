#include "Draw.h"

#include <chrono>
#include <random>

namespace quillbrook::bulk {

std::uint64_t DrawBelow(SplitMix64& generator, std::uint64_t bound) {
    // 2^64 mod bound, computed without 2^64: the count of values at the bottom
    // of the range that would make the low remainders one more likely.
    const std::uint64_t skipped = (0 - bound) % bound;
    for (;;) {
        const std::uint64_t drawn = generator.Next();
        if (drawn >= skipped) {
            return drawn % bound;
        }
    }
}

std::uint64_t FreshSeed() {
    std::random_device device;
    const std::uint64_t entropy = (std::uint64_t{device()} << 32) ^ device();
    const auto now = static_cast<std::uint64_t>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count());
    // Mixed once, so that close clock readings still give unrelated seeds.
    SplitMix64 mixer(entropy ^ now);
    return mixer.Next();
}

} // namespace quillbrook::bulk
