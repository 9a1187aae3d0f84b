/*
 * Builds gradients, shaders and measurements for the vector-graphics tests and resets the
 * package's static state between them. SetUp runs the base fixture and then replaces its manager
 * with one that also knows the package's assemblies. TearDown works the other way round: atlas,
 * textures, shaders and shared UI mesh go while the engine still runs, and the base fixture closes
 * last.
 */
#include "Tests/Libraries/VectorGraphics/VectorGraphicsTestSupport.h"

#include <cmath>

#include "Libraries/NorvaEngine/Mesh.h"

#include <gtest/gtest.h>

#include "Libraries/UI/Graphic.h"
#include "Libraries/VectorGraphics/SVGGradientAtlas.h"
#include "Libraries/VectorGraphics/SVGShaderSet.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/textures/Texture2D.h"
#include "Tests/common/LogCapture.h"

using VectorGraphics::SVGAlphaKey;
using VectorGraphics::SVGColorKey;

VectorGraphics::SVGGradient* MakeGradient(std::initializer_list<std::pair<NorvaEngine::Color32, float>> colors,
                                          std::initializer_list<std::pair<float, float>> alphas)
{
    auto* colorKeys = trx::Array<SVGColorKey>::New(int32_t(colors.size()));
    int32_t i = 0;
    for (const auto& [color, time] : colors)
        colorKeys->Data()[i++] = SVGColorKey::Make(color, time);
    auto* alphaKeys = trx::Array<SVGAlphaKey>::New(int32_t(alphas.size()));
    i = 0;
    for (const auto& [alpha, time] : alphas)
        alphaKeys->Data()[i++] = SVGAlphaKey::Make(alpha, time);
    return VectorGraphics::SVGGradient::New(colorKeys, alphaKeys);
}

void VectorGraphicsTest::SetUp()
{
    EngineApiTest::SetUp();
    // The base SetUp has already made a manager; it is deleted before the new one is built, so the
    // two do not exist side by side.
    delete m_Manager;
    m_Manager = new ScopedManagedManager({"NorvaEngine.dll", "NorvaEngine.UI.dll", "VectorGraphics.dll", "TestScripts.dll"});
}

void VectorGraphicsTest::TearDown()
{
    {
        // Holds back what the destruction logs. Its block ends before the base TearDown, whose log
        // lines are not captured.
        LogCapture quiet;
        VectorGraphics::SVGGradientAtlas::DestroyAtlas();
        VectorGraphics::SVGGradientAtlas::DestroyParameterTexture();
        if (!NorvaEngine::Object::op_Equality(VectorGraphics::SVGGradientAtlas::s_WhiteTexture, nullptr))
            NorvaEngine::Object::DestroyImmediate(VectorGraphics::SVGGradientAtlas::s_WhiteTexture);
        VectorGraphics::SVGGradientAtlas::s_WhiteTexture = nullptr;
        // Static like the textures, so a test that changed it would otherwise change the next
        // one's atlas.
        VectorGraphics::SVGGradientAtlas::s_ParameterTextureSize = 512;
        // Destruction that was put off runs now, before the shaders are deleted.
        RunDelayedCalls();
        // Shaders are remembered by id and not by pointer, so one that is already gone is simply
        // not found.
        for (int32_t id : m_Shaders)
            if (Object* shader = FindObjectByInstanceID(id))
                DestroyObject(shader);
        m_Shaders.clear();
        // The set caches its lookups, and its entries would point at the shaders just deleted.
        for (NorvaEngine::Shader*& slot : VectorGraphics::SVGShaderSet::s_Shaders)
            slot = nullptr;
        // The UI graphics' shared mesh is an engine object the run keeps.
        if (NorvaEngine::Object::op_Implicit(NorvaUI::Graphic::s_Mesh))
            NorvaEngine::Object::DestroyImmediate(NorvaUI::Graphic::s_Mesh);
        NorvaUI::Graphic::s_Mesh = nullptr;
    }
    EngineApiTest::TearDown();
}

Shader* VectorGraphicsTest::MakeShader(const char* name)
{
    auto* shader = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread));
    shader->Reset();
    shader->SetName(name);
    {
        // A shader without programs says it falls back to the default one.
        LogCapture quiet;
        shader->AwakeAfterLoad(4);
    }
    m_Shaders.push_back(shader->GetInstanceID());
    return shader;
}

void VectorGraphicsTest::MakePackageShaders()
{
    for (const char* name : VectorGraphics::SVGShaderSet::kNames)
        MakeShader(name);
}

Texture2D* VectorGraphicsTest::NativeTexture(trx::Object* texture)
{
    // Null when there is no engine object behind it or when that object is not a 2D texture.
    Object* object = GetNativeObject(texture);
    return object != nullptr && object->Is<Texture2D>() ? static_cast<Texture2D*>(object) : nullptr;
}

NorvaEngine::Color32 VectorGraphicsTest::PixelAt(Texture2D& texture, int x, int y)
{
    ColorRGBA32 pixel;
    texture.GetPixels32Rect(x, y, 1, 1, 0, &pixel, 0);
    return {pixel.r, pixel.g, pixel.b, pixel.a};
}

void ExpectPoint(NorvaEngine::Vector2 p, float x, float y, float tolerance)
{
    EXPECT_NEAR(p.x, x, tolerance);
    EXPECT_NEAR(p.y, y, tolerance);
}

size_t ErrorLines(const LogCapture& log)
{
    size_t count = 0;
    for (const CapturedLog& entry : log.Messages())
        if (const LogType type = LogModeToLogType(entry.mode); type == kLogTypeError || type == kLogTypeAssert || type == kLogTypeException)
            ++count;
    return count;
}

float MeshArea(NorvaEngine::Mesh* mesh)
{
    if (mesh == nullptr)
        return 0.0f;
    using NorvaEngine::Vector3;
    trx::Array<Vector3>* v = mesh->GetAllocArrayFromChannel<Vector3>(NorvaEngine::Mesh::kVertex);
    trx::Array<int32_t>* t = mesh->get_triangles();
    float total = 0.0f;
    // The condition i + 2 leaves out an incomplete last triangle.
    for (int32_t i = 0; i + 2 < t->Length(); i += 3)
    {
        const Vector3 a = v->Data()[t->Data()[i]], b = v->Data()[t->Data()[i + 1]], c = v->Data()[t->Data()[i + 2]];
        // Half the cross product in x and y; z is ignored. The absolute value keeps triangles of
        // opposite winding from cancelling: (0,0), (2,0), (0,1) gives 1 in either order.
        total += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5f;
    }
    return total;
}
