#pragma once
// A 32-bit mask stored as one "m_Bits" field (layer masks and the like).
// Masks of version 1 knew only 16 layers and kept bit 5 ("everything above")
// for the upper half; reading such a mask sets bits 16 to 31 when it is set.
#include <cstdint>

#include "Runtime/serialize/transfer/TransferFlags.h"

struct BitField
{
    uint32_t m_Bits = 0;

    BitField() = default;
    explicit BitField(uint32_t bits) : m_Bits(bits) {}

    static const char* GetTypeString() { return "BitField"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // 0x400000 marks the field as a mask for editors; 0x1 a member.
        constexpr uint32_t kMaskMeta = 0x400000 | kMetaReferenceMember;
        transfer.SetVersion(2);
        transfer.Transfer(m_Bits, "m_Bits", kMaskMeta);
        if constexpr (TransferFunction::kIsConverting)
        {
            if (transfer.LastFieldWasRead() && transfer.IsVersion(1))
                WidenVersion1();
        }
        else if constexpr (requires { transfer.GetStoredVersion(); })
        {
            if (transfer.LastFieldWasRead() && transfer.GetStoredVersion() == 1)
                WidenVersion1();
        }
    }

private:
    void WidenVersion1()
    {
        if ((m_Bits & 0x20u) != 0)
            m_Bits |= 0xFFFF0000u;
    }
};
