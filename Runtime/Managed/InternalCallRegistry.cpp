/*
 * Joins the binding tables of the API groups into one sequence, in the order of kTables.
 * RegisterInternalCalls walks that sequence and registers each row, while the count and name
 * queries walk it again by flat index through BindingAt. Nothing is cached between calls, so the
 * indexes agree because each table function hands back the same rows each time.
 */
#include "Runtime/Managed/InternalCallRegistry.h"

namespace
{
// Grouped by class, the classes of one engine module together; the script
// API's groups join this list as their bodies are built.
InternalCallBindingTable (*const kTables[])() = {
    &GetGUIStyleBindings,
    &GetEventBindings,
    &GetIMGUIBindings,
    &GetCoreScriptBindings,
    &GetObjectBindings,
    &GetGameObjectBindings,
    &GetCullingGroupBindings,
    &GetDebugBindings,
    &GetBehaviourBindings,
    &GetMathBindings,
    &GetTransformBindings,
    &GetRectTransformBindings,
    &GetCanvasBindings,
    &GetCameraBindings,
    &GetAudioBindings,
    &GetSceneBindings,
    &GetAsyncOperationBindings,
    &GetAssetBundleBindings,
    &GetMouseEventBindings,
    &GetApplicationBindings,
    &GetInputBindings,
    &GetKeyboardBindings,
    &GetMeshBindings,
    &GetRenderingBindings,
    &GetSpriteBindings,
    &GetTextBindings,
    &GetPlayerPrefsBindings,
    &GetWWWBindings,
    &GetPhysics2DBindings,
    &GetParticleSystemBindings,
    &GetPhysicsBindings,
    &GetGameCenterBindings,
    &GetNotificationBindings,
    &GetAnalyticsBindings,
    &GetAnimationBindings,
    &GetNetworkBindings,
    &GetPlayableBindings,
    &GetMasterServerBindings,
    &GetPingBindings,
};

// Turns a flat index into a row by subtracting the size of each table passed over. If the first
// two tables had 3 and 5 rows, index 4 would skip the first, leave 1 and give the second row of
// the second table. An index at or past the total runs out of tables and gives null.
const InternalCallBinding* BindingAt(int index)
{
    if (index < 0)
        return nullptr;
    size_t remaining = static_cast<size_t>(index);
    for (auto table : kTables)
    {
        const InternalCallBindingTable bindings = table();
        if (remaining < bindings.count)
            return &bindings.bindings[remaining];
        remaining -= bindings.count;
    }
    return nullptr;
}
} // namespace

void RegisterInternalCalls()
{
    for (auto table : kTables)
    {
        const InternalCallBindingTable bindings = table();
        for (size_t i = 0; i < bindings.count; ++i)
            RegisterInternalCall(bindings.bindings[i].name, bindings.bindings[i].function);
    }
}

int GetInternalCallRegistrationCount()
{
    size_t count = 0;
    for (auto table : kTables)
        count += table().count;
    return static_cast<int>(count);
}

const char* GetInternalCallRegistrationName(int index)
{
    const InternalCallBinding* binding = BindingAt(index);
    return binding != nullptr ? binding->name : nullptr;
}
