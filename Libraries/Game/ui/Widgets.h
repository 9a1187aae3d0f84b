#pragma once
// Small UI behaviours the menus are made of: TextLabel, the base of every
// label that writes the UI text on its own object; SpriteToggle, an image
// whose sprite can be switched off; SpriteCycler, a sprite chosen by index
// from a list; WorldButton, a world button carrying its world's number.
#include <cstdint>
#include <string>

#include "Libraries/Game/GameImage.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/Sprite.h"
#include "Platform/Trevix/corlib/Collections.h"

namespace Game
{
class PlayStatsStore;

class TextLabel : public NorvaEngine::ManagedBehaviour
{
public:
    // The text of the UI text on this object; a missing one is the
    // null-reference error.
    trx::String* GetText();
    void SetText(trx::String* text);
    void SetTextUtf8(const std::string& text);
    // The scene's play statistics.
    static PlayStatsStore* Stats();

    TRX_DECLARE_CLASS(TextLabel, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(GetText, SetText)
};

class SpriteToggle : public NorvaEngine::ManagedBehaviour
{
public:
    bool isOn = false;
    NorvaEngine::Sprite* storedSprite = nullptr;

    void Start();
    // The image shows its sprite of the start when on, none when off.
    void SetOn(bool on);

    TRX_DECLARE_CLASS(SpriteToggle, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(isOn, storedSprite)
    TRX_METHODS(Start, SetOn)
};

class SpriteCycler : public NorvaEngine::ManagedBehaviour
{
public:
    trx::List<NorvaEngine::Sprite*>* sprites = nullptr;
    int32_t index = 0;

    int32_t Count();
    // Shows sprites[i modulo the count] on the object's UI image, else on
    // its sprite renderer; an empty list is the argument-out-of-range
    // error, an object with neither the engine's exception.
    void SetIndex(int32_t i);

    TRX_DECLARE_CLASS(SpriteCycler, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(sprites, index)
    TRX_METHODS(SetIndex)
};

// Shows the session world's frame on every sprite cycler of the scene.
class WorldSpriteSelector : public NorvaEngine::ManagedBehaviour
{
public:
    void Start() { ApplyWorld(); }
    // Worlds 2..9 map to frames 7, 0, 1, ..., 6; any other world frame 0.
    static int32_t FrameOfWorld(int32_t world);
    static void ApplyWorld();

    TRX_DECLARE_CLASS(WorldSpriteSelector, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Start, ApplyWorld)
};

// The world buttons of the menu: the world panel navigator lights the one
// of the world it shows through the button's SpriteToggle.
class WorldButton : public NorvaEngine::ManagedBehaviour
{
public:
    int32_t worldNumber = 0;

    TRX_DECLARE_CLASS(WorldButton, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(worldNumber)
};
} // namespace Game
