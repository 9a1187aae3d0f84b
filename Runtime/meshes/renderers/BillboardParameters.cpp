/*
 * Derives a horizontal tangent, normal and angle from a view matrix and stores them, with the
 * viewer position, in the built-in vector array, while a shader keyword records the facing mode.
 * BillboardParametersScope wraps this for temporary views: Begin saves the state, Set may run
 * several times, and End restores it if Set ran. The scope keeps pointers to the keyword set and
 * the array, so both must outlive it.
 */
#include "Runtime/meshes/renderers/BillboardParameters.h"

#include <cmath>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/ShaderKeywords.h"

namespace
{
// Billboard shaders' names get their identifiers at start-up, in this order,
// so none is first met while drawing.
FastPropertyName gBillboardNames[6];
struct BillboardNameRegistration
{
    BillboardNameRegistration()
    {
        static const char* const kNames[6] = {"norva_BillboardTangent", "norva_BillboardNormal",        "norva_BillboardCameraParams",
                                              "norva_BillboardInfo",    "norva_BillboardSize",          "norva_BillboardImageTexCoords"};
        for (int i = 0; i < 6; ++i)
            gBillboardNames[i].Init(kNames[i]);
    }
} gBillboardNameRegistration;

// A value of -1 means no index is known, which the code tests before it writes to the vector
// array.
struct BillboardSlots
{
    int normal = -1;
    int tangent = -1;
    int cameraParams = -1;
    int keyword = -1;
};

// The built-in slots and the keyword, looked up once.
const BillboardSlots& Slots()
{
    static BillboardSlots slots;
    // The normal slot stands for all three vectors: while it is negative the lookup is repeated on
    // the next call. The names have to be initialised before they can be searched.
    if (slots.normal < 0)
    {
        InitBuiltinShaderParamNames();
        FindBuiltinVectorParam("norva_BillboardNormal", &slots.normal);
        FindBuiltinVectorParam("norva_BillboardTangent", &slots.tangent);
        FindBuiltinVectorParam("norva_BillboardCameraParams", &slots.cameraParams);
    }
    if (slots.keyword < 0)
        slots.keyword = ShaderKeywordRegistry::GetOrCreate("BILLBOARD_FACE_CAMERA_POS");
    return slots;
}
} // namespace

void SetBillboardParameters(ShaderKeywordSet& keywords, Vector4f* builtinVectors, bool faceCameraPosition, const Matrix4x4f& viewMatrix,
                            const Vector3f& viewerPosition)
{
    const BillboardSlots& slots = Slots();
    if (faceCameraPosition)
        keywords.Enable(slots.keyword);
    else
        keywords.Disable(slots.keyword);

    // The viewer's depth axis in world space, crossed with up.
    const Vector3f forward(viewMatrix.m_Data[2], viewMatrix.m_Data[6], viewMatrix.m_Data[10]);
    // Crossing with up (0, 1, 0) drops the height, leaving a horizontal vector. An identity view
    // has forward (0, 0, 1), which gives tangent (-1, 0, 0), normal (0, 0, 1) and an angle of a
    // quarter turn.
    Vector3f tangent(-forward.z, 0.0f, forward.x);
    const float lengthSquared = SqrMagnitude(tangent);
    if (lengthSquared > 1e-6f)
        tangent = tangent / std::sqrt(lengthSquared);
    else
        tangent = Vector3f(viewMatrix.m_Data[0], viewMatrix.m_Data[4], viewMatrix.m_Data[8]);
    Vector3f normal(tangent.z, 0.0f, -tangent.x);
    normal = normal / Magnitude(normal);
    float angle = std::atan2(-tangent.x, tangent.z);
    // atan2 returns -pi to pi, and this moves the negative half up to give 0 to 2 pi. Tangent (1,
    // 0, 0) yields -1.571, stored as about 4.712.
    if (angle < 0.0f)
        angle += 6.2831855f;
    // The keyword has been switched by this point, so it changes even when there are no vectors to
    // write.
    if (builtinVectors == nullptr || slots.normal < 0 || slots.tangent < 0 || slots.cameraParams < 0)
        return;
    builtinVectors[slots.normal] = Vector4f(normal.x, normal.y, normal.z, 0.0f);
    builtinVectors[slots.tangent] = Vector4f(tangent.x, tangent.y, tangent.z, 0.0f);
    builtinVectors[slots.cameraParams] = Vector4f(viewerPosition.x, viewerPosition.y, viewerPosition.z, angle);
}

void BillboardParametersScope::Begin(ShaderKeywordSet& keywords, Vector4f* builtinVectors)
{
    const BillboardSlots& slots = Slots();
    m_Keywords = &keywords;
    m_Values = builtinVectors;
    m_SavedKeyword = keywords.IsEnabled(slots.keyword);
    if (builtinVectors != nullptr && slots.normal >= 0)
    {
        m_Saved[0] = builtinVectors[slots.tangent];
        m_Saved[1] = builtinVectors[slots.normal];
        m_Saved[2] = builtinVectors[slots.cameraParams];
    }
    // Until Set runs, End leaves the keyword and the vectors alone.
    m_Changed = false;
}

void BillboardParametersScope::Set(bool faceCameraPosition, const Matrix4x4f& viewMatrix, const Vector3f& viewerPosition)
{
    if (m_Keywords == nullptr)
        return;
    SetBillboardParameters(*m_Keywords, m_Values, faceCameraPosition, viewMatrix, viewerPosition);
    m_Changed = true;
}

void BillboardParametersScope::End()
{
    if (!m_Changed || m_Keywords == nullptr)
        return;
    const BillboardSlots& slots = Slots();
    if (m_SavedKeyword)
        m_Keywords->Enable(slots.keyword);
    else
        m_Keywords->Disable(slots.keyword);
    if (m_Values != nullptr && slots.normal >= 0)
    {
        m_Values[slots.tangent] = m_Saved[0];
        m_Values[slots.normal] = m_Saved[1];
        m_Values[slots.cameraParams] = m_Saved[2];
    }
    // Makes a second End do nothing, so it cannot overwrite values set after the first.
    m_Changed = false;
}
