#pragma once
// Animation clips reach the particle modules' values through one binding
// object: a table of every animatable property of every module, keyed by the
// CRC-32 of its path ("VelocityModule.x.scalar"), sorted by key, forwarding
// reads and writes to the module that owns the property.
#include <cstdint>
#include <string>

#include "Runtime/core/object/IAnimation.h"
#include "Runtime/core/utility/DynamicArray.h"

class ParticleSystem;
class IParticleSystemModulePropertyBindings;

// The custom binding kind of particle system curves (class 198).
constexpr int32_t kParticleSystemBindingKind = 27;

struct PropertyBindingEntry
{
    int32_t key;
    const IParticleSystemModulePropertyBindings* bindings;
    // 100002 float, 100001 bool, -1 not bindable.
    int32_t kind;
    int32_t index;
};

// The animatable values of one module class.
class IParticleSystemModulePropertyBindings
{
public:
    virtual void RegisterBindings(dynamic_array<PropertyBindingEntry>& table) const = 0;
    virtual float GetFloatValue(ParticleSystem& system, int32_t index) const = 0;
    virtual void SetFloatValue(ParticleSystem& system, int32_t index, float value) const = 0;

protected:
    ~IParticleSystemModulePropertyBindings() = default;
};

// The key of a path: its CRC-32, as a signed number.
int32_t GetParticlePropertyKey(const char* path);

class ParticleSystemPropertyBinding final : public IAnimationBinding
{
public:
    ParticleSystemPropertyBinding();
    ~ParticleSystemPropertyBinding() = default;

    float GetFloatValue(const BoundCurve& bound) const override;
    void SetFloatValue(const BoundCurve& bound, float value) const override;
    void SetPPtrValue(const BoundCurve&, InstanceID) const override {}
    InstanceID GetPPtrValue(const BoundCurve&) const override { return kInstanceIDNone; }
    bool GenerateBinding(const std::string& attribute, bool isPPtrCurve, GenericBinding& out) const override;
    int32_t BindValue(Object& target, const GenericBinding& binding, BoundCurve& out) const override;

    // The first entry of this key, or null.
    const PropertyBindingEntry* FindEntry(int32_t key) const;
    const dynamic_array<PropertyBindingEntry>& GetTable() const { return m_Table; }

private:
    dynamic_array<PropertyBindingEntry> m_Table;
};

// Start-up: creates the binding and registers it when an animation module
// answers; shutdown takes it out and frees it.
void RegisterParticleSystemPropertyBinding();
void UnregisterParticleSystemPropertyBinding();
const ParticleSystemPropertyBinding* GetParticleSystemPropertyBinding();
