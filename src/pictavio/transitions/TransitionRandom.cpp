#include "pictavio/transitions/TransitionRandom.h"

#include <atomic>

namespace {
// Relaxed atomics keep concurrent use (an animation worker next to the GUI
// thread) free of data races; the sequence itself is only meaningful from one
// thread at a time.
std::atomic<uint32_t> g_seed{0};
} // namespace

int TransitionRandom::next(int range)
{
    const uint32_t seed = g_seed.load(std::memory_order_relaxed) * 134775813u + 1u;
    g_seed.store(seed, std::memory_order_relaxed);
    if (range <= 0)
        return 0;
    return static_cast<int>((static_cast<uint64_t>(seed) * static_cast<uint32_t>(range)) >> 32);
}

void TransitionRandom::reseed(uint32_t seed)
{
    g_seed.store(seed, std::memory_order_relaxed);
}

uint32_t TransitionRandom::seed()
{
    return g_seed.load(std::memory_order_relaxed);
}
