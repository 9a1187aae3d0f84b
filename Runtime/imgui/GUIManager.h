#pragma once
// The native side of the immediate-mode GUI: which GUI events reach which
// scripts' OnGUI, in which order. Each frame the queued input events are
// dispatched (player-loop slot 46) and every rendered display gets one
// repaint (sub-hook 104). Scripts with automatic layout get a layout pass
// first and are called in GUI-depth order with the windows layered between
// them; Tab cycles the keyboard focus. Each display keeps a GUI state the
// script side reads and writes through GetCurrentGUIState.
#include <cstdint>
#include <list>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "Runtime/core/math/Color.h"
#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/math/Rect.h"
#include "Runtime/core/object/IIMGUI.h"
#include "Runtime/core/object/InstanceID.h"
#include "Runtime/core/utility/MemoryPool.h"
#include "Runtime/imgui/GUIClipState.h"
#include "Runtime/player/input/GUIEvent.h"
#include "Runtime/player/loop/BehaviourManager.h"

class ManagedBehaviour;
struct GUIState;

// The object GUI state of a script or window: the script side records the
// focusable control IDs of the last pass in it.
using ObjectGUIState = ManagedGUIState;

// What ManagedBehaviour::DoGUI hands the module for one call.
struct IMGUICallArguments
{
    int32_t display = 0;
    int32_t layoutMode = 0;
    int32_t skinMode = 0;
};

constexpr int kGUIDisplayCount = 8;

class GUIWindowState;

struct GUIKeyboardState
{
    int32_t hotControl = 0;
    bool hoverAllowed = true;
};

struct GUIWindow
{
    int32_t id = 0;
    ObjectGUIState objectGUIState;
    Rectf rect;
    int32_t order = 0;
    std::u16string title;
    bool used = false;
    bool moved = false;
    bool forceRect = false;
    // The window function, skin and style, as managed handles (0 none).
    uint32_t function = 0, skin = 0, style = 0;
    ColorRGBAf color{1, 1, 1, 1}, backgroundColor{1, 1, 1, 1}, contentColor{1, 1, 1, 1};
    Matrix4x4f matrix = Matrix4x4f::identity;
    int32_t enabled = 1;

    void ReleaseScriptReferences();
    // Runs the window's script function inside a clip of its rectangle,
    // drawing its background first in a repaint.
    void OnGUI(GUIState& state, GUIWindowState& owner);
};

class GUIWindowState
{
public:
    std::vector<std::unique_ptr<GUIWindow>> windows;
    int32_t focusedWindow = -1;
    bool needsSort = false;
    GUIWindow* currentWindow = nullptr;
    GUIWindow* modalWindow = nullptr;

    void SortWindows();
    GUIWindow* FindWindowUnderMouse(GUIState& state);
    GUIWindow* FindWindowWithID(int32_t id);
    void BeginWindows(GUIState& state, bool withClipPass, bool modal);
    void EndWindows(GUIState& state, bool modal);
    void RepaintModalWindow(GUIState& state);
    void ReleaseScriptReferences();
};

struct GUIState
{
    int32_t keyboardControl = 0;
    GUIWindowState* windowState = nullptr;
    ColorRGBAf color{1, 1, 1, 1};
    ColorRGBAf backgroundColor{1, 1, 1, 1};
    ColorRGBAf contentColor{1, 1, 1, 1};
    int32_t enabled = 1;
    int32_t changed = 0;
    int32_t depth = 1;
    int32_t keyboardFocusAllowed = 1;
    std::unique_ptr<std::u16string> text;
    std::unique_ptr<std::u16string> mouseTooltip;
    std::unique_ptr<std::u16string> keyboardTooltip;
    Rectf mouseTooltipRect;
    ObjectGUIState* currentObjectGUIState = nullptr;
    GUIClipState clipState;
    int32_t mouseUsed = 0;
    GUIKeyboardState* keyboardState = nullptr;
    GUIEvent* currentEvent = nullptr;
    bool ownsEvent = false;
    int32_t displayIndex = 0;
    int32_t guiDepth = 0;
    float pixelsPerPoint = 1.0f;

    GUIState() = default;
    ~GUIState();
    GUIState(const GUIState&) = delete;
    GUIState& operator=(const GUIState&) = delete;

    void BeginOnGUI(ObjectGUIState& objectState);
    void EndOnGUI();
    // Makes a copy of the event current, freeing an owned previous one.
    void SetEvent(const GUIEvent& event);
    // The type as scripts read it: ignore for clicks outside the current
    // clip and for everything but repaint, layout and used while disabled.
    uint64_t GetEventType() const;
    // An event's type as scripts read it through this state.
    uint64_t ReadEventType(uint64_t type) const;
    void SetMouseTooltip(const std::u16string& tip) { mouseTooltip = std::make_unique<std::u16string>(tip); }
    // Also where on screen the tooltip's control lies.
    void SetMouseTooltip(const std::u16string& tip, const Rectf& screenRect)
    {
        SetMouseTooltip(tip);
        mouseTooltipRect = screenRect;
    }
    void SetKeyboardTooltip(const std::u16string& tip) { keyboardTooltip = std::make_unique<std::u16string>(tip); }
};

class GUIManager
{
public:
    GUIManager();
    ~GUIManager();

    // Slot 46: the frame's queued input events, then the used ones leave
    // the queue.
    static void ProcessInputEvents();
    // Takes the queue's first event for a script (Event.PopEvent): the
    // dispatch running meanwhile keeps its own order.
    static bool PopQueuedEvent(GUIEvent& destination);
    // Sub-hook 104: a repaint for the display the hook is called for.
    static void RepaintDisplayHook();
    void RepaintDisplay(int32_t display);
    // One event; the event receives its final type.
    void DoGUIEvent(GUIEvent& event, bool fromInput);

    void Register(BehaviourListNode& node);
    double GetLastInputEventTime(int32_t display) const;
    const GUIEvent& GetLastEvent(int32_t display) const { return *m_LastEvents[ClampDisplay(display)]; }
    bool GetMouseUsed() const { return m_MouseUsed; }
    GUIWindowState* GetWindowState(int32_t display) { return m_Displays[ClampDisplay(display)].windowState.get(); }
    GUIWindowState& GetOrCreateWindowState(int32_t display);
    int32_t GetKeyboardControl(int32_t display) const { return m_Displays[ClampDisplay(display)].keyboardControl; }

    static int32_t ClampDisplay(int32_t display) { return display >= 0 && display < kGUIDisplayCount ? display : 0; }

    // The pool the depth list's nodes come from (live nodes are those of the
    // last event's layout pass).
    const MemoryPool& GetDepthNodePool() const { return *m_DepthNodePool; }

private:
    struct DepthNode
    {
        int32_t depth;
        ManagedBehaviour* behaviour;
        InstanceID instanceID;
    };
    // Hands out the depth list's nodes from the manager's pool, so the list
    // rebuilt for every event reuses the same blocks.
    template<class T>
    struct DepthNodeAllocator
    {
        using value_type = T;
        MemoryPool* pool;
        explicit DepthNodeAllocator(MemoryPool* owner) : pool(owner) {}
        template<class U>
        DepthNodeAllocator(const DepthNodeAllocator<U>& other) : pool(other.pool) {}
        T* allocate(size_t count)
        {
            void* block = count == 1 && sizeof(T) <= pool->GetBlockSize() ? pool->Allocate(sizeof(T)) : nullptr;
            if (block == nullptr)
                throw std::bad_alloc();
            return static_cast<T*>(block);
        }
        void deallocate(T* block, size_t) { pool->Deallocate(block); }
        template<class U>
        bool operator==(const DepthNodeAllocator<U>& other) const { return pool == other.pool; }
        template<class U>
        bool operator!=(const DepthNodeAllocator<U>& other) const { return pool != other.pool; }
    };
    using DepthList = std::list<DepthNode, DepthNodeAllocator<DepthNode>>;
    struct DisplayData
    {
        int32_t keyboardControl = 0;
        int32_t keyboardFocusAllowed = 1;
        std::unique_ptr<GUIWindowState> windowState;
    };
    bool CallNode(const DepthNode& node, GUIState& state, int32_t display, int32_t layoutMode);
    void LendDisplayData(GUIState& state, int32_t display);
    void ReturnDisplayData(GUIState& state, int32_t display);

    BehaviourList m_Behaviours;
    bool m_MouseUsed = false;
    // Declared before the list, which gives its nodes back on destruction.
    std::unique_ptr<MemoryPool> m_DepthNodePool;
    DepthList m_DepthList;
    double m_LastInputEventTime[kGUIDisplayCount] = {};
    std::unique_ptr<GUIEvent> m_LastEvents[kGUIDisplayCount];
    DisplayData m_Displays[kGUIDisplayCount];
};

// Null before the module starts and after it shuts down.
GUIManager* GetGUIManagerPtr();
GUIState& GetGUIState(int32_t display);
// Before a record a script lent a state (its master event) is freed.
void ReleaseLentGUIEvent(const GUIEvent* record);
// The state of the display whose events are being dispatched (display 0
// when none is).
GUIState& GetCurrentGUIState();
int32_t GetCurrentGUIDisplay();

// Forward or backward from the focused control over the states in order;
// 0 when no state has a focusable control.
int32_t GetNextKeyboardControl(const std::vector<ObjectGUIState*>& states, bool forward);

// One script's GUI pass for the display's current event; true when a
// control used the event.
bool DoBehaviourGUI(int32_t display, ObjectGUIState& objectState, int32_t layoutMode, int32_t skinMode, const trx::Method* onGUI,
                        int32_t instanceID);

// Module start and shutdown: the manager, the eight display states, slot 46
// and sub-hook 104.
void IMGUIModuleInitialize();
void IMGUIModuleCleanup();
