#pragma once
// A content folder built by norva-content with the built-in resources and
// drawn as the player draws it: the bundle's level0 loaded with its level
// managers on the real OpenGL ES device, the bundle's "Good" quality level
// current, and a frame rendered through the player's rendering phase.
#include <filesystem>
#include <vector>

#include "Runtime/core/object/InstanceID.h"
#include "Tests/Runtime/GfxDevice/opengles/GfxDeviceGLESTestSupport.h"

class Camera;
class GameObject;
class PathNamePersistentManager;
class QualitySettings;

class ContentSceneDrawTest : public GLESMainDeviceTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Lets go of the lights a test handed the scene, before its objects go.
    virtual void ReleaseSceneLights() {}

    // Builds Content/<contentFolder> with the built-in resources and the
    // shared lit shaders (once a process) and loads its level0; m_Camera is
    // the scene's camera.
    void BuildAndLoad(const char* contentFolder);
    // Renders display 0 through the player's rendering phase.
    void RenderFrameOnce();

    // Set before SetUp: the player's pool of temporary render textures is
    // made when the process has none (shadow maps come from it).
    bool m_WantsTemporaryPool = false;
    PathNamePersistentManager* m_Manager = nullptr;
    std::vector<GameObject*> m_GameObjects;
    std::vector<InstanceID> m_ToDestroy;
    Camera* m_Camera = nullptr;
    QualitySettings* m_Quality = nullptr;

private:
    bool m_CreatedFileSystem = false;
    bool m_CreatedPool = false;
};
