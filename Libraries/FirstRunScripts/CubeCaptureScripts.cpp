/*
 * Renders a camera found by name into a cube render texture and sets the result on the first
 * material of this object's renderer. It runs once, in Start, so later changes in the scene do not
 * reach the cube.
 */
#include "Libraries/FirstRunScripts/CubeCaptureScripts.h"

#include "Libraries/NorvaEngine/Camera.h"
#include "Libraries/NorvaEngine/Debug.h"
#include "Libraries/NorvaEngine/Graphics.h"
#include "Libraries/NorvaEngine/Rendering.h"
#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/String.h"

namespace FirstRun
{
void CubeCapture::Start()
{
    using namespace NorvaEngine;
    // The name must match the scene's object exactly; if none is found, camera stays null and the
    // check below reports it.
    GameObject* probe = GameObject::Find(trx::String::FromUtf8("Probe Camera"));
    auto* camera = probe != nullptr ? static_cast<Camera*>(probe->GetComponent(trx::GetTypeObject(trx::ClassOf<Camera>()))) : nullptr;
    auto* renderer = static_cast<Renderer*>(GetComponent(trx::GetTypeObject(trx::ClassOf<Renderer>())));
    trx::Array<Material*>* materials = renderer != nullptr ? renderer->get_sharedMaterials() : nullptr;
    if (camera == nullptr || materials == nullptr || materials->Length() == 0 || (*materials)[0] == nullptr)
    {
        Debug::LogError(trx::String::FromUtf8("CubeCapture needs a probe camera and a renderer with a material"));
        return;
    }
    auto* cube = trx::New<RenderTexture>();
    cube->Construct(64, 64, 16);
    // Marked as a cube before the camera renders into it, since RenderToCubemap is given this
    // texture as its target.
    cube->set_isCubemap(true);
    // On failure the method returns before SetTexture, so the material keeps the texture it had.
    if (!camera->RenderToCubemap(cube))
    {
        Debug::LogError(trx::String::FromUtf8("CubeCapture could not render its probe camera into the cube"));
        return;
    }
    (*materials)[0]->SetTexture(trx::String::FromUtf8("_Cube"), cube);
    Debug::Log(trx::String::FromUtf8("CubeCapture rendered the probe camera into a 64x64 cube render texture"));
}
} // namespace FirstRun

TRX_DEFINE_CLASS(FirstRun::CubeCapture)
