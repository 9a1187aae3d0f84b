#pragma once
// Smooth two-dimensional gradient noise: improved Perlin noise on the plane
// z = 0, mirrored about both axes and repeating every 256 units. Scripts map
// it to roughly 0..1 as (PerlinNoise2D(x, y) + 0.69) / 1.483.
float PerlinNoise2D(float x, float y);
