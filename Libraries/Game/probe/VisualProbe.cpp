// A test build's probe of the play scene's small effects, beside the
// course driver: with -fxSpawn F it puts three ghost bodies by the craft at
// the play scene's frame F, one chasing it, one sinking and one trailing it
// at its own depth, and every -fxReport N frames after that it writes their
// distances and the first breathing hazard's radius against its own.
// With -fxElements F it puts a pulse, a vortex and a bell on the craft at
// frame F and, five frames later, writes the effectors' forces (scaled by
// the world's speed as they started), the speed the pulse's air leaves at,
// and what the bell scored. With -fxHazard F it puts spikes (a hazard with
// a burst time) and a coin on the craft at frame F, and 5 and 30 frames
// later writes the alpha and size the spikes' hit look gives them, the alpha
// of the copy of its art the taken coin left behind and the alpha its clip
// gives a score popup's text.
// In the menu, IntroProbe with -fxIntro 1 clears the intro's vector image
// at frame 10 and swaps it in again at frame 20; at frame 30 it hides the
// canvases and shows the emblem in the world under a colour shaker driven
// with level 1 every frame, towards red.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Libraries/Game/GameImage.h"
#include "Libraries/Game/GameLiterals.h"
#include "Libraries/Game/course/CourseBehaviours.h"
#include "Libraries/Game/fx/HitLook.h"
#include "Libraries/Game/fx/VisualEffects.h"
#include "Libraries/Game/lessons/SupportBehaviours.h"
#include "Libraries/Game/panels/ResultsScreen.h"
#include "Libraries/Game/panels/ResultsWidgets.h"
#include "Libraries/Game/panels/StatsLabels.h"
#include "Libraries/Game/player/PlayerBody.h"
#include "Libraries/Game/remote/BoardTabs.h"
#include "Libraries/Game/round/RoundBehaviours.h"
#include "Libraries/Game/session/GameServices.h"
#include "Libraries/Game/ui/Widgets.h"
#include "Libraries/Game/util/EngineHelpers.h"
#include "Libraries/NorvaEngine/Canvas.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/GenericMethods.h"
#include "Libraries/NorvaEngine/ParticleSystem.h"
#include "Libraries/NorvaEngine/Physics2D.h"
#include "Libraries/NorvaEngine/Rendering.h"
#include "Libraries/NorvaEngine/SceneManager.h"
#include "Libraries/VectorGraphics/SVGAsset.h"
#include "Libraries/VectorGraphics/SVGImage.h"
#include "Libraries/VectorGraphics/SVGRenderer.h"
#include "Platform/Trevix/String.h"

namespace Game
{
namespace
{
std::string Fixed(float value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.3f", std::fabs(value) < 0.0005f ? 0.0 : double(value));
    return text;
}

int32_t ProbeArgument(const std::vector<std::string>& arguments, const char* name)
{
    for (size_t i = 0; i + 1 < arguments.size(); ++i)
        if (arguments[i] == name)
            return std::atoi(arguments[i + 1].c_str());
    return 0;
}

bool Alive(NorvaEngine::Object* object)
{
    return NorvaEngine::Object::op_Implicit(object);
}

float Distance(NorvaEngine::Vector3 a, NorvaEngine::Vector3 b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}
} // namespace

class VisualProbe : public NorvaEngine::ManagedBehaviour
{
public:
    void Awake() { NorvaEngine::Object::DontDestroyOnLoad(get_gameObject()); }

    void Start()
    {
        const std::vector<std::string> arguments = PlayerCommandLine();
        m_Spawn = ProbeArgument(arguments, "-fxSpawn");
        m_Report = ProbeArgument(arguments, "-fxReport");
        m_Elements = ProbeArgument(arguments, "-fxElements");
        m_Hazard = ProbeArgument(arguments, "-fxHazard");
        m_BoardTab = ProbeArgument(arguments, "-boardTab");
        m_LabelReport = ProbeArgument(arguments, "-labelReport");
    }

    void Update()
    {
        ProbeBoards();
        if (m_Spawn <= 0 && m_Elements <= 0 && m_Hazard <= 0)
            return;
        PlayerBody* craft = NorvaEngine::FindObjectOfType<PlayerBody>();
        if (!Alive(craft))
            return;
        ++m_Frames;
        const NorvaEngine::Vector3 at = craft->get_transform()->get_position();
        ProbeElements(at);
        if (m_Frames == m_Hazard)
        {
            m_Spikes = InstantiatePrefab((std::string(GameLiterals::kElementFolder) + "Spikes").c_str());
            m_Spikes->get_transform()->set_position(at);
            m_SpikesScale = m_Spikes->get_transform()->get_localScale().x;
            InstantiatePrefab((std::string(GameLiterals::kElementFolder) + "Coin").c_str())->get_transform()->set_position(at);
            Log().Log("Effects probe: spikes and a coin put on the craft at frame " + std::to_string(m_Frames));
        }
        if ((m_Frames == m_Hazard + 5 || m_Frames == m_Hazard + 30) && Alive(m_Spikes) && m_SpikesScale > 0.0f)
            if (auto* art = NorvaEngine::GetComponent<VectorGraphics::SVGRenderer>(m_Spikes); NorvaEngine::Object::op_Implicit(art))
                Log().Log("Effects at frame " + std::to_string(m_Frames) + ": the spikes' hit look shows them at alpha " + Fixed(art->color.a) +
                          " and size " + Fixed(m_Spikes->get_transform()->get_localScale().x / m_SpikesScale) + ", the coin's copy " + CoinCopy() +
                          PopupAlpha());
        if (m_Frames == m_Spawn)
        {
            m_Chaser = Ghost("Chaser", NorvaEngine::Vector3{at.x + 5.0f, at.y, at.z});
            NorvaEngine::AddComponent<PlayerChaser>(m_Chaser);
            m_Sinker = Ghost("Sinker", NorvaEngine::Vector3{at.x - 3.0f, at.y + 2.0f, at.z});
            NorvaEngine::AddComponent<SinkingObject>(m_Sinker);
            m_SinkerStart = at.y + 2.0f;
            m_Follower = Ghost("Follower", NorvaEngine::Vector3{at.x, at.y + 4.0f, 3.0f});
            NorvaEngine::AddComponent<PlayerLerpFollower>(m_Follower);
            Log().Log("Effects probe: three ghosts put by the craft at frame " + std::to_string(m_Frames));
        }
        if (m_Report > 0 && m_Frames > m_Spawn && (m_Frames - m_Spawn) % m_Report == 0 && Alive(m_Chaser))
        {
            const NorvaEngine::Vector3 follower = m_Follower->get_transform()->get_position();
            std::string line = "Effects at frame " + std::to_string(m_Frames) + ": chaser " +
                               Fixed(Distance(m_Chaser->get_transform()->get_position(), at)) + ", sinker " +
                               Fixed(m_Sinker->get_transform()->get_position().y - m_SinkerStart) + ", follower " +
                               Fixed(Distance(NorvaEngine::Vector3{follower.x, follower.y, at.z}, at)) + " at z " + Fixed(follower.z);
            if (!Alive(m_Pulse))
                m_Pulse = NorvaEngine::FindObjectOfType<ColliderPulse>();
            if (Alive(m_Pulse) && Alive(m_Pulse->circle) && m_Pulse->baseRadius > 0.0f)
                line += ", pulse " + Fixed(m_Pulse->circle->get_radius() / m_Pulse->baseRadius);
            Log().Log(line);
        }
    }

    TRX_DECLARE_CLASS(VisualProbe, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Awake, Start, Update)
    TRX_PRIVATE_FIELDS(m_Chaser, m_Sinker, m_Follower, m_Pulse, m_Placed, m_Spikes)

private:
    void ProbeElements(NorvaEngine::Vector3 at)
    {
        if (m_Elements <= 0)
            return;
        if (m_Frames == m_Elements)
        {
            m_Placed = trx::Array<NorvaEngine::GameObject*>::New(3);
            const char* names[] = {"Pulse", "Vortex", "Bell"};
            for (int32_t i = 0; i < 3; ++i)
            {
                (*m_Placed)[i] = InstantiatePrefab((std::string(GameLiterals::kElementFolder) + names[i]).c_str());
                (*m_Placed)[i]->get_transform()->set_position(at);
            }
            m_ScoreBefore = ScoreKeeper::Instance()->score;
            Log().Log("Effects probe: a pulse, a vortex and a bell put on the craft at frame " + std::to_string(m_Frames));
        }
        if (m_Frames == m_Elements + 5 && m_Placed != nullptr)
        {
            auto* point = NorvaEngine::GetComponent<NorvaEngine::PointEffector2D>((*m_Placed)[0]);
            auto* area = NorvaEngine::GetComponent<NorvaEngine::AreaEffector2D>((*m_Placed)[1]);
            Log().Log("Effects at frame " + std::to_string(m_Frames) + ": pulse force " + (Alive(point) ? Fixed(point->get_forceMagnitude()) : "none") +
                      ", vortex force " + (Alive(area) ? Fixed(area->get_forceMagnitude()) : "none") + ", the bell scored " +
                      std::to_string(ScoreKeeper::Instance()->score - m_ScoreBefore));
            auto* air = NorvaEngine::GetComponentInChildren<NorvaEngine::ParticleSystem>((*m_Placed)[0]);
            Log().Log("Effects at frame " + std::to_string(m_Frames) + ": the pulse's air leaves at " + (Alive(air) ? Fixed(air->get_startSpeed()) : "none"));
        }
    }

    // The alpha of the copy a taken coin left, or that none is left.
    static std::string CoinCopy()
    {
        trx::Array<HitLook*>* looks = NorvaEngine::FindObjectsOfType<HitLook>();
        for (int32_t i = 0; looks != nullptr && i < looks->Length(); ++i)
        {
            HitLook* look = (*looks)[i];
            auto* art = NorvaEngine::GetComponent<VectorGraphics::SVGRenderer>(look);
            if (look->fadeAway && look->IsPlaying() && NorvaEngine::Object::op_Implicit(art))
                return "fades at alpha " + Fixed(art->color.a);
        }
        return "is gone";
    }

    // The alpha its clip gives the text of a score popup on the course.
    static std::string PopupAlpha()
    {
        TextMeshAlpha* text = NorvaEngine::FindObjectOfType<TextMeshAlpha>();
        return NorvaEngine::Object::op_Implicit(text) ? ", a score popup's text at alpha " + Fixed(text->alpha) : std::string(", no score popup");
    }

    static NorvaEngine::GameObject* Ghost(const char* name, NorvaEngine::Vector3 at)
    {
        NorvaEngine::GameObject* ghost = InstantiatePrefab(GameLiterals::kGhostPrefab);
        ghost->set_name(trx::String::FromUtf8(name));
        ghost->get_transform()->set_position(at);
        return ghost;
    }

    template<class T>
    static std::string LabelText()
    {
        T* label = NorvaEngine::FindObjectOfType<T>();
        return Alive(label) ? "\"" + trx::ToUtf8(label->GetText()) + "\"" : std::string("none");
    }

    // Next's caption, and the lock over it while it shows (shut, or open
    // at the fanfare's end).
    static std::string LockText()
    {
        NextLevelLockText* lock = NorvaEngine::FindObjectOfType<NextLevelLockText>();
        NorvaUI::Text* text = Alive(lock) ? NorvaEngine::GetComponent<NorvaUI::Text>(lock) : nullptr;
        if (text == nullptr)
            return "none";
        std::string shown = "\"" + trx::ToUtf8(text->get_text()) + "\"";
        FanfareDisplay* display = NorvaEngine::FindObjectOfType<FanfareDisplay>();
        SpriteCycler* look = Alive(display) ? NorvaEngine::GetComponent<SpriteCycler>(display) : nullptr;
        if (Alive(display) && display->get_enabled() && Alive(look))
            shown += look->index == 0 ? ", lock shut" : ", lock open";
        return shown;
    }

    // -boardTab N clicks the results' tab of remote board N (1 or 2) once
    // it shows; -labelReport N writes what the board panel and the board
    // labels read, every N frames while the results show.
    void ProbeBoards()
    {
        if (m_BoardTab <= 0 && m_LabelReport <= 0)
            return;
        trx::Array<BoardTab*>* tabs = NorvaEngine::FindObjectsOfType<BoardTab>();
        if (tabs == nullptr || tabs->Length() == 0)
            return;
        ++m_ResultsFrames;
        for (int32_t i = 0; m_BoardTab > 0 && !m_TabClicked && i < tabs->Length(); ++i)
            if ((*tabs)[i]->Kind() == m_BoardTab)
            {
                (*tabs)[i]->Click();
                m_TabClicked = true;
                Log().Log("Results probe: the tab of board " + std::to_string(m_BoardTab) + " is clicked");
            }
        if (m_LabelReport > 0 && m_ResultsFrames % m_LabelReport == 0)
            Log().Log("Results probe at frame " + std::to_string(m_ResultsFrames) + ": panel " + LabelText<BoardTitleLabel>() + " " +
                      LabelText<BoardValueLabel>() + ", board 1 " + LabelText<Board1NameLabel>() + " " + LabelText<Board1TimeLabel>() + ", board 2 " +
                      LabelText<Board2NameLabel>() + " " + LabelText<Board2TimeLabel>() + ", coins " + LabelText<CoinCountLabel>() + " " +
                      LabelText<CoinPointsLabel>() + ", next " + LockText());
    }

    int32_t m_BoardTab = 0;
    int32_t m_LabelReport = 0;
    int32_t m_ResultsFrames = 0;
    bool m_TabClicked = false;
    int32_t m_Spawn = 0;
    int32_t m_Report = 0;
    int32_t m_Frames = 0;
    int32_t m_Elements = 0;
    int32_t m_Hazard = 0;
    int32_t m_ScoreBefore = 0;
    trx::Array<NorvaEngine::GameObject*>* m_Placed = nullptr;
    float m_SinkerStart = 0.0f;
    NorvaEngine::GameObject* m_Chaser = nullptr;
    NorvaEngine::GameObject* m_Sinker = nullptr;
    NorvaEngine::GameObject* m_Follower = nullptr;
    ColliderPulse* m_Pulse = nullptr;
    NorvaEngine::GameObject* m_Spikes = nullptr;
    float m_SpikesScale = 0.0f;
};

class IntroProbe : public NorvaEngine::ManagedBehaviour
{
public:
    void Start()
    {
        m_On = ProbeArgument(PlayerCommandLine(), "-fxIntro") != 0;
        m_ActorReport = ProbeArgument(PlayerCommandLine(), "-introReport");
    }

    // The intro's actors' scales, which their animators pop on the trigger.
    void ReportActors()
    {
        IntroActorA* a = NorvaEngine::FindObjectOfType<IntroActorA>();
        IntroActorB* b = NorvaEngine::FindObjectOfType<IntroActorB>();
        if (!Alive(a) || !Alive(b))
            return;
        Log().Log("Intro actors at frame " + std::to_string(m_ActorFrames) + ": " + Fixed(a->get_transform()->get_localScale().x) + " " +
                  Fixed(b->get_transform()->get_localScale().x));
    }

    void Update()
    {
        ++m_ActorFrames;
        if (m_ActorReport > 0 && m_ActorFrames % m_ActorReport == 0)
            ReportActors();
        if (!m_On)
            return;
        ++m_Frames;
        IntroImageSwap* swap = NorvaEngine::FindObjectOfType<IntroImageSwap>();
        if (m_Frames == 10 || m_Frames == 20)
        {
            auto* image = NorvaEngine::GetComponent<VectorGraphics::SVGImage>(swap);
            if (m_Frames == 10)
                image->set_vectorGraphics(nullptr);
            else
                IntroImageSwap::Apply(swap);
            Log().Log(std::string("Intro probe: the intro image shows ") +
                      (Alive(image->get_vectorGraphics()) ? trx::ToUtf8(image->get_vectorGraphics()->get_name()) : std::string("nothing")));
        }
        if (m_Frames == 30)
        {
            trx::Array<NorvaEngine::Canvas*>* canvases = NorvaEngine::FindObjectsOfType<NorvaEngine::Canvas>();
            for (int32_t i = 0; canvases != nullptr && i < canvases->Length(); ++i)
                (*canvases)[i]->set_enabled(false);
            auto* art = trx::New<NorvaEngine::GameObject>();
            art->ConstructWithName(trx::String::FromUtf8("ShakenEmblem"));
            art->get_transform()->set_position(NorvaEngine::Vector3{0.0f, 0.0f, 1.0f});
            art->get_transform()->set_localScale(NorvaEngine::Vector3{8.0f, 8.0f, 1.0f});
            NorvaEngine::AddComponent<NorvaEngine::MeshFilter>(art);
            NorvaEngine::AddComponent<NorvaEngine::MeshRenderer>(art);
            auto* renderer = NorvaEngine::AddComponent<VectorGraphics::SVGRenderer>(art);
            renderer->set_vectorGraphics(
                NorvaEngine::CastTo<VectorGraphics::SVGAsset>(NorvaEngine::Resources::Load(trx::String::FromUtf8(GameLiterals::kIntroImageResource))));
            m_Shaker = NorvaEngine::AddComponent<ColorShaker>(art);
            m_Shaker->graphic = renderer;
            m_Shaker->useNoise = false;
            m_Shaker->amplitudeR = 1.0f;
            m_Shaker->speedA = 10.0f;
        }
        if (m_Frames > 30 && Alive(m_Shaker))
        {
            m_Shaker->Drive(1.0f);
            if (m_Frames == 60)
            {
                const NorvaEngine::Color c = m_Shaker->graphic->color;
                Log().Log("Intro probe: the shaken tint is " + Fixed(c.r) + " " + Fixed(c.g) + " " + Fixed(c.b) + " " + Fixed(c.a));
            }
        }
    }

    TRX_DECLARE_CLASS(IntroProbe, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Start, Update)
    TRX_PRIVATE_FIELDS(m_Shaker)

private:
    bool m_On = false;
    int32_t m_Frames = 0;
    int32_t m_ActorReport = 0;
    int32_t m_ActorFrames = 0;
    ColorShaker* m_Shaker = nullptr;
};
} // namespace Game

TRX_DEFINE_CLASS(Game::VisualProbe)
TRX_DEFINE_CLASS(Game::IntroProbe)
