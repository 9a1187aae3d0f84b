#pragma once
// NorvaEngine.Gradient and NorvaEngine.RectOffset: managed faces of one native
// record each (the engine's Gradient, four insets), reached through the
// handle in their first field; and ISerializationCallbackReceiver, which
// script classes implement to prepare their fields around serialization.
#include <cstdint>

#include "Platform/Trevix/Object.h"

namespace NorvaEngine
{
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
    trx::Object* m_SourceStyle = nullptr;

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

class ISerializationCallbackReceiver : public trx::InterfaceBase
{
public:
    virtual void OnBeforeSerialize() = 0;
    virtual void OnAfterDeserialize() = 0;
};

void RegisterValueHolderApi();
} // namespace NorvaEngine
