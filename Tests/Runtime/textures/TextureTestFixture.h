/*
 * Gives each texture test a temporary folder and its own manager, and takes them down again in
 * TearDown. The device member is built before SetUp runs and outlives TearDown, so the textures
 * are destroyed while it still exists. Tests register objects through NewTexture or
 * DestroyAfterTest and read the recorded device calls back through Calls.
 */
#pragma once
// A recording main device with chosen capabilities, a data folder and a
// persistent manager of the test's own; the textures a test makes are
// destroyed afterwards and the global texture limits reset.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/files/FileSystem.h"
#include "Runtime/serialize/persistent/PersistentManager.h"
#include "Runtime/textures/Texture2D.h"
#include "Tests/Runtime/GfxDevice/GfxDeviceTestSupport.h"

class TextureTest : public testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/norva-textures-XXXXXX";
        // mkdtemp writes the folder's name over the X's, so the pattern must be a writable array.
        // A failure here skips the test body, but TearDown still runs, with m_Manager null.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Folder = pattern;
        if (GetFileSystem() == nullptr)
        {
            CreateFileSystem();
            m_CreatedFileSystem = true;
        }
        m_Manager = new PathNamePersistentManager();
        m_Manager->SetDataFolder(m_Folder);
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.npotSupport = 2;
        caps.maxTextureSize = 4096;
        device->ClearCalls();
        ResetGlobalTextureSettings();
    }
    void TearDown() override
    {
        // IDs are kept instead of pointers, so an object the test has already destroyed is looked
        // up and skipped.
        for (InstanceID id : m_ToDestroy)
            if (Object* object = FindObjectByInstanceID(id, true))
                DestroyObject(object);
        delete m_Manager;
        SetPersistentManager(nullptr);
        // A file system that existed before this test is left for whoever made it.
        if (m_CreatedFileSystem)
            DestroyFileSystem();
        std::error_code ignored;
        std::filesystem::remove_all(m_Folder, ignored);
        ResetGlobalTextureSettings();
    }

    Texture2D* NewTexture()
    {
        Texture2D* texture = NewTexture2D(4);
        m_ToDestroy.push_back(texture->GetInstanceID());
        return texture;
    }
    void DestroyAfterTest(InstanceID id) { m_ToDestroy.push_back(id); }
    std::string Path(const std::string& name) const { return m_Folder + "/" + name; }

    std::vector<MockGfxCall> Calls(const std::string& name) const
    {
        std::vector<MockGfxCall> out;
        for (const MockGfxCall& call : device->Calls())
            if (call.name == name)
                out.push_back(call);
        return out;
    }

    ScopedMockMainDevice device;
    PathNamePersistentManager* m_Manager = nullptr;
    std::string m_Folder;

private:
    bool m_CreatedFileSystem = false;
    std::vector<InstanceID> m_ToDestroy;
};
