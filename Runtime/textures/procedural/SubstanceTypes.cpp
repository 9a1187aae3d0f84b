/*
 * Converts between the kit's codes and the engine's, and manages the memory the shared records
 * own. Sizing generated pixels builds on the format mapping: the kit's pixel format becomes an
 * engine format first, and a failure there makes the size 0.
 */
#include "Runtime/textures/procedural/SubstanceTypes.h"

#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/textures/TextureFormat.h"
#include "Runtime/textures/image/Image.h"

int GetSubstanceComponentCount(int32_t internalType)
{
    if (internalType >= 0 && internalType <= 3)
        return internalType + 1;
    if (internalType == kSubstanceInteger1)
        return 1;
    // Codes 8 to 10 hold two to four components, so 9 gives 9 - 6 = 3.
    if (internalType >= kSubstanceInteger2 && internalType <= kSubstanceInteger4)
        return internalType - 6;
    return 0;
}

bool IsSubstanceIntegerType(int32_t internalType)
{
    return internalType == kSubstanceInteger1 || (internalType >= kSubstanceInteger2 && internalType <= kSubstanceInteger4);
}

int32_t TruncateSubstanceValue(float v)
{
    // Negated so that NaN, which fails every comparison, is caught here and never reaches the
    // cast.
    if (!(v > -2147483648.0f))
        return INT32_MIN;
    // As a float this limit rounds to 2147483648, hence >=: casting that value to int32_t would be
    // undefined.
    if (v >= 2147483647.0f)
        return INT32_MAX;
    return int32_t(v);
}

int32_t TextureFormatForOutputFormat(int32_t format)
{
    switch (format)
    {
        case 0: return 33;
        case 2: return 32;
        default: return kTexFormatRGBA32;
    }
}

int32_t TextureFormatForKitFormat(int kitFormat)
{
    switch (kitFormat)
    {
        case 0: return kTexFormatRGBA32;
        case 1: return 10;
        case 7: return 33;
        case 11: return 34;
        case 17: return 12;
        default: return -1;
    }
}

// Not a strict inverse of TextureFormatForKitFormat: 32 and 33 both give 7, which maps back to 33.
uint32_t KitFormatForTextureFormat(int32_t textureFormat)
{
    switch (textureFormat)
    {
        case 10: return 1;
        case 12: return 17;
        case 32:
        case 33: return 7;
        case 34: return 11;
        default: return 0;
    }
}

uint64_t GetSubstanceTextureDataSize(const SubstanceTextureData& data)
{
    const int32_t format = TextureFormatForKitFormat(data.pixelFormat);
    if (format < 0 || data.width == 0 || data.height == 0)
        return 0;
    const int mips = data.mipCount != 0 ? data.mipCount : CalculateMipMapCount(data.width, data.height, 1);
    // A count beyond the full chain yields 0, like an unknown format or an empty size.
    if (mips > CalculateMipMapCount(data.width, data.height, 1))
        return 0;
    return ComputeMipLevelOffset(data.width, data.height, format, mips);
}

// decoded stays null, so two records never delete the same Image.
SubstanceInputImage::SubstanceInputImage(const SubstanceInputImage& other)
    : textureInstanceID(other.textureInstanceID), kitImage(other.kitImage), kitImageSecond(other.kitImageSecond)
{
}

SubstanceInputImage& SubstanceInputImage::operator=(const SubstanceInputImage& other)
{
    // Self-assignment must keep the decoded image, which the release below would destroy.
    if (this != &other)
    {
        ReleaseDecoded();
        textureInstanceID = other.textureInstanceID;
        kitImage = other.kitImage;
        kitImageSecond = other.kitImageSecond;
    }
    return *this;
}

SubstanceInputImage::~SubstanceInputImage()
{
    ReleaseDecoded();
}

void SubstanceInputImage::ReleaseDecoded()
{
    if (decoded != nullptr)
        NORVA_DELETE(decoded, kMemSubstance);
    // Cleared so that a later call, such as the destructor's, deletes nothing twice.
    decoded = nullptr;
}

SubstancePackageData::~SubstancePackageData()
{
    // The map holds raw pointers, so each block must come from the kMemSubstance allocator.
    for (auto& [name, block] : linkedByPrototype)
        NORVA_FREE(kMemSubstance, block.data);
}
