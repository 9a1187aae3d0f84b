/*
 * Gives each test a temporary folder and a persistent manager that reads from it, then takes both
 * down again. Tests write files under Path, load them through the manager, and pass the IDs of
 * loaded objects to DestroyAfterTest. TearDown destroys objects first, then the manager, then the
 * file system if SetUp created it, and finally the folder.
 */
#pragma once
// A data folder of its own and a fresh persistent manager per test; objects
// the test loaded are destroyed afterwards so tests stay independent.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Runtime/core/object/Object.h"
#include "Runtime/files/FileSystem.h"
#include "Runtime/serialize/files/SerializedFileWriter.h"
#include "Runtime/serialize/persistent/PersistentManager.h"
#include "Tests/Runtime/serialize/LoadingTestClasses.h"

class LoadingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/norva-loading-XXXXXX";
        const char* made = mkdtemp(pattern);
        ASSERT_NE(made, nullptr);
        m_Folder = made;
        if (GetFileSystem() == nullptr)
        {
            CreateFileSystem();
            m_CreatedFileSystem = true;
        }
        m_Manager = new PathNamePersistentManager();
        m_Manager->SetDataFolder(m_Folder);
        LoadTestValue::s_AwakeLog.clear();
    }
    void TearDown() override
    {
        // Loaded objects are kept by ID and looked up only now, since a test may already have
        // destroyed some of them.
        for (InstanceID id : m_ToDestroy)
            DestroyObject(FindObjectByInstanceID(id, true));
        for (Object* object : m_Written)
            DestroyObject(object);
        delete m_Manager;
        SetPersistentManager(nullptr);
        if (m_CreatedFileSystem)
            DestroyFileSystem();
        // With an error code passed in, remove_all reports a failure there instead of throwing.
        std::error_code ignored;
        std::filesystem::remove_all(m_Folder, ignored);
    }

    std::string Path(const std::string& name) const { return m_Folder + "/" + name; }

    // A live object to write; destroyed at the end of the test.
    template<class T>
    T* Make()
    {
        T* object = static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemBaseObject, kCreateOnMainThread));
        // Kept as a raw pointer, so a test must not destroy the object itself, or TearDown would
        // use a dangling pointer.
        m_Written.push_back(object);
        return object;
    }
    LoadTestValue* MakeValue(int32_t value)
    {
        LoadTestValue* object = Make<LoadTestValue>();
        object->m_Value = value;
        return object;
    }
    void DestroyAfterTest(InstanceID id) { m_ToDestroy.push_back(id); }

    PathNamePersistentManager* m_Manager = nullptr;
    std::string m_Folder;

private:
    bool m_CreatedFileSystem = false;
    std::vector<InstanceID> m_ToDestroy;
    std::vector<Object*> m_Written;
};
