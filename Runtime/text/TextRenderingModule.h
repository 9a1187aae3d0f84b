#pragma once
// The text rendering module: created by the module start-up, published as the
// engine's ITextRendering, and destroyed at shutdown.
namespace TextRendering
{
void CreateTextRenderingModule();
void DestroyTextRenderingModule();
} // namespace TextRendering
