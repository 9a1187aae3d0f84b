/*
 * Saves JSON trees to the tagged binary form and its base64 text, loads them back, and feeds the
 * reader damaged input. The round trips compare tags, member order, keys and counts after loading,
 * since the binary form may drop nodes or choose another kind than the parser did. The damage
 * tests go through one helper that turns the raised error into its kind, so a wrong kind fails as
 * clearly as a missing error.
 */
#include <gtest/gtest.h>

#include "Libraries/Game/GameError.h"
#include "Libraries/Game/json/JsonTree.h"

namespace Game
{
namespace
{
// Loads the bytes and gives back the kind of the error raised. A load that succeeds is recorded as
// a failure, and the General returned then is just a filler to end the function.
GameErrorKind LoadErrorKind(const std::vector<uint8_t>& bytes, std::string* message = nullptr)
{
    try
    {
        JsonTreeNode::LoadFromBytes(bytes);
    }
    catch (const GameError& error)
    {
        if (message)
            *message = error.what();
        return error.Kind();
    }
    ADD_FAILURE() << "no error";
    return GameErrorKind::General;
}

TEST(JsonBinary, TagFollowsTheText)
{
    struct Case
    {
        const char* text;
        uint8_t tag;
    } cases[] = {{"1.5", kJsonFloat}, {"12", kJsonInt}, {"0.333333333333333", kJsonDouble}, {"True", kJsonBool}, {"abc", kJsonString}, {"007", kJsonString}};
    // The tag must let the exact text come back. As an int, 007 would return as 7, so it stays a
    // string; 0.333333333333333 has more digits than a float's text keeps, so it is stored as a
    // double.
    for (const Case& c : cases)
    {
        JsonTreeValue value(c.text);
        std::vector<uint8_t> bytes = value.SaveToBytes();
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(bytes[0], c.tag) << c.text;
        EXPECT_EQ(JsonTreeNode::LoadFromBytes(bytes)->GetValue(), c.text) << c.text;
    }
}

TEST(JsonBinary, Base64RoundTripKeepsOrderAndDropsEmptyKeys)
{
    JsonNodePtr root = JsonTreeParser::Parse(R"({"z":[1,{"y":"a b","x":2.5}],"a":false})");
    root->SetByKey("", JsonTreeNode::FromString("kept under a new key"));
    std::string base64 = root->SaveToBase64();
    JsonNodePtr loaded = JsonTreeNode::LoadFromBase64(base64);
    auto object = loaded->AsObject();
    ASSERT_TRUE(object);
    ASSERT_EQ(object->Count(), 3);
    EXPECT_EQ(object->Members()[0].first, "z");
    EXPECT_EQ(object->Members()[1].first, "a");
    // The empty key comes back as a generated one of 36 characters, so its length is checked, not
    // its text.
    EXPECT_EQ(object->Members()[2].first.size(), 36u);
    EXPECT_EQ(loaded->GetByKey("z")->GetAt(1)->GetAt(0)->GetValue(), "a b");
    EXPECT_EQ(loaded->GetByKey("z")->GetAt(1)->GetAt(1)->GetKind(), kJsonFloat);
    EXPECT_EQ(loaded->GetByKey("a")->GetKind(), kJsonBool);
}

TEST(JsonBinary, PlaceholdersAndMissingNodesWriteNoRecordAndAreNotCounted)
{
    auto array = std::make_shared<JsonTreeArray>();
    auto object = std::make_shared<JsonTreeObject>();
    array->Add(JsonTreeNode::FromString("first"));
    array->Add(object->GetByKey("missing")); // a placeholder stored as an element
    array->Add(JsonNodePtr());
    object->SetByKey("hole", JsonNodePtr());
    object->SetByKey("n", JsonTreeValue::OfInt(4));
    array->Add(object);
    JsonNodePtr loaded = JsonTreeNode::LoadFromBytes(array->SaveToBytes());
    ASSERT_EQ(loaded->Count(), 2);
    EXPECT_EQ(loaded->GetAt(0)->GetValue(), "first");
    ASSERT_EQ(loaded->GetAt(1)->Count(), 1);
    EXPECT_EQ(loaded->GetAt(1)->GetByKey("n")->AsInt(), 4);
}

TEST(JsonBinary, DamagedBytesRaiseAndNeverCrash)
{
    std::string message;
    EXPECT_EQ(LoadErrorKind({9}, &message), GameErrorKind::General);
    EXPECT_NE(message.find('9'), std::string::npos);
    EXPECT_EQ(LoadErrorKind({0}), GameErrorKind::General);
    EXPECT_EQ(LoadErrorKind({}), GameErrorKind::EndOfStream);
    EXPECT_EQ(LoadErrorKind({4, 1, 2}), GameErrorKind::EndOfStream);
    // Counts that the remaining bytes can't hold are refused before any work.
    EXPECT_EQ(LoadErrorKind({1, 0xff, 0xff, 0xff, 0x7f}), GameErrorKind::General);
    // Read as a signed 32-bit count these four bytes are -1, so a check against the upper bound
    // alone would let it through.
    EXPECT_EQ(LoadErrorKind({2, 0xff, 0xff, 0xff, 0xff}), GameErrorKind::General);
    EXPECT_EQ(LoadErrorKind({3, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01}), GameErrorKind::Format);
    // The length is stored in groups of seven bits, low group first: 0x90 0x01 is 16 + 128 = 144,
    // but one byte follows.
    EXPECT_EQ(LoadErrorKind({3, 0x90, 0x01, 'a'}), GameErrorKind::EndOfStream);
    std::vector<uint8_t> deep;
    // Each five-byte group opens an array of one element. General instead of EndOfStream shows
    // that the nesting limit stops the reader before the bytes run out.
    for (int i = 0; i < 1000; ++i)
        deep.insert(deep.end(), {1, 1, 0, 0, 0});
    EXPECT_EQ(LoadErrorKind(deep), GameErrorKind::General);
}

TEST(JsonBinary, Base64TextIsChecked)
{
    EXPECT_EQ(EncodeBase64({'M', 'a', 'n', 'M'}), "TWFuTQ==");
    EXPECT_EQ(DecodeBase64("TWFuTQ=="), (std::vector<uint8_t>{'M', 'a', 'n', 'M'}));
    EXPECT_EQ(DecodeBase64("TW Fu\nTQ=="), (std::vector<uint8_t>{'M', 'a', 'n', 'M'}));
    // In order: a length that is no multiple of four, padding inside a group, a foreign character,
    // data after the padding, and padding at the start.
    for (const char* bad : {"TWF", "TW=u", "T*Fu", "TQ==TQ==", "=AAA"})
    {
        try
        {
            DecodeBase64(bad);
            ADD_FAILURE() << bad;
        }
        catch (const GameError& error)
        {
            EXPECT_EQ(error.Kind(), GameErrorKind::Format) << bad;
        }
    }
}

TEST(JsonBinary, CompressedAndFileFormsAlwaysRaise)
{
    JsonTreeValue value("x");
    EXPECT_THROW(value.SaveToCompressedBase64(), GameError);
    EXPECT_THROW(value.SaveToFile("/tmp/never"), GameError);
    EXPECT_THROW(JsonTreeNode::LoadFromFile("/tmp/never"), GameError);
    EXPECT_THROW(JsonTreeNode::LoadFromCompressedBase64("AA=="), GameError);
}
} // namespace
} // namespace Game
