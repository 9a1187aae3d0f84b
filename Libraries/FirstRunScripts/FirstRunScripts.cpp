/*
 * Scripts that exercise engine features and write what they observe to the log through one helper,
 * Say. The drifter subscribes to scene events in Awake and to the camera callback in Start; the
 * counter its Update raises decides when its render callbacks speak. Several other scripts keep a
 * counter or a flag so that they speak once or at chosen steps. The audio filter works in two
 * halves: its filter callback stores the block layout in atomics, and its Update picks that up and
 * logs it.
 */
#include "Libraries/FirstRunScripts/FirstRunScripts.h"

#include <cstdio>
#include <string>
#include <thread>

#include "Libraries/NorvaEngine/Application.h"
#include "Libraries/NorvaEngine/Camera.h"
#include "Libraries/NorvaEngine/Debug.h"
#include "Libraries/NorvaEngine/Display.h"
#include "Libraries/NorvaEngine/Input.h"
#include "Libraries/NorvaEngine/MathTypes.h"
#include "Libraries/NorvaEngine/Physics2D.h"
#include "Libraries/NorvaEngine/SceneManager.h"
#include "Libraries/NorvaEngine/TouchScreenKeyboard.h"
#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/String.h"
#include "Platform/Trevix/corlib/Misc.h"

namespace FirstRun
{
namespace
{
// Three decimals: every position the rule gives is exact in that many.
std::string Describe(NorvaEngine::Vector3 position)
{
    // snprintf cuts a longer text at the buffer's end, so a huge coordinate shortens the line
    // instead of overrunning it. (0.125, 0, 0) becomes "(0.125, 0.000, 0.000)".
    char text[96];
    std::snprintf(text, sizeof(text), "(%.3f, %.3f, %.3f)", static_cast<double>(position.x), static_cast<double>(position.y),
                  static_cast<double>(position.z));
    return text;
}

void Say(const std::string& text)
{
    NorvaEngine::Debug::Log(trx::String::FromUtf8(text));
}

const char* PhaseName(int32_t phase)
{
    static const char* const kNames[] = {"began", "moved", "stationary", "ended", "cancelled"};
    // The phase is the index into the table, so 3 gives "ended". The bound 5 must stay equal to
    // the number of names, and a negative or larger phase reads nothing from the table.
    return phase >= 0 && phase < 5 ? kNames[phase] : "unknown";
}

// The touches of this frame as the script API hands them over, with the
// frame's count and time.
void ReportTouches()
{
    const int32_t count = NorvaEngine::Input::get_touchCount();
    for (int32_t i = 0; i < count; ++i)
    {
        const NorvaEngine::ScriptTouch touch = NorvaEngine::Input::GetTouch(i);
        char text[160];
        std::snprintf(text, sizeof(text), "Drifter sees touch %d %s at (%.1f, %.1f) in frame %d at %.2f s", touch.get_touchId(), PhaseName(touch.get_phase()),
                      static_cast<double>(touch.get_position().x), static_cast<double>(touch.get_position().y), NorvaEngine::Time::get_frameCount(),
                      static_cast<double>(NorvaEngine::Time::get_time()));
        Say(text);
    }
}
std::string SceneName(NorvaEngine::Scene scene)
{
    // A null name gives a bare none, while an empty name gives a pair of quotes, so the log tells
    // the two apart.
    trx::String* name = scene.get_name();
    return name != nullptr ? "'" + name->ToUtf8() + "'" : "none";
}
} // namespace

void Drifter::Awake()
{
    Say("Drifter Awake");
    // Both handlers are static, so the delegates are made with a null target and the handlers
    // cannot use the drifter's fields.
    NorvaEngine::SceneManager::add_sceneLoaded(trx::CreateDelegate<NorvaEngine::SceneLoadedHandler>(nullptr, trx::MethodOf<Drifter>(&Drifter::OnSceneLoaded)));
    NorvaEngine::SceneManager::add_activeSceneChanged(
        trx::CreateDelegate<NorvaEngine::ActiveSceneChangedHandler>(nullptr, trx::MethodOf<Drifter>(&Drifter::OnActiveSceneChanged)));
}

void Drifter::OnSceneLoaded(NorvaEngine::Scene scene, int32_t mode)
{
    Say("Drifter heard scene " + SceneName(scene) + " loaded in mode " + std::to_string(mode));
}

void Drifter::OnActiveSceneChanged(NorvaEngine::Scene previous, NorvaEngine::Scene next)
{
    Say("Drifter heard the active scene change from " + SceneName(previous) + " to " + SceneName(next));
}

void Drifter::Start()
{
    Say("Drifter Start at " + Describe(get_transform()->get_position()));
    if (anchor != nullptr)
        Say("Drifter anchored at " + Describe(anchor->get_position()));
    std::string named = "Drifter waypoints";
    // A null array counts as length 0, which keeps the loop from touching Data() and makes the
    // line end in " none". Points (1, 2) and (3, 4) give "Drifter waypoints (1.000, 2.000) (3.000,
    // 4.000)".
    const int64_t count = waypoints != nullptr ? waypoints->Length() : 0;
    for (int64_t i = 0; i < count; ++i)
    {
        char text[64];
        std::snprintf(text, sizeof(text), " (%.3f, %.3f)", static_cast<double>(waypoints->Data()[i].x), static_cast<double>(waypoints->Data()[i].y));
        named += text;
    }
    Say(count > 0 ? named : named + " none");
    // The shell's on-screen keyboard opens with the text it was given.
    NorvaEngine::TouchScreenKeyboard* keyboard = NorvaEngine::TouchScreenKeyboard::OpenMultiline(trx::String::FromUtf8("name"), 0, false, false);
    keyboard->set_active(true);
    Say(std::string("Drifter keyboard supported ") + (NorvaEngine::TouchScreenKeyboard::get_isSupported() ? "yes" : "no") + ", active " +
        (keyboard->get_active() ? "yes" : "no") + ", text '" + keyboard->get_text()->ToUtf8() + "'");
    NorvaEngine::Handheld::Vibrate();
    auto* display = trx::New<NorvaEngine::Display>();
    display->Construct();
    // No display is -1 wide, so the logged size shows whether the call wrote its two outputs.
    int32_t width = -1, height = -1;
    NorvaEngine::Display::GetRenderingExtImpl(display->nativeDisplay, width, height);
    Say("Drifter display without a handle is " + std::to_string(width) + "x" + std::to_string(height));
    // The displays the shell published.
    trx::Array<NorvaEngine::Display*>* displays = NorvaEngine::Display::get_displays();
    NorvaEngine::Display* main = NorvaEngine::Display::get_main();
    const NorvaEngine::Vector3 mouse = NorvaEngine::Display::RelativeMouseAt({10.0f, 20.0f, 0.0f});
    // RelativeMouseAt puts the display's number in z and the position on that display in x and y;
    // the casts to int drop any fraction.
    Say("Drifter sees " + std::to_string(displays->Length()) + " display(s), the main one " + std::to_string(main->get_renderingWidth()) + "x" +
        std::to_string(main->get_renderingHeight()) + " of " + std::to_string(main->get_systemWidth()) + "x" + std::to_string(main->get_systemHeight()) +
        ", (10, 20) on display " + std::to_string(int(mouse.z)) + " at (" + std::to_string(int(mouse.x)) + ", " + std::to_string(int(mouse.y)) + ")");
    Drifter* self = this;
    // The delegate is kept in a field because OnDestroy must remove this same one. The closure
    // holds a plain pointer to the drifter, so it must not stay subscribed once the drifter is
    // gone.
    m_SeenByCamera = trx::MakeClosureDelegate<NorvaEngine::CameraCallback>([self](NorvaEngine::Camera* camera) {
        // The count is 1 from the end of the first move until the second, so each named line
        // belongs to that one frame.
        if (self->updates == 1 && camera != nullptr)
            Say("Drifter drawn by " + camera->get_name()->ToUtf8() + " after update 1");
    });
    // DelegateCombine returns the joined delegate and leaves the old one as it was, so the result
    // has to be stored back; handlers already subscribed stay in it.
    NorvaEngine::Camera::onPreRender =
        static_cast<NorvaEngine::CameraCallback*>(trx::DelegateCombine(NorvaEngine::Camera::onPreRender, m_SeenByCamera));
    // Sent as the last step, so Announce's first line follows all the lines Start writes itself.
    SendMessage(trx::String::FromUtf8("Announce"));
}

void Drifter::OnDestroy()
{
    // Takes out the drifter's own closure and leaves the handlers of others subscribed.
    NorvaEngine::Camera::onPreRender =
        static_cast<NorvaEngine::CameraCallback*>(trx::DelegateRemove(NorvaEngine::Camera::onPreRender, m_SeenByCamera));
}

// The counter is raised inside the condition, so its number counts the calls made while updates is
// 1, not those of the whole run.
void Drifter::OnRenderObject()
{
    // Once after each camera's render: the monitor camera's, then the main one's.
    if (updates == 1)
        Say("Drifter OnRenderObject " + std::to_string(++m_RenderObjectCalls) + " after update 1");
}

void Drifter::OnWillRenderObject()
{
    // Once a frame while the main camera sees the sprite; the first two
    // frames are enough to show it.
    if (++m_WillRenderCalls <= 2)
        Say("Drifter will render " + std::to_string(m_WillRenderCalls) + " after update " + std::to_string(updates));
}

trx::Ref<trx::IEnumerator> Drifter::Announce()
{
    Say("Drifter Announce by message at " + Describe(get_transform()->get_position()));
    co_yield nullptr;
    // The position is read anew after the pause, so it includes the moves that Update made in
    // between.
    Say("Drifter Announce resumes at " + Describe(get_transform()->get_position()));
    // The coroutine sleeps until the engine has freed what nothing refers to.
    co_yield NorvaEngine::Resources::UnloadUnusedAssets();
    // How many frames the unloading takes depends on the loading thread.
    Say("Drifter Announce waited for unused assets to unload");
}

void Drifter::Update()
{
    NorvaEngine::Transform* transform = get_transform();
    NorvaEngine::Vector3 position = transform->get_position();
    // get_position gave a copy, so the sum moves nothing until set_position stores it. From x = 0
    // at a speed of 0.125, three updates log 0.125, 0.250 and 0.375; 0.125 is a power of two, so
    // no rounding builds up here.
    position.x += speed;
    transform->set_position(position);
    // Raised after the move and before the log line, so number n stands beside the position after
    // n moves. The render callbacks that wait for the value 1 depend on this too.
    ++updates;
    Say("Drifter update " + std::to_string(updates) + " at " + Describe(transform->get_position()));
    ReportTouches();
}

void Photographer::Update()
{
    // The counter is raised on every call, even after the request, so the value 2 is met once and
    // the screenshot is not asked for again.
    if (++updates != 2)
        return;
    NorvaEngine::Application::CaptureScreenshotScaled(trx::String::FromUtf8("super.png"), 40);
    Say("Photographer asked for super.png at super size 40");
}

void ImageCopier::OnRenderImage(NorvaEngine::RenderTexture* source, NorvaEngine::RenderTexture* destination)
{
    // The copy has to happen on every call, outside the test below, or later frames would reach
    // the destination without a picture.
    NorvaEngine::Graphics::Blit(source, destination);
    // The old value of the counter is compared, so the first call logs and later ones stay quiet.
    // A null destination stands for the screen.
    if (m_Copies++ == 0)
        Say(destination != nullptr ? "ImageCopier copied the picture into a texture" : "ImageCopier copied the picture to the screen");
}

void OpaqueImageCopier::OnRenderImage(NorvaEngine::RenderTexture* source, NorvaEngine::RenderTexture* destination)
{
    // Later drawing builds on this copy, so it is made on each call; only the log line is limited
    // to the first.
    NorvaEngine::Graphics::Blit(source, destination);
    if (m_Copies++ == 0)
        Say(destination != nullptr ? "OpaqueImageCopier copied the opaque picture into a texture" : "OpaqueImageCopier copied the opaque picture to the screen");
}

void Vanisher::OnBecameVisible()
{
    // Logged before the destruction, because DestroyImmediate takes this script along with its
    // game object; no member may be used after that call.
    Say("Vanisher destroys its game object as it becomes visible");
    NorvaEngine::Object::DestroyImmediate(get_gameObject());
}

void Faller::FixedUpdate()
{
    // The old value is taken, so steps is the number of earlier calls: 0 in the first call and 50
    // in the fifty-first, the two that log.
    const int32_t steps = fixedUpdates++;
    if (steps != 0 && steps != 50)
        return;
    const NorvaEngine::Vector3 position = get_transform()->get_position();
    char text[128];
    std::snprintf(text, sizeof(text), "Faller after %d fixed steps at (%.4f, %.4f, %.4f)", static_cast<int>(steps), static_cast<double>(position.x),
                  static_cast<double>(position.y), static_cast<double>(position.z));
    Say(text);
}

void ContactLogger::OnTriggerEnter2D(NorvaEngine::Collider2D* other)
{
    Say(get_name()->ToUtf8() + " saw " + other->get_name()->ToUtf8() + " enter in frame " + std::to_string(NorvaEngine::Time::get_frameCount()));
}

void ContactLogger::OnTriggerExit2D(NorvaEngine::Collider2D* other)
{
    Say(get_name()->ToUtf8() + " saw " + other->get_name()->ToUtf8() + " leave in frame " + std::to_string(NorvaEngine::Time::get_frameCount()));
}

void ContactLogger::OnCollisionEnter2D(NorvaEngine::Collision2D* collision)
{
    trx::Array<NorvaEngine::ContactPoint2D>* contacts = collision->get_contacts();
    // With a null or empty contact array the line reports 0 contacts and a default normal, and
    // Data() is not touched. With several contacts only the first one's normal is shown.
    const int64_t count = contacts != nullptr ? contacts->Length() : 0;
    const NorvaEngine::Vector2 normal = count > 0 ? contacts->Data()[0].m_Normal : NorvaEngine::Vector2{};
    char text[160];
    std::snprintf(text, sizeof(text), " in frame %d with %d contacts, normal (%.2f, %.2f)", NorvaEngine::Time::get_frameCount(), static_cast<int>(count),
                  // Adding 0 prints a negative zero as 0.00.
                  static_cast<double>(normal.x + 0.0f), static_cast<double>(normal.y + 0.0f));
    Say(get_name()->ToUtf8() + " hit by " + collision->get_collider()->get_name()->ToUtf8() + text);
    // What a ray straight down from the origin meets first (triggers count).
    const NorvaEngine::RaycastHit2D hit = NorvaEngine::Physics2D::Raycast(NorvaEngine::Vector2{0.0f, 0.0f}, NorvaEngine::Vector2{0.0f, -1.0f});
    // A ray that meets nothing leaves the hit without a collider, and then no second line is
    // written.
    if (hit.get_collider() != nullptr)
    {
        // The buffer can be used again because its earlier text has already been copied into the
        // logged string.
        std::snprintf(text, sizeof(text), " %.2f below the origin", static_cast<double>(hit.get_fraction()));
        Say("A ray down from the origin meets " + hit.get_collider()->get_name()->ToUtf8() + text);
    }
}

void SpectrumProbe::Update()
{
    // Without a source there is nothing to read, and once the peak has been logged the probe stays
    // idle.
    if (source == nullptr || reported)
        return;
    trx::Array<float>* spectrum = trx::Array<float>::New(kBins);
    source->GetSpectrumData(spectrum, 0, NorvaEngine::FFTWindow::Hanning);
    // Bin 0 is the first candidate, so the search starts at 1. The strict comparison keeps the
    // lower bin on a tie: levels 0.2, 0.5, 0.5 give bin 1.
    int32_t loudest = 0;
    for (int32_t i = 1; i < kBins; ++i)
        if ((*spectrum)[i] > (*spectrum)[loudest])
            loudest = i;
    // A peak under 0.01 counts as silence. reported is still false here, so the next update tries
    // again.
    if ((*spectrum)[loudest] < 0.01f)
        return;
    reported = true;
    Say("SpectrumProbe peak at bin " + std::to_string(loudest) + " of " + std::to_string(kBins));
}

namespace
{
// Shared by all the halvers and set in Awake. Until then it holds the id of no thread, which no
// running thread's id equals.
std::thread::id s_MainThread;
}

void AudioHalver::Awake()
{
    s_MainThread = std::this_thread::get_id();
}

void AudioHalver::OnAudioFilterRead(trx::Array<float>* data, int32_t channelCount)
{
    // The array is both input and output, so the samples are changed in place: 0.8 becomes 0.4.
    for (float& sample : *data)
        sample *= 0.5f;
    // Read by the main thread: each value on its own, relaxed.
    __atomic_store_n(&samples, data->Length(), __ATOMIC_RELAXED);
    __atomic_store_n(&channels, channelCount, __ATOMIC_RELAXED);
    __atomic_store_n(&offMainThread, std::this_thread::get_id() != s_MainThread, __ATOMIC_RELAXED);
    // This must stay the last store. Its release order publishes the three values above, so a
    // thread that sees the raised count through an acquire load sees them as well; raised earlier,
    // it could let Update log values not yet written.
    __atomic_fetch_add(&blocks, 1, __ATOMIC_RELEASE);
}

void AudioHalver::Update()
{
    // The acquire load pairs with the release in OnAudioFilterRead; a count of 0 means no block
    // has come yet, and the next update looks again.
    if (reported || __atomic_load_n(&blocks, __ATOMIC_ACQUIRE) == 0)
        return;
    // Only Update uses this flag, so unlike the values from the filter callback it needs no atomic
    // access.
    reported = true;
    Say("AudioHalver filtered blocks of " + std::to_string(__atomic_load_n(&samples, __ATOMIC_RELAXED)) + " samples in " +
        std::to_string(__atomic_load_n(&channels, __ATOMIC_RELAXED)) + " channels " +
        (__atomic_load_n(&offMainThread, __ATOMIC_RELAXED) ? "on the mixer thread" : "on the main thread"));
}
} // namespace FirstRun

TRX_DEFINE_CLASS(FirstRun::Waypoint)
TRX_DEFINE_CLASS(FirstRun::Drifter)
TRX_DEFINE_CLASS(FirstRun::ImageCopier)
TRX_DEFINE_CLASS(FirstRun::OpaqueImageCopier)
TRX_DEFINE_CLASS(FirstRun::Vanisher)
TRX_DEFINE_CLASS(FirstRun::Photographer)
TRX_DEFINE_CLASS(FirstRun::Faller)
TRX_DEFINE_CLASS(FirstRun::ContactLogger)
TRX_DEFINE_CLASS(FirstRun::SpectrumProbe)
TRX_DEFINE_CLASS(FirstRun::AudioHalver)
