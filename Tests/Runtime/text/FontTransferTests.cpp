// Fonts: the stored form, the reads of older versions and the awake step.
#include <gtest/gtest.h>

#include "Runtime/serialize/transfer/MathSerializeTraits.h"
#include "Runtime/text/Font.h"
#include "Tests/Runtime/serialize/SerializeTestUtility.h"
#include "Tests/Runtime/text/TextTestUtility.h"
#include "Tests/common/LogCapture.h"

using namespace TextRendering;

namespace
{
// Checks what a Font makes of data saved by earlier versions. OlderFont describes its old fields
// once, in Transfer, and ReadOlder uses that description both for the bytes and for the type tree
// that a real Font is then converted from. The tests look at the result through the Font's getters
// or its FontImpl. Where a value is settled only after loading, such as the scale of a grid font,
// they call AwakeAfterLoad as a second step after the read.
struct StoredAdvance
{
    int32_t first;
    float second;
    static const char* GetTypeString() { return "pair"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};

// A character record as version 1 stored it: its advance was called width.
struct OlderCharacterInfo
{
    uint32_t index = 0;
    Rectf uv = Rectf(0, 0, 0, 0);
    Rectf vert = Rectf(0, 0, 8, -8);
    float width = 7.5f;
    static const char* GetTypeString() { return "CharacterInfo"; }
    template<class T>
    void Transfer(T& transfer)
    {
        // The record carries its own version, apart from the font's, so version 1 characters can
        // sit inside a version 5 font.
        transfer.SetVersion(1);
        transfer.Transfer(index, "index");
        transfer.Transfer(uv, "uv");
        transfer.Transfer(vert, "vert");
        transfer.Transfer(width, "width");
    }
};

// The fields of older font versions that the reads convert.
struct OlderFont
{
    int version = 1;
    std::string name = "Old";
    float lineSpacing = 10;
    float fontSize = 12;
    int32_t convertCase = 0;
    float ascent = 12;
    // Written from version 5 on. In older versions it is left out, so a font that ends up with -99
    // can only have taken it from the stored field.
    float descent = -99;
    bool gridFont = false;
    int32_t columns = 0, rows = 0;
    // A vector rather than a map, so that a test can store one key twice and in a chosen order.
    std::vector<StoredAdvance> advances;
    std::vector<OlderCharacterInfo> characters;
    int32_t padding = 1;

    template<class T>
    void Transfer(T& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(name, "m_Name");
        // A string may end off a four-byte boundary, so the padding has to be part of the stored
        // form. The bool m_GridFont needs the same further down.
        transfer.Align();
        transfer.Transfer(lineSpacing, "m_LineSpacing");
        transfer.Transfer(fontSize, "m_FontSize");
        transfer.Transfer(padding, "m_CharacterPadding");
        transfer.Transfer(convertCase, "m_ConvertCase");
        transfer.Transfer(characters, "m_CharacterRects");
        transfer.Transfer(ascent, "m_Ascent");
        if (version >= 5)
            transfer.Transfer(descent, "m_Descent");
        // Version 4 has neither these grid fields nor the descent above.
        if (version <= 3)
        {
            transfer.Transfer(gridFont, "m_GridFont");
            transfer.Align();
            transfer.Transfer(columns, "m_FontCountX");
            transfer.Transfer(rows, "m_FontCountY");
            transfer.Transfer(advances, "m_PerCharacterKerning");
        }
    }
};

// The fields that Transfer visits depend on old.version, so bytes and tree must come from the same
// unchanged object; otherwise the tree would describe fields at the wrong offsets.
void ReadOlder(OlderFont& old, Font& font)
{
    ConvertValue(WriteValue(old), BuildTypeTree(old, "Font"), font, "Font");
}
} // namespace

TEST(FontTransfer, StoredSizeIsTruncatedAndWrittenAsAWholeNumber)
{
    OlderFont old;
    old.version = 5;
    old.fontSize = 13.7f;
    TextScopedObject<Font> font;
    ReadOlder(old, *font);
    EXPECT_EQ(13, font->GetFontSize());

    const Bytes written = WriteValue(*font);
    TextScopedObject<Font> again;
    // No type tree is passed here, so the bytes must already be in the current layout. A size
    // still written as a float would not come back as 13.
    ReadValueWith<BinaryReadTransfer>(written, *again);
    EXPECT_EQ(13, again->GetFontSize());
    EXPECT_EQ(std::string("Old"), again->GetName());
}

// Version 1 turns spacing 10 into 11 first and then derives the descent from the new value: 12 -
// 11 = 1. Version 4 leaves its spacing of 15 alone and gets 12 - 15 = -3. Version 5 keeps both
// stored values.
TEST(FontTransfer, OlderVersionsAreConverted)
{
    struct Case
    {
        int version;
        float expectedSpacing;
        float expectedDescent;
    };
    // Version 1 adds one to the line spacing; up to version 4 the descent is
    // the ascent less the line spacing.
    const Case cases[] = {{1, 11, 1}, {4, 10, 2}, {5, 10, -99}};
    for (const Case& c : cases)
    {
        OlderFont old;
        old.version = c.version;
        old.lineSpacing = c.version == 4 ? 15 : 10;
        if (c.version == 4)
            old.ascent = 12;
        TextScopedObject<Font> font;
        ReadOlder(old, *font);
        SCOPED_TRACE(c.version);
        if (c.version == 4)
        {
            EXPECT_FLOAT_EQ(15, font->GetLineSpacing());
            EXPECT_FLOAT_EQ(-3, font->GetImpl().m_Descent);
        }
        else
        {
            EXPECT_FLOAT_EQ(c.expectedSpacing, font->GetLineSpacing());
            if (c.version == 5)
                EXPECT_FLOAT_EQ(-99, font->GetImpl().m_Descent);
            else
                EXPECT_FLOAT_EQ(12 - c.expectedSpacing, font->GetImpl().m_Descent);
        }
    }
}

TEST(FontTransfer, GridFontsBecomeRecordsScaledByTheirTexture)
{
    OlderFont old;
    old.version = 3;
    old.gridFont = true;
    old.columns = 16;
    old.rows = 8;
    // The key 17 appears twice to fix which entry counts, and 9999 lies past the 16 x 8 = 128
    // cells, so it must neither add a record nor write outside them.
    old.advances = {{17, 0.5f}, {17, 0.75f}, {9999, 3}};
    TextScopedObject<Font> font;
    ReadOlder(old, *font);
    FontImpl& impl = font->GetImpl();
    ASSERT_EQ(128u, impl.m_CharacterRects.size());
    const CharacterInfo& r17 = impl.m_CharacterRects[17];
    // Cell 17 is column 1 of row 1, as 17 = 1 * 16 + 1. Rows count from the top while v runs
    // upwards, so its lower edge is 1 - 2 / 8 = 0.75.
    EXPECT_FLOAT_EQ(1.0f / 16, r17.uv.x);
    EXPECT_FLOAT_EQ(0.75f, r17.uv.y);
    EXPECT_FLOAT_EQ(0.75f, r17.advance);  // the last entry wins
    // Until a texture is known the scale holds the negated column count; the awake step below
    // replaces it with 16 / 256.
    EXPECT_FLOAT_EQ(-16, impl.m_PixelScale);

    TextScopedObject<Texture2D> texture;
    ASSERT_TRUE(texture->InitTexture(256, 16, kTexFormatAlpha8, 0, 1, 1));
    font->SetTexture(PPtr<Texture>(texture.get()));
    font->AwakeAfterLoad(1);
    EXPECT_FLOAT_EQ(16.0f / 256, impl.m_PixelScale);
    for (const CharacterInfo& record : impl.m_CharacterRects)
    {
        // A cell is 256 / 16 = 16 pixels wide, and the height follows that same scale: 16 texture
        // rows shared by 8 grid rows would give 2 instead.
        EXPECT_FLOAT_EQ(16, record.vert.width);
        EXPECT_FLOAT_EQ(-16, record.vert.height);
    }
}

// The cell count would be 10,000,000,000, more than 32 bits hold, so the refusal must come before
// records are allocated. It leaves the list empty and does not stop the read.
TEST(FontTransfer, GridOfRefusedSizeIsRefusedWithAnError)
{
    OlderFont old;
    old.version = 3;
    old.gridFont = true;
    old.columns = 100000;
    old.rows = 100000;
    TextScopedObject<Font> font;
    LogCapture log;
    ReadOlder(old, *font);
    EXPECT_TRUE(font->GetImpl().m_CharacterRects.empty());
    EXPECT_TRUE(log.Contains("Font grid of 100000 x 100000 cells is refused"));
}

// The font is version 5 but its character record is version 1, so the record is converted on its
// own. The advance comes out as 8, not as the stored 7.5.
TEST(FontTransfer, VersionOneCharacterWidthBecomesTheVertexWidth)
{
    OlderFont old;
    old.version = 5;
    old.characters.resize(1);
    TextScopedObject<Font> font;
    ReadOlder(old, *font);
    ASSERT_EQ(1u, font->GetImpl().m_CharacterRects.size());
    EXPECT_FLOAT_EQ(8, font->GetImpl().m_CharacterRects[0].advance);
}

TEST(FontTransfer, DynamicFontsKeepNoStoredRecordsAndWriteNone)
{
    OlderFont old;
    old.version = 5;
    old.convertCase = kDynamicFont;
    old.characters.resize(3);
    TextScopedObject<Font> font;
    ReadOlder(old, *font);
    EXPECT_TRUE(font->GetImpl().m_CharacterRects.empty());

    const Bytes empty = WriteValue(*font);
    // A record added at run time must leave the written bytes unchanged, which shows that writing
    // skips the records of a dynamic font instead of merely finding none.
    font->GetImpl().m_CharacterRects.push_back(CharacterInfo());
    EXPECT_EQ(empty, WriteValue(*font));
}

// Both records stay in the list, but the lookup keeps the first, with advance 3. This is the
// reverse of the grid advances, where the later entry wins.
TEST(FontTransfer, RecordsWithOneKeyEnterTheLookupOnce)
{
    TextScopedObject<Font> font;
    font->SetFontSize(12);
    FontImpl& impl = font->GetImpl();
    CharacterInfo record;
    record.index = 65;
    record.advance = 3;
    impl.m_CharacterRects.push_back(record);
    record.advance = 9;
    impl.m_CharacterRects.push_back(record);
    font->AwakeAfterLoad(1);
    EXPECT_EQ(2u, impl.m_CharacterRects.size());
    ASSERT_EQ(1u, impl.characterSet.size());
    EXPECT_FLOAT_EQ(3, impl.GetCharacterAdvance('A', 0, 0));
}

TEST(FontTransfer, StoredCellMarginsAreBroughtIntoRange)
{
    for (int32_t stored : {-100, 1000})
    {
        OlderFont old;
        old.version = 5;
        old.padding = stored;
        TextScopedObject<Font> font;
        ReadOlder(old, *font);
        font->AwakeAfterLoad(1);
        EXPECT_EQ(stored < 0 ? 0 : 64, font->GetImpl().m_CharacterPadding);
    }
}

TEST(FontTransfer, DynamicFontWithoutNamesIsNamedArialWithAnError)
{
    TextScopedObject<Font> font;
    font->GetImpl().m_ConvertCase = kDynamicFont;
    font->GetImpl().m_Ascent = 1;
    TextRendering::SetSystemFontFinder(&NoSystemFonts);
    LogCapture log;
    font->AwakeAfterLoad(1);
    // The finder is global, so it is put back before the checks: a failing ASSERT returns from the
    // test at once and would leave it installed for later tests.
    TextRendering::SetSystemFontFinder(nullptr);
    EXPECT_TRUE(log.Contains("Font does not contain font names!"));
    ASSERT_FALSE(font->GetImpl().m_FontNames.empty());
    EXPECT_EQ("Arial", font->GetImpl().m_FontNames.back());
}
