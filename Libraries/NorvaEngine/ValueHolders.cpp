#include "Libraries/NorvaEngine/ValueHolders.h"

#include "Libraries/NorvaEngine/GUIStyleCalls.h"
#include "Libraries/NorvaEngine/InternalCall.h"
#include "Libraries/NorvaEngine/MathCalls.h"
#include "Libraries/NorvaEngine/NorvaEngineImage.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/Gc.h"

namespace NorvaEngine
{
void Gradient::Construct()
{
    NORVA_CHECKED_CALL(Gradient, Init)(this);
}

void Gradient::Finalize()
{
    NORVA_CHECKED_CALL(Gradient, Cleanup)(this);
}

void RectOffset::Construct()
{
    NORVA_CHECKED_CALL(RectOffset, Init)(this);
}

// A borrowed record belongs to its style.
void RectOffset::Finalize()
{
    if (m_SourceStyle == nullptr)
        NORVA_CHECKED_CALL(RectOffset, Cleanup)(this);
}

int32_t RectOffset::get_left()
{
    return NORVA_CHECKED_CALL(RectOffset, get_left)(this);
}
void RectOffset::set_left(int32_t value)
{
    NORVA_CHECKED_CALL(RectOffset, set_left)(this, value);
}
int32_t RectOffset::get_right()
{
    return NORVA_CHECKED_CALL(RectOffset, get_right)(this);
}
void RectOffset::set_right(int32_t value)
{
    NORVA_CHECKED_CALL(RectOffset, set_right)(this, value);
}
int32_t RectOffset::get_top()
{
    return NORVA_CHECKED_CALL(RectOffset, get_top)(this);
}
void RectOffset::set_top(int32_t value)
{
    NORVA_CHECKED_CALL(RectOffset, set_top)(this, value);
}
int32_t RectOffset::get_bottom()
{
    return NORVA_CHECKED_CALL(RectOffset, get_bottom)(this);
}
void RectOffset::set_bottom(int32_t value)
{
    NORVA_CHECKED_CALL(RectOffset, set_bottom)(this, value);
}
int32_t RectOffset::get_horizontal()
{
    return NORVA_CHECKED_CALL(RectOffset, get_horizontal)(this);
}
int32_t RectOffset::get_vertical()
{
    return NORVA_CHECKED_CALL(RectOffset, get_vertical)(this);
}

void GUIStyleState::Construct()
{
    NORVA_CHECKED_CALL(GUIStyleState, Init)(this);
}

// A borrowed state belongs to its style.
void GUIStyleState::Finalize()
{
    if (m_SourceStyle == nullptr)
        NORVA_CHECKED_CALL(GUIStyleState, Cleanup)(this);
}

GUIStyleState* GUIStyleState::FromStyleDuringLoad(GUIStyle* style, intptr_t source)
{
    GUIStyleState* state = trx::New<GUIStyleState>();
    state->nativeHandle = source;
    state->m_SourceStyle = style;
    state->m_Background =
        NORVA_CHECKED_CALL(GUIStyleState, GetBackgroundInternalFromDeserialization)(state);
    return state;
}

void GUIStyle::Construct()
{
    NORVA_CHECKED_CALL(GUIStyle, Init)(this);
}

void GUIStyle::Finalize()
{
    NORVA_CHECKED_CALL(GUIStyle, Cleanup)(this);
}

intptr_t GUIStyle::GetStyleStatePtr(int32_t index)
{
    intptr_t pointer = 0;
    NORVA_CHECKED_CALL(GUIStyle, INTERNAL_CALL_GetStyleStatePtr)
    (this, index, pointer);
    return pointer;
}

void GUIStyle::InternalOnAfterDeserialize()
{
    m_FontCache = NORVA_CHECKED_CALL(GUIStyle, GetFontInternalDuringLoadingThread)(this);
    GUIStyleState** const states[] = {&m_Normal, &m_Hover, &m_Active, &m_Focused, &m_OnNormal, &m_OnHover, &m_OnActive, &m_OnFocused};
    for (int32_t i = 0; i < 8; ++i)
        *states[i] = GUIStyleState::FromStyleDuringLoad(this, GetStyleStatePtr(i));
}

void RegisterValueHolderApi()
{
    using trx::RegisterClass;
    constexpr const char* kImage = kNorvaEngineImageName;
    RegisterClass<Gradient>(kImage, "NorvaEngine", "Gradient")
        .Field("m_Ptr", &Gradient::m_Ptr, trx::kFieldPrivate)
        .Constructor(&Gradient::Construct)
        .Finalizer();
    RegisterClass<RectOffset>(kImage, "NorvaEngine", "RectOffset")
        .Field("nativeHandle", &RectOffset::nativeHandle, trx::kFieldPrivate)
        .Field("m_SourceStyle", &RectOffset::m_SourceStyle, trx::kFieldPrivate)
        .Constructor(&RectOffset::Construct)
        .Finalizer()
        .Method("get_left", &RectOffset::get_left)
        .Method("set_left", &RectOffset::set_left)
        .Method("get_right", &RectOffset::get_right)
        .Method("set_right", &RectOffset::set_right)
        .Method("get_top", &RectOffset::get_top)
        .Method("set_top", &RectOffset::set_top)
        .Method("get_bottom", &RectOffset::get_bottom)
        .Method("set_bottom", &RectOffset::set_bottom)
        .Method("get_horizontal", &RectOffset::get_horizontal)
        .Method("get_vertical", &RectOffset::get_vertical);
    RegisterClass<GUIStyle>(kImage, "NorvaEngine", "GUIStyle")
        .Field("nativeHandle", &GUIStyle::nativeHandle, trx::kFieldPrivate)
        .Field("m_Normal", &GUIStyle::m_Normal, trx::kFieldPrivate)
        .Field("m_Hover", &GUIStyle::m_Hover, trx::kFieldPrivate)
        .Field("m_Active", &GUIStyle::m_Active, trx::kFieldPrivate)
        .Field("m_Focused", &GUIStyle::m_Focused, trx::kFieldPrivate)
        .Field("m_OnNormal", &GUIStyle::m_OnNormal, trx::kFieldPrivate)
        .Field("m_OnHover", &GUIStyle::m_OnHover, trx::kFieldPrivate)
        .Field("m_OnActive", &GUIStyle::m_OnActive, trx::kFieldPrivate)
        .Field("m_OnFocused", &GUIStyle::m_OnFocused, trx::kFieldPrivate)
        .Field("m_Border", &GUIStyle::m_Border, trx::kFieldPrivate)
        .Field("m_Padding", &GUIStyle::m_Padding, trx::kFieldPrivate)
        .Field("m_Margin", &GUIStyle::m_Margin, trx::kFieldPrivate)
        .Field("m_Overflow", &GUIStyle::m_Overflow, trx::kFieldPrivate)
        .Field("m_FontCache", &GUIStyle::m_FontCache, trx::kFieldPrivate)
        .Constructor(&GUIStyle::Construct)
        .Finalizer()
        .Method("InternalOnAfterDeserialize", &GUIStyle::InternalOnAfterDeserialize, trx::kMethodPrivate)
        .Method("GetStyleStatePtr", &GUIStyle::GetStyleStatePtr, trx::kMethodPrivate);
    RegisterClass<GUIStyleState>(kImage, "NorvaEngine", "GUIStyleState")
        .Field("nativeHandle", &GUIStyleState::nativeHandle, trx::kFieldPrivate)
        .Field("m_SourceStyle", &GUIStyleState::m_SourceStyle, trx::kFieldPrivate)
        .Field("m_Background", &GUIStyleState::m_Background, trx::kFieldPrivate)
        .Constructor(&GUIStyleState::Construct)
        .Finalizer()
        .Method("FromStyleDuringLoad", &GUIStyleState::FromStyleDuringLoad, trx::kMethodPrivate);
    RegisterClass<ISerializationCallbackReceiver>(kImage, "NorvaEngine", "ISerializationCallbackReceiver")
        .Method("OnBeforeSerialize", &ISerializationCallbackReceiver::OnBeforeSerialize, trx::kMethodPublic | trx::kMethodVirtual)
        .Method("OnAfterDeserialize", &ISerializationCallbackReceiver::OnAfterDeserialize, trx::kMethodPublic | trx::kMethodVirtual);
}
} // namespace NorvaEngine
