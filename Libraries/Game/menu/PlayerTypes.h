#pragma once
// The player-type choice: a button per type that lights the chosen one, a
// lock over a type whose world is not yet complete, the chosen type's
// preview in its colour, its name and summary, and a relay that shows the
// current world's panel again.
#include <cstdint>

#include "Libraries/Game/GameImage.h"
#include "Libraries/Game/ui/Widgets.h"
#include "Libraries/NorvaEngine/EngineObjects.h"

namespace Game
{
class PlayerTypeButton : public NorvaEngine::ManagedBehaviour
{
public:
    int32_t typeIndex = 0;
    bool selected = false;

    // Selected when its type is the current one.
    void Start();
    // Chooses this button's type: the only button lit afterwards.
    void Click();
    void Deselect();
    // The world the type needs complete; 0 for none.
    int32_t RequiredWorld();
    // The first graphic below the button: white when lit, black when not.
    void Highlight(bool on);
    void ShowDetails();

    TRX_DECLARE_CLASS(PlayerTypeButton, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(typeIndex, selected)
    TRX_METHODS(Start, Click, Deselect)
};

class PlayerTypeLock : public NorvaEngine::ManagedBehaviour
{
public:
    // The world number; 0 for a type that needs none.
    int32_t requirement = 0;

    void Start();
    bool IsLocked();

    TRX_DECLARE_CLASS(PlayerTypeLock, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(requirement)
    TRX_METHODS(Start)
};

class PlayerTypePreview : public NorvaEngine::ManagedBehaviour
{
public:
    void Start();

    TRX_DECLARE_CLASS(PlayerTypePreview, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Start)
};

class PlayerTypeNameLabel : public TextLabel
{
public:
    void Show(trx::String* text) { SetText(text); }

    TRX_DECLARE_CLASS(PlayerTypeNameLabel, TextLabel)
    TRX_METHODS(Show)
};

class PlayerTypeSummaryLabel : public TextLabel
{
public:
    void Show(trx::String* text) { SetText(text); }

    TRX_DECLARE_CLASS(PlayerTypeSummaryLabel, TextLabel)
    TRX_METHODS(Show)
};

class WorldReselector : public NorvaEngine::ManagedBehaviour
{
public:
    // The scene's world panel navigator shows the current world again; a
    // scene without one is the null-reference error.
    void Reselect();

    TRX_DECLARE_CLASS(WorldReselector, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Reselect)
};
} // namespace Game
