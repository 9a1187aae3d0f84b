#include "Runtime/particles/modules/InitialModule.h"

InitialModule::InitialModule()
    : startLifetime(MakeConstantCurve(5.0f)), startSpeed(MakeConstantCurve(5.0f)), startSize(MakeConstantCurve(1.0f)),
      startSizeY(MakeConstantCurve(1.0f)), startSizeZ(MakeConstantCurve(1.0f)), startRotationX(MakeConstantCurve(0.0f)),
      startRotationY(MakeConstantCurve(0.0f)), startRotation(MakeConstantCurve(0.0f)), randomizeRotationDirection(0.0f),
      maxNumParticles(1000), size3D(false), rotation3D(false), gravityModifier(MakeConstantCurve(0.0f)), inheritVelocity(0.0f),
      random(MakeUniformRandX4(0)), emitTint(255, 255, 255, 255), emitSizeScale(1, 1, 1), emitRotationOffset(0, 0, 0), emitRotationAxis(0, 0, 0)
{
    enabled = true;
}

void InitialModule::CheckConsistency()
{
    ClampCurveScalar(startLifetime, 0.05f, 100000.0f);
    ClampCurveScalar(startSpeed, -100000.0f, 100000.0f);
    ClampCurveScalar(startSize, 0.0f, 100000.0f);
    ClampCurveScalar(startSizeY, 0.0f, 100000.0f);
    ClampCurveScalar(startSizeZ, 0.0f, 100000.0f);
    ClampCurveScalar(gravityModifier, -100000.0f, 100000.0f);
    if (maxNumParticles <= 0)
        maxNumParticles = 0;
    const float direction = randomizeRotationDirection;
    randomizeRotationDirection = direction >= 0.0f ? (direction <= 1.0f ? direction : 1.0f) : 0.0f;
}
