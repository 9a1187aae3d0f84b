// The immediate-mode GUI's native side: the clip stack, the clip texture
// matrix, keyboard focus cycling, and the module dispatching queued events
// and repaints to OnGUI scripts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Platform/Trevix/ClassDeclaration.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/ScriptingApi.h"
#include "Platform/Trevix/String.h"
#include "Platform/Trevix/corlib/CoreLibrary.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/Event.h"
#include "Libraries/NorvaEngine/IMGUI.h"
#include "Libraries/NorvaEngine/Rendering.h"
#include "Runtime/Managed/ManagedBehaviour.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/ModuleInterfaces.h"
#include "Runtime/imgui/GUIClipState.h"
#include "Runtime/imgui/GUIManager.h"
#include "Runtime/imgui/GUIStyle.h"
#include "Runtime/imgui/IMGUIDrawing.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/shaders/ShaderPropertySheet.h"
#include "Runtime/textures/Texture2D.h"
#include "Runtime/text/TextMeshGenerator.h"
#include "Runtime/text/TextRenderingModule.h"
#include "Runtime/Managed/MainThreadReleases.h"
#include "Runtime/player/input/GUIEventManager.h"
#include "Runtime/player/loop/PlayerLoopCallbacks.h"
#include "Tests/Libraries/NorvaEngine/EngineApiTestSupport.h"
#include "Tests/Runtime/text/TextTestUtility.h"
#include "Tests/common/LogCapture.h"

// The native body the script side lends its master event through.
void Event_CUSTOM_Internal_SetNativeEvent(intptr_t handle);

namespace IMGUITests
{
TRX_MANAGED_IMAGE("TestScripts.dll", "IMGUITests");

// Records each GUI pass it runs and, when told, takes the mouse-down
// events and announces focusable controls.
class GUIRecorder : public NorvaEngine::ManagedBehaviour
{
public:
    // The log and the three switches below are function statics, shared by all recorders and kept
    // between tests. The fixture's SetUp has to reset them, or one test's settings would leak into
    // the next.
    static std::vector<std::string>& Log()
    {
        static std::vector<std::string> s_Log;
        return s_Log;
    }
    static bool& UseMouseDown()
    {
        static bool s_Use = false;
        return s_Use;
    }
    static bool& Fail()
    {
        static bool s_Fail = false;
        return s_Fail;
    }
    // Events the next passes take off the queue, one a pass.
    static int& PopEvents()
    {
        // Counts passes, not events: a pass that finds the queue empty still uses one up.
        static int s_Pop = 0;
        return s_Pop;
    }

    // Copied into the object's GUI state on each pass, so a test sets them before it dispatches.
    // At -1 the script announces no focusable control.
    int32_t first = -1;
    int32_t last = -1;

    // The order of steps matters. The type is logged before it may be rewritten to used, and the
    // exception comes last, so even a failing pass leaves its log entry and its focusable range.
    void OnGUI()
    {
        GUIState& state = GetCurrentGUIState();
        // 99 stands for a pass without a current event, so the log shows that case instead of the
        // read crashing.
        const uint64_t type = state.currentEvent != nullptr ? state.currentEvent->type : 99;
        Log().push_back(trx::ToUtf8(get_gameObject()->get_name()) + " " + std::to_string(type));
        if (state.currentObjectGUIState != nullptr)
        {
            state.currentObjectGUIState->firstFocusable = first;
            state.currentObjectGUIState->lastFocusable = last;
        }
        if (UseMouseDown() && type == kGUIMouseDown)
            state.currentEvent->type = kGUIUsed;
        if (PopEvents() > 0)
        {
            // The count drops before the pop. The log line below records the type held by the
            // popped event, which can differ from the current event's type, already set to used
            // above.
            --PopEvents();
            auto* popped = trx::New<NorvaEngine::Event>();
            popped->Construct();
            if (NorvaEngine::Event::PopEvent(popped))
                Log().push_back("popped " + std::to_string(popped->get_rawType()));
        }
        if (Fail())
            trx::RaiseInvalidCastException("OnGUI failed on purpose");
    }

    TRX_DECLARE_CLASS(GUIRecorder, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(first, last)
    TRX_METHODS(OnGUI)
};

// The fields a script GUI content holds, in the order the engine reads them.
class ContentRecord : public trx::Object
{
public:
    // ConvertGUIContent receives this object through a reinterpret_cast, so reordering the fields
    // would break the conversion.
    trx::String* m_Text = nullptr;
    NorvaEngine::Texture* m_Image = nullptr;
    trx::String* m_Tooltip = nullptr;

    TRX_DECLARE_CLASS(ContentRecord, trx::Object)
    TRX_FIELDS(m_Text, m_Image, m_Tooltip)
};
} // namespace IMGUITests

namespace
{
GUIEvent MakeEvent(uint64_t type, float x, float y)
{
    // Sets only type and position. Callers that need a wheel delta, key code, modifiers or display
    // index assign them on the returned copy.
    GUIEvent event(0);
    event.type = type;
    event.position = Vector2f(x, y);
    return event;
}

TEST(GUIClipStateTest, ARectangleHalfOutsideItsParentIsCutAndItsScrollGrows)
{
    // BeginOnGUI lays down the root clip first; the pushes nest inside it. Push and Pop also
    // rewrite the event's position, so the same event must be handed to each call of the pass.
    GUIClipState clip;
    GUIEvent event = MakeEvent(kGUIMouseMove, 30.0f, 40.0f);
    clip.BeginOnGUI(event);
    // Under the root local and absolute coordinates agree.
    EXPECT_EQ(event.position.x, 30.0f);
    EXPECT_EQ(event.position.y, 40.0f);
    EXPECT_TRUE(clip.IsMouseInside());

    // The mouse at (30, 40) minus the corner (20, 20) gives the local position (10, 20).
    clip.Push(event, Rectf(20.0f, 20.0f, 100.0f, 100.0f), Vector2f(), Vector2f());
    EXPECT_EQ(event.position.x, 10.0f);
    EXPECT_EQ(event.position.y, 20.0f);
    // In absolute x the rectangle runs from 20 - 40 = -20 to 60. The parent starts at 20, so 40
    // pixels are cut on the left: the visible part is 20 to 60, and the scroll offset of -40
    // records the cut so that local coordinates don't shift.
    clip.Push(event, Rectf(-40.0f, 0.0f, 80.0f, 50.0f), Vector2f(), Vector2f());
    const GUIClip* top = clip.GetTop();
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->physicalRect, Rectf(20.0f, 20.0f, 40.0f, 50.0f));
    EXPECT_EQ(top->scrollOffset.x, -40.0f);
    // Local (0, 0) still lies at the pushed corner: absolute x -20.
    EXPECT_EQ(clip.ClipToLocal(Vector2f(-20.0f, 20.0f)).x, 0.0f);
    // The visible part in local coordinates: it starts 40 in, where the cut ended, and is 40 wide.
    EXPECT_EQ(clip.GetVisibleRect(), Rectf(40.0f, 0.0f, 40.0f, 50.0f));

    // Entirely outside: nothing of it is visible and the mouse is never in it.
    clip.Push(event, Rectf(500.0f, 0.0f, 10.0f, 10.0f), Vector2f(), Vector2f());
    // The corner lies at absolute x -20 + 500 = 480, far right of the parent's visible edge at 60,
    // so the width collapses to 0 instead of going negative.
    EXPECT_EQ(clip.GetTop()->physicalRect.width, 0.0f);
    EXPECT_FALSE(clip.IsMouseInside());
    // Three pops undo the three pushes. The fourth reaches the root, which Pop refuses to remove:
    // it logs and leaves the count at 1, so EndOnGUI still finds its root.
    clip.Pop(event);
    clip.Pop(event);
    clip.Pop(event);
    LogCapture log;
    clip.Pop(event);
    EXPECT_EQ(log.Count("Invalid GUIClip stack popping"), 1u);
    EXPECT_EQ(clip.GetCount(), 1u);
    clip.EndOnGUI(event);
    EXPECT_EQ(event.position.x, 30.0f);
}

TEST(GUIClipStateTest, SingularMatricesUnbalancedStacksAndWheelDeltas)
{
    GUIClipState clip;
    GUIEvent wheel = MakeEvent(kGUIScrollWheel, 50.0f, 50.0f);
    wheel.delta = Vector2f(0.0f, 3.0f);
    clip.BeginOnGUI(wheel);
    clip.Push(wheel, Rectf(10.0f, 10.0f, 100.0f, 100.0f), Vector2f(), Vector2f());
    // A wheel delta is a distance, not a point, so the clip's corner must not be subtracted from
    // it. Treated as a position it would read 3 - 10 = -7.
    EXPECT_EQ(wheel.delta.y, 3.0f);

    Matrix4x4f flat = Matrix4x4f::identity;
    // A zero Z scale makes the determinant 0, so the matrix has no inverse to map the mouse back
    // with.
    flat(2, 2) = 0.0f;
    Matrix4x4f doubled = Matrix4x4f::identity;
    doubled(0, 0) = 2.0f;
    LogCapture log;
    clip.SetMatrix(wheel, doubled);
    clip.SetMatrix(wheel, flat);
    EXPECT_EQ(log.Count("Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. Did you scale by 0 on Z-axis?"), 1u);
    // Still 2 after the rejected call: the previous matrix stays in force and is not reset to
    // identity.
    EXPECT_EQ(clip.GetMatrix()(0, 0), 2.0f);
    // The clip pushed above is still open, so the pass ends with more than the root on the stack
    // and reports the imbalance.
    clip.EndOnGUI(wheel);
    EXPECT_EQ(log.Count("GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced)"), 1u);

    // A script failure empties the stack; ending the pass then finds no root.
    clip.EndThroughException();
    GUIEvent event = MakeEvent(kGUIMouseDown, 0.0f, 0.0f);
    clip.EndOnGUI(event);
    EXPECT_EQ(log.Count("GUI Error: You are popping more GUIClips than you are pushing. Make sure they are balanced)"), 1u);
    LogCapture quiet;
    // Push needs a root beneath it. On the emptied stack it only logs, which a fresh capture
    // checks apart from the messages before.
    clip.Push(event, Rectf(0.0f, 0.0f, 1.0f, 1.0f), Vector2f(), Vector2f());
    EXPECT_EQ(quiet.Count("GUIClip pushing empty stack not allowed."), 1u);
}

TEST(GUIDrawingTest, TheClipMatrixMapsTheRectangleOntoTheMasksInterior)
{
    // The mask has 16 texels a side with a one-texel border, so the rectangle spans 14/16 of it.
    // In x the scale is 0.875 / 100 = 0.00875 and the offset 0.0625 - 10 * 0.00875 = -0.025, which
    // puts x = 110 at 0.9375, or 15/16.
    SetGUIClipTextureMatrix(10.0f, 20.0f, 100.0f, 50.0f);
    const Matrix4x4f& m = GetGUIClipTextureMatrix();
    auto u = [&](float x) { return m(0, 0) * x + m(0, 3); };
    auto v = [&](float y) { return m(1, 1) * y + m(1, 3); };
    EXPECT_FLOAT_EQ(u(10.0f), 1.0f / 16.0f);
    EXPECT_FLOAT_EQ(u(110.0f), 15.0f / 16.0f);
    EXPECT_FLOAT_EQ(v(70.0f), 15.0f / 16.0f);
    EXPECT_EQ(m(2, 2), 0.0f);
    // A width of 0 yields an infinite x scale; it is not clamped to some smallest width.
    SetGUIClipTextureMatrix(0.0f, 0.0f, 0.0f, 10.0f);
    EXPECT_TRUE(std::isinf(GetGUIClipTextureMatrix()(0, 0)));
    // The matrix and rectangle are global, so the reset also keeps this test's values away from
    // later ones.
    ResetGUIDrawing();
    EXPECT_EQ(GetGUIClipTextureRect(), Rectf(0.0f, 0.0f, 1.0f, 1.0f));
}

TEST(GUIFocusTest, TabMovesThroughTheFocusableControlsOfEveryState)
{
    // The second state keeps its default range and so has nothing to focus. The expected jumps
    // from the first state to the third show that it is skipped.
    ObjectGUIState a, b, c;
    a.firstFocusable = 1;
    a.lastFocusable = 2;
    c.firstFocusable = 5;
    c.lastFocusable = 7;
    const std::vector<ObjectGUIState*> states = {&a, &b, &c};
    // Without a focused control: the first of the first, the last of the last.
    EXPECT_EQ(GetNextKeyboardControl(states, true), 1);
    EXPECT_EQ(GetNextKeyboardControl(states, false), 7);
    // From the focused control's neighbours, then on to the next states.
    a.hasFocus = true;
    // A focused state answers from its own neighbour first. Only when afterFocused is -1 does the
    // search go on to later states, here past the empty one to control 5.
    a.afterFocused = 2;
    EXPECT_EQ(GetNextKeyboardControl(states, true), 2);
    a.afterFocused = -1;
    EXPECT_EQ(GetNextKeyboardControl(states, true), 5);
    // Nothing precedes the focused control in the first state and no state comes before it, so
    // going backwards wraps round to the last state's last control, 7.
    EXPECT_EQ(GetNextKeyboardControl(states, false), 7);
    ObjectGUIState none;
    // 0 means no control, both for states without focusable controls and for an empty list.
    EXPECT_EQ(GetNextKeyboardControl({&none}, true), 0);
    EXPECT_EQ(GetNextKeyboardControl({}, false), 0);
}

TEST(GUIDrawingTest, TheClipMaskIsOpaqueInsideAndClearOnItsBorder)
{
    // The mask is registered as a global texture, which needs the shader state. Only a state made
    // here is destroyed at the end; one that already existed belongs to someone else.
    const bool ownsState = GetGlobalShaderState() == nullptr;
    if (ownsState)
        GlobalShaderState::Create();
    Texture2D* mask = GetGUIClipTexture();
    ASSERT_NE(mask, nullptr);
    // The second call returns the same texture, so the mask is built once and then kept until
    // ReleaseGUIDrawing.
    EXPECT_EQ(mask, GetGUIClipTexture());
    EXPECT_EQ(std::string(mask->GetName()), "NorvaGUIClip");
    ASSERT_EQ(mask->GetDataWidth(), 16);
    ASSERT_EQ(mask->GetDataHeight(), 16);
    EXPECT_EQ(mask->GetTextureFormat(), kTexFormatAlpha8);
    EXPECT_EQ(mask->GetSettings().m_FilterMode, 0);
    EXPECT_EQ(mask->GetSettings().m_WrapMode, 1);
    ASSERT_NE(mask->GetTextureData(), nullptr);
    const uint8_t* texels = mask->GetTextureData()->GetImageData(0);
    // The cases take texels on all four sides and the two opposite corners of the interior, 1 and
    // 14. An interior one texel too large or too small there would fail.
    const struct
    {
        int x, y;
        uint8_t alpha;
    } cases[] = {{0, 0, 0}, {0, 7, 0}, {15, 7, 0}, {7, 15, 0}, {7, 0, 0}, {1, 1, 255}, {14, 14, 255}, {7, 8, 255}};
    for (const auto& c : cases)
        EXPECT_EQ(texels[c.y * 16 + c.x], c.alpha) << c.x << ", " << c.y;
    GlobalShaderState* global = GetGlobalShaderState();
    ASSERT_NE(global, nullptr);
    // FindTextureProperty gives an index, so 0 is a valid find and a negative value means absent.
    EXPECT_GE(global->GetProperties().FindTextureProperty(MakeFastPropertyName("_GUIClipTexture")), 0);
    // The mask goes first, while the global state that lists it still exists.
    ReleaseGUIDrawing();
    if (ownsState)
        GlobalShaderState::Destroy();
}

class IMGUIModuleTest : public EngineApiTest
{
protected:
    void SetUp() override
    {
        EngineApiTest::SetUp();
        // The module must start from nothing. A manager left over from an earlier test would make
        // this one run on stale state.
        ASSERT_EQ(GetGUIManagerPtr(), nullptr);
        IMGUIModuleInitialize();
        // The event queue is global as well and is emptied at both ends of a test.
        GetGUIEventManager().Clear();
        IMGUITests::GUIRecorder::Log().clear();
        IMGUITests::GUIRecorder::UseMouseDown() = false;
        IMGUITests::GUIRecorder::Fail() = false;
        IMGUITests::GUIRecorder::PopEvents() = 0;
    }
    void TearDown() override
    {
        GetGUIEventManager().Clear();
        // The base teardown runs while the GUI module is still up. The module is cleaned up last,
        // and that cleanup is what lets the next SetUp find no manager.
        EngineApiTest::TearDown();
        IMGUIModuleCleanup();
    }

    IMGUITests::GUIRecorder* AddRecorder(const char* name, bool layout)
    {
        // The name becomes the prefix of the recorder's log entries, so each recorder in a test
        // needs its own.
        NorvaEngine::GameObject* holder = NewGameObject(name);
        auto* script = static_cast<IMGUITests::GUIRecorder*>(holder->AddComponent(trx::GetTypeObject(trx::ClassOf<IMGUITests::GUIRecorder>())));
        // With layout off, the script gets no layout pass before the real event.
        script->set_useGUILayout(layout);
        return script;
    }
};

TEST_F(IMGUIModuleTest, WithoutOnGUIScriptsTheSlotsRunAndLeaveTheQueueAlone)
{
    EXPECT_NE(GetIIMGUI(), nullptr);
    // The slots are called by index below, as the player loop would call them, so both must have
    // been filled by the module's initialization.
    ASSERT_NE(GetPlayerLoopCallbacks().slots[46], nullptr);
    ASSERT_NE(GetPlayerLoopCallbacks().slots[104], nullptr);
    GetGUIEventManager().PushBack(MakeEvent(kGUIMouseDown, 5.0f, 5.0f));
    GetGUIEventManager().PushBack(MakeEvent(kGUIKeyDown, 0.0f, 0.0f));
    GUIEvent strange = MakeEvent(kGUIMouseUp, 0.0f, 0.0f);
    // An unusual display index must not get the event dropped either: all three are still queued
    // afterwards.
    strange.displayIndex = 9;
    GetGUIEventManager().PushBack(strange);
    GetPlayerLoopCallbacks().slots[46]();
    GetPlayerLoopCallbacks().slots[104]();
    EXPECT_EQ(GetGUIEventManager().GetCount(), 3u);
    EXPECT_EQ(GetGUIEventManager().At(0)->type, uint64_t(kGUIMouseDown));
    EXPECT_TRUE(IMGUITests::GUIRecorder::Log().empty());
}

TEST_F(IMGUIModuleTest, ScriptsGetALayoutPassFirstAndAUsedEventLeavesTheQueue)
{
    AddRecorder("Layout", true);
    AddRecorder("Direct", false);
    // In the log, 0 is the mouse-down, 8 a layout pass and 5 the key-up. Scripts without layout
    // run first, so "Direct" leads although it was added second.
    IMGUITests::GUIRecorder::UseMouseDown() = true;
    GetGUIEventManager().PushBack(MakeEvent(kGUIMouseDown, 5.0f, 5.0f));
    GetGUIEventManager().PushBack(MakeEvent(kGUIKeyUp, 0.0f, 0.0f));
    GUIManager::ProcessInputEvents();
    // The direct script takes the mouse-down first, so the layout script
    // sees only its layout pass; the key-up reaches both and stays.
    EXPECT_EQ(IMGUITests::GUIRecorder::Log(), (std::vector<std::string>{"Direct 0", "Layout 8", "Direct 5", "Layout 8", "Layout 5"}));
    ASSERT_EQ(GetGUIEventManager().GetCount(), 1u);
    EXPECT_EQ(GetGUIEventManager().At(0)->type, uint64_t(kGUIKeyUp));

    IMGUITests::GUIRecorder::Log().clear();
    // A repaint, logged as 7, is made by the manager and needs no queued event. It too is preceded
    // by a layout pass for the script that asks for one.
    GetGUIManagerPtr()->RepaintDisplay(0);
    EXPECT_EQ(IMGUITests::GUIRecorder::Log(), (std::vector<std::string>{"Direct 7", "Layout 8", "Layout 7"}));
}

// Every event rebuilds the depth list; its nodes are the pool's blocks,
// given back and taken again, so repeated events take no new memory.
TEST_F(IMGUIModuleTest, TheDepthListReusesItsPooledNodesEveryEvent)
{
    AddRecorder("First", true);
    AddRecorder("Second", true);
    AddRecorder("Third", true);
    GUIManager& manager = *GetGUIManagerPtr();
    EXPECT_EQ(manager.GetDepthNodePool().GetLiveBlockCount(), 0u);
    manager.RepaintDisplay(0);
    // One node for each script. They stay live after the repaint, until the next event rebuilds
    // the list.
    EXPECT_EQ(manager.GetDepthNodePool().GetLiveBlockCount(), 3u);
    EXPECT_EQ(manager.GetDepthNodePool().GetChunkCount(), 1u);
    // If nodes were not given back, 50 more repaints of three scripts would leave 153 live blocks
    // instead of 3.
    for (int i = 0; i < 50; ++i)
        manager.RepaintDisplay(0);
    EXPECT_EQ(manager.GetDepthNodePool().GetLiveBlockCount(), 3u);
    EXPECT_EQ(manager.GetDepthNodePool().GetChunkCount(), 1u);
}

TEST_F(IMGUIModuleTest, AnOnGUIThatPopsAnEventLeavesTheDispatchOrderAlone)
{
    AddRecorder("Direct", false);
    IMGUITests::GUIRecorder::UseMouseDown() = true;
    // Only the first pass pops. It has already marked its current event as used, yet the popped
    // one still reads 0, so the queue holds a record separate from the event being dispatched.
    IMGUITests::GUIRecorder::PopEvents() = 1;
    GetGUIEventManager().PushBack(MakeEvent(kGUIMouseDown, 5.0f, 5.0f));
    GetGUIEventManager().PushBack(MakeEvent(kGUIKeyUp, 0.0f, 0.0f));
    GetGUIEventManager().PushBack(MakeEvent(kGUIKeyDown, 0.0f, 0.0f));
    GUIManager::ProcessInputEvents();
    // The pass over the mouse-down pops that very event; every queued event
    // is still dispatched once, and removing the used (already popped)
    // mouse-down takes no other event with it.
    EXPECT_EQ(IMGUITests::GUIRecorder::Log(), (std::vector<std::string>{"Direct 0", "popped 0", "Direct 5", "Direct 4"}));
    // Removal has to go by the event and not by its old position: the key-up has moved to the
    // front by then, and removing the first entry blindly would lose it.
    ASSERT_EQ(GetGUIEventManager().GetCount(), 2u);
    EXPECT_EQ(GetGUIEventManager().At(0)->type, uint64_t(kGUIKeyUp));
    EXPECT_EQ(GetGUIEventManager().At(1)->type, uint64_t(kGUIKeyDown));
}

TEST_F(IMGUIModuleTest, AStateKeepsItsEventWhenTheScriptsRecordIsFreed)
{
    auto* lent = trx::New<NorvaEngine::Event>();
    lent->ConstructWithDisplay(0);
    // The state now points at the script's own native record and does not hold a copy, as the
    // address comparison below shows.
    Event_CUSTOM_Internal_SetNativeEvent(lent->nativeHandle);
    GUIState& state = GetGUIState(0);
    ASSERT_EQ(reinterpret_cast<intptr_t>(state.currentEvent), lent->nativeHandle);
    // The finalizer queues the release and RunQueuedNativeReleases carries it out. After that the
    // state must hold an event of its own, or currentEvent would dangle.
    lent->Finalize();
    RunQueuedNativeReleases();
    ASSERT_NE(state.currentEvent, nullptr);
    EXPECT_TRUE(state.ownsEvent);
    EXPECT_EQ(state.currentEvent->displayIndex, 0);
    // Setting a new event has to work on the replacement too, not only on a lent record.
    state.SetEvent(MakeEvent(kGUIKeyDown, 0.0f, 0.0f));
    EXPECT_EQ(state.GetEventType(), uint64_t(kGUIKeyDown));
}

TEST_F(IMGUIModuleTest, AFailingOnGUIIsLoggedOnceEmptiesTheClipStackAndTheNextScriptStillRuns)
{
    AddRecorder("Failing", false);
    AddRecorder("Next", false);
    IMGUITests::GUIRecorder::Fail() = true;
    GetGUIEventManager().PushBack(MakeEvent(kGUIMouseDown, 5.0f, 5.0f));
    LogCapture log;
    GUIManager::ProcessInputEvents();
    // The failure switch is shared, so both scripts raise and each is logged once. The second
    // entry proves that the first exception did not stop the dispatch.
    EXPECT_EQ(log.Count("OnGUI failed on purpose"), 2u);
    EXPECT_EQ(IMGUITests::GUIRecorder::Log(), (std::vector<std::string>{"Failing 0", "Next 0"}));
    // Failed passes leave no clip, not even the root, and the GUI depth is back at 0, so the next
    // pass starts balanced.
    EXPECT_EQ(GetGUIState(0).clipState.GetCount(), 0u);
    EXPECT_EQ(GetGUIState(0).guiDepth, 0);
    // Neither script used the mouse-down, so it stays queued.
    EXPECT_EQ(GetGUIEventManager().GetCount(), 1u);
}

TEST_F(IMGUIModuleTest, ShiftTabWithoutFocusFocusesTheLastControlOfTheLastScript)
{
    IMGUITests::GUIRecorder* first = AddRecorder("First", true);
    IMGUITests::GUIRecorder* second = AddRecorder("Second", true);
    first->first = 1;
    first->last = 3;
    second->first = 4;
    second->last = 6;
    GUIEvent tab = MakeEvent(kGUIKeyDown, 0.0f, 0.0f);
    // Key code 9 with modifier 1 is the Shift+Tab of the test's name. The passes announce the
    // ranges 1 to 3 and 4 to 6; with nothing focused, going backwards picks the last of the last,
    // 6.
    tab.keyCode = 9;
    tab.modifiers = 1;
    GetGUIEventManager().PushBack(tab);
    GUIManager::ProcessInputEvents();
    EXPECT_EQ(GetGUIManagerPtr()->GetKeyboardControl(0), 6);
    // A mouse-down no control uses clears the keyboard control.
    GetGUIEventManager().Clear();
    // The queue was emptied first so that a tab still waiting there could not move the focus again
    // and hide the effect of the click.
    GetGUIEventManager().PushBack(MakeEvent(kGUIMouseDown, 1.0f, 1.0f));
    GUIManager::ProcessInputEvents();
    EXPECT_EQ(GetGUIManagerPtr()->GetKeyboardControl(0), 0);
}

TEST_F(IMGUIModuleTest, ScriptContentConvertsIntoTheSharedNativeContentAndNullWarns)
{
    auto* content = trx::New<IMGUITests::ContentRecord>();
    // The two UTF-8 bytes C3 A9 must become the single UTF-16 unit 00E9, so the lengths of the two
    // encodings differ.
    content->m_Text = trx::String::FromUtf8("Play \xC3\xA9");
    content->m_Tooltip = trx::String::FromUtf8("Starts the game");
    auto* image = trx::New<NorvaEngine::Texture2D>();
    image->Construct(4, 4, 5, false);
    content->m_Image = image;
    // The result is a reference to one shared object that the next conversion overwrites. The
    // checks on this content therefore have to come before the null call below.
    GUIContent& native = ConvertGUIContent(reinterpret_cast<ScriptingObjectPtr>(content));
    // Builds the string from pointer and length, so the comparison also catches a wrong length.
    auto units = [](const UTF16String& text) { return std::u16string(reinterpret_cast<const char16_t*>(text.GetText()), text.GetLength()); };
    EXPECT_EQ(units(native.text), u"Play \u00E9");
    EXPECT_EQ(units(native.tooltip), u"Starts the game");
    // The native content refers to the image by instance ID and not by pointer.
    EXPECT_EQ(native.image, image->GetInstanceID());
    DestroyObject(FindObjectByInstanceID(image->GetInstanceID()));

    LogCapture log;
    GUIContent& empty = ConvertGUIContent(nullptr);
    // A null content still returns the shared object, now emptied, so callers get a usable
    // reference and none of the previous text.
    EXPECT_EQ(&empty, &native);
    EXPECT_EQ(log.Count("GUIContent is null. Use GUIContent.none."), 1u);
    EXPECT_EQ(empty.text.GetLength(), 0);
    EXPECT_EQ(empty.tooltip.GetLength(), 0);
    // Without built-in resources there is no default skin to hand out.
    EXPECT_EQ(GetDefaultGUISkin(0), nullptr);
    EXPECT_EQ(GetDefaultGUISkin(1), nullptr);
}

TEST_F(IMGUIModuleTest, AClickedWindowComesToTheFrontRunsItsFunctionAndALayoutWithoutItDropsIt)
{
    AddRecorder("Direct", false);
    GUIWindowState& windows = GetGUIManagerPtr()->GetOrCreateWindowState(0);
    // The callback captures nothing, so it can only reach a static list. That list outlives the
    // test and is cleared in case the test runs again.
    static std::vector<int32_t> s_Ran;
    s_Ran.clear();
    auto* function = trx::MakeClosureDelegate<NorvaEngine::WindowCallback>([](int32_t id) { s_Ran.push_back(id); });
    // The handle keeps the delegate alive while only native windows refer to it. Both windows
    // share this one handle, so it is freed once, at the end, after they are gone.
    const int32_t handle = NewManagedGCHandle(function);
    for (int32_t id : {3, 7})
    {
        auto window = std::make_unique<GUIWindow>();
        window->id = id;
        window->order = id == 3 ? 0 : 1;
        // The click at (20, 20) lies inside window 7, which covers 10 to 60, and outside window 3,
        // which starts at 100. Window 7 has the higher order, so it starts behind.
        window->rect = id == 3 ? Rectf(100.0f, 100.0f, 20.0f, 20.0f) : Rectf(10.0f, 10.0f, 50.0f, 50.0f);
        window->function = uint32_t(handle);
        windows.windows.push_back(std::move(window));
    }
    GetGUIEventManager().PushBack(MakeEvent(kGUIMouseDown, 20.0f, 20.0f));
    LogCapture log;
    GUIManager::ProcessInputEvents();
    EXPECT_EQ(windows.focusedWindow, 7);
    ASSERT_EQ(windows.windows.size(), 2u);
    // The front window comes first in the list: the click moved 7 ahead of 3.
    EXPECT_EQ(windows.windows[0]->id, 7);
    // The clicked window's script function ran through the script side's
    // window call, with its ID.
    EXPECT_EQ(s_Ran, std::vector<int32_t>{7});
    // No message that names the window call was logged, so the delegate was found and ran without
    // an error.
    EXPECT_EQ(log.Count("GUI.CallWindowDelegate"), 0u);
    EXPECT_EQ(GetGUIState(0).clipState.GetCount(), 0u);
    EXPECT_EQ(GetGUIState(0).guiDepth, 0);
    log.Clear();

    // A layout pass that declares no window drops both.
    AddRecorder("Layout", true);
    // The mouse-down is removed so that only the repaint's layout pass acts on the windows. It
    // takes the script with layout on, as the direct one never gets such a pass.
    GetGUIEventManager().Clear();
    GetGUIManagerPtr()->RepaintDisplay(0);
    EXPECT_TRUE(windows.windows.empty());
    // -1 means no window has the focus; the dropped window 7 must not stay focused.
    EXPECT_EQ(windows.focusedWindow, -1);
    FreeManagedGCHandle(handle);
}

TEST_F(IMGUIModuleTest, ClicksOutsideTheClipAndEverythingWhileDisabledReadAsIgnore)
{
    GUIState& state = GetGUIState(0);
    state.SetEvent(MakeEvent(kGUIMouseDown, 5.0f, 5.0f));
    state.clipState.BeginOnGUI(*state.currentEvent);
    EXPECT_EQ(state.GetEventType(), uint64_t(kGUIMouseDown));
    // The click at (5, 5) falls outside the clip, which starts at 100, so controls inside it must
    // not react.
    state.clipState.Push(*state.currentEvent, Rectf(100.0f, 100.0f, 10.0f, 10.0f), Vector2f(), Vector2f());
    EXPECT_EQ(state.GetEventType(), uint64_t(kGUIIgnore));
    state.clipState.Pop(*state.currentEvent);
    state.enabled = 0;
    EXPECT_EQ(state.GetEventType(), uint64_t(kGUIIgnore));
    // Repaint is let through while disabled, because disabled controls still have to be drawn.
    state.currentEvent->type = kGUIRepaint;
    EXPECT_EQ(state.GetEventType(), uint64_t(kGUIRepaint));
    state.enabled = 1;
    state.clipState.EndOnGUI(*state.currentEvent);
}
} // namespace

namespace
{
UTF16String Text16(const char* text)
{
    return UTF16String(text);
}

TEST(GUIStylePlacementTest, ImageLeftTextStartsOnePixelRightOfTheImage)
{
    Rectf image, text;
    // The row is as tall as the text, 14, and the image is centred in it: (14 - 10) / 2 = 2. The
    // text starts at 10 + 1 = 11.
    PlaceGUIContent(Rectf(0.0f, 0.0f, 200.0f, 20.0f), Vector2f(10.0f, 10.0f), Vector2f(50.0f, 14.0f), GUIStyle::kImageLeft, 0, Vector2f(),
                    image, text);
    EXPECT_EQ(image, Rectf(0.0f, 2.0f, 10.0f, 10.0f));
    EXPECT_EQ(text.x, 11.0f);
    // Centred text alone; an image too tall for an image-above layout shrinks.
    PlaceGUIContent(Rectf(0.0f, 0.0f, 100.0f, 20.0f), Vector2f(), Vector2f(40.0f, 10.0f), GUIStyle::kTextOnly, 4, Vector2f(), image, text);
    // Centred both ways: (100 - 40) / 2 = 30 and (20 - 10) / 2 = 5.
    EXPECT_EQ(text, Rectf(30.0f, 5.0f, 40.0f, 10.0f));
    EXPECT_EQ(image.width, 0.0f);
    PlaceGUIContent(Rectf(0.0f, 0.0f, 100.0f, 30.0f), Vector2f(40.0f, 40.0f), Vector2f(20.0f, 10.0f), GUIStyle::kImageAbove, 0, Vector2f(),
                    image, text);
    // The text keeps its 10 of the 30 pixels, so the 40-pixel image is cut to 20 and the text
    // starts right below it.
    EXPECT_EQ(image.height, 20.0f);
    EXPECT_EQ(text.y, 20.0f);
}

class GUIStyleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A text module that is already there is used and left alone. Only one made here is
        // destroyed in TearDown.
        if (GetITextRendering() == nullptr)
        {
            TextRendering::CreateTextRenderingModule();
            m_MadeModule = true;
        }
        m_Font = std::make_unique<TestFont>(16, false);
        m_Style.m_Font.instanceID = m_Font->font->GetInstanceID();
        // This padding adds 4 + 6 = 10 to widths and 2 + 2 = 4 to heights, the constants the tests
        // below expect.
        m_Style.m_Offsets[2] = RectOffset{4, 6, 2, 2};
        m_State.SetEvent(MakeEvent(kGUIRepaint, 0.0f, 0.0f));
        // The root clip has to be in place before a test pushes clips or draws; TearDown closes it
        // again.
        m_State.clipState.BeginOnGUI(*m_State.currentEvent);
    }
    void TearDown() override
    {
        m_State.clipState.EndOnGUI(*m_State.currentEvent);
        // Generated text meshes are flushed before the font they were built with goes away, and
        // the module follows last.
        TextRendering::TextMeshGenerator::Flush();
        m_Font.reset();
        if (m_MadeModule)
            TextRendering::DestroyTextRenderingModule();
    }

    std::unique_ptr<TestFont> m_Font;
    bool m_MadeModule = false;
    GUIStyle m_Style;
    GUIState m_State;
};

TEST_F(GUIStyleTest, WordWrapLimitsTheMinimumWidthAndTheLineHeightFollowsTheFont)
{
    GUIContent content;
    content.text = Text16("a rather long label that is far wider than thirty-two pixels");
    float minWidth = 0.0f, maxWidth = 0.0f;
    m_Style.CalcMinMaxWidth(m_State, content, minWidth, maxWidth);
    EXPECT_GT(maxWidth, 100.0f);
    // Without wrapping the text cannot get narrower than its single line, so both widths agree.
    EXPECT_FLOAT_EQ(minWidth, maxWidth);
    m_Style.m_WordWrap = true;
    m_Style.CalcMinMaxWidth(m_State, content, minWidth, maxWidth);
    // With wrapping the minimum is 32 pixels plus the padding of 10, not the full line.
    EXPECT_FLOAT_EQ(minWidth, 32.0f + 10.0f);
    EXPECT_GT(maxWidth, 100.0f);
    EXPECT_FLOAT_EQ(m_Style.GetLineHeight(), m_Font->font->GetLineSpacing());
    // The font was made at size 16, so 32 doubles the line spacing. A style size of 0, set further
    // down, falls back to the font's own size.
    m_Style.m_FontSize = 32;
    EXPECT_FLOAT_EQ(m_Style.GetLineHeight(), m_Font->font->GetLineSpacing() * 2.0f);
    // Without text the size is one line plus padding.
    m_Style.m_FontSize = 0;
    const Vector2f empty = m_Style.CalcSize(m_State, GUIContent());
    EXPECT_FLOAT_EQ(empty.x, 10.0f);
    EXPECT_FLOAT_EQ(empty.y, m_Font->font->GetLineSpacing() + 4.0f);
}

TEST_F(GUIStyleTest, ACursorOnTheRightEdgeStaysVisibleAndASelectionOverLinesHasThreeParts)
{
    GUIContent content;
    content.text = Text16("wwwwwwwwwwwwwwww");
    const Rectf narrow(0.0f, 0.0f, 40.0f, 20.0f);
    const int32_t end = content.text.GetLength();
    const Vector2f p = m_Style.GetCursorPixelPosition(m_State, narrow, content, end);
    // Makes sure of the premise: the text overruns the 30 pixels left inside the padding, so the
    // cursor really sits at or past the right edge.
    ASSERT_GE(p.x, m_Style.GetContentRect(narrow).x + m_Style.GetContentRect(narrow).width);
    const std::vector<Rectf> cursor = m_Style.GetSelectionRects(m_State, narrow, content, end, end);
    ASSERT_EQ(cursor.size(), 1u);
    // An empty selection yields the cursor itself, one pixel wide and moved one pixel left so that
    // the clip does not hide it.
    EXPECT_FLOAT_EQ(cursor[0].x, p.x - 1.0f);
    EXPECT_FLOAT_EQ(cursor[0].width, 1.0f);

    m_Style.m_WordWrap = true;
    content.text = Text16("one two three four five six seven eight nine ten");
    const Rectf box(0.0f, 0.0f, 70.0f, 200.0f);
    const std::vector<Rectf> selection = m_Style.GetSelectionRects(m_State, box, content, 1, content.text.GetLength() - 2);
    // A partial first line, one block for all the full lines between, and a partial last line,
    // however many lines the text wraps to.
    EXPECT_EQ(selection.size(), 3u);
    m_State.enabled = 0;
    EXPECT_TRUE(m_Style.GetSelectionRects(m_State, box, content, 1, 3).empty());
    m_State.enabled = 1;
}

TEST_F(GUIStyleTest, AControlAboveTheVisibleRectangleIsNotDrawn)
{
    // Inside this clip the visible local y range is 0 to 100. The first control ends at -30 and
    // the second starts at 150, so both are skipped.
    m_State.clipState.Push(*m_State.currentEvent, Rectf(0.0f, 100.0f, 200.0f, 100.0f), Vector2f(), Vector2f());
    GUIContent content;
    EXPECT_FALSE(m_Style.Draw(m_State, Rectf(0.0f, -50.0f, 50.0f, 20.0f), content, false, false, false, false));
    EXPECT_FALSE(m_Style.Draw(m_State, Rectf(0.0f, 150.0f, 50.0f, 20.0f), content, false, false, false, false));
    // Only the vertical extent decides: a control far to the right still counts as drawn.
    EXPECT_TRUE(m_Style.Draw(m_State, Rectf(500.0f, 10.0f, 50.0f, 20.0f), content, false, false, false, false));
    m_State.clipState.Pop(*m_State.currentEvent);
}
TEST_F(GUIStyleTest, ACompositionIsUnderlinedLineByLineUpToItsLastCharacter)
{
    GUIContent content;
    content.text = Text16("abc");
    const Rectf wide(0.0f, 0.0f, 300.0f, 40.0f);
    const float lineHeight = m_Style.GetLineHeight();
    // Three percent of the line height but at least one pixel. For a height of 20 that is 0.6,
    // raised to 1, and the underline then starts 0.95 * 20 - 1 = 18 below the top of the line.
    const float thickness = std::max(0.03f * lineHeight, 1.0f);
    const Vector2f p1 = m_Style.GetCursorPixelPosition(m_State, wide, content, 0);
    const Vector2f p2 = m_Style.GetCursorPixelPosition(m_State, wide, content, 3);
    // The ends may come in either order.
    const std::vector<Rectf> single = m_Style.GetCompositionUnderline(m_State, wide, content, 3, 0);
    ASSERT_EQ(single.size(), 1u);
    EXPECT_FLOAT_EQ(single[0].x, p1.x);
    EXPECT_FLOAT_EQ(single[0].y, p1.y + 0.95f * lineHeight - thickness);
    EXPECT_FLOAT_EQ(single[0].width, p2.x - p1.x + 1.0f);
    EXPECT_FLOAT_EQ(single[0].height, thickness);

    m_Style.m_WordWrap = true;
    content.text = Text16("one two three four five six seven eight nine ten");
    const Rectf box(0.0f, 0.0f, 70.0f, 200.0f);
    const Rectf inner = m_Style.GetContentRect(box);
    const std::vector<Rectf> lines = m_Style.GetCompositionUnderline(m_State, box, content, 1, content.text.GetLength());
    ASSERT_GT(lines.size(), 1u);
    // A line that wraps is underlined to the content's right edge, plus the same extra pixel as in
    // the single-line case. The next part starts at the left edge.
    EXPECT_FLOAT_EQ(lines[0].x + lines[0].width, inner.x + inner.width + 1.0f);
    EXPECT_FLOAT_EQ(lines[1].x, inner.x);
    // Lines advance by the height rounded up to whole pixels, so an unrounded step would drift
    // away from the text.
    EXPECT_FLOAT_EQ(lines[1].y - lines[0].y, std::ceil(lineHeight));
    m_State.enabled = 0;
    EXPECT_TRUE(m_Style.GetCompositionUnderline(m_State, box, content, 1, 3).empty());
    m_State.enabled = 1;
}

TEST_F(GUIStyleTest, DrawingWithASelectionOrAsACompositionNeedsNoDevice)
{
    GUIContent content;
    content.text = Text16("selected text");
    const Rectf box(0.0f, 0.0f, 100.0f, 20.0f);
    const ColorRGBAf cursor(1, 0, 0, 1), selection(0, 0, 1, 0.5f);
    // There is nothing to assert here: the test passes if the calls return without a graphics
    // device. The loops cover the four mixes of composition and focus.
    for (const bool composition : {false, true})
        for (const bool focus : {false, true})
            m_Style.DrawWithTextSelection(m_State, box, content, false, false, false, focus, composition, 2, 8, cursor, selection);
    m_Style.m_TextClipping = 1;
    // The last call adds text clipping, the remaining flags and a rectangle wholly outside the
    // visible area.
    m_Style.DrawWithTextSelection(m_State, Rectf(-500.0f, -500.0f, 10.0f, 10.0f), content, true, true, true, true, true, 0, 4, cursor,
                                  selection);
}
} // namespace

TRX_DEFINE_CLASS(IMGUITests::GUIRecorder)
TRX_DEFINE_CLASS(IMGUITests::ContentRecord)
