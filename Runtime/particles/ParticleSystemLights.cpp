// Particle lights: a share of the particles carries a copy of a template
// light, placed at the particle and coloured and sized by it, handed to the
// cameras' light gathering up to the module's limit.
#include <algorithm>
#include <atomic>
#include <cmath>

#include "Runtime/camera/RendererRegistry.h"
#include "Runtime/camera/culling/CameraCullingData.h"
#include "Runtime/camera/lighting/ActiveLights.h"
#include "Runtime/camera/lighting/SharedLightData.h"
#include "Runtime/core/math/Quaternion.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/GlobalCallbacks.h"
#include "Runtime/meshes/renderers/RenderNode.h"
#include "Runtime/particles/ParticleSystem.h"
#include "Runtime/particles/ParticleSystemParticles.h"
#include "Runtime/particles/ParticleSystemRenderer.h"
#include "Runtime/particles/ParticleSystemState.h"
#include "Runtime/particles/modules/ParticleModuleEntryPoints.h"

namespace ParticleLightSteps
{
// Each key is added to a particle's random seed before the draw, so the range curve and the
// intensity curve get separate random values from one seed.
constexpr uint32_t kRangeKey = 0xAAA0982Au;
constexpr uint32_t kIntensityKey = 0x5B5B290Au;

SharedLightData* ResolveNothing(const LightReference&)
{
    return nullptr;
}

// Holds a callable function at all times: it starts as ResolveNothing, and the setter swaps null
// for ResolveNothing. Callers therefore invoke the loaded pointer without testing it.
std::atomic<ParticleLightTemplateResolver> gResolver{&ResolveNothing};

// The nodes go with the renderer's list, which releases them as such.
constexpr MemoryLabel kNodeLabel = kMemRenderer;

void ReleaseNode(ParticleLightNode* node)
{
    if (node != nullptr)
        node->Release(kNodeLabel);
}

// The template's settings again, keeping the node's identity and place.
void TakeTemplateSettings(ParticleLightNode& node, const SharedLightData& light)
{
    // The assignment below copies the whole settings base of the template, instanceID included, so
    // the node's own ID is put aside first and written back afterwards.
    const InstanceID identity = node.instanceID;
    static_cast<SharedLightSettings&>(node) = static_cast<const SharedLightSettings&>(light);
    node.instanceID = identity;
}

// The node's sphere in world space, as the scene lights' culling uses it.
Vector4f NodeSphere(const SharedLightData& light)
{
    const Vector3f p = light.GetPosition();
    // A spot's range runs along its axis, so the rim of the cone lies further out than the range.
    // With range 10 and a half angle of 60 degrees the inverse cosine is 2 and the radius becomes
    // 20.
    const float radius = light.type == kLightSpot ? light.range * light.invCosHalfSpotAngle : light.range;
    return Vector4f(p.x, p.y, p.z, radius);
}
} // namespace ParticleLightSteps

using namespace ParticleLightSteps;

void SetParticleLightTemplateResolver(ParticleLightTemplateResolver resolver)
{
    gResolver.store(resolver != nullptr ? resolver : &ResolveNothing);
}

ParticleLightPool::ParticleLightPool() : inUse(kMemParticles), spare(kMemParticles) {}

// Gives back the pool's reference on each node and on the held template. The lists and the pointer
// are emptied too, so a second call finds nothing to release.
void ParticleLightPool::DestroyNodes()
{
    for (ParticleLightNode* node : inUse)
        ReleaseNode(node);
    for (ParticleLightNode* node : spare)
        ReleaseNode(node);
    inUse.clear();
    spare.clear();
    if (heldTemplate != nullptr)
        heldTemplate->Release(kNodeLabel);
    heldTemplate = nullptr;
}

// Writes the light flag of the particles from first to the end of the arrays, so a slot used
// before does not keep an old flag. Update later reads these flags to decide which particles get a
// node.
void LightsModule::AssignLights(ParticleSystemParticles& particles, size_t first, size_t count)
{
    if (!particles.usesLightFlags)
        return;
    const size_t end = particles.GetParticleCount();
    for (size_t i = first; i < end; ++i)
    {
        bool lit = false;
        // Even distribution adds ratio per new particle and lights one whenever the sum reaches 1.
        // The random branch is guarded by ratio > 0 because a draw of exactly 0 would pass the <=
        // test and light a particle at ratio 0.
        if (!randomDistribution)
        {
            if (i - first < count)
            {
                // The accumulator is a member, so the remainder carries over to the next call and
                // small bursts still add up. Starting from 0 with ratio 0.75 the sums are 0.75,
                // 1.5, 1.25 and 1.0: the first particle stays dark and the next three are lit.
                ratioAccumulator += ratio;
                if (ratioAccumulator >= 1.0f)
                {
                    lit = true;
                    ratioAccumulator -= 1.0f;
                }
            }
        }
        else if (ratio > 0.0f)
            lit = RandomGetFloat(random) <= ratio;
        particles.lightFlags.Set(i, lit);
    }
}

// Takes the reference on the template that Update reads through pool.heldTemplate, so it has to
// run before the update. When the resolver gives no light, the held template stays null and Update
// lights nothing.
void LightsModule::PrepareUpdate(bool meshRendering, InstanceID owner)
{
    // Drops the reference of an earlier preparation first; overwriting the pointer below would
    // leak it.
    ReleaseLightData();
    pool.meshRendering = meshRendering;
    // The resolver is loaded once, so the function that was called and the one compared with
    // ResolveNothing below are the same even if another is set in between.
    const ParticleLightTemplateResolver resolver = gResolver.load();
    SharedLightData* light = resolver(this->light);
    // A template light names a light component this player does not have:
    // say so once rather than light nothing in silence.
    if (light == nullptr && resolver == &ResolveNothing && this->light.instanceID != kInstanceIDNone && !pool.reportedNoTemplate)
    {
        pool.reportedNoTemplate = true;
        ErrorStringObject("Particle system lights: no light component is available in this player, so the lights module's template light gives no lights",
                          owner);
    }
    if (light == nullptr)
        return;
    // Keeps the template alive until ReleaseLightData, the next preparation or DestroyNodes gives
    // this reference back.
    light->Retain();
    pool.heldTemplate = light;
}

void LightsModule::ReleaseLightData()
{
    if (pool.heldTemplate != nullptr)
        pool.heldTemplate->Release(kNodeLabel);
    pool.heldTemplate = nullptr;
}

// Rebuilds the list of placed nodes from the lit particles. Nodes are recycled through the spare
// list, and a new one is created only when that list is empty.
void LightsModule::Update(const ParticleSystemSettings& settings, const ParticleSystemState& state, ParticleSystemParticles& particles,
                          const ParticleRenderModules& modules)
{
    // Every node is spare until a lit particle takes it again.
    for (ParticleLightNode* node : pool.inUse)
        pool.spare.push_back(node);
    // Emptied before the checks below, so a system that has lost its template or its light flags
    // shows no lights from an earlier update.
    pool.inUse.clear();
    const SharedLightData* light = pool.heldTemplate;
    if (light == nullptr || !particles.usesLightFlags)
        return;
    // Positions and velocities are in simulation space. World simulation needs no transform;
    // otherwise the system's matrix takes them to world space.
    const Matrix4x4f space = settings.moveWithTransform == kParticleSpaceWorld ? Matrix4x4f::identity : state.localToWorld;
    const Vector3f& e = state.emitterScale;
    // The emitter scale reduced to one factor, the cube root of its volume: (1, 2, 4) gives 2. The
    // absolute value ignores mirroring, and the lower bound keeps the factor above zero when an
    // axis is flat.
    const float S = std::max(0.00001f, std::cbrt(std::fabs(e.x * e.y * e.z)));
    const bool mesh3D = pool.meshRendering && particles.uses3DSize;
    const size_t count = particles.GetParticleCount();
    for (size_t i = 0; i < count; ++i)
    {
        if (!particles.lightFlags.Get(i))
            continue;
        ParticleLightNode* node = nullptr;
        if (!pool.spare.empty())
        {
            node = pool.spare.back();
            pool.spare.pop_back();
        }
        else
            node = ParticleLightNode::Create(*light, kNodeLabel);
        // When no node can be created, the remaining lit particles go without a light in this
        // update; the nodes already placed stay valid.
        if (node == nullptr)
            break;
        pool.inUse.push_back(node);
        // A recycled node still carries the colour, intensity and range of its last particle, so
        // the template's values are restored before this particle's are applied.
        TakeTemplateSettings(*node, *light);

        const Vector3f w = space.MultiplyPoint3(Vector3f(particles.position[0][i], particles.position[1][i], particles.position[2][i]));
        if (light->type == kLightPoint)
            node->localToWorld.SetTranslate(w);
        else
        {
            // Lights other than point lights face the particle's direction of travel, which is its
            // own velocity plus the animated one.
            Vector3f d(particles.velocity[0][i] + particles.animatedVelocity[0][i], particles.velocity[1][i] + particles.animatedVelocity[1][i],
                       particles.velocity[2][i] + particles.animatedVelocity[2][i]);
            const float length = Magnitude(d);
            // A particle at rest has no direction, and dividing by its length would give invalid
            // numbers, so it faces +x of the simulation space.
            d = length > 0.00001f ? d / length : Vector3f(1, 0, 0);
            d = space.MultiplyVector3(d);
            Quaternionf q;
            // No rotation can be built when the direction is parallel to the up vector, as for a
            // particle flying straight up. The x axis is then tried as up, and identity is the
            // last resort.
            if (!LookRotationToQuaternion(d, Vector3f(0, 1, 0), q) && !LookRotationToQuaternion(d, Vector3f(1, 0, 0), q))
                q = Quaternionf(0, 0, 0, 1);
            node->localToWorld.SetTR(w, q);
        }
        // Must follow the placement above, since the inverse is derived from the matrix just
        // written.
        Matrix4x4f::InvertAffine(node->localToWorld, node->worldToLocal);

        ParticleSnapshot snapshot;
        particles.CopyToSnapshots(&snapshot, 1, i);
        // Age from 0 at birth to 1 at death: a start lifetime of 5 with 4 remaining gives 0.2. A
        // zero start lifetime counts as age 0 instead of dividing by zero.
        const float t = snapshot.startLifetime != 0.0f ? (snapshot.startLifetime - snapshot.remainingLifetime) / snapshot.startLifetime : 0.0f;
        const float g = rangeCurve.Evaluate(t, RandomFromSeed(snapshot.randomSeed + kRangeKey));
        const float h = intensityCurve.Evaluate(t, RandomFromSeed(snapshot.randomSeed + kIntensityKey));
        node->intensity = h * light->intensity;
        if (color || intensity)
        {
            // Starts from the particle's own colour and applies the colour modules in turn, colour
            // by speed working on the result of the first.
            ColorRGBA32 c = snapshot.color;
            if (modules.color != nullptr && modules.color->enabled)
                modules.color->UpdateSingle(snapshot, c);
            if (modules.colorBySpeed != nullptr && modules.colorBySpeed->enabled)
                modules.colorBySpeed->UpdateSingle(snapshot, c);
            // Replaces the template's colour rather than tinting it; with the option off, the
            // copied template colour stays.
            if (color)
                node->color = ColorRGBAf(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
            if (intensity)
                node->intensity *= c.a / 255.0f;
        }
        // Stays 1 when size does not affect the range, so the product below is unchanged by it.
        float size = 1.0f;
        if (range)
        {
            float s[3] = {snapshot.size.x, snapshot.size.y, snapshot.size.z};
            if (modules.size != nullptr && modules.size->enabled)
                modules.size->UpdateSingle(snapshot, particles.uses3DSize, s);
            if (modules.sizeBySpeed != nullptr && modules.sizeBySpeed->enabled)
                modules.sizeBySpeed->UpdateSingle(snapshot, particles.uses3DSize, s);
            // Three axes become one size by the mean of the drawn extent: a mesh of (1, 2, 4)
            // gives the cube root of 8, which is 2, and a billboard of 2 by 8 gives the square
            // root of 16, which is 4. The bound at 0 keeps a negative product out of the square
            // root.
            if (!particles.uses3DSize)
                size = s[0];
            else if (mesh3D)
                size = std::cbrt(s[0] * s[1] * s[2]);
            else
                size = std::sqrt(std::max(s[0] * s[1], 0.0f));
        }
        if (light->type == kLightArea)
            node->areaRange = S * g * size * light->areaRange;
        else
            node->range = S * g * size * light->range;
    }
}

// Hands over the placed nodes that survive culling, in particle order. The template is resolved
// anew here, and a call for another light type returns without adding anything.
void LightsModule::AddLightsForRendering(ActiveLightList& list, const LightViewPlane& view, CameraCullingData& culling, uint64_t& counter, int32_t type)
{
    const SharedLightData* light = gResolver.load()(this->light);
    // No limit hands over no light.
    if (light == nullptr || light->type != type || maxLights <= 0 || culling.shadowCullData == nullptr)
        return;
    if (!IsLightUsable(*light, culling.parameters.cullingMask))
        return;
    int32_t added = 0;
    for (ParticleLightNode* node : pool.inUse)
    {
        // Runs before the sphere, the screen rectangle and the list entry are taken from the node,
        // whose settings and matrices the update has rewritten.
        node->Precalc();
        const Vector4f sphere = NodeSphere(*node);
        float nearness = 0.0f;
        if (ClassifyLightSphere(sphere, culling.parameters.planes, culling.parameters.planeCount, nearness) != 1)
            continue;
        Rectf rect;
        if (!CalculateLightScreenRect(*culling.shadowCullData, *node, rect))
            continue;
        ActiveLight* entry = AddActiveLight(list);
        if (entry == nullptr)
            break;
        FillLocalActiveLight(view, *culling.shadowCullData, *node, sphere, rect, true, 1.0f, *entry);
        ++counter;
        // Only lights that were really added count towards the limit; nodes rejected by culling do
        // not use it up. The check follows the addition, which is why a limit of 0 or less is
        // turned away at the top.
        if (++added == maxLights)
            break;
    }
}

void AddParticleLights(const LightViewPlane& view, CameraCullingData& culling, ActiveLightList& list, uint64_t& counter, int32_t type)
{
    // The nodes are placed by the update jobs.
    ParticleSystem::SyncJobs(false);
    for (const SceneNode* sceneNode : culling.typeRenderers[kRendererTypeParticle])
    {
        BaseRenderer* renderer = sceneNode != nullptr ? sceneNode->renderer : nullptr;
        // The type is checked before the static_cast below, which would be undefined for another
        // kind of renderer.
        if (renderer == nullptr || renderer->GetRendererType() != kRendererTypeParticle)
            continue;
        GameObject* gameObject = static_cast<ParticleSystemRenderer*>(renderer)->GetGameObjectPtr();
        ParticleSystem* system = gameObject != nullptr ? gameObject->QueryComponent<ParticleSystem>() : nullptr;
        if (system != nullptr && system->GetLightsModule().enabled)
            system->GetLightsModule().AddLightsForRendering(list, view, culling, counter, type);
    }
}

namespace ParticleLightSteps
{
bool s_CallbackRegistered = false;
} // namespace ParticleLightSteps

void EnsureParticleLightsCallback()
{
    // Keeps the result of Register, so repeated calls register once and a refused registration is
    // tried again on the next call.
    if (!s_CallbackRegistered)
        s_CallbackRegistered = GetGlobalCallbacks().setupLights.Register(&AddParticleLights);
}

void RemoveParticleLightsCallback()
{
    if (s_CallbackRegistered)
        GetGlobalCallbacks().setupLights.Unregister(&AddParticleLights);
    s_CallbackRegistered = false;
}
