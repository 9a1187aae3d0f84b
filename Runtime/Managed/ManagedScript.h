#pragma once
// ManagedScript: the asset that names a script in data. It records in which
// assembly, namespace and class the script's managed code lives, its
// execution order and a stored hash; script components reference it. When
// it is loaded (or made at run time for a class that has none) it finds its
// class and holds the class's shared method table.
#include <cstdint>
#include <string>

#include "Runtime/Managed/TextAsset.h"
#include "Runtime/core/scripting/ScriptingTypes.h"
#include "Runtime/core/utility/Hash128.h"

class ManagedScriptCache;

class ManagedScript : public TextAsset
{
    NORVA_DECLARE_OBJECT(ManagedScript, TextAsset)
    NORVA_DECLARE_TRANSFER(ManagedScript)
public:
    ManagedScript(MemoryLabel label, ObjectCreationMode mode);
    ~ManagedScript() override;

    void CleanupBeforeDestroy() override;
    // Finds the class unless the loading thread already did (mode bit 2).
    void AwakeAfterLoad(int mode) override;
    void AwakeAfterLoadThreaded() override;
    bool ClassTraitA() const override { return true; }

    // Sets the text and the names, clears the hash and lists the script with
    // the scripting manager.
    void Init(std::string_view scriptText, std::string_view className, std::string_view nameSpace, std::string_view assemblyName, bool isEditorScript);
    void InitFromClass(ScriptingClassPtr klass);

    // Null without a cache or when the class is missing.
    ScriptingClassPtr GetClass() const;
    // -1 without a cache.
    int32_t GetScriptType() const;
    const ManagedScriptCache* GetScriptCache() const { return m_Cache; }
    bool HasResolvedClass() const { return m_Cache != nullptr; }
    const std::string& GetScriptClassName() const override { return m_ClassName; }
    // "Namespace.Class", or "Class" without a namespace.
    std::string GetScriptFullClassName() const;
    const std::string& GetNamespace() const { return m_Namespace; }
    const std::string& GetAssemblyName() const { return m_AssemblyName; }
    int32_t GetExecutionOrder() const { return m_ExecutionOrder; }
    void SetExecutionOrder(int32_t order) { m_ExecutionOrder = order; }
    bool IsEditorScript() const { return m_IsEditorScript; }
    const Hash128& GetPropertiesHash() const { return m_PropertiesHash; }

    // Looks the class up by assembly, namespace and name and takes its shared
    // record (the null class's when missing).
    void FindClassAndRebuildCache();
    void RebuildCache(ScriptingClassPtr klass);
    void ReleaseCache();

private:
    int32_t m_ExecutionOrder;
    Hash128 m_PropertiesHash;
    ManagedScriptCache* m_Cache;
    std::string m_ClassName;
    std::string m_Namespace;
    std::string m_AssemblyName;
    bool m_IsEditorScript;
};

template<>
const TypeRecord* TypeOf<ManagedScript>();

// A run-time script for a class that has no script asset: registered,
// reset, initialised from the class and awakened, so its cache is built.
ManagedScript* CreateManagedScriptForClass(ScriptingClassPtr klass);

// The scripting manager's list of scripts (no-ops without a manager).
void RegisterScript(ManagedScript& script);
// The first listed script whose class (or class name) matches; listed IDs
// that resolve to nothing are skipped. Null when none matches.
ManagedScript* FindScriptForClass(ScriptingClassPtr klass);
ManagedScript* FindScriptByClassName(std::string_view name);

// The warning for a script type code ("" for valid and unknown codes);
// "Unknown" stands in for an empty class name.
std::string GetScriptTypeWarning(int32_t code, std::string_view className);
inline bool IsValidScriptType(int32_t code)
{
    return code >= 0 && code <= 2;
}

// What the engine's component rules ask of scripts (script state, the
// single-instance and required-component attributes, classes by name and of
// native types), answered from the listed scripts and the managed attribute
// manager. Installed when scripting starts.
void InstallManagedScriptSeam();
void RemoveManagedScriptSeam();
