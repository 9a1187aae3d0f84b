// The document reader's node list: element kinds, ids and their duplicates,
// definition containers kept out but for gradients, stops and style sheets,
// gradient links taking over attributes and stops, and use elements
// expanded, with loops and runaway expansion cut short.
#include <gtest/gtest.h>

#include "Libraries/VectorGraphics/SVGConversionLog.h"
#include "Libraries/VectorGraphics/SVGDocumentReader.h"
#include "Tests/common/LogCapture.h"

using namespace VectorGraphics;

namespace
{
// The id registry belongs to the reader class and not to one reader, so each case starts with a
// fresh one and clears it at the end; otherwise ids would leak from one case into the next.
class SVGDocumentReaderTest : public ::testing::Test
{
protected:
    // Each case reads documents of its own: what an earlier one said once
    // is said again here.
    void SetUp() override
    {
        SVGDocumentReader::ResetIds();
        SVGConversionLog::Begin();
    }
    void TearDown() override { SVGDocumentReader::ClearIds(); }

    // Kinds of the listed nodes, end nodes written negative (-1 - kind).
    static std::vector<int32_t> Kinds(const SVGDocumentReader& reader)
    {
        // The extra -1 keeps the end of kind 0, a rectangle, apart from its start: 0 against -1.
        // Start and leaf nodes look alike in this form, so cases that care check the type as well.
        std::vector<int32_t> kinds;
        for (const SVGNodePtr& node : reader.get_nodes())
            kinds.push_back(node->type == SVGNodeType::kEnd ? -1 - node->kind : node->kind);
        return kinds;
    }

    // Walks the list as the document builder does, expanding every use on
    // the way; the number of uses expanded.
    static size_t ExpandEveryUse(SVGDocumentReader& reader)
    {
        // An expanded use becomes a start node with its copy listed behind it, so the walk goes on
        // into the copy and meets the uses in there too. The leaf test keeps it from expanding one
        // twice, and a refused use stays a leaf and is not counted. The end is tested afresh on
        // each step because the list grows under the walk.
        size_t expanded = 0;
        for (reader.set_index(0); !reader.IsAtEnd(); reader.MoveNext())
            if (reader.Current()->kind == SVG_ELEMENT_USE && reader.Current()->type == SVGNodeType::kLeaf && reader.ExpandUse())
                ++expanded;
        return expanded;
    }

    static void MoveTo(SVGDocumentReader& reader, const char16_t* id)
    {
        // The first match in list order wins. Nodes kept out of the list, such as shapes in defs,
        // can't be reached this way, even though FindById knows them.
        for (size_t i = 0; i < reader.get_nodes().size(); ++i)
            if (reader.get_nodes()[i]->attributes.Get(u"id") == id)
            {
                reader.set_index(int32_t(i));
                return;
            }
        // FAIL records the failure and leaves just this helper, which has to return void for it;
        // the calling test carries on at the old index.
        FAIL() << "no node with that id";
    }
};

TEST_F(SVGDocumentReaderTest, ListsNodesAndRegistersIds)
{
    // Names are matched without regard to case, and an unknown name counts as a group.
    EXPECT_EQ(SVGDocumentReader::GetElementKind(u"RECT"), SVG_ELEMENT_RECT);
    EXPECT_EQ(SVGDocumentReader::GetElementKind(u"linearGradient"), SVG_ELEMENT_LINEAR_GRADIENT);
    EXPECT_EQ(SVGDocumentReader::GetElementKind(u"sparkle"), SVG_ELEMENT_GROUP);

    // The capture has to exist before Read, since the duplicate id is reported while the text is
    // being read.
    LogCapture log;
    SVGDocumentReader reader;
    ASSERT_TRUE(reader.Read(u"<svg><defs><linearGradient id='g'><stop offset='0'/></linearGradient><rect id='hidden'/>"
                            u"<style>.a{fill:red}</style></defs><g id='x'><rect id='x'/></g><path d='M0 0'></path></svg>"));
    // In order: svg, linear gradient, stop, end of gradient, style, group, rectangle, end of
    // group, path, end of path, end of svg. The defs element and its rectangle are absent, and a
    // path written with an end tag takes two nodes where a self-closed shape takes one.
    const std::vector<int32_t> expected{7, 9, 15, -1 - 9, 21, 8, 0, -1 - 8, 6, -1 - 6, -1 - 7};
    EXPECT_EQ(Kinds(reader), expected);
    EXPECT_EQ(log.Count("replaces an earlier element"), 1u);
    ASSERT_NE(SVGDocumentReader::FindById(u"x"), nullptr);
    // The group and the rectangle share the id x, and the later element, the rectangle, keeps it.
    EXPECT_EQ(SVGDocumentReader::FindById(u"x")->kind, SVG_ELEMENT_RECT);
    // An element in defs is left out of the list yet still registered with its parent, which is
    // how a use can find it.
    ASSERT_NE(SVGDocumentReader::FindById(u"hidden"), nullptr);
    EXPECT_EQ(SVGDocumentReader::FindById(u"hidden")->parent->kind, SVG_ELEMENT_DEFS);
    EXPECT_EQ(reader.get_nodes()[4]->text.value_or(u""), u".a{fill:red}");
    const SVGNodePtr group = reader.get_nodes()[5];
    ASSERT_EQ(group->children.size(), 1u);
    EXPECT_EQ(group->children[0]->parent, group.get());
    EXPECT_TRUE(SVGDocumentReader::IsLeafKind(*group->children[0]));
    EXPECT_FALSE(SVGDocumentReader::IsLeafKind(*group));
    // Flattening gives the group's start, its rectangle and its end, 3 nodes in list order.
    EXPECT_EQ(SVGDocumentReader::Flatten(group).size(), 3u);

    // TearDown clears the registry once more after this, so clearing has to work when there is
    // none.
    SVGDocumentReader::ClearIds();
    EXPECT_EQ(SVGDocumentReader::FindById(u"x"), nullptr);
    EXPECT_FALSE(SVGDocumentReader::HasIdRegistry());
}

TEST_F(SVGDocumentReaderTest, GradientsTakeOverWhatTheyLinkTo)
{
    SVGDocumentReader reader;
    ASSERT_TRUE(reader.Read(u"<svg><linearGradient id='base' x1='5' y2='7'><stop offset='0'/><stop offset='1'/></linearGradient>"
                            u"<linearGradient id='short' xlink:href='#base' x1='1'/>"
                            u"<radialGradient id='own' xlink:href='#base'><stop offset='0.5'/></radialGradient>"
                            u"<linearGradient id='self' xlink:href='#self'/></svg>"));
    MoveTo(reader, u"short");
    reader.ResolveGradientLink();
    const SVGNode* current = reader.Current();
    EXPECT_EQ(current->type, SVGNodeType::kStart);
    // The linked gradient's value replaces the element's own x1 of 1; the id is the exception, or
    // the gradient could no longer be found under its name.
    EXPECT_EQ(current->attributes.Get(u"x1"), u"5");
    EXPECT_EQ(current->attributes.Get(u"id"), u"short");
    EXPECT_EQ(current->children.size(), 2u);
    // The short gradient was a single leaf. With stops taken over it turns into a start node, so
    // the stops and a matching end node are inserted right behind it while the index stays put.
    const size_t at = size_t(reader.get_index());
    EXPECT_EQ(reader.get_nodes()[at + 1]->kind, SVG_ELEMENT_STOP);
    EXPECT_EQ(reader.get_nodes()[at + 2]->kind, SVG_ELEMENT_STOP);
    EXPECT_EQ(reader.get_nodes()[at + 3]->type, SVGNodeType::kEnd);

    MoveTo(reader, u"own");
    reader.ResolveGradientLink();
    const size_t own = size_t(reader.get_index());
    // The two linked stops come first, at offsets 0 and 1, and its own stop follows as the third.
    // Attributes cross over between gradient kinds too: this radial one receives y2.
    EXPECT_EQ(reader.get_nodes()[own + 1]->attributes.Get(u"offset"), u"0");
    EXPECT_EQ(reader.get_nodes()[own + 3]->attributes.Get(u"offset"), u"0.5");
    EXPECT_EQ(reader.Current()->attributes.Get(u"y2"), u"7");

    MoveTo(reader, u"self");
    const size_t before = reader.get_nodes().size();
    reader.ResolveGradientLink();
    // A gradient that links to itself is left as it was: nothing is inserted and it stays a leaf.
    EXPECT_EQ(reader.get_nodes().size(), before);
    EXPECT_EQ(reader.Current()->type, SVGNodeType::kLeaf);
}

TEST_F(SVGDocumentReaderTest, UsesExpandAndLoopsEnd)
{
    SVGDocumentReader reader;
    ASSERT_TRUE(reader.Read(u"<svg><g id='shape'><rect/></g><use id='copy' xlink:href='#shape'/><use id='self' xlink:href='#self'/>"
                            u"<use id='missing' xlink:href='#nothing'/><use id='bare'/><g id='holder'><use id='inside' xlink:href='#holder'/></g></svg>"));
    MoveTo(reader, u"copy");
    ASSERT_TRUE(reader.ExpandUse());
    // The index stays on the use. One leaf has become five nodes: start of use, group, rectangle,
    // end of group, end of use. The element that followed it, self, is now five places on.
    const size_t at = size_t(reader.get_index());
    const std::vector<SVGNodePtr>& nodes = reader.get_nodes();
    EXPECT_EQ(nodes[at]->type, SVGNodeType::kStart);
    EXPECT_EQ(nodes[at]->kind, SVG_ELEMENT_USE);
    EXPECT_EQ(nodes[at + 1]->kind, SVG_ELEMENT_GROUP);
    EXPECT_EQ(nodes[at + 2]->kind, SVG_ELEMENT_RECT);
    EXPECT_EQ(nodes[at + 3]->type, SVGNodeType::kEnd);
    EXPECT_EQ(nodes[at + 4]->type, SVGNodeType::kEnd);
    EXPECT_EQ(nodes[at + 4]->kind, SVG_ELEMENT_USE);
    EXPECT_EQ(nodes[at + 5]->attributes.Get(u"id"), u"self");
    LogCapture log;
    // Four uses that must be refused: one naming itself, one naming an unknown id, one without a
    // link, and one inside the very group it names, whose copy would contain the use again.
    for (const char16_t* id : {u"self", u"missing", u"bare", u"inside"})
    {
        MoveTo(reader, id);
        EXPECT_FALSE(reader.ExpandUse());
    }
    EXPECT_TRUE(log.Contains("holds it"));
}

TEST_F(SVGDocumentReaderTest, UseLoopsAndBombsStayBounded)
{
    // Two groups whose uses name each other: every expansion finds the next
    // use, until the loop is seen.
    SVGDocumentReader loop;
    // Each copy brings a new leaf that names the other group, so testing a use against itself is
    // not enough; the chain of expansions it sits in has to be looked at.
    ASSERT_TRUE(loop.Read(u"<svg><g id='a'><use xlink:href='#b'/></g><g id='b'><use xlink:href='#a'/></g></svg>"));
    LogCapture log;
    EXPECT_LT(ExpandEveryUse(loop), 10u);
    EXPECT_TRUE(log.Contains("in a loop"));

    // Ten levels of ten uses each would make 10^10 nodes.
    std::u16string bomb = u"<svg><g id='l0'><rect/><rect/></g>";
    // Ids are made from one digit, '0' + level, so this holds for levels up to 9 only.
    for (int level = 1; level < 10; ++level)
    {
        bomb += u"<g id='l" + std::u16string(1, char16_t(u'0' + level)) + u"'>";
        for (int i = 0; i < 10; ++i)
            bomb += u"<use xlink:href='#l" + std::u16string(1, char16_t(u'0' + level - 1)) + u"'/>";
        bomb += u"</g>";
    }
    bomb += u"</svg>";
    SVGDocumentReader reader;
    ASSERT_TRUE(reader.Read(bomb));
    // Taken before anything is expanded, because the limit grows with the size of the text as
    // read: 2 nodes for svg, 4 for l0 and 9 × 12 for the other levels, 114 in all.
    const size_t parsed = reader.get_nodes().size();
    ExpandEveryUse(reader);
    EXPECT_LE(reader.get_nodes().size(), parsed * SVGDocumentReader::kExpansionFactor + SVGDocumentReader::kExpansionAllowance);
    reader.SayLeftOut();
    // However many uses were turned down, the log holds one message about it once SayLeftOut has
    // run.
    EXPECT_EQ(log.Count("would grow the document"), 1u);
}
TEST_F(SVGDocumentReaderTest, ManyUsesExpandInDocumentOrder)
{
    // Each expansion used to move the whole rest of the list, which made a
    // document of many short uses take minutes.
    constexpr size_t kUses = 100000;
    std::u16string text = u"<svg><defs><rect id='r' width='1' height='1'/></defs>";
    for (size_t i = 0; i < kUses; ++i)
        text += u"<use xlink:href='#r'/>";
    text += u"<circle/></svg>";
    LogCapture log;
    SVGDocumentReader reader;
    ASSERT_TRUE(reader.Read(text));
    EXPECT_EQ(ExpandEveryUse(reader), kUses);
    // The list only triples here, from 100003 nodes to 300003, so the growth limit must not step
    // in and nothing may be logged.
    EXPECT_EQ(log.Count("SVG document"), 0u);

    const std::vector<int32_t> kinds = Kinds(reader);
    ASSERT_EQ(kinds.size(), 3 * kUses + 3);
    EXPECT_EQ(kinds.front(), SVG_ELEMENT_SVG);
    for (size_t i = 0; i < kUses; ++i)
    {
        // Copy i fills indices 1 + 3i to 3 + 3i, behind the svg start: use 0 sits at 1 to 3, use 2
        // at 7 to 9.
        const std::vector<int32_t> copy(kinds.begin() + std::ptrdiff_t(1 + 3 * i), kinds.begin() + std::ptrdiff_t(4 + 3 * i));
        ASSERT_EQ(copy, (std::vector<int32_t>{SVG_ELEMENT_USE, SVG_ELEMENT_RECT, -1 - SVG_ELEMENT_USE})) << "use " << i;
    }
    // The nodes behind the last use have to come out after all the copies, in their old order.
    EXPECT_EQ(kinds[kinds.size() - 2], SVG_ELEMENT_CIRCLE);
    EXPECT_EQ(kinds.back(), -1 - SVG_ELEMENT_SVG);
}

TEST_F(SVGDocumentReaderTest, NestedExpansionsKeepTheirPlaceWhileTheListIsRead)
{
    // The whole list asked for between expansions, and a walk set back to
    // the start, see the same nodes a plain walk does.
    SVGDocumentReader reader;
    ASSERT_TRUE(reader.Read(u"<svg><defs><g id='inner'><rect/></g><g id='outer'><use xlink:href='#inner'/><circle/></g></defs>"
                            u"<use id='first' xlink:href='#outer'/><path/></svg>"));
    MoveTo(reader, u"first");
    ASSERT_TRUE(reader.ExpandUse());
    // Four nodes as read, with the use's one leaf now six, make 9.
    const size_t size = reader.get_nodes().size();
    // Back at the start, the walk passes the expanded use as a start node and finds one leaf use
    // left, the inner one. Expanding that turns 1 node into 5, hence size + 4 = 13.
    reader.set_index(0);
    for (; !reader.IsAtEnd(); reader.MoveNext())
        if (reader.Current()->kind == SVG_ELEMENT_USE && reader.Current()->type == SVGNodeType::kLeaf)
        {
            ASSERT_TRUE(reader.ExpandUse());
            EXPECT_EQ(reader.get_nodes().size(), size + 4);
        }
    const std::vector<int32_t> expected{7, 20, 8, 20, 8, 0, -1 - 8, -1 - 20, 2, -1 - 8, -1 - 20, 6, -1 - 7};
    EXPECT_EQ(Kinds(reader), expected);
}
} // namespace
