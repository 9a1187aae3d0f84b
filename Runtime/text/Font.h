#pragma once
// Font: the engine object text is drawn with. A bitmap font carries a fixed
// set of character images on a texture; a dynamic font (convert case -2)
// carries the bytes of a TrueType or OpenType file whose glyphs FreeType
// renders on demand into a texture that grows as text needs it.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Runtime/core/math/Rect.h"
#include "Runtime/core/object/NamedObject.h"
#include "Runtime/core/object/PPtr.h"
#include "Runtime/core/scripting/ScriptingTypes.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/serialize/transfer/SerializeTraits.h"
#include "Runtime/text/FontAllocator.h"

class Material;
class Texture;
class Texture2D;
struct FT_FaceRec_;

namespace TextRendering
{
class Font;
struct FormatChange;

enum FontStyleBits : int32_t
{
    kStyleNormal = 0,
    kStyleBold = 1,
    kStyleItalic = 2,
};

// Codes of the convert-case field.
constexpr int32_t kDynamicFont = -2;
constexpr int32_t kUpperCase = 1;
constexpr int32_t kLowerCase = 2;

// Sizes above this are looked up and rendered as this.
constexpr int32_t kLargestFontSize = 500;
// The side a dynamic font's texture never grows past.
constexpr uint32_t kLargestFontTexture = 4096;

// One character image: where it is on the texture and where it is drawn
// relative to the pen on the baseline (y up, height negative).
struct CharacterInfo
{
    uint32_t index = 0xFFFFFFFFu;
    Rectf uv = Rectf(0, 0, 0, 0);
    Rectf vert = Rectf(0, 0, 0, 0);
    float advance = 0;
    int32_t size = 0;
    int32_t style = 0;
    float scale = 1.0f;
    int32_t lastUsedFrame = 0;
    bool flipped = false;

    static const char* GetTypeString() { return "CharacterInfo"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The lookup key of a character record.
struct CharacterKey
{
    uint32_t index;
    int32_t size;
    int32_t style;
    float scale;
};
// Index ascending, then size ascending, style descending, scale ascending.
bool CharacterKeyLess(const CharacterKey& a, const CharacterKey& b);
struct CharacterKeyCompare
{
    bool operator()(const CharacterKey& a, const CharacterKey& b) const { return CharacterKeyLess(a, b); }
};

struct KerningKey
{
    uint16_t first = 0;
    uint16_t second = 0;
    bool operator<(const KerningKey& other) const { return first != other.first ? first < other.first : second < other.second; }

    static const char* GetTypeString() { return "pair"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};
typedef std::map<KerningKey, float, std::less<KerningKey>, FontAllocator<std::pair<const KerningKey, float>>> KerningMap;

// Family names and fallback references, their strings included, live under
// the label Font like the rest of a font.
typedef std::basic_string<char, std::char_traits<char>, FontAllocator<char>> FontString;
typedef std::vector<FontString, FontAllocator<FontString>> FontNameList;
typedef std::vector<PPtr<Font>, FontAllocator<PPtr<Font>>> FontReferenceList;

// A FreeType face by family name and style bits.
struct FontFaceKey
{
    std::string name;
    int32_t style = 0;
    bool operator<(const FontFaceKey& other) const { return name != other.name ? name < other.name : style < other.style; }
};
typedef std::map<FontFaceKey, FT_FaceRec_*, std::less<FontFaceKey>, FontAllocator<std::pair<const FontFaceKey, FT_FaceRec_*>>> FontFaceMap;

struct PackRect
{
    int32_t x, y, width, height;
};
struct PackAnchor
{
    int32_t x, y;
    bool operator<(const PackAnchor& other) const
    {
        const int64_t a = int64_t(x) + y, b = int64_t(other.x) + other.y;
        return a != b ? a < b : x < other.x;
    }
};

// What one glyph rendering gives.
struct RenderedGlyph
{
    const uint8_t* pixels = nullptr;
    int width = 0;
    int rows = 0;
    int pitch = 0;
    Rectf vert = Rectf(0, 0, 0, 0);
    float advance = 0;
};

// Stands in for FreeType where tests need glyphs of known sizes: true with
// the glyph filled in, false for no glyph.
typedef bool (*GlyphSource)(uint32_t character, int size, int style, float scale, RenderedGlyph& out);
void SetGlyphSourceForTests(GlyphSource source);

class FontImpl
{
public:
    explicit FontImpl(Font& owner);
    ~FontImpl();
    FontImpl(const FontImpl&) = delete;
    FontImpl& operator=(const FontImpl&) = delete;

    Font& GetOwner() const { return m_Owner; }
    bool IsDynamic() const { return m_ConvertCase == kDynamicFont; }

    void AwakeAfterLoad(int mode);
    void BuildCharacterSet();
    // Stored values a file may hold out of range, brought back into it.
    void SanitizeStoredValues();

    // ---- faces and glyphs ----
    void LoadFontFromMemory();
    bool ComputeFontMetrics(const FontNameList& names, int pixelSize, float& ascent, float& lineSpacing);
    FT_FaceRec_* GetFace(const FontFaceKey& key);
    FT_FaceRec_* GetFaceForCharacter(const FontFaceKey& key, uint32_t character);
    FT_FaceRec_* FindFaceForCharacter(int style, uint32_t character);
    // False for no glyph; the pixels live until the next rendering.
    bool RenderGlyph(uint32_t character, int size, int style, float scale, RenderedGlyph& out);

    // ---- character lookup ----
    int32_t ConvertCharacter(uint32_t character) const;
    void NormalizeSizeAndStyle(int& size, int& style, uint32_t* flags) const;
    bool GetCharacterInfo(uint32_t character, int size, int style, float scale, Rectf& vert, Rectf& uv, bool& flipped, uint32_t* flags = nullptr);
    float GetCharacterAdvance(uint32_t character, int size, int style, uint32_t* flags = nullptr, float scale = 1.0f);
    bool MarkCharacterUsed(uint32_t character, int size, int style, uint32_t* flags = nullptr, float scale = 1.0f);
    bool HasCharacter(uint32_t character);

    // ---- dynamic texture ----
    bool CacheFontForText(const uint16_t* text, int length, int size, int style, const std::vector<FormatChange>* changes, float scale);
    bool AddCharacterToTexture(uint32_t character, int size, int style, float scale);
    bool IsPackingSpaceFree(int32_t x, int32_t y, int32_t width, int32_t height) const;
    void StartPackingBlock();
    void GrowTexture(int pixelSize);
    void AddCharacterRecord(const Rectf& uv, const Rectf& vert, uint32_t character, bool flipped, int size, int style, float advance, float scale);
    bool ResetCachedTexture();
    void InvokeTextureRebuilt();
    // After a rebuild: every text user lays out again, then scripts hear of it.
    void NotifyTextUsersOfRebuild();
    int32_t GetCharacterIndexAtWidth(const uint16_t* text, int length, int size, int style, float width);

    // ---- stored and run-time state ----
    KerningMap m_KerningValues;
    float m_Tracking = 1.0f;
    int32_t m_CharacterSpacing = 0;
    int32_t m_CharacterPadding = 1;
    int32_t m_AsciiStartOffset = 0;
    int32_t m_ConvertCase = 0;
    float m_PixelScale = 0.1f;
    dynamic_array<CharacterInfo> m_CharacterRects;
    std::vector<CharacterInfo, FontAllocator<CharacterInfo>> characterSet;  // sorted by key
    dynamic_array<char> m_FontData;
    FontNameList m_FontNames;
    FontReferenceList m_FallbackFonts;

    std::vector<PackRect, FontAllocator<PackRect>> packedRects;
    std::set<PackAnchor, std::less<PackAnchor>, FontAllocator<PackAnchor>> packAnchors;
    std::set<PackAnchor, std::less<PackAnchor>, FontAllocator<PackAnchor>>::iterator packCursor;
    uint32_t textureWidth = 256;
    uint32_t textureHeight = 256;
    uint32_t blockSize = 1;
    uint32_t blockIndex = 0;
    // The pixel size the texture really has: after the size limit the
    // recorded size may run ahead of it, and nothing is placed until a reset
    // succeeds again.
    uint32_t realTextureWidth = 0;
    uint32_t realTextureHeight = 0;
    bool placementsAllowed = false;
    // The frame in which the font last needed more than the size limit:
    // no reset follows in that frame, so texts failing there cannot take
    // turns emptying the texture.
    int32_t limitFailureFrame = -1;

    uint32_t m_DefaultStyle = 0;
    float m_Ascent = 0;
    float m_Descent = 0;
    int32_t m_FontRenderingMode = 0;
    FontFaceMap* faces;

private:
    const CharacterInfo* FindCharacter(const CharacterKey& key) const;
    CharacterInfo* FindCharacter(const CharacterKey& key);
    bool InsertCharacter(const CharacterInfo& record);
    CharacterKey LookupKey(uint32_t character, int size, int style, float scale, uint32_t* flags) const;

    Font& m_Owner;
};

class Font : public NamedObject
{
    NORVA_DECLARE_OBJECT(Font, NamedObject)
    NORVA_DECLARE_TRANSFER(Font)
public:
    Font(MemoryLabel label, ObjectCreationMode mode);
    ~Font() override;

    void AwakeAfterLoad(int mode) override;
    void Reset() override;
    void CleanupBeforeDestroy() override;

    static void InitializeClass();
    static void CleanupClass();

    FontImpl& GetImpl() { return *m_Impl; }
    const FontImpl& GetImpl() const { return *m_Impl; }

    // The texture's instance ID, else the default material's "_MainTex", else 0.
    InstanceID GetTexture() const;
    Texture* GetTexturePointer() const;

    float GetLineSpacing() const { return m_LineSpacing; }
    void SetLineSpacing(float spacing) { m_LineSpacing = spacing; }
    int32_t GetFontSize() const { return m_FontSize; }
    void SetFontSize(int32_t size) { m_FontSize = size; }
    PPtr<Material> GetMaterial() const { return m_DefaultMaterial; }
    void SetMaterial(PPtr<Material> material) { m_DefaultMaterial = material; }
    PPtr<Texture> GetTextureReference() const { return m_Texture; }
    void SetTexture(PPtr<Texture> texture) { m_Texture = texture; }
    bool IsDynamic() const { return m_Impl->IsDynamic(); }

private:
    float m_LineSpacing;
    int32_t m_FontSize;
    PPtr<Material> m_DefaultMaterial;
    PPtr<Texture> m_Texture;
    FontImpl* m_Impl;
};

// The fallback family names, filled on first use.
const FontNameList& GetFontFallbackFamilies();

// Told when a dynamic font's texture was rebuilt, before the font's script
// events are raised (tests, tools); null: nobody listens.
typedef void (*TextureRebuiltListener)(Font& font);
void SetTextureRebuiltListener(TextureRebuiltListener listener);

// Held by everything that lays text out over a font's records: while one
// is held, texture-rebuilt notices wait, and they are given (to the listener
// and to scripts) once the outermost is let go, so a handler that destroys
// a font finds no layout still reading it.
class TextLayoutScope
{
public:
    TextLayoutScope();
    ~TextLayoutScope();
    TextLayoutScope(const TextLayoutScope&) = delete;
    TextLayoutScope& operator=(const TextLayoutScope&) = delete;
};
// The text module's lookups on the script side, made when scripting starts
// and cleared when it stops: the records its calls fill and the font's
// rebuild method (null while scripting is down or when missing).
struct TextClassCache
{
    ScriptingClassPtr characterInfo = nullptr;
    ScriptingClassPtr textGenerator = nullptr;
    ScriptingClassPtr uiCharInfo = nullptr;
    ScriptingClassPtr uiLineInfo = nullptr;
    ScriptingClassPtr uiVertex = nullptr;
    ScriptingMethodPtr invokeTextureRebuilt = nullptr;
};
const TextClassCache& GetTextClassCache();
// Registers the cache with scripting, once.
void RegisterTextClassCache();
// Notices still waiting are dropped (class clean-up).
void DropPendingTextureRebuilt();

// The built-in default font ("Arial.ttf"), or null.
Font* GetBuiltinFont();

// The frame count records are stamped with: the time manager's, or the
// source tests install (null restores it).
int32_t GetTextFrameCount();
typedef int32_t (*TextFrameSource)();
void SetTextFrameSourceForTests(TextFrameSource source);

// Every loaded dynamic font's texture is made again, then text users rebuild.
void ResetAllDynamicFonts();
// Cached layouts are dropped and every 3D text rebuilds.
void RefreshTextUsers();
} // namespace TextRendering

// The stored forms of the font's own string and array types.
template<>
struct SerializeTraits<TextRendering::FontString> : StringSerializeTraits<TextRendering::FontString>
{
};

template<class T>
struct SerializeTraits<std::vector<T, TextRendering::FontAllocator<T>>>
{
    typedef T value_type;
    static constexpr TransferShape kShape = TransferShape::kArray;
    static const char* GetTypeString() { return "vector"; }
    static size_t Size(const std::vector<T, TextRendering::FontAllocator<T>>& a) { return a.size(); }
    static bool Resize(std::vector<T, TextRendering::FontAllocator<T>>& a, size_t count, MemoryLabel)
    {
        a.resize(count);
        return true;
    }
    static T* Data(std::vector<T, TextRendering::FontAllocator<T>>& a) { return a.data(); }
};
