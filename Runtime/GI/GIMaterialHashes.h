#pragma once
// The two hashes the environment hash of a skybox sky is built from: the
// content of the skybox material and the direction of the sun. Both are
// pure functions of their input, so an unchanged sky is never resent.
#include "Runtime/core/math/Vector3.h"
#include "Runtime/core/utility/Hash128.h"

class Material;

// Over the saved properties in any order (a texture's scale and offset, not
// the texture itself), the lightmap flags and the keywords; zero for none.
Hash128 ComputeMaterialContentHash(const Material* material);
// The components as v x 1000 + 0.5 cut toward zero.
Hash128 ComputeDirectionHash(const Vector3f& direction);

struct EnvironmentLightingInput;
// The skybox's part of the environment hash's input: the material's content
// hash and the direction hash.
void SetSkyboxHashInput(EnvironmentLightingInput& input, const Material* skybox);
