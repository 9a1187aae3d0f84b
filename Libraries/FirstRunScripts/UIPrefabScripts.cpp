// The scripts of the UI-prefab scene (Content/ui-prefab): a spawner that
// copies an inactive panel template under the same canvas as the scene
// starts and shows the copy, and the key router a key on another object of
// the panel names in its click listener, which logs the key it is handed
// with the panel it belongs to and the frame.
#include <string>

#include "Libraries/FirstRunScripts/FirstRunImage.h"
#include "Libraries/NorvaEngine/Application.h"
#include "Libraries/NorvaEngine/Debug.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/GenericMethods.h"
#include "Platform/Trevix/ClassDeclaration.h"
#include "Platform/Trevix/String.h"

namespace FirstRun
{
class PanelSpawner : public NorvaEngine::ManagedBehaviour
{
public:
    NorvaEngine::GameObject* panel = nullptr;

    void Start()
    {
        if (!NorvaEngine::Object::op_Implicit(panel))
        {
            NorvaEngine::Debug::LogError(trx::String::FromUtf8("PanelSpawner has no panel to copy"));
            return;
        }
        auto* copy = NorvaEngine::CastTo<NorvaEngine::GameObject>(NorvaEngine::Object::InstantiateUnder(panel, panel->get_transform()->get_parent()));
        if (NorvaEngine::Object::op_Implicit(copy))
            copy->SetActive(true);
    }

    TRX_DECLARE_CLASS(PanelSpawner, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(panel)
    TRX_METHODS(Start)
};

class PanelKeyRouter : public NorvaEngine::ManagedBehaviour
{
public:
    void Press(trx::String* key)
    {
        NorvaEngine::Transform* parent = get_transform()->get_parent();
        const std::string owner = parent != nullptr ? trx::ToUtf8(parent->get_gameObject()->get_name()) : std::string("nothing");
        const std::string line = "PanelKeyRouter of " + owner + " heard the key '" + (key != nullptr ? key->ToUtf8() : std::string()) + "' in frame " +
                                 std::to_string(NorvaEngine::Time::get_frameCount());
        NorvaEngine::Debug::Log(trx::String::FromUtf8(line));
    }

    TRX_DECLARE_CLASS(PanelKeyRouter, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Press)
};
} // namespace FirstRun

TRX_DEFINE_CLASS(FirstRun::PanelSpawner)
TRX_DEFINE_CLASS(FirstRun::PanelKeyRouter)
