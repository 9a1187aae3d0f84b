#pragma once
// TextMesh: shows a string as a mesh in the 3D scene. The text is laid out
// through the cache of text meshes, copied into a mesh of the component's
// own in the game object's local space (y up), and drawn by the game
// object's MeshRenderer with the font's material.
#include <string>

#include "Runtime/core/math/Color.h"
#include "Runtime/core/object/Component.h"
#include "Runtime/core/object/PPtr.h"

class Mesh;

namespace TextRendering
{
class Font;
}

namespace TextRenderingPrivate
{
class TextMesh : public Norva::Component
{
    NORVA_DECLARE_OBJECT(TextMesh, Norva::Component)
    NORVA_DECLARE_TRANSFER(TextMesh)
public:
    TextMesh(MemoryLabel label, ObjectCreationMode mode);
    ~TextMesh() override;

    static void InitializeClass();

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int mode) override;
    void Reset() override;

    TextRendering::Font* GetFont() const;
    void SetFont(PPtr<TextRendering::Font> font) { m_Font = font; }
    const std::string& GetText() const { return m_Text; }
    // An equal text or colour changes nothing; another rebuilds the mesh.
    void SetText(const std::string& text);
    ColorRGBA32 GetColor() const { return m_Color; }
    void SetColor(const ColorRGBA32& color);
    Mesh* GetMesh();
    void SetupRenderer();
    void ApplyToMesh();

    // Settings (tests and authoring); they take effect at the next ApplyToMesh.
    void SetAnchor(int anchor) { m_Anchor = int16_t(anchor); }
    void SetAlignment(int alignment) { m_Alignment = int16_t(alignment); }
    void SetCharacterSize(float size) { m_CharacterSize = size; }
    void SetFontSize(int size) { m_FontSize = size; }
    void SetTabSize(float size) { m_TabSize = size; }
    int GetRebuildCount() const { return m_RebuildCount; }

private:
    std::string m_Text;
    PPtr<TextRendering::Font> m_Font;
    float m_OffsetZ = 0;
    int16_t m_Alignment = 0;
    int16_t m_Anchor = 0;
    float m_CharacterSize = 1;
    float m_LineSpacing = 1;
    float m_TabSize = 4;
    int32_t m_FontSize = 0;
    int32_t m_FontStyle = 0;
    ColorRGBA32 m_Color = ColorRGBA32(255, 255, 255, 255);
    bool m_RichText = true;
    Mesh* m_Mesh = nullptr;
    int m_RebuildCount = 0;
};
} // namespace TextRenderingPrivate
