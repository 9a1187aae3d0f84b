#pragma once
// The random source of course building. Every seeded draw steps a running
// state through a fresh subtractive generator and reseeds the engine's
// global generator with it before drawing, so a course is a pure function
// of its base seed and the draws since the last Reset.
#include <cstdint>

namespace Game
{
// The class library's integer generator (Knuth's subtractive method over a
// 55-entry table), as seeded generators of managed code draw.
class SubtractiveRandom
{
public:
    explicit SubtractiveRandom(int32_t seed);
    // 0 <= value < 2^31 - 1.
    int32_t Next();

private:
    int32_t m_Table[56] = {};
    int32_t m_Next = 0;
    int32_t m_NextP = 21;
};

struct SeededRandom
{
    static int32_t seed;  // base seed of the current course, 10 at start
    static int32_t state; // where the next seeded draw starts, 10 at start

    static void SetSeed(int32_t value) { seed = value; }
    static void Reset() { state = seed; }
    // A chance outside [0, 1] raises (NorvaException) before anything moves.
    static bool Chance(bool seeded, float chance);
    static bool SeededChance(float chance);
    static float Range(bool seeded, float min, float max);
    static bool PlainChance(float chance);
    // Seeds the engine generator from the game time in hundredths.
    static bool TimeChance(float chance, float gameTime);
};
} // namespace Game
