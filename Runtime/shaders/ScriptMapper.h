#pragma once
// Finds shaders by name at run time: scripts, render code and the UI ask for
// built-in shaders by name, and shader building resolves fallbacks and pass
// references through it. Loaded once from the global managers file; names
// that shaders no longer use are translated through a fixed table of old
// names.
#include <map>
#include <string>

#include "Runtime/core/object/GameManager.h"
#include "Runtime/core/object/PPtr.h"
#include "Runtime/serialize/transfer/TransferMacros.h"

class Shader;

class NameToObjectMap
{
public:
    typedef std::map<PPtr<Shader>, std::string> ObjectToName;

    static const char* GetTypeString() { return "NameToObjectMap"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { transfer.Transfer(m_ObjectToName, "m_ObjectToName"); }

    // The last live shader of that name that is not fully hidden, or the
    // first live one when all are.
    Shader* Find(const std::string& name) const;
    // Rebuilds the name index from the stored pairs.
    void RebuildIndex();

    ObjectToName m_ObjectToName;
    std::multimap<std::string, PPtr<Shader>> m_NameToObject;
};

class ScriptMapper : public GlobalGameManager
{
    NORVA_DECLARE_OBJECT(ScriptMapper, GlobalGameManager)
    NORVA_DECLARE_TRANSFER(ScriptMapper)
public:
    ScriptMapper(MemoryLabel label, ObjectCreationMode mode);
    ~ScriptMapper() override;

    Shader* FindShader(const std::string& name) const;

    NameToObjectMap& GetShaders() { return m_Shaders; }
    bool GetPreloadShaders() const { return m_PreloadShaders; }

private:
    bool m_PreloadShaders = false;
    NameToObjectMap m_Shaders;
};

// Null before the global managers are loaded.
ScriptMapper* GetScriptMapper();

// The current name of an old shader name (whole name, case-sensitive), or null.
const char* FindRenamedShaderName(const char* name);
