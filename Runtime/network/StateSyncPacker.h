#pragma once
// Reads or writes typed values on one bit stream; the same sequence of calls
// writes a state on the sender and reads it on the receiver. Against a
// previous state it sends only what changed: an unchanged value costs one
// bit. The state record (previous and new) holds the values in the host's
// little-endian form, packed in call order.
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/network/NetworkViewID.h"

namespace RakNet
{
class BitStream;
}
struct Vector3f;
struct Quaternionf;

class StateSyncPacker
{
public:
    StateSyncPacker() = default;
    // previous may be null when previousSize is 0; newState null means no
    // delta (values go out as they are and nothing is recorded).
    StateSyncPacker(RakNet::BitStream* stream, bool reading, const uint8_t* previous = nullptr, int32_t previousSize = 0,
                    std::vector<uint8_t>* newState = nullptr);

    void Serialize(bool& value);
    void Serialize(char& value);
    void Serialize(int16_t& value);
    void Serialize(int32_t& value);
    void Serialize(float& value, float maxDelta = 0.0f);
    void Serialize(Vector3f& value, float maxDelta = 0.0f);
    void Serialize(Quaternionf& value, float maxDelta = 0.0f);
    // Writing an ID outside the encodable ranges writes nothing and clears
    // ok, so the caller skips the view rather than desynchronise the stream.
    void Serialize(NetworkViewID& value);
    void Serialize(std::string& value);
    // Without delta only; reading fills exactly length bytes.
    void Serialize(uint8_t* bytes, int32_t length);

    bool IsReading() const { return m_Reading; }
    bool IsWriting() const { return !m_Reading; }
    bool HasChanged() const { return m_Changed; }
    bool IsOk() const { return m_Ok; }
    RakNet::BitStream* GetStream() const { return m_Stream; }

private:
    template<class T>
    void SerializePlain(T& value, float maxDelta);
    template<class T>
    T ReadPrevious();
    template<class T>
    void Record(const T& value);
    std::string ReadPreviousText();
    void RecordText(const std::string& value);
    NetworkViewID ReadPreviousViewID();
    void RecordViewID(const NetworkViewID& value);
    bool ReadChangeBit(bool& changed);

    RakNet::BitStream* m_Stream = nullptr;
    int32_t m_PreviousReadPosition = 0;
    const uint8_t* m_PreviousState = nullptr;
    int32_t m_PreviousSize = 0;
    std::vector<uint8_t>* m_NewState = nullptr;
    int32_t m_NewWritePosition = 0;
    bool m_Changed = false;
    bool m_Reading = false;
    bool m_Ok = true;
};
