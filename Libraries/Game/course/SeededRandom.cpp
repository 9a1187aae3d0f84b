/*
 * Turns one running integer into repeatable yes-or-no draws. SeededChance builds a
 * SubtractiveRandom from the state, keeps its first value as the next state and seeds the engine
 * generator with it before drawing there. The other draws leave the state alone.
 */
#include "Libraries/Game/course/SeededRandom.h"

#include <cstdlib>
#include <limits>

#include "Libraries/Game/GameError.h"
#include "Libraries/Game/session/GameServices.h"
#include "Libraries/Game/util/InvariantNumber.h"

namespace Game
{
namespace
{
constexpr int32_t kBig = std::numeric_limits<int32_t>::max();
constexpr int32_t kSeed = 161803398;

// The generator's arithmetic wraps, as the class library's unchecked
// int32 arithmetic does; written through unsigned values it is defined.
int32_t WrappingSub(int32_t a, int32_t b)
{
    return int32_t(uint32_t(a) - uint32_t(b));
}

void CheckChance(float chance)
{
    // Written as a negated range test so that NaN, which fails both comparisons, raises too.
    if (!(chance >= 0.0f && chance <= 1.0f))
        Raise(GameErrorKind::General, "A chance must lie in [0, 1]: " + FormatInvariantFloat(chance));
}
} // namespace

SubtractiveRandom::SubtractiveRandom(int32_t seed)
{
    // The smallest int32 has no positive counterpart, so abs cannot take it.
    const int32_t magnitude = seed == std::numeric_limits<int32_t>::min() ? kBig : std::abs(seed);
    int32_t mj = kSeed - magnitude;
    m_Table[55] = mj;
    int32_t mk = 1;
    for (int32_t i = 1; i < 55; ++i)
    {
        // 21 and 55 share no factor, so i = 1..54 fills each slot from 1 to 54 once, in the order
        // 21, 42, 8 and so on; slot 0 stays unused.
        const int32_t ii = (21 * i) % 55;
        m_Table[ii] = mk;
        mk = WrappingSub(mj, mk);
        if (mk < 0)
            mk += kBig;
        mj = m_Table[ii];
    }
    for (int32_t k = 1; k < 5; ++k)
    {
        for (int32_t i = 1; i < 56; ++i)
        {
            m_Table[i] = WrappingSub(m_Table[i], m_Table[1 + (i + 30) % 55]);
            if (m_Table[i] < 0)
                m_Table[i] += kBig;
        }
    }
}

int32_t SubtractiveRandom::Next()
{
    // Both indices circle through 1..55 and keep their distance; the first call reads slots 1 and
    // 22.
    if (++m_Next >= 56)
        m_Next = 1;
    if (++m_NextP >= 56)
        m_NextP = 1;
    int32_t value = WrappingSub(m_Table[m_Next], m_Table[m_NextP]);
    if (value == kBig)
        --value;
    if (value < 0)
        value += kBig;
    m_Table[m_Next] = value;
    return value;
}

// SetSeed changes only the base; draws go on from the old state until Reset copies it over.
int32_t SeededRandom::seed = 10;
int32_t SeededRandom::state = 10;

bool SeededRandom::Chance(bool seeded, float chance)
{
    CheckChance(chance);
    if (seeded)
        return SeededChance(chance);
    return chance >= EngineRandom().Range(0.0f, 1.0f);
}

bool SeededRandom::SeededChance(float chance)
{
    CheckChance(chance);
    SubtractiveRandom generator(state);
    const int32_t value = generator.Next();
    state = value;
    EngineRandom().SetSeed(value);
    // A draw equal to the chance counts as a hit.
    return chance >= EngineRandom().Range(0.0f, 1.0f);
}

float SeededRandom::Range(bool seeded, float min, float max)
{
    if (!seeded)
        Raise(GameErrorKind::General, "An unseeded range is not offered by the seeded random source");
    return EngineRandom().Range(min, max);
}

bool SeededRandom::PlainChance(float chance)
{
    return chance >= EngineRandom().Range(0.0f, 1.0f);
}

// Calls with the same gameTime reseed alike and so compare against the same number; 12.345 becomes
// seed 1235.
bool SeededRandom::TimeChance(float chance, float gameTime)
{
    // The product in float, as the engine's float maths forms it.
    EngineRandom().SetSeed(SaturatingCeilToInt(double(gameTime * 100.0f)));
    return chance >= EngineRandom().Range(0.0f, 1.0f);
}
} // namespace Game
