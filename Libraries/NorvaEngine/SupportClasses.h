#pragma once
// Small managed classes of the script API without native state: script-made
// yield instructions, handles on native records compared by pointer, the
// maths tolerance constants and the attributes that only store values.
#include <cstdint>

#include "Libraries/NorvaEngine/MathTypes.h"
#include "Platform/Trevix/corlib/CoreLibrary.h"
#include "Platform/Trevix/corlib/Collections.h"
#include "Platform/Trevix/corlib/ObjectCollections.h"

namespace trx
{
class String;
class Delegate;
class MethodInfo;
class SystemType;
} // namespace trx

namespace NorvaEngine
{
// A yield instruction a script defines: the coroutine waits while it is
// still waiting, stepping once a frame.
class ConditionalYield : public trx::Object, public trx::IEnumerator
{
public:
    virtual bool get_stillWaiting() = 0;
    bool MoveNext() override { return get_stillWaiting(); }
    trx::Object* get_Current() override { return nullptr; }
    void Reset() override {}
};

// Waits for real time, whatever the time scale.
class RealtimeDelay : public ConditionalYield
{
public:
    float waitUntil = 0.0f;
    void Construct(float seconds);
    bool get_stillWaiting() override;
};

// A managed handle on a native record; handles compare by the record's address.
class TrackedNativeReference : public trx::Object
{
public:
    trx::IntPtr m_Ptr;
    static bool op_Equality(TrackedNativeReference* x, TrackedNativeReference* y);
    static bool op_Inequality(TrackedNativeReference* x, TrackedNativeReference* y) { return !op_Equality(x, y); }
    bool Equals(trx::Object* other);
    int32_t GetHashCode() { return static_cast<int32_t>(m_Ptr.m_value); }
};

class MathConstants : public trx::Object
{
public:
    static float s_SmallestNormal;    // 2^-126
    static float s_SmallestDenormal;  // 2^-149
    static bool s_FlushToZero;
};

class PropertyAttribute : public trx::Attribute
{
};

class ComponentMenuAttribute : public trx::Attribute
{
public:
    trx::String* m_AddComponentMenu = nullptr;
    int32_t m_Ordering = 0;
    void Construct(trx::String* menu) { m_AddComponentMenu = menu; }
    void ConstructOrdered(trx::String* menu, int32_t order)
    {
        m_AddComponentMenu = menu;
        m_Ordering = order;
    }
};

class FieldTooltipAttribute : public PropertyAttribute
{
public:
    trx::String* tooltip = nullptr;
    void Construct(trx::String* text) { tooltip = text; }
};

class TextAreaRangeAttribute : public PropertyAttribute
{
public:
    int32_t minLines = 0;
    int32_t maxLines = 0;
    void Construct(int32_t minimum, int32_t maximum)
    {
        minLines = minimum;
        maxLines = maximum;
    }
};

class ParameterDefaultAttribute : public trx::Attribute
{
public:
    trx::String* m_Value = nullptr;
    void Construct(trx::String* value) { m_Value = value; }
    trx::String* get_Value() { return m_Value; }
};

class ReturnTypeRuleAttribute : public trx::Attribute
{
public:
    trx::String* m_Rule = nullptr;
    void Construct(trx::String* rule) { m_Rule = rule; }
    trx::String* ToString() { return m_Rule; }
};
// The reflection steps the event system takes on delegates.
class DelegateHelpers : public trx::Object
{
public:
    static trx::Delegate* CreateDelegateForMethod(trx::MethodInfo* method, trx::SystemType* delegateType, trx::Object* target);
    // A null delegate raises NullReferenceException.
    static trx::MethodInfo* GetDelegateMethod(trx::Delegate* function);
    static trx::Delegate* CreateStaticDelegate(trx::SystemType* delegateType, trx::MethodInfo* method);
};

// An untyped stack of objects.
class ObjectStack : public trx::ObjectStackBase
{
public:
    void Construct() {}
};

// The immediate-mode text editor's state of one field. The style and the
// content belong to the GUI classes; until they exist both stay null.
class TextFieldEditState : public trx::Object
{
public:
    trx::Object* style = nullptr;
    trx::Object* content = nullptr;
    int32_t cursorIndex = 0;
    int32_t selectIndex = 0;
    int32_t controlID = 0;
    int32_t keyboardOnScreenCount = 0;
    bool multiline = false;
    bool hasHorizontalCursorPos = false;
    bool isPasswordField = false;
    bool revealCursor = false;
    bool dblClickSnapping = false;
    float graphicalCursorPosX = -1.0f;
    Vector2 scrollOffset{};
    void Construct();
};

// Text settings compare their colours component by component, approximately.
class TextSettings : public trx::Object
{
public:
    static bool TextSettingsColorsEqual(Color a, Color b);
};
} // namespace NorvaEngine
