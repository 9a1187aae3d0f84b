/*
 * Keeps one table of managed class pointers for the animation code, allocated and filled when it
 * is first asked for. The first request also registers the fill and clear functions with the
 * scripting class caches, so the table can be rebuilt from outside. Filling frees the old table
 * first, so a reference from GetAnimationScriptingClasses must not be kept across a refill or
 * clear.
 */
#include "Runtime/animation/AnimationScriptingClasses.h"

#include <new>

#include "Runtime/Managed/ManagedInvocation.h"
#include "Runtime/Managed/ScriptingClassCaches.h"
#include "Runtime/core/memory/MemoryManager.h"

namespace
{
AnimationScriptingClasses* s_Classes = nullptr;
bool s_Registered = false;
constexpr const char* kDirector = "NorvaEngine.Experimental.Director";

struct ClassSlot
{
    const char* nameSpace;
    const char* name;
    bool required;
};
// The order must match the members of AnimationScriptingClasses, because the fill loop writes the
// struct as a plain array: entry 0 lands in animationEvent, entry 5 in animatorStateInfo. A new
// class needs its row and its member at the same position, and the count changed in both files and
// in the loop.
const ClassSlot kSlots[16] = {
    {"NorvaEngine", "AnimationEvent", true},
    {"NorvaEngine", "AnimationState", false},
    {"NorvaEngine", "Animator", false},
    {"NorvaEngine", "AnimatorClipInfo", false},
    {"NorvaEngine", "AnimatorControllerParameter", false},
    {"NorvaEngine", "AnimatorStateInfo", true},
    {"NorvaEngine", "AnimatorTransitionInfo", true},
    {kDirector, "AnimationClipPlayable", false},
    {kDirector, "AnimationLayerMixerPlayable", false},
    {kDirector, "AnimationMixerPlayable", false},
    {kDirector, "AnimationOffsetPlayable", false},
    {kDirector, "AnimationPlayable", false},
    {kDirector, "AnimatorControllerPlayable", false},
    {kDirector, "CustomAnimationPlayable", true},
    {"NorvaEngine", "HumanBone", true},
    {"NorvaEngine", "SkeletonBone", true},
};
// Handed out when the table could not be allocated, so callers get null classes instead of a null
// table.
const AnimationScriptingClasses kEmpty{};
} // namespace

void FillAnimationScriptingClasses()
{
    ClearAnimationScriptingClasses();
    void* memory = AllocateMemory(sizeof(AnimationScriptingClasses), 16, kMemScriptManager, kAllocateOptionNone, __FILE__, __LINE__);
    if (memory == nullptr)
        return;
    s_Classes = new (memory) AnimationScriptingClasses();
    ScriptingClassPtr* slots = reinterpret_cast<ScriptingClassPtr*>(s_Classes);
    for (int i = 0; i < 16; ++i)
        slots[i] = kSlots[i].required ? RequireManagedClass(kEngineAssembly, kSlots[i].nameSpace, kSlots[i].name)
                                      : FindManagedClass(kEngineAssembly, kSlots[i].nameSpace, kSlots[i].name);
}

void ClearAnimationScriptingClasses()
{
    if (s_Classes != nullptr)
        FreeMemory(s_Classes, kMemScriptManager);
    s_Classes = nullptr;
}

const AnimationScriptingClasses& GetAnimationScriptingClasses()
{
    if (s_Classes == nullptr)
    {
        FillAnimationScriptingClasses();
        // Later refills must not register the same pair of functions again.
        if (!s_Registered)
        {
            s_Registered = true;
            RegisterScriptingClassCache(&FillAnimationScriptingClasses, &ClearAnimationScriptingClasses);
        }
    }
    return s_Classes != nullptr ? *s_Classes : kEmpty;
}
