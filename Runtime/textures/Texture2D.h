#pragma once
// Texture2D: the 2D texture asset. Its pixels (all mip levels of one or more
// images) live in a reference-counted buffer shared with the device commands
// that still read it; it reads and writes them in its stored form, uploads
// them to the device (padded or scaled where the device needs it), keeps the
// CPU copy only while readable, and starts asynchronous loading of pixels kept
// in a separate resource file.
#include <cstdint>
#include <string>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/core/math/Color.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/core/utility/ThreadSharedObject.h"
#include "Runtime/textures/Texture.h"

class SharedTextureData : public ThreadSharedObject
{
public:
    // With allocate, image size x image count plus one spare pixel
    // (uncompressed formats) are allocated and zero-filled; data.empty()
    // afterwards means the allocation failed.
    SharedTextureData(MemoryLabel label, int width, int height, TextureFormat format, uint64_t imageSize, int imageCount, int mipCount, bool allocate);

    uint8_t* GetData() { return m_Data.data(); }
    const uint8_t* GetData() const { return m_Data.data(); }
    // The pixel bytes of all images (without the spare).
    uint64_t GetDataSize() const { return m_ImageSize * uint64_t(m_ImageCount); }
    bool HasStorage() const { return !m_Data.empty(); }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    TextureFormat GetFormat() const { return m_Format; }
    uint64_t GetImageSize() const { return m_ImageSize; }
    int GetImageCount() const { return m_ImageCount; }
    int GetMipCount() const { return m_MipCount; }
    // Image i, level 0.
    uint8_t* GetImageData(int image) { return m_Data.data() + m_ImageSize * uint64_t(image); }

    // A private copy of the fields and bytes (under label).
    SharedTextureData* Clone(MemoryLabel label) const;

protected:
    ~SharedTextureData() override;

private:
    dynamic_array<uint8_t> m_Data;
    int m_Width;
    int m_Height;
    TextureFormat m_Format;
    uint64_t m_ImageSize;
    int m_ImageCount;
    int m_MipCount;
};

// Where pixels of a texture lie in a separate file.
struct StreamingInfo
{
    uint32_t offset = 0;
    uint32_t size = 0;
    std::string path;

    static const char* GetTypeString() { return "StreamingInfo"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(offset, "offset");
        transfer.Transfer(size, "size");
        transfer.Transfer(path, "path");
        transfer.Align();
    }
};

struct AsyncUploadRequest;

class Texture2D : public Texture
{
    NORVA_DECLARE_OBJECT(Texture2D, Texture)
    NORVA_DECLARE_TRANSFER(Texture2D)
public:
    enum CreationFlags
    {
        kMipMapsFlag = 1 << 0,
        kDontInitializeFlag = 1 << 2,
        kReplaceDataFlag = 1 << 3,
        kNativeTextureFlag = 1 << 4,
    };
    static constexpr int kMaxTextureSize = 16384;

    Texture2D(MemoryLabel label, ObjectCreationMode mode);
    ~Texture2D() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int mode) override;
    void AwakeAfterLoadThreaded() override;
    void Reset() override;

    // ---- Texture's operations ----
    void ApplySettings() override;
    TextureID GetUnscaledTextureID() const override { return m_UnscaledUploaded ? m_UnscaledTexID : m_TexID; }
    int GetGPUWidth() const override { return m_GPUWidth; }
    int GetGPUHeight() const override { return m_GPUHeight; }
    Vector2f GetUnscaledTexelSize() const override;
    bool IsNonPowerOfTwoSizeSupported() const override;
    bool CanReload() const override;
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    TextureDimension GetDimension() const override { return m_TextureDimension; }
    void UnloadFromGfxDevice(bool force) override;
    void UploadToGfxDevice() override;
    bool ExtractImage(ImageRef& destination, BlitMode mode, bool pickMip, int imageIndex) override;

    // ---- Texture2D's own, in slot order ----
    virtual void UploadTexture();
    virtual void FillAsyncUploadCommand(AsyncUploadRequest& request);
    virtual AsyncUploadHandle GetAsyncUploadHandle() const { return m_AsyncUpload; }
    virtual TextureFormat GetStoredFormat() const { return m_TextureFormat == -1 ? kTexFormatARGB32 : m_TextureFormat; }
    virtual bool InitTexture(int width, int height, TextureFormat format, int flags = 0, int imageCount = 1, int mipCount = -1, void* nativeTexture = nullptr);
    virtual void ApplyWithMipMaps();
    virtual void ApplyWithoutMipMaps();
    virtual void RebuildMipMap();

    void Apply(bool updateMipMaps, bool makeNoLongerReadable);
    void UnshareTextureData();
    void ReleaseTextureData();
    int GetMipCountForDataSize() const;

    // The size the device holds a side at, by the device's rules.
    static int GetGPUSize(int size, bool hasMipMaps, TextureFormat format);

    // ---- pixel data ----
    SharedTextureData* GetTextureData() { return m_TexData; }
    const SharedTextureData* GetTextureData() const { return m_TexData; }
    // The format of the pixel data, else the stored format.
    TextureFormat GetTextureFormat() const { return m_TexData != nullptr ? m_TexData->GetFormat() : GetStoredFormat(); }
    int GetImageCount() const { return m_TexData != nullptr ? m_TexData->GetImageCount() : 0; }
    int GetCreationFlags() const { return m_CreationFlags; }
    bool IsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    bool IsUploaded() const { return m_Uploaded; }
    bool IsUnscaledUploaded() const { return m_UnscaledUploaded; }
    bool IsNoReload() const { return m_NoReload; }
    void SetNoReload(bool noReload) { m_NoReload = noReload; }
    const StreamingInfo& GetStreamData() const { return m_StreamData; }
    void SetStreamData(const StreamingInfo& info) { m_StreamData = info; }

    // ---- pixel access (the CPU copy; Apply uploads changes) ----
    bool GetImageReference(ImageRef& out, int imageIndex, int mip);
    bool CheckReadable() const;
    void SetPixel(int imageIndex, int x, int y, const ColorRGBAf& color);
    void SetPixels(int x, int y, int width, int height, int colorCount, const ColorRGBAf* colors, int mip, int imageIndex);
    ColorRGBAf GetPixelBilinear(int imageIndex, float u, float v);
    bool GetPixels(int x, int y, int width, int height, int mip, ColorRGBAf* colors, int imageIndex);
    bool GetPixels32Rect(int x, int y, int width, int height, int mip, ColorRGBA32* colors, int imageIndex);
    void GetPixels32(int mip, ColorRGBA32* colors, int colorCount);
    bool GetPixels32ForSprite(int mip, ColorRGBA32* buffer, int bufferSize);
    // flags: low byte flips the rectangle; second byte rebuilds the mips.
    void ReadPixels(int imageIndex, int sourceX, int sourceY, int width, int height, int destX, int destY, int flags);

protected:
    void PrepareUploadCopies(SharedTextureData*& upload, SharedTextureData*& unscaled);
    void UploadCopy(SharedTextureData& copy, TextureID id, uint32_t uploadFlags);
    // Whether stored header values describe byteCount bytes of pixels; logs when not.
    bool ImageDataMatches(int width, int height, int completeImageSize, TextureFormat format, int mipCount, int imageCount, uint64_t byteCount) const;
    SharedTextureData* NewImageData(int width, int height, int completeImageSize, TextureFormat format, int mipCount, int imageCount, bool allocate) const;
    void AfterRead(bool byteSwapped);
    // The level's bytes at image/mip.
    uint8_t* LevelData(int imageIndex, int mip);
    uint64_t LevelBytesLeft(int imageIndex, int mip) const;


    SharedTextureData* m_TexData = nullptr;
    TextureDimension m_TextureDimension = kTexDimNone;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    TextureFormat m_TextureFormat = -1;
    int32_t m_GPUWidth = 0;
    int32_t m_GPUHeight = 0;
    int32_t m_CreationFlags = 0;
    bool m_PowerOfTwo = true;
    bool m_Uploaded = false;
    bool m_UnscaledUploaded = false;
    bool m_IsReadable = true;
    bool m_NoReload = false;
    TextureID m_UnscaledTexID;
    StreamingInfo m_StreamData;
    AsyncUploadHandle m_AsyncUpload;
};

// Creates a Texture2D from code: registered, reset and awakened with mode.
Texture2D* NewTexture2D(int awakeMode, MemoryLabel label = kMemTexture);

// One 2D upload with the master texture limit applied: the first levels are
// skipped (never below 8 pixels), then levels larger than the device allows;
// a texture still too large goes up as one grey-blue pixel.
void UploadTexture2DWithLimit(GfxDevice& device, TextureID texture, const uint8_t* data, uint64_t dataSize, int width, int height,
                              TextureFormat format, int mipCount, uint32_t uploadFlags, int usageMode, int sRGB, int masterTextureLimit);

// The 1 x 1 ARGB32 pixel an oversized texture is replaced by.
extern const uint8_t kOversizedTexturePixel[4];
