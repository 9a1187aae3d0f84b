#include "Libraries/NorvaEngine/ValueHolders.h"

#include "Libraries/NorvaEngine/InternalCall.h"
#include "Libraries/NorvaEngine/NorvaEngineImage.h"
#include "Platform/Trevix/ClassBuilder.h"

namespace NorvaEngine
{
void Gradient::Construct()
{
    NORVA_INTERNAL_CALL(void(trx::Object*), "NorvaEngine.Gradient::Init()")(this);
}

void Gradient::Finalize()
{
    NORVA_INTERNAL_CALL(void(trx::Object*), "NorvaEngine.Gradient::Cleanup()")(this);
}

void RectOffset::Construct()
{
    NORVA_INTERNAL_CALL(void(trx::Object*), "NorvaEngine.RectOffset::Init()")(this);
}

// A borrowed record belongs to its style.
void RectOffset::Finalize()
{
    if (m_SourceStyle == nullptr)
        NORVA_INTERNAL_CALL(void(trx::Object*), "NorvaEngine.RectOffset::Cleanup()")(this);
}

int32_t RectOffset::get_left()
{
    return NORVA_INTERNAL_CALL(int32_t(trx::Object*), "NorvaEngine.RectOffset::get_left()")(this);
}
void RectOffset::set_left(int32_t value)
{
    NORVA_INTERNAL_CALL(void(trx::Object*, int32_t), "NorvaEngine.RectOffset::set_left(System.Int32)")(this, value);
}
int32_t RectOffset::get_right()
{
    return NORVA_INTERNAL_CALL(int32_t(trx::Object*), "NorvaEngine.RectOffset::get_right()")(this);
}
void RectOffset::set_right(int32_t value)
{
    NORVA_INTERNAL_CALL(void(trx::Object*, int32_t), "NorvaEngine.RectOffset::set_right(System.Int32)")(this, value);
}
int32_t RectOffset::get_top()
{
    return NORVA_INTERNAL_CALL(int32_t(trx::Object*), "NorvaEngine.RectOffset::get_top()")(this);
}
void RectOffset::set_top(int32_t value)
{
    NORVA_INTERNAL_CALL(void(trx::Object*, int32_t), "NorvaEngine.RectOffset::set_top(System.Int32)")(this, value);
}
int32_t RectOffset::get_bottom()
{
    return NORVA_INTERNAL_CALL(int32_t(trx::Object*), "NorvaEngine.RectOffset::get_bottom()")(this);
}
void RectOffset::set_bottom(int32_t value)
{
    NORVA_INTERNAL_CALL(void(trx::Object*, int32_t), "NorvaEngine.RectOffset::set_bottom(System.Int32)")(this, value);
}
int32_t RectOffset::get_horizontal()
{
    return NORVA_INTERNAL_CALL(int32_t(trx::Object*), "NorvaEngine.RectOffset::get_horizontal()")(this);
}
int32_t RectOffset::get_vertical()
{
    return NORVA_INTERNAL_CALL(int32_t(trx::Object*), "NorvaEngine.RectOffset::get_vertical()")(this);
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
    RegisterClass<ISerializationCallbackReceiver>(kImage, "NorvaEngine", "ISerializationCallbackReceiver")
        .Method("OnBeforeSerialize", &ISerializationCallbackReceiver::OnBeforeSerialize, trx::kMethodPublic | trx::kMethodVirtual)
        .Method("OnAfterDeserialize", &ISerializationCallbackReceiver::OnAfterDeserialize, trx::kMethodPublic | trx::kMethodVirtual);
}
} // namespace NorvaEngine
