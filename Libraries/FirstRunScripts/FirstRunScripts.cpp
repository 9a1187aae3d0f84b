#include "Libraries/FirstRunScripts/FirstRunScripts.h"

#include <cstdio>
#include <string>

#include "Libraries/NorvaEngine/Application.h"
#include "Libraries/NorvaEngine/Debug.h"
#include "Libraries/NorvaEngine/Input.h"
#include "Libraries/NorvaEngine/MathTypes.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/String.h"

namespace FirstRun
{
namespace
{
// Three decimals: every position the rule gives is exact in that many.
std::string Describe(NorvaEngine::Vector3 position)
{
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
} // namespace

void Drifter::Awake()
{
    Say("Drifter Awake");
}

void Drifter::Start()
{
    Say("Drifter Start at " + Describe(get_transform()->get_position()));
    std::string named = "Drifter waypoints";
    const int64_t count = waypoints != nullptr ? waypoints->Length() : 0;
    for (int64_t i = 0; i < count; ++i)
    {
        char text[64];
        std::snprintf(text, sizeof(text), " (%.3f, %.3f)", static_cast<double>(waypoints->Data()[i].x), static_cast<double>(waypoints->Data()[i].y));
        named += text;
    }
    Say(count > 0 ? named : named + " none");
}

void Drifter::Update()
{
    NorvaEngine::Transform* transform = get_transform();
    NorvaEngine::Vector3 position = transform->get_position();
    position.x += speed;
    transform->set_position(position);
    ++updates;
    Say("Drifter update " + std::to_string(updates) + " at " + Describe(transform->get_position()));
    ReportTouches();
}

void RegisterFirstRunScriptsImage()
{
    trx::RegisterClass<Waypoint>(kFirstRunScriptsImageName, "FirstRun", "Waypoint")
        .Flags(trx::kTypeSerializable)
        .PointerFree()
        .Field("x", &Waypoint::x)
        .Field("y", &Waypoint::y);
    trx::RegisterClass<Drifter>(kFirstRunScriptsImageName, "FirstRun", "Drifter")
        .Parent<NorvaEngine::ManagedBehaviour>()
        .Field("updates", &Drifter::updates)
        .Field("speed", &Drifter::speed)
        .Field("waypoints", &Drifter::waypoints)
        .Method("Awake", &Drifter::Awake)
        .Method("Start", &Drifter::Start)
        .Method("Update", &Drifter::Update);
}
} // namespace FirstRun
