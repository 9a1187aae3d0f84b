#pragma once
// "NorvaEngine.dll": the engine's managed image, the script API's classes.
#include "Platform/Trevix/ClassDeclaration.h"

namespace NorvaEngine
{
inline constexpr const char* kNorvaEngineImageName = "NorvaEngine.dll";
// Classes of namespace NorvaEngine declared in themselves belong here.
TRX_MANAGED_IMAGE("NorvaEngine.dll", "NorvaEngine");
// Registers every class of the image (run by the metadata seal).
void RegisterNorvaEngineImage();

// The image's parts, registered in this order.
void RegisterObjectApi();
void RegisterGameObjectApi();
void RegisterEngineObjectClasses();
void RegisterExceptionClasses();
void RegisterStackTraceUtility();
void RegisterUnhandledExceptionHandler();
void RegisterAttributeHelperEngine();
void RegisterCoroutineSupport();
void RegisterBehaviourApi();
void RegisterDebugApi();
void RegisterMathApi();
void RegisterTransformApi();
void RegisterCameraApi();
void RegisterGraphicsApi();
void RegisterRectTransformApi();
void RegisterCanvasApi();
void RegisterParticleSystemApi();
void RegisterInputApi();
void RegisterApplicationApi();
void RegisterSceneApi();
void RegisterPlayerPrefsApi();
void RegisterWWWApi();
void RegisterSupportClasses();
void RegisterTouchScreenKeyboardApi();
void RegisterMeshApi();
void RegisterRenderingApi();
void RegisterCullingGroupApi();
void RegisterAsyncOperationApi();
void RegisterAssetBundleApi();
void RegisterScriptEventApi();
void RegisterSendMouseEventsApi();
void RegisterPhysics2DApi();
void RegisterPhysicsApi();
void RegisterNetworkApi();
} // namespace NorvaEngine
