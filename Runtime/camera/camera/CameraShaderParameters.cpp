#include "Runtime/camera/camera/CameraShaderParameters.h"

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/camera/camera/Camera.h"
#include "Runtime/camera/settings/RenderingPropertyNames.h"
#include "Runtime/meshes/renderers/BillboardParameters.h"
#include "Runtime/player/settings/QualitySettings.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/shaders/ShaderPropertySheet.h"
#include "Runtime/shaders/lumicode/ShaderValueLookup.h"

namespace
{
void SetVector(Vector4f* vectors, const char* name, const Vector4f& value)
{
    int index = -1;
    if (FindBuiltinVectorParam(name, &index) && index >= 0)
        vectors[index] = value;
}

void SetMatrix(Matrix4x4f* matrices, const char* name, const Matrix4x4f& value)
{
    int index = -1;
    if (FindBuiltinMatrixParam(name, &index) && index >= 0)
        matrices[index] = value;
}
} // namespace

void SetupCameraShaderParameters(const Camera& camera)
{
    if (!IsGfxDeviceCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    Lumicode::SetBuiltinTimeValues();
    CameraShaderParameters values;
    camera.CalculateShaderParameters(device.GetInvertProjectionMatrix(), GetGraphicsCaps().usesReversedZBuffer, values);

    Vector4f* vectors = device.GetBuiltinVectors();
    Matrix4x4f* matrices = device.GetBuiltinMatrices();
    SetVector(vectors, "_WorldSpaceCameraPos", values.worldSpaceCameraPos);
    SetMatrix(matrices, "norva_WorldToCamera", values.worldToCamera);
    SetMatrix(matrices, "norva_CameraToWorld", values.cameraToWorld);
    static const char* const kClipPlanes[6] = {"norva_CameraWorldClipPlanes0", "norva_CameraWorldClipPlanes1", "norva_CameraWorldClipPlanes2",
                                               "norva_CameraWorldClipPlanes3", "norva_CameraWorldClipPlanes4", "norva_CameraWorldClipPlanes5"};
    for (int i = 0; i < 6; ++i)
        SetVector(vectors, kClipPlanes[i], values.clipPlanes[i]);
    SetVector(vectors, "_ProjectionParams", values.projectionParams);
    SetVector(vectors, "_ScreenParams", values.screenParams);
    SetVector(vectors, "_ZBufferParams", values.zBufferParams);
    SetVector(vectors, "norva_OrthoParams", values.orthoParams);
    SetMatrix(matrices, "norva_CameraProjection", values.projection);
    SetMatrix(matrices, "norva_CameraInvProjection", values.inverseProjection);
    // Not a device value: reflective shaders read it from the global sheet.
    if (GlobalShaderState* state = GetGlobalShaderState())
        state->GetProperties().SetMatrix(CameraPropertyNames::kReflection, values.reflection);
}

void SetupCameraBillboardParameters(const Camera& camera)
{
    GlobalShaderState* state = GetGlobalShaderState();
    if (!IsGfxDeviceCreated() || state == nullptr)
        return;
    const QualitySettings* quality = GetQualitySettingsPtr();
    const bool faceCameraPosition = quality != nullptr && !quality->GetLevels().empty() && quality->GetCurrent().billboardsFaceCameraPosition;
    SetBillboardParameters(state->GetKeywords(), GetGfxDevice().GetBuiltinVectors(), faceCameraPosition, camera.GetWorldToCameraMatrix(),
                           camera.GetPosition());
}
