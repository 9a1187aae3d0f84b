// Font faces over FreeType, glyph rendering, character lookup, fallback
// families and the system font lookup through fontconfig.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <unistd.h>

#include "Runtime/core/memory/BaseAllocator.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/text/Font.h"
#include "Runtime/text/FontFallback.h"
#include "Runtime/text/FreeTypeLibrary.h"
#include "Tests/Runtime/text/TextTestUtility.h"
#include "Tests/common/LogCapture.h"

using namespace TextRendering;

namespace
{
// One request as the font finder received it. The order of arrival is what the style-word test
// checks.
struct Query
{
    std::string name;
    bool bold, italic;
};
// Shared by the whole process and only ever appended to by RecordQuery, so a test clears it before
// installing that finder.
std::vector<Query> s_Queries;

// Answers with an empty SystemFontInfo, which the lookup takes as not found. It therefore goes on
// to its next name, and the whole chain of attempts gets recorded.
SystemFontInfo RecordQuery(const std::string& name, bool bold, bool italic)
{
    s_Queries.push_back({name, bold, italic});
    return SystemFontInfo();
}

// The system font cache starts empty, as in a new process.
struct FreshSystemFonts
{
    // Cleanup comes before initialization so that nothing an earlier test looked up can answer in
    // place of a new query.
    FreshSystemFonts()
    {
        CleanupSystemFonts();
        InitializeSystemFonts();
    }
    // Takes the test's finder off before the cache is made anew. This also covers a test that
    // leaves early through a failed ASSERT.
    ~FreshSystemFonts()
    {
        SetSystemFontFinder(nullptr);
        CleanupSystemFonts();
        InitializeSystemFonts();
    }
};

int WidthOf(FontImpl& impl, uint32_t c, int style)
{
    RenderedGlyph glyph;
    EXPECT_TRUE(impl.RenderGlyph(c, 32, style, 1.0f, glyph));
    return glyph.width;
}
} // namespace

TEST(FontFaces, MemoryFaceNamesTheFontAndGivesItsMetrics)
{
    TestFont test(16, false);
    test.impl().m_FontNames = {"Arial"};
    // The faces already open are dropped and the ascent is zeroed, so the checks below see what
    // LoadFontFromMemory itself writes.
    ReleaseFontFaces(test.impl());
    test.impl().m_Ascent = 0;
    test.impl().LoadFontFromMemory();
    // The family name read from the data goes in front of "Arial" instead of replacing it, which
    // makes two names.
    ASSERT_EQ(2u, test.impl().m_FontNames.size());
    EXPECT_EQ("DejaVu Sans", test.impl().m_FontNames[0]);
    EXPECT_GT(test.impl().m_Ascent, 10);
    EXPECT_LT(test.impl().m_Ascent, 20);
    EXPECT_GT(test.font->GetLineSpacing(), test.impl().m_Ascent);
}

TEST(FontFaces, DamagedFontDataIsReportedAndRendersNothingOfItsOwn)
{
    // With no system fonts to fall back on, nothing can stand in for the unreadable data.
    SetSystemFontFinder(&NoSystemFonts);
    TextScopedObject<Font> font;
    font->SetFontSize(16);
    font->GetImpl().m_ConvertCase = kDynamicFont;
    font->GetImpl().m_FontNames = {"Broken"};
    font->GetImpl().m_Ascent = 1;
    const std::vector<char> junk(1000, 'x');
    font->GetImpl().m_FontData.assign(junk.data(), junk.data() + junk.size());
    LogCapture log;
    font->AwakeAfterLoad(1);
    SetSystemFontFinder(nullptr);
    EXPECT_TRUE(log.Contains("Failed to load font from memory"));
    EXPECT_TRUE(font->GetImpl().faces->empty());
}

TEST(FontFaces, RenderingModesAndSyntheticStyles)
{
    TestFont test(16, false);
    FontImpl& impl = test.impl();
    RenderedGlyph glyph;
    ASSERT_TRUE(impl.RenderGlyph('A', 32, 0, 1.0f, glyph));
    EXPECT_GT(glyph.width, 10);
    EXPECT_GT(glyph.rows, 10);
    EXPECT_GT(glyph.advance, 10);
    // A regular face is stretched for bold and sheared for italic.
    const int regular = WidthOf(impl, 'H', 0);
    EXPECT_GT(WidthOf(impl, 'H', kStyleBold), regular);
    EXPECT_GT(WidthOf(impl, 'H', kStyleItalic), regular);

    RenderedGlyph space;
    ASSERT_TRUE(impl.RenderGlyph(' ', 32, 0, 1.0f, space));
    // A blank glyph counts as rendered but has no bitmap, so a caller must test pixels before
    // reading them. Its advance still moves the pen.
    EXPECT_EQ(nullptr, space.pixels);
    EXPECT_GT(space.advance, 0);

    // This mode draws without grey levels: each pixel is fully off or fully on. Rows are stepped
    // by pitch, which need not equal the width.
    impl.m_FontRenderingMode = 2;
    ASSERT_TRUE(impl.RenderGlyph('A', 32, 0, 1.0f, glyph));
    for (int y = 0; y < glyph.rows; ++y)
        for (int x = 0; x < glyph.width; ++x)
        {
            const uint8_t v = glyph.pixels[y * glyph.pitch + x];
            ASSERT_TRUE(v == 0 || v == 255) << int(v);
        }
    // A mode the renderer does not know is reported, but the glyph is still drawn.
    impl.m_FontRenderingMode = 9;
    LogCapture log;
    EXPECT_TRUE(impl.RenderGlyph('A', 32, 0, 1.0f, glyph));
    EXPECT_TRUE(log.Contains("Unknown font rendering mode."));
}

TEST(FontFaces, CharacterCodesAreConvertedByCase)
{
    TextScopedObject<Font> font;
    FontImpl& impl = font->GetImpl();
    impl.m_ConvertCase = kUpperCase;
    impl.m_AsciiStartOffset = 32;
    EXPECT_EQ('E' - 32, impl.ConvertCharacter('e'));
    // Case conversion works on the low byte only: 0x0161 is cut to 0x61, 'a', which becomes 'A',
    // 65, and less the offset 32 gives 33.
    EXPECT_EQ('A' - 32, impl.ConvertCharacter(0x0161));
    // The low byte is read as signed: 0xE9 is 233, or -23, and has no upper case here. The index
    // becomes -55, so results may be negative.
    EXPECT_EQ(-23 - 32, impl.ConvertCharacter(0x00E9));
    impl.m_ConvertCase = kLowerCase;
    EXPECT_EQ('a' - 32, impl.ConvertCharacter('A'));
    impl.m_ConvertCase = 0;
    // Without conversion the code keeps all its bits: 353 - 32 = 321.
    EXPECT_EQ(0x0161 - 32, impl.ConvertCharacter(0x0161));
    // A stored offset of any size wraps the unsigned record index.
    impl.m_AsciiStartOffset = INT32_MIN;
    // 65 minus INT32_MIN does not fit a signed int. Taken as unsigned, 0x41 - 0x80000000 wraps to
    // 0x80000041, which is then read back as signed.
    EXPECT_EQ(int32_t(0x80000041u), impl.ConvertCharacter('A'));
    impl.m_ConvertCase = kUpperCase;
    EXPECT_EQ(int32_t(0x80000041u), impl.ConvertCharacter('a'));
}

TEST(FontFaces, LookupsCapTheSizeAndBitmapFontsReportOverrides)
{
    TestFont test(16, true);
    test.impl().AddCharacterRecord(Rectf(0, 0, 1, 1), Rectf(0, 0, 5, -5), 'A', false, 500, 0, 7, 1.0f);
    // A request for size 700 is cut to 500 and so finds the record stored at 500. The advance
    // comes back as stored, 7, not scaled up to 9.8.
    EXPECT_FLOAT_EQ(7, test.impl().GetCharacterAdvance('A', 700, 0));
    test.impl().m_Tracking = 2;
    // Tracking multiplies the advance, 7 * 2 = 14; added to it, it would give 9.
    EXPECT_FLOAT_EQ(14, test.impl().GetCharacterAdvance('A', 500, 0));

    TextScopedObject<Font> bitmap;
    bitmap->SetFontSize(12);
    CharacterInfo record;
    record.index = 'A';
    record.advance = 6;
    bitmap->GetImpl().m_CharacterRects.push_back(record);
    bitmap->AwakeAfterLoad(1);
    uint32_t flags = 0;
    // A bitmap font has one size, here 12. Asking for 14 still gives the stored advance of 6, and
    // bit 1 tells the caller that the size was overridden.
    EXPECT_FLOAT_EQ(6, bitmap->GetImpl().GetCharacterAdvance('A', 14, 0, &flags));
    EXPECT_EQ(1u, flags);
    flags = 0;
    bitmap->GetImpl().GetCharacterAdvance('A', 12, kStyleBold, &flags);
    // The size now matches the font's, so only the style bit is set.
    EXPECT_EQ(2u, flags);
    EXPECT_TRUE(bitmap->GetImpl().HasCharacter('A'));
    EXPECT_FALSE(bitmap->GetImpl().HasCharacter('B'));
    // The dynamic font accepts a character it holds no record for, while the bitmap font above
    // answers from its records. Control code 31, just below the space, is refused.
    EXPECT_TRUE(test.impl().HasCharacter(0x4E00));
    EXPECT_FALSE(test.impl().HasCharacter(31));
}

TEST(FontFaces, StyleWordsAreStrippedFromNamesThenFallbackFamiliesAreTried)
{
    // A cached answer would never reach the recorder, so the cache has to be empty first. The
    // destructor also removes the finder installed below.
    FreshSystemFonts fresh;
    s_Queries.clear();
    SetSystemFontFinder(&RecordQuery);
    TextScopedObject<Font> font;
    font->GetImpl().m_FontNames = {"Foo Bold Italic", "Bar"};
    EXPECT_EQ(nullptr, font->GetImpl().FindFaceForCharacter(0, 'A'));
    ASSERT_GE(s_Queries.size(), 4u);
    // For "Foo Bold Italic" the lookup tries the full name as a plain face, then "Foo" with both
    // style flags, then "Foo" plain, and only then moves on to "Bar".
    EXPECT_EQ("Foo Bold Italic", s_Queries[0].name);
    EXPECT_FALSE(s_Queries[0].bold);
    EXPECT_EQ("Foo", s_Queries[1].name);
    EXPECT_TRUE(s_Queries[1].bold && s_Queries[1].italic);
    EXPECT_EQ("Foo", s_Queries[2].name);
    EXPECT_FALSE(s_Queries[2].bold || s_Queries[2].italic);
    EXPECT_EQ("Bar", s_Queries[3].name);
    EXPECT_EQ("LastResort", s_Queries.back().name);
}

TEST(FontFaces, FallbackFamiliesEndWithThePlatformsAndLastResort)
{
    const FontNameList& families = GetFontFallbackFamilies();
    // Nine general families at 0 to 8, the sixteen platform ones at 9 to 24 and "LastResort" at 25
    // make 26. An added family shifts the indices checked below.
    ASSERT_EQ(26u, families.size());
    EXPECT_EQ("Arial", families.front());
    EXPECT_EQ("Nirmala UI", families[8]);
    EXPECT_EQ(".Sukhumvit Set UI", families[13]);
    EXPECT_EQ(".LastResort", families[23]);
    EXPECT_EQ("DejaVu Sans", families[24]);
    EXPECT_EQ("LastResort", families.back());
}

TEST(FontFaces, KoreanAndChineseUsersGetTheirFallbackFamiliesFirst)
{
    // A null language stands for none set; first and fourth are the names expected at positions 0
    // and 3.
    struct Case
    {
        const char* language;
        const char* first;
        const char* fourth;
    };
    const Case cases[] = {
        {nullptr, "Hiragino Kaku Gothic ProN", "Apple SD Gothic Neo"},
        {"ja_JP.UTF-8", "Hiragino Kaku Gothic ProN", "Apple SD Gothic Neo"},
        {"ko_KR.UTF-8", "Apple SD Gothic Neo", "Heiti SC"},
        {"zh_TW", "Heiti TC", "Apple SD Gothic Neo"},
    };
    for (const Case& c : cases)
    {
        const std::vector<const char*> names = GetPlatformFontFallbacks(c.language);
        ASSERT_EQ(16u, names.size());
        EXPECT_STREQ(c.first, names[0]) << (c.language != nullptr ? c.language : "none");
        EXPECT_STREQ(c.fourth, names[3]) << (c.language != nullptr ? c.language : "none");
        EXPECT_STREQ(".Sukhumvit Set UI", names[4]);
        EXPECT_STREQ(".LastResort", names[14]);
        EXPECT_STREQ("DejaVu Sans", names[15]);
    }
}

// Every fallback family is answered by fontconfig or skipped as not
// installed, quietly and once; a glyph the font's own names lack comes from
// the first installed one.
TEST(FontFaces, EveryFallbackFamilyResolvesOrIsSkippedCleanly)
{
    FreshSystemFonts fresh;
    LogCapture log;
    for (const FontString& name : GetFontFallbackFamilies())
    {
        const SystemFontLocation found = LoadSystemFace(FontFaceKey{std::string(name.c_str()), 0});
        // An empty path means the family is not installed, which is allowed. A path that is given
        // must be readable by this process.
        if (!found.path.empty())
            EXPECT_EQ(0, access(found.path.c_str(), R_OK)) << name.c_str();
    }
    // At least this family has to resolve, or the loop above would pass with every family missing.
    EXPECT_FALSE(LoadSystemFace(FontFaceKey{"DejaVu Sans", 0}).path.empty());
    // The second round repeats hits and misses alike, so an unchanged count shows that both are
    // remembered.
    const int asked = GetSystemFontQueryCount();
    for (const FontString& name : GetFontFallbackFamilies())
        LoadSystemFace(FontFaceKey{std::string(name.c_str()), 0});
    EXPECT_EQ(asked, GetSystemFontQueryCount());

    TestFont test(16, true);
    test.impl().m_FontNames = {"No Such Norva Family"};
    RenderedGlyph glyph;
    EXPECT_TRUE(test.impl().RenderGlyph('N', 16, 0, 1.0f, glyph));
    EXPECT_GT(glyph.width, 0);
    // The streamed text is evaluated only when the check fails, that is when a message exists, so
    // front() is not called on an empty list.
    EXPECT_TRUE(log.Messages().empty()) << log.Messages().front().message;
}

TEST(FontFaces, SystemFontsAreFoundThroughFontconfigAndRemembered)
{
    FreshSystemFonts fresh;
    const int before = GetSystemFontQueryCount();
    const SystemFontLocation found = LoadSystemFace(FontFaceKey{"DejaVu Sans", 0});
    EXPECT_NE(std::string::npos, found.path.find("DejaVuSans.ttf"));
    const SystemFontLocation again = LoadSystemFace(FontFaceKey{"DejaVu Sans", 0});
    EXPECT_EQ(found.path, again.path);
    // The scan registered the file's faces: asking for its family asks nothing more.
    EXPECT_EQ(before + 1, GetSystemFontQueryCount());

    EXPECT_TRUE(LoadSystemFace(FontFaceKey{"No Such Norva Family", 0}).path.empty());
    EXPECT_TRUE(LoadSystemFace(FontFaceKey{"No Such Norva Family", 0}).path.empty());
    // One query for the family found and one for the missing name; the repeated miss is answered
    // from the cache.
    EXPECT_EQ(before + 2, GetSystemFontQueryCount());

    // A face from the system renders a glyph the font's own names lack.
    TestFont test(16, true);
    test.impl().m_FontNames = {"No Such Norva Family"};
    EXPECT_NE(nullptr, test.impl().FindFaceForCharacter(0, 'A'));
}

namespace
{
// Serves the Font label while it lives and counts what is asked of it.
class RecordingFontLabel : public BaseAllocator
{
public:
    RecordingFontLabel() : BaseAllocator("FONT_RECORDING"), m_Previous(GetMemoryManager().SetAllocatorForTesting(kMemFont, this)) {}
    // The previous allocator goes back first, then leftover blocks are freed directly, since
    // Deallocate would erase from the map being walked. Whatever still points at such a block
    // dangles afterwards, so users of the label must release their memory before it ends.
    ~RecordingFontLabel() override
    {
        GetMemoryManager().SetAllocatorForTesting(kMemFont, m_Previous);
        for (auto& block : m_Live)
            std::free(block.first);
    }
    void* Allocate(size_t size, size_t alignment) override
    {
        // aligned_alloc wants a multiple of the alignment, so the size is rounded up: 10 bytes
        // aligned to 16 take 16, and so does a request for 0.
        void* p = std::aligned_alloc(alignment, (std::max<size_t>(size, 1) + alignment - 1) / alignment * alignment);
        m_Live[p] = size;
        ++m_Allocations;
        return p;
    }
    // Always moves to a new block and counts as an allocation. The pointer must be null or come
    // from this label, as the copy length is the smaller of its recorded size and the new one.
    void* Reallocate(void* pointer, size_t size, size_t alignment) override
    {
        void* p = Allocate(size, alignment);
        if (pointer != nullptr)
        {
            std::memcpy(p, pointer, std::min(size, m_Live[pointer]));
            Deallocate(pointer);
        }
        return p;
    }
    void Deallocate(void* p) override
    {
        m_Live.erase(p);
        std::free(p);
    }
    bool Contains(const void* p) const override { return m_Live.count(const_cast<void*>(p)) != 0; }
    size_t GetPtrSize(const void* p) const override
    {
        auto it = m_Live.find(const_cast<void*>(p));
        return it != m_Live.end() ? it->second : 0;
    }
    size_t LiveCount() const { return m_Live.size(); }
    int Allocations() const { return m_Allocations; }

private:
    BaseAllocator* m_Previous;
    // Start address of each live block and the size asked for, before rounding.
    std::map<void*, size_t> m_Live;
    // Requests made so far; freeing does not lower it.
    int m_Allocations = 0;
};
} // namespace

TEST(FontFaces, FaceAndGlyphMemoryCarriesTheFontLabel)
{
    auto render = []() {
        TestFont test(16, false);
        RenderedGlyph glyph;
        return test.impl().RenderGlyph('g', 40, kStyleBold | kStyleItalic, 1.0f, glyph);
    };
    // FreeType keeps some memory of its own once a first face was used: that
    // is made before the label is watched.
    GetFontFallbackFamilies();
    ASSERT_TRUE(render());
    RecordingFontLabel label;
    {
        // The inner scope destroys the font while the label is still installed, so the count
        // checked after it shows whether everything was given back.
        TestFont test(16, false);
        RenderedGlyph glyph;
        ASSERT_TRUE(test.impl().RenderGlyph('g', 40, kStyleBold | kStyleItalic, 1.0f, glyph));
        EXPECT_GT(label.Allocations(), 10);
        EXPECT_GT(label.LiveCount(), 0u);
    }
    EXPECT_EQ(0u, label.LiveCount());
}

// A font's family names (their text too) and its fallback references, and
// the fallback family list, are font memory like the rest of the font.
TEST(FontFaces, NamesAndFallbackListsCarryTheFontLabel)
{
    TestFont test(16, true);
    {
        RecordingFontLabel label;
        // The text is too long to be stored inside the string object, so it needs a block besides
        // the name array. The fallback array makes the third.
        test.impl().m_FontNames.push_back("A family name longer than any inline string buffer");
        test.impl().m_FallbackFonts.resize(8);
        EXPECT_GE(label.Allocations(), 3);
        test.impl().m_FontNames.clear();
        // clear() keeps the array's capacity. The font outlives this label, so the arrays must be
        // returned here or they would dangle.
        test.impl().m_FontNames.shrink_to_fit();
        test.impl().m_FallbackFonts.clear();
        test.impl().m_FallbackFonts.shrink_to_fit();
        EXPECT_EQ(0u, label.LiveCount());
    }
    FreshSystemFonts fresh;
    RecordingFontLabel label;
    EXPECT_EQ(26u, GetFontFallbackFamilies().size());
    EXPECT_GE(label.Allocations(), 2);
    // The list must go while the label lives; otherwise the label would free blocks that the list
    // still holds when fresh cleans up.
    CleanupSystemFonts();
    EXPECT_EQ(0u, label.LiveCount());
}
