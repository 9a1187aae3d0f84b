#pragma once
// A data folder of its own and a fresh persistent manager reading from it,
// for tests that write files with our writer and load them back. The
// previous persistent manager is put back afterwards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Runtime/files/FileSystem.h"
#include "Runtime/serialize/persistent/PersistentManager.h"

class DataFolderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/norva-player-data-XXXXXX";
        const char* made = mkdtemp(pattern);
        ASSERT_NE(made, nullptr);
        m_Folder = made;
        if (GetFileSystem() == nullptr)
        {
            CreateFileSystem();
            m_CreatedFileSystem = true;
        }
        m_Previous = GetPersistentManagerPtr();
        m_Manager = new PathNamePersistentManager();
        m_Manager->SetDataFolder(m_Folder);
    }
    void TearDown() override
    {
        delete m_Manager;
        SetPersistentManager(m_Previous);
        if (m_CreatedFileSystem)
            DestroyFileSystem();
        std::error_code ignored;
        std::filesystem::remove_all(m_Folder, ignored);
    }

    std::string Path(const std::string& name) const { return m_Folder + "/" + name; }

    PathNamePersistentManager* m_Manager = nullptr;
    std::string m_Folder;

private:
    PersistentManager* m_Previous = nullptr;
    bool m_CreatedFileSystem = false;
};
