#include "Runtime/core/math/Rand.h"

#include <ctime>

namespace
{
// Constant-initialised, then re-seeded from the clock by the static
// initialiser below.
Rand s_ScriptingRand(0);

struct SeedScriptingRand
{
    SeedScriptingRand() { s_ScriptingRand.SetSeed(static_cast<uint32_t>(std::time(nullptr))); }
};
SeedScriptingRand s_SeedScriptingRand;
}

Rand& GetScriptingRand()
{
    return s_ScriptingRand;
}
