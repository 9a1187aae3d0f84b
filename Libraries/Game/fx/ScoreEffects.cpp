/*
 * Shows the player's gains and times the small effects around them. BurstWatcher passes each
 * notified item kind to the detectors of that kind; a detector that sees enough of them close
 * together shakes the camera and has ToastSpawner show a message picked by BurstMessages. The
 * toasts in the scene are themselves the record of which slots are taken. Score popups stand
 * apart: Spawn clones and places one, and its Start dresses it and adds the TimedDestroy that
 * removes it. The delay behaviours share one form, a Start that launches a coroutine which waits
 * and then acts once.
 */
#include "Libraries/Game/fx/ScoreEffects.h"

#include <algorithm>
#include <string>

#include "Libraries/Game/GameLiterals.h"
#include "Libraries/Game/audio/Music.h"
#include "Libraries/Game/course/CourseBehaviours.h"
#include "Libraries/Game/play/CameraBehaviours.h"
#include "Libraries/Game/play/PlayHelpers.h"
#include "Libraries/Game/session/GameServices.h"
#include "Libraries/NorvaEngine/Animation.h"
#include "Libraries/NorvaEngine/Application.h"
#include "Libraries/NorvaEngine/Canvas.h"
#include "Libraries/NorvaEngine/GenericMethods.h"
#include "Libraries/NorvaEngine/MathTypes.h"
#include "Libraries/NorvaEngine/RectTransform.h"
#include "Libraries/NorvaEngine/Rendering.h"
#include "Libraries/NorvaEngine/Text.h"
#include "Libraries/UI/Text.h"
#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/String.h"

namespace Game
{
using Play::Exists;
using Play::Required;
using Play::Seconds;
namespace L = GameLiterals;

// ---- score popup ------------------------------------------------------------------

NorvaEngine::GameObject* ScorePopup::Spawn(const std::string& text, float x, float y, float z)
{
    NorvaEngine::GameObject* prefab = LoadPrefab(L::kScorePopupPrefab);
    // The clone copies the text from the prefab it is made of.
    Required(NorvaEngine::GetComponent<ScorePopup>(prefab))->text = trx::String::FromUtf8(text);
    auto* popup = NorvaEngine::CastTo<NorvaEngine::GameObject>(NorvaEngine::Object::Instantiate(prefab));
    popup->get_transform()->set_position(NorvaEngine::Vector3{x, y, z});
    return popup;
}

// The renderer and the text mesh may sit on a child, but the sound source is looked for on the
// popup's own object.
void ScorePopup::Start()
{
    NorvaEngine::Renderer* renderer = Required(NorvaEngine::GetComponentInChildren<NorvaEngine::Renderer>(this));
    renderer->set_sortingOrder(10);
    renderer->set_sortingLayerName(trx::String::FromUtf8(L::kScorePopupSortingLayer));
    Required(NorvaEngine::GetComponentInChildren<NorvaEngine::TextMesh>(this))->set_text(text != nullptr ? text : trx::String::FromUtf8(""));
    Log().Detail("Score popup " + (text != nullptr ? trx::ToUtf8(text) : std::string()));
    // Its chirp is an effect: heard while the sound option is on.
    PlayEffect(NorvaEngine::GetComponent<NorvaEngine::AudioSource>(this));
    // The delay is written after the component is added, so it must be in place before the
    // coroutine reads it; left at its default of 0, the popup would go without its two seconds.
    NorvaEngine::AddComponent<TimedDestroy>(get_gameObject())->delay = 2.0f;
}

void TimedDestroy::Start()
{
    StartCoroutine(DestroyLater().Get());
}

trx::Ref<trx::IEnumerator> TimedDestroy::DestroyLater()
{
    co_yield Seconds(delay);
    // Takes the whole object away, not just this component.
    NorvaEngine::Object::Destroy(get_gameObject());
}

// Replaces the default half second and hands the target back, so the call can be nested in
// another.
NorvaEngine::GameObject* DelayedAnimationPlay::AddTo(NorvaEngine::GameObject* target, float delay)
{
    Required(target);
    NorvaEngine::AddComponent<DelayedAnimationPlay>(target)->delay = delay;
    return target;
}

void DelayedAnimationPlay::Start()
{
    StartCoroutine(PlayLater().Get());
}

trx::Ref<trx::IEnumerator> DelayedAnimationPlay::PlayLater()
{
    co_yield Seconds(delay);
    // The Animation is fetched after the wait, so it needs to be on the object by then, not
    // already at Start.
    Required(NorvaEngine::GetComponent<NorvaEngine::Animation>(this))->Play();
}

NorvaEngine::GameObject* DelayedAnimationStop::AddTo(NorvaEngine::GameObject* target, float delay)
{
    Required(target);
    NorvaEngine::AddComponent<DelayedAnimationStop>(target)->delay = delay;
    return target;
}

void DelayedAnimationStop::Start()
{
    StartCoroutine(StopLater().Get());
}

trx::Ref<trx::IEnumerator> DelayedAnimationStop::StopLater()
{
    co_yield Seconds(delay);
    Required(NorvaEngine::GetComponent<NorvaEngine::Animation>(this))->Stop();
}

void Spinner::Update()
{
    // Scaling by the frame's time keeps the pace the same at any frame rate: a frame of 0.02 s
    // turns it 0.058 degrees, and a full turn takes about 124 s.
    Required(target)->Rotate(NorvaEngine::Vector3{0.0f, 0.0f, 2.9f * NorvaEngine::Time::get_deltaTime()}, NorvaEngine::Transform::kSpaceSelf);
}

// ---- toasts -----------------------------------------------------------------------------

namespace
{
// The low band's foot, as a fraction of the screen's height.
constexpr float kLowToastBottom = 0.12f;
} // namespace

// Reads the slots from the toasts now in the scene, so a slot is free again once its toast is
// gone. With toasts in 0 and 2 the answer is "1".
std::string ToastSpawner::FreeSlot()
{
    trx::Array<ToastSlot*>* slots = NorvaEngine::FindObjectsOfType<ToastSlot>();
    if (slots == nullptr || slots->Length() == 0)
        return "0";
    bool taken[3] = {false, false, false};
    // Slot numbers outside 0 to 2 are passed over, which keeps the index inside the array; two
    // toasts with the same number simply mark it twice.
    for (int32_t i = 0; i < slots->Length(); ++i)
        if (int32_t slot = (*slots)[i]->slot; slot >= 0 && slot < 3)
            taken[slot] = true;
    for (int32_t slot = 0; slot < 3; ++slot)
        if (!taken[slot])
            return std::to_string(slot);
    Log().LogWarning("Every toast slot is taken; the toast is not shown");
    return std::string();
}

// Gives null when no slot is free, so a caller must check before using the toast; PlaceLow accepts
// null.
NorvaEngine::GameObject* ToastSpawner::Show(const std::string& text)
{
    const std::string slot = FreeSlot();
    if (slot.empty())
        return nullptr;
    // The slot's number completes the prefab's name. That prefab must carry a ToastSlot with the
    // same number, or FreeSlot would offer the slot again while the toast is up.
    NorvaEngine::GameObject* toast = InstantiatePrefab((std::string(L::kToastPrefabPrefix) + slot).c_str());
    Required(NorvaEngine::GetComponentInChildren<NorvaUI::Text>(toast))->set_text(trx::String::FromUtf8(text));
    Log().Log("Toast " + slot + ": " + text);
    return toast;
}

void ToastSpawner::PlaceLow(NorvaEngine::GameObject* toast)
{
    if (!Exists(toast) || toast->get_transform()->get_childCount() < 1)
        return;
    // The band is the toast's first child; a toast laid out otherwise is left where it is.
    auto* band = dynamic_cast<NorvaEngine::RectTransform*>(toast->get_transform()->GetChild(0));
    if (!Exists(band))
        return;
    // Both anchors are read before either is written, so the height survives the move: a band from
    // 0.70 to 0.82 ends up from 0.12 to 0.24, with its x anchors unchanged.
    const NorvaEngine::Vector2 low = band->get_anchorMin(), high = band->get_anchorMax();
    const float height = high.y - low.y;
    band->set_anchorMin(NorvaEngine::Vector2{low.x, kLowToastBottom});
    band->set_anchorMax(NorvaEngine::Vector2{high.x, kLowToastBottom + height});
}

NorvaEngine::Canvas* ToastSpawner::SceneCanvas()
{
    trx::Array<NorvaEngine::Canvas*>* canvases = NorvaEngine::FindObjectsOfType<NorvaEngine::Canvas>();
    // A toast's canvas is known by a ToastSlot on the same object as the Canvas; one placed on a
    // child would not be noticed here.
    for (int32_t i = 0; canvases != nullptr && i < canvases->Length(); ++i)
        if (!Exists(NorvaEngine::GetComponent<ToastSlot>((*canvases)[i])))
            return (*canvases)[i];
    return nullptr;
}

// ---- bursts -----------------------------------------------------------------------------

namespace
{
// Lines can be added to or dropped from these lists without other changes, since Pick takes the
// length from the array's type.
const char* const kMessagesA[] = {"Sparkling!", "Shiny!", "Collector!", "Gleaming!", "Treasure hunter!", "Dazzling!", "Glittering!"};
const char* const kMessagesB[] = {"Bullseye!", "On target!", "Sharp shooter!", "Right on!", "Precise!"};
const char* const kMessagesC[] = {"Coin rush!", "Cha-ching!", "Jackpot!", "Rich run!", "Money maker!", "Gold fever!"};

// Relies on the integer Range leaving out its upper bound: for the five lines of kMessagesB it
// must give 0 to 4.
template<size_t N>
std::string Pick(const char* const (&list)[N])
{
    return list[NorvaEngine::Random::Range(int32_t(0), int32_t(N))];
}
} // namespace

std::string BurstMessages::MessageFor(int32_t kind)
{
    switch (kind)
    {
    case 0:
    case 1:
    case 2:
        return Pick(kMessagesA);
    case 3:
        return Pick(kMessagesB);
    case 6:
        return Pick(kMessagesC);
    default:
        break;
    }
    // The name table is indexed only from 0 to 25; a kind outside that is logged by its number.
    // The caller gets an empty string, not an error.
    const std::string name = kind >= 0 && kind < 26 ? L::kElementNames[kind] : std::to_string(kind);
    Log().Log("There is no praise for items of the kind " + name);
    return std::string();
}

bool ValueConvert::IntToBool(int32_t value)
{
    if (value == 0 || value == 1)
        return value == 1;
    trx::Raise(trx::CreateEngineException(("The value " + std::to_string(value) + " is neither 0 nor 1").c_str()));
    return false;
}

// Makes the list of times as well, which Register uses without a check, so a detector has to be
// made here.
BurstDetector* BurstDetector::Create(int32_t kind, int32_t count, float window)
{
    auto* detector = trx::New<BurstDetector>();
    detector->kind = kind;
    detector->count = count;
    detector->window = window;
    detector->times = trx::New<trx::List<float>>();
    return detector;
}

// Keeps the latest count times and compares their spread with the window. With a count of 3 and a
// window of 3, times 1, 2 and 3.5 spread over 2.5 and make a burst; nextTime becomes 13.5. The
// count must be at least 1, or there would be no first time to read.
bool BurstDetector::Register(float t)
{
    // Registrations during the rest are dropped, not stored for later.
    if (t < nextTime)
        return false;
    times->Add(t);
    // One time comes in per call, so dropping the oldest one is enough to keep the length at
    // count.
    if (times->Count() > count)
        times->RemoveAt(0);
    if (times->Count() < count)
        return false;
    float low = times->get_Item(0), high = low;
    for (int32_t i = 1; i < times->Count(); ++i)
        low = std::min(low, times->get_Item(i)), high = std::max(high, times->get_Item(i));
    // The comparison is strict: a spread equal to the window is no burst.
    if (!(window > high - low))
        return false;
    // The list is not cleared. The rest is longer than the widest window in BurstWatcher's table
    // (9), so the time that completed this burst cannot help make another; a window above 10 would
    // undo that.
    nextTime = t + 10.0f;
    return true;
}

void BurstDetector::Fire()
{
    CameraRig::Shake();
    ToastSpawner::Show(BurstMessages::MessageFor(kind));
}

void BurstWatcher::Awake()
{
    detectors = trx::New<trx::List<BurstDetector*>>();
    const struct
    {
        // Kind 6 has two rows, each with its own times and rest. With one item every half second
        // from time 0, the first row fires at 2.5 and the second at 4.
        int32_t kind, count;
        float window;
    } rows[] = {{6, 6, 3.0f}, {6, 9, 5.0f}, {3, 2, 9.0f}, {0, 3, 3.0f}, {1, 3, 3.0f}, {2, 3, 3.0f}};
    for (const auto& row : rows)
        detectors->Add(BurstDetector::Create(row.kind, row.count, row.window));
}

void BurstWatcher::Notify(int32_t kind)
{
    // The time is read once, so all detectors of the kind register the same moment.
    const float t = NorvaEngine::Time::get_time();
    if (detectors == nullptr)
        trx::RaiseNullReferenceException();
    // The kind is tested first, because Register stores the time: a detector must not record items
    // of other kinds.
    for (int32_t i = 0; i < detectors->Count(); ++i)
        if (BurstDetector* detector = detectors->get_Item(i); detector->kind == kind && detector->Register(t))
            detector->Fire();
}
} // namespace Game

TRX_DEFINE_CLASS(Game::ScorePopup)
TRX_DEFINE_CLASS(Game::TimedDestroy)
TRX_DEFINE_CLASS(Game::DelayedAnimationPlay)
TRX_DEFINE_CLASS(Game::DelayedAnimationStop)
TRX_DEFINE_CLASS(Game::Spinner)
TRX_DEFINE_CLASS(Game::ToastSlot)
TRX_DEFINE_CLASS(Game::BurstDetector)
TRX_DEFINE_CLASS(Game::BurstWatcher)
