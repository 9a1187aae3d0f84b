/*
 * Lets menu objects change the text or sprite of a UI component that sits on the same object. The
 * component is looked up on each call rather than cached. WorldSpriteSelector reads the session's
 * world, turns it into a frame number and passes that to every SpriteCycler it finds.
 */
#include "Libraries/Game/ui/Widgets.h"

#include "Libraries/Game/play/Pickups.h"
#include "Libraries/Game/session/GameSession.h"
#include "Libraries/NorvaEngine/GenericMethods.h"
#include "Libraries/NorvaEngine/Physics2D.h"
#include "Libraries/UI/Image.h"
#include "Libraries/UI/Text.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/String.h"

namespace Game
{
namespace
{
NorvaUI::Text* TextOf(NorvaEngine::Component* owner)
{
    NorvaUI::Text* text = NorvaEngine::GetComponent<NorvaUI::Text>(owner);
    if (!NorvaEngine::Object::op_Implicit(text))
        trx::RaiseNullReferenceException();
    return text;
}
} // namespace

trx::String* TextLabel::GetText()
{
    return TextOf(this)->get_text();
}

void TextLabel::SetText(trx::String* text)
{
    TextOf(this)->set_text(text);
}

void TextLabel::SetTextUtf8(const std::string& text)
{
    SetText(trx::String::FromUtf8(text));
}

void SpriteToggle::Start()
{
    if (NorvaUI::UIImage* image = NorvaEngine::GetComponent<NorvaUI::UIImage>(this))
        storedSprite = image->get_sprite();
}

// Start must have run first, because it saves the sprite that on brings back; before that
// storedSprite is null by default and on shows nothing.
void SpriteToggle::SetOn(bool on)
{
    isOn = on;
    NorvaUI::UIImage* image = NorvaEngine::GetComponent<NorvaUI::UIImage>(this);
    if (!NorvaEngine::Object::op_Implicit(image))
        trx::RaiseNullReferenceException();
    image->set_sprite(on ? storedSprite : nullptr);
}

int32_t SpriteCycler::Count()
{
    return sprites != nullptr ? sprites->Count() : 0;
}

void SpriteCycler::SetIndex(int32_t i)
{
    // Keeps the number as given, not the wrapped slot, so index may be negative or beyond the
    // list. With 5 sprites, -1 is stored as -1 but shows slot 4.
    index = i;
    const int32_t count = Count();
    if (count == 0)
        trx::RaiseException("System", "ArgumentOutOfRangeException", "The sprite cycler has no sprites");
    // The index may be negative (n - 1 of an empty animation); the modulo
    // keeps it inside the list.
    const int32_t slot = ((i % count) + count) % count;
    NorvaEngine::Sprite* sprite = sprites->get_Item(slot);
    if (NorvaUI::UIImage* image = NorvaEngine::GetComponent<NorvaUI::UIImage>(this); NorvaEngine::Object::op_Implicit(image))
        image->set_sprite(sprite);
    else if (NorvaEngine::SpriteRenderer* renderer = NorvaEngine::GetComponent<NorvaEngine::SpriteRenderer>(this);
             NorvaEngine::Object::op_Implicit(renderer))
        renderer->set_sprite(sprite);
    else
        trx::Raise(trx::CreateEngineException("A sprite cycler needs a UI image or a sprite renderer on its object"));
}
PlayStatsStore* TextLabel::Stats()
{
    return PlayStatsStore::Instance();
}

// Worlds 1 and 10 share frame 0 with world 3.
int32_t WorldSpriteSelector::FrameOfWorld(int32_t world)
{
    if (world == 2)
        return 7;
    return world >= 3 && world <= 9 ? world - 3 : 0;
}

// Each cycler wraps the frame by its own sprite count, so frame 7 on a list of 5 shows slot 2. A
// cycler without sprites raises, and those after it are not updated.
void WorldSpriteSelector::ApplyWorld()
{
    const int32_t frame = FrameOfWorld(GameSession::Instance().world);
    trx::Array<SpriteCycler*>* cyclers = NorvaEngine::FindObjectsOfType<SpriteCycler>();
    for (int32_t i = 0; cyclers != nullptr && i < cyclers->Length(); ++i)
        (*cyclers)[i]->SetIndex(frame);
}
} // namespace Game

TRX_DEFINE_CLASS(Game::TextLabel)
TRX_DEFINE_CLASS(Game::SpriteToggle)
TRX_DEFINE_CLASS(Game::SpriteCycler)
TRX_DEFINE_CLASS(Game::WorldSpriteSelector)
TRX_DEFINE_CLASS(Game::WorldButton)
