/*
 * Writes or reads the view IDs, texts, bools and raw bytes of a state, against a previous state
 * when a new one is being recorded. The previous and new state each have a cursor, and each value
 * moves both by its own size, so sender and receiver must make the same calls in the same order.
 * Values that did not change are recorded as well, which makes the new state complete enough to
 * serve as the next previous one. Without a new state, values go straight to or from the stream.
 */
#include "Runtime/network/StateSyncPacker.h"

#include <cstring>

#include "Platform/NetworkKit/BitStream.h"
#include "Platform/NetworkKit/StringCompressor.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/math/Quaternion.h"
#include "Runtime/core/math/Vector3.h"
#include "Runtime/core/utility/Format.h"

std::string StateSyncPacker::ReadPreviousText()
{
    std::string text;
    if (int64_t(m_PreviousSize) - int64_t(m_PreviousReadPosition) < 4)
        return text;
    uint32_t length = 0;
    std::memcpy(&length, m_PreviousState + m_PreviousReadPosition, 4);
    const int64_t start = int64_t(m_PreviousReadPosition) + 4;
    // Compared in 64 bits, so a large stored length cannot wrap around and pass; a text that does
    // not fit reads as empty.
    if (start + int64_t(length) <= int64_t(m_PreviousSize))
        text.assign(reinterpret_cast<const char*>(m_PreviousState + start), length);
    const int64_t next = start + int64_t(length);
    m_PreviousReadPosition = next > INT32_MAX ? INT32_MAX : int32_t(next);
    return text;
}

void StateSyncPacker::RecordText(const std::string& value)
{
    // The length goes first and moves the write position, which the lines below rely on: "abc"
    // takes 4 + 3 = 7 bytes.
    Record(uint32_t(value.size()));
    const size_t end = size_t(m_NewWritePosition) + value.size();
    if (m_NewState->size() < end)
        m_NewState->resize(end);
    if (!value.empty())
        std::memcpy(m_NewState->data() + m_NewWritePosition, value.data(), value.size());
    m_NewWritePosition += int32_t(value.size());
}

NetworkViewID StateSyncPacker::ReadPreviousViewID()
{
    NetworkViewID id;
    // The same order as in RecordViewID, 12 bytes in all; a change to one needs the same change in
    // the other.
    id.m_LevelPrefix = ReadPrevious<uint32_t>();
    id.m_ID = ReadPrevious<uint32_t>();
    id.m_Type = ReadPrevious<uint32_t>();
    return id;
}

void StateSyncPacker::RecordViewID(const NetworkViewID& value)
{
    Record(value.m_LevelPrefix);
    Record(value.m_ID);
    Record(value.m_Type);
}

bool StateSyncPacker::ReadChangeBit(bool& changed)
{
    changed = false;
    return m_Stream->ReadBit(changed);
}

void StateSyncPacker::Serialize(bool& value)
{
    if (SerializeWithoutDelta(value))
        return;
    // A bool has no change bit, as that would cost as much as the value itself. The previous one
    // is read to set m_Changed and to move the cursor.
    const uint8_t previous = ReadPrevious<uint8_t>();
    if (m_Reading)
        m_Ok &= m_Stream->ReadBit(value);
    else
    {
        m_Stream->WriteBit(value);
        if (previous != uint8_t(value ? 1 : 0))
            m_Changed = true;
    }
    Record(uint8_t(value ? 1 : 0));
}

void StateSyncPacker::Serialize(NetworkViewID& value)
{
    if (!m_Reading && !value.IsEncodable())
    {
        ErrorString(Format("The view ID %s is outside the range that can be sent", value.ToString().c_str()));
        m_Ok = false;
        if (m_NewState != nullptr)
        {
            // Nothing goes to the stream, but both cursors still move past this ID, so the values
            // after it meet their own previous ones.
            ReadPreviousViewID();
            RecordViewID(value);
        }
        return;
    }
    if (m_NewState == nullptr)
    {
        if (m_Reading)
            m_Ok &= value.Read(*m_Stream);
        else
        {
            value.Write(*m_Stream);
            m_Changed = true;
        }
        return;
    }
    const NetworkViewID previous = ReadPreviousViewID();
    if (!m_Reading)
    {
        if (value == previous)
        {
            m_Stream->Write0();
            // The ID is recorded though it was not sent: the receiver records the same one from
            // its previous state.
            RecordViewID(previous);
        }
        else
        {
            m_Stream->Write1();
            value.Write(*m_Stream);
            RecordViewID(value);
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
        m_Ok &= value.Read(*m_Stream);
    else
        value = previous;
    // Recorded after a failed read too, to keep the layout of the new state.
    RecordViewID(value);
}

namespace
{
bool DecodeStateText(RakNet::BitStream& stream, std::string& value)
{
    std::vector<char> buffer(RakNet::kStringCompressorLimit);
    if (!RakNet::StringCompressor::Instance()->DecodeString(buffer.data(), RakNet::kStringCompressorLimit, &stream, 0))
        return false;
    value = buffer.data();
    return true;
}
} // namespace

void StateSyncPacker::Serialize(std::string& value)
{
    RakNet::StringCompressor& codec = *RakNet::StringCompressor::Instance();
    if (m_NewState == nullptr)
    {
        if (m_Reading)
        {
            // A text that cannot be decoded becomes empty and leaves m_Ok as it was.
            if (!DecodeStateText(*m_Stream, value))
                value.clear();
        }
        else
        {
            codec.EncodeString(value.c_str(), RakNet::kStringCompressorLimit, m_Stream, 0);
            m_Changed = true;
        }
        return;
    }
    const std::string previous = ReadPreviousText();
    if (!m_Reading)
    {
        // What the receiver can get back: the codec stops at a NUL and at its limit.
        std::string sent(value.c_str());
        if (sent.size() > size_t(RakNet::kStringCompressorLimit - 1))
            sent.resize(size_t(RakNet::kStringCompressorLimit - 1));
        // The shortened text is compared, because that is what was recorded last time; the full
        // one would differ on each call and be sent again.
        if (sent == previous)
        {
            m_Stream->Write0();
            RecordText(previous);
        }
        else
        {
            m_Stream->Write1();
            codec.EncodeString(sent.c_str(), RakNet::kStringCompressorLimit, m_Stream, 0);
            RecordText(sent);
            m_Changed = true;
        }
        return;
    }
    bool changed = false;
    ReadChangeBit(changed);  // a missing bit counts as unchanged
    // DecodeStateText runs only after a set change bit, since otherwise the stream holds no text
    // here. If it fails, the previous text stands.
    if (!changed || !DecodeStateText(*m_Stream, value))
        value = previous;
    RecordText(value);
}

void StateSyncPacker::Serialize(uint8_t* bytes, int32_t length)
{
    // Neither state is touched here, so these bytes have no place in the record and take part in
    // no comparison.
    if (length <= 0 || bytes == nullptr)
        return;
    if (m_Reading)
        m_Ok &= m_Stream->ReadBytes(bytes, uint32_t(length));
    else
    {
        m_Stream->WriteBytes(bytes, uint32_t(length));
        m_Changed = true;
    }
}
