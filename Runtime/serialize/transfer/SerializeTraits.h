#pragma once
// How a field's C++ type is stored: its shape (basic value, string, array,
// map, set, object reference or composite), its type name and, for
// containers, how a back-end reaches the elements. Composite value types
// state their fields in a member `template<class TransferFunction> void
// Transfer(TransferFunction&)` and name themselves with a static
// GetTypeString().
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Runtime/core/object/Object.h"
#include "Runtime/core/object/PPtr.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/core/utility/EngineString.h"
#include "Runtime/core/utility/LabelledString.h"
#include "Runtime/core/utility/SharedConstString.h"

enum class TransferShape
{
    kBasic,
    kString,
    kArray,
    kMap,
    kSet,
    kReference,
    kComposite,
};

template<class T, class Enable = void>
struct SerializeTraits
{
    static constexpr TransferShape kShape = TransferShape::kComposite;
    static const char* GetTypeString() { return T::GetTypeString(); }
    template<class TransferFunction>
    static void Transfer(T& data, TransferFunction& transfer) { data.Transfer(transfer); }
};

// A native type in its stored form: the persistent class ID, -1 for none,
// under the type name "Type*". Four bytes, stored and swapped as an int; the
// owner turns it into its type record.
struct StoredTypeID
{
    int32_t classID;
};

#define NORVA_BASIC_SERIALIZE_TRAITS(TYPE, NAME)                                      \
    template<>                                                                        \
    struct SerializeTraits<TYPE>                                                      \
    {                                                                                 \
        static constexpr TransferShape kShape = TransferShape::kBasic;                \
        static const char* GetTypeString() { return NAME; }                           \
    };

NORVA_BASIC_SERIALIZE_TRAITS(bool, "bool")
NORVA_BASIC_SERIALIZE_TRAITS(int8_t, "SInt8")
NORVA_BASIC_SERIALIZE_TRAITS(uint8_t, "UInt8")
NORVA_BASIC_SERIALIZE_TRAITS(char, "char")
NORVA_BASIC_SERIALIZE_TRAITS(int16_t, "SInt16")
NORVA_BASIC_SERIALIZE_TRAITS(uint16_t, "UInt16")
NORVA_BASIC_SERIALIZE_TRAITS(int32_t, "int")
NORVA_BASIC_SERIALIZE_TRAITS(uint32_t, "unsigned int")
NORVA_BASIC_SERIALIZE_TRAITS(int64_t, "SInt64")
NORVA_BASIC_SERIALIZE_TRAITS(uint64_t, "UInt64")
NORVA_BASIC_SERIALIZE_TRAITS(float, "float")
NORVA_BASIC_SERIALIZE_TRAITS(double, "double")
NORVA_BASIC_SERIALIZE_TRAITS(StoredTypeID, "Type*")
#undef NORVA_BASIC_SERIALIZE_TRAITS

// --- strings: a 32-bit length, the bytes, alignment to 4 ---
template<class S>
struct StringSerializeTraits
{
    static constexpr TransferShape kShape = TransferShape::kString;
    static const char* GetTypeString() { return "string"; }
    static const char* Data(const S& s) { return s.data(); }
    static size_t Size(const S& s) { return s.size(); }
    static void Assign(S& s, const char* text, size_t length, MemoryLabel) { s.assign(text, length); }
};

template<>
struct SerializeTraits<std::string> : StringSerializeTraits<std::string> {};
template<>
struct SerializeTraits<EngineString> : StringSerializeTraits<EngineString> {};
template<>
struct SerializeTraits<LabelledString> : StringSerializeTraits<LabelledString> {};

// Read names are shared strings under label String.
template<>
struct SerializeTraits<SharedConstString>
{
    static constexpr TransferShape kShape = TransferShape::kString;
    static const char* GetTypeString() { return "string"; }
    static const char* Data(const SharedConstString& s) { return s.c_str(); }
    static size_t Size(const SharedConstString& s) { return std::strlen(s.c_str()); }
    static void Assign(SharedConstString& s, const char* text, size_t length, MemoryLabel)
    {
        std::string copy(text, length);
        s.Assign(copy.c_str(), kMemString);
    }
};

// --- arrays: a signed 32-bit count, then the elements ---
template<class T>
struct SerializeTraits<dynamic_array<T>>
{
    typedef T value_type;
    static constexpr TransferShape kShape = TransferShape::kArray;
    static const char* GetTypeString() { return "vector"; }
    static size_t Size(const dynamic_array<T>& a) { return a.size(); }
    // An array without storage takes the reader's label before it allocates.
    static bool Resize(dynamic_array<T>& a, size_t count, MemoryLabel label)
    {
        a.set_memory_label(label);
        return a.resize_initialized(count);
    }
    static T* Data(dynamic_array<T>& a) { return a.data(); }
};

template<class T>
struct SerializeTraits<std::vector<T>>
{
    typedef T value_type;
    static constexpr TransferShape kShape = TransferShape::kArray;
    static const char* GetTypeString() { return "vector"; }
    static size_t Size(const std::vector<T>& a) { return a.size(); }
    static bool Resize(std::vector<T>& a, size_t count, MemoryLabel)
    {
        a.resize(count);
        return true;
    }
    static T* Data(std::vector<T>& a) { return a.data(); }
};

// --- maps and sets: a count, then the pairs or elements in order ---
template<class K, class V, class C, class A>
struct SerializeTraits<std::map<K, V, C, A>>
{
    typedef K key_type;
    typedef V mapped_type;
    static constexpr TransferShape kShape = TransferShape::kMap;
    static const char* GetTypeString() { return "map"; }
};

template<class K, class C, class A>
struct SerializeTraits<std::set<K, C, A>>
{
    typedef K value_type;
    static constexpr TransferShape kShape = TransferShape::kSet;
    static const char* GetTypeString() { return "set"; }
};

// "PPtr<ClassName>"; built once, the first time it is asked for after the
// class has been registered (transfers only run after that).
template<class T>
const char* GetPPtrTypeString()
{
    const char* className = TypeOf<T>()->name;
    if (className == nullptr)
        return "PPtr<Object>";
    static const std::string s_Name = std::string("PPtr<") + className + ">";
    return s_Name.c_str();
}

// --- object references: {m_FileID, m_PathID} in files, an InstanceID in memory ---
template<class T>
struct SerializeTraits<PPtr<T>>
{
    typedef T object_type;
    static constexpr TransferShape kShape = TransferShape::kReference;
    static const char* GetTypeString() { return GetPPtrTypeString<T>(); }
    static InstanceID GetInstanceID(const PPtr<T>& p) { return p.GetInstanceID(); }
    static void SetInstanceIDForRead(PPtr<T>& p, InstanceID id, bool) { p.SetInstanceID(id); }
    static void SetInstanceIDForRemap(PPtr<T>& p, InstanceID id) { p.SetInstanceID(id); }
};

// A reference held as an object pointer is resolved to its object when read.
template<class T>
struct SerializeTraits<T*, std::enable_if_t<std::is_base_of_v<Object, T>>>
{
    typedef T object_type;
    static constexpr TransferShape kShape = TransferShape::kReference;
    static const char* GetTypeString() { return GetPPtrTypeString<T>(); }
    static InstanceID GetInstanceID(T* const& p) { return p != nullptr ? p->GetInstanceID() : kInstanceIDNone; }
    static void SetInstanceIDForRead(T*& p, InstanceID id, bool deferred) { p = Checked(ResolveInstanceIDForRead(id, deferred)); }
    static void SetInstanceIDForRemap(T*& p, InstanceID id) { p = Checked(ResolvePPtrInstanceID(id)); }

private:
    // A reference to an object of another class (damaged data) reads as null.
    static T* Checked(Object* object)
    {
        if (object == nullptr || !object->IsDerivedFrom(TypeOf<T>()))
            return nullptr;
        return static_cast<T*>(object);
    }
};

template<class T>
constexpr TransferShape GetTransferShape()
{
    return SerializeTraits<T>::kShape;
}

// The fewest bytes a composite value of T takes, from its own layout
// (defined with the type-tree builder, which measures it once).
template<class T>
size_t CompositeMinimumStoredSize();

// Smallest number of bytes one element of T takes in a binary stream, used to
// check a stored count against the bytes left before anything is allocated.
// 0 for a composite that stores nothing, of which no count but 0 is real.
template<class T>
size_t MinimumStoredSize()
{
    constexpr TransferShape shape = SerializeTraits<T>::kShape;
    if constexpr (shape == TransferShape::kBasic)
        return sizeof(T);
    else if constexpr (shape == TransferShape::kReference)
        return 12;
    else if constexpr (shape == TransferShape::kString || shape == TransferShape::kArray || shape == TransferShape::kMap || shape == TransferShape::kSet)
        return 4;
    else
        return CompositeMinimumStoredSize<T>();
}
