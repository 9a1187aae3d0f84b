#pragma once
// The plain pixel buffer that 2D array, volume and cube-map array textures own
// (they share no data with other threads), and the reading and writing of it
// as the "image data" of their stored forms.
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "Runtime/core/utility/DynamicArray.h"

class TexturePixelBuffer
{
public:
    uint8_t* Data() { return m_Bytes.empty() ? nullptr : m_Bytes.data(); }
    const uint8_t* Data() const { return m_Bytes.empty() ? nullptr : m_Bytes.data(); }
    // The counted bytes; a spare pixel allocated past them is not included.
    uint32_t Size() const { return m_Size; }
    bool Empty() const { return m_Bytes.empty(); }

    // A new buffer of size + spare bytes, every byte fill; the old one is only
    // replaced when the allocation succeeded.
    bool Allocate(uint64_t size, uint32_t spare, uint8_t fill)
    {
        if (size + spare > UINT32_MAX)
            return false;
        dynamic_array<uint8_t> bytes(kMemTexture);
        if (size + spare > 0 && !bytes.resize_filled(size_t(size + spare), fill))
            return false;
        m_Bytes = std::move(bytes);
        m_Size = uint32_t(size);
        return true;
    }
    void Swap(TexturePixelBuffer& other)
    {
        std::swap(m_Bytes, other.m_Bytes);
        std::swap(m_Size, other.m_Size);
    }
    void Free()
    {
        m_Bytes.clear_and_free();
        m_Size = 0;
    }

private:
    dynamic_array<uint8_t> m_Bytes{kMemTexture};
    uint32_t m_Size = 0;
};

// Reads or writes buffer as "image data". On reading, the old pixels go first;
// the stored byte count is accepted only when valid is true and it holds at
// least minimumSize bytes, so no allocation is ever sized by a count the
// stored header does not vouch for; otherwise the bytes are stepped over and
// the buffer stays empty (the caller logs why).
template<class TransferFunction>
bool TransferTexturePixels(TransferFunction& transfer, TexturePixelBuffer& buffer, bool valid, uint64_t minimumSize, uint32_t spare)
{
    if constexpr (requires(uint32_t& size) { transfer.TransferTypelessDataHeader(size, "image data"); })
    {
        uint32_t byteCount = buffer.Size();
        transfer.TransferTypelessDataHeader(byteCount, "image data");
        if constexpr (TransferFunction::kIsReading)
        {
            buffer.Free();
            const bool accepted = valid && byteCount > 0 && byteCount >= minimumSize && buffer.Allocate(byteCount, spare, 0);
            transfer.TransferTypelessData(byteCount, accepted ? buffer.Data() : nullptr);
            return accepted || byteCount == 0;
        }
        else
        {
            transfer.TransferTypelessData(byteCount, buffer.Data());
            return true;
        }
    }
    else
    {
        std::vector<uint8_t> bytes;
        if constexpr (!TransferFunction::kIsReading)
            if (!buffer.Empty())
                bytes.assign(buffer.Data(), buffer.Data() + buffer.Size());
        transfer.Transfer(bytes, "image data");
        if constexpr (TransferFunction::kIsReading)
        {
            buffer.Free();
            if (bytes.empty())
                return true;
            if (!valid || bytes.size() < minimumSize || !buffer.Allocate(bytes.size(), spare, 0))
                return false;
            std::memcpy(buffer.Data(), bytes.data(), bytes.size());
        }
        return true;
    }
}
