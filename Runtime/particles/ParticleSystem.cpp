/*
 * Owns a particle system's settings, state, modules and particle data, and covers their creation,
 * release, reset and serialization. Most parts are separate allocations, because the particle data
 * and nine modules may outlive the system while a render job holds them; a reference count on the
 * particle data decides who deletes that group. Reading runs in a fixed order: fields, repair of
 * non-finite floats, range checks, then the flags derived from the result. TransferFields is the
 * one list of stored parts that reading, writing and the float walks share.
 */
#include "Runtime/particles/ParticleSystem.h"
#include "Runtime/particles/ParticleSystemPropertyBinding.h"

#include <ctime>
#include <string>
#include <unordered_map>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/ClassIDs.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/renderers/MeshRenderer.h"
#include "Runtime/particles/ParticleSystemManager.h"
#include "Runtime/particles/ParticleStoredValues.h"
#include "Runtime/particles/ParticleSystemRenderer.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"

NORVA_IMPLEMENT_OBJECT(ParticleSystem)
NORVA_IMPLEMENT_OBJECT_FACTORY(ParticleSystem)

namespace ParticleSystemHelpers
{
// Seeds drawn before the particle start-up (or after its shutdown).
Rand s_FallbackSeedRand(static_cast<uint32_t>(std::time(nullptr)));

// Takes the pointer by reference and clears it, so that the member does not keep pointing at freed
// memory.
template<class T>
void DestroyPart(T*& part)
{
    NORVA_DELETE(part, kMemParticles);
    part = nullptr;
}
} // namespace ParticleSystemHelpers
using namespace ParticleSystemHelpers;

// Each draw advances a shared generator, so successive systems get different points of one
// sequence.
uint32_t DrawParticleSystemSeed()
{
    ParticleSystemManager* manager = GetParticleSystemManager();
    return RandomGet(manager != nullptr ? manager->random : s_FallbackSeedRand);
}

// Drops one reference on the particle data, and deletes the whole group only when RemoveReference
// reports true. The result says whether that happened. With null particle data nothing is deleted,
// even if modules are set, so DestroyOwnedParts handles that case itself.
bool ReleaseParticleRenderModules(const ParticleRenderModules& modules)
{
    if (modules.particles == nullptr || !modules.particles->RemoveReference())
        return false;
    NORVA_DELETE(modules.color, kMemParticles);
    NORVA_DELETE(modules.colorBySpeed, kMemParticles);
    NORVA_DELETE(modules.initial, kMemParticles);
    NORVA_DELETE(modules.rotation, kMemParticles);
    NORVA_DELETE(modules.rotationBySpeed, kMemParticles);
    NORVA_DELETE(modules.size, kMemParticles);
    NORVA_DELETE(modules.sizeBySpeed, kMemParticles);
    NORVA_DELETE(modules.uv, kMemParticles);
    NORVA_DELETE(modules.trail, kMemParticles);
    NORVA_DELETE(modules.particles, kMemParticles);
    return true;
}

// All part pointers start as null before the first allocation, so the cleanup in the catch block
// can tell what was built. A manager index of -1 means the system is not listed, which Transfer
// relies on.
ParticleSystem::ParticleSystem(MemoryLabel label, ObjectCreationMode mode)
    : Super(label, mode), m_Particles(nullptr), m_Settings(nullptr), m_State(nullptr), m_InitialModule(nullptr), m_SizeModule(nullptr),
      m_RotationModule(nullptr), m_ColorModule(nullptr), m_UVModule(nullptr), m_VelocityModule(nullptr), m_InheritVelocityModule(nullptr),
      m_ForceModule(nullptr), m_ExternalForcesModule(nullptr), m_ClampVelocityModule(nullptr), m_NoiseModule(nullptr), m_SizeBySpeedModule(nullptr),
      m_RotationBySpeedModule(nullptr), m_ColorBySpeedModule(nullptr), m_CollisionModule(nullptr), m_TrailModule(nullptr), m_TriggerModule(nullptr),
      m_SubModule(nullptr), m_LightsModule(nullptr), m_UpdateDeltaTime(1.0f), m_CollisionQuality(0), m_CollisionQueryInterval(0),
      m_CollisionQueryCountdown(0), m_RaycastBudget(0), m_ManagerIndex(-1), m_WarningsGiven(0), m_StepCapReached(false)
{
    try
    {
        m_State = NORVA_NEW(ParticleSystemState, kMemParticles)();
        m_Settings = NORVA_NEW(ParticleSystemSettings, kMemParticles)();
        m_InitialModule = NORVA_NEW(InitialModule, kMemParticles)();
        m_SizeModule = NORVA_NEW(SizeModule, kMemParticles)();
        m_RotationModule = NORVA_NEW(RotationModule, kMemParticles)();
        m_ColorModule = NORVA_NEW(ColorModule, kMemParticles)();
        m_UVModule = NORVA_NEW(UVModule, kMemParticles)();
        m_VelocityModule = NORVA_NEW(VelocityModule, kMemParticles)();
        m_InheritVelocityModule = NORVA_NEW(InheritVelocityModule, kMemParticles)();
        m_ForceModule = NORVA_NEW(ForceModule, kMemParticles)();
        m_ExternalForcesModule = NORVA_NEW(ExternalForcesModule, kMemParticles)();
        m_ClampVelocityModule = NORVA_NEW(ClampVelocityModule, kMemParticles)();
        m_NoiseModule = NORVA_NEW(NoiseModule, kMemParticles)();
        m_SizeBySpeedModule = NORVA_NEW(SizeBySpeedModule, kMemParticles)();
        m_RotationBySpeedModule = NORVA_NEW(RotationBySpeedModule, kMemParticles)();
        m_ColorBySpeedModule = NORVA_NEW(ColorBySpeedModule, kMemParticles)();
        m_CollisionModule = NORVA_NEW(CollisionModule, kMemParticles)();
        m_TriggerModule = NORVA_NEW(TriggerModule, kMemParticles)();
        m_SubModule = NORVA_NEW(SubModule, kMemParticles)();
        m_LightsModule = NORVA_NEW(LightsModule, kMemParticles)();
        m_TrailModule = NORVA_NEW(TrailModule, kMemParticles)();
        // Must stay the last allocation: DestroyOwnedParts takes non-null particle data as proof
        // that the nine shared modules exist too.
        m_Particles = NORVA_NEW(ParticleSystemParticles, kMemParticles)();
    }
    catch (...)
    {
        // The destructor does not run for an object whose constructor throws, so the parts made so
        // far are freed here.
        DestroyOwnedParts();
        throw;
    }
}

ParticleSystem::~ParticleSystem()
{
    DestroyOwnedParts();
}

// Bundles plain pointers and adds no reference. Whoever keeps the bundle beyond the system's life
// must hold its own reference on the particle data.
ParticleRenderModules ParticleSystem::GetRenderModules() const
{
    ParticleRenderModules modules;
    modules.particles = m_Particles;
    modules.color = m_ColorModule;
    modules.colorBySpeed = m_ColorBySpeedModule;
    modules.initial = m_InitialModule;
    modules.rotation = m_RotationModule;
    modules.rotationBySpeed = m_RotationBySpeedModule;
    modules.size = m_SizeModule;
    modules.sizeBySpeed = m_SizeBySpeedModule;
    modules.uv = m_UVModule;
    modules.trail = m_TrailModule;
    return modules;
}

// Frees the parts in two groups: those that belong to the system alone go at once, and the ones
// shared with rendering go through the reference count. Serves both the destructor and a
// constructor that failed halfway.
void ParticleSystem::DestroyOwnedParts()
{
    DestroyPart(m_State);
    DestroyPart(m_Settings);
    DestroyPart(m_VelocityModule);
    DestroyPart(m_InheritVelocityModule);
    DestroyPart(m_ForceModule);
    DestroyPart(m_ExternalForcesModule);
    DestroyPart(m_ClampVelocityModule);
    DestroyPart(m_CollisionModule);
    DestroyPart(m_NoiseModule);
    DestroyPart(m_TriggerModule);
    DestroyPart(m_SubModule);
    DestroyPart(m_LightsModule);
    if (m_Particles != nullptr)
    {
        // A render job still holding the data releases the nine modules with it.
        ReleaseParticleRenderModules(GetRenderModules());
    }
    else
    {
        // Construction stopped before the data existed: nothing shares them.
        DestroyPart(m_ColorModule);
        DestroyPart(m_ColorBySpeedModule);
        DestroyPart(m_InitialModule);
        DestroyPart(m_RotationModule);
        DestroyPart(m_RotationBySpeedModule);
        DestroyPart(m_SizeModule);
        DestroyPart(m_SizeBySpeedModule);
        DestroyPart(m_UVModule);
        DestroyPart(m_TrailModule);
    }
    // The release above worked on copies of these pointers. Whether it deleted the group or left
    // it to a render job, the system gives up its claim here.
    m_Particles = nullptr;
    m_ColorModule = nullptr;
    m_ColorBySpeedModule = nullptr;
    m_InitialModule = nullptr;
    m_RotationModule = nullptr;
    m_RotationBySpeedModule = nullptr;
    m_SizeModule = nullptr;
    m_SizeBySpeedModule = nullptr;
    m_UVModule = nullptr;
    m_TrailModule = nullptr;
}

void ParticleSystem::InitializeClass()
{
    InitializeParticleSystemClass();
}

void ParticleSystem::PostInitializeClass()
{
    RegisterParticleSystemPropertyBinding();
}

void ParticleSystem::CleanupClass()
{
    // The renderer class has no cleanup step of its own: its culling hook
    // leaves with the particle system's.
    ParticleSystemRenderer::CleanupClass();
    // The binding was registered after the class was set up, so it leaves before the class is
    // cleaned up.
    UnregisterParticleSystemPropertyBinding();
    RemoveParticleLightsCallback();
    CleanupParticleSystemClass();
}

// Each kind is one bit of m_WarningsGiven, so a system gives each warning once and the text names
// only the first cause. For a clamped value, what is the name of the written property; for the
// other kinds it is the message itself. Reset does not clear the bits.
void ParticleSystem::WarnOnce(ClampWarning kind, const char* what)
{
    if ((m_WarningsGiven & kind) != 0)
        return;
    m_WarningsGiven |= kind;
    if (kind == kWarnWrittenValueClamped)
        WarningStringObject(Format("ParticleSystem '%s': a value written to %s was out of range and is clamped (later ones are clamped silently).", GetName(), what),
                            GetInstanceID());
    else if (kind == kWarnStepCapReached)
        WarningStringObject(Format("ParticleSystem '%s': %s; the rest of the update's time is dropped.", GetName(), what), GetInstanceID());
    else
        WarningStringObject(Format("ParticleSystem '%s': %s.", GetName(), what), GetInstanceID());
}

// Shape and emission are direct members, hence the address-of; the others are separate
// allocations. kCount or a value outside the enum gives null, so callers with an unchecked index
// must test for it.
ParticleSystemModule* ParticleSystem::GetModule(ParticleModuleIndex index)
{
    switch (index)
    {
        case ParticleModuleIndex::kInitial: return m_InitialModule;
        case ParticleModuleIndex::kShape: return &m_ShapeModule;
        case ParticleModuleIndex::kEmission: return &m_EmissionModule;
        case ParticleModuleIndex::kSize: return m_SizeModule;
        case ParticleModuleIndex::kRotation: return m_RotationModule;
        case ParticleModuleIndex::kColor: return m_ColorModule;
        case ParticleModuleIndex::kUV: return m_UVModule;
        case ParticleModuleIndex::kVelocity: return m_VelocityModule;
        case ParticleModuleIndex::kInheritVelocity: return m_InheritVelocityModule;
        case ParticleModuleIndex::kForce: return m_ForceModule;
        case ParticleModuleIndex::kExternalForces: return m_ExternalForcesModule;
        case ParticleModuleIndex::kClampVelocity: return m_ClampVelocityModule;
        case ParticleModuleIndex::kNoise: return m_NoiseModule;
        case ParticleModuleIndex::kSizeBySpeed: return m_SizeBySpeedModule;
        case ParticleModuleIndex::kRotationBySpeed: return m_RotationBySpeedModule;
        case ParticleModuleIndex::kColorBySpeed: return m_ColorBySpeedModule;
        case ParticleModuleIndex::kCollision: return m_CollisionModule;
        case ParticleModuleIndex::kTrigger: return m_TriggerModule;
        case ParticleModuleIndex::kSub: return m_SubModule;
        case ParticleModuleIndex::kLights: return m_LightsModule;
        case ParticleModuleIndex::kTrail: return m_TrailModule;
        case ParticleModuleIndex::kCount: break;
    }
    return nullptr;
}

namespace ParticleSystemSteps
{
// A colour module's reset keeps its gradients and two colours: only the
// switch, the state and (by speed) the range go back to their defaults.
template<class Module>
void ResetKeepingGradient(Module& module)
{
    // The copy has to be taken before the reset, which overwrites the gradient.
    MinMaxGradient kept = module.gradient;
    ResetParticleModule(module);
    // The fresh default state is moved into the kept copy before that copy goes back; otherwise
    // the old state would return with the colours.
    kept.minMaxState = module.gradient.minMaxState;
    module.gradient = kept;
}
} // namespace ParticleSystemSteps

// Puts settings and modules back to their defaults. The running state and the living particles are
// not touched directly.
void ParticleSystem::Reset()
{
    Super::Reset();
    m_Settings->Reset();
    // Follows the settings' reset, which would otherwise overwrite it. Each reset therefore draws
    // a new seed.
    m_Settings->randomSeed = DrawParticleSystemSeed();
    ResetParticleModule(*m_InitialModule);
    ResetParticleModule(m_ShapeModule);
    ResetParticleModule(m_EmissionModule);
    ResetParticleModule(*m_SizeModule);
    ResetParticleModule(*m_RotationModule);
    ParticleSystemSteps::ResetKeepingGradient(*m_ColorModule);
    ResetParticleModule(*m_UVModule);
    ResetParticleModule(*m_VelocityModule);
    ResetParticleModule(*m_InheritVelocityModule);
    ResetParticleModule(*m_ForceModule);
    ResetParticleModule(*m_ExternalForcesModule);
    ResetParticleModule(*m_ClampVelocityModule);
    ResetParticleModule(*m_NoiseModule);
    ResetParticleModule(*m_SizeBySpeedModule);
    ResetParticleModule(*m_RotationBySpeedModule);
    ParticleSystemSteps::ResetKeepingGradient(*m_ColorBySpeedModule);
    ResetParticleModule(*m_CollisionModule);
    ResetParticleModule(*m_TriggerModule);
    ResetParticleModule(*m_SubModule);
    ResetParticleModule(*m_LightsModule);
    ResetParticleModule(*m_TrailModule);
}

// A new system needs a renderer beside it, so one is added unless the game object already has it.
// A failure is logged and the reset still runs, leaving the system usable without one.
void ParticleSystem::ResetForNewObject()
{
    Super::ResetForNewObject();
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && gameObject->QueryComponent<ParticleSystemRenderer>() == nullptr)
    {
        std::string error;
        if (AddComponent(*gameObject, int32_t(ClassID::ParticleSystemRenderer), &error) == nullptr && !error.empty())
            LogString(error.c_str(), 0, __FILE__, __LINE__, kLogModeError, GetInstanceID(), 0);
    }
    Reset();
}

// Tells whether the settings allow the procedural mode: local space, no emission over distance,
// none of the excluded modules enabled, and curves that can be built piecewise where motion
// depends on them. Transfer stores the answer in the state after a read. A new module that cannot
// work in this mode must be added to the list below.
bool ParticleSystem::SupportsProceduralMode() const
{
    // The distance rate is tested even when the emission module is off, so a leftover value there
    // rules the mode out.
    if (m_Settings->moveWithTransform != kParticleSpaceLocal || m_EmissionModule.rateOverDistance.scalar != 0.0f)
        return false;
    const ParticleSystemModule* const excluded[] = {m_ExternalForcesModule, m_ClampVelocityModule, m_RotationBySpeedModule, m_CollisionModule,
                                                    m_TriggerModule, m_SubModule, m_NoiseModule, m_TrailModule};
    for (const ParticleSystemModule* module : excluded)
        if (module->enabled)
            return false;
    // Gravity has to be one constant; even a curve that could be built piecewise is refused.
    if (m_InitialModule->enabled && m_InitialModule->gravityModifier.minMaxState != kMinMaxCurveConstant)
        return false;
    if (m_RotationModule->enabled)
    {
        if (!m_RotationModule->curve.IsPiecewiseBuildable())
            return false;
        // The x and y curves count only with separate axes; otherwise curve alone is used.
        if (m_RotationModule->separateAxes && (!m_RotationModule->x.IsPiecewiseBuildable() || !m_RotationModule->y.IsPiecewiseBuildable()))
            return false;
    }
    if (m_VelocityModule->enabled &&
        (!m_VelocityModule->x.IsPiecewiseBuildable() || !m_VelocityModule->y.IsPiecewiseBuildable() || !m_VelocityModule->z.IsPiecewiseBuildable()))
        return false;
    // A force drawn anew per frame is refused whatever its curves look like.
    if (m_ForceModule->enabled && (!m_ForceModule->x.IsPiecewiseBuildable() || !m_ForceModule->y.IsPiecewiseBuildable() ||
                                   !m_ForceModule->z.IsPiecewiseBuildable() || m_ForceModule->randomizePerFrame))
        return false;
    return true;
}

// The same walk serves real serialization and the float visitors, so the names here are both the
// stored field names and the start of the paths in repair messages. Renaming one changes both.
template<class TransferFunction>
void ParticleSystem::TransferFields(TransferFunction& transfer)
{
    // Settings and state transfer straight into the system's own node, so their fields carry no
    // module prefix and must not clash with the module names.
    m_Settings->Transfer(transfer);
    m_State->Transfer(transfer);
    // Each module node is named after its class.
    transfer.Transfer(*m_InitialModule, "InitialModule");
    transfer.Transfer(m_ShapeModule, "ShapeModule");
    transfer.Transfer(m_EmissionModule, "EmissionModule");
    transfer.Transfer(*m_SizeModule, "SizeModule");
    transfer.Transfer(*m_RotationModule, "RotationModule");
    transfer.Transfer(*m_ColorModule, "ColorModule");
    transfer.Transfer(*m_UVModule, "UVModule");
    transfer.Transfer(*m_VelocityModule, "VelocityModule");
    transfer.Transfer(*m_InheritVelocityModule, "InheritVelocityModule");
    transfer.Transfer(*m_ForceModule, "ForceModule");
    transfer.Transfer(*m_ExternalForcesModule, "ExternalForcesModule");
    transfer.Transfer(*m_ClampVelocityModule, "ClampVelocityModule");
    transfer.Transfer(*m_NoiseModule, "NoiseModule");
    transfer.Transfer(*m_SizeBySpeedModule, "SizeBySpeedModule");
    transfer.Transfer(*m_RotationBySpeedModule, "RotationBySpeedModule");
    transfer.Transfer(*m_ColorBySpeedModule, "ColorBySpeedModule");
    transfer.Transfer(*m_CollisionModule, "CollisionModule");
    transfer.Transfer(*m_TriggerModule, "TriggerModule");
    transfer.Transfer(*m_SubModule, "SubModule");
    transfer.Transfer(*m_LightsModule, "LightsModule");
    transfer.Transfer(*m_TrailModule, "TrailModule");
}

// Wraps a plain function pointer and its context as the callable the walk expects. When the
// visitor returns true, curves holding the changed float refresh their derived data. No range
// check follows, so a caller that changes values must see to that itself.
void ParticleSystem::VisitStoredFloats(StoredFloatVisitor visitor, void* context)
{
    // The walk keeps a reference to this callable, so it has to be a named local that outlives the
    // walk.
    auto call = [visitor, context](const std::string& path, float& value) { return visitor(context, path, value); };
    StoredFloatWalk<decltype(call)> walk(call);
    TransferFields(walk);
}

// Clamps the settings and those modules that have range rules. Size, rotation, colour, velocity,
// force, external forces and sub-emitters are not visited, so a rule added to one of them needs a
// call here.
void ParticleSystem::CheckFields()
{
    m_Settings->CheckConsistency();
    m_InitialModule->CheckConsistency();
    m_ShapeModule.CheckConsistency();
    m_EmissionModule.CheckConsistency();
    m_UVModule->CheckConsistency();
    m_InheritVelocityModule->CheckConsistency();
    m_ClampVelocityModule->CheckConsistency();
    m_NoiseModule->CheckConsistency();
    m_SizeBySpeedModule->CheckConsistency();
    m_RotationBySpeedModule->CheckConsistency();
    m_ColorBySpeedModule->CheckConsistency();
    m_CollisionModule->CheckConsistency();
    m_TriggerModule->CheckConsistency();
    m_LightsModule->CheckConsistency();
    m_TrailModule->CheckConsistency();
}

// Reads or writes the whole system. A read also repairs floats, refreshes the procedural flags and
// upgrades old records; a write still runs the range checks on the live object.
template<class TransferFunction>
void ParticleSystem::Transfer(TransferFunction& transfer)
{
    // The consistency steps below change fields in every direction: a listed
    // system's update jobs must not be reading them meanwhile.
    if (m_ManagerIndex >= 0)
        SyncJobs(true);
    Super::Transfer(transfer);
    transfer.SetVersion(5);
    // Remembered before the fields are read, since afterwards the old mode is gone and the change
    // could not be noticed.
    const int32_t scalingModeBefore = m_Settings->scalingMode;
    // A read walks the fields three times: to remember the current values, to read, and to repair.
    // The last lambda is generic because the remembering and repairing walks are different types.
    if constexpr (TransferFunction::kIsReading)
        ReadWithStoredFloatRepair(
            *this, "ParticleSystem", [&] { TransferFields(transfer); }, [this](auto& walk) { this->TransferFields(walk); });
    else
        TransferFields(transfer);
    // The checks run in every direction, writing included, so a written
    // system is clamped in memory.
    CheckFields();

    if constexpr (TransferFunction::kIsReading)
    {
        // Worked out after CheckFields, because clamping may change the values it tests.
        m_State->supportsProcedural = SupportsProceduralMode();
        m_State->invalidateProcedural = true;
        if (m_Settings->scalingMode != scalingModeBefore)
            m_State->scalingModeChanged = true;
        if constexpr (TransferFunction::kIsConverting)
        {
            // Version 1 kept the inherited velocity as a number of the initial module.
            if (transfer.IsVersionSmallerOrEqual(1) && m_InitialModule->inheritVelocity > 0.0f)
            {
                // Done after the fields are read, so the module's own transfer cannot overwrite
                // the moved value. The procedural answer above stays valid, as it does not depend
                // on this module. A stored 0 leaves the module as it was.
                m_InheritVelocityModule->enabled = true;
                m_InheritVelocityModule->m_Curve = MakeConstantCurve(m_InitialModule->inheritVelocity);
            }
        }
    }
}

NORVA_IMPLEMENT_TRANSFER(ParticleSystem)
