#pragma once
// The solver's fixed constants, the process-wide tuning values the 2D physics
// settings write, and the solver's entry points to the engine's memory and log.
#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <cstring>

constexpr float b2_maxFloat = FLT_MAX;
constexpr float b2_epsilon = FLT_EPSILON;
constexpr float b2_pi = 3.14159265359f;

// Allowed overlap of resting contacts; the hull weld distance, the clipping
// tie tolerance and the time-of-impact target are derived from it.
constexpr float b2_linearSlop = 0.005f;
// Two degrees: how far a polygon face may turn from an edge's neighbours
// before the edge collider stops trusting it.
constexpr float b2_angularSlop = 0.03490659f;
constexpr int32_t b2_maxPolygonVertices = 8;
constexpr int32_t b2_maxManifoldPoints = 2;
// The most contacts a world keeps. Bodies heaped at one point make a contact
// for every two of them; past this bound new overlaps get none (the world
// warns once), so such a heap costs bounded time and memory.
constexpr int32_t b2_maxContacts = 131072;
// The most proxy pairs one step's pair discovery examines, whether a pair
// becomes a contact or is passed over (the same body, two static bodies, the
// contact filter): four times the contacts a world keeps. A pile of colliders
// at one point makes a pair of every two however they are filtered; past the
// budget the moved proxies left wait for the next steps (the world warns
// once), so each step costs bounded time and the pile memory linear in its size.
constexpr size_t b2_pairBudget = size_t(4) * size_t(b2_maxContacts);
// Margin on every side of a proxy's fat box, and the factor its displacement
// is stretched by so that a moving proxy is not reinserted every step.
constexpr float b2_aabbExtension = 0.1f;
constexpr float b2_aabbMultiplier = 2.0f;
constexpr float b2_degreesToRadians = 0.017453292f;

// The tunable values, read by the solver whenever it needs them, so a change
// takes effect at the next contact update or solver pass. Only a new shape's
// skin radius is a copy, taken when the shape is built. Fields 5 to 8 limit
// one step, not one second.
struct Box2DTuning
{
    float polygonRadius = 0.01f;
    float velocityThreshold = 1.0f;
    float maxLinearCorrection = 0.2f;
    float maxAngularCorrection = 0.13962635f;
    float maxTranslation = 100.0f;
    float maxTranslationSquared = 10000.0f;
    float maxRotation = 157.07964f;
    float maxRotationSquared = 24674.012f;
    float baumgarte = 0.2f;
    float toiBaumgarte = 0.75f;
    float timeToSleep = 0.5f;
    float linearSleepTolerance = 0.01f;
    float angularSleepTolerance = 0.03490659f;
};
static_assert(sizeof(Box2DTuning) == 13 * sizeof(float), "the tuning record is thirteen floats");

// The one record every world, shape and writer shares. Main thread only.
Box2DTuning& GetBox2DTuning();

// Every heap block of the solver, under the Physics2D label. A failed
// allocation ends the process after the memory manager's report: no caller
// could go on without its nodes, chunks or buffers.
void* b2Alloc(size_t size);
// Memory starting at a multiple of alignment (a power of two), freed by b2Free.
void* b2AllocAligned(size_t size, size_t alignment);
void b2Free(void* memory);

// The bytes of count elements of elementSize bytes each (CheckedProduct)
// for a buffer the solver sizes. The data bounds every such
// buffer long before a size_t would overflow (the contacts, and with them the
// broad phase's pairs, are bounded; the rest grow with the colliders), so a
// product that does not fit is a broken invariant: a fatal line, then the end.
size_t b2ArrayBytes(size_t count, size_t elementSize);
// Twice a full buffer's capacity, its bytes checked as b2ArrayBytes does.
size_t b2GrownCapacity(size_t capacity, size_t elementSize);

template<typename T>
T* b2AllocArray(size_t count)
{
    return static_cast<T*>(b2Alloc(b2ArrayBytes(count, sizeof(T))));
}

// Moves the first count elements of a full buffer into one of twice its
// capacity, which *capacity becomes; the old block is freed unless it is
// keep (a caller's inline storage).
template<typename T, typename Capacity>
T* b2GrowArray(T* buffer, size_t count, Capacity* capacity, const T* keep = nullptr)
{
    const size_t grownCapacity = b2GrownCapacity(static_cast<size_t>(*capacity), sizeof(T));
    T* grown = b2AllocArray<T>(grownCapacity);
    std::memcpy(static_cast<void*>(grown), buffer, count * sizeof(T));
    if (buffer != keep)
        b2Free(buffer);
    *capacity = static_cast<Capacity>(grownCapacity);
    return grown;
}

// Text for the standard output (the joints' dump texts).
void b2Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A broken internal invariant (not bad input): logged as a fatal error, then
// the process ends before memory is corrupted.
[[noreturn]] void b2AssertFailed(const char* condition, const char* file, int line);
#define b2Assert(condition) \
    do \
    { \
        if (!(condition)) \
            b2AssertFailed(#condition, __FILE__, __LINE__); \
    } while (0)
