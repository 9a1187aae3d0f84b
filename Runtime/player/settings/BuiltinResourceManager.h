#pragma once
// The objects the engine itself reads from the built-in resources file,
// found by name and class. InstanceIDs are fixed at registration; objects
// load on the first lookup that resolves them.
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/core/object/InstanceID.h"

class Object;
struct TypeRecord;

struct BuiltinResourceEntry
{
    const char* name;
    const TypeRecord* type;
    int64_t localFileID;
    InstanceID instanceID;
};

class BuiltinResourceManager
{
public:
    // The object, or null with an error logged. Before initialisation it
    // answers null silently, except for "Soft.psd", which is always looked up.
    Object* GetResource(const TypeRecord* type, const char* name);
    // 0 when no row has exactly that name and class.
    InstanceID GetResourceInstanceID(const TypeRecord* type, const char* name) const;
    void RegisterResource(int64_t localFileID, const char* name, const TypeRecord* type);
    // Destroys the rows' objects that were loaded, then empties the table.
    void DestroyAllResources();

    void Initialize();
    bool IsReady() const { return m_Ready; }
    const std::string& GetFilePath() const { return m_FilePath; }
    const std::vector<BuiltinResourceEntry>& GetEntries() const { return m_Entries; }

    // Back to the state before initialisation (tests).
    void ResetForTests();

private:
    std::vector<BuiltinResourceEntry> m_Entries;
    std::string m_FilePath;
    bool m_Ready = false;
};

BuiltinResourceManager& GetBuiltinResourceManager();
// Registers the built-in rows; once per graphics initialisation.
void InitializeBuiltinResources();

// Maps (file path, local ID) to an InstanceID without loading anything. The
// default asks the persistent manager, or hands out run-time IDs that no file
// object answers to while there is none; tests install their own. Null
// restores the default.
typedef InstanceID (*BuiltinResourceIDFunction)(const char* path, int64_t localFileID);
void SetBuiltinResourceIDFunction(BuiltinResourceIDFunction function);
