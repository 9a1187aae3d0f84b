/*
 * The player's choice of type is read from and written to the PlayerType model, while the scene
 * objects here only reflect it. Each button finds its type by index; on start the current type's
 * button lights itself and fills the two labels, and a click unlights the other buttons, stores
 * the choice and fills the labels again. A lock asks its parent button which world is needed and
 * disables the click until that world is complete. The preview reads the current type once, on
 * start, so a later click does not change it.
 */
#include "Libraries/Game/menu/PlayerTypes.h"

#include <memory>
#include <string>

#include "Libraries/Game/GameLiterals.h"
#include "Libraries/Game/menu/MenuScreens.h"
#include "Libraries/Game/play/PlayHelpers.h"
#include "Libraries/Game/session/EngineServices.h"
#include "Libraries/Game/session/GameServices.h"
#include "Libraries/Game/session/LevelRecord.h"
#include "Libraries/Game/session/PlayerProgress.h"
#include "Libraries/NorvaEngine/GenericMethods.h"
#include "Libraries/NorvaEngine/Sprite.h"
#include "Libraries/UI/Graphic.h"
#include "Libraries/UI/Image.h"
#include "Libraries/UI/Selectable.h"
#include "Libraries/UI/Text.h"
#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/String.h"

namespace Game
{
using Play::Exists;
using Play::Required;
namespace L = GameLiterals;

namespace
{
// The type of an index without the lookup's log line; null off 0..5.
std::shared_ptr<PlayerType> TypeAt(int32_t index)
{
    // Ids run one ahead of indices: index 0 is id 1 and index 5 is id 6.
    return PlayerType::OfId(index + 1);
}
} // namespace

// ---- type buttons ----------------------------------------------------------------

void PlayerTypeButton::Start()
{
    const std::shared_ptr<PlayerType> type = RunModel([this] { return PlayerType::ByIndex(typeIndex); });
    const std::shared_ptr<PlayerType> current = RunModel([] { return PlayerType::Current(); });
    // The flag is only ever raised here, so a button whose selected field was already set in the
    // scene is lit too, even if its type is not the current one.
    if (PlayerType::SameType(type.get(), current.get()))
        selected = true;
    Highlight(selected);
    if (selected)
        ShowDetails();
}

void PlayerTypeButton::Click()
{
    selected = true;
    // The buttons keep no list of each other, so the scene is searched on each click; the search
    // finds active objects only. This button is skipped, otherwise Deselect would undo the flag
    // set above.
    trx::Array<PlayerTypeButton*>* buttons = NorvaEngine::FindObjectsOfType<PlayerTypeButton>();
    for (int32_t i = 0; buttons != nullptr && i < buttons->Length(); ++i)
        if ((*buttons)[i] != this)
            (*buttons)[i]->Deselect();
    Highlight(true);
    const std::shared_ptr<PlayerType> type = RunModel([this] { return PlayerType::ByIndex(typeIndex); });
    // An index without a type raises here, before Select, so the stored choice is left as it was.
    if (!type)
        trx::RaiseNullReferenceException();
    RunModel([&] { PlayerType::Select(*type); });
    Log().Log("Player type chosen: " + std::string(L::kPlayerTypeNames[type->id]));
    ShowDetails();
}

void PlayerTypeButton::Deselect()
{
    selected = false;
    Highlight(false);
}

int32_t PlayerTypeButton::RequiredWorld()
{
    const std::shared_ptr<PlayerType> type = RunModel([this] { return PlayerType::ByIndex(typeIndex); });
    // An unknown type and a type without a requirement both give 0, which the lock treats as open.
    return type && type->requiredWorld ? *type->requiredWorld : 0;
}

void PlayerTypeButton::Highlight(bool on)
{
    NorvaUI::Graphic* graphic = Required(NorvaEngine::GetComponentInChildren<NorvaUI::Graphic>(this));
    graphic->set_color(on ? NorvaEngine::Color{1, 1, 1, 1} : NorvaEngine::Color{0, 0, 0, 1});
}

void PlayerTypeButton::ShowDetails()
{
    // Both callers have already looked the type up with ByIndex, so TypeAt is used to avoid
    // logging the same lookup twice.
    const std::shared_ptr<PlayerType> type = TypeAt(typeIndex);
    if (!type)
        trx::RaiseNullReferenceException();
    Required(NorvaEngine::FindObjectOfType<PlayerTypeNameLabel>())->Show(trx::String::FromUtf8(type->displayName));
    Required(NorvaEngine::FindObjectOfType<PlayerTypeSummaryLabel>())->Show(trx::String::FromUtf8(type->Summary()));
}

// ---- locks ---------------------------------------------------------------------------

void PlayerTypeLock::Start()
{
    // RequiredWorld works from typeIndex alone, so it does not matter whether the button's Start
    // has run before the lock's.
    requirement = Required(NorvaEngine::GetComponentInParent<PlayerTypeButton>(this))->RequiredWorld();
    NorvaUI::Text* text = NorvaEngine::GetComponentInChildren<NorvaUI::Text>(this);
    // The state is decided once: a world completed while this object lives does not open the lock
    // until a new one starts.
    if (IsLocked())
    {
        // The button's own click is what the lock holds back.
        Required(NorvaEngine::GetComponentInParent<NorvaUI::Button>(this))->set_enabled(false);
        // A locked type has a requirement of 1 to 10, as IsLocked checked, so the name lookup gets
        // only those indices.
        if (Exists(text))
            text->set_text(trx::String::FromUtf8(std::string(L::kPlayerTypeLockPrefix) + L::kWorldNames[requirement]));
        return;
    }
    if (NorvaUI::UIImage* image = NorvaEngine::GetComponent<NorvaUI::UIImage>(this); Exists(image))
        image->set_enabled(false);
    if (Exists(text))
        text->set_text(trx::String::FromUtf8(""));
}

bool PlayerTypeLock::IsLocked()
{
    // The range test comes first so that the catalog is asked about worlds 1 to 10 only; anything
    // else, such as 0, counts as not locked.
    if (requirement < 1 || requirement > 10)
        return false;
    return !RunModel([this] { return WorldCatalog::IsComplete(requirement); });
}

// ---- preview ----------------------------------------------------------------------------

void PlayerTypePreview::Start()
{
    const std::shared_ptr<PlayerType> type = RunModel([] { return PlayerType::Current(); });
    const std::string path = std::string(L::kPlayerPreviewPrefix) + type->prefabName;
    NorvaEngine::Object* source = NorvaEngine::Resources::Load(trx::String::FromUtf8(path));
    auto* copy = NorvaEngine::CastTo<NorvaEngine::GameObject>(NorvaEngine::Object::Instantiate(Required(source)));
    NorvaEngine::Transform* transform = copy->get_transform();
    // The copy becomes a sibling of this object. SetParent keeps the world position by default, so
    // the local position and rotation must be zeroed after it to line the copy up with its new
    // parent; the scale is not reset.
    transform->SetParent(get_transform()->get_parent());
    transform->set_localPosition(NorvaEngine::Vector3{0, 0, 0});
    transform->set_localEulerDegrees(NorvaEngine::Vector3{0, 0, 0});
    // Only the first sprite renderer found in the copy takes the type's colour; further ones keep
    // the prefab's.
    NorvaEngine::SpriteRenderer* renderer = Required(NorvaEngine::GetComponentInChildren<NorvaEngine::SpriteRenderer>(copy));
    renderer->set_color(NorvaEngine::Color{type->color.r, type->color.g, type->color.b, type->color.a});
    Log().Detail("Player type preview: " + path + " in the colour of " + L::kPlayerTypeNames[type->id]);
}

// ---- world panel --------------------------------------------------------------------------

void WorldReselector::Reselect()
{
    Required(NorvaEngine::FindObjectOfType<WorldPanelNavigator>())->ShowCurrentWorldAgain();
}
} // namespace Game

TRX_DEFINE_CLASS(Game::PlayerTypeButton)
TRX_DEFINE_CLASS(Game::PlayerTypeLock)
TRX_DEFINE_CLASS(Game::PlayerTypePreview)
TRX_DEFINE_CLASS(Game::PlayerTypeNameLabel)
TRX_DEFINE_CLASS(Game::PlayerTypeSummaryLabel)
TRX_DEFINE_CLASS(Game::WorldReselector)
