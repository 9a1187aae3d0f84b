#pragma once
// "NorvaEngine.dll": the engine's managed image, the script API's classes.
namespace NorvaEngine
{
inline constexpr const char* kNorvaEngineImageName = "NorvaEngine.dll";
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
void RegisterInputApi();
void RegisterApplicationApi();
void RegisterSceneApi();
void RegisterPlayerPrefsApi();
void RegisterSupportClasses();
void RegisterTouchScreenKeyboardApi();
void RegisterDisplayApi();
void RegisterMeshApi();
void RegisterCullingGroupApi();
void RegisterPhysics2DApi();
} // namespace NorvaEngine
