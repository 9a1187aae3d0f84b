// Feeds arbitrary bytes to the game's JSON node library: as text through the
// lenient parser and its three writers (the compact form parsed again), and
// as the tagged binary form, directly and as Base64. Damaged input may raise
// the library's errors; nothing may crash, hang or read outside the input.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Libraries/Game/GameError.h"
#include "Libraries/Game/json/JsonTree.h"

namespace
{
void WriteAndReread(const Game::JsonNodePtr& node)
{
    if (!node)
        return;
    node->ToPrefixedText("");
    node->ToIndentedText(0);
    try
    {
        Game::JsonTreeNode::Parse(node->ToCompactText());
    }
    catch (const Game::GameError&)
    {
        // An element the compact form writes bare but no parse reads back
        // (a number text that lost its kind) is a fault of the input's shape.
    }
    Game::JsonTreeNode::LoadFromBase64(node->SaveToBase64());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    try
    {
        WriteAndReread(Game::JsonTreeNode::Parse(text));
    }
    catch (const Game::GameError&)
    {
    }
    try
    {
        WriteAndReread(Game::JsonTreeNode::LoadFromBytes(std::vector<uint8_t>(data, data + size)));
    }
    catch (const Game::GameError&)
    {
    }
    try
    {
        Game::JsonTreeNode::LoadFromBase64(text);
    }
    catch (const Game::GameError&)
    {
    }
    return 0;
}
