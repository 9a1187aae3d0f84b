/*
 * Runs one frame by calling the functions of a slot table in a fixed order, and supplies the
 * loop's own entries for that table. RegisterPlayerLoopSlots stores these functions, and
 * PlayerLoop walks the table, repeating slots 32 to 42 for each fixed step. Most slot functions
 * are thin: they test the playing, rendering or batch-mode state and then call an optional
 * function from s_Services, a manager or a numbered hook. The file-level flags carry state between
 * slots and to other code through the accessors at the end. Delayed calls run from five slots,
 * each passing the mask of its phase.
 */
#include "Runtime/player/loop/PlayerLoop.h"

#include "Runtime/Managed/MainThreadReleases.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/GameManager.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/object/IParticleSystem.h"
#include "Runtime/core/object/ModuleInterfaces.h"
#include "Runtime/core/object/QueuedSendMessage.h"
#include "Runtime/core/utility/CommandLine.h"
#include "Runtime/player/loop/ApplicationNotifications.h"
#include "Runtime/player/loop/BehaviourManager.h"
#include "Runtime/player/loop/DelayedCallManager.h"
#include "Runtime/player/loop/PlayerLoopCallbacks.h"
#include "Runtime/player/loop/TimeManager.h"

namespace
{
bool s_InPlayerLoop = false;
// Sampled once at the start of PlayerLoop, so the slots of one frame agree even if the play state
// changes midway.
bool s_PlayingThisFrame = false;
// Not sampled per frame: the slots read it when they run, so a change made during a frame affects
// the slots still to come.
bool s_RenderingThisFrame = true;
// Lets slot 15 present on a device that defers presents. Slot 88 clears it on a screen size
// change, and other code sets it through SetFrameAwaitingPresent.
bool s_FrameAwaitingPresent = true;
bool s_PresentAfterResize = true;
// Only stored and returned here; PlayerLoop does not consult it.
int32_t s_PlayerPauseState = 0;

// Starts with every entry null, so the slots can run before SetPlayerLoopServices is called and
// skip their service steps.
PlayerLoopServices s_Services = {};

// Clears the guard however the frame ends.
struct PlayerLoopGuard
{
    PlayerLoopGuard() { s_InPlayerLoop = true; }
    ~PlayerLoopGuard() { s_InPlayerLoop = false; }
    PlayerLoopGuard(const PlayerLoopGuard&) = delete;
    PlayerLoopGuard& operator=(const PlayerLoopGuard&) = delete;
};

// An unfilled slot is skipped, so ranges may span indices that nobody has registered.
inline void CallSlot(const PlayerLoopCallbacks& table, int index)
{
    if (PlayerLoopFunction function = table.slots[index])
        function();
}

// Both ends are included: 32 to 42 covers eleven slots.
inline void CallSlots(const PlayerLoopCallbacks& table, int first, int last)
{
    for (int i = first; i <= last; ++i)
        CallSlot(table, i);
}

template<class Function, class... Args>
inline void CallService(Function* function, Args... args)
{
    if (function != nullptr)
        function(args...);
}

// A missing service answers false. A caller that negates the answer has to test for null itself,
// as slot 97 does.
template<class Function>
inline bool AskService(Function* function)
{
    return function != nullptr && function();
}

// The manager is looked up for each pass, so before the global managers are loaded the pass is
// simply left out.
void RunDelayedCalls(int32_t mask)
{
    if (DelayedCallManager* manager = GetDelayedCallManager())
        manager->Update(mask);
}

void RunGameManagerFrameUpdate(int index)
{
    if (Object* manager = GetGameManagerPtr(index))
        static_cast<GameManager*>(manager)->FrameUpdate();
}

// --- the loop's own slots ---

void TimeUpdateSlot()  // 0
{
    CallService(s_Services.prepareCameras);
    if (TimeManager* time = GetTimeManager())
        time->Update();
}

void AsyncUploadSettingsSlot()  // 1
{
    CallService(s_Services.applyAsyncUploadSettings);
}

// Has the same effect on the frame as leaving the slot null, since CallSlot skips null entries.
void EmptySlot()  // 7, 14, 32
{
}

void BackgroundJobCompletionsSlot()  // 11
{
    CallService(s_Services.runBackgroundJobCompletions);
}

void CursorInsideWindowSlot()  // 12
{
    if (IsBatchMode())
        return;
    CallService(s_Services.updateCursorInsideWindow);
}

void PresentDeferredFrameSlot()  // 15
{
    if (IsBatchMode())
        return;
    // A size change seen by slot 88 cleared the flag, so the next frame presents nothing here
    // unless the flag has been set again.
    if (AskService(s_Services.deviceDefersPresents) && s_FrameAwaitingPresent)
        CallService(s_Services.presentFrame);
}

void ResetDeferredFrameStatsSlot()  // 16
{
    if (AskService(s_Services.deviceDefersPresents))
        CallService(s_Services.resetFrameStats);
}

void AssetBundleDownloadsSlot()  // 17
{
    CallService(s_Services.feedAssetBundleDownloads);
}

void PreloadingSlot()  // 18
{
    CallService(s_Services.updatePreloading);
}

void ChangedRenderersSlot()  // 19
{
    if (!s_RenderingThisFrame)
        return;
    CallService(s_Services.processChangedRenderers);
}

void RenderTexturePoolSlot()  // 20
{
    CallService(s_Services.releaseUnusedRenderTextures);
    CallPlayerLoopHook(107);
}

void InputUpdateSlot()  // 23
{
    if (!s_PlayingThisFrame)
        return;
    CallService(s_Services.updateInput);
}

// Has no playing test, so this pass runs in every frame, ahead of the fixed steps and the
// behaviour update.
void StartupFrameDelayedCallsSlot()  // 26
{
    RunDelayedCalls(DelayedCallManager::kRunStartupFrame);
}

void ApplicationNotificationsSlot()  // 28
{
    DeliverPendingApplicationNotifications();
}

// Belongs to the fixed range, so it runs once per fixed step: not at all in some frames, several
// times in others.
void FixedBehaviourUpdateSlot()  // 35
{
    if (!s_PlayingThisFrame)
        return;
    if (BaseBehaviourManager* manager = GetFixedBehaviourManagerPtr())
        manager->Update();
}

// The last slot of the fixed range, so it follows the behaviour update of the same step. Each step
// is a pass of its own, with its own repeat limit.
void FixedDelayedCallsSlot()  // 42
{
    if (!s_PlayingThisFrame)
        return;
    RunDelayedCalls(DelayedCallManager::kRunFixedFrameRate);
}

// The input manager keeps no clear-input request that these could sample.
void InputClearRequestSlot()  // 45
{
}

void InputClearRequestEndSlot()  // 92
{
}

void SendMouseEventsSlot()  // 47
{
    if (!s_PlayingThisFrame)
        return;
    if (AskService(s_Services.usesOnMouseEvents))
        CallService(s_Services.sendMouseEvents, 1);
}

// Unlike slot 35 this does not test the playing flag, and neither does the late update in slot 62.
void BehaviourUpdateSlot()  // 50
{
    // What finalisers handed back since the last frame is freed before the
    // scripts run again.
    RunQueuedNativeReleases();
    if (BaseBehaviourManager* manager = GetBehaviourManagerPtr())
        manager->Update();
}

// Registered twice, so a frame has two of these passes: after the behaviour update and after the
// late one. A call scheduled during the first pass is barred from it but may run in the second if
// it is due, unless it carries kWaitForNextFrame.
void DynamicDelayedCallsSlot()  // 52 and 68
{
    RunDelayedCalls(DelayedCallManager::kRunDynamicFrameRate);
}

void NetworkManagerSlot()  // 57
{
    if (!s_PlayingThisFrame)
        return;
    RunGameManagerFrameUpdate(kNetworkManagerIndex);
}

void MasterServerInterfaceSlot()  // 58
{
    if (!s_PlayingThisFrame)
        return;
    RunGameManagerFrameUpdate(kMasterServerInterfaceIndex);
}

void LateBehaviourUpdateSlot()  // 62
{
    if (BaseBehaviourManager* manager = GetLateBehaviourManagerPtr())
        manager->Update();
}

void AfterLateUpdateHookSlot()  // 63
{
    CallPlayerLoopHook(105);
}

void CanvasHooksSlot()  // 65
{
    CallPlayerLoopHook(99);
    CallPlayerLoopHook(100);
}

void ProceduralMaterialsSlot()  // 72
{
    CallService(s_Services.updateProceduralMaterials);
}

// The particle jobs are completed first even when no renderer service is set.
void PrepareRenderersSlot()  // 73
{
    // Renderers read what the particle update jobs write.
    if (IParticleSystem* particles = GetIParticleSystem())
        particles->SyncJobs();
    CallService(s_Services.prepareRenderersForFrame);
}

void SkinningSlot()  // 75
{
    if (!s_RenderingThisFrame)
        return;
    if (AskService(s_Services.isDeviceValid))
        CallService(s_Services.prepareSkinning);
}

void QueuedSendMessageSlot()  // 76
{
    DeliverQueuedSendMessages();
}

void JobSystemMaintenanceSlot()  // 79
{
    CallService(s_Services.jobSystemMaintenance);
}

// The order is 102 before 101, not the numeric one.
void CanvasEndHooksSlot()  // 80
{
    CallPlayerLoopHook(102);
    CallPlayerLoopHook(101);
}

// Slots 81 and 82 exclude each other: this one renders outside batch mode, the next one only in
// batch mode.
void RenderFrameSlot()  // 81
{
    if (!s_RenderingThisFrame || IsBatchMode())
        return;
    CallService(s_Services.renderFrame);
}

void RenderOffscreenSlot()  // 82
{
    if (!s_RenderingThisFrame || !IsBatchMode())
        return;
    CallService(s_Services.renderCamerasOffscreen);
}

// A frame that isn't rendered has no such pass, so calls with only the kEndOfFrame phase stay in
// the set until a rendered frame, however long they have been due.
void EndOfFrameDelayedCallsSlot()  // 83
{
    if (!s_RenderingThisFrame)
        return;
    RunDelayedCalls(DelayedCallManager::kEndOfFrame);
    CallPlayerLoopHook(106);
}

// Sits between rendering in slot 81 and the present in slot 85, so the capture comes before the
// frame is ended.
void ScreenshotSlot()  // 84
{
    if (!s_RenderingThisFrame)
        return;
    if (AskService(s_Services.isMetalDevice))
        CallService(s_Services.captureScreenshotIfPending);
}

void EndFrameAndPresentSlot()  // 85
{
    if (!s_RenderingThisFrame || IsBatchMode())
        return;
    CallService(s_Services.endFrameAndPresent);
}

void RendererRegistryEndOfFrameSlot()  // 86
{
    CallService(s_Services.rendererRegistryEndOfFrame);
}

// Slot 15 has already run in this frame, so clearing the flag takes effect there in the next one.
void ScreenSizeChangeSlot()  // 88
{
    if (AskService(s_Services.consumeScreenSizeChange))
    {
        s_FrameAwaitingPresent = false;
        s_PresentAfterResize = true;
    }
}

void InputEndFrameSlot()  // 89
{
    CallService(s_Services.inputEndFrame);
}

void GUIEventsClearSlot()  // 90
{
    CallService(s_Services.clearGUIEvents);
}

void PendingShaderUpdatesSlot()  // 91
{
    CallService(s_Services.updatePendingShadersAndMaterials);
}

void MemoryMaintenanceSlot()  // 95
{
    GetMemoryManager().FrameMaintenance(false);
}

void GameCenterQueueSlot()  // 96
{
    CallService(s_Services.drainGameCenterCallbackQueue);
}

void FrameStatsAtFrameEndSlot()  // 97
{
    // Asked directly instead of through AskService: a null entry would otherwise count as a device
    // that doesn't defer, and the statistics would be reset. A deferring device has them reset in
    // slot 16, any other device here.
    if (s_Services.deviceDefersPresents != nullptr && !s_Services.deviceDefersPresents())
        CallService(s_Services.resetFrameStats);
}

void AfterFrameHookSlot()  // 98
{
    if (!s_RenderingThisFrame)
        return;
    CallPlayerLoopHook(87);
}
}

void PlayerLoop()
{
    // Returns before a guard is made, so a nested call leaves the flag of the outer frame set.
    if (s_InPlayerLoop)
    {
        ErrorString("An abnormal situation has occurred: the PlayerLoop internal function has been called recursively. "
                    "Please contact Customer Support with a sample project so that we can reproduce the problem and "
                    "troubleshoot it.");
        return;
    }
    PlayerLoopGuard guard;
    s_PlayingThisFrame = IsPlaying();

    const PlayerLoopCallbacks& table = GetPlayerLoopCallbacks();
    CallSlot(table, 0);
    CallSlot(table, 1);
    // Slot 3 runs before slot 2; this order is deliberate in the call sequence and can't be folded
    // into one range.
    CallSlot(table, 3);
    CallSlot(table, 2);
    CallSlots(table, 4, 31);

    // Asked again after each step: the question itself advances the fixed
    // clock, and its false answer hands time back to the frame clock.
    if (TimeManager* time = GetTimeManager())
    {
        // If the step is granted twice and then refused, slots 32 to 42 run twice. On a refusal at
        // the first question they don't run in this frame.
        while (time->StepFixedTime())
        {
            CallSlots(table, 32, 42);
            // Fetched again because the slots just run may have changed the manager table; the old
            // pointer is not used after them.
            time = GetTimeManager();
            if (time == nullptr)
                break;
        }
    }

    CallSlots(table, 43, 63);
    // Slots 67 and 68 come before 64 to 66, so the delayed calls after the late update have run by
    // the time slot 65 calls the canvas hooks.
    CallSlot(table, 67);
    CallSlot(table, 68);
    CallSlots(table, 64, 66);
    CallSlots(table, 69, 86);
    // Slot 98 runs ahead of 88 to 97, right after the present in slot 85 and the registry step in
    // slot 86. Index 87 is in none of the ranges; AfterFrameHookSlot calls the hook of that number
    // instead.
    CallSlot(table, 98);
    CallSlots(table, 88, 97);
}

bool IsPlayingThisFrame()
{
    return s_PlayingThisFrame;
}

bool IsRenderingThisFrame()
{
    return s_RenderingThisFrame;
}

void SetRenderingThisFrame(bool render)
{
    s_RenderingThisFrame = render;
}

bool IsFrameAwaitingPresent()
{
    return s_FrameAwaitingPresent;
}

void SetFrameAwaitingPresent(bool awaiting)
{
    s_FrameAwaitingPresent = awaiting;
}

bool ShouldPresentAfterResize()
{
    return s_PresentAfterResize;
}

void SetPresentAfterResize(bool present)
{
    s_PresentAfterResize = present;
}

int32_t GetTargetFrameRate()
{
    return -1;
}

int32_t GetPlayerPauseState()
{
    return s_PlayerPauseState;
}

void SetPlayerPauseState(int32_t state)
{
    s_PlayerPauseState = state;
}

// The struct is copied, so the caller need not keep it, but later changes to it have no effect
// until it is passed again. The whole set is replaced, not merged: an entry left null switches its
// step off.
void SetPlayerLoopServices(const PlayerLoopServices* services)
{
    s_Services = services != nullptr ? *services : PlayerLoopServices{};
}

const PlayerLoopServices& GetPlayerLoopServices()
{
    return s_Services;
}

// Overwrites whatever these entries held and leaves the others alone. A function registered at a
// new index runs only if PlayerLoop's sequence includes that index, and where it runs follows that
// sequence rather than the number.
void RegisterPlayerLoopSlots()
{
    PlayerLoopFunction* slots = GetPlayerLoopCallbacks().slots;
    slots[0] = &TimeUpdateSlot;
    slots[1] = &AsyncUploadSettingsSlot;
    slots[7] = &EmptySlot;
    slots[11] = &BackgroundJobCompletionsSlot;
    slots[12] = &CursorInsideWindowSlot;
    slots[14] = &EmptySlot;
    slots[15] = &PresentDeferredFrameSlot;
    slots[16] = &ResetDeferredFrameStatsSlot;
    slots[17] = &AssetBundleDownloadsSlot;
    slots[18] = &PreloadingSlot;
    slots[19] = &ChangedRenderersSlot;
    slots[20] = &RenderTexturePoolSlot;
    slots[23] = &InputUpdateSlot;
    slots[26] = &StartupFrameDelayedCallsSlot;
    slots[28] = &ApplicationNotificationsSlot;
    slots[32] = &EmptySlot;
    slots[35] = &FixedBehaviourUpdateSlot;
    slots[42] = &FixedDelayedCallsSlot;
    slots[45] = &InputClearRequestSlot;
    slots[47] = &SendMouseEventsSlot;
    slots[50] = &BehaviourUpdateSlot;
    slots[52] = &DynamicDelayedCallsSlot;
    slots[57] = &NetworkManagerSlot;
    slots[58] = &MasterServerInterfaceSlot;
    slots[62] = &LateBehaviourUpdateSlot;
    slots[63] = &AfterLateUpdateHookSlot;
    slots[65] = &CanvasHooksSlot;
    slots[68] = &DynamicDelayedCallsSlot;
    slots[72] = &ProceduralMaterialsSlot;
    slots[73] = &PrepareRenderersSlot;
    slots[75] = &SkinningSlot;
    slots[76] = &QueuedSendMessageSlot;
    slots[79] = &JobSystemMaintenanceSlot;
    slots[80] = &CanvasEndHooksSlot;
    slots[81] = &RenderFrameSlot;
    slots[82] = &RenderOffscreenSlot;
    slots[83] = &EndOfFrameDelayedCallsSlot;
    slots[84] = &ScreenshotSlot;
    slots[85] = &EndFrameAndPresentSlot;
    slots[86] = &RendererRegistryEndOfFrameSlot;
    slots[88] = &ScreenSizeChangeSlot;
    slots[89] = &InputEndFrameSlot;
    slots[90] = &GUIEventsClearSlot;
    slots[91] = &PendingShaderUpdatesSlot;
    slots[92] = &InputClearRequestEndSlot;
    slots[95] = &MemoryMaintenanceSlot;
    slots[96] = &GameCenterQueueSlot;
    slots[97] = &FrameStatsAtFrameEndSlot;
    slots[98] = &AfterFrameHookSlot;
}
