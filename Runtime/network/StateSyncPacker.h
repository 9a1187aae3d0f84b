#pragma once
// Reads or writes typed values on one bit stream; the same sequence of calls
// writes a state on the sender and reads it on the receiver. Against a
// previous state it sends only what changed: an unchanged value costs one
// bit. The state record (previous and new) holds the values in the host's
// little-endian form, packed in call order.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "Platform/NetworkKit/BitStream.h"
#include "Runtime/core/math/Quaternion.h"
#include "Runtime/core/math/Vector3.h"
#include "Runtime/network/NetworkViewID.h"

class StateSyncPacker
{
public:
    StateSyncPacker() = default;
    // previous may be null when previousSize is 0; newState null means no
    // delta (values go out as they are and nothing is recorded).
    StateSyncPacker(RakNet::BitStream* stream, bool reading, const uint8_t* previous = nullptr, int32_t previousSize = 0,
                    std::vector<uint8_t>* newState = nullptr)
        : m_Stream(stream), m_PreviousState(previous), m_PreviousSize(previous != nullptr && previousSize > 0 ? previousSize : 0),
          m_NewState(newState), m_Reading(reading)
    {
    }

    void Serialize(bool& value);
    // Inline, with the stream's writes: a state is many of these in a row.
    void Serialize(char& value) { SerializePlain(value, 0.0f); }
    void Serialize(int16_t& value) { SerializePlain(value, 0.0f); }
    void Serialize(int32_t& value) { SerializePlain(value, 0.0f); }
    void Serialize(float& value, float maxDelta = 0.0f) { SerializePlain(value, maxDelta); }
    void Serialize(Vector3f& value, float maxDelta = 0.0f)
    {
        float values[3] = {value.x, value.y, value.z};
        SerializeFloats(values, maxDelta);
        if (m_Reading)
            value = Vector3f(values[0], values[1], values[2]);
    }
    void Serialize(Quaternionf& value, float maxDelta = 0.0f)
    {
        float values[4] = {value.x, value.y, value.z, value.w};
        SerializeFloats(values, maxDelta);
        if (m_Reading)
            value = Quaternionf(values[0], values[1], values[2], values[3]);
    }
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
    // Without a state record the value goes out (or comes in) as it is:
    // true then.
    template<class T>
    bool SerializeWithoutDelta(T& value);
    template<class T>
    void SerializePlain(T& value, float maxDelta);
    // The floats of a vector or a rotation: written as a run (the stream's
    // room made once, the state record grown once), read one by one.
    template<int N>
    void SerializeFloats(float (&values)[N], float maxDelta);
    template<int N>
    void WriteFloatsAgainstPrevious(const float (&values)[N], float maxDelta);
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

template<class T>
T StateSyncPacker::ReadPrevious()
{
    T value{};
    if (int64_t(m_PreviousReadPosition) + int64_t(sizeof(T)) <= int64_t(m_PreviousSize))
        std::memcpy(&value, m_PreviousState + m_PreviousReadPosition, sizeof(T));
    m_PreviousReadPosition += int32_t(sizeof(T));
    return value;
}

template<class T>
void StateSyncPacker::Record(const T& value)
{
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&value);
    std::vector<uint8_t>& state = *m_NewState;
    if (size_t(m_NewWritePosition) == state.size())
    {
        // Appending: one copy, with no zero fill before it.
        state.insert(state.end(), bytes, bytes + sizeof(T));
    }
    else
    {
        const size_t end = size_t(m_NewWritePosition) + sizeof(T);
        if (state.size() < end)
            state.resize(end);
        std::memcpy(state.data() + m_NewWritePosition, bytes, sizeof(T));
    }
    m_NewWritePosition += int32_t(sizeof(T));
}

template<class T>
bool StateSyncPacker::SerializeWithoutDelta(T& value)
{
    if (m_NewState != nullptr)
        return false;
    if (m_Reading)
        m_Ok &= m_Stream->Read(value);
    else
    {
        m_Stream->Write(value);
        m_Changed = true;
    }
    return true;
}

template<class T>
void StateSyncPacker::SerializePlain(T& value, float maxDelta)
{
    if (SerializeWithoutDelta(value))
        return;
    const T previous = ReadPrevious<T>();
    if (!m_Reading)
    {
        bool unchanged;
        if constexpr (std::is_floating_point_v<T>)
            unchanged = maxDelta >= std::fabs(value - previous);  // false for NaN: always sent
        else
            unchanged = value == previous;
        if (unchanged)
        {
            m_Stream->Write0();
            Record(previous);
        }
        else
        {
            m_Stream->Write1();
            m_Stream->Write(value);
            Record(value);
            m_Changed = true;
        }
        return;
    }
    bool changed = false;
    if (!ReadChangeBit(changed))
    {
        m_Ok = false;
        value = previous;
    }
    else if (changed)
        m_Ok &= m_Stream->Read(value);
    else
        value = previous;
    Record(value);
}

template<int N>
inline void StateSyncPacker::SerializeFloats(float (&values)[N], float maxDelta)
{
    if (m_Reading)
    {
        for (float& value : values)
            SerializePlain(value, maxDelta);
    }
    else if (m_NewState == nullptr)
    {
        m_Stream->WriteRun(values);
        m_Changed = true;
    }
    else
        WriteFloatsAgainstPrevious(values, maxDelta);
}

template<int N>
inline void StateSyncPacker::WriteFloatsAgainstPrevious(const float (&values)[N], float maxDelta)
{
    // Each value as SerializePlain writes it: a 0 bit when it is within
    // maxDelta of the previous one (which the record keeps), else a 1 bit and
    // the value (which the record takes).
    std::vector<uint8_t>& state = *m_NewState;
    const size_t end = size_t(m_NewWritePosition) + sizeof(float) * size_t(N);
    if (state.size() < end)
        state.resize(end);
    uint8_t* record = state.data() + m_NewWritePosition;
    RakNet::BitRunWriter run(*m_Stream, 33u * uint32_t(N));
    // Kept in registers across the stores, which may alias any member.
    const uint8_t* const previousState = m_PreviousState;
    const int64_t previousSize = m_PreviousSize;
    const int64_t previousStart = m_PreviousReadPosition;
    bool changed = false;
    for (int i = 0; i < N; ++i)
    {
        // Past the previous state's end a value counts as 0, as ReadPrevious reads it.
        const int64_t at = previousStart + int64_t(sizeof(float)) * i;
        float previous = 0.0f;
        if (at + int64_t(sizeof(float)) <= previousSize)
            std::memcpy(&previous, previousState + at, sizeof(float));
        const float value = values[i];
        if (maxDelta >= std::fabs(value - previous))  // false for NaN: always sent
        {
            run.Put(0, 1);
            std::memcpy(record + sizeof(float) * i, &previous, sizeof(float));
        }
        else
        {
            run.Put((uint64_t(1) << 32) | RakNet::BitStream::ToBits(value), 33);
            std::memcpy(record + sizeof(float) * i, &value, sizeof(float));
            changed = true;
        }
    }
    run.End();
    m_PreviousReadPosition = int32_t(previousStart + int64_t(sizeof(float)) * N);
    m_NewWritePosition += int32_t(sizeof(float)) * N;
    m_Changed |= changed;
}
