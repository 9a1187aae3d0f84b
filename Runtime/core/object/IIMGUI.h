#pragma once
// Interface of the immediate-mode GUI module, reached through GetIIMGUI() (null when the
// module is absent). The module declares its operations here.
#include <cstdint>

#include "Runtime/core/utility/DynamicArray.h"

namespace trx
{
struct Class;
struct Method;
}
class BehaviourListNode;

// What one script component keeps between its OnGUI calls; made by the
// component on its first OnGUI call, read and written by the module only.
struct ManagedGUIState
{
    dynamic_array<int32_t> data{kMemDynamicArray};
    int32_t value = 0;
    // The focusable control IDs of the last pass (-1 none), recorded by the
    // script side: the first and last, and the ones before and after the
    // focused control, which this state holds when hasFocus is set.
    int32_t firstFocusable = -1;
    int32_t lastFocusable = -1;
    int32_t beforeFocused = -1;
    int32_t afterFocused = -1;
    bool hasFocus = false;
    bool active = false;
};

class IIMGUI
{
public:
    virtual ~IIMGUI() = default;

    // The managed GUIStyle class of the module's class cache; script fields
    // of that class are serialized as styles only while the module is here.
    virtual const trx::Class* GetGUIStyleClass() const { return nullptr; }

    // The layout value of a script class; 1 when the module cannot tell.
    virtual int32_t GetGUILayoutValue(const trx::Class* scriptClass) const = 0;
    // Puts a script component's GUI node into the module's OnGUI list.
    virtual void RegisterGUIBehaviour(BehaviourListNode& node) = 0;
    // Runs one OnGUI call of the component with the given instance ID;
    // true when a control used the event.
    virtual bool RunOnGUI(void* eventArgument, ManagedGUIState& state, void* arguments, const trx::Method* onGUI, int32_t instanceID) = 0;
};
