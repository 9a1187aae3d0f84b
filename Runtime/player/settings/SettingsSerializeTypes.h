#pragma once
// Small stored value types the settings managers share: references typed by
// a class this runtime may not have yet, the project GUID, a float colour
// and a Hash128 in their stored forms.
#include <cstdint>
#include <vector>

#include "Runtime/core/math/Color.h"
#include "Runtime/core/utility/Hash128.h"
#include "Runtime/serialize/transfer/SerializeTraits.h"

// A reference stored under a fixed type name ("PPtr<Texture2D>"), held as an
// InstanceID; the class it names need not be registered for the data to
// round-trip.
template<class Tag>
struct NamedReference
{
    InstanceID instanceID = kInstanceIDNone;
    bool operator==(const NamedReference& other) const { return instanceID == other.instanceID; }
};

struct Texture2DReferenceTag
{
    static const char* TypeName() { return "PPtr<Texture2D>"; }
};
struct SpriteReferenceTag
{
    static const char* TypeName() { return "PPtr<Sprite>"; }
};
typedef NamedReference<Texture2DReferenceTag> Texture2DReference;
typedef NamedReference<SpriteReferenceTag> SpriteReference;

template<class Tag>
struct SerializeTraits<NamedReference<Tag>>
{
    typedef Object object_type;
    static constexpr TransferShape kShape = TransferShape::kReference;
    static const char* GetTypeString() { return Tag::TypeName(); }
    static InstanceID GetInstanceID(const NamedReference<Tag>& p) { return p.instanceID; }
    static void SetInstanceIDForRead(NamedReference<Tag>& p, InstanceID id, bool) { p.instanceID = id; }
    static void SetInstanceIDForRemap(NamedReference<Tag>& p, InstanceID id) { p.instanceID = id; }
};

// Four 32-bit words, stored as "data[0]" to "data[3]".
struct ProjectGUID
{
    uint32_t data[4] = {0, 0, 0, 0};

    bool operator==(const ProjectGUID& other) const
    {
        return data[0] == other.data[0] && data[1] == other.data[1] && data[2] == other.data[2] && data[3] == other.data[3];
    }
    static const char* GetTypeString() { return "GUID"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(data[0], "data[0]");
        transfer.Transfer(data[1], "data[1]");
        transfer.Transfer(data[2], "data[2]");
        transfer.Transfer(data[3], "data[3]");
    }
};

// A float colour in its stored form "ColorRGBA" {r, g, b, a}.
struct StoredColorRGBAf
{
    ColorRGBAf& color;

    static const char* GetTypeString() { return "ColorRGBA"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(color.r, "r");
        transfer.Transfer(color.g, "g");
        transfer.Transfer(color.b, "b");
        transfer.Transfer(color.a, "a");
    }
};

// A Hash128 as its sixteen bytes in memory order; never byte-swapped, since
// single bytes have no order to reverse.
struct StoredHash128
{
    Hash128& hash;

    static const char* GetTypeString() { return "Hash128"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[16] = {"bytes[0]", "bytes[1]", "bytes[2]", "bytes[3]", "bytes[4]", "bytes[5]",
                                               "bytes[6]", "bytes[7]", "bytes[8]", "bytes[9]", "bytes[10]", "bytes[11]",
                                               "bytes[12]", "bytes[13]", "bytes[14]", "bytes[15]"};
        uint8_t* bytes = reinterpret_cast<uint8_t*>(hash.u64);
        for (int i = 0; i < 16; ++i)
            transfer.Transfer(bytes[i], kNames[i]);
    }
};

// A map held as an array of {first, second} pairs, stored as "map".
template<class Pair>
struct StoredMap : std::vector<Pair>
{
};

template<class Pair>
struct SerializeTraits<StoredMap<Pair>>
{
    typedef Pair value_type;
    static constexpr TransferShape kShape = TransferShape::kArray;
    static const char* GetTypeString() { return "map"; }
    static size_t Size(const StoredMap<Pair>& a) { return a.size(); }
    static bool Resize(StoredMap<Pair>& a, size_t count, MemoryLabel)
    {
        a.resize(count);
        return true;
    }
    static Pair* Data(StoredMap<Pair>& a) { return a.data(); }
};
