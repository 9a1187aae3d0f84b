/*
 * Steers the view through one call, SetGIDebugViewTarget: enabling passes the neighbouring
 * renderer's instance id, disabling or destruction passes kInstanceIDNone.
 */
#include "Libraries/FirstRunScripts/GIDebugViewScripts.h"

#include <string>

#include "Libraries/NorvaEngine/Debug.h"
#include "Libraries/NorvaEngine/Rendering.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/String.h"
#include "Runtime/GI/Enlighten/GIDebugDrawing.h"

namespace FirstRun
{
void TestGIDebugView::OnEnable()
{
    using namespace NorvaEngine;
    auto* renderer = static_cast<NorvaEngine::Renderer*>(GetComponent(trx::GetTypeObject(trx::ClassOf<NorvaEngine::Renderer>())));
    // Either one missing ends the method before the view's target is changed.
    if (renderer == nullptr || GetGIDebugView() == nullptr)
    {
        Debug::LogError(trx::String::FromUtf8("TestGIDebugView needs a renderer and the GI debug view"));
        return;
    }
    // textureType is handed over at this moment, so a later change to it shows when the script is
    // next enabled.
    SetGIDebugViewTarget(renderer->GetInstanceID(), textureType);
    Debug::Log(trx::String::FromUtf8(("TestGIDebugView shows GI texture type " + std::to_string(textureType)).c_str()));
}

void TestGIDebugView::OnDisable()
{
    SetGIDebugViewTarget(kInstanceIDNone, textureType);
}

void TestGIDebugView::OnDestroy()
{
    SetGIDebugViewTarget(kInstanceIDNone, textureType);
}
} // namespace FirstRun

TRX_DEFINE_CLASS(FirstRun::TestGIDebugView)
