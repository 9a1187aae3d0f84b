// The shutdown teardown destroys every object of the process, so this test
// sets up its own world instead of using the player fixture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/core/object/Component.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/GlobalCallbacks.h"
#include "Runtime/core/object/ModuleInterfaces.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Runtime/player/settings/PlayerSettings.h"
#include "Runtime/player/application/PlayerStartup.h"
#include "Runtime/player/loop/TimeManager.h"
#include "Runtime/text/TextRenderingModule.h"

namespace
{
constexpr uint32_t kDontSave = 4;

// Records its name when it is destroyed.
class DestructionRecorder : public Norva::Component
{
    NORVA_DECLARE_OBJECT(DestructionRecorder, Norva::Component)
public:
    DestructionRecorder(MemoryLabel label, ObjectCreationMode mode) : Norva::Component(label, mode) {}
    ~DestructionRecorder() override
    {
        s_Destroyed.push_back(name);
        s_TextModuleGone.push_back(GetITextRendering() == nullptr);
    }

    std::string name;
    static std::vector<std::string> s_Destroyed;
    static std::vector<bool> s_TextModuleGone;
};

NORVA_IMPLEMENT_OBJECT(DestructionRecorder)
NORVA_IMPLEMENT_OBJECT_FACTORY(DestructionRecorder)
std::vector<std::string> DestructionRecorder::s_Destroyed;
std::vector<bool> DestructionRecorder::s_TextModuleGone;
constexpr int32_t kDestructionRecorderClassID = 2111;
NativeClassRegistrar s_Registrar(
    [] { TypeRegistry::RegisterType(MakeTypeDescriptor<DestructionRecorder>(kDestructionRecorderClassID, "DestructionRecorder", "")); });

InstanceID s_Watched[4] = {};
std::vector<bool> s_AliveAtList16;

DestructionRecorder* AddRecorder(GameObject& gameObject, const char* name)
{
    auto* recorder = static_cast<DestructionRecorder*>(AddComponentByClassID(gameObject, kDestructionRecorderClassID));
    recorder->name = name;
    return recorder;
}
}

TEST(DestroyAllObjectsTest, TearsDownScenesBeforeAssetsAndManagersLast)
{
    DestructionRecorder::s_Destroyed.clear();
    DestructionRecorder::s_TextModuleGone.clear();
    TextRendering::CreateTextRenderingModule();
    Object* settings = Object::Produce(TypeOf<PlayerSettings>(), 0, kMemManager, kCreateOnMainThread);
    Object* time = Object::Produce(TypeOf<TimeManager>(), 0, kMemManager, kCreateOnMainThread);
    SetGameManager(kPlayerSettingsIndex, settings);
    SetGameManager(kTimeManagerIndex, time);

    // Created first, so the kept root below comes first in instance-ID order.
    GameObject* scene = CreateGameObject("Scene", "Transform", nullptr);
    AddRecorder(*scene, "scene");
    GameObject* child = CreateGameObject("Child", "Transform", nullptr);
    child->GetTransform()->SetParent(scene->GetTransform());
    AddRecorder(*child, "child");
    GameObject* kept = CreateGameObject("Kept", "Transform", nullptr);
    kept->SetHideFlags(kDontSave);
    AddRecorder(*kept, "kept root");
    // An object outside any game object that is kept through the scene teardown.
    Object* asset = Object::Produce(TypeOf<DestructionRecorder>(), 0, kMemBaseObject, kCreateOnMainThread);
    static_cast<DestructionRecorder*>(asset)->name = "kept asset";
    asset->SetHideFlags(kDontSave);

    s_Watched[0] = scene->GetInstanceID();
    s_Watched[1] = kept->GetInstanceID();
    s_Watched[2] = asset->GetInstanceID();
    s_Watched[3] = time->GetInstanceID();
    s_AliveAtList16.clear();
    GetGlobalCallbacks().shutdownAfterSceneObjectsDestroyed.Register([] {
        for (InstanceID id : s_Watched)
            s_AliveAtList16.push_back(FindObjectByInstanceID(id, true) != nullptr);
    });

    DestroyAllObjects();
    GetGlobalCallbacks().shutdownAfterSceneObjectsDestroyed = CallbackArray();

    EXPECT_EQ(DestructionRecorder::s_Destroyed, std::vector<std::string>({"child", "scene", "kept root", "kept asset"}));
    EXPECT_EQ(s_AliveAtList16, std::vector<bool>({false, false, true, true}));
    // The text module's clean-up runs after the scenes and before the assets
    // (fonts among them) are destroyed.
    EXPECT_EQ(DestructionRecorder::s_TextModuleGone, std::vector<bool>({false, false, false, true}));
    for (InstanceID id : s_Watched)
        EXPECT_EQ(FindObjectByInstanceID(id, true), nullptr);
    EXPECT_EQ(GetGameManager(kTimeManagerIndex), nullptr);
    // The player settings go last; the table must not keep the freed object.
    EXPECT_EQ(GetGameManager(kPlayerSettingsIndex), nullptr);
}
