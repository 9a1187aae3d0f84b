#pragma once
// Small managed classes the runtime tests register in their own image.
#include <cstdint>
#include <stdexcept>

#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/Ref.h"
#include "Platform/Trevix/String.h"
#include "Platform/Trevix/corlib/CoreLibrary.h"

namespace trxtest
{
inline constexpr const char* kImage = "TrevixTest.dll";

struct Vec3
{
    float x = 0, y = 0, z = 0;
    float Length() const;
    trx::String* ToString() const;
    // Its own equality and hash, used by collections and boxes.
    bool Equals(const Vec3& other) const { return x == other.x && y == other.y && z == other.z; }
    int32_t GetHashCode() const { return int32_t(x + y + z); }
};

// A key with three bytes of padding after its tag.
struct PaddedKey
{
    int8_t tag = 0;
    int32_t value = 0;
};

enum class Mode : int32_t
{
    Off = 0,
    On = 1,
    Blink = 4,
};

class MarkAttribute : public trx::Attribute
{
};
class OtherAttribute : public trx::Attribute
{
};

// Stands in for the engine's object wrapper: the word after the header holds
// the engine object's address, 0 once destroyed.
class EngineObject : public trx::Object
{
public:
    intptr_t m_CachedPtr = 0;
    bool TrxIsDestroyed() const { return m_CachedPtr == 0; }
};

class Outer : public trx::Object
{
public:
    int32_t a = 0;
};

class Inner : public trx::Object
{
public:
    int32_t b = 0;
};

class IGreeter : public trx::InterfaceBase
{
public:
    virtual int32_t Greet() = 0;
};

class Sample : public trx::Object, public IGreeter
{
public:
    static int32_t s_Counter;
    int32_t count = 0;
    float ratio = 0;
    Vec3 position;
    trx::String* label = nullptr;
    trx::Ref<Sample> next;
    Mode mode = Mode::Off;

    void Constructor() { count = 7; }
    void Touch() { ++count; }
    // Out parameters: the label as an object and the count.
    void Produce(trx::Object*& text, int32_t& number) { text = label; number = count; }
    int32_t Add(int32_t value) { return count += value; }
    float Scale(float factor, Vec3& out) { out = {position.x * factor, position.y * factor, position.z * factor}; return factor; }
    trx::String* Describe() { return label; }
    void Throw() { trx::RaiseInvalidOperationException("sample failure"); }
    // Calls Throw through the runtime, as managed code calls managed code.
    void ThrowThroughTwice();
    void ThrowNative() { throw std::runtime_error("native failure"); }
    virtual int32_t Kind() { return 1; }
    int32_t Greet() override { return 42; }
    static int32_t Twice(int32_t value) { return value * 2; }
};

class DerivedSample : public Sample
{
public:
    double extra = 0;
    // Hides Sample.Describe; it does not override it.
    trx::String* DescribeDerived() { return nullptr; }
    int32_t Kind() override { return 2; }
};

// A C++ helper base that is not a managed class of its own.
class HelperBase : public trx::Object
{
public:
    int32_t Helper() { return 5; }
};

class UsesHelper : public HelperBase
{
};

// Holds a managed static, a root of the liveness walk.
class Holder : public trx::Object
{
public:
    static Sample* s_Root;
};

// Counts finalisations and remembers which thread ran the last one.
class Finalizable : public trx::Object
{
public:
    int32_t id = 0;
    void Finalize() override;
};

// A finaliser that fails after recording.
class ThrowingFinalizable : public Finalizable
{
public:
    void Finalize() override;
};
} // namespace trxtest
