#pragma once
// The records procedural materials and textures share with the generation
// system: inputs and their stored values, the output record every output
// texture carries, generated pixel data, and the package data the linker reads.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Runtime/core/object/PPtr.h"
#include "Runtime/core/utility/ThreadSharedObject.h"
#include "Runtime/player/settings/SettingsSerializeTypes.h"
#include "Runtime/serialize/transfer/SerializeTraits.h"

class Image;
class Texture2D;

// Material flags (m_Flags).
enum ProceduralMaterialFlags : uint32_t
{
    kProceduralGenerateAtLoad = 0x1,
    kProceduralAnimated = 0x4,
    kProceduralCloneTextures = 0x8,
    kProceduralConstSizeAndSeed = 0x20,
    kProceduralGenerationRequested = 0x40,
    kProceduralSharedByPrototype = 0x80,
    kProceduralReloaded = 0x200,
    kProceduralBroken = 0x800,
    kProceduralIsReadable = 0x1000,
    kProceduralPackageCounted = 0x8000,
    kProceduralCacheWritten = 0x10000,
    kProceduralCacheOutdated = 0x20000,
    kProceduralFrozen = 0x40000,
    kProceduralRegenerateAll = 0x80000,
};

// Input flags (SubstanceInput::flags).
enum SubstanceInputFlags : uint32_t
{
    kInputNeverHint = 0x1,
    kInputChanged = 0x2,
    kInputHinted = 0x4,
    kInputPushPending = 0x8,
    kInputClamp = 0x10,
};

// Kit input types as this layer uses them.
enum SubstanceInternalType : int32_t
{
    kSubstanceFloat1 = 0,
    kSubstanceFloat4 = 3,
    kSubstanceInteger1 = 4,
    kSubstanceImage = 5,
    kSubstanceInteger2 = 8,
    kSubstanceInteger4 = 10,
};
// 1-4 components for float and integer inputs, 0 for others.
int GetSubstanceComponentCount(int32_t internalType);
bool IsSubstanceIntegerType(int32_t internalType);
// int(v): truncation toward zero, kept inside the int range (NaN gives the minimum).
int32_t TruncateSubstanceValue(float v);

struct PackageReferenceTag
{
    static const char* TypeName() { return "PPtr<SubstanceArchive>"; }
};
typedef NamedReference<PackageReferenceTag> SubstancePackageReference;

struct SubstanceValue
{
    float scalar[4] = {0, 0, 0, 0};
    PPtr<Texture2D> texture;

    static const char* GetTypeString() { return "SubstanceValue"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct SubstanceEnumItem
{
    int32_t value = 0;
    std::string text;

    static const char* GetTypeString() { return "SubstanceEnumItem"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct SubstanceInput
{
    std::string name;
    std::string label;
    std::string group;
    std::string visibleIf;
    int32_t type = 1;  // 7 an enumeration, 8 a texture input
    SubstanceValue value;
    int32_t internalType = 0;
    uint32_t internalIndex = 0;
    uint32_t internalIdentifier = 0;
    uint32_t linkedIdentifier = 0;  // run time: the UID after linking
    std::vector<std::string> componentLabels;
    float minimum = -3.4028235e38f;
    float maximum = 3.4028235e38f;
    float step = 0.0f;
    uint32_t flags = kInputPushPending;
    std::set<uint32_t> alteredTexturesUID;
    std::vector<SubstanceEnumItem> enumValues;

    static const char* GetTypeString() { return "SubstanceInput"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The sizes and format of a texture's pixels.
struct TextureParameters
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t mipLevels = 0;
    int32_t textureFormat = 62;

    bool operator==(const TextureParameters& o) const
    {
        return width == o.width && height == o.height && mipLevels == o.mipLevels && textureFormat == o.textureFormat;
    }
    static const char* GetTypeString() { return "TextureParameters"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(width, "width");
        transfer.Transfer(height, "height");
        transfer.Transfer(mipLevels, "mipLevels");
        transfer.Transfer(textureFormat, "textureFormat");
    }
};

// Output record flags.
enum ProceduralOutputFlags : uint32_t
{
    kOutputOnDevice = 0x2,
    kOutputRebind = 0x4,
    kOutputCloneMark = 0x8,
};

// Upload states.
enum ProceduralUploadState : int32_t
{
    kUploadNothing = 0,
    kUploadPlaceholder = 1,
    kUploadBaked = 3,
    kUploadGenerated = 4,
};

// Which package output a texture shows, how and with which alpha.
struct ProceduralTextureOutput
{
    InstanceID textureInstanceID = kInstanceIDNone;
    int32_t type = 0;
    uint32_t recordFlags = 0;
    int32_t alphaSource = 0;
    uint32_t previousLinkedUID = 0;
    int32_t textureFormat = 33;
    int32_t format = 0;
    bool alphaSourceIsGrayscale = true;
    bool alphaSourceIsInverted = false;
    int32_t mipmaps = 0;
    // Low half: the UID after linking; high half: the output's UID in the package.
    uint64_t substanceTextureUID = 0;
    uint64_t alphaSourceUID = 0;
    int32_t uploadState = kUploadNothing;
    bool valid = false;
    int32_t usageMode = 0;

    uint32_t PackageUID() const { return uint32_t(substanceTextureUID >> 32); }
    uint32_t LinkedUID() const { return uint32_t(substanceTextureUID); }
    void SetLinkedUID(uint32_t uid) { substanceTextureUID = (substanceTextureUID & 0xFFFFFFFF00000000ull) | uid; }
    uint32_t AlphaPackageUID() const { return uint32_t(alphaSourceUID >> 32); }
    uint32_t AlphaLinkedUID() const { return uint32_t(alphaSourceUID); }
    void SetAlphaLinkedUID(uint32_t uid) { alphaSourceUID = (alphaSourceUID & 0xFFFFFFFF00000000ull) | uid; }
};

// The texture format an output's Format asks for: 33, 4, 32 or 4 for 0-3.
int32_t TextureFormatForOutputFormat(int32_t format);
// The engine texture format of a kit pixel format; -1 for codes the kit never produces.
int32_t TextureFormatForKitFormat(int kitFormat);
// The kit output format asked for a texture format.
uint32_t KitFormatForTextureFormat(int32_t textureFormat);

// Generated pixels of one output, as the kit delivers them.
struct SubstanceTextureData
{
    void* buffer = nullptr;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t pixelFormat = 0;
    uint8_t channelOrder = 0;
    uint8_t mipCount = 0;  // 0: the full chain
};
// The bytes the data's buffer holds; 0 for a format the kit never produces.
uint64_t GetSubstanceTextureDataSize(const SubstanceTextureData& data);

// One image input: the texture it reads and the kit's values for it.
struct SubstanceInputImage
{
    InstanceID textureInstanceID = kInstanceIDNone;
    void* kitImage = nullptr;
    void* kitImageSecond = nullptr;
    Image* decoded = nullptr;  // owned; copies take none

    SubstanceInputImage() = default;
    SubstanceInputImage(const SubstanceInputImage& other);
    SubstanceInputImage& operator=(const SubstanceInputImage& other);
    ~SubstanceInputImage();
    void ReleaseDecoded();
};

// The shared data of a package object: its assembly, the state of the
// current link, and linked data kept per prototype name.
class SubstancePackageData : public ThreadSharedObject
{
public:
    struct LinkedBlock
    {
        uint8_t* data = nullptr;
        uint32_t size = 0;
    };

    std::vector<uint8_t> assembly;
    bool pushed = false;
    std::set<std::string> pushedNames;
    std::map<std::string, LinkedBlock> linkedByPrototype;

protected:
    ~SubstancePackageData() override;
};
