#pragma once
// The vector-graphics package's tests: gradients from key lists, the script
// API's test host with the UI library's and the package's images among the
// manager's assemblies, shaders of the package's names made in code, and the
// gradient atlas torn down after each test so no test sees another's strips.
#include <initializer_list>
#include <utility>

#include "Libraries/NorvaEngine/MathTypes.h"
#include "Libraries/VectorGraphics/SVGGradient.h"
#include "Tests/Libraries/NorvaEngine/EngineApiTestSupport.h"
#include "Tests/common/LogCapture.h"

class Shader;
class Texture2D;

VectorGraphics::SVGGradient* MakeGradient(std::initializer_list<std::pair<NorvaEngine::Color32, float>> colors,
                                          std::initializer_list<std::pair<float, float>> alphas);

// Both coordinates of p within tolerance of (x, y).
void ExpectPoint(NorvaEngine::Vector2 p, float x, float y, float tolerance = 1e-4f);
// Lines of the capture logged as errors (and worse).
size_t ErrorLines(const LogCapture& log);
namespace NorvaEngine
{
class Mesh;
}
// The area a mesh's triangles cover, in its own units; 0 for no mesh.
float MeshArea(NorvaEngine::Mesh* mesh);

class VectorGraphicsTest : public EngineApiTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // An engine shader that the shader set's lookups find by this name.
    Shader* MakeShader(const char* name);
    // The ten shaders of the shader set.
    void MakePackageShaders();
    // The engine texture behind a script texture.
    static Texture2D* NativeTexture(trx::Object* texture);
    // One pixel as 4-byte colour channels.
    static NorvaEngine::Color32 PixelAt(Texture2D& texture, int x, int y);

private:
    std::vector<int32_t> m_Shaders;
};
