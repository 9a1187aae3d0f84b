// "Game.LabelFitProbe": a test script of the game image, built only with the
// tests and placed by the test variant of the menu scene. With -labelFit 1
// it lays out every UI text label the game's generated content holds at the
// run's screen size, each with the longest text it shows in play, through
// the engine's own text generator and with the label's own settings (size,
// best fit, wrap, alignment), and says which labels do not fit their box:
// a glyph outside the box, or a character the box cuts. The labels are those
// of the menu scene, of every panel prefab the content lists in `panels`
// (laid out under a full-screen holder of the menu's canvas, left inactive
// so that none of their behaviours runs, with their portrait anchors
// applied as they are on a portrait screen) and, last, of a level's entry
// scene, opened as the menu opens it.
//
// A label's longest text comes from the table below, by a behaviour of the
// game on its object that writes it or by its object's name (a text that a
// behaviour elsewhere writes); a label with neither shows the text it was
// made with. A label that starts empty and that the table does not know is
// reported too: nothing here knows what it will show.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Libraries/Game/GameImage.h"
#include "Libraries/Game/GameLiterals.h"
#include "Libraries/Game/fx/ArtLooks.h"
#include "Libraries/Game/round/GameClock.h"
#include "Libraries/Game/session/EngineServices.h"
#include "Libraries/Game/session/GameSession.h"
#include "Libraries/Game/session/LevelRecord.h"
#include "Libraries/Game/session/WorldData.h"
#include "Libraries/Game/util/EngineHelpers.h"
#include "Libraries/NorvaEngine/Canvas.h"
#include "Libraries/NorvaEngine/Debug.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/GenericMethods.h"
#include "Libraries/NorvaEngine/RectTransform.h"
#include "Libraries/NorvaEngine/SceneManager.h"
#include "Libraries/NorvaEngine/Application.h"
#include "Libraries/NorvaEngine/Text.h"
#include "Libraries/UI/Text.h"
#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/Coroutine.h"
#include "Platform/Trevix/String.h"

namespace Game
{
namespace
{

void FitSay(const std::string& text)
{
    NorvaEngine::Debug::Log(trx::String::FromUtf8("Label fit: " + text));
}

bool FitAlive(NorvaEngine::Object* object)
{
    return NorvaEngine::Object::op_Implicit(object);
}

// A name of the most characters a board or a stored name keeps, of wide
// letters.
const std::string kLongestName = "Wolfgang Maximilian Abernathy-Wu";

std::string FitTime(float seconds)
{
    return GameClock::TimeToText(seconds);
}

// The round's summary after a round that took four kinds of pickup, as
// ResultsSummaryLabel writes it.
std::string LongestSummary()
{
    std::string text = std::string(GameLiterals::kSummaryTimeText) + FitTime(599.99f) + GameLiterals::kSummaryScoreText + "99999";
    for (const char* kind : {"Doubler", "Target", "Spark", "Coin"})
        text += std::string(GameLiterals::kSummaryKindSeparator) + kind + GameLiterals::kSummaryCountSeparator + "99";
    return text;
}

// The longest of a text over every world with levels.
template<class Make>
std::string LongestOverWorlds(Make make)
{
    std::string longest;
    for (int32_t world = 1; world <= 10; ++world)
    {
        const std::string text = RunModel([&] { return make(world); });
        if (text.size() > longest.size())
            longest = text;
    }
    return longest;
}

struct LongestText
{
    // A behaviour class of the game on the label's object, or the object's name.
    const char* writer;
    std::string (*text)();
};

// What each writer shows at its longest in play.
const LongestText kLongest[] = {
    {"Game.BestScoreLabel", [] { return std::string("Best 9999999"); }},
    {"Game.WorldNameLabel", [] { return LongestOverWorlds([](int32_t w) { return LevelRecord::WorldName(w); }); }},
    {"Game.LevelNumberLabel", [] { return std::string("Level 10"); }},
    {"Game.ResultValueLabel", [] { return std::string("87500"); }},
    {"Game.BoardTitleLabel", [] { return kLongestName; }},
    {"Game.BoardValueLabel", [] { return FitTime(5999.99f); }},
    {"Game.LocalBestTimeLabel", [] { return FitTime(5999.99f); }},
    {"Game.ModeBestTimeLabel", [] { return "Best: " + FitTime(5999.99f); }},
    {"Game.LevelNameLabel", [] { return kLongestName; }},
    {"Game.LevelTimeLabel", [] { return FitTime(5999.99f); }},
    {"Game.WeeklyBoardNameLabel", [] { return kLongestName; }},
    {"Game.WeeklyBoardTimeLabel", [] { return FitTime(5999.99f); }},
    {"Game.PlayerTypeNameLabel", [] { return std::string("Interceptor"); }},
    {"Game.PlayerTypeSummaryLabel", [] { return std::string("Speed 1.3, turn 1.3, armour 1.3"); }},
    {"Game.CoinsLabel", [] { return std::string("9999999"); }},
    {"Game.PlayTimeLabel", [] { return FitTime(5999.99f); }},
    {"Game.RoundsPlayedLabel", [] { return std::string("99999"); }},
    {"Game.KindSixTotalLabel", [] { return std::string("999999"); }},
    {"Game.PlayerLevelLabel", [] { return std::string("99"); }},
    {"Game.SpeedFactorLabel", [] { return std::string(GameLiterals::kSpeedFactorPrefix) + "10.0"; }},
    {"Game.OptionLevel0Label", [] { return std::string(GameLiterals::kOptionLevelPrefixes[0]) + "10"; }},
    {"Game.OptionLevel1Label", [] { return std::string(GameLiterals::kOptionLevelPrefixes[1]) + "10"; }},
    {"Game.OptionLevel2Label", [] { return std::string(GameLiterals::kOptionLevelPrefixes[2]) + "10"; }},
    {"Game.GoalDescriptionLabel", [] { return std::string("Collect 60 coins in one round"); }},
    {"Game.LevelTitleLabel", [] { return LongestOverWorlds([](int32_t w) { return LevelRecord::WorldName(w); }) + " - Level 10"; }},
    {"Game.ResultScoreLabel", [] { return std::string("99999"); }},
    {"Game.TimeBonusLabel", [] { return std::string("99999"); }},
    {"Game.TimeLabel", [] { return FitTime(599.99f); }},
    {"Game.CoinCountLabel", [] { return std::string("999"); }},
    {"Game.CoinPointsLabel", [] { return std::string("99999"); }},
    {"Game.StarScoresLabel", [] { return LongestOverWorlds([](int32_t w) { return LevelRecord::StarScoresText(w); }); }},
    {"Game.LevelTicker", [] { return std::string("Level 99"); }},
    {"Game.LockedLevelNotice", [] { return LongestOverWorlds([](int32_t w) { return LevelRecord::StarNeedText(w, 0, true); }); }},
    {"Game.RoundFinishedNotice", [] { return std::string("The recovery time ran out: this round is not booked"); }},
    {"Game.UnlockedTypeLabel", [] { return std::string("Interceptor"); }},
    {"Game.Board1NameLabel", [] { return kLongestName; }},
    {"Game.Board2NameLabel", [] { return kLongestName; }},
    {"Game.Board1TimeLabel", [] { return FitTime(5999.99f); }},
    {"Game.Board2TimeLabel", [] { return FitTime(5999.99f); }},
    {"Game.NameCursorMarker", [] { return std::string("^"); }},
    {"Game.NameSlotLabel", [] { return std::string("W"); }},
    {"Game.ResultsSummaryLabel", LongestSummary},
    {"Game.TripleCountLabel", [] { return std::string("9999"); }},
    {"Game.TriplePointsLabel", [] { return std::string("999999"); }},
    {"Game.PairCountLabel", [] { return std::string("9999"); }},
    {"Game.PairPointsLabel", [] { return std::string("999999"); }},
    // Written from elsewhere: the player types' locks by PlayerTypeLock,
    // the popups' texts by the lesson that shows them.
    {"PlayerType0LockText", [] { return std::string("Locked"); }},
    {"PlayerType1LockText", [] { return std::string("Locked"); }},
    {"PlayerType2LockText", [] { return std::string("Locked"); }},
    {"PlayerType3LockText", [] { return std::string("Locked"); }},
    {"PlayerType4LockText", [] { return std::string("Locked"); }},
    {"PlayerType5LockText", [] { return std::string("Locked"); }},
    {"MessageText", [] { return std::string("Hold Up to push on, Left and Right to turn: fly through the gate ahead"); }},
    {"NoticeText", [] { return std::string("Hold Up to push on, Left and Right to turn: fly through the gate ahead"); }},
};

const LongestText* FitFind(const std::string& key)
{
    for (const LongestText& entry : kLongest)
        if (key == entry.writer)
            return &entry;
    return nullptr;
}

std::string FitPathOf(NorvaEngine::Transform* transform, NorvaEngine::Transform* root)
{
    std::string path = trx::ToUtf8(transform->get_gameObject()->get_name());
    for (NorvaEngine::Transform* up = transform->get_parent(); FitAlive(up) && up != root; up = up->get_parent())
        path = trx::ToUtf8(up->get_gameObject()->get_name()) + "/" + path;
    return path;
}

bool FitIsSpace(char16_t c)
{
    return c == ' ' || c == '\n' || c == '\t' || c == '\r';
}
} // namespace

class LabelFitProbe : public NorvaEngine::ManagedBehaviour
{
public:
    // The panel prefabs' resource paths, separated by commas.
    trx::String* panels = nullptr;

    int32_t checked = 0;
    int32_t overflowing = 0;
    NorvaEngine::TextGenerator* generator = nullptr;

    void Start()
    {
        if (PlayerCommandLineValue("-labelFit") != "1")
            return;
        NorvaEngine::Object::DontDestroyOnLoad(get_gameObject());
        StartCoroutine(Run().Get());
    }

    // The longest text of a label: by a writer on its object, by its name,
    // or its own text.
    std::string Longest(NorvaUI::Text* label, bool& known)
    {
        known = true;
        NorvaEngine::GameObject* object = label->get_gameObject();
        trx::Array<NorvaEngine::ManagedBehaviour*>* behaviours = NorvaEngine::GetComponents<NorvaEngine::ManagedBehaviour>(object);
        for (int32_t i = 0; behaviours != nullptr && i < behaviours->Length(); ++i)
            if (const LongestText* entry = FitFind((*behaviours)[i]->GetClass()->FullName()))
                return entry->text();
        if (const LongestText* entry = FitFind(trx::ToUtf8(object->get_name())))
            return entry->text();
        const std::string own = trx::ToUtf8(label->get_text());
        known = !own.empty();
        return own;
    }

    void Check(NorvaUI::Text* label, const std::string& where, NorvaEngine::Transform* root)
    {
        ++checked;
        const std::string name = where + ": " + FitPathOf(label->get_transform(), root);
        bool known = false;
        const std::string longest = Longest(label, known);
        if (!known)
        {
            ++overflowing;
            FitSay(name + " has no longest text known");
            return;
        }
        if (generator == nullptr)
        {
            generator = trx::New<NorvaEngine::TextGenerator>();
            generator->Construct();
        }
        const NorvaEngine::Rect box = label->get_rectTransform()->get_rect();
        trx::String* text = trx::String::FromUtf8(longest);
        generator->Invalidate();
        generator->Populate(text, label->GetGenerationSettings(box.get_size()));
        trx::List<NorvaEngine::UIVertex>* verts = generator->get_verts();
        const float unitsPerPixel = 1.0f / label->get_pixelsPerUnit();
        // The generator closes each result with the quad of a line break.
        const int32_t quads = (verts->get_Count() - 4) / 4;
        int32_t drawn = 0;
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (int32_t q = 0; q < quads; ++q)
        {
            float qx0 = 1e9f, qy0 = 1e9f, qx1 = -1e9f, qy1 = -1e9f;
            for (int32_t c = 0; c < 4; ++c)
            {
                const NorvaEngine::Vector3 p = verts->get_Item(q * 4 + c).position;
                qx0 = std::fmin(qx0, p.x * unitsPerPixel);
                qx1 = std::fmax(qx1, p.x * unitsPerPixel);
                qy0 = std::fmin(qy0, p.y * unitsPerPixel);
                qy1 = std::fmax(qy1, p.y * unitsPerPixel);
            }
            if (qx1 - qx0 <= 0.0f || qy1 - qy0 <= 0.0f)
                continue;
            ++drawn;
            x0 = std::fmin(x0, qx0);
            x1 = std::fmax(x1, qx1);
            y0 = std::fmin(y0, qy0);
            y1 = std::fmax(y1, qy1);
        }
        int32_t glyphs = 0;
        for (int32_t i = 0; i < text->Length(); ++i)
            glyphs += FitIsSpace(text->Chars()[i]) ? 0 : 1;
        // A glyph's quad holds the font's padding and its bearing beyond the
        // pen: three pixels of slack across. Best fit fills the box by the
        // lines' height, under which the tails of g, p and y hang: five
        // pixels of slack up and down.
        constexpr float kSlackAcross = 3.0f;
        constexpr float kSlackUpDown = 5.0f;
        const bool inside = drawn == 0 || (x0 >= box.x - kSlackAcross && x1 <= box.x + box.width + kSlackAcross && y0 >= box.y - kSlackUpDown &&
                                           y1 <= box.y + box.height + kSlackUpDown);
        if (drawn >= glyphs && inside)
            return;
        ++overflowing;
        char size[160];
        std::snprintf(size, sizeof(size), " (box %.0fx%.0f, text %.0f..%.0f x %.0f..%.0f, %d of %d characters drawn)", double(box.width),
                      double(box.height), double(x0 - box.x), double(x1 - box.x), double(y0 - box.y), double(y1 - box.y), drawn, glyphs);
        FitSay(name + " overflows with \"" + longest + "\"" + size);
    }

    void CheckUnder(NorvaEngine::Transform* root, const std::string& where)
    {
        trx::Array<NorvaUI::Text*>* labels = NorvaEngine::GetComponentsInChildren<NorvaUI::Text>(root, true);
        for (int32_t i = 0; labels != nullptr && i < labels->Length(); ++i)
            Check((*labels)[i], where, root);
    }

    // Every label under every canvas of the loaded scenes but this probe's.
    void CheckScene(const std::string& where)
    {
        trx::Array<NorvaEngine::Canvas*>* canvases = NorvaEngine::FindObjectsOfType<NorvaEngine::Canvas>();
        for (int32_t i = 0; canvases != nullptr && i < canvases->Length(); ++i)
        {
            NorvaEngine::Transform* canvas = (*canvases)[i]->get_transform();
            if (!FitAlive(canvas->get_parent()))
                CheckUnder(canvas, where);
        }
    }

    void CheckPanel(const std::string& path, NorvaEngine::Transform* holder)
    {
        NorvaEngine::Object* asset = NorvaEngine::Resources::Load(trx::String::FromUtf8(path));
        if (asset == nullptr || !trx::IsSubclassOf(asset->GetClass(), trx::ClassOf<NorvaEngine::GameObject>()))
        {
            ++overflowing;
            FitSay(path + " is no panel");
            return;
        }
        auto* copy = static_cast<NorvaEngine::GameObject*>(NorvaEngine::Object::InstantiateUnder(asset, holder));
        // A panel that is a canvas of its own covers the screen, as its canvas
        // sizes it when it shows.
        NorvaEngine::RectTransform* root = NorvaEngine::GetComponent<NorvaEngine::RectTransform>(copy);
        if (FitAlive(root) && FitAlive(NorvaEngine::GetComponent<NorvaEngine::Canvas>(copy)))
        {
            root->set_anchorMin({0.0f, 0.0f});
            root->set_anchorMax({1.0f, 1.0f});
            root->set_sizeDelta({0.0f, 0.0f});
            root->set_anchoredPosition({0.0f, 0.0f});
        }
        // Laid out as on this screen: the anchors a portrait screen moves.
        trx::Array<PortraitAnchors*>* anchors = NorvaEngine::GetComponentsInChildren<PortraitAnchors>(copy->get_transform(), true);
        for (int32_t i = 0; anchors != nullptr && i < anchors->Length(); ++i)
            (*anchors)[i]->Awake();
        CheckUnder(copy->get_transform(), path);
        NorvaEngine::Object::DestroyImmediate(copy);
    }

    trx::Ref<trx::IEnumerator> Run()
    {
        // The menu's first panel is in after the controller's start.
        for (int32_t i = 0; i < 3; ++i)
            co_yield nullptr;
        const std::string size = std::to_string(NorvaEngine::Screen::get_width()) + "x" + std::to_string(NorvaEngine::Screen::get_height());
        CheckScene("menu");
        const int32_t menuLabels = checked;
        NorvaEngine::Canvas* canvas = NorvaEngine::FindObjectOfType<NorvaEngine::Canvas>();
        auto* holder = trx::New<NorvaEngine::GameObject>();
        trx::Array<trx::SystemType*>* kinds = trx::Array<trx::SystemType*>::New(1);
        (*kinds)[0] = NorvaEngine::TypeOf<NorvaEngine::RectTransform>();
        holder->ConstructWithComponents(trx::String::FromUtf8("LabelFitHolder"), kinds);
        auto* rect = NorvaEngine::GetComponent<NorvaEngine::RectTransform>(holder);
        rect->SetParentKeeping(canvas->get_transform(), false);
        rect->set_anchorMin({0.0f, 0.0f});
        rect->set_anchorMax({1.0f, 1.0f});
        rect->set_sizeDelta({0.0f, 0.0f});
        rect->set_anchoredPosition({0.0f, 0.0f});
        holder->SetActive(false);
        std::string list = panels != nullptr ? trx::ToUtf8(panels) : std::string();
        int32_t panelCount = 0;
        for (size_t start = 0; start < list.size();)
        {
            size_t end = list.find(',', start);
            if (end == std::string::npos)
                end = list.size();
            CheckPanel(list.substr(start, end - start), rect);
            ++panelCount;
            start = end + 1;
        }
        NorvaEngine::Object::DestroyImmediate(holder);
        const int32_t panelLabels = checked - menuLabels;
        // The entry scene of Meadow's first level, opened as a level tile opens
        // it, with a best time stored (without one its best time's label goes).
        RunModel([] {
            SceneLoader::SelectWorld(4);
            SceneLoader::currentLevel = SceneLoader::currentWorld->GetLevel(1);
            SceneLoader::currentLevel->SetLocalBestTimeIfLower(35.4f);
            SceneLoader::StartLevel(SceneLoader::currentLevel, 5);
            SceneLoader::LoadEntryScene();
        });
        for (int32_t i = 0; i < 4; ++i)
            co_yield nullptr;
        CheckScene("entry");
        FitSay("at " + size + " the menu's " + std::to_string(menuLabels) + " labels, " + std::to_string(panelCount) + " panels' " +
               std::to_string(panelLabels) + " and the entry scene's " + std::to_string(checked - menuLabels - panelLabels) + ": " +
               std::to_string(overflowing) + " overflow");
    }

    TRX_DECLARE_CLASS(LabelFitProbe, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(panels)
    TRX_PRIVATE_FIELDS(checked, overflowing, generator)
    TRX_METHODS(Start)
};
} // namespace Game

TRX_DEFINE_CLASS(Game::LabelFitProbe)
