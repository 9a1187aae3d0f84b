#include "Libraries/FirstRunScripts/FirstRunScripts.h"

#include <string>

#include "Libraries/NorvaEngine/Debug.h"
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
} // namespace

void Drifter::Awake()
{
    Say("Drifter Awake");
}

void Drifter::Start()
{
    Say("Drifter Start at " + Describe(get_transform()->get_position()));
}

void Drifter::Update()
{
    NorvaEngine::Transform* transform = get_transform();
    NorvaEngine::Vector3 position = transform->get_position();
    position.x += kStep;
    transform->set_position(position);
    ++updates;
    Say("Drifter update " + std::to_string(updates) + " at " + Describe(transform->get_position()));
}

void RegisterFirstRunScriptsImage()
{
    trx::RegisterClass<Drifter>(kFirstRunScriptsImageName, "FirstRun", "Drifter")
        .Parent<NorvaEngine::ManagedBehaviour>()
        .Field("updates", &Drifter::updates)
        .Method("Awake", &Drifter::Awake)
        .Method("Start", &Drifter::Start)
        .Method("Update", &Drifter::Update);
}
} // namespace FirstRun
