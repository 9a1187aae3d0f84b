#pragma once
// The one key of every prompt on a desktop or a controller. What a prompt
// asks a tap for (a stun's recovery, a popup's close, a picker's card, its
// Skip) is done by the input manager's Submit button: Space, Return, Enter
// or a controller's A, the button the event system presses a panel's
// selected button with. A press counts whatever other keys are held: each
// key goes down on its own. On a desktop the prompts' texts name the key.
#include <span>
#include <string>
#include <utility>

namespace Game::PromptKey
{
// The prompt key went down this frame.
bool Pressed();
// A desktop: a mouse and no touch screen, where the texts name the key.
bool Desktop();
// The text with its tap phrases naming the key on a desktop ("Tap to close"
// reads "Press Space to close"); elsewhere the text as it is.
std::string Named(const std::string& text);
// The same for a given answer to Desktop (the tests' way in).
std::string NamedFor(const std::string& text, bool desktop);
// The text with the first of each phrase replaced by its pair's second.
std::string WithPhrases(const std::string& text, std::span<const std::pair<const char*, const char*>> phrases);
} // namespace Game::PromptKey
