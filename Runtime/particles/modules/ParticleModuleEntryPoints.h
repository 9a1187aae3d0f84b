#pragma once
// The module entry points the particle system calls, gathered in one place.
//
// One spelling per thing: the modules and their routines keep the module
// side's names; the system's own types (ParticleSystemParticles,
// ParticleSnapshot, EmissionState, MinMaxCurve's forms) keep the system
// side's. Where the system side's documents name a module routine
// differently, this table gives the name to call:
//
//   system side name                              module side name (the one in the code)
//   <Module>::Reset                               the module constructor (ResetParticleModule below)
//   *::AwakeFromLoad / *::Reseed                  InitialModule::ResetSeed, ShapeModule::ResetSeed,
//                                                 CollisionModule::ResetSeed, ForceModule::ResetRandom,
//                                                 LightsModule::ResetSeed, NoiseModule::ResetScroll
//   InitialModule::SetInheritedProperties         InitialModule::SetEmitParams
//   InitialModule::Start (explicit emission)      InitialModule::StartWithParams
//   InitialModule::StartPending (regular)         InitialModule::Start
//   ShapeModule::Start                            ShapeModule::InitializeParticles
//   ShapeModule::CalculateProceduralBounds        ShapeModule::GetEmissionBounds
//   ShapeModule::OnMeshChanged / OnMeshDeleted /  ShapeModule::BuildTriangleList / ForgetMesh /
//     StopWatchingMesh                              DetachFromMesh
//   EmissionModule::CalculateTimeEmission /       EmissionModule::EmitOverTime / EmitOverDistance
//     CalculateDistanceEmission
//   Velocity/Force/RotationModule::UpdateProcedural   *::CatchUp
//   Velocity/ForceModule::CalculateProceduralBounds   *::GetDisplacementBounds
//   CollisionModule::TakePlanes / ReleasePlanes /  CollisionModule::CachePlanes / FreePlanes /
//     PrepareUpdate                                 TransformPlanes
//   ExternalForcesModule::TakeWindZones /         ExternalForcesModule::BeginUpdate /
//     FillWindZones / ReleaseWindZones              CaptureWindSources / EndUpdate
//   LightsModule::Start / AcquireLightData /      LightsModule::AssignLights / PrepareUpdate /
//     AddVisibleLights / ReleaseLightLists          AddLightsForRendering / DestroyNodes
//   ColorModule::Apply, SizeModule::Apply,        ColorModule::Update, SizeModule::Update,
//     UVModule::Apply, SizeBySpeedModule::UpdateSizes   UVModule::Evaluate, SizeBySpeedModule::Update
//   *::ApplyToParticle                            *::UpdateSingle
//   TrailModule::ResizeTrailData /                ParticleTrailHistory::Resize /
//     UpdateMainThread                              TrailModule::CountGeometryVertices
//   SubModule::QueueRequest                       (the system's) ParticleSystem::QueueSubEmission
//   SubModule::CollectSystems / CountSystems /    CollectSubEmitters / GetSubEmittersCount /
//     PrepareEntry                                  SubEmitterEmissionRecord::Capture
//   GetModuleSpaceRotation / ...Pair              GetModuleSpaceMatrix / GetModuleSpaceMatrices (ModuleSpace.h)
//   MinMaxCurve::BuildPolynomials (module side)   MinMaxCurve::BuildTwoSegmentPolynomials
//   PolynomialCurve / SegmentedPolynomialCurve    TwoSegmentPolynomial / PiecewisePolynomial
//   MinMaxCurve::BuildSegmentedForms              MinMaxCurve::BuildPiecewisePolynomials
//   IntegratePolynomialPair / Double...           TwoSegmentPolynomialPair::Integrate / DoubleIntegrate
//   ParticleArrays / ParticleSystemParticle       ParticleSystemParticles / ParticleSnapshot
//   ParticleSystemEmissionState                   EmissionState
//   angularVelocity, emitAccumulator,             rotationalSpeed, extraFloats,
//     hasLight / insideTrigger, TrailStorage        lightFlags / triggerFlags, ParticleTrailHistory
//   Gradient::Bake, BakedGradient,                OptimizedGradient::Build, OptimizedGradient,
//     MinMaxGradient::InitializeOptimized           MinMaxGradient::BakeGradients
//
// Settled where the two sides disagree on what a routine does:
// - The two-constants state is the two curves' first key values in every
//   module and every form (MinMaxCurve::Evaluate, its fitted and piecewise
//   forms and its range), whatever the curves do after their first key.
// - MinMaxGradient::Evaluate of a state above 3 reads the maximum gradient at
//   the particle's random value.
// - RotationBySpeedModule::CheckConsistency raises range.y to range.x + 0.001;
//   the size and colour by-speed checks lower range.x to range.y - 0.001.
// - The lights module keeps its nodes when its light template changes; they
//   take the new template's settings.
// - OptimizedGradient keeps separate colour, time and inverse-delta arrays of
//   16 entries with a count, as the core defines it.
// - A wind-source snapshot is the module side's 36-byte record (positions,
//   direction, mode, radius, strength); nothing may rely on a 40-byte stride.
// - Where in a step the size modules run is the system's decision (its update
//   and render-value steps call SizeModule::Update and
//   SizeBySpeedModule::Update); the modules only say how.
// - The collision events sort by their last field, the hit component's
//   instance ID (SortCollisionEvents).
#include "Runtime/particles/modules/ClampVelocityModule.h"
#include "Runtime/particles/modules/CollisionModule.h"
#include "Runtime/particles/modules/ColorBySpeedModule.h"
#include "Runtime/particles/modules/ColorModule.h"
#include "Runtime/particles/modules/EmissionModule.h"
#include "Runtime/particles/modules/ExternalForcesModule.h"
#include "Runtime/particles/modules/ForceModule.h"
#include "Runtime/particles/modules/InheritVelocityModule.h"
#include "Runtime/particles/modules/InitialModule.h"
#include "Runtime/particles/modules/LightsModule.h"
#include "Runtime/particles/modules/NoiseModule.h"
#include "Runtime/particles/modules/RotationBySpeedModule.h"
#include "Runtime/particles/modules/RotationModule.h"
#include "Runtime/particles/modules/ShapeModule.h"
#include "Runtime/particles/modules/SizeBySpeedModule.h"
#include "Runtime/particles/modules/SizeModule.h"
#include "Runtime/particles/modules/SubModule.h"
#include "Runtime/particles/modules/TrailModule.h"
#include "Runtime/particles/modules/TriggerModule.h"
#include "Runtime/particles/modules/UVModule.h"
#include "Runtime/particles/modules/VelocityModule.h"

// A module back to its defaults: the module side's constructor, run again.
template<class Module>
void ResetParticleModule(Module& module)
{
    module = Module();
}
