#pragma once
// The pointer's hit test against the 2D physics world: the game object
// whose 2D collider a camera's ray through the pointer meets first. Every
// collider is flat at its transform's depth, so the ray is met at that depth
// and the point there is tested against the collider's shapes.
#include <cstdint>

#include "Runtime/core/math/Ray.h"

class GameObject;

// Colliders on layers outside layerMask are not seen; distance bounds the
// ray (infinite for a ray parallel to the colliders' plane, which is tested
// at its origin). Null without a 2D world or a hit.
GameObject* FindPointerHit2D(const Ray& ray, float distance, uint32_t layerMask);
