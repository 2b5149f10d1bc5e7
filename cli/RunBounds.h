#pragma once

#include <chrono>
#include <cstddef>
#include <new>
#include <stdexcept>

namespace quillbrook::bulk {

// The most one run may hold in memory, all of it counted: the program's own
// heap (every row, every copy of a text, the sort's and --unique's arrays,
// the output's buffers), the engine's heap and the program's code and stacks.
inline constexpr std::size_t kRunByteLimit = 256'000'000;

// What the program takes before it holds a name: its code and its libraries',
// stacks, the C library's own buffers. A run of one name on a one-row file
// peaks at about 5 MB; this keeps room to spare.
inline constexpr std::size_t kProgramImageBytes = 12'000'000;

// The whole run, from opening the names file to the last name made, ends
// within this of its start: the statement's own 10 s, then at most 1 s more,
// and kTimePerNameAsked for each name asked for. What a run may take grows
// with what the user asks for, never with what the file holds: 10,000,000
// names of a real file take about 4 s to write as JSON, a file of names a
// megabyte long would take an hour.
inline constexpr std::chrono::milliseconds kRunTimeLimit{11'000};
inline constexpr std::chrono::microseconds kTimePerNameAsked{1};

// An allocation refused because it would take the heap past its bound, or
// rows refused because the work after them would. what() says the bound that
// held when it was made, in a room of its own: making it allocates nothing.
class MemoryBoundCrossed : public std::bad_alloc {
public:
    MemoryBoundCrossed() noexcept;
    const char* what() const noexcept override { return message_; }

private:
    char message_[80];
};

// The run went past its time limit: what() is "interrupted", the engine's
// word for a statement stopped at its own.
class RunTimeExceeded : public std::runtime_error {
public:
    RunTimeExceeded() : std::runtime_error("interrupted") {}
};

// The bytes of heap the program's own allocations (operator new) hold now, as
// the C library hands them out, its rounding included. Counted at the
// allocator rather than buffer by buffer, so that no copy, no container's
// spare room and no buffer of a library escapes the count; the engine keeps
// its own heap, under its own bound.
std::size_t HeapBytesHeld() noexcept;

// While it lives, an allocation that would take HeapBytesHeld() past `bytes`
// fails with MemoryBoundCrossed, which says "take more than `statedBytes`"
// (in MB). Bounds nest: the one made last holds until it goes, then the one
// before holds again.
class HeapBound {
public:
    explicit HeapBound(std::size_t bytes, std::size_t statedBytes = kRunByteLimit) noexcept;
    ~HeapBound();

    HeapBound(const HeapBound&) = delete;
    HeapBound& operator=(const HeapBound&) = delete;

    // Moves this bound, which must be the one that holds now.
    void Set(std::size_t bytes) noexcept;

private:
    std::size_t previous_;
    std::size_t previousStated_;
};

// The moment a run must end by, looked at as work goes on. Work is counted in
// bytes touched (or steps), and the clock read once enough has been done
// since the last look, so that a loop over million-byte texts looks as often
// as one over short ones, and a loop over short ones costs nothing
// measurable.
class Deadline {
public:
    using Clock = std::chrono::steady_clock;

    explicit Deadline(Clock::time_point at) noexcept : at_(at) {}
    // One that never comes.
    Deadline() noexcept : at_(Clock::time_point::max()) {}

    // Counts `work` done; throws RunTimeExceeded once the moment has come.
    void Check(std::size_t work = 1) {
        sinceLook_ += work;
        if (sinceLook_ >= kWorkBetweenLooks) {
            Look();
        }
    }
    // Reads the clock now, whatever the work since the last look.
    void Look();
    // Time that does not count: the total spent waiting for the reader of
    // the output, which is the reader's pace, not the run's work.
    void Excuse(Clock::duration waited) noexcept { excused_ = waited; }

private:
    static constexpr std::size_t kWorkBetweenLooks = 64 * 1024;

    Clock::time_point at_;
    Clock::duration excused_{};
    std::size_t sinceLook_ = 0;
};

} // namespace quillbrook::bulk
