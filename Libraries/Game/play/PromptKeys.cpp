#include "Libraries/Game/play/PromptKeys.h"

#include <cstring>

#include "Libraries/NorvaEngine/Input.h"
#include "Platform/Trevix/String.h"

namespace Game::PromptKey
{
namespace
{
// The input manager's button (Content/game/globalgamemanagers.json) the
// event system submits with.
constexpr const char* kSubmitButton = "Submit";
} // namespace

bool Pressed()
{
    return NorvaEngine::Input::GetButtonDown(trx::String::FromUtf8(kSubmitButton));
}

bool Desktop()
{
    return NorvaEngine::Input::get_mousePresent();
}

std::string Named(const std::string& text)
{
    return NamedFor(text, Desktop());
}

std::string NamedFor(const std::string& text, bool desktop)
{
    if (!desktop)
        return text;
    // Every phrase of the game's prompts that asks for a tap, and the same
    // phrase naming the key.
    static const std::pair<const char*, const char*> kTaps[] = {
        {"Tap to close", "Press Space to close"},
        {"Tap to finish", "Press Space to finish"},
        {"Tap a message to close it", "Tap a message or press Space to close it"},
        {"Tap the craft to recover", "Tap the craft or press Space to recover"},
        {"tap it to recover", "tap it or press Space to recover"},
    };
    return WithPhrases(text, kTaps);
}

std::string WithPhrases(const std::string& text, std::span<const std::pair<const char*, const char*>> phrases)
{
    std::string shown = text;
    for (const auto& [phrase, replaced] : phrases)
        if (const size_t at = shown.find(phrase); at != std::string::npos)
            shown.replace(at, std::strlen(phrase), replaced);
    return shown;
}
} // namespace Game::PromptKey
