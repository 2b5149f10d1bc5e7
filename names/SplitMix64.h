#pragma once

#include <cstdint>

namespace quillbrook {

// SplitMix64: a 64-bit counter stepped by the golden ratio and mixed by two
// multiply-xorshift rounds. Its output is fixed by these few lines alone, so
// one seed gives the same numbers with every compiler, library and platform:
// the bulk command's seeded draws and the names database's build both rest
// on that.
class SplitMix64 {
public:
    explicit SplitMix64(std::uint64_t seed) : state_(seed) {}

    std::uint64_t Next() {
        state_ += 0x9e3779b97f4a7c15u;
        std::uint64_t z = state_;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
        return z ^ (z >> 31);
    }

private:
    std::uint64_t state_;
};

} // namespace quillbrook
