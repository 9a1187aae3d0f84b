/*
 * Logs the state of the scene's particle systems as text, in one of two modes chosen by whether
 * watch holds a name. Without a name, Update counts its frames and writes the region and hash
 * reports at fixed ones; with a name, it follows one system's emission and filters which renderers
 * draw. A seed makes Start restart the systems in either mode. The systems come from
 * SystemsByName, and SyncJobs(true) is called before their state is read or changed.
 */
#include "Libraries/FirstRunScripts/ParticleProbeScripts.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Libraries/NorvaEngine/Debug.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/String.h"
#include "Runtime/core/math/Quaternion.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/IPhysics.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/particles/ParticleSystem.h"
#include "Runtime/particles/ParticleSystemRenderer.h"
#include "Runtime/particles/ParticleSystemManager.h"
#include "Runtime/physics/Collider.h"
#include "Runtime/physics2d/BoxCollider2D.h"

namespace FirstRun
{
namespace
{
// The systems of the scene in name order, so the lines come out the same
// whatever order the objects were loaded in.
std::vector<::ParticleSystem*> SystemsByName()
{
    dynamic_array<Object*> found(kMemTempAlloc);
    FindObjectsOfType(TypeOf<::ParticleSystem>(), found, true);
    std::vector<::ParticleSystem*> systems;
    // Systems without a game object are left out, as the sort and the callers read the name
    // through it.
    for (Object* object : found)
        if (static_cast<::ParticleSystem*>(object)->GetGameObjectPtr() != nullptr)
            systems.push_back(static_cast<::ParticleSystem*>(object));
    // Stable, so systems that share a name keep the order they were found in.
    std::stable_sort(systems.begin(), systems.end(), [](::ParticleSystem* a, ::ParticleSystem* b) {
        return std::string(a->GetGameObject().GetName()) < std::string(b->GetGameObject().GetName());
    });
    return systems;
}

// 64-bit FNV-1a over the bytes of the first count entries of an array.
template<class Array>
void HashArray(uint64_t& hash, const Array& array, size_t count)
{
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(array.data());
    // The count is capped by the array's own size, so an array shorter than the particle count is
    // not read past its end and an empty one adds nothing. Three entries of four bytes give 12
    // bytes to hash.
    const size_t size = std::min(count, size_t(array.size())) * sizeof(array[0]);
    for (size_t i = 0; i < size; ++i)
    {
        hash ^= bytes[i];
        hash *= 1099511628211ull;
    }
}

uint64_t HashParticles(const ParticleSystemParticles& p)
{
    // FNV-1a's starting value: a system with no particles logs just this, cbf29ce484222325. One
    // hash runs on through the arrays below, so changing their order changes the logged values.
    uint64_t hash = 14695981039346656037ull;
    const size_t n = p.GetParticleCount();
    for (int a = 0; a < 3; ++a)
    {
        HashArray(hash, p.position[a], n);
        HashArray(hash, p.velocity[a], n);
    }
    // Size and rotation enter with one axis each; a difference on their other axes does not show
    // in the hash.
    HashArray(hash, p.size[0], n);
    HashArray(hash, p.rotation[2], n);
    HashArray(hash, p.agePercent, n);
    HashArray(hash, p.invStartLifetime, n);
    HashArray(hash, p.color, n);
    HashArray(hash, p.randomSeed, n);
    return hash;
}
} // namespace

void TestParticleProbe::Start()
{
    if (seed == 0)
        return;
    ::ParticleSystem::SyncJobs(true);
    uint32_t index = 0;
    for (::ParticleSystem* system : SystemsByName())
    {
        ParticleSystemSettings& settings = system->GetSettings();
        settings.autoRandomSeed = false;
        // With seed 7 the first system by name gets 7 and the second 8. The name order gives each
        // system the same seed in every run of a scene with the same names.
        settings.randomSeed = uint32_t(seed) + index++;
        // Read before Stop changes the state, so that a system that was not playing is not started
        // here.
        const bool playing = system->GetState().playState == kParticlePlaying;
        system->Stop(0);
        if (playing)
            system->Play(true);
    }
}

namespace
{
// A stored script reads an absent text as empty.
bool Watching(const trx::String* watch)
{
    return watch != nullptr && watch->Length() > 0;
}
} // namespace

void TestParticleProbe::Awake()
{
    if (Watching(watch))
        NorvaEngine::Object::DontDestroyOnLoad(get_gameObject());
}

namespace
{
// The value after name on the player's command line (empty when absent).
std::string CommandLineValue(const std::string& name)
{
    // Linux keeps the arguments here with a zero byte after each, hence the binary read. If the
    // file cannot be opened the text is empty, and so is the result.
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string> arguments;
    for (size_t start = 0; start < text.size();)
    {
        // The cap covers a last argument without a zero byte, where find returns npos. For "a",
        // zero, "b", zero the passes start at 0 and 2, and the loop ends at 4.
        const size_t end = std::min(text.find('\0', start), text.size());
        arguments.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    // Stops before the last argument, so a name with nothing after it counts as absent. The first
    // match wins.
    for (size_t i = 0; i + 1 < arguments.size(); ++i)
        if (arguments[i] == name)
            return arguments[i + 1];
    return std::string();
}
} // namespace

void TestParticleProbe::ShowOnly()
{
    // The command line stays as the player started: read once.
    static const std::string shown = CommandLineValue("-particlesShown");
    // Without the option the renderers keep the enabled state they have.
    if (shown.empty())
        return;
    // Every frame: systems come and go with the scenes and the prefabs the
    // round puts on the course.
    for (::ParticleSystem* system : SystemsByName())
        if (auto* renderer = system->GetGameObject().QueryComponent<ParticleSystemRenderer>(); renderer != nullptr)
            renderer->SetEnabled(std::string(system->GetGameObject().GetName()).starts_with(shown));
}

// Compares this frame's emission with the last one, kept in m_Emitting, and logs only the changes.
// Update calls it only after Watching has found a text, so watch is not null here.
void TestParticleProbe::Watch()
{
    const std::string name = watch->ToUtf8();
    ::ParticleSystem* watched = nullptr;
    for (::ParticleSystem* system : SystemsByName())
        if (name == system->GetGameObject().GetName())
        {
            watched = system;
            break;
        }
    // While no system has that name, m_Emitting and m_PlayTime stay as they were.
    if (watched == nullptr)
        return;
    const ParticleSystemState& state = watched->GetState();
    // Playing alone is not enough: a system told to stop emitting can still be playing out the
    // particles it has.
    const bool emitting = state.playState == kParticlePlaying && !state.stopEmitting;
    const double now = GetParticleTimeValues().currentTime;
    // A long name makes snprintf cut the line to the buffer instead of running over it.
    char line[256];
    if (emitting && !m_Emitting)
    {
        m_PlayTime = now;
        std::snprintf(line, sizeof(line), "TestParticleProbe %s plays with %zu particles", name.c_str(), watched->GetParticles().GetParticleCount());
        NorvaEngine::Debug::Log(trx::String::FromUtf8(line));
    }
    else if (!emitting && m_Emitting)
    {
        // Emission that began at 12.5 and ended at 15.0 logs 2.50 s.
        std::snprintf(line, sizeof(line), "TestParticleProbe %s stops emitting after %.2f s", name.c_str(), now - m_PlayTime);
        NorvaEngine::Debug::Log(trx::String::FromUtf8(line));
    }
    m_Emitting = emitting;
}

namespace
{
// A box collider's world box: a 2D box spans every depth.
struct RegionBox
{
    std::string name;
    Vector3f lo, hi;
    bool flat;
};

void IncludePoint(RegionBox& box, const Vector3f& p)
{
    for (int a = 0; a < 3; ++a)
    {
        box.lo[a] = std::min(box.lo[a], p[a]);
        box.hi[a] = std::max(box.hi[a], p[a]);
    }
}

RegionBox EmptyBox(const char* name, bool flat)
{
    // Starts inside out, so the first point included sets both ends: an x of 2 makes lo.x and hi.x
    // 2.
    return RegionBox{name, Vector3f(1e30f, 1e30f, 1e30f), Vector3f(-1e30f, -1e30f, -1e30f), flat};
}

std::vector<RegionBox> BoxesByName()
{
    std::vector<RegionBox> boxes;
    dynamic_array<Object*> found(kMemTempAlloc);
    FindObjectsOfType(TypeOf<BoxCollider2D>(), found, true);
    for (Object* object : found)
    {
        auto* box = static_cast<BoxCollider2D*>(object);
        Transform* transform = box->GetGameObjectPtr() != nullptr ? box->GetGameObject().GetTransform() : nullptr;
        if (transform == nullptr)
            continue;
        const Matrix4x4f toWorld = transform->GetLocalToWorldMatrix();
        RegionBox region = EmptyBox(box->GetGameObject().GetName(), true);
        for (int corner = 0; corner < 4; ++corner)
        {
            // The bits of corner choose the signs: for a size of (2, 4), corner 1 gives (1, -2)
            // and corner 2 gives (-1, 2).
            const Vector2f half(box->GetSize().x * ((corner & 1) ? 0.5f : -0.5f), box->GetSize().y * ((corner & 2) ? 0.5f : -0.5f));
            // Only the bounds along the world axes are kept: a unit square turned by 45 degrees
            // counts as about 1.41 wide and high.
            IncludePoint(region, toWorld.MultiplyPoint3(Vector3f(box->GetOffset().x + half.x, box->GetOffset().y + half.y, 0.0f)));
        }
        boxes.push_back(region);
    }
    // Emptied before it is used again, as the loop below casts each entry to Collider.
    found.clear();
    FindObjectsOfType(TypeOf<Collider>(), found, true);
    for (Object* object : found)
    {
        auto* collider = static_cast<Collider*>(object);
        ColliderShapeDescription shape;
        // GetWorldShape fills shape, so it has to run before kind is read. Colliders that describe
        // no box, such as a mesh, are left out.
        if (collider->GetGameObjectPtr() == nullptr || !collider->GetWorldShape(shape) || shape.kind != ColliderShapeDescription::kBox)
            continue;
        RegionBox region = EmptyBox(collider->GetGameObject().GetName(), false);
        for (int corner = 0; corner < 8; ++corner)
        {
            const Vector3f half(shape.size.x * ((corner & 1) ? 0.5f : -0.5f), shape.size.y * ((corner & 2) ? 0.5f : -0.5f),
                                shape.size.z * ((corner & 4) ? 0.5f : -0.5f));
            // Centre and rotation are already in world space, so no matrix is applied here.
            IncludePoint(region, shape.center + RotateVectorByQuat(shape.rotation, half));
        }
        boxes.push_back(region);
    }
    std::stable_sort(boxes.begin(), boxes.end(), [](const RegionBox& a, const RegionBox& b) { return a.name < b.name; });
    return boxes;
}
} // namespace

// Writes one line for each pair of system and box, also when all three counts are 0: two systems
// and three boxes give six lines.
void TestParticleProbe::ReportRegions()
{
    const std::vector<RegionBox> boxes = BoxesByName();
    for (::ParticleSystem* system : SystemsByName())
    {
        const ParticleSystemParticles& p = system->GetParticles();
        // Particles simulated in world space are used as stored; the others go through the
        // system's matrix first, so that both can be compared with the world boxes.
        const bool world = system->GetSettings().moveWithTransform == kParticleSpaceWorld;
        const Matrix4x4f toWorld = system->GetState().localToWorld;
        for (const RegionBox& box : boxes)
        {
            size_t above = 0, inside = 0, below = 0;
            for (size_t i = 0; i < p.GetParticleCount(); ++i)
            {
                // A particle a trigger killed lives out its last update.
                if (!(p.agePercent[i] < 100.0f))
                    continue;
                Vector3f at(p.position[0][i], p.position[1][i], p.position[2][i]);
                if (!world)
                    at = toWorld.MultiplyPoint3(at);
                // Particles beside the box are not counted at all; height then sorts the rest. The
                // faces belong to the inside: for a box from y 0 to 1, a particle at 1.0 is inside
                // and one at 1.2 above.
                const bool column = at.x >= box.lo.x && at.x <= box.hi.x && (box.flat || (at.z >= box.lo.z && at.z <= box.hi.z));
                if (!column)
                    continue;
                if (at.y > box.hi.y)
                    ++above;
                else if (at.y < box.lo.y)
                    ++below;
                else
                    ++inside;
            }
            char line[512];
            std::snprintf(line, sizeof(line), "TestParticleProbe frame %d %s over %s: %zu above, %zu inside, %zu below", int(m_Frame),
                          system->GetGameObject().GetName(), box.name.c_str(), above, inside, below);
            NorvaEngine::Debug::Log(trx::String::FromUtf8(line));
        }
    }
}

void TestParticleProbe::Update()
{
    // This mode returns before the frame count, so none of the reports below run in it.
    if (Watching(watch))
    {
        ::ParticleSystem::SyncJobs(true);
        ShowOnly();
        Watch();
        return;
    }
    // Counts this script's own updates, not the engine's frames: the first Update is frame 1.
    ++m_Frame;
    if (regions != 0 && m_Frame % 10 == 0)
    {
        ::ParticleSystem::SyncJobs(true);
        ReportRegions();
    }
    // At 10, 50 and 100 the region lines, if asked for, come before these; at 20 there are region
    // lines only.
    if (m_Frame != 10 && m_Frame != 50 && m_Frame != 100)
        return;
    ::ParticleSystem::SyncJobs(true);
    for (::ParticleSystem* system : SystemsByName())
    {
        const ParticleSystemState& state = system->GetState();
        char line[512];
        std::snprintf(line, sizeof(line), "TestParticleProbe frame %d %s: %zu particles, bounds (%.4f, %.4f, %.4f)-(%.4f, %.4f, %.4f), hash %016llx",
                      int(m_Frame), system->GetGameObject().GetName(), system->GetParticles().GetParticleCount(), double(state.boundsMin.x),
                      double(state.boundsMin.y), double(state.boundsMin.z), double(state.boundsMax.x), double(state.boundsMax.y),
                      double(state.boundsMax.z), static_cast<unsigned long long>(HashParticles(system->GetParticles())));
        NorvaEngine::Debug::Log(trx::String::FromUtf8(line));
    }
}
} // namespace FirstRun

TRX_DEFINE_CLASS(FirstRun::TestParticleProbe)
