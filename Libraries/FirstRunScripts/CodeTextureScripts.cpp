/*
 * Fills a small texture from an array of colours, blits it into a render texture and sets that as
 * the main texture of the first material on the object's renderer. It all happens once, in Start,
 * and each step reads what the one before it wrote, so the order matters.
 */
#include "Libraries/FirstRunScripts/CodeTextureScripts.h"

#include "Libraries/NorvaEngine/Debug.h"
#include "Libraries/NorvaEngine/Graphics.h"
#include "Libraries/NorvaEngine/Rendering.h"
#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/String.h"

namespace FirstRun
{
void CodeTexturePainter::Start()
{
    using namespace NorvaEngine;
    // Rows from the bottom: red and green, then blue and white.
    auto* pixels = trx::Array<Color32>::New(4);
    (*pixels)[0] = Color32{255, 0, 0, 255};
    (*pixels)[1] = Color32{0, 255, 0, 255};
    (*pixels)[2] = Color32{0, 0, 255, 255};
    (*pixels)[3] = Color32{255, 255, 255, 255};
    auto* painted = trx::New<Texture2D>();
    painted->Construct(2, 2, Texture2D::kFormatARGB32, false);
    painted->set_filterMode(0);
    painted->set_wrapMode(1);
    painted->SetPixels32(pixels);
    painted->Apply(false);

    auto* target = trx::New<RenderTexture>();
    target->Construct(64, 64, 0);
    target->set_filterMode(0);
    // The pixels must be set and applied before this copy reads them. Scaling 2 texels to 64
    // pixels gives each texel a 32 by 32 share of the target.
    Graphics::Blit(painted, target);

    auto* renderer = static_cast<Renderer*>(GetComponent(trx::GetTypeObject(trx::ClassOf<Renderer>())));
    trx::Array<Material*>* materials = renderer != nullptr ? renderer->get_sharedMaterials() : nullptr;
    // Tested from left to right, so the first element is read only when the array exists and is
    // not empty.
    if (materials == nullptr || materials->Length() == 0 || (*materials)[0] == nullptr)
    {
        Debug::LogError(trx::String::FromUtf8("CodeTexturePainter needs a renderer with a material"));
        return;
    }
    (*materials)[0]->SetTexture(trx::String::FromUtf8("_MainTex"), target);
    Debug::Log(trx::String::FromUtf8("CodeTexturePainter blitted its 2x2 texture into a 64x64 render texture"));
}
} // namespace FirstRun

TRX_DEFINE_CLASS(FirstRun::CodeTexturePainter)
