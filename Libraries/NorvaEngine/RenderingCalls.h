/*
 * Keeps one table of engine entry points as a macro and expands it once, at the end, through the
 * declaring macro it takes from InternalCall.h. Each row ties the managed identity of a call
 * (class, method and parameter text) to the C++ return and parameter types that go with it. The
 * members in Rendering.h are the typed face of many of these rows: a material property set by name
 * gets its ID from the Shader.PropertyToID row and then goes on with that ID to the row of the
 * setter. The table holds no state, and its rows carry types but no argument values.
 */
#pragma once
// The internal calls of the drawing classes scripts build their own geometry,
// textures and materials with and draw through (Shader, Material, the
// texture kinds and render textures, the mesh's geometry members,
// MeshFilter, Renderer, ComputeBuffer, Graphics, GL, Gizmos and the render
// and quality settings): the one list both the script side (Rendering.cpp)
// and the engine's bodies (Runtime/Managed/RenderingBindings.cpp) are
// checked against.
#include "Libraries/NorvaEngine/InternalCall.h"
#include "Libraries/NorvaEngine/MathTypes.h"
#include "Libraries/NorvaEngine/RenderBuffer.h"
#include "Platform/Trevix/String.h"

// A row reads: class, method, managed parameter list, C++ return type, then the C++ parameter
// types if there are any. GL.End stops after its return type, so a macro passed as X has to accept
// a variable number of arguments. Nothing stands between two rows, neither comma nor semicolon, so
// X must bring whatever separator its own output needs. The list emits no code until a macro is
// passed to it, which is what lets several users draw on the same rows without keeping copies in
// step. No pair of class and method occurs twice; Texture2D.Apply and Texture3D.Apply differ by
// class.
#define NORVA_RENDERING_CALLS(X)                                                                                              \
    X(Shader, Find, "(System.String)", trx::Object*, trx::String*)                                                            \
    X(Shader, get_isSupported, "()", bool, trx::Object*)                                                                      \
    X(Shader, PropertyToID, "(System.String)", int32_t, trx::String*)                                                         \
    X(Material, Internal_CreateWithMaterial, "(NorvaEngine.Material,NorvaEngine.Material)", void, trx::Object*, trx::Object*) \
    X(Material, get_passCount, "()", int32_t, trx::Object*)                                                                   \
    X(Material, SetFloat, "(System.Int32,System.Single)", void, trx::Object*, int32_t, float)                                 \
    X(Material, EnableKeyword, "(System.String)", void, trx::Object*, trx::String*)                                           \
    X(Material, DisableKeyword, "(System.String)", void, trx::Object*, trx::String*)                                          \
    X(Texture, INTERNAL_get_texelSize, "(NorvaEngine.Vector2&)", void, trx::Object*, NorvaEngine::Vector2&)                   \
    X(Texture2D, get_whiteTexture, "()", trx::Object*)                                                                        \
    X(RenderTexture, INTERNAL_CALL_DiscardContents, "(NorvaEngine.RenderTexture)", void, trx::Object*)                        \
    X(RenderTexture, INTERNAL_CALL_MarkRestoreExpected, "(NorvaEngine.RenderTexture)", void, trx::Object*)                    \
    X(Renderer, get_sharedMaterial, "()", trx::Object*, trx::Object*)                                                         \
    X(Renderer, get_isVisible, "()", bool, trx::Object*)                                                                      \
    X(Renderer, set_sortingLayerName, "(System.String)", void, trx::Object*, trx::String*)                                    \
    X(Material, Internal_CreateWithShader, "(NorvaEngine.Material,NorvaEngine.Shader)", void, trx::Object*, trx::Object*)     \
    X(Material, get_shader, "()", trx::Object*, trx::Object*)                                                                 \
    X(Material, HasProperty, "(System.Int32)", bool, trx::Object*, int32_t)                                                   \
    X(Material, SetTexture, "(System.Int32,NorvaEngine.Texture)", void, trx::Object*, int32_t, trx::Object*)                  \
    X(Material, GetTexture, "(System.Int32)", trx::Object*, trx::Object*, int32_t)                                            \
    X(Material, INTERNAL_CALL_SetColor, "(NorvaEngine.Material,System.Int32,NorvaEngine.Color&)", void, trx::Object*,         \
      int32_t, const NorvaEngine::Color&)                                                                                     \
    X(Material, INTERNAL_CALL_SetMatrix, "(NorvaEngine.Material,System.Int32,NorvaEngine.Matrix4x4&)", void, trx::Object*,    \
      int32_t, const NorvaEngine::Matrix4x4&)                                                                                 \
    X(Material, SetBufferImpl, "(System.Int32,NorvaEngine.ComputeBuffer)", void, trx::Object*, int32_t, trx::Object*)        \
    X(Material, INTERNAL_CALL_GetColor, "(NorvaEngine.Material,System.Int32,NorvaEngine.Color&)", void, trx::Object*,         \
      int32_t, NorvaEngine::Color&)                                                                                           \
    X(Material, CopyPropertiesFromMaterial, "(NorvaEngine.Material)", void, trx::Object*, trx::Object*)                       \
    X(Texture, set_filterMode, "(NorvaEngine.FilterMode)", void, trx::Object*, int32_t)                                       \
    X(Texture, set_wrapMode, "(NorvaEngine.TextureWrapMode)", void, trx::Object*, int32_t)                                    \
    X(Texture, set_anisoLevel, "(System.Int32)", void, trx::Object*, int32_t)                                                 \
    X(Texture, get_wrapMode, "()", int32_t, trx::Object*)                                                                     \
    X(Texture, get_width, "()", int32_t, trx::Object*)                                                                        \
    X(Texture, get_height, "()", int32_t, trx::Object*)                                                                       \
    X(Texture2D, Internal_Create,                                                                                             \
      "(NorvaEngine.Texture2D,System.Int32,System.Int32,NorvaEngine.TextureFormat,System.Boolean,System.Boolean,"            \
      "System.IntPtr)",                                                                                                       \
      void, trx::Object*, int32_t, int32_t, int32_t, bool, bool, void*)                                                       \
    X(Texture2D, INTERNAL_CALL_GetPixelBilinear, "(NorvaEngine.Texture2D,System.Single,System.Single,NorvaEngine.Color&)",    \
      void, trx::Object*, float, float, NorvaEngine::Color&)                                                                  \
    X(Texture2D, GetPixels, "(System.Int32,System.Int32,System.Int32,System.Int32,System.Int32)", trx::ArrayBase*,           \
      trx::Object*, int32_t, int32_t, int32_t, int32_t, int32_t)                                                              \
    X(Texture2D, INTERNAL_CALL_SetPixel, "(NorvaEngine.Texture2D,System.Int32,System.Int32,NorvaEngine.Color&)", void,        \
      trx::Object*, int32_t, int32_t, const NorvaEngine::Color&)                                                              \
    X(Texture2D, SetPixels, "(System.Int32,System.Int32,System.Int32,System.Int32,NorvaEngine.Color[],System.Int32)", void,   \
      trx::Object*, int32_t, int32_t, int32_t, int32_t, trx::ArrayBase*, int32_t)                                             \
    X(Texture2D, SetAllPixels32, "(NorvaEngine.Color32[],System.Int32)", void, trx::Object*, trx::ArrayBase*, int32_t)        \
    X(Texture2D, Apply, "(System.Boolean,System.Boolean)", void, trx::Object*, bool, bool)                                    \
    X(Texture3D, Internal_Create,                                                                                             \
      "(NorvaEngine.Texture3D,System.Int32,System.Int32,System.Int32,NorvaEngine.TextureFormat,System.Boolean)", void,        \
      trx::Object*, int32_t, int32_t, int32_t, int32_t, bool)                                                                 \
    X(Texture3D, SetPixels, "(NorvaEngine.Color[],System.Int32)", void, trx::Object*, trx::ArrayBase*, int32_t)               \
    X(Texture3D, Apply, "(System.Boolean,System.Boolean)", void, trx::Object*, bool, bool)                                    \
    X(RenderTexture, Internal_CreateRenderTexture, "(NorvaEngine.RenderTexture)", void, trx::Object*)                         \
    X(RenderTexture, GetTemporary,                                                                                            \
      "(System.Int32,System.Int32,System.Int32,NorvaEngine.RenderTextureFormat,NorvaEngine.RenderTextureReadWrite,"          \
      "System.Int32)",                                                                                                        \
      trx::Object*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t)                                                     \
    X(RenderTexture, ReleaseTemporary, "(NorvaEngine.RenderTexture)", void, trx::Object*)                                     \
    X(RenderTexture, Internal_GetWidth, "(NorvaEngine.RenderTexture)", int32_t, trx::Object*)                                 \
    X(RenderTexture, Internal_SetWidth, "(NorvaEngine.RenderTexture,System.Int32)", void, trx::Object*, int32_t)              \
    X(RenderTexture, Internal_GetHeight, "(NorvaEngine.RenderTexture)", int32_t, trx::Object*)                                \
    X(RenderTexture, Internal_SetHeight, "(NorvaEngine.RenderTexture,System.Int32)", void, trx::Object*, int32_t)             \
    X(RenderTexture, set_depth, "(System.Int32)", void, trx::Object*, int32_t)                                                \
    X(RenderTexture, set_isCubemap, "(System.Boolean)", void, trx::Object*, bool)                                             \
    X(RenderTexture, get_format, "()", int32_t, trx::Object*)                                                                 \
    X(RenderTexture, set_format, "(NorvaEngine.RenderTextureFormat)", void, trx::Object*, int32_t)                            \
    X(RenderTexture, Internal_SetSRGBReadWrite, "(NorvaEngine.RenderTexture,System.Boolean)", void, trx::Object*, bool)       \
    X(RenderTexture, set_active, "(NorvaEngine.RenderTexture)", void, trx::Object*)                                           \
    X(QualitySettings, get_activeColorSpace, "()", int32_t)                                                                   \
    X(Material, SetPass, "(System.Int32)", bool, trx::Object*, int32_t)                                                       \
    X(ComputeBuffer, InitBuffer, "(NorvaEngine.ComputeBuffer,System.Int32,System.Int32,NorvaEngine.ComputeBufferType)", void, \
      trx::Object*, int32_t, int32_t, int32_t)                                                                                \
    X(ComputeBuffer, DestroyBuffer, "(NorvaEngine.ComputeBuffer)", void, trx::Object*)                                        \
    X(ComputeBuffer, InternalSetData, "(System.Array,System.Int32)", void, trx::Object*, trx::ArrayBase*, int32_t)           \
    X(ComputeBuffer, CopyCount, "(NorvaEngine.ComputeBuffer,NorvaEngine.ComputeBuffer,System.Int32)", void, trx::Object*,    \
      trx::Object*, int32_t)                                                                                                  \
    X(RenderTexture, GetColorBuffer, "(NorvaEngine.RenderBuffer&)", void, trx::Object*, NorvaEngine::RenderBuffer&)          \
    X(RenderTexture, GetDepthBuffer, "(NorvaEngine.RenderBuffer&)", void, trx::Object*, NorvaEngine::RenderBuffer&)          \
    X(Graphics, Internal_SetNullRT, "()", void)                                                                               \
    X(Graphics, Internal_SetRTSimple,                                                                                         \
      "(NorvaEngine.RenderBuffer&,NorvaEngine.RenderBuffer&,System.Int32,NorvaEngine.CubemapFace,System.Int32)", void,       \
      const NorvaEngine::RenderBuffer&, const NorvaEngine::RenderBuffer&, int32_t, int32_t, int32_t)                          \
    X(Graphics, Internal_SetRandomWriteTargetBuffer, "(System.Int32,NorvaEngine.ComputeBuffer,System.Boolean)", void,        \
      int32_t, trx::Object*, bool)                                                                                            \
    X(Graphics, ClearRandomWriteTargets, "()", void)                                                                          \
    X(RenderSettings, get_fogMode, "()", int32_t)                                                                             \
    X(RenderSettings, get_fogDensity, "()", float)                                                                            \
    X(RenderSettings, get_fogStartDistance, "()", float)                                                                      \
    X(RenderSettings, get_fogEndDistance, "()", float)                                                                        \
    X(Gizmos, INTERNAL_CALL_DrawLine, "(NorvaEngine.Vector3&,NorvaEngine.Vector3&)", void, const NorvaEngine::Vector3&,       \
      const NorvaEngine::Vector3&)                                                                                            \
    X(Gizmos, INTERNAL_get_matrix, "(NorvaEngine.Matrix4x4&)", void, NorvaEngine::Matrix4x4&)                                 \
    X(Gizmos, INTERNAL_set_matrix, "(NorvaEngine.Matrix4x4&)", void, const NorvaEngine::Matrix4x4&)                           \
    X(Graphics, DrawProceduralIndirect, "(NorvaEngine.MeshTopology,NorvaEngine.ComputeBuffer,System.Int32)", void, int32_t,    \
      trx::Object*, int32_t)                                                                                                  \
    X(GL, INTERNAL_CALL_GetGPUProjectionMatrix, "(NorvaEngine.Matrix4x4&,System.Boolean,NorvaEngine.Matrix4x4&)", void,       \
      const NorvaEngine::Matrix4x4&, bool, NorvaEngine::Matrix4x4&)                                                           \
    X(GL, ClearWithSkybox, "(System.Boolean,NorvaEngine.Camera)", void, bool, trx::Object*)                                   \
    X(GL, Vertex3, "(System.Single,System.Single,System.Single)", void, float, float, float)                                  \
    X(GL, TexCoord2, "(System.Single,System.Single)", void, float, float)                                                     \
    X(GL, MultiTexCoord2, "(System.Int32,System.Single,System.Single)", void, int32_t, float, float)                          \
    X(GL, BeginInternal, "(System.Int32)", void, int32_t)                                                                     \
    X(GL, End, "()", void)                                                                                                    \
    X(GL, LoadOrtho, "()", void)                                                                                              \
    X(GL, LoadIdentity, "()", void)                                                                                           \
    X(GL, INTERNAL_CALL_LoadProjectionMatrix, "(NorvaEngine.Matrix4x4&)", void, const NorvaEngine::Matrix4x4&)                \
    X(GL, PushMatrix, "()", void)                                                                                             \
    X(GL, PopMatrix, "()", void)                                                                                              \
    X(GL, INTERNAL_CALL_Internal_Clear, "(System.Boolean,System.Boolean,NorvaEngine.Color&,System.Single)", void, bool, bool, \
      const NorvaEngine::Color&, float)                                                                                       \
    X(Graphics, INTERNAL_CALL_Internal_DrawMeshNow2, "(NorvaEngine.Mesh,NorvaEngine.Matrix4x4&,System.Int32)", void,          \
      trx::Object*, const NorvaEngine::Matrix4x4&, int32_t)                                                                   \
    X(Graphics, Internal_BlitMaterial,                                                                                        \
      "(NorvaEngine.Texture,NorvaEngine.RenderTexture,NorvaEngine.Material,System.Int32,System.Boolean)", void, trx::Object*, \
      trx::Object*, trx::Object*, int32_t, bool)                                                                              \
    X(Graphics, Internal_BlitMultiTap,                                                                                        \
      "(NorvaEngine.Texture,NorvaEngine.RenderTexture,NorvaEngine.Material,NorvaEngine.Vector2[])", void, trx::Object*,       \
      trx::Object*, trx::Object*, trx::ArrayBase*)                                                                            \
    X(Graphics, Internal_GetMaxDrawMeshInstanceCount, "()", int32_t)                                                          \
    X(Mesh, Internal_Create, "(NorvaEngine.Mesh)", void, trx::Object*)                                                        \
    X(Mesh, Clear, "(System.Boolean)", void, trx::Object*, bool)                                                              \
    X(Mesh, get_vertexCount, "()", int32_t, trx::Object*)                                                                     \
    X(Mesh, get_subMeshCount, "()", int32_t, trx::Object*)                                                                    \
    X(Mesh, set_subMeshCount, "(System.Int32)", void, trx::Object*, int32_t)                                                  \
    X(Mesh, INTERNAL_get_bounds, "(NorvaEngine.Bounds&)", void, trx::Object*, NorvaEngine::Bounds&)                           \
    X(Mesh, INTERNAL_set_bounds, "(NorvaEngine.Bounds&)", void, trx::Object*, const NorvaEngine::Bounds&)                     \
    X(Mesh, RecalculateBounds, "()", void, trx::Object*)                                                                      \
    X(MeshFilter, get_sharedMesh, "()", trx::Object*, trx::Object*)                                                           \
    X(MeshFilter, set_sharedMesh, "(NorvaEngine.Mesh)", void, trx::Object*, trx::Object*)                                     \
    X(Renderer, get_enabled, "()", bool, trx::Object*)                                                                        \
    X(Renderer, set_enabled, "(System.Boolean)", void, trx::Object*, bool)                                                    \
    X(Renderer, get_isPartOfStaticBatch, "()", bool, trx::Object*)                                                            \
    X(Renderer, get_sharedMaterials, "()", trx::ArrayBase*, trx::Object*)                                                     \
    X(Renderer, set_sharedMaterials, "(NorvaEngine.Material[])", void, trx::Object*, trx::ArrayBase*)                         \
    X(Renderer, set_sharedMaterial, "(NorvaEngine.Material)", void, trx::Object*, trx::Object*)                               \
    X(Renderer, get_sortingLayerID, "()", int32_t, trx::Object*)                                                              \
    X(Renderer, set_sortingLayerID, "(System.Int32)", void, trx::Object*, int32_t)                                            \
    X(Renderer, get_sortingOrder, "()", int32_t, trx::Object*)                                                                \
    X(Renderer, set_sortingOrder, "(System.Int32)", void, trx::Object*, int32_t)

// The expansion happens here, at global scope, which is why the rows spell out trx:: and
// NorvaEngine:: in their C++ types. Those names are looked up at this point and not where the list
// is defined, so the includes that declare the value types must stay above this line. The class
// column holds bare names without a namespace; SceneCalls.h shows the variant with its own record
// macro for classes in a nested managed namespace. The line has no semicolon because the list is
// handed over whole to a macro that writes the declarations itself.
NORVA_DECLARE_INTERNAL_CALLS(NORVA_RENDERING_CALLS)
