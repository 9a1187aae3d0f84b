/*
 * Writes the values of the rendering camera straight into the device's built-in vector and matrix
 * arrays. Array positions are found by name once and kept for the life of the program, and every
 * write goes through Store, which drops values without a slot. The full setup also refreshes the
 * time values and puts the reflection matrix in the global property sheet. Clip planes can be
 * rewritten alone from a given matrix, and billboard values have their own entry point because
 * they also switch a keyword.
 */
#include "Runtime/camera/camera/CameraShaderParameters.h"

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/camera/camera/Camera.h"
#include "Runtime/camera/culling/CullingParameters.h"
#include "Runtime/camera/settings/RenderingPropertyNames.h"
#include "Runtime/meshes/renderers/BillboardParameters.h"
#include "Runtime/player/settings/QualitySettings.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/shaders/ShaderPropertySheet.h"
#include "Runtime/shaders/lumicode/ShaderValueLookup.h"

namespace
{
// The built-in slots of the camera values, looked up by name once: renders
// run every frame for every camera.
struct CameraSlots
{
    // A slot that no lookup fills stays at -1, which Store takes as a value to skip.
    int worldSpaceCameraPos = -1, clipPlanes[6] = {-1, -1, -1, -1, -1, -1}, projectionParams = -1, screenParams = -1, zBufferParams = -1,
        orthoParams = -1;
    int worldToCamera = -1, cameraToWorld = -1, projection = -1, inverseProjection = -1;

    CameraSlots()
    {
        // The lookups below go by name, so the names have to be set up first.
        InitBuiltinShaderParamNames();
        FindBuiltinVectorParam("_WorldSpaceCameraPos", &worldSpaceCameraPos);
        static const char* const kClipPlanes[6] = {"norva_CameraWorldClipPlanes0", "norva_CameraWorldClipPlanes1", "norva_CameraWorldClipPlanes2",
                                                   "norva_CameraWorldClipPlanes3", "norva_CameraWorldClipPlanes4", "norva_CameraWorldClipPlanes5"};
        for (int i = 0; i < 6; ++i)
            FindBuiltinVectorParam(kClipPlanes[i], &clipPlanes[i]);
        FindBuiltinVectorParam("_ProjectionParams", &projectionParams);
        FindBuiltinVectorParam("_ScreenParams", &screenParams);
        FindBuiltinVectorParam("_ZBufferParams", &zBufferParams);
        FindBuiltinVectorParam("norva_OrthoParams", &orthoParams);
        FindBuiltinMatrixParam("norva_WorldToCamera", &worldToCamera);
        FindBuiltinMatrixParam("norva_CameraToWorld", &cameraToWorld);
        FindBuiltinMatrixParam("norva_CameraProjection", &projection);
        FindBuiltinMatrixParam("norva_CameraInvProjection", &inverseProjection);
    }
};

const CameraSlots& CameraParamSlots()
{
    // Built on the first call, not at program start; C++ makes this initialization run once even
    // if threads race to it.
    static const CameraSlots slots;
    return slots;
}

// The array and the value share the type T, so a matrix cannot end up in the vector array by
// mistake.
template<class T>
void Store(T* values, int slot, const T& value)
{
    if (slot >= 0)
        values[slot] = value;
}
} // namespace

void SetupCameraShaderParameters(const Camera& camera)
{
    // Without a device nothing is set, and that includes the time values and the reflection
    // matrix.
    if (!IsGfxDeviceCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    Lumicode::SetBuiltinTimeValues();
    CameraShaderParameters values;
    // The projection flip and the depth direction belong to the device, so the camera is told both
    // before it works out its values.
    camera.CalculateShaderParameters(device.GetInvertProjectionMatrix(), GetGraphicsCaps().usesReversedZBuffer, values);

    const CameraSlots& slots = CameraParamSlots();
    Vector4f* vectors = device.GetBuiltinVectors();
    Matrix4x4f* matrices = device.GetBuiltinMatrices();
    Store(vectors, slots.worldSpaceCameraPos, values.worldSpaceCameraPos);
    Store(matrices, slots.worldToCamera, values.worldToCamera);
    Store(matrices, slots.cameraToWorld, values.cameraToWorld);
    for (int i = 0; i < 6; ++i)
        Store(vectors, slots.clipPlanes[i], values.clipPlanes[i]);
    Store(vectors, slots.projectionParams, values.projectionParams);
    Store(vectors, slots.screenParams, values.screenParams);
    Store(vectors, slots.zBufferParams, values.zBufferParams);
    Store(vectors, slots.orthoParams, values.orthoParams);
    Store(matrices, slots.projection, values.projection);
    Store(matrices, slots.inverseProjection, values.inverseProjection);
    // Not a device value: reflective shaders read it from the global sheet.
    if (GlobalShaderState* state = GetGlobalShaderState())
        state->GetProperties().SetMatrix(CameraPropertyNames::kReflection, values.reflection);
}

// Overwrites just the six clip plane vectors and leaves the other camera values alone. Each plane
// is packed with its normal in xyz and d in w: normal (0, 0, 1) with d -10.3 becomes (0, 0, 1,
// -10.3).
void SetCameraClipPlaneParameters(GfxDevice& device, const Matrix4x4f& viewProjection)
{
    const CameraSlots& slots = CameraParamSlots();
    Plane planes[6];
    ExtractFrustumPlanes(viewProjection, planes);
    Vector4f* vectors = device.GetBuiltinVectors();
    for (int i = 0; i < 6; ++i)
        Store(vectors, slots.clipPlanes[i], Vector4f(planes[i].normal.x, planes[i].normal.y, planes[i].normal.z, planes[i].d));
}

void SetupCameraBillboardParameters(const Camera& camera)
{
    GlobalShaderState* state = GetGlobalShaderState();
    // Both are needed: the vectors live in the device, the keyword in the global state.
    if (!IsGfxDeviceCreated() || state == nullptr)
        return;
    const QualitySettings* quality = GetQualitySettingsPtr();
    // The test for empty levels must come before GetCurrent, which needs a level to return. With
    // no settings or no levels the choice falls back to false.
    const bool faceCameraPosition = quality != nullptr && !quality->GetLevels().empty() && quality->GetCurrent().billboardsFaceCameraPosition;
    SetBillboardParameters(state->GetKeywords(), GetGfxDevice().GetBuiltinVectors(), faceCameraPosition, camera.GetWorldToCameraMatrix(),
                           camera.GetPosition());
}
