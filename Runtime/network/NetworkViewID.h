#pragma once
// The identifier that all peers agree on for a network view: a scene ID
// (type 1, fixed by the level, with the level prefix) or an allocated ID
// (type 0, handed out in batches). On the wire it takes a compact form of
// 16 or 32 bits.
#include <cstdint>
#include <string>

namespace RakNet
{
class BitStream;
}

struct NetworkViewID
{
    enum Type : uint32_t
    {
        kAllocatedID = 0,
        kSceneID = 1,
    };

    uint32_t m_LevelPrefix = 0;
    uint32_t m_ID = 0;
    uint32_t m_Type = kAllocatedID;

    static NetworkViewID Scene(uint32_t id, uint32_t levelPrefix)
    {
        NetworkViewID view;
        view.m_ID = id;
        view.m_LevelPrefix = levelPrefix;
        view.m_Type = kSceneID;
        return view;
    }
    static NetworkViewID Allocated(uint32_t id)
    {
        NetworkViewID view;
        view.m_ID = id;
        return view;
    }

    bool operator==(const NetworkViewID& other) const
    {
        return m_LevelPrefix == other.m_LevelPrefix && m_ID == other.m_ID && m_Type == other.m_Type;
    }
    bool operator!=(const NetworkViewID& other) const { return !(*this == other); }
    // An order for sorting and searching, not a meaning.
    bool operator<(const NetworkViewID& other) const
    {
        if (m_Type != other.m_Type)
            return m_Type < other.m_Type;
        return m_LevelPrefix != other.m_LevelPrefix ? m_LevelPrefix < other.m_LevelPrefix : m_ID < other.m_ID;
    }
    bool IsZero() const { return m_LevelPrefix == 0 && m_ID == 0 && m_Type == 0; }

    // Whether one of the compact forms holds it: scene IDs up to 16383 with
    // prefixes up to 32767, allocated IDs up to 536870911.
    bool IsEncodable() const;
    // Bits the compact form takes: 16 or 32, 0 when it cannot be encoded.
    int GetEncodedBitCount() const;
    // The compact form; false, with nothing written, when it cannot be
    // encoded (a reader could not tell the gap).
    bool Write(RakNet::BitStream& stream) const;
    // Fails (all zero) when the stream holds too few bits.
    bool Read(RakNet::BitStream& stream);

    // "SceneID: %u Level Prefix: %u" or "AllocatedID: %u".
    std::string ToString() const;

    static const char* GetTypeString() { return "NetworkViewID"; }
    // The level prefix is not stored: a scene view takes the manager's.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ID, "m_ID");
        transfer.Transfer(m_Type, "m_Type");
    }
};

// An n-bit field: the value's low n bits from its least significant byte
// upwards, each full byte from bit 7 down, then the low n mod 8 bits of the
// next byte from the highest of them down.
void WriteViewIDBits(RakNet::BitStream& stream, uint32_t value, int bitCount);
bool ReadViewIDBits(RakNet::BitStream& stream, uint32_t& value, int bitCount);
