#pragma once
// The process-wide shader keyword registry and the global shader state.
//
// Every distinct keyword name gets a small index, at most 256 of them, fixed
// for the run; the 28 built-in keywords are registered first so render code
// can address them by position ("SPOT" is 0, "STEREO_INSTANCING_ON" 27).
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/shaders/ShaderKeywordSet.h"

class ShaderPropertySheet;

namespace ShaderKeywordRegistry
{
// The index of the name, adding it when new; 255 (with an error logged once
// per text) when all 256 indices are taken, in which case the name is not
// stored. -1 for a null name or when the registry does not exist.
int32_t GetOrCreate(const char* name);
// "" for an index no name has.
const char* GetName(int32_t index);
// Shader runtime start-up: creates the registry with the built-in keywords.
void RegisterBuiltins();
void Cleanup();
int32_t GetKeywordCount();
} // namespace ShaderKeywordRegistry

// The names separated by single spaces.
void JoinKeywordNames(const std::vector<std::string>& names, std::string& out);

// Global keywords and global shader property values. One instance lives
// from graphics start-up to graphics shutdown; render code works on copies.
class GlobalShaderState
{
public:
    GlobalShaderState();
    GlobalShaderState(const GlobalShaderState& other);
    ~GlobalShaderState();
    GlobalShaderState& operator=(const GlobalShaderState& other);

    // Creates the process-wide instance (whose property sheet the device
    // layer reads as its global sheet); Destroy removes it. Create twice
    // keeps the first.
    static void Create();
    static void Destroy();

    ShaderKeywordSet& GetKeywords() { return m_Keywords; }
    const ShaderKeywordSet& GetKeywords() const { return m_Keywords; }
    ShaderPropertySheet& GetProperties() { return *m_Properties; }
    const ShaderPropertySheet& GetProperties() const { return *m_Properties; }

    // Passes set their own stencil state; when false only the stencil
    // reference value reaches the device.
    bool GetPassesSetStencil() const { return m_PassesSetStencil; }
    void SetPassesSetStencil(bool value) { m_PassesSetStencil = value; }
    // With jobified rendering an unsupported program variant is reported
    // instead of removed.
    bool IsJobifiedRendering() const { return m_JobifiedRendering; }
    void SetJobifiedRendering(bool value) { m_JobifiedRendering = value; }

private:
    int32_t m_Reserved = 0; // copied along; nothing reads it yet
    ShaderKeywordSet m_Keywords;
    ShaderPropertySheet* m_Properties;
    bool m_PassesSetStencil = true;
    bool m_JobifiedRendering = false;
};

// Null before graphics start-up and after graphics shutdown.
GlobalShaderState* GetGlobalShaderState();
