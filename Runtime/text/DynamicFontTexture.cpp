// A dynamic font's glyph texture: requested characters are rendered and
// packed into square blocks of one Alpha8 texture, which doubles one side at
// a time when it is full and is then refilled with what is still needed.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Managed/ManagedInvocation.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/Managed/ScriptingClassCaches.h"
#include "Runtime/Managed/ScriptingStartup.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/player/loop/TimeManager.h"
#include "Runtime/player/settings/PlayerSettings.h"
#include "Runtime/text/Font.h"
#include "Runtime/text/FontAllocator.h"
#include "Runtime/text/RichText.h"
#include "Runtime/text/TextMesh.h"
#include "Runtime/text/TextMeshGenerator.h"
#include "Runtime/textures/Texture2D.h"
#include "Runtime/textures/TextureFormat.h"

namespace TextRendering
{
namespace
{
// Nesting of NotifyTextUsersOfRebuild: refreshing texts may rebuild a font again, and only the
// outermost call goes on to the rebuild notice.
int s_RebuildDepth = 0;
TextureRebuiltListener s_TextureRebuiltListener = nullptr;
// Text layouts running now, and the fonts whose rebuild notices wait for
// the outermost one to end.
int s_LayoutDepth = 0;
// Holds ids rather than pointers, because a font may be destroyed while its notice waits;
// InvokeTextureRebuilt enters each id once.
dynamic_array<InstanceID> s_PendingRebuilt(kMemFont);
// The text module's class cache: the script records its calls fill and
// NorvaEngine.Font.InvokeTextureRebuilt_Internal.
TextClassCache s_TextClasses;
// A reference to the cache's own field, so replacing the cache in ClearTextClassCache resets the
// method as well.
ScriptingMethodPtr& s_InvokeTextureRebuilt = s_TextClasses.invokeTextureRebuilt;

void FillTextClassCache()
{
    s_TextClasses.characterInfo = FindManagedClass(kEngineAssembly, "NorvaEngine", "CharacterInfo");
    s_TextClasses.textGenerator = FindManagedClass(kEngineAssembly, "NorvaEngine", "TextGenerator");
    s_TextClasses.uiCharInfo = FindManagedClass(kEngineAssembly, "NorvaEngine", "UICharInfo");
    s_TextClasses.uiLineInfo = FindManagedClass(kEngineAssembly, "NorvaEngine", "UILineInfo");
    s_TextClasses.uiVertex = FindManagedClass(kEngineAssembly, "NorvaEngine", "UIVertex");
    s_InvokeTextureRebuilt = RequireManagedMethod(kEngineAssembly, "NorvaEngine", "Font", "InvokeTextureRebuilt_Internal");
}

void ClearTextClassCache()
{
    s_TextClasses = TextClassCache();
}

Font* LiveFont(InstanceID id)
{
    // A lookup by id gives null for a font that is gone, where a kept pointer would dangle.
    Object* object = FindObjectByInstanceID(id);
    return object != nullptr && object->Is<Font>() ? static_cast<Font*>(object) : nullptr;
}

// The listener, then the script events; either may destroy the font.
void NotifyTextureRebuilt(InstanceID id)
{
    if (Font* font = LiveFont(id); font != nullptr && s_TextureRebuiltListener != nullptr)
        s_TextureRebuiltListener(*font);
    Font* font = LiveFont(id);
    if (font == nullptr || s_InvokeTextureRebuilt == nullptr || !IsScriptingInitialized())
        return;
    ScriptingObjectPtr wrapper = GetManagedWrapper(font);
    if (wrapper == nullptr)
        return;
    ManagedInvocation invocation(s_InvokeTextureRebuilt);
    invocation.AddObject(wrapper);
    invocation.contextInstanceID = id;
    invocation.Invoke();
}

uint32_t NextPowerOfTwo(uint32_t v)
{
    // Rounds up to a power of two: 0 and 1 give 1, 100 gives 128. The loop stops at the top bit,
    // because one more shift would make p zero and it would never end.
    uint32_t p = 1;
    while (p < v && p < 0x80000000u)
        p <<= 1;
    return p;
}

int UploadColorSpace(const Texture2D& texture)
{
    return GetActiveColorSpace() == 1 ? texture.GetStoredColorSpace() : 0;
}

Texture2D* FontTexture2D(const Font& font)
{
    Texture* texture = font.GetTexturePointer();
    if (texture == nullptr || !texture->IsDerivedFrom(TypeOf<Texture2D>()))
        return nullptr;
    return static_cast<Texture2D*>(texture);
}

uint32_t TextureLimit()
{
    // Without a device, or with a device that reports no usable size, the constant alone is the
    // limit.
    int32_t caps = IsGfxDeviceCreated() ? GetGraphicsCaps().maxTextureSize : int32_t(kLargestFontTexture);
    if (caps <= 0)
        caps = int32_t(kLargestFontTexture);
    return std::min<uint32_t>(uint32_t(caps), kLargestFontTexture);
}
} // namespace

bool FontImpl::IsPackingSpaceFree(int32_t x, int32_t y, int32_t width, int32_t height) const
{
    // The sums are made in 64 bits, so large coordinates cannot wrap around and seem to fit. The
    // refusal of negative positions also ends the sliding loops in AddCharacterToTexture.
    if (x < 0 || y < 0 || width < 0 || height < 0 || int64_t(x) + width > int64_t(blockSize) || int64_t(y) + height > int64_t(blockSize))
        return false;
    // Rectangles that only touch do not overlap: next to a cell at x 0 with width 10, another may
    // start at x 10, since 10 < 10 is false.
    for (const PackRect& r : packedRects)
        if (x < r.x + r.width && y < r.y + r.height && r.x < x + width && r.y < y + height)
            return false;
    return true;
}

void FontImpl::StartPackingBlock()
{
    // Clearing the anchors invalidates the cursor, so it is set again last. Only the bookkeeping
    // restarts; cells in earlier blocks keep their pixels and records.
    packAnchors.clear();
    packAnchors.insert(PackAnchor{0, 0});
    packedRects.clear();
    packCursor = packAnchors.begin();
}

void FontImpl::GrowTexture(int pixelSize)
{
    // Doubles the shorter side, and the height when both are equal: 256 x 256 becomes 256 x 512,
    // then 512 x 512. Only the wanted size changes here; ResetCachedTexture makes the texture
    // follow.
    if (textureWidth < textureHeight)
        textureWidth *= 2;
    else
        textureHeight *= 2;
    // Room for about four glyphs along a block's side: pixel size 20 asks for 80, rounded up to
    // 128. A block does not shrink for this, except to stay within the texture's width.
    const uint32_t wanted = NextPowerOfTwo(uint32_t(std::clamp(pixelSize, 0, kLargestFontSize * 4)) * 4u);
    blockSize = std::min(textureWidth, std::max(blockSize, wanted));
}

bool FontImpl::ResetCachedTexture()
{
    // A font that is not dynamic has nothing to reset and reports success. For a dynamic one, true
    // means an empty texture of the wanted size is ready for placements.
    if (!IsDynamic())
        return true;
    const uint32_t limit = TextureLimit();
    if (textureWidth > limit || textureHeight > limit)
    {
        ErrorString(Format("Failed to update dynamic font (%s) texture; all the needed characters do not fit onto a single texture (max size %i). Try using less text or a smaller font size.",
                           m_Owner.GetName(), int(limit)));
        textureWidth = textureHeight = limit;
        // The texture keeps its old pixel size until a reset succeeds:
        // nothing is placed into it meanwhile, unless it already has the
        // limit's size, when its packing still matches it.
        placementsAllowed = placementsAllowed && realTextureWidth == limit && realTextureHeight == limit;
        return false;
    }
    // Past this point the old glyphs are given up: a failure further down leaves the font without
    // records and with placements refused until a later reset succeeds.
    m_CharacterRects.clear();
    characterSet.clear();
    placementsAllowed = false;
    Texture2D* texture = FontTexture2D(m_Owner);
    if (texture == nullptr)
        return false;
    texture->SetNoReload(true);
    const GfxRendererType renderer = IsGfxDeviceCreated() ? GetGfxDevice().GetRenderer() : kGfxRendererNull;
    // On the listed device types the texture is created anew each time. Elsewhere it is reused
    // when size, format and upload state already match, and just cleared below.
    const bool recreate = renderer == kGfxRendererMetal || renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x ||
                          renderer == kGfxRendererOpenGLCore || uint32_t(texture->GetDataWidth()) != textureWidth ||
                          uint32_t(texture->GetDataHeight()) != textureHeight || !texture->IsUploaded() ||
                          texture->GetTextureFormat() != kTexFormatAlpha8;
    if (recreate)
    {
        if (!texture->InitTexture(int(textureWidth), int(textureHeight), kTexFormatAlpha8, 0, 1, 1, nullptr))
            return false;
        // The pixels live on the device only; the CPU copy starts zeroed.
        ImageRef pixels;
        if (texture->GetImageReference(pixels, 0, 0))
            std::memset(pixels.GetImageData(), 0, size_t(textureWidth) * textureHeight);
        if (IsGfxDeviceCreated())
            texture->Apply(false, false);
    }
    if (IsGfxDeviceCreated())
    {
        // Glyph uploads write only the glyph itself, not the padding and spacing around it, so
        // those gaps show whatever is left here; zeros keep remains of earlier glyphs out of them.
        std::vector<uint8_t, FontAllocator<uint8_t>> zeros(size_t(textureWidth) * textureHeight, 0);
        GetGfxDevice().UploadTextureSubData2D(texture->GetTextureID(), zeros.data(), zeros.size(), 0, 0, 0, int(textureWidth), int(textureHeight),
                                              kTexFormatAlpha8, UploadColorSpace(*texture));
    }
    realTextureWidth = uint32_t(texture->GetDataWidth());
    realTextureHeight = uint32_t(texture->GetDataHeight());
    // Packing and UVs are computed from the wanted size while uploads go into the real texture, so
    // nothing may be placed unless the two agree.
    placementsAllowed = realTextureWidth == textureWidth && realTextureHeight == textureHeight;
    StartPackingBlock();
    blockIndex = 0;
    // A font size of 16 asks for blocks of 16 * 8 = 128.
    const uint32_t wanted = NextPowerOfTwo(uint32_t(std::clamp(m_Owner.GetFontSize(), 0, kLargestFontSize)) * 8u);
    blockSize = std::min(textureWidth, std::max(blockSize, wanted));
    return placementsAllowed;
}

bool FontImpl::AddCharacterToTexture(uint32_t character, int size, int style, float scale)
{
    // False tells the caller there is no room, or that placements are refused, and makes it try a
    // reset. A glyph that cannot be rendered is no failure: it gets an empty cell and a record, so
    // it is not requested again and again.
    if (!placementsAllowed)
        return false;
    RenderedGlyph glyph;
    if (!RenderGlyph(character, size, style | int(m_DefaultStyle), scale, glyph))
        glyph = RenderedGlyph();
    int w = std::max(glyph.width, 0), h = std::max(glyph.rows, 0);
    // Glyphs larger than a block could never be placed; they are kept as empty cells.
    if (w > int(kLargestFontTexture) || h > int(kLargestFontTexture))
    {
        glyph.pixels = nullptr;
        w = h = 0;
    }
    Rectf vert = glyph.vert;
    bool flipped = false;
    std::vector<uint8_t, FontAllocator<uint8_t>> buffer;
    const uint8_t* pixels = glyph.pixels;
    int pitch = glyph.pitch;
    if (pixels != nullptr && w > h)
    {
        // Wide glyphs are stored on their side, so that cells are never wider than tall before
        // spacing. Column i becomes row w - 1 - i and row k becomes column h - 1 - k: in a 3 x 2
        // glyph the first pixel goes to index 2 * 2 + 1 = 5 and the last to 0.
        buffer.resize(size_t(w) * h);
        for (int k = 0; k < h; ++k)
            for (int i = 0; i < w; ++i)
                buffer[size_t(w - 1 - i) * h + size_t(h - 1 - k)] = pixels[size_t(k) * size_t(pitch) + i];
        std::swap(w, h);
        pitch = w;
        flipped = true;
        pixels = buffer.data();
    }
    else if (pixels != nullptr && pitch > w)
    {
        // Drops the unused bytes at the end of each row, so the upload receives exactly w bytes
        // per row.
        buffer.resize(size_t(w) * h);
        for (int k = 0; k < h; ++k)
            std::memcpy(buffer.data() + size_t(k) * w, pixels + size_t(k) * size_t(pitch), size_t(w));
        pitch = w;
        pixels = buffer.data();
    }
    else if (pixels == nullptr && w > h)
    {
        // A glyph with a size but no pixels is turned as well, so its cell and record follow the
        // same rule.
        std::swap(w, h);
        flipped = true;
    }
    // Padding is counted in texture pixels and the quad in unscaled units, hence the division. The
    // height runs down from y, so raising y and lowering the height widens the quad on both sides:
    // padding 1 at scale 2 takes a height of -12 to -13.
    const float p = float(m_CharacterPadding) / scale;
    vert.x -= p;
    vert.y += p;
    vert.width += 2 * p;
    vert.height -= 2 * p;
    // Padding surrounds the glyph while spacing is added once, on the far side: a glyph 10 wide
    // with padding 1 and spacing 1 takes a cell of 13.
    const int32_t cw = w + m_CharacterSpacing + 2 * m_CharacterPadding;
    const int32_t ch = h + m_CharacterSpacing + 2 * m_CharacterPadding;

    // A cell larger than a block fits into none of them: the texture counts
    // as full at once rather than after trying every block.
    if (int64_t(cw) > int64_t(blockSize) || int64_t(ch) > int64_t(blockSize))
        return false;
    int32_t x = 0, y = 0;
    for (;;)
    {
        // The search runs from the cursor to the end, then once more from the first anchor. Only a
        // pass that began at the first anchor has tried them all and may give the block up.
        const bool fromFirst = packCursor == packAnchors.begin();
        auto found = packAnchors.end();
        for (auto it = packCursor; it != packAnchors.end(); ++it)
            if (IsPackingSpaceFree(it->x, it->y, cw, ch))
            {
                found = it;
                break;
            }
        if (found != packAnchors.end())
        {
            x = found->x;
            y = found->y;
            // The erased anchor's successor becomes the cursor. It is kept across the insertions
            // below, so the container must leave iterators valid when it inserts.
            packCursor = packAnchors.erase(found);
            break;
        }
        if (!fromFirst)
        {
            packCursor = packAnchors.begin();
            continue;
        }
        // A 512 x 1024 texture with blocks of 256 has 4 * 2 = 8; at index 7 there is no next block
        // and the texture is full. A block once left is not searched again before a reset,
        // whatever gaps it has.
        const uint64_t blocks = uint64_t(textureHeight / blockSize) * uint64_t(textureWidth / blockSize);
        if (uint64_t(blockIndex) + 1 >= blocks)
            return false;
        ++blockIndex;
        StartPackingBlock();
    }
    // Anchors are only candidate corners, so the cell slides left and then up until it meets a
    // neighbour or the block's edge, closing gaps.
    while (IsPackingSpaceFree(x - 1, y, cw, ch))
        --x;
    while (IsPackingSpaceFree(x, y - 1, cw, ch))
        --y;
    packedRects.push_back(PackRect{x, y, cw, ch});
    // The cursor stays on the anchor that followed the taken one.
    if (int64_t(x) + cw < int64_t(blockSize))
        packAnchors.insert(PackAnchor{x + cw, y});
    if (int64_t(y) + ch < int64_t(blockSize))
        packAnchors.insert(PackAnchor{x, y + ch});

    // Turns the block number into texel coordinates: block 3 of size 256 in a texture 512 wide
    // gives m = 768, so column 768 % 512 = 256 and row 256 * (768 / 512) = 256. This needs a width
    // that is a multiple of the block size.
    const uint64_t m = uint64_t(blockSize) * blockIndex;
    const uint32_t tx = uint32_t(x + int64_t(m % textureWidth));
    const uint32_t ty = uint32_t(y + int64_t(blockSize) * int64_t(m / textureWidth));
    const uint32_t px = tx + uint32_t(m_CharacterPadding), py = ty + uint32_t(m_CharacterPadding);
    Texture2D* texture = FontTexture2D(m_Owner);
    // When there is nothing to upload, or no device, the cell is still recorded below, so the text
    // can be laid out.
    if (pixels != nullptr && texture != nullptr && IsGfxDeviceCreated() && uint64_t(px) + w <= realTextureWidth && uint64_t(py) + h <= realTextureHeight)
        GetGfxDevice().UploadTextureSubData2D(texture->GetTextureID(), pixels, size_t(pitch) * h, 0, int(px), int(py), w, h, kTexFormatAlpha8,
                                              UploadColorSpace(*texture));
    const float padding2 = 2.0f * float(m_CharacterPadding);
    // Starts at the cell's far edge and runs back with a negative height, covering glyph and
    // padding but not spacing. For ty 0, h 12 and padding 1 in a texture 256 high, y is 14/256 and
    // the height -14/256.
    const Rectf uv(float(tx) / float(textureWidth), (float(h) + float(ty) + padding2) / float(textureHeight), (float(w) + padding2) / float(textureWidth),
                   -((float(h) + padding2) / float(textureHeight)));
    // Recorded under the requested style, without the default style that was mixed in for
    // rendering, so a lookup with the same request finds it.
    AddCharacterRecord(uv, vert, character, flipped, size, style, glyph.advance, scale);
    return true;
}

bool FontImpl::CacheFontForText(const uint16_t* text, int length, int size, int style, const std::vector<FormatChange>* changes, float scale)
{
    // Collects the distinct characters the text needs, then marks or places each one; when one
    // does not fit, the texture is grown, emptied and filled from the start. False means some
    // character has no place. The format changes must be sorted by start, as they are consumed in
    // a single pass.
    if (!IsDynamic())
        return true;
    if (m_Owner.GetTexturePointer() == nullptr && !ResetCachedTexture())
        return false;
    if (FontTexture2D(m_Owner) == nullptr)
        return false;
    const int fontSize = std::clamp(m_Owner.GetFontSize(), 0, kLargestFontSize);
    // Scratch memory: every text laid out asks for its characters.
    std::set<CharacterKey, CharacterKeyCompare, SparseHashAllocator<CharacterKey, kMemTempAlloc>> requests;
    TextScratchVector<FormatEntry> stack{FormatEntry{style, ColorRGBA32(255, 255, 255, 255), size, 0}};
    int maxSize = 0;
    double sizeSum = 0;
    auto request = [&](const CharacterKey& key) {
        // The set drops repeats, so a character used many times adds to the size estimate once.
        if (requests.insert(key).second)
        {
            maxSize = std::max(maxSize, key.size);
            sizeSum += double(key.size) * key.size;
        }
    };
    size_t next = 0;
    for (int f = 0; f < length;)
    {
        // Markup is stepped over rather than requested: with a change at 0 of length 3, the first
        // character asked for is at index 3, already in the new format. Adjacent changes are taken
        // together, and the text may end within them, hence the second length test.
        while (changes != nullptr && next < changes->size() && (*changes)[next].start <= f)
        {
            ApplyFormatChange(stack, (*changes)[next]);
            f += (*changes)[next].length;
            ++next;
        }
        if (f >= length)
            break;
        const FormatEntry& top = stack.back();
        // A size of zero or less stands for the font's own size.
        const int s = std::min(top.size > 0 ? top.size : fontSize, kLargestFontSize);
        request(CharacterKey{uint32_t(ConvertCharacter(text[f])), std::max(s, 0), top.style, scale});
        ++f;
    }
    bool grown = false;
    bool complete = true;
    const int32_t frame = GetTextFrameCount();
    for (auto it = requests.begin(); it != requests.end();)
    {
        const uint32_t code = uint32_t(int64_t(it->index) + m_AsciiStartOffset) & 0xFFFFu;
        // The order of the tests matters: control codes below 32 need no glyph, a character
        // already present is only marked as used, and just the remaining ones are placed.
        if (code < 32 || MarkCharacterUsed(code, it->size, it->style, nullptr, it->scale) || AddCharacterToTexture(code, it->size, it->style, it->scale))
        {
            ++it;
            continue;
        }
        // This font already failed at the size limit in this frame: a
        // further reset would only drop what that attempt placed, and the
        // rebuild notice would send its texts back here.
        if (limitFailureFrame == frame)
        {
            complete = false;
            ++it;
            continue;
        }
        // GrowTexture may raise the block size, and packing that survives a failed reset still
        // depends on the old one.
        const uint32_t packedBlockSize = blockSize;
        if (!grown)
        {
            // The first failure estimates the needed area from how densely the present records
            // fill the texture. Squared sizes adding up to 32768 on 256 x 256 give density 0.5;
            // requests adding up to 40000 then need 40000 / 0.5 * 1.1 = 88000 texels, so the
            // texture grows to 256 x 512. Without records the density is taken as 2.
            double total = 0;
            for (const CharacterInfo& record : characterSet)
            {
                total += double(record.size) * record.size;
                // The reset drops all records, so what other texts used in this frame is requested
                // again along with this text's characters.
                if (record.lastUsedFrame == frame)
                    request(CharacterKey{record.index, record.size, record.style, record.scale});
            }
            const double area = double(textureWidth) * textureHeight;
            const double density = total > 0 ? total / area : 2.0;
            const double needed = std::floor(sizeSum / density * 1.1 + 0.5);
            // The estimate comes from the records present, which after a
            // first short text say little: it may ask for more than any
            // texture holds. Growth by the estimate stops at the limit, and
            // the failures after that decide whether more is needed.
            const uint32_t limit = TextureLimit();
            // May not grow at all: if the estimate fits, the reset alone makes room by dropping
            // characters unused in this frame. Later failures double one side each and leave it to
            // ResetCachedTexture to refuse a size beyond the limit.
            while (needed > double(textureWidth) * textureHeight && (textureWidth < textureHeight ? textureWidth : textureHeight) * 2ull <= limit)
                GrowTexture(int(std::floor(maxSize * scale + 0.5f)));
        }
        else
            GrowTexture(int(std::floor(maxSize * scale + 0.5f)));
        if (!ResetCachedTexture())
        {
            // The texture and its packing stay as they were.
            blockSize = packedBlockSize;
            limitFailureFrame = frame;
            complete = false;
            // A reset of this call dropped every record: the font's other
            // texts lay themselves out again, with what is placed now.
            if (grown)
                NotifyTextUsersOfRebuild();
            return false;
        }
        grown = true;
        // The reset removed what this loop had placed, so it begins again with the first request.
        // It ends because each further round doubles a side until everything fits or the limit is
        // reached.
        it = requests.begin();
    }
    // Texts laid out earlier hold coordinates into the old packing and must fetch new ones.
    if (grown)
        NotifyTextUsersOfRebuild();
    return complete;
}

void FontImpl::NotifyTextUsersOfRebuild()
{
    ++s_RebuildDepth;
    // May come back to this function through another rebuild, which is why the depth is raised
    // around it.
    RefreshTextUsers();
    --s_RebuildDepth;
    if (s_RebuildDepth == 0)
        InvokeTextureRebuilt();
}

void SetTextureRebuiltListener(TextureRebuiltListener listener)
{
    s_TextureRebuiltListener = listener;
}

void FontImpl::InvokeTextureRebuilt()
{
    // A handler may destroy the font, or any font: while a layout still
    // reads a font's records the notice waits for the outermost layout.
    const InstanceID id = m_Owner.GetInstanceID();
    if (s_LayoutDepth > 0)
    {
        if (std::find(s_PendingRebuilt.begin(), s_PendingRebuilt.end(), id) == s_PendingRebuilt.end())
            s_PendingRebuilt.push_back(id);
        return;
    }
    NotifyTextureRebuilt(id);
}

TextLayoutScope::TextLayoutScope()
{
    // Code that reads a font's records after caching its text holds one of these, so that no
    // handler can destroy the font in between.
    ++s_LayoutDepth;
}

TextLayoutScope::~TextLayoutScope()
{
    if (--s_LayoutDepth > 0)
        return;
    // Handlers may lay text out again (and rebuild again): each round takes
    // what is waiting now.
    while (s_LayoutDepth == 0 && !s_PendingRebuilt.empty())
    {
        // Works on a copy, since a handler may add to the pending list while the loop runs; those
        // entries are taken in the next round.
        dynamic_array<InstanceID> waiting(kMemTempAlloc);
        waiting.assign(s_PendingRebuilt.begin(), s_PendingRebuilt.end());
        s_PendingRebuilt.clear();
        for (InstanceID id : waiting)
            NotifyTextureRebuilt(id);
    }
}

void RegisterTextClassCache()
{
    // Later calls do nothing, so the callbacks are registered once however often this runs.
    static bool s_Registered = false;
    if (!s_Registered)
        RegisterScriptingClassCache(&FillTextClassCache, &ClearTextClassCache);
    s_Registered = true;
}

const TextClassCache& GetTextClassCache()
{
    return s_TextClasses;
}

void DropPendingTextureRebuilt()
{
    // The waiting notices are discarded without being sent, and the list's memory goes with them.
    s_PendingRebuilt.clear_and_free();
}

int32_t FontImpl::GetCharacterIndexAtWidth(const uint16_t* text, int length, int size, int style, float width)
{
    // Held to the end of the function: the loop reads the records that caching may just have
    // rebuilt.
    TextLayoutScope layout;
    CacheFontForText(text, length, size, style, nullptr, 1.0f);
    float sum = 0;
    for (int i = 0; i < length; ++i)
    {
        const float advance = GetCharacterAdvance(text[i], size, style, nullptr, 1.0f);
        // An advance of zero ends the search with -1, which also covers a character that has no
        // width of its own.
        if (advance == 0)
            return -1;
        sum += advance;
        // Gives the first character that no longer fits: with advances of 5 and a width of 12 the
        // sums are 5, 10 and 15, so the result is 2. A sum equal to the width still fits, and a
        // text that fits entirely gives its length.
        if (sum > width)
            return i;
    }
    return length;
}

void RefreshTextUsers()
{
    // Pending generator work is flushed before the text meshes are collected and applied again.
    TextMeshGenerator::Flush();
    dynamic_array<Object*> meshes(kMemTempAlloc);
    FindObjectsOfType(TypeOf<TextRenderingPrivate::TextMesh>(), meshes);
    for (Object* object : meshes)
        static_cast<TextRenderingPrivate::TextMesh*>(object)->ApplyToMesh();
}

void ResetAllDynamicFonts()
{
    dynamic_array<Object*> fonts(kMemTempAlloc);
    FindObjectsOfType(TypeOf<Font>(), fonts);
    // Resets every font first and refreshes the texts once afterwards, rather than once per font.
    // Fonts that are not dynamic return at once.
    for (Object* object : fonts)
        static_cast<Font*>(object)->GetImpl().ResetCachedTexture();
    RefreshTextUsers();
}
} // namespace TextRendering
