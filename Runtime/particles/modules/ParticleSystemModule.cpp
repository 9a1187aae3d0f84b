/*
 * Holds the module names in ParticleModuleIndex order, so the two lists must change together; a
 * name missing at the end would read as a null pointer.
 */
#include "Runtime/particles/modules/ParticleSystemModule.h"

const char* const kParticleModuleNames[int(ParticleModuleIndex::kCount)] = {
    "InitialModule", "ShapeModule", "EmissionModule", "SizeModule", "RotationModule", "ColorModule", "UVModule",
    "VelocityModule", "InheritVelocityModule", "ForceModule", "ExternalForcesModule", "ClampVelocityModule", "NoiseModule",
    "SizeBySpeedModule", "RotationBySpeedModule", "ColorBySpeedModule", "CollisionModule", "TriggerModule", "SubModule",
    "LightsModule", "TrailModule"};
