#pragma once
// Loads one scene through the preload manager: the assets its shared-assets
// file asks to preload, its shared assets and its own objects are read on
// the preload thread, the assets integrated in time slices, and the scene
// activated on the main thread in single, additive or first-scene mode.
#include <string>

#include "Runtime/player/loading/LoadOperation.h"

class AwakeAfterLoadQueue;
class NorvaScene;

class LoadSceneOperation : public LoadOperation
{
public:
    // Holds a reference of the scene until the end of activation.
    LoadSceneOperation(NorvaScene* scene, const std::string& sceneFileName, int32_t loadMode, bool mustCompleteNextFrame);

    bool GetAllowSceneActivation() const override { return m_AllowSceneActivation; }
    void SetAllowSceneActivation(bool allow) override { m_AllowSceneActivation = allow; }
    bool MustCompleteNextFrame() const override { return m_MustCompleteNextFrame; }
    void Perform() override;
    bool IntegrateTimeSliced(int32_t budgetMs) override;
    void IntegrateMainThread() override;
    void ReportTiming(float performMs, float finalMs, float integrateMs, float totalMs) override;

    NorvaScene* GetScene() const { return m_Scene; }
    // Set by the background step, read once the operation is done: the
    // shared-assets file is damaged, so nothing was loaded.
    bool HasFailed() const { return m_Failed; }
    // The scene file itself could not be opened (the scene came up empty).
    bool WasSceneFileUnreadable() const { return m_SceneFileUnreadable; }
    int32_t GetLoadMode() const { return m_LoadMode; }
    const std::string& GetSceneFileName() const { return m_SceneFileName; }

protected:
    ~LoadSceneOperation() override;

private:
    void ActivateSingleMode();
    void RegisterAwakeQueue();
    void AwakenScene();

    NorvaScene* m_Scene;
    std::string m_SceneFileName;
    AwakeAfterLoadQueue* m_AwakeQueue;
    int32_t m_LoadMode;
    bool m_AllowSceneActivation = true;
    bool m_ActivationDelayed = false;
    bool m_MustCompleteNextFrame;
    bool m_Failed = false;
    bool m_SceneFileUnreadable = false;
};

// Called after a single-mode or first-scene activation has awakened the new
// scene (start-up installs its after-load step). Null: nothing.
typedef void AfterSceneLoadCallback();
void SetAfterSceneLoadCallback(AfterSceneLoadCallback* callback);

// Hides the on-screen keyboard before a single-mode activation (the shell
// installs its function at start-up). Null: nothing.
typedef void KeyboardHideFunction();
void SetKeyboardHideFunction(KeyboardHideFunction* function);

// Receivers of a scene load's four timings (perform, final step, time
// slices, total, in milliseconds) and its debug name.
typedef void SceneLoadTimingCallback(const float* timings, const char* debugName);
bool RegisterSceneLoadTimingCallback(SceneLoadTimingCallback* callback);
void UnregisterSceneLoadTimingCallback(SceneLoadTimingCallback* callback);
