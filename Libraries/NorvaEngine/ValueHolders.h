#pragma once
// NorvaEngine.Gradient, NorvaEngine.RectOffset, NorvaEngine.GUIStyle and
// NorvaEngine.GUIStyleState: managed faces of one native record each (the
// engine's Gradient, four insets, a GUI style, one of its states), reached
// through the handle in their first field, as far as stored script fields
// need them; and ISerializationCallbackReceiver, which script classes
// implement to prepare their fields around serialization.
#include <cstdint>

#include "Platform/Trevix/Object.h"

namespace NorvaEngine
{
class GUIStyle;

class Gradient : public trx::Object
{
public:
    intptr_t m_Ptr = 0;

    void Construct();
    void Finalize();
};

// Owns its record, or borrows one inside the style it came from.
class RectOffset : public trx::Object
{
public:
    intptr_t nativeHandle = 0;
    GUIStyle* m_SourceStyle = nullptr;

    void Construct();
    void Finalize();
    int32_t get_left();
    void set_left(int32_t value);
    int32_t get_right();
    void set_right(int32_t value);
    int32_t get_top();
    void set_top(int32_t value);
    int32_t get_bottom();
    void set_bottom(int32_t value);
    int32_t get_horizontal();
    int32_t get_vertical();
};

// Owns a standalone state, or borrows one inside the style it came from.
class GUIStyleState : public trx::Object
{
public:
    intptr_t nativeHandle = 0;
    GUIStyle* m_SourceStyle = nullptr;
    trx::Object* m_Background = nullptr;

    void Construct();
    void Finalize();
    // A state inside the style's record, its background resolved the way
    // the loading thread may.
    static GUIStyleState* FromStyleDuringLoad(GUIStyle* style, intptr_t source);
};

class GUIStyle : public trx::Object
{
public:
    intptr_t nativeHandle = 0;
    GUIStyleState* m_Normal = nullptr;
    GUIStyleState* m_Hover = nullptr;
    GUIStyleState* m_Active = nullptr;
    GUIStyleState* m_Focused = nullptr;
    GUIStyleState* m_OnNormal = nullptr;
    GUIStyleState* m_OnHover = nullptr;
    GUIStyleState* m_OnActive = nullptr;
    GUIStyleState* m_OnFocused = nullptr;
    RectOffset* m_Border = nullptr;
    RectOffset* m_Padding = nullptr;
    RectOffset* m_Margin = nullptr;
    RectOffset* m_Overflow = nullptr;
    trx::Object* m_FontCache = nullptr;

    void Construct();
    void Finalize();
    // Run by the engine after it filled the style from stored data.
    void InternalOnAfterDeserialize();
    intptr_t GetStyleStatePtr(int32_t index);
};

class ISerializationCallbackReceiver : public trx::InterfaceBase
{
public:
    virtual void OnBeforeSerialize() = 0;
    virtual void OnAfterDeserialize() = 0;
};

void RegisterValueHolderApi();
} // namespace NorvaEngine
