#pragma once
// A colour gradient of up to eight colour keys and eight alpha keys. Colour
// keys use red, green and blue of a slot, alpha keys the alpha of the same
// slot; key times are 0..65535 for 0..1.
#include <cstdint>

#include "Runtime/core/math/Color.h"

class Gradient
{
public:
    static constexpr int kMaxKeys = 8;

    // Two white opaque keys at times 0 and 1 for colour and alpha, blend mode.
    Gradient();

    // Fewer than two keys: key 1 takes key 0's colour (or alpha) and the
    // times become 0 and 65535.
    void ValidateColorKeys();
    void ValidateAlphaKeys();

    // Colours at four times in 0..1: blended between the keys around each time
    // in blend mode, the next key's colour in fixed mode.
    void Evaluate4(const float times[4], ColorRGBA32 out[4]) const;
    static void EvaluateBlend4(const Gradient& gradient, const float times[4], ColorRGBA32 out[4]);
    static void EvaluateFixed4(const Gradient& gradient, const float times[4], ColorRGBA32 out[4]);

    ColorRGBA32& GetKey(int index) { return m_Keys[index]; }
    const ColorRGBA32& GetKey(int index) const { return m_Keys[index]; }
    uint16_t& GetColorTime(int index) { return m_ColorTimes[index]; }
    uint16_t& GetAlphaTime(int index) { return m_AlphaTimes[index]; }
    uint16_t GetColorTime(int index) const { return m_ColorTimes[index]; }
    uint16_t GetAlphaTime(int index) const { return m_AlphaTimes[index]; }
    uint8_t GetNumColorKeys() const { return m_NumColorKeys; }
    uint8_t GetNumAlphaKeys() const { return m_NumAlphaKeys; }
    void SetNumColorKeys(uint8_t count) { m_NumColorKeys = count; }
    void SetNumAlphaKeys(uint8_t count) { m_NumAlphaKeys = count; }
    int32_t GetMode() const { return m_Mode; }
    void SetMode(int32_t mode) { m_Mode = mode; }

    static const char* GetTypeString() { return "Gradient"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    // Every read ends here so that a stored gradient is always usable.
    void RepairAfterRead();

    ColorRGBA32 m_Keys[kMaxKeys];
    uint16_t m_ColorTimes[kMaxKeys];
    uint16_t m_AlphaTimes[kMaxKeys];
    uint8_t m_NumColorKeys;
    uint8_t m_NumAlphaKeys;
    int32_t m_Mode;
};

// Stored order differs from the member order: the mode comes before the counts.
template<class TransferFunction>
void Gradient::Transfer(TransferFunction& transfer)
{
    static const char* const kKeyNames[kMaxKeys] = {"key0", "key1", "key2", "key3", "key4", "key5", "key6", "key7"};
    static const char* const kColorTimeNames[kMaxKeys] = {"ctime0", "ctime1", "ctime2", "ctime3", "ctime4", "ctime5", "ctime6", "ctime7"};
    static const char* const kAlphaTimeNames[kMaxKeys] = {"atime0", "atime1", "atime2", "atime3", "atime4", "atime5", "atime6", "atime7"};
    constexpr uint32_t kMeta = 1;
    for (int i = 0; i < kMaxKeys; ++i)
        transfer.Transfer(m_Keys[i], kKeyNames[i], kMeta);
    for (int i = 0; i < kMaxKeys; ++i)
        transfer.Transfer(m_ColorTimes[i], kColorTimeNames[i], kMeta);
    for (int i = 0; i < kMaxKeys; ++i)
        transfer.Transfer(m_AlphaTimes[i], kAlphaTimeNames[i], kMeta);
    transfer.Transfer(m_Mode, "m_Mode", kMeta);
    transfer.Transfer(m_NumColorKeys, "m_NumColorKeys", kMeta);
    transfer.Transfer(m_NumAlphaKeys, "m_NumAlphaKeys", kMeta);
    transfer.Align();
    if constexpr (TransferFunction::kIsReading)
        RepairAfterRead();
}
