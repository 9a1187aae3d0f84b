// "Game.MenuProbe": a test script of the game image, built only with the
// tests and placed by the test variant of the menu scene. A few frames
// after the menu starts it says what the builder-made content holds: the
// behaviours it finds by type with their stored values, the class of every
// menu resource path, the animator controllers with their clips, and the
// game's layer and tag.
#include <algorithm>
#include <cstdio>
#include <utility>
#include <string>
#include <vector>

#include "Libraries/Game/GameImage.h"
#include "Libraries/Game/GameLiterals.h"
#include "Libraries/Game/menu/BoardMode.h"
#include "Libraries/Game/menu/LevelButtons.h"
#include "Libraries/Game/menu/MenuButtons.h"
#include "Libraries/Game/menu/MenuScreens.h"
#include "Libraries/Game/menu/PanelVariants.h"
#include "Libraries/Game/panels/Popups.h"
#include "Libraries/Game/goals/GoalPanels.h"
#include "Libraries/Game/panels/ResultsScreen.h"
#include "Libraries/Game/panels/StatsLabels.h"
#include "Libraries/Game/ui/Widgets.h"
#include "Libraries/NorvaEngine/Animation.h"
#include "Libraries/NorvaEngine/Audio.h"
#include "Libraries/NorvaEngine/Debug.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/GenericMethods.h"
#include "Libraries/NorvaEngine/PlayerPrefs.h"
#include "Libraries/NorvaEngine/RectTransform.h"
#include "Libraries/NorvaEngine/SceneManager.h"
#include "Libraries/NorvaEngine/Sprite.h"
#include "Libraries/UI/Text.h"
#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/Coroutine.h"
#include "Platform/Trevix/Invoke.h"
#include "Platform/Trevix/String.h"

namespace Game
{
namespace
{
// Every line of the report passes through here and gets the same prefix, so searching the log for
// that prefix finds the whole report.
void Say(const std::string& text)
{
    NorvaEngine::Debug::Log(trx::String::FromUtf8("Menu probe: " + text));
}

// Gives the name and the number found, as in "MenuPanel 2"; a null array counts as 0. T decides
// what is searched for and name is only the printed word, so a caller has to keep the two in step.
template<class T>
std::string Count(const char* name)
{
    trx::Array<T*>* found = NorvaEngine::FindObjectsOfType<T>();
    return std::string(name) + " " + std::to_string(found != nullptr ? found->Length() : 0);
}

// The stored numbers of every T in the scene, in increasing order.
template<class T, class Number>
std::string Numbers(const char* what, Number number)
{
    trx::Array<T*>* found = NorvaEngine::FindObjectsOfType<T>();
    std::vector<int32_t> values;
    for (int32_t i = 0; i < found->Length(); ++i)
        values.push_back(number((*found)[i]));
    // Sorting makes the line depend on the stored values alone and not on the order the search
    // returns the objects in. Duplicates stay: buttons holding 3, 1 and 3 print as "1 3 3", so a
    // doubled or a skipped number can be seen.
    std::sort(values.begin(), values.end());
    std::string text = what;
    for (int32_t n : values)
        text += " " + std::to_string(n);
    return text;
}

// What a resource path answers: its class, and whether its root carries the
// component the game casts it to.
template<class T>
std::string Resource(const char* path, const char* component)
{
    // The outcomes are told apart in order: nothing at the path, an asset of another class
    // (reported by its class name), and a GameObject with or without the component.
    NorvaEngine::Object* asset = NorvaEngine::Resources::Load(trx::String::FromUtf8(path));
    if (asset == nullptr)
        return std::string(path) + " is missing";
    // The static_cast checks nothing itself, so the class test has to come first; any other class
    // leaves root null for the next test.
    auto* root = trx::IsSubclassOf(asset->GetClass(), trx::ClassOf<NorvaEngine::GameObject>()) ? static_cast<NorvaEngine::GameObject*>(asset) : nullptr;
    if (root == nullptr)
        return std::string(path) + " is a " + asset->GetClass()->FullName();
    // T is what is looked for, while component is only the word printed for it.
    const bool has = NorvaEngine::Object::op_Implicit(NorvaEngine::GetComponent<T>(root));
    return std::string(path) + " is a GameObject " + (has ? "with " : "without ") + component;
}
} // namespace

// The text of the first T's own UI text, or a mark of its absence.
template<class T>
std::string Shown()
{
    // A missing label and a label without a UI text on its object both give "(none)". A text that
    // is there but empty gives an empty string, so the two cases stay distinct in the log.
    T* label = NorvaEngine::FindObjectOfType<T>();
    NorvaUI::Text* text = NorvaEngine::Object::op_Implicit(label) ? NorvaEngine::GetComponent<NorvaUI::Text>(label) : nullptr;
    return NorvaEngine::Object::op_Implicit(text) ? trx::ToUtf8(text->get_text()) : std::string("(none)");
}

// Start launches Report, which logs the content checks and, as its last step, launches
// WatchStatistics for the part that depends on a panel being opened. The class keeps no state
// between them; the log is the only result. A check that finds something missing logs that and
// lets the rest go on.
class MenuProbe : public NorvaEngine::ManagedBehaviour
{
public:
    // The work needs frames to pass before it can look at the menu, so Start only launches the
    // coroutine.
    void Start() { StartCoroutine(Report().Get()); }

    // After the three opening yields there is no further one, so all the checks below run in one
    // go and see the menu in the same state.
    trx::Ref<trx::IEnumerator> Report()
    {
        // The menu's first panel is in after the controller's start.
        for (int32_t i = 0; i < 3; ++i)
            co_yield nullptr;
        Say(Numbers<LevelButton>("level buttons", [](LevelButton* button) { return button->levelNumber; }));

        // This takes a single cycler, so the sprite number below belongs to that one even if the
        // count beside it is higher; with no cycler the line says 0 sprites.
        SpriteCycler* cycler = NorvaEngine::FindObjectOfType<SpriteCycler>();
        // All the counts share one log line, and a type with no object in the scene still appears
        // in it, with 0.
        Say(Count<MainMenuController>("MainMenuController") + ", " + Count<WorldPanelNavigator>("WorldPanelNavigator") + ", " +
            Count<WorldStepButtons>("WorldStepButtons") + ", " + Count<LoadingIndicator>("LoadingIndicator") + ", " +
            Count<SpriteCycler>("SpriteCycler") + " of " + std::to_string(cycler != nullptr ? cycler->Count() : 0) + " sprites, " +
            Count<BoardModePanelToggle>("BoardModePanelToggle") + ", " + Count<MenuPanel>("MenuPanel") + ", " + Count<WorldPanel>("WorldPanel") +
            ", " + Count<MenuShortcuts>("MenuShortcuts") + ", " + Count<PanelBackground>("PanelBackground") + ", " +
            Count<LevelNameLabel>("LevelNameLabel") + ", " + Count<LevelTimeLabel>("LevelTimeLabel") + ", " +
            Count<WorldNameLabel>("WorldNameLabel") + ", " + Count<GameServicesInstaller>("GameServicesInstaller") + ", " +
            Count<WorldPanelSwipe>("WorldPanelSwipe") + ", " + Count<TouchSparkle>("TouchSparkle"));
        Say(Numbers<WorldButton>("world buttons", [](WorldButton* button) { return button->worldNumber; }));

        using NorvaEngine::RectTransform;
        // Every resource is loaded and its line built while this array is initialised, before the
        // first line is logged. In each entry the template argument and the quoted name must
        // agree, since nothing ties them together. The two popup paths are temporaries, which is
        // fine because Resource returns a string of its own and keeps no pointer to the path.
        const std::string resources[] = {
            Resource<WorldPanel>(GameLiterals::kWorldPanelResource, "WorldPanel"),
            Resource<UnlockFirstLevels>(GameLiterals::kStartPanelResource, "UnlockFirstLevels"),
            Resource<GuardedPanel>(GameLiterals::kGuardedPanelResource, "GuardedPanel"),
            Resource<MenuPanel>(GameLiterals::kSidePanelResource, "MenuPanel"),
            Resource<MenuPanel>(GameLiterals::kExtraPanelResource, "MenuPanel"),
            Resource<RectTransform>(GameLiterals::kOverlayResource, "RectTransform"),
            Resource<ResultsPanel>(GameLiterals::kResultsPanelResource, "ResultsPanel"),
            Resource<BoardModePanel>(GameLiterals::kBoardModePanelResource, "BoardModePanel"),
            Resource<RecordBanner>(GameLiterals::kRecordBannerResource, "RecordBanner"),
            Resource<RatePrompt>(GameLiterals::kRatePromptResource, "RatePrompt"),
            Resource<ResultsScreen>(GameLiterals::kResultsScreenResource, "ResultsScreen"),
            Resource<MessagePopup>((std::string(GameLiterals::kPopupFolder) + GameLiterals::kPopupNames[0]).c_str(), "MessagePopup"),
            Resource<MessagePopup>((std::string(GameLiterals::kPopupFolder) + GameLiterals::kPopupNames[1]).c_str(), "MessagePopup"),
            Resource<GoalPanel>(GameLiterals::kGoalPanelResource, "GoalPanel"),
            Resource<GoalRewardPicker>(GameLiterals::kGoalRewardPickerResource, "GoalRewardPicker"),
        };
        for (const std::string& line : resources)
            Say(line);
        for (const char* preview : {GameLiterals::kPlayerPreviewA, GameLiterals::kPlayerPreviewB})
        {
            // Resource does not serve here, as it looks for the component on the root, while a
            // preview may carry its sprite renderer on a child.
            NorvaEngine::Object* asset = NorvaEngine::Resources::Load(trx::String::FromUtf8(preview));
            auto* root = asset != nullptr && trx::IsSubclassOf(asset->GetClass(), trx::ClassOf<NorvaEngine::GameObject>())
                             ? static_cast<NorvaEngine::GameObject*>(asset)
                             : nullptr;
            // The null test has to stand first, as the search needs a root. A missing asset, one
            // of another class and one without a renderer all end as "is no preview".
            const bool tinted = root != nullptr && NorvaEngine::Object::op_Implicit(NorvaEngine::GetComponentInChildren<NorvaEngine::SpriteRenderer>(root));
            Say(std::string(preview) + (tinted ? " is a GameObject with a sprite renderer below it" : " is no preview"));
        }
        // The suffix runs from 0 to 3, so four badge resources are asked for, one for each star
        // count including none.
        for (int32_t stars = 0; stars < 4; ++stars)
            Say(Resource<RectTransform>((GameLiterals::kStarBadgePrefix + std::to_string(stars)).c_str(), "RectTransform"));

        // The music: every clip reference answers a clip; its length is
        // what the playlists go by.
        const std::pair<const char*, int32_t> music[] = {{GameLiterals::kMusicSet0Prefix, 4}, {GameLiterals::kMusicSet1Prefix, 1},
                                                         {GameLiterals::kMenuMusicPrefix, 4}, {GameLiterals::kRoundMusicPrefix, 2}};
        // The number beside a prefix is how many clips are asked for, with suffixes from 0 to one
        // less: 4 loads suffixes 0 to 3. A clip numbered beyond that is not looked at, so the
        // number must grow when a set does.
        for (const auto& [prefix, count] : music)
        {
            std::string lengths = std::string(prefix) + " lengths";
            for (int32_t i = 0; i < count; ++i)
            {
                NorvaEngine::Object* asset = NorvaEngine::Resources::Load(trx::String::FromUtf8(prefix + std::to_string(i)));
                // As with the panels, the class is tested before the static_cast, and both a
                // missing asset and one of another class leave clip null.
                auto* clip = asset != nullptr && trx::IsSubclassOf(asset->GetClass(), trx::ClassOf<NorvaEngine::AudioClip>())
                                 ? static_cast<NorvaEngine::AudioClip*>(asset)
                                 : nullptr;
                char text[32];
                std::snprintf(text, sizeof(text), " %.2f", clip != nullptr ? double(clip->get_length()) : -1.0);
                // The -1.0 formatted above never reaches the log, because a null clip adds the
                // words instead. Each suffix adds exactly one entry, so the position in the line
                // tells which clip it is: a length of 92.5 as the third entry prints " 92.50" and
                // belongs to suffix 2.
                lengths += clip != nullptr ? text : " (not a clip)";
            }
            Say(lengths);
        }

        // Every controller by its path: the class and name it loads as, and
        // how many clips its states play.
        for (const char* path : GameLiterals::kAnimatorControllerResources)
        {
            NorvaEngine::Object* asset = NorvaEngine::Resources::Load(trx::String::FromUtf8(path));
            // A path that fails this test is logged and skipped, so one bad controller does not
            // hide the ones after it, and the cast further down is reached only with a controller.
            if (asset == nullptr || !trx::IsInstanceOf(asset, trx::ClassOf<NorvaEngine::RuntimeAnimatorController>()))
            {
                // ToString is called only on the branch where the asset exists.
                Say(std::string("controller ") + path + (asset == nullptr ? " is missing" : " is a " + trx::ToUtf8(asset->ToString())));
                continue;
            }
            // Only the length is needed, so the array's base type is enough; a null array is
            // reported as 0 clips.
            trx::ArrayBase* clips = static_cast<NorvaEngine::RuntimeAnimatorController*>(asset)->get_animationClips();
            Say(std::string("controller ") + path + ": " + trx::ToUtf8(asset->ToString()) + " with " +
                std::to_string(clips != nullptr ? clips->Length() : 0) + " clips");
        }

        const int32_t layer = NorvaEngine::LayerMask::NameToLayer(trx::String::FromUtf8(GameLiterals::kPieceLayer));
        // A null result is printed as -1 below, which keeps it apart from an empty array's 0.
        trx::Array<NorvaEngine::GameObject*>* tagged = NorvaEngine::GameObject::FindGameObjectsWithTag(trx::String::FromUtf8(GameLiterals::kBuilderTag));
        Say(std::string("layer ") + GameLiterals::kPieceLayer + " is " + std::to_string(layer) + ", tag " + GameLiterals::kBuilderTag + " marks " +
            std::to_string(tagged != nullptr ? tagged->Length() : -1) + " objects here");
        // Started last, so the statistics lines follow everything above in the log. Report ends
        // here and does not wait for it.
        StartCoroutine(WatchStatistics().Get());
    }

    // Once the statistics panel is open (and its labels have started), what
    // it shows of the lifetime statistics. Its own coroutine: it may wait for
    // ever, and its frame holds nothing that needs a destructor.
    trx::Ref<trx::IEnumerator> WatchStatistics()
    {
        // The search is repeated once per frame until a coins label exists. If the panel is never
        // opened, the loop never ends and neither statistics line is logged.
        while (!NorvaEngine::Object::op_Implicit(NorvaEngine::FindObjectOfType<CoinsLabel>()))
            co_yield nullptr;
        // The label can be found before its own start has written its text; this extra frame keeps
        // the lines below from reading the text it was made with.
        co_yield nullptr;
        // Only the coins label was waited for. The other two are looked up on their own, and
        // either one reads "(none)" if it is not there by now.
        Say("statistics: coins " + Shown<CoinsLabel>() + ", play time " + Shown<PlayTimeLabel>() + ", rounds " + Shown<RoundsPlayedLabel>());
        // The caption the balance stands under.
        NorvaEngine::GameObject* caption = NorvaEngine::GameObject::Find(trx::String::FromUtf8("MenuCoinsCaption"));
        // The caption is found by its object's name, so renaming that object in the content turns
        // this line into "(none)". The transform is asked for only once the caption is known to
        // exist.
        NorvaUI::Text* captionText =
            NorvaEngine::Object::op_Implicit(caption) ? NorvaEngine::GetComponent<NorvaUI::Text>(caption->get_transform()) : nullptr;
        // The quotation marks make an empty caption visible as "".
        Say("statistics: the balance stands under \"" +
            (NorvaEngine::Object::op_Implicit(captionText) ? trx::ToUtf8(captionText->get_text()) : std::string("(none)")) + "\"");
    }

    // Only Start is listed, since Report and WatchStatistics are called directly from the C++ code
    // above, and there is no field list because the class has no fields.
    TRX_DECLARE_CLASS(MenuProbe, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Start)
};
} // namespace Game

TRX_DEFINE_CLASS(Game::MenuProbe)
