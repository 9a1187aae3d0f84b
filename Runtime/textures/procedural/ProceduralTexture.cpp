/*
 * Decides which pixels the device shows for one output of a Substance material: baked pixels
 * stored with the object, pixels the Substance engine generated, or a one-pixel placeholder.
 * AwakeAfterLoad chooses between baked pixels and placeholder, and ApplyGeneratedOutput later
 * replaces either. m_Output.uploadState records which kind was uploaded and kOutputOnDevice
 * whether there is something to release, so a new upload path has to keep both in step. Transfer
 * checks baked data against its parameters on reading, before an upload relies on them.
 * CloneProceduralTexture makes a second texture that takes over the source's slots in its own
 * material once it has generated pixels.
 */
#include "Runtime/textures/procedural/ProceduralTexture.h"

#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/serialize/persistent/PersistentManager.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"
#include "Runtime/textures/Texture2D.h"
#include "Runtime/textures/TextureFormat.h"
#include "Runtime/textures/TextureKindHelpers.h"
#include "Runtime/textures/procedural/ProceduralMaterial.h"

NORVA_IMPLEMENT_OBJECT(ProceduralTexture)
NORVA_IMPLEMENT_OBJECT_FACTORY(ProceduralTexture)

namespace
{
// ARGB32 opaque blue.
const uint8_t kPlaceholderPixel[4] = {0xFF, 0x00, 0x00, 0xFF};

// Whether stored parameters can describe pixels: sides within the texture
// limit, a known format and a mip count the size holds (0: the whole chain).
bool ParametersAreSane(const TextureParameters& p)
{
    const int mips = p.mipLevels == 0 ? CalculateMipMapCount(p.width, p.height, 1) : p.mipLevels;
    return TextureKinds::StoredSizeIsSane(p.width, p.height, 1, Texture2D::kMaxTextureSize, 1, p.textureFormat, mips, 1);
}

// The offset of the level after the last one is the size of all levels before it: a 4x4 RGBA32
// chain of 3 levels gives 64 + 16 + 4 = 84 bytes. The parameters must have passed
// ParametersAreSane, which Transfer ensures by testing that first.
uint64_t ChainSize(const TextureParameters& p)
{
    const int mips = p.mipLevels == 0 ? CalculateMipMapCount(p.width, p.height, 1) : p.mipLevels;
    return ComputeMipLevelOffset(p.width, p.height, p.textureFormat, mips);
}
} // namespace

// m_BoundTextureID starts as the texture's own id; a clone gets the id of its source instead,
// which is how RebindInMaterial finds the slots to take over.
ProceduralTexture::ProceduralTexture(MemoryLabel label, ObjectCreationMode mode) : Super(label, mode), m_BoundTextureID(m_TexID)
{
}

ProceduralTexture::~ProceduralTexture() = default;

ProceduralMaterial* ProceduralTexture::GetMaterial() const
{
    // The raw pointer is used only while the stored instance id still resolves to that same
    // object. Otherwise the reference itself is resolved, so a pointer to a destroyed material is
    // compared but not returned.
    if (m_MaterialPointer != nullptr && FindObjectByInstanceID(m_SubstanceMaterial.GetInstanceID()) == m_MaterialPointer)
        return m_MaterialPointer;
    return m_SubstanceMaterial;
}

void ProceduralTexture::SetMaterial(ProceduralMaterial* material)
{
    m_SubstanceMaterial = material;
    m_MaterialPointer = material;
}

// The defaulted destructor does not delete the device texture, so it has to be released here.
void ProceduralTexture::CleanupBeforeDestroy()
{
    ReleaseGpuTexture();
    Super::CleanupBeforeDestroy();
}

void ProceduralTexture::AwakeAfterLoadThreaded()
{
    // The record's textureFormat and usageMode are derived values and are refreshed on each load.
    // Running this again gives the same result: usage mode 3 becomes 4, and 4 stays 4.
    m_Output.textureFormat = TextureFormatForOutputFormat(m_Output.format);
    if (m_UsageMode == 3)
        m_UsageMode = 4;
    m_Output.usageMode = m_UsageMode;
}

void ProceduralTexture::AwakeAfterLoad(int mode)
{
    Super::AwakeAfterLoad(mode);
    m_Output.textureInstanceID = GetInstanceID();
    if ((mode & 2) == 0)
        m_MaterialPointer = m_SubstanceMaterial;
    if (m_BakedParameters.width != 0)
    {
        // Baked pixels replace nothing or a placeholder, but not an earlier baked or generated
        // upload, so a second awake does not discard newer pixels. If only the parameters are
        // left, a placeholder is uploaded when the device holds nothing.
        if (!m_BakedData.empty() && (m_Output.uploadState == kUploadNothing || m_Output.uploadState == kUploadPlaceholder))
            UploadBakedData();
        else if (m_BakedData.empty() && m_Output.uploadState == kUploadNothing)
            UploadPlaceholder();
    }
    else if (m_Output.uploadState == kUploadNothing)
        UploadPlaceholder();
    AwakeAfterLoadThreaded();
}

void ProceduralTexture::UploadPixels(const uint8_t* data, uint64_t size, int width, int height, int mipCount, int format, bool hasMipMaps)
{
    // Without a device the upload is skipped but the flag below is still set, so the state changes
    // are the same either way. The pixels go to the existing m_TexID; callers release it first
    // when size or format may differ.
    if (GfxDevice* device = TextureKinds::DeviceOrNull())
        UploadTexture2DWithLimit(*device, m_TexID, data, size, width, height, format, mipCount, 0, m_UsageMode, GetSRGBFlagForDevice(),
                                 GetMasterTextureLimit());
    m_Output.recordFlags |= kOutputOnDevice;
    ApplyTextureSettings(m_TextureSettings, m_TexID, kTexDim2D, hasMipMaps, GetSRGBFlagForDevice(), GetShadowSamplingMode(), false);
}

void ProceduralTexture::UploadBakedData()
{
    // The release must come first: it resets uploadState to kUploadNothing and would wipe the
    // kUploadBaked set below if it ran later.
    ReleaseGpuTexture();
    SetTexelSize(1.0f / float(m_BakedParameters.width), 1.0f / float(m_BakedParameters.height));
    const int mips = m_BakedParameters.mipLevels == 0 ? CalculateMipMapCount(m_BakedParameters.width, m_BakedParameters.height, 1)
                                                      : m_BakedParameters.mipLevels;
    UploadPixels(m_BakedData.data(), m_BakedData.size(), m_BakedParameters.width, m_BakedParameters.height, mips, m_BakedParameters.textureFormat,
                 m_BakedParameters.mipLevels != 1);
    m_Output.uploadState = kUploadBaked;
    m_TextureParameters = m_BakedParameters;
    // The CPU copy is dropped after the upload while m_BakedParameters stays. UploadToGfxDevice
    // recognises a width without data and reads the object from disk again; until data is back,
    // ReadBakedPixels32 returns false.
    m_BakedData.clear();
}

void ProceduralTexture::UploadPlaceholder()
{
    ReleaseGpuTexture();
    if (GfxDevice* device = TextureKinds::DeviceOrNull())
        device->UploadTexture2D(m_TexID, kTexDim2D, kPlaceholderPixel, 4, 1, 1, kTexFormatARGB32, 1, 1, m_UsageMode, 0);
    m_Output.recordFlags |= kOutputOnDevice;
    m_Output.uploadState = kUploadPlaceholder;
    ApplyTextureSettings(m_TextureSettings, m_TexID, kTexDim2D, false, 0, GetShadowSamplingMode(), false);
}

void ProceduralTexture::ApplyGeneratedOutput(const SubstanceTextureData& data)
{
    // A mip count of 0 stands for the whole chain, so 256x256 becomes 9 levels. The resolved count
    // is what gets stored and compared below.
    const int mips = data.mipCount != 0 ? data.mipCount : CalculateMipMapCount(data.width, data.height, 1);
    int32_t format = TextureFormatForKitFormat(data.pixelFormat);
    if (format < 0)
    {
        ErrorStringObject(Format("Substance output format %d is not supposed to be generated by the Substance engine", int(data.pixelFormat)),
                          GetInstanceID());
        format = kTexFormatRGBA32;
    }
    const TextureParameters parameters{data.width, data.height, mips, format};
    // The device texture is overwritten in place only when generated data was applied before and
    // size, mip count and format are unchanged. The first generated output therefore deletes the
    // placeholder or baked texture, and a change from 256x256 to 512x512 deletes the old one too.
    if (!m_HasData || !(parameters == m_TextureParameters))
        ReleaseGpuTexture();
    const uint64_t bytes = ComputeMipLevelOffset(data.width, data.height, format, mips);
    SetTexelSize(1.0f / float(data.width), 1.0f / float(data.height));
    UploadPixels(static_cast<const uint8_t*>(data.buffer), bytes, data.width, data.height, mips, format, mips != 1);
    m_TextureParameters = parameters;
    m_HasData = data.width != 0;
    ProceduralMaterial* material = GetMaterial();
    if (material != nullptr && format == kTexFormatRGBA32 && material->HasFlag(kProceduralIsReadable))
    {
        const uint8_t* pixels = static_cast<const uint8_t*>(data.buffer);
        m_BakedData.assign(pixels, pixels + size_t(data.width) * data.height * 4);
        m_BakedParameters = parameters;
    }
    // Slots are switched only now that this texture has generated pixels; until then the material
    // keeps showing the texture it was bound to.
    if ((m_Output.recordFlags & kOutputRebind) != 0)
        RebindInMaterial();
    m_Output.uploadState = kUploadGenerated;
}

// Points every material slot whose texture has the id m_BoundTextureID at this texture. For a
// clone of a texture with id 12, slots showing id 12 become the clone and the others stay. The
// request flag is cleared even when there is no material, so one request is handled once.
void ProceduralTexture::RebindInMaterial()
{
    ProceduralMaterial* material = GetMaterial();
    if (material != nullptr)
    {
        material->BuildShaderProperties();
        material->UnshareMaterialData();
        for (const auto& [name, env] : material->GetSavedProperties().m_TexEnvs)
        {
            Texture* bound = env.m_Texture;
            if (bound != nullptr && bound->GetTextureID() == m_BoundTextureID && bound != this)
                material->SetTexture(FastPropertyName(name), this);
        }
    }
    m_Output.recordFlags &= ~kOutputRebind;
}

// Does nothing unless kOutputOnDevice is set, so repeated calls are fine. Going back to
// kUploadNothing is what lets AwakeAfterLoad upload again.
void ProceduralTexture::ReleaseGpuTexture()
{
    if ((m_Output.recordFlags & kOutputOnDevice) == 0)
        return;
    if (GfxDevice* device = TextureKinds::DeviceOrNull())
        device->DeleteTexture(m_TexID);
    m_Output.recordFlags &= ~kOutputOnDevice;
    m_Output.uploadState = kUploadNothing;
}

void ProceduralTexture::UnloadFromGfxDevice(bool)
{
    ReleaseGpuTexture();
}

void ProceduralTexture::UploadToGfxDevice()
{
    // A width of 0 means no baked pixels are described, so there is nothing to restore from here.
    if (m_BakedParameters.width == 0)
        return;
    if (m_BakedData.empty())
    {
        // UploadBakedData dropped the bytes, so a persistent object is read from its file again.
        // An object without a file stays as it is.
        if (PersistentManager* manager = GetPersistentManagerPtr(); manager != nullptr && IsPersistent())
            manager->ReloadFromDisk(*this);
        return;
    }
    UploadBakedData();
}

// The destination needs room for width * height * 4 bytes of the baked size. A wrong output format
// or an unreadable material is refused with a warning; missing data and formats other than RGBA32
// and ARGB32 fail without one. With no material the readable test is skipped.
bool ProceduralTexture::ReadBakedPixels32(uint8_t* destination)
{
    ProceduralMaterial* material = GetMaterial();
    const char* name = material != nullptr ? material->GetName() : "";
    if (m_Output.format != 1)
    {
        WarningString(Format("Substance %s should be set to RAW in order to use GetPixels32 on its texture outputs.", name));
        return false;
    }
    if (material != nullptr && !material->HasFlag(kProceduralIsReadable))
    {
        WarningString(Format("The isReadable property of Substance %s should be set to true in order to use GetPixels32 on its texture outputs.", name));
        return false;
    }
    const TextureParameters& p = m_BakedParameters;
    if (m_BakedData.empty() || (p.textureFormat != kTexFormatRGBA32 && p.textureFormat != kTexFormatARGB32))
        return false;
    // Reading validated the bytes against the baked size; data set at run time is checked here.
    if (p.width <= 0 || p.height <= 0 || m_BakedData.size() < size_t(p.width) * size_t(p.height) * 4)
        return false;
    // The two images may differ in channel order; the blit turns ARGB32 into the RGBA32 the caller
    // expects.
    ImageRef source(p.width, p.height, GetRowBytesFromWidthAndFormat(p.width, p.textureFormat), p.textureFormat, m_BakedData.data());
    ImageRef target(p.width, p.height, p.width * 4, kTexFormatRGBA32, destination);
    target.BlitImage(source);
    return true;
}

bool ProceduralTexture::ExtractImage(ImageRef& destination, BlitMode mode, bool, int)
{
    const TextureParameters& p = m_BakedParameters;
    bool ok = false;
    // Pixels go straight into the destination only if its layout is exactly what ReadBakedPixels32
    // writes, row length included: a width of 100 needs 400 bytes per row. Padded rows, another
    // size or another format go through a temporary image, the only path where mode has an effect.
    if (destination.GetFormat() == kTexFormatRGBA32 && destination.GetWidth() == p.width && destination.GetHeight() == p.height &&
        destination.GetRowBytes() == p.width * 4)
        ok = ReadBakedPixels32(destination.GetImageData());
    else if (p.width > 0 && p.height > 0)
    {
        Image temporary(p.width, p.height, kTexFormatRGBA32);
        ok = temporary.HasPixels() && ReadBakedPixels32(temporary.GetImageData());
        if (ok)
            destination.BlitImage(temporary, mode);
    }
    if (!ok)
        ErrorStringObject("Texture data not accessible.", GetInstanceID());
    return ok;
}

template<class TransferFunction>
void ProceduralTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_SubstanceMaterial, "m_SubstanceMaterial");
    transfer.Transfer(m_Output.substanceTextureUID, "m_SubstanceTextureUID");
    transfer.Transfer(m_Output.type, "Type");
    transfer.Transfer(m_Output.alphaSource, "AlphaSource");
    transfer.Transfer(m_Output.alphaSourceUID, "m_AlphaSourceUID");
    transfer.Transfer(m_Output.alphaSourceIsGrayscale, "AlphaSourceIsGrayscale");
    transfer.Transfer(m_Output.alphaSourceIsInverted, "m_AlphaSourceIsInverted");
    // The alignment and the order of these calls are part of the stored layout; moving one shifts
    // the fields after it.
    transfer.Align();
    transfer.Transfer(m_Output.mipmaps, "m_Mipmaps");
    transfer.Transfer(m_Output.format, "Format");
    if constexpr (TransferFunction::kIsReading || TransferFunction::kIsRemap)
    {
        // A stored format outside 0 to 3 falls back to 0 before AwakeAfterLoadThreaded derives the
        // texture format from it.
        if (m_Output.format < 0 || m_Output.format > 3)
            m_Output.format = 0;
    }
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_BakedData, "m_BakedData");
    transfer.Align();
    transfer.Transfer(m_BakedParameters, "m_BakedParameters");
    transfer.Transfer(m_TextureParameters, "m_TextureParameters");
    // The usage mode is stored under the name m_LightmapFormat, so the string must not be changed
    // to match the member.
    transfer.Transfer(m_UsageMode, "m_LightmapFormat");
    transfer.Transfer(m_ColorSpace, "m_ColorSpace");
    if constexpr (TransferFunction::kIsReading)
    {
        // Baked pixels are uploaded and read by their parameters, so they must
        // hold at least what the parameters describe.
        if (!m_BakedData.empty() && (!ParametersAreSane(m_BakedParameters) || m_BakedData.size() < ChainSize(m_BakedParameters)))
        {
            ErrorStringObject(Format("ProceduralTexture '%s' has %zu bytes of baked data that do not match its size %dx%d, format %d and %d mip "
                                     "levels; the baked data is dropped",
                                     GetName(), m_BakedData.size(), m_BakedParameters.width, m_BakedParameters.height,
                                     m_BakedParameters.textureFormat, m_BakedParameters.mipLevels),
                              GetInstanceID());
            // With the data gone, AwakeAfterLoad uploads the placeholder if the device holds
            // nothing yet.
            m_BakedData.clear();
            m_BakedParameters = TextureParameters();
        }
        else if (m_BakedParameters.width != 0 && !ParametersAreSane(m_BakedParameters))
            m_BakedParameters = TextureParameters();
    }
}

NORVA_IMPLEMENT_TRANSFER(ProceduralTexture)

ProceduralTexture* CloneProceduralTexture(ProceduralTexture& source, ProceduralMaterial& material)
{
    Object* object = Object::Produce(TypeOf<ProceduralTexture>(), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread);
    if (object == nullptr)
        return nullptr;
    ProceduralTexture* clone = static_cast<ProceduralTexture*>(object);
    clone->Reset();
    // This gives the clone a placeholder texture of its own. It has to run before SetMaterial,
    // because it may overwrite m_MaterialPointer from the still unset reference, and before the
    // record is copied, which takes over the clone's device flag and upload state.
    clone->AwakeAfterLoad(4);
    clone->SetMaterial(&material);
    ProceduralTextureOutput record = source.m_Output;
    record.usageMode = source.GetUsageMode();
    record.valid = source.HasData() && source.GetDataWidth() != 0;
    record.textureInstanceID = clone->GetInstanceID();
    // The rebind request is set whatever the source had, so the clone's first ApplyGeneratedOutput
    // replaces the source texture in the material.
    record.recordFlags = (record.recordFlags & ~(kOutputCloneMark | kOutputRebind)) | kOutputRebind;
    // The clone's own device texture is what record flag 0x2 speaks of.
    record.recordFlags = (record.recordFlags & ~kOutputOnDevice) | (clone->m_Output.recordFlags & kOutputOnDevice);
    record.uploadState = clone->m_Output.uploadState;
    clone->m_Output = record;
    clone->m_BoundTextureID = source.GetTextureID();
    clone->SetName(source.GetName());
    clone->SetUsageMode(source.GetUsageMode());
    clone->SetStoredColorSpaceNoApply(source.GetStoredColorSpace());
    return clone;
}
