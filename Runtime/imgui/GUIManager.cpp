/*
 * Delivers queued input and per-display repaints to the scripts' immediate-mode GUI code and to
 * GUI windows. Input enters through ProcessInputEvents and repaints through RepaintDisplayHook,
 * both set as player loop slots, and both end in DoGUIEvent. That runs scripts without automatic
 * layout first, then a layout pass over the others, then the event itself: back to front for a
 * repaint, front to back for input. A GUIState holds the working state of one display, while focus
 * and windows live in the manager between events and are lent to it for one dispatch.
 * IMGUIModuleInitialize has to run first, since without a manager the loop entry points return at
 * once.
 */
#include "Runtime/imgui/GUIManager.h"

#include <algorithm>
#include <iterator>

#include "Platform/Trevix/Object.h"
#include "Platform/Trevix/ScriptingApi.h"
#include "Platform/Trevix/corlib/CoreLibrary.h"
#include "Runtime/Managed/ManagedBehaviour.h"
#include "Runtime/Managed/ManagedInvocation.h"
#include "Runtime/Managed/ScriptingClassCaches.h"
#include "Runtime/Managed/UserAuthorizationDialog.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/object/Component.h"
#include "Runtime/core/object/ModuleInterfaces.h"
#include "Runtime/core/object/Behaviour.h"
#include "Runtime/imgui/GUIStyle.h"
#include "Runtime/imgui/IMGUIDrawing.h"
#include "Runtime/player/application/FramePresentation.h"
#include "Runtime/player/input/GUIEventManager.h"
#include "Runtime/player/loop/PlayerLoopCallbacks.h"
#include "Runtime/player/loop/TimeManager.h"

namespace
{
constexpr int kProcessInputEventsSlot = 46;
constexpr int kRepaintHook = 104;
constexpr const char* kEngineNamespace = "NorvaEngine";

// Null outside the span between IMGUIModuleInitialize and IMGUIModuleCleanup; the static entry
// points test it before use.
GUIManager* s_Manager = nullptr;
// Filled on first use by GetGUIState, one slot per display.
std::unique_ptr<GUIState> s_States[kGUIDisplayCount];
// Events scripts took off the queue's front since the current input dispatch began.
size_t s_PoppedDuringDispatch = 0;
// One record shared by the states of all displays, so a hot control on one display is seen by the
// others. The states only point at it.
GUIKeyboardState* s_KeyboardState = nullptr;
// The displays whose events are being dispatched, innermost last.
std::vector<int32_t> s_DisplayStack;

// A managed static of the script-side GUI, called when the script side has
// it; the engine runs without it.
ScriptingMethodPtr ScriptGUIMethod(const char* className, const char* methodName)
{
    return FindManagedMethodInAssembly(kEngineAssembly, kEngineNamespace, className, methodName);
}

// Whether the script GUI dealt with a failure of GUI code (an exit of the
// GUI it raised itself, or one it unwraps).
bool EndGUIFromException(ScriptingExceptionPtr exception)
{
    // Without the script method no failure counts as handled, so the callers log the exception.
    ScriptingMethodPtr recover = ScriptGUIMethod("GUIUtility", "EndGUIFromException");
    if (recover == nullptr)
        return false;
    ManagedInvocation call(recover);
    call.AddObject(reinterpret_cast<ScriptingObjectPtr>(exception));
    return call.InvokeBool();
}

// Marks a display as current for the lifetime of the object. Being a stack entry, it lets a
// dispatch that starts inside another one give the outer display back when it ends, also on an
// early return.
class DisplayScope
{
public:
    explicit DisplayScope(int32_t display) { s_DisplayStack.push_back(display); }
    ~DisplayScope() { s_DisplayStack.pop_back(); }
    DisplayScope(const DisplayScope&) = delete;
    DisplayScope& operator=(const DisplayScope&) = delete;
};

class IMGUIModule : public IIMGUI
{
public:
    const trx::Class* GetGUIStyleClass() const override
    {
        // A failed lookup leaves the field null and is therefore tried again on the next call.
        if (m_StyleClass == nullptr)
            m_StyleClass = FindManagedClass(kEngineAssembly, kEngineNamespace, "GUIStyle");
        return m_StyleClass;
    }

    // Asks the script side which displays the class's OnGUI is meant for. A missing class or
    // method, an exception and a null result all fall back to 1. DoGUIEvent tests a behaviour's
    // layout value against 1 << display, and read that way 1 selects display 0 alone.
    int32_t GetGUILayoutValue(const trx::Class* scriptClass) const override
    {
        ScriptingMethodPtr method = ScriptGUIMethod("GUITargetAttribute", "GetGUITargetAttrValue");
        if (scriptClass == nullptr || method == nullptr)
            return 1;
        ManagedInvocation invocation(method);
        invocation.AddObject(reinterpret_cast<ScriptingObjectPtr>(trx::GetTypeObject(scriptClass)));
        invocation.AddString("OnGUI");
        ScriptingExceptionPtr exception = nullptr;
        ScriptingObjectPtr result = invocation.Invoke(&exception);
        if (exception != nullptr || result == nullptr)
            return 1;
        const int32_t value = *static_cast<int32_t*>(trx::UnboxValue(reinterpret_cast<trx::Object*>(result)));
        // As a bit mask -1 would match all displays; it is turned into 1 here.
        return value == -1 ? 1 : value;
    }

    void RegisterGUIBehaviour(BehaviourListNode& node) override
    {
        if (s_Manager != nullptr)
            s_Manager->Register(node);
    }

    // The arguments come as an untyped pointer and must point at an IMGUICallArguments, as the
    // ones CallNode passes do; null stands for a default-constructed set.
    bool RunOnGUI(void*, ManagedGUIState& state, void* arguments, const trx::Method* onGUI, int32_t instanceID) override
    {
        const IMGUICallArguments call = arguments != nullptr ? *static_cast<const IMGUICallArguments*>(arguments) : IMGUICallArguments{};
        return DoBehaviourGUI(call.display, state, call.layoutMode, call.skinMode, onGUI, instanceID);
    }

private:
    mutable const trx::Class* m_StyleClass = nullptr;
};

IMGUIModule* s_Module = nullptr;

ManagedBehaviour* BehaviourOf(Behaviour& owner)
{
    return owner.Is<ManagedBehaviour>() ? static_cast<ManagedBehaviour*>(&owner) : nullptr;
}

// Leaves direction untouched when it returns false. Key codes 9 and 25 both pass, as 9 | 16 and 25
// | 16 are both 25. Modifier bit 1 turns the direction backward.
bool IsTab(const GUIEvent& event, int32_t& direction)
{
    if (event.type != kGUIKeyDown || (event.keyCode | 16) != 25)
        return false;
    direction = (event.modifiers & 1) != 0 ? -1 : 1;
    return true;
}
} // namespace

// ---- GUIState -------------------------------------------------------------------------

GUIState::~GUIState()
{
    // A record lent by the script side is not this state's to delete.
    if (ownsEvent)
        delete currentEvent;
}

// Resets what one script or window may have changed, so that nothing carries over into the next
// one. The -1 values mean that no focusable control has been met yet. Each call needs one EndOnGUI
// to keep guiDepth balanced.
void GUIState::BeginOnGUI(ObjectGUIState& objectState)
{
    currentObjectGUIState = &objectState;
    color = backgroundColor = contentColor = ColorRGBAf(1, 1, 1, 1);
    enabled = 1;
    changed = 0;
    depth = 1;
    objectState.firstFocusable = objectState.lastFocusable = objectState.beforeFocused = objectState.afterFocused = -1;
    objectState.hasFocus = false;
    objectState.active = true;
    ++guiDepth;
}

// Leaves depth alone, because DoGUIEvent reads it after the script's call has returned.
// currentObjectGUIState becomes null rather than the previous one, so nested users have to save
// and restore it themselves.
void GUIState::EndOnGUI()
{
    text.reset();
    mouseTooltip.reset();
    keyboardTooltip.reset();
    currentObjectGUIState = nullptr;
    --guiDepth;
}

// A record lent by the script side's master event is written in place, so
// the script's current event sees what is dispatched.
void GUIState::SetEvent(const GUIEvent& event)
{
    if (currentEvent != nullptr)
    {
        *currentEvent = event;
        return;
    }
    currentEvent = new GUIEvent(event);
    ownsEvent = true;
}

uint64_t GUIState::GetEventType() const
{
    return currentEvent != nullptr ? ReadEventType(currentEvent->type) : uint64_t(kGUIIgnore);
}

// Clicks outside the current clip read as ignore; a disabled GUI lets only
// repaint, layout and used events through.
uint64_t GUIState::ReadEventType(uint64_t type) const
{
    // With the GUI disabled a mouse down or a key down reads as ignore, while the stored event
    // keeps its real type.
    if (enabled == 0)
        return type == kGUIRepaint || type == kGUILayout || type == kGUIUsed ? type : kGUIIgnore;
    // Moves, drags and the scroll wheel are not in this set, so they keep their type even with the
    // mouse outside the clip.
    const bool clickLike =
        type == kGUIMouseDown || type == kGUIMouseUp || type == kGUIDragUpdated || type == kGUIDragPerform || type == kGUIContextClick;
    return clickLike && !clipState.IsMouseInside() ? uint64_t(kGUIIgnore) : type;
}

// Creates the state on first use and never returns null. An index outside the tables is clamped,
// so the result may belong to another display than the one asked for.
GUIState& GetGUIState(int32_t display)
{
    const int32_t index = GUIManager::ClampDisplay(display);
    if (s_States[index] == nullptr)
    {
        s_States[index] = std::make_unique<GUIState>();
        s_States[index]->displayIndex = index;
        if (s_KeyboardState == nullptr)
            s_KeyboardState = new GUIKeyboardState();
        s_States[index]->keyboardState = s_KeyboardState;
    }
    return *s_States[index];
}

// Outside any dispatch the answer is display 0.
int32_t GetCurrentGUIDisplay()
{
    return s_DisplayStack.empty() ? 0 : s_DisplayStack.back();
}

GUIState& GetCurrentGUIState()
{
    return GetGUIState(GetCurrentGUIDisplay());
}

GUIManager* GetGUIManagerPtr()
{
    return s_Manager;
}

// ---- keyboard focus ---------------------------------------------------------------------

int32_t GetNextKeyboardControl(const std::vector<ObjectGUIState*>& states, bool forward)
{
    const int32_t count = int32_t(states.size());
    if (count == 0)
        return 0;
    // The first state that has the focus counts; -1 means none has it.
    int32_t focused = -1;
    for (int32_t i = 0; i < count; ++i)
        if (states[size_t(i)]->hasFocus)
        {
            focused = i;
            break;
        }
    if (forward)
    {
        // A neighbour inside the focused script's own GUI comes before any other script.
        if (focused >= 0 && states[size_t(focused)]->afterFocused != -1)
            return states[size_t(focused)]->afterFocused;
        // The walk begins after the focused state and wraps, reaching the focused one last. With 3
        // states and state 0 focused it visits 1, 2, 0, so a lone script cycles back to its own
        // first control.
        const int32_t start = focused >= 0 ? (focused + 1) % count : 0;
        for (int32_t step = 0; step < count; ++step)
        {
            const ObjectGUIState* state = states[size_t((start + step) % count)];
            if (state->firstFocusable != -1)
                return state->firstFocusable;
        }
        return 0;
    }
    if (focused >= 0 && states[size_t(focused)]->beforeFocused != -1)
        return states[size_t(focused)]->beforeFocused;
    // The mirror of the forward walk, entering each state at its last control. With 3 states and
    // state 0 focused, start is (0 - 1 + 3) % 3 = 2 and the order is 2, 1, 0. Adding count keeps
    // the remainder from going negative.
    const int32_t start = focused >= 0 ? (focused - 1 + count) % count : count - 1;
    for (int32_t step = 0; step < count; ++step)
    {
        const ObjectGUIState* state = states[size_t((start - step + count) % count)];
        if (state->lastFocusable != -1)
            return state->lastFocusable;
    }
    return 0;
}

// ---- one script's pass --------------------------------------------------------------------

bool DoBehaviourGUI(int32_t display, ObjectGUIState& objectState, int32_t layoutMode, int32_t skinMode, const trx::Method* onGUI,
                        int32_t instanceID)
{
    // The object is looked up by ID instead of being passed in, so a script that no longer exists,
    // or has no managed instance, ends here before any GUI state is touched.
    Object* object = FindObjectByInstanceID(instanceID);
    ManagedBehaviour* behaviour = object != nullptr && object->Is<ManagedBehaviour>() ? static_cast<ManagedBehaviour*>(object) : nullptr;
    if (behaviour == nullptr || behaviour->GetInstance() == nullptr || onGUI == nullptr)
        return false;
    GUIState& state = GetGUIState(display);
    // A call made before any event was dispatched on this display still needs a record to work on.
    if (state.currentEvent == nullptr)
        state.SetEvent(GUIEvent(display));
    GUIEvent& event = *state.currentEvent;
    state.clipState.SetPixelsPerPoint(state.pixelsPerPoint);
    // The clip pass opens before the script-side BeginGUI and OnGUI run, since both may draw or
    // read the mouse in local space.
    state.clipState.BeginOnGUI(event);
    state.BeginOnGUI(objectState);
    if (ScriptingMethodPtr begin = ScriptGUIMethod("GUIUtility", "BeginGUI"))
    {
        ManagedInvocation call(begin);
        call.AddInt(skinMode);
        call.AddInt(instanceID);
        call.AddInt(layoutMode);
        call.Invoke();
    }
    ManagedInvocation invocation(behaviour->GetInstance(), onGUI);
    invocation.contextInstanceID = instanceID;
    // Scripts also leave their GUI code by exception on purpose, so logging waits until the script
    // side has been asked whether it handles this one.
    invocation.logException = false;
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
    if (exception != nullptr)
    {
        const bool handled = EndGUIFromException(exception);
        // The failed script may have left clips pushed, so the clip stack is closed by its
        // exception path instead of EndOnGUI. EndGUI is not called on this route either.
        state.clipState.EndThroughException();
        state.EndOnGUI();
        if (!handled)
        {
            LogManagedException(exception, instanceID);
            return false;
        }
        // An exit the script side handled still reports whether the event was used up before it.
        return event.type == kGUIUsed;
    }
    if (ScriptingMethodPtr end = ScriptGUIMethod("GUIUtility", "EndGUI"))
    {
        ManagedInvocation call(end);
        call.AddInt(layoutMode);
        call.Invoke();
    }
    state.EndOnGUI();
    state.clipState.EndOnGUI(event);
    return event.type == kGUIUsed;
}

// ---- windows --------------------------------------------------------------------------------

void GUIWindow::ReleaseScriptReferences()
{
    function = skin = style = 0;
}

namespace
{
// The native record behind a managed style ("nativeHandle"), or null.
const GUIStyle* NativeStyle(ScriptingObjectPtr style)
{
    if (style == nullptr)
        return nullptr;
    const trx::Field* field = FindManagedField(style->GetClass(), "nativeHandle");
    if (field == nullptr)
        return nullptr;
    const intptr_t handle = *reinterpret_cast<const intptr_t*>(reinterpret_cast<const char*>(style) + GetManagedFieldOffset(field));
    return reinterpret_cast<const GUIStyle*>(handle);
}

ScriptingObjectPtr HandleTarget(uint32_t handle)
{
    return handle != 0 ? reinterpret_cast<ScriptingObjectPtr>(GetManagedGCHandleTarget(int32_t(handle))) : nullptr;
}
} // namespace

// Runs the window's function for the current event, in a clip whose origin is the window's corner.
// Colours, matrix and enabled flag are overwritten and not put back here; BeginWindows saves and
// restores them around the call.
void GUIWindow::OnGUI(GUIState& state, GUIWindowState& owner)
{
    if (state.currentEvent == nullptr)
        return;
    GUIEvent& event = *state.currentEvent;
    state.color = color;
    state.backgroundColor = backgroundColor;
    state.contentColor = contentColor;
    state.enabled = enabled;
    state.clipState.SetMatrix(event, matrix);
    owner.currentWindow = this;
    // Read after SetMatrix, so that the mouse and rect are in the same space. The test is half
    // open: a window at x 10 with width 100 contains 10 but not 110, so windows that touch never
    // both match.
    const Vector2f mouse = event.position;
    const bool mouseInside = mouse.x >= rect.x && mouse.x < rect.x + rect.width && mouse.y >= rect.y && mouse.y < rect.y + rect.height;
    const bool focused = owner.focusedWindow == id;
    // A repaint with the mouse over a window counts as mouse use, which DoGUIEvent carries over to
    // later input events.
    if (event.type == kGUIRepaint && mouseInside)
        state.mouseUsed = 1;
    const int32_t savedFocusAllowed = state.keyboardFocusAllowed;
    // Only the focused window may take keyboard focus while its function runs; the earlier value
    // returns at the end.
    state.keyboardFocusAllowed = focused ? 1 : 0;
    if (event.type == kGUIRepaint)
    {
        // The background is drawn before the clip is pushed, because rect is given in the space
        // outside the window.
        if (const GUIStyle* windowStyle = NativeStyle(HandleTarget(style)))
        {
            GUIContent content;
            content.text = UTF16String(reinterpret_cast<const UTF16Char*>(title.data()), int(title.size()));
            windowStyle->Draw(state, rect, content, mouseInside, false, focused, false);
        }
    }
    state.clipState.Push(event, rect, Vector2f(), Vector2f());
    // BeginOnGUI and EndOnGUI replace this pointer and then clear it, so the caller's value is
    // kept here.
    ObjectGUIState* savedObjectState = state.currentObjectGUIState;
    state.BeginOnGUI(objectGUIState);
    if (ScriptingMethodPtr call = ScriptGUIMethod("GUI", "CallWindowDelegate"))
    {
        ManagedInvocation invocation(call);
        invocation.AddObject(HandleTarget(function));
        invocation.AddInt(id);
        invocation.AddObject(HandleTarget(skin));
        invocation.AddInt(forceRect ? 1 : 0);
        invocation.AddFloat(rect.width);
        invocation.AddFloat(rect.height);
        invocation.AddObject(HandleTarget(style));
        invocation.logException = false;
        ScriptingExceptionPtr exception = nullptr;
        invocation.Invoke(&exception);
        if (exception != nullptr)
        {
            if (!EndGUIFromException(exception))
                LogManagedException(exception, kInstanceIDNone);
        }
    }
    else
        ErrorString("The immediate-mode GUI cannot run a window's function: the script side has no GUI.CallWindowDelegate");
    state.EndOnGUI();
    state.currentObjectGUIState = savedObjectState;
    // Reached after a script exception as well, since the exception is caught above; the push is
    // thus matched on both routes.
    state.clipState.Pop(event);
    owner.currentWindow = nullptr;
    state.keyboardFocusAllowed = savedFocusAllowed;
}

// Brings windows into front-to-back order and renumbers them from 0. If orders are 0, 1, 2 and the
// last window is clicked, it gets -1, sorts to the front, and the three become 0, 1, 2 again. The
// renumbering keeps -1 free for the next click.
void GUIWindowState::SortWindows()
{
    if (!needsSort)
        return;
    std::stable_sort(windows.begin(), windows.end(), [](const auto& a, const auto& b) { return a->order < b->order; });
    for (size_t i = 0; i < windows.size(); ++i)
        windows[i]->order = int32_t(i);
    needsSort = false;
}

GUIWindow* GUIWindowState::FindWindowWithID(int32_t id)
{
    for (auto& window : windows)
        if (window->id == id)
            return window.get();
    return nullptr;
}

// Returns the frontmost hit, because the list is sorted front first. The search leaves the clip
// state with the matrix of the last window tried, which callers have to reckon with.
GUIWindow* GUIWindowState::FindWindowUnderMouse(GUIState& state)
{
    if (state.currentEvent == nullptr)
        return nullptr;
    GUIEvent& event = *state.currentEvent;
    const Vector2f mouse = state.clipState.GetAbsoluteMousePosition();
    auto contains = [](const Rectf& r, Vector2f p) { return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height; };
    // The modal window is tested first, with the absolute mouse position and without its matrix.
    if (modalWindow != nullptr && contains(modalWindow->rect, mouse))
        return modalWindow;
    for (auto& window : windows)
    {
        // Must come before ClipToLocal, which converts the mouse under the matrix in force.
        state.clipState.SetMatrix(event, window->matrix);
        if (contains(window->rect, state.clipState.ClipToLocal(mouse)))
            return window.get();
    }
    return nullptr;
}

// Runs ahead of the scripts that lie behind the windows and hands an input event to at most one
// window. Layout and repaint events run no window here; EndWindows does that.
void GUIWindowState::BeginWindows(GUIState& state, bool withClipPass, bool modal)
{
    if (state.currentEvent == nullptr)
        return;
    GUIEvent& event = *state.currentEvent;
    if (withClipPass)
        state.clipState.BeginOnGUI(event);
    const ColorRGBAf savedColor = state.color, savedBackground = state.backgroundColor, savedContent = state.contentColor;
    const int32_t savedEnabled = state.enabled;
    const Matrix4x4f savedMatrix = state.clipState.GetMatrix();
    // Read before the window's function runs, since that function may take or release the hot
    // control. The modal test further down depends on the state in which the event arrived.
    const bool hot = state.keyboardState != nullptr && state.keyboardState->hotControl != 0;
    GUIWindow* target = nullptr;
    switch (event.type)
    {
    case kGUIMouseDown:
        // Cleared before the search, so a click that hits no window takes the focus away from the
        // windows.
        focusedWindow = -1;
        target = modal ? modalWindow : FindWindowUnderMouse(state);
        if (target != nullptr)
        {
            // Lower than any renumbered order, so the sort moves the clicked window to the front.
            target->order = -1;
            focusedWindow = target->id;
            needsSort = true;
            SortWindows();
        }
        break;
    case kGUIMouseUp:
    case kGUIMouseMove:
    case kGUIMouseDrag:
        if (modal)
            target = modalWindow;
        else
            target = hot ? FindWindowWithID(focusedWindow) : FindWindowUnderMouse(state);
        break;
    case kGUIScrollWheel:
    case kGUIDragUpdated:
    case kGUIDragPerform:
    case kGUIDragExited:
        target = modal ? modalWindow : FindWindowUnderMouse(state);
        break;
    case kGUIRepaint:
        // Script controls behind the windows may show hover only if no window covers the mouse and
        // no modal window is up.
        if (state.keyboardState != nullptr)
            state.keyboardState->hoverAllowed = !modal && FindWindowUnderMouse(state) == nullptr;
        return;
    case kGUILayout:
        // Layout starts with no window marked as used; those still unmarked by EndWindows are
        // removed there.
        for (auto& window : windows)
            window->used = false;
        if (modal && modalWindow != nullptr)
            modalWindow->used = false;
        break;
    default:
        // Events without a position of interest, such as keys, follow the focus.
        target = modal ? modalWindow : FindWindowWithID(focusedWindow);
        break;
    }
    if (target != nullptr && target->function != 0)
    {
        target->OnGUI(state, *this);
        if (modal)
        {
            const bool pointer = event.type == kGUIMouseUp || event.type == kGUIMouseMove || event.type == kGUIMouseDrag;
            // Swallows the mouse event so that nothing behind the modal window reacts. An event
            // the window used already has type kGUIUsed and stays that way. Move, drag and up are
            // left alone while a control was hot.
            if (event.type == kGUIMouseDown || event.type == kGUIScrollWheel || (pointer && !hot))
                event.type = kGUIIgnore;
        }
    }
    state.color = savedColor;
    state.backgroundColor = savedBackground;
    state.contentColor = savedContent;
    state.enabled = savedEnabled;
    state.clipState.SetMatrix(event, savedMatrix);
    if (withClipPass)
        state.clipState.EndOnGUI(event);
}

// Draws all windows on a repaint, or drops stale ones and lays out the rest on a layout event. For
// input events it only releases the script references.
void GUIWindowState::EndWindows(GUIState& state, bool modal)
{
    if (state.currentEvent == nullptr)
        return;
    GUIEvent& event = *state.currentEvent;
    if (event.type == kGUIRepaint)
    {
        GUIWindow* hovered = modalWindow != nullptr ? modalWindow : FindWindowUnderMouse(state);
        // Index 0 is the front window, so the walk runs from the back and draws it last, on top.
        // Testing i before decrementing it also ends the loop at once for an empty list.
        for (size_t i = windows.size(); i-- > 0;)
        {
            GUIWindow& window = *windows[i];
            // Of overlapping windows only the frontmost one under the mouse may show hover, and
            // none of them while a modal window is up.
            if (state.keyboardState != nullptr)
                state.keyboardState->hoverAllowed = &window == hovered && modalWindow == nullptr;
            if (window.function != 0)
                window.OnGUI(state, *this);
        }
        if (state.keyboardState != nullptr)
            state.keyboardState->hoverAllowed = modalWindow == nullptr;
    }
    else if (event.type == kGUILayout)
    {
        const size_t before = windows.size();
        windows.erase(std::remove_if(windows.begin(), windows.end(), [](const auto& w) { return !w->used; }), windows.end());
        // Removal leaves gaps in the numbering: orders 0 and 2 become 0 and 1 after the sort.
        needsSort |= windows.size() != before;
        if (FindWindowWithID(focusedWindow) == nullptr)
            focusedWindow = -1;
        if (modal && modalWindow != nullptr && !modalWindow->used)
            modalWindow = nullptr;
        SortWindows();
        if (modal && modalWindow != nullptr && modalWindow->function != 0)
            modalWindow->OnGUI(state, *this);
        for (size_t i = 0; i < windows.size(); ++i)
            if (windows[i]->function != 0)
                windows[i]->OnGUI(state, *this);
    }
    // After layout the references have to stay, because DoGUIEvent still sends the real event to
    // the same windows. With a modal window they last until DoGUIEvent finishes.
    if (event.type != kGUILayout && !modal)
        ReleaseScriptReferences();
}

void GUIWindowState::RepaintModalWindow(GUIState& state)
{
    if (modalWindow != nullptr && modalWindow->function != 0)
        modalWindow->OnGUI(state, *this);
}

void GUIWindowState::ReleaseScriptReferences()
{
    for (auto& window : windows)
        window->ReleaseScriptReferences();
}

// ---- manager -----------------------------------------------------------------------------

namespace
{
// Room for a list node of a depth entry (its value and two links).
constexpr int kDepthNodeBlockSize = 64;
// 32768 is 512 times the block size.
constexpr int kDepthNodeChunkSize = 32768;
}

// The depth list takes its nodes from the pool, so the pool has to be constructed before the list
// and outlive it.
GUIManager::GUIManager()
    : m_DepthNodePool(std::make_unique<MemoryPool>(false, "mempoolalloc", kDepthNodeBlockSize, kDepthNodeChunkSize, kMemEditorGui)),
      m_DepthList(DepthNodeAllocator<DepthNode>(m_DepthNodePool.get()))
{
    // RepaintDisplay copies these without a null check, so each display needs one even before its
    // first input.
    for (int32_t i = 0; i < kGUIDisplayCount; ++i)
        m_LastEvents[i] = std::make_unique<GUIEvent>(i);
}

GUIManager::~GUIManager()
{
    m_Behaviours.Clear();
}

// Unlinking first keeps a node from being in the list twice; registering again moves the script to
// the end of the call order.
void GUIManager::Register(BehaviourListNode& node)
{
    node.RemoveFromList();
    m_Behaviours.PushBack(node);
}

double GUIManager::GetLastInputEventTime(int32_t display) const
{
    return m_LastInputEventTime[ClampDisplay(display)];
}

GUIWindowState& GUIManager::GetOrCreateWindowState(int32_t display)
{
    DisplayData& data = m_Displays[ClampDisplay(display)];
    if (data.windowState == nullptr)
        data.windowState = std::make_unique<GUIWindowState>();
    return *data.windowState;
}

void GUIManager::ProcessInputEvents()
{
    GUIManager* manager = s_Manager;
    GUIEventManager* queue = GetGUIEventManagerPtr();
    if (manager == nullptr || queue == nullptr)
        return;
    // Remembers the newest event of each display, from which RepaintDisplay takes its mouse
    // position. A display with nothing queued keeps its earlier one.
    for (int32_t d = 0; d < kGUIDisplayCount; ++d)
        if (GUIEvent* last = queue->FindLastForDisplay(d))
            *manager->m_LastEvents[d] = *last;
    // The walk goes over the events queued now: a script's OnGUI may pop
    // events off the queue's front meanwhile, which shifts the queue but not
    // this list. Only the front is taken from, so a remembered event that
    // is still queued sits that many places nearer the front.
    std::vector<GUIEvent> snapshot;
    snapshot.reserve(queue->GetCount());
    for (size_t i = 0; i < queue->GetCount(); ++i)
        snapshot.push_back(*queue->At(i));
    s_PoppedDuringDispatch = 0;
    std::vector<size_t> used;
    for (size_t i = 0; i < snapshot.size(); ++i)
    {
        const GUIEvent* queued = &snapshot[i];
        // Moves reach scripts only through the remembered event. They aren't marked as used, so
        // this walk leaves them in the queue.
        if (queued->type == kGUIMouseMove)
            continue;
        // Events naming a display outside the eight tables reach no GUI.
        if (queued->displayIndex < 0 || queued->displayIndex >= kGUIDisplayCount)
            continue;
        if (queued->type == kGUIMouseDown || queued->type == kGUIMouseUp || queued->type == kGUIKeyDown)
        {
            if (TimeManager* time = GetTimeManager())
                manager->m_LastInputEventTime[queued->displayIndex] = time->GetRealtime();
        }
        // DoGUIEvent writes the outcome into the type, so it works on a copy.
        GUIEvent event = *queued;
        manager->DoGUIEvent(event, true);
        if (event.type == kGUIUsed)
            used.push_back(i);
    }
    const size_t popped = s_PoppedDuringDispatch;
    // Going from the back keeps the smaller indices valid. With used events 1, 3, 4 and 2 popped,
    // 4 is erased at place 2, then 3 at place 1, and 1 is skipped because it has already left the
    // queue.
    for (auto it = used.rbegin(); it != used.rend(); ++it)
        if (*it >= popped)
            queue->EraseAt(*it - popped);
}

// Has to be called while the record is still readable, since its contents are copied out.
void ReleaseLentGUIEvent(const GUIEvent* record)
{
    // A state still working on the record keeps a copy of its own.
    for (std::unique_ptr<GUIState>& state : s_States)
        if (state != nullptr && state->currentEvent == record && !state->ownsEvent)
        {
            state->currentEvent = new GUIEvent(*record);
            state->ownsEvent = true;
        }
}

// Counts only successful pops, because ProcessInputEvents shifts its indices by this number.
bool GUIManager::PopQueuedEvent(GUIEvent& destination)
{
    GUIEventManager* queue = GetGUIEventManagerPtr();
    if (queue == nullptr || !queue->PopFront(destination))
        return false;
    ++s_PoppedDuringDispatch;
    return true;
}

void GUIManager::RepaintDisplayHook()
{
    if (s_Manager != nullptr)
        s_Manager->RepaintDisplay(GetPresentationHookArguments().displayIndex);
}

// Reuses the display's last event with the type replaced, so the mouse position and other fields
// are those of the latest input.
void GUIManager::RepaintDisplay(int32_t display)
{
    if (display < 0 || display >= kGUIDisplayCount)
        return;
    GUIEvent event = *m_LastEvents[display];
    event.type = kGUIRepaint;
    event.displayIndex = display;
    DoGUIEvent(event, false);
}

// The window state is lent as a bare pointer while the display's data goes on owning it. display
// must already be in range, as DoGUIEvent checks.
void GUIManager::LendDisplayData(GUIState& state, int32_t display)
{
    DisplayData& data = m_Displays[display];
    state.keyboardControl = data.keyboardControl;
    state.keyboardFocusAllowed = data.keyboardFocusAllowed;
    state.windowState = data.windowState.get();
}

// Pairs with LendDisplayData on each way out of DoGUIEvent; without it, focus changes made during
// the event would be lost.
void GUIManager::ReturnDisplayData(GUIState& state, int32_t display)
{
    DisplayData& data = m_Displays[display];
    data.keyboardControl = state.keyboardControl;
    data.keyboardFocusAllowed = state.keyboardFocusAllowed;
    state.windowState = nullptr;
}

bool GUIManager::CallNode(const DepthNode& node, GUIState& state, int32_t display, int32_t layoutMode)
{
    // A script destroyed by an earlier call in this event is skipped.
    if (FindObjectByInstanceID(node.instanceID) != node.behaviour)
        return false;
    IMGUICallArguments arguments{display, layoutMode, 0};
    const bool used = node.behaviour->DoGUI(nullptr, &arguments);
    (void)state;
    return used;
}

// Runs one event through all receivers on its display. On return only the type in callerEvent has
// changed, and it tells the caller whether the event was used.
void GUIManager::DoGUIEvent(GUIEvent& callerEvent, bool fromInput)
{
    const int32_t display = callerEvent.displayIndex;
    if (display < 0 || display >= kGUIDisplayCount)
        return;
    GUIState& state = GetGUIState(display);
    // Comes before SetEvent, which writes into whatever record is current by then, so the script's
    // own event object shows the dispatched data.
    if (ScriptingMethodPtr master = ScriptGUIMethod("Event", "Internal_MakeMasterEventCurrent"))
    {
        ManagedInvocation call(master);
        call.AddInt(display);
        call.Invoke();
    }
    state.SetEvent(callerEvent);
    GUIEvent& event = *state.currentEvent;
    DisplayScope scope(display);
    LendDisplayData(state, display);
    state.pixelsPerPoint = 1.0f;
    // Taken once: if the display has no window state yet and a script creates one now, its windows
    // are first served by the next event.
    GUIWindowState* windows = state.windowState;

    // The receivers: an authorization dialog alone when one is up.
    std::vector<DepthNode> direct;
    std::vector<DepthNode> layout;
    Norva::Component* dialog = GetUserAuthorizationDialog();
    if (dialog == nullptr && m_Behaviours.IsEmpty())
    {
        // With no receivers the lent data still has to go back.
        ReturnDisplayData(state, display);
        if (windows != nullptr)
            windows->ReleaseScriptReferences();
        m_MouseUsed = false;
        callerEvent.type = event.type;
        return;
    }
    int32_t tabDirection = 0;
    // Decided now because scripts may change the event's type before it is needed at the end.
    const bool tab = IsTab(event, tabDirection);

    // First pass: scripts without automatic layout run at once.
    bool used = false;
    // Display 2 tests bit value 4 of the script's layout value. Once one script has used the
    // event, later ones without layout are skipped, but those with layout are still collected, as
    // they need their layout pass.
    auto visit = [&](Behaviour& owner) {
        ManagedBehaviour* behaviour = BehaviourOf(owner);
        if (behaviour == nullptr || (behaviour->GetGUILayoutValue() & (1 << display)) == 0)
            return;
        const DepthNode node{0, behaviour, behaviour->GetInstanceID()};
        if (behaviour->GetUseGUILayout())
            layout.push_back(node);
        else if (!used)
            used = CallNode(node, state, display, 0);
    };
    if (dialog != nullptr)
    {
        if (dialog->Is<Behaviour>())
            visit(*static_cast<Behaviour*>(dialog));
    }
    else
        m_Behaviours.ForEachOwner(visit);

    // Read after the first pass, whose scripts may have opened or closed a modal window.
    const bool modal = windows != nullptr && windows->modalWindow != nullptr;
    m_DepthList.clear();
    if (!layout.empty())
    {
        // The real type is set aside while the event poses as a layout event, then put back, which
        // also discards any type the layout pass left behind.
        const uint64_t type = event.type;
        event.type = kGUILayout;
        if (windows != nullptr)
            windows->BeginWindows(state, true, modal);
        for (const DepthNode& node : layout)
        {
            CallNode(node, state, display, 1);
            // BeginOnGUI resets depth to 1 before each script, so this is 1 unless the script
            // chose another value during its layout call.
            m_DepthList.push_back({state.depth, node.behaviour, node.instanceID});
        }
        if (windows != nullptr)
        {
            // Windows are laid out after all scripts have run, because the scripts' calls decide
            // which windows still exist.
            state.clipState.BeginOnGUI(event);
            windows->EndWindows(state, modal);
            state.clipState.EndOnGUI(event);
        }
        // A stable merge sort: equal depths keep their call order.
        m_DepthList.sort([](const DepthNode& a, const DepthNode& b) { return a.depth < b.depth; });
        event.type = type;
    }

    if (event.type == kGUIRepaint)
    {
        state.mouseUsed = 0;
        m_MouseUsed = false;
        if (windows != nullptr)
            windows->BeginWindows(state, true, modal);
        bool windowsDrawn = false;
        // Highest depth first, so lower depths end up on top.
        for (auto node = m_DepthList.rbegin(); node != m_DepthList.rend(); ++node)
        {
            CallNode(*node, state, display, 1);
            const auto next = std::next(node);
            const bool last = next == m_DepthList.rend();
            // Windows are drawn once, before the scripts whose depth is below 1. With depths 0, 1
            // and 5 the order is 5, 1, the windows, 0. If no such script follows, they come after
            // the last one.
            if (windows != nullptr && !windowsDrawn && (last || next->depth < 1))
            {
                state.clipState.BeginOnGUI(event);
                windows->EndWindows(state, modal);
                state.clipState.EndOnGUI(event);
                windowsDrawn = true;
            }
        }
        // Drawn once more at the end, so that it covers the scripts drawn after the windows.
        if (windows != nullptr && modal)
        {
            state.clipState.BeginOnGUI(event);
            windows->RepaintModalWindow(state);
            state.clipState.EndOnGUI(event);
        }
    }
    else if (event.type != kGUILayout)
    {
        // Starts from the previous event's result, for instance a repaint that found the mouse
        // over a window.
        state.mouseUsed = m_MouseUsed ? 1 : 0;
        bool windowsRouted = windows == nullptr;
        auto routeWindows = [&]() {
            // Called from several places but acts only the first time; having no window state
            // counts as already routed.
            if (windowsRouted)
                return;
            windowsRouted = true;
            windows->BeginWindows(state, true, modal);
            windows->EndWindows(state, modal);
            used = used || event.type == kGUIUsed;
        };
        for (auto node = m_DepthList.begin(); node != m_DepthList.end() && !used; ++node)
        {
            const bool lastNode = std::next(node) == m_DepthList.end();
            // Input meets things in the reverse of drawing order. With depths 0 and 1 the script
            // at 0 gets the event first, then the windows, then the script at 1. A modal window
            // goes ahead of all of them.
            if (modal || node->depth >= 1 || lastNode)
                routeWindows();
            if (!used)
                used = CallNode(*node, state, display, 1);
        }
        // Covers an empty depth list, where the loop never had a chance to route.
        if (!used)
            routeWindows();
        // A click nobody used clears keyboard focus. One that a modal window turned into ignore no
        // longer matches, so the focus stays.
        if (!used && event.type == kGUIMouseDown)
            state.keyboardControl = 0;
        if (event.type == kGUIMouseDown || event.type == kGUIMouseUp)
            state.mouseUsed |= used ? 1 : 0;
        if (used)
            event.type = kGUIUsed;
    }

    // Moves the focus only for a Tab that no script or window used. With a focused window the
    // candidates are its controls alone, so Tab stays inside it; otherwise the live scripts take
    // part in depth order.
    if (tab && !used && !m_DepthList.empty())
    {
        std::vector<ObjectGUIState*> candidates;
        GUIWindow* focused = windows != nullptr ? windows->FindWindowWithID(windows->focusedWindow) : nullptr;
        if (focused != nullptr)
            candidates.push_back(&focused->objectGUIState);
        else
            for (const DepthNode& node : m_DepthList)
                if (FindObjectByInstanceID(node.instanceID) == node.behaviour)
                    candidates.push_back(&node.behaviour->GetObjectGUIState());
        state.keyboardControl = GetNextKeyboardControl(candidates, tabDirection > 0);
    }

    // After the Tab step, so that the newly chosen control is stored with the display.
    ReturnDisplayData(state, display);
    if (windows != nullptr)
        windows->ReleaseScriptReferences();
    m_MouseUsed = state.mouseUsed != 0;
    if (m_MouseUsed)
        if (ScriptingMethodPtr moved = ScriptGUIMethod("SendMouseEvents", "SetMouseMoved"))
        {
            ManagedInvocation call(moved);
            call.Invoke();
        }
    (void)fromInput;
    // ProcessInputEvents reads this to decide which queued events to remove.
    callerEvent.type = event.type;
}

// ---- module -------------------------------------------------------------------------------

void IMGUIModuleInitialize()
{
    if (s_Manager != nullptr)
        return;
    s_Manager = new GUIManager();
    for (int32_t d = 0; d < kGUIDisplayCount; ++d)
        GetGUIState(d);
    ResetGUIDrawing();
    s_Module = new IMGUIModule();
    SetIIMGUI(s_Module);
    SetPlayerLoopSlot(kProcessInputEventsSlot, &GUIManager::ProcessInputEvents);
    SetPlayerLoopSlot(kRepaintHook, &GUIManager::RepaintDisplayHook);
}

void IMGUIModuleCleanup()
{
    if (s_Manager == nullptr)
        return;
    // The slots go first, so that the player loop can't enter a manager that is being deleted.
    SetPlayerLoopSlot(kProcessInputEventsSlot, nullptr);
    SetPlayerLoopSlot(kRepaintHook, nullptr);
    // Another implementation may have been installed since; it is left in place.
    if (GetIIMGUI() == s_Module)
        SetIIMGUI(nullptr);
    delete s_Module;
    s_Module = nullptr;
    // The states go before the keyboard record they point at.
    for (auto& state : s_States)
        state.reset();
    delete s_KeyboardState;
    s_KeyboardState = nullptr;
    delete s_Manager;
    s_Manager = nullptr;
    s_DisplayStack.clear();
    ReleaseGUIDrawing();
}
