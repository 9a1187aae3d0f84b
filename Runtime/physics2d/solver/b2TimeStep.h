#pragma once
// What one step hands its islands, contact solver and joints.
#include <cstdint>

#include "Runtime/physics2d/solver/b2Math.h"

struct b2TimeStep
{
    float dt = 0.0f;
    // 1 / dt, or 0 for a step that does not advance.
    float inv_dt = 0.0f;
    // This step's dt over the last advancing step's: scales the warm-start impulses.
    float dtRatio = 0.0f;
    int32_t velocityIterations = 0;
    int32_t positionIterations = 0;
    bool warmStarting = false;
};

// The island's working copy of a body: centre of mass and angle.
struct b2Position
{
    b2Vec2 c;
    float a = 0.0f;
};

struct b2Velocity
{
    b2Vec2 v;
    float w = 0.0f;
};

struct b2SolverData
{
    b2TimeStep step;
    b2Position* positions = nullptr;
    b2Velocity* velocities = nullptr;
};
