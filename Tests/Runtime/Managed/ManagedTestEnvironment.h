#pragma once
// The scripting host as the player starts it, once per test process (the
// managed runtime starts once): the engine's image and the test image
// "TestScripts.dll", a metadata file written for them, InitializeScripting.
// ScriptingTest gives each test a scripting manager read from its stored
// form and awake at table index 5.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Managed/ManagedManager.h"

// InitializeScripting's answer at the start of the process.
bool ScriptingStartedForTests();
const std::string& ScriptingDataFolderForTests();

// A scripting manager with these assembly names, written and read back
// through the binary transfers, awake and at table index 5 until destroyed
// (the previous entry comes back).
class ScopedManagedManager
{
public:
    explicit ScopedManagedManager(const std::vector<std::string>& assemblyNames);
    ~ScopedManagedManager();
    ScopedManagedManager(const ScopedManagedManager&) = delete;
    ScopedManagedManager& operator=(const ScopedManagedManager&) = delete;

    ManagedManager& Get() const { return *m_Manager; }
    ManagedManager* operator->() const { return m_Manager; }

private:
    ManagedManager* m_Manager = nullptr;
    Object* m_Previous = nullptr;
};

class ScriptingTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    ScopedManagedManager* m_Manager = nullptr;
};

// The class of the test image or the engine's image by namespace and name.
ScriptingClassPtr TestClass(const char* nameSpace, const char* name);
ScriptingClassPtr EngineClass(const char* name);
