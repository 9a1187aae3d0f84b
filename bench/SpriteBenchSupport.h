#pragma once
// What the sprite and render-loop benchmarks share: the quad every sprite
// draws, the hand-written peer loop they are both measured against, and a
// main that runs the benchmarks on the null device with the job system.
#include <chrono>
#include <cstdint>

class GfxDevice;
struct RenderNode;
class SharedSpriteRenderData;
struct SpriteNodeRecord;

namespace SpriteBench
{
constexpr uint32_t kSprites = 10000;
constexpr uint32_t kChannels = 0x0D; // position, colour, uv0

// A unit quad of four vertices and six indices (the caller releases it
// under kMemSprites).
SharedSpriteRenderData* MakeQuad();
// The world matrix of sprite i: a grid of 100 columns.
void PlaceSprite(RenderNode& node, uint32_t i);
double Seconds(std::chrono::steady_clock::time_point start);
void NextFrame(GfxDevice& device);
// The peer: every quad transformed, coloured and indexed by hand into one
// chunk of the dynamic vertex buffer, drawn once.
double HandLoopSeconds(GfxDevice& device, const SharedSpriteRenderData& quad, const RenderNode* nodes, const SpriteNodeRecord* records);
// Engine start-up, the job system and the null device around the
// registered benchmarks.
int RunOnNullDevice(int argc, char** argv);
} // namespace SpriteBench
