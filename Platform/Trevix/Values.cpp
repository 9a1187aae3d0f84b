/*
 * Compares and hashes raw value bytes under the guidance of class metadata. ValueEquals and
 * ValueHash enter at depth 0 and pass to ValueEqualsAt and ValueHashAt, which choose by class:
 * references, primitives and enums, the class's own registered method, or a walk over the fields
 * that comes back to them for each instance field. The equality and hash sides make the same
 * choices in the same order, so a change to one side needs its match on the other. CallOnValue
 * gives a registered method the boxed object it expects.
 */
#include "Platform/Trevix/Values.h"

#include <cmath>
#include <cstring>
#include <new>

#include "Platform/Trevix/Invoke.h"
#include "Platform/Trevix/Metadata.h"
#include "Platform/Trevix/String.h"

namespace trx
{
namespace
{
// Nesting level beyond which the field walk stops. Equality then compares raw bytes and the hash
// becomes 0, so values found equal there still hash alike.
constexpr int kMaxDepth = 16;

const uint8_t* At(const void* value, const Field* field)
{
    // Field offsets count from the start of a boxed object, while value points just past the
    // header, hence the subtraction.
    return static_cast<const uint8_t*>(value) + (field->offset - kHeaderSize);
}

bool IsInstanceField(const Field* field)
{
    // Static and literal fields take no room in the value, so reading them at an offset would
    // touch unrelated bytes.
    return (field->flags & (kFieldStatic | kFieldLiteral)) == 0;
}

ElementType KindOfValue(const Class* klass)
{
    // An enum is treated as the integer type beneath it, found in elementClass.
    return klass->isEnum && klass->elementClass != nullptr ? klass->elementClass->byValue.kind : klass->byValue.kind;
}

bool ReferencesEqual(const Object* a, const Object* b)
{
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr)
        return false;
    if (a->GetClass() == ClassOf<String>() && b->GetClass() == ClassOf<String>())
        return static_cast<const String*>(a)->Equals(static_cast<const String*>(b));
    // Boxes with equal contents count as different here, which matches ReferenceHash using their
    // addresses.
    return false;
}

int32_t ReferenceHash(const Object* object)
{
    if (object == nullptr)
        return 0;
    if (object->GetClass() == ClassOf<String>())
    {
        // FNV over the units, as the string class hashes.
        uint32_t hash = 2166136261u;
        for (char16_t unit : static_cast<const String*>(object)->View())
            hash = (hash ^ unit) * 16777619u;
        return int32_t(hash);
    }
    const uintptr_t address = reinterpret_cast<uintptr_t>(object);
    return int32_t(uint32_t(address >> 4) ^ uint32_t(address >> 36));
}

bool PrimitiveEquals(ElementType kind, const uint8_t* a, const uint8_t* b, int32_t size)
{
    if (kind == ElementType::R4)
    {
        // Copied out with memcpy, so the bytes need no particular alignment. Comparing as numbers
        // makes 0 and -0 equal, which a byte comparison would not.
        float x, y;
        std::memcpy(&x, a, 4);
        std::memcpy(&y, b, 4);
        return x == y || (std::isnan(x) && std::isnan(y));
    }
    if (kind == ElementType::R8)
    {
        double x, y;
        std::memcpy(&x, a, 8);
        std::memcpy(&y, b, 8);
        return x == y || (std::isnan(x) && std::isnan(y));
    }
    return std::memcmp(a, b, size_t(size)) == 0;
}

int32_t PrimitiveHash(ElementType kind, const uint8_t* value, int32_t size)
{
    double widened = 0;
    if (kind == ElementType::R4 || kind == ElementType::R8)
    {
        if (kind == ElementType::R4)
        {
            float f;
            std::memcpy(&f, value, 4);
            widened = f;
        }
        else
            std::memcpy(&widened, value, 8);
        // NaNs with different bits are equal to each other, so they need one common hash.
        if (std::isnan(widened))
            return 0x7ff80000;
        if (widened == 0)
            widened = 0; // -0 hashes as 0, since they are equal
        uint64_t bits;
        std::memcpy(&bits, &widened, sizeof(bits));
        return int32_t(bits ^ (bits >> 32));
    }
    // Bytes beyond a short value stay zero. An eight-byte 0x100000002 folds its halves 1 and 2
    // into 3.
    uint64_t bits = 0;
    std::memcpy(&bits, value, size_t(size < 8 ? size : 8));
    return int32_t(bits ^ (bits >> 32));
}

bool FieldsEqual(const Class* klass, const uint8_t* a, const uint8_t* b, int depth);
int32_t FieldsHash(const Class* klass, const uint8_t* value, int depth);

bool ValueEqualsAt(const Class* klass, const uint8_t* a, const uint8_t* b, int depth)
{
    if (!klass->isValueType)
    {
        Object* x;
        Object* y;
        std::memcpy(&x, a, sizeof(x));
        std::memcpy(&y, b, sizeof(y));
        return ReferencesEqual(x, y);
    }
    // Enums are caught here, before the field walk, and go by their underlying type.
    if (klass->byValue.kind != ElementType::ValueType || klass->isEnum)
        return PrimitiveEquals(KindOfValue(klass), a, b, klass->valueSize);
    if (klass->ownValueEquals != nullptr)
    {
        // Stays false if the call stores no result.
        bool equal = false;
        void* args[] = {const_cast<uint8_t*>(b)};
        CallOnValue(klass->ownValueEquals, klass, a, args, &equal);
        return equal;
    }
    return FieldsEqual(klass, a, b, depth);
}

int32_t ValueHashAt(const Class* klass, const uint8_t* value, int depth)
{
    if (!klass->isValueType)
    {
        Object* object;
        std::memcpy(&object, value, sizeof(object));
        return ReferenceHash(object);
    }
    if (klass->byValue.kind != ElementType::ValueType || klass->isEnum)
        return PrimitiveHash(KindOfValue(klass), value, klass->valueSize);
    if (klass->ownValueHash != nullptr)
    {
        int32_t hash = 0;
        CallOnValue(klass->ownValueHash, klass, value, nullptr, &hash);
        return hash;
    }
    return FieldsHash(klass, value, depth);
}

bool FieldsEqual(const Class* klass, const uint8_t* a, const uint8_t* b, int depth)
{
    if (depth > kMaxDepth)
        return std::memcmp(a, b, size_t(klass->valueSize)) == 0;
    for (const Field* field : klass->fields)
    {
        if (!IsInstanceField(field))
            continue;
        // The same offset serves both sides, since they share one class.
        const size_t offset = size_t(field->offset - kHeaderSize);
        if (!ValueEqualsAt(field->type->klass, a + offset, b + offset, depth + 1))
            return false;
    }
    return true;
}

int32_t FieldsHash(const Class* klass, const uint8_t* value, int depth)
{
    if (depth > kMaxDepth)
        return 0;
    uint32_t hash = 17;
    for (const Field* field : klass->fields)
    {
        // Field order matters: two int fields holding 1 and 2 give (17 * 31 + 1) * 31 + 2 = 16370,
        // while 2 and 1 give 16400. A value with no instance fields hashes to 17.
        if (IsInstanceField(field))
            hash = hash * 31u + uint32_t(ValueHashAt(field->type->klass, At(value, field), depth + 1));
    }
    return int32_t(hash);
}
} // namespace

bool ValueEquals(const Class* klass, const void* first, const void* second)
{
    // Without a class or one of the values there is nothing to read, so two nulls are equal and a
    // null differs from a value.
    if (klass == nullptr || first == nullptr || second == nullptr)
        return first == second;
    return ValueEqualsAt(klass, static_cast<const uint8_t*>(first), static_cast<const uint8_t*>(second), 0);
}

int32_t ValueHash(const Class* klass, const void* value)
{
    if (klass == nullptr || value == nullptr)
        return 0;
    return ValueHashAt(klass, static_cast<const uint8_t*>(value), 0);
}

Object* CallOnValue(const Method* method, const Class* klass, const void* value, void** args, void* result)
{
    constexpr size_t kStackValue = 64;
    // Values above 64 bytes go into an ordinary box instead of the stack buffer.
    if (size_t(klass->valueSize) > kStackValue)
    {
        Object* box = BoxValue(klass, value);
        return CallThunk(method, box, args, result);
    }
    // This box is gone when the call returns, so the called method must not keep a reference to
    // it.
    alignas(16) unsigned char storage[kHeaderSize + kStackValue];
    Object* box = new (storage) BoxedValue();
    // The header has to name the real class before the call, because BoxedValue's constructor
    // doesn't know klass.
    ObjectHeaderAccess::SetClass(box, klass);
    std::memcpy(storage + kHeaderSize, value, size_t(klass->valueSize));
    return CallThunk(method, box, args, result);
}
} // namespace trx
