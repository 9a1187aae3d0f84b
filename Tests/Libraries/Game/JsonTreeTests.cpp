/*
 * Pins the lenient JSON parser, the text-backed values, the placeholders for missing members, the
 * containers and the text and binary writers. Most tests build a tree by parsing or by hand, then
 * read it through GetByKey and GetAt and compare values, kinds or written text. Reads and writes
 * are not cleanly apart: a lookup that finds nothing gives a placeholder tied to its parent, and
 * some calls on it add a member there. The order of calls in the placeholder tests therefore
 * matters.
 */
#include <gtest/gtest.h>

#include "Libraries/Game/GameError.h"
#include "Libraries/Game/json/JsonTree.h"

namespace Game
{
namespace
{
// Parses the text and gives back the kind of the error raised, with its message if asked for. A
// parse that raises nothing is recorded as a failure and returns General as a filler, so a test
// that expects General still fails.
GameErrorKind ParseErrorKind(const std::string& text, std::string* message = nullptr, const JsonParseLimits& limits = JsonParseLimits{})
{
    try
    {
        JsonTreeNode::Parse(text, limits);
    }
    catch (const GameError& error)
    {
        if (message)
            *message = error.what();
        return error.Kind();
    }
    ADD_FAILURE() << "no error for " << text;
    return GameErrorKind::General;
}

TEST(JsonParser, EmptyQuotedStringMemberIsDropped)
{
    JsonNodePtr root = JsonTreeParser::Parse(R"({"a":"","b":"x"})");
    ASSERT_TRUE(root);
    // The member with the empty string is not stored at all, so later lookups treat its key as
    // missing.
    EXPECT_EQ(root->Count(), 1);
    EXPECT_EQ(*JsonTreeNode::ToStringValue(root->GetByKey("b")), "x");
    EXPECT_FALSE(JsonTreeNode::ToStringValue(root->GetByKey("a")).has_value());
}

TEST(JsonParser, DamagedTextRaisesTheKindOfError)
{
    std::string message;
    EXPECT_EQ(ParseErrorKind(R"({"a":null})", &message), GameErrorKind::NotImplemented);
    // A bare null is not supported, and the message is the refused token itself.
    EXPECT_EQ(message, "null");
    EXPECT_EQ(ParseErrorKind("[1]]"), GameErrorKind::General);
    EXPECT_EQ(ParseErrorKind(R"({"a":"x})"), GameErrorKind::General);
    // The comma stands outside any container, so there is no parent node to take the first value.
    EXPECT_EQ(ParseErrorKind("1,2"), GameErrorKind::NullReference);
    // The text ends straight after the backslash, so reading the escaped character runs past the
    // end. The next case does the same within the four hex digits, while a full set of four with
    // bad digits is a Format error.
    EXPECT_EQ(ParseErrorKind(R"(["ab\)"), GameErrorKind::IndexOutOfRange);
    EXPECT_EQ(ParseErrorKind(R"(["\u12)"), GameErrorKind::IndexOutOfRange);
    EXPECT_EQ(ParseErrorKind(R"(["\u12zz"])"), GameErrorKind::Format);
    // Missing closing brackets alone do not raise, so this error comes from the nesting limit.
    EXPECT_EQ(ParseErrorKind(std::string(300, '[')), GameErrorKind::General);
}

TEST(JsonParser, ATextBeyondItsBudgetIsRefusedWithAShortMessage)
{
    // Longer than the limit: refused before a node is made.
    std::string message;
    // The text is 100 digits plus two brackets, 102 bytes against a limit of 64. The budget of
    // 1000 nodes is ample, so only the size can refuse it.
    EXPECT_EQ(ParseErrorKind("[" + std::string(100, '1') + "]", &message, {64, 1000}), GameErrorKind::General);
    EXPECT_NE(message.find("102 bytes"), std::string::npos) << message;
    // Within the size but one node too many: the budget stops the parse.
    std::string list = "[";
    for (int i = 0; i < 20; ++i)
        list += "1,";
    list += "1]";
    // The list has 21 elements, and the array itself counts too, so 22 nodes just fit and 21 do
    // not.
    EXPECT_NO_THROW(JsonTreeNode::Parse(list, {1000, 22}));
    EXPECT_EQ(ParseErrorKind(list, &message, {1000, 21}), GameErrorKind::General);
    EXPECT_NE(message.find("21 nodes"), std::string::npos) << message;
    // A board answer is a short list: a long one is refused.
    EXPECT_EQ(ParseErrorKind("[" + std::string(kBoardAnswerLimits.maxBytes, ' ') + "]", nullptr, kBoardAnswerLimits), GameErrorKind::General);
    // A damaged token is quoted cut short, not whole.
    EXPECT_EQ(ParseErrorKind("[" + std::string(100000, 'x') + "]", &message), GameErrorKind::NotImplemented);
    EXPECT_LT(message.size(), 100u) << message.size();
    EXPECT_EQ(message.rfind(std::string(64, 'x'), 0), 0u);
}

TEST(JsonParser, WalkingATreeOfAnotherShapeRaisesANullReference)
{
    // An answer holding an object where an array of boards was expected.
    JsonNodePtr answer = JsonTreeParser::Parse(R"({"time":12.5})");
    try
    {
        // Position 0 of an object is its first member, here the plain value 12.5. A plain value
        // has no members, so the chain must end in an error the caller can catch, not in a crash.
        answer->GetAt(0)->GetByKey("time")->AsFloat();
        ADD_FAILURE() << "no error";
    }
    catch (const GameError& error)
    {
        EXPECT_EQ(error.Kind(), GameErrorKind::NullReference);
    }
    EXPECT_THROW(answer->AsArray()->Count(), GameError);
    // An empty text parses to a null pointer, and even dereferencing that raises a GameError.
    EXPECT_THROW(*JsonTreeParser::Parse(""), GameError);
}

TEST(JsonParser, UnterminatedContainerGivesTheInnermost)
{
    JsonNodePtr node = JsonTreeParser::Parse(R"({"a":[1,2)");
    ASSERT_TRUE(node && node->AsArray());
    // A bare token is stored when a comma or closing bracket ends it. The same rule makes the lone
    // 12 below give null.
    EXPECT_EQ(node->Count(), 1); // "2" was not ended by a comma or bracket
    EXPECT_EQ(JsonTreeParser::Parse(""), nullptr);
    EXPECT_EQ(JsonTreeParser::Parse("  12 "), nullptr);
}

TEST(JsonParser, LenientForms)
{
    // Keys may stand without quotes, TRUE is read in any case, and leading zeros are dropped from
    // a bare number.
    JsonNodePtr root = JsonTreeParser::Parse("{levels:[{id:1,factor:1.1,turn:\"left\",ok:TRUE,n:0012}]}");
    JsonNodePtr level = root->GetByKey("levels")->GetAt(0);
    EXPECT_EQ(level->GetByKey("id")->GetKind(), kJsonInt);
    EXPECT_DOUBLE_EQ(level->GetByKey("factor")->AsDouble(), 1.1);
    // The parser makes a bare real number a double, whereas the binary form may load such a text
    // back as a float.
    EXPECT_EQ(level->GetByKey("factor")->GetKind(), kJsonDouble);
    EXPECT_EQ(level->GetByKey("turn")->GetKind(), kJsonString);
    EXPECT_TRUE(level->GetByKey("ok")->AsBool());
    EXPECT_EQ(level->GetByKey("n")->GetValue(), "12");
    // Escapes, a line break inside quotes, a quoted number.
    JsonNodePtr text = JsonTreeParser::Parse("[\"a\\n\\u0041\\\"\",\"x\ny\",\"42\"]");
    EXPECT_EQ(text->GetAt(0)->GetValue(), "a\nA\"");
    // The raw line break inside the quotes is dropped, unlike the escaped one in the element
    // before.
    EXPECT_EQ(text->GetAt(1)->GetValue(), "xy");
    EXPECT_EQ(text->GetAt(2)->GetKind(), kJsonString);
    EXPECT_EQ(text->GetAt(2)->AsInt(), 42);
    // A key with spaces keeps them before a comma, loses them before a bracket.
    JsonNodePtr keys = JsonTreeParser::Parse(R"({" k ":1," m ":2})");
    // Both lookups must reach the same node. A wrong idea of the stored key would give a
    // placeholder instead.
    EXPECT_EQ(keys->GetAt(0), keys->GetByKey(" k "));
    EXPECT_EQ(keys->GetAt(1), keys->GetByKey("m"));
}

TEST(JsonParser, NonAsciiTextSurvives)
{
    JsonNodePtr root = JsonTreeParser::Parse("{\"n\":\"Zo\xC3\xAB \\u00e9\"}");
    EXPECT_EQ(root->GetByKey("n")->GetValue(), "Zo\xC3\xAB \xC3\xA9");
}

struct ValueCase
{
    const char* text;
    int32_t asInt;
    double asDouble;
    bool asBool;
};

TEST(JsonValue, ConversionsReadTheText)
{
    // Conversions that fail give 0 and do not raise. The integer reading needs the whole text to
    // be an in-range integer: 1.5 is not cut to 1, and 99999999999 gives 0 instead of saturating.
    // As a bool, the empty text and false are false, while other texts are true, even 0.
    const ValueCase cases[] = {
        {"abc", 0, 0.0, true}, {"1.5", 0, 1.5, true}, {"", 0, 0.0, false}, {" -12 ", -12, -12.0, true},
        {"0", 0, 0.0, true},   {"tRuE", 0, 0.0, true}, {"false", 0, 0.0, false}, {"99999999999", 0, 99999999999.0, true},
        {"1,000.5", 0, 1000.5, true}, {"2e3", 0, 2000.0, true}, {"+7", 7, 7.0, true}, {"inf", 0, 0.0, true},
    };
    for (const ValueCase& c : cases)
    {
        JsonTreeValue value(c.text);
        EXPECT_EQ(value.AsInt(), c.asInt) << c.text;
        EXPECT_DOUBLE_EQ(value.AsDouble(), c.asDouble) << c.text;
        EXPECT_EQ(value.AsBool(), c.asBool) << c.text;
    }
}

TEST(JsonValue, SettersNormaliseTheText)
{
    JsonTreeValue value("007");
    // Reading gives 7 and writing it back replaces the text, so the leading zeros are gone and the
    // kind becomes int.
    value.SetInt(value.AsInt());
    EXPECT_EQ(value.GetValue(), "7");
    EXPECT_EQ(value.GetKind(), kJsonInt);
    value.SetFloat(0.1f);
    EXPECT_EQ(value.GetValue(), "0.1");
    EXPECT_EQ(value.GetKind(), kJsonFloat);
    value.SetDouble(1.0 / 3.0);
    // A double is written with 15 significant digits, so its text may not give back the exact same
    // double.
    EXPECT_EQ(value.GetValue(), "0.333333333333333");
    value.SetBool(true);
    EXPECT_TRUE(value.AsBool());
    EXPECT_EQ(value.GetKind(), kJsonBool);
}

TEST(JsonValue, EqualityIsIdentity)
{
    JsonNodePtr a = JsonTreeNode::FromString("x");
    JsonNodePtr b = JsonTreeNode::FromString("x");
    // Two nodes with the same text are still different; a node equals itself and no other.
    EXPECT_FALSE(JsonTreeNode::Equal(a, b));
    EXPECT_TRUE(JsonTreeNode::Equal(a, a));
    EXPECT_FALSE(JsonTreeNode::Equal(a, nullptr));
}

TEST(JsonPending, MissingMemberReadsAsNull)
{
    auto root = std::make_shared<JsonTreeObject>();
    JsonNodePtr missing = root->GetByKey("a");
    // Up to the count of 0 below, the calls only look at the placeholder and leave the parent
    // untouched.
    EXPECT_FALSE(JsonTreeNode::ToStringValue(missing).has_value());
    EXPECT_EQ(missing->GetValue(), "");
    EXPECT_TRUE(JsonTreeNode::Equal(missing, nullptr));
    EXPECT_EQ(root->Count(), 0);
    // Reading a number from a placeholder is also a write: it stores an int 0 under the key, so
    // the parent's count goes from 0 to 1.
    EXPECT_EQ(missing->AsInt(), 0);
    ASSERT_EQ(root->Count(), 1);
    EXPECT_EQ(root->GetByKey("a")->GetKind(), kJsonInt);
}

TEST(JsonPending, AssignmentCreatesTheWholePath)
{
    auto root = std::make_shared<JsonTreeObject>();
    // Storing into the placeholder for a turns it into an object in the root. The next chain goes
    // through two placeholders, and the write at the end creates both c and d.
    root->GetByKey("a")->SetByKey("b", JsonTreeNode::FromString("v"));
    EXPECT_EQ(root->GetByKey("a")->GetByKey("b")->GetValue(), "v");
    root->GetByKey("c")->GetByKey("d")->SetInt(3);
    EXPECT_EQ(root->GetByKey("c")->GetByKey("d")->AsInt(), 3);
    EXPECT_EQ(root->ToCompactText(), R"({"a":{"b":"v"},"c":{"d":3}})");
}

TEST(JsonPending, SecondWriteIsANullReference)
{
    auto root = std::make_shared<JsonTreeObject>();
    JsonNodePtr missing = root->GetByKey("a");
    missing->SetInt(1);
    try
    {
        // A placeholder can be filled once. After that it no longer stands for the member, so code
        // that writes again must fetch the node from the parent anew; the first value stays.
        missing->SetInt(2);
        ADD_FAILURE();
    }
    catch (const GameError& error)
    {
        EXPECT_EQ(error.Kind(), GameErrorKind::NullReference);
    }
    EXPECT_EQ(root->GetByKey("a")->AsInt(), 1);
}

TEST(JsonArray, OutOfRangeElementAppendsOnWrite)
{
    auto array = std::make_shared<JsonTreeArray>();
    // The index is not kept: the value lands at position 0 and the places before 5 are not filled
    // up.
    array->GetAt(5)->SetInt(9);
    ASSERT_EQ(array->Count(), 1);
    EXPECT_EQ(array->GetAt(0)->AsInt(), 9);
    EXPECT_EQ(array->RemoveAt(3), nullptr);
    JsonNodePtr other = JsonTreeNode::FromString("z");
    // RemoveNode gives back its argument even when the array does not hold it, so the result does
    // not tell whether something was removed.
    EXPECT_EQ(array->RemoveNode(other), other);
    EXPECT_EQ(array->Count(), 1);
}

TEST(JsonObject, KeysPositionsAndGeneratedKeys)
{
    auto object = std::make_shared<JsonTreeObject>();
    object->Add("", JsonTreeNode::FromString("1"));
    object->Add("", JsonTreeNode::FromString("2"));
    ASSERT_EQ(object->Count(), 2);
    EXPECT_NE(object->Members()[0].first, object->Members()[1].first);
    EXPECT_EQ(object->Members()[0].first.size(), 36u);
    // The generated key has the form of a UUID in text, where the character at index 14 is the
    // version digit, 4 for a random one.
    EXPECT_EQ(object->Members()[0].first[14], '4');
    // With two members, position 2 is past the end. An object ignores this write because it has no
    // key for it, while an array would append.
    object->SetAt(2, JsonTreeNode::FromString("3"));
    EXPECT_EQ(object->Count(), 2);
    EXPECT_EQ(object->GetAt(2), nullptr);
    JsonNodePtr second = object->GetAt(1);
    EXPECT_EQ(object->RemoveNode(second), second);
    EXPECT_EQ(object->Count(), 1);
    object->SetByKey("k", JsonTreeNode::FromString("v"));
    EXPECT_EQ(object->RemoveKey("k")->GetValue(), "v");
    EXPECT_EQ(object->RemoveKey("k"), nullptr);
}

TEST(JsonWriters, FormsAndRoundTrips)
{
    JsonNodePtr root = JsonTreeParser::Parse(R"({"a":[1,2.5,"x\"y"],"b":{"c":true}})");
    // The compact form is not strict JSON: arrays have a blank inside their brackets and bools are
    // written as True or False. The parser's loose reading of bools is what makes the round trip
    // work.
    EXPECT_EQ(root->ToCompactText(), R"({"a":[ 1,2.5,"x\"y" ],"b":{"c":True}})");
    // The compact form parses back to the same kinds.
    JsonNodePtr again = JsonTreeParser::Parse(root->ToCompactText());
    EXPECT_EQ(again->ToCompactText(), root->ToCompactText());
    // The prefixed form quotes every value: numbers come back as strings.
    JsonNodePtr prefixed = JsonTreeParser::Parse(root->ToPrefixedText(""));
    EXPECT_EQ(prefixed->GetByKey("a")->GetAt(0)->GetKind(), kJsonString);
    EXPECT_EQ(prefixed->GetByKey("a")->GetAt(0)->AsInt(), 1);
    EXPECT_EQ(prefixed->GetByKey("a")->GetAt(2)->GetValue(), "x\"y");
    JsonNodePtr indented = JsonTreeParser::Parse(root->ToIndentedText(0));
    EXPECT_EQ(indented->GetByKey("b")->GetByKey("c")->GetValue(), "True");
    // The named escapes and the backslash are covered, but a control character without a short
    // form is written as it is.
    EXPECT_EQ(JsonTreeNode::Escape("a\"\\\b\t\n\f\r\x01"), "a\\\"\\\\\\b\\t\\n\\f\\r\x01");
}

TEST(JsonWriters, TheDeepestTreeTheParserTakesIsWrittenAndLoadedBack)
{
    const std::string deepest = std::string(size_t(kJsonMaxDepth), '[') + "1" + std::string(size_t(kJsonMaxDepth), ']');
    JsonNodePtr root = JsonTreeParser::Parse(deepest);
    ASSERT_TRUE(root);
    EXPECT_EQ(JsonTreeParser::Parse(root->ToCompactText())->ToCompactText(), root->ToCompactText());
    // The result is dropped on purpose; the call only has to get through the deepest tree without
    // raising.
    root->ToPrefixedText("");
    std::vector<uint8_t> bytes = root->SaveToBytes();
    EXPECT_EQ(JsonTreeNode::LoadFromBytes(bytes)->ToCompactText(), root->ToCompactText());
    // One level more is refused by the parser and by the binary reader.
    EXPECT_THROW(JsonTreeParser::Parse("[" + deepest + "]"), GameError);
    // These five bytes are the header of an array with one element. Put in front, they wrap the
    // saved tree in one more level without passing through the parser or the writer.
    bytes.insert(bytes.begin(), {1, 1, 0, 0, 0});
    EXPECT_THROW(JsonTreeNode::LoadFromBytes(bytes), GameError);
}

TEST(JsonWriters, TreesNestedTooDeepOrHoldingThemselvesRaise)
{
    auto root = std::make_shared<JsonTreeArray>();
    JsonNodePtr inner = root;
    // Adding nodes by hand does not check the depth, so a tree deeper than the parser would accept
    // can exist, and the writers need a limit of their own.
    for (int32_t i = 0; i < kJsonMaxDepth + 5; ++i)
    {
        auto next = std::make_shared<JsonTreeArray>();
        inner->Add(next);
        inner = next;
    }
    EXPECT_THROW(root->ToCompactText(), GameError);
    EXPECT_THROW(root->ToIndentedText(0), GameError);
    EXPECT_THROW(root->SaveToBytes(), GameError);
    // The writers leave nothing behind: a shallow tree writes afterwards.
    EXPECT_EQ(JsonTreeParser::Parse("[1]")->ToCompactText(), "[ 1 ]");
    auto self = std::make_shared<JsonTreeObject>();
    self->SetByKey("me", self);
    // Writing a tree that holds itself would never end without the depth limit.
    EXPECT_THROW(self->ToPrefixedText(""), GameError);
    self->RemoveKey("me"); // breaks the cycle so the test leaks nothing
}
} // namespace
} // namespace Game
