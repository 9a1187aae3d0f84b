#pragma once
// The viewer's horizontal facing that billboard shaders read: a normal, a
// tangent and the camera position with its angle, plus a keyword set when
// billboards face the camera position. Shadow passes change them for their
// own views inside a scope that puts the camera's values back.
#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/math/Vector3.h"
#include "Runtime/core/math/Vector4.h"

struct ShaderKeywordSet;

// builtinVectors: the device's built-in vector values.
void SetBillboardParameters(ShaderKeywordSet& keywords, Vector4f* builtinVectors, bool faceCameraPosition, const Matrix4x4f& viewMatrix,
                            const Vector3f& viewerPosition);

class BillboardParametersScope
{
public:
    // Saves the current values and keyword.
    void Begin(ShaderKeywordSet& keywords, Vector4f* builtinVectors);
    void Set(bool faceCameraPosition, const Matrix4x4f& viewMatrix, const Vector3f& viewerPosition);
    // Puts the saved values back when Set ran.
    void End();

private:
    ShaderKeywordSet* m_Keywords = nullptr;
    Vector4f* m_Values = nullptr;
    Vector4f m_Saved[3];
    bool m_SavedKeyword = false;
    bool m_Changed = false;
};
