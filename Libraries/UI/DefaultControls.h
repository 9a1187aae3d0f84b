#pragma once
// DefaultControls: builds each standard control of the UI library as a
// ready-made hierarchy of game objects with rectangle transforms, graphics
// and the control, skinned with the caller's sprites. Every function
// answers the new control's root, unparented.
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/Sprite.h"
#include "Libraries/UI/UILibrary.h"

namespace NorvaUI
{
class Scrollbar;

class DefaultControls : public trx::Object
{
public:
    // The sprites the controls are skinned with; any may be null.
    struct Resources
    {
        NorvaEngine::Sprite* standard = nullptr;
        NorvaEngine::Sprite* background = nullptr;
        NorvaEngine::Sprite* inputField = nullptr;
        NorvaEngine::Sprite* knob = nullptr;
        NorvaEngine::Sprite* checkmark = nullptr;
        NorvaEngine::Sprite* dropdown = nullptr;
        NorvaEngine::Sprite* mask = nullptr;

        TRX_DECLARE_STRUCT(Resources)
        TRX_FIELDS(standard, background, inputField, knob, checkmark, dropdown, mask)
    };

    static NorvaEngine::GameObject* CreatePanel(Resources resources);
    static NorvaEngine::GameObject* CreateButton(Resources resources);
    static NorvaEngine::GameObject* CreateText(Resources resources);
    static NorvaEngine::GameObject* CreateImage(Resources resources);
    static NorvaEngine::GameObject* CreateRawImage(Resources resources);
    static NorvaEngine::GameObject* CreateSlider(Resources resources);
    static NorvaEngine::GameObject* CreateScrollbar(Resources resources);
    static NorvaEngine::GameObject* CreateToggle(Resources resources);
    static NorvaEngine::GameObject* CreateInputField(Resources resources);
    static NorvaEngine::GameObject* CreateDropdown(Resources resources);
    static NorvaEngine::GameObject* CreateScrollView(Resources resources);

private:
    static Scrollbar* CreateVerticalScrollbar(Resources resources, const char* name, NorvaEngine::GameObject* parent);

public:
    TRX_DECLARE_CLASS(DefaultControls, trx::Object)
    TRX_METHODS(CreatePanel, CreateButton, CreateText, CreateImage, CreateRawImage, CreateSlider, CreateScrollbar, CreateToggle,
                CreateInputField, CreateDropdown, CreateScrollView)
};
} // namespace NorvaUI
