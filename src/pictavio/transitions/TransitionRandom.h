#pragma once

#include <cstdint>

/**
 * @brief The process-wide pseudo-random generator of the transitions and the
 * slideshow's Random command. Never seeded from the clock: the sequence is the
 * same on every run. Linear congruential: seed := seed * 134775813 + 1.
 */
class TransitionRandom
{
public:
    /** A number in 0..range-1 (0 when range <= 0); advances the sequence. */
    static int next(int range);
    static void reseed(uint32_t seed);
    static uint32_t seed();
};
