// Small documents of the kind drawing programs write, converted whole and
// sampled the way the package's shaders draw them: the colour at a point
// (vertex colour times the gradient's ramp at the point's gradient
// coordinate), the area covered and the bounds. Each table row is one rule
// of the format.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>

#include "Libraries/NorvaEngine/Mesh.h"
#include "Libraries/VectorGraphics/SVGConversion.h"
#include "Libraries/VectorGraphics/SVGFill.h"
#include "Libraries/VectorGraphics/SVGGradientAtlas.h"
#include "Libraries/VectorGraphics/SVGMeshTools.h"
#include "Platform/Trevix/String.h"
#include "Tests/Libraries/VectorGraphics/VectorGraphicsTestSupport.h"
#include "Tests/common/LogCapture.h"

using namespace VectorGraphics;
using NorvaEngine::Color32;
using NorvaEngine::Mesh;
using NorvaEngine::Vector2;
using NorvaEngine::Vector3;

namespace
{
// Converts whole documents into one mesh and works out in software what a shader would show, so
// that rules of the format can be checked as plain numbers. A test's table gives the document text
// with the expected colours at points, the covered area or the bounds; the fixture converts a row,
// keeps its mesh in m_Mesh and answers the questions about it. Each new conversion destroys the
// mesh before it, so a row must be sampled before the next one is converted. Mesh coordinates are
// those of the document, with y down, which lets the tables use document units throughout.
struct Rgba
{
    int r, g, b, a;
};

// What the gradient shader reads for a point: the ramp position from the
// gradient square's coordinate, by shape, spread and focal point.
float RampPosition(Vector2 uv, float code)
{
    // The code packs several values into one number: the remainder by 4 is the shape, the next
    // factor of 4 is the spread, and FocalOffsetOf takes the whole code for the focal point. Code
    // 5, for instance, is shape 1 with spread 1. It arrives as a float, so it is rounded before it
    // is taken apart.
    const int32_t shapeCode = int32_t(std::floor(code + 0.5f));
    const int32_t shape = shapeCode % 4, spread = (shapeCode / 4) % 4;
    float t = 0.0f;
    if (shape == 0)
        t = spread == 0 ? std::clamp(uv.x, 0.0f, 1.0f) : uv.x;
    else
    {
        // The gradient's circle has its centre at (0.5, 0.5) and radius 0.5 in the gradient
        // square. d runs from the focal point f to the sampled point, and e from the centre to f.
        const Vector2 f = Vector2{0.5f, 0.5f} + SVGFill::FocalOffsetOf(shapeCode);
        const Vector2 d = uv - f, e = f - Vector2{0.5f, 0.5f};
        const float ed = Vector2::Dot(e, d), dd = Vector2::Dot(d, d);
        // Solves for how far the ray from f through the point has to be stretched to meet the
        // circle; t is the inverse of that, 0 at f and 1 on the circle. Without a focal offset e
        // is zero and t is twice the distance from the centre, so a point 0.25 away gives 0.5. The
        // inner max keeps the root real when f lies on or beyond the circle.
        const float root = std::sqrt(std::max(ed * ed - dd * (Vector2::Dot(e, e) - 0.25f), 0.0f));
        // At the focal point itself dd and the divisor are both zero; the lower limit makes that 0
        // and not NaN.
        t = dd / std::max(root - ed, 1e-6f);
    }
    // Spread 1 mirrors every second pass and spread 2 starts each pass again: a t of 1.25 becomes
    // 0.75 with the first and 0.25 with the second. Any other spread is left to the clamp at the
    // end, which holds the end colours.
    if (spread == 1)
        t = 1.0f - std::fabs(t - 2.0f * std::floor(t / 2.0f) - 1.0f);
    else if (spread == 2)
        t = t - std::floor(t);
    return std::clamp(t, 0.0f, 1.0f);
}

class SVGConformanceTest : public VectorGraphicsTest
{
protected:
    void SetUp() override
    {
        VectorGraphicsTest::SetUp();
        // Made before any document is converted, because the conversion hands out materials and
        // the gradients are looked up in the atlas afterwards.
        MakePackageShaders();
    }
    void TearDown() override
    {
        // The mesh goes before the base class takes down its own state.
        Drop();
        VectorGraphicsTest::TearDown();
    }
    void Drop()
    {
        if (m_Mesh != nullptr)
            NorvaEngine::Object::DestroyImmediate(m_Mesh);
        // Cleared after the destruction so that a second Drop, as when TearDown follows a failed
        // conversion, finds nothing left to destroy.
        m_Mesh = nullptr;
    }

    Mesh* Convert(const std::u16string& text)
    {
        Drop();
        // Can be null when nothing was drawn or the text could not be read. ColourAt copes with
        // that by reporting nothing drawn.
        m_Mesh = SVGConversion::Convert(text, 10000.0f, m_Materials);
        return m_Mesh;
    }

    float Area() const { return MeshArea(m_Mesh); }

    // The colour drawn at (x, y), topmost triangle first; alpha 0 where
    // nothing covers the point.
    Rgba ColourAt(float x, float y) const
    {
        if (m_Mesh == nullptr)
            return {0, 0, 0, 0};
        trx::Array<Vector3>* v = m_Mesh->GetAllocArrayFromChannel<Vector3>(Mesh::kVertex);
        trx::Array<int32_t>* t = m_Mesh->get_triangles();
        trx::Array<Color32>* colours = SVGMeshTools::GetColors32(m_Mesh);
        trx::Array<Vector2>* uv = m_Mesh->GetAllocArrayFromChannel<Vector2>(Mesh::kTexCoord0);
        trx::Array<Vector2>* uv2 = m_Mesh->GetAllocArrayFromChannel<Vector2>(Mesh::kTexCoord0 + 1);
        // Smaller z is nearer to the viewer, so the search starts from the farthest value there
        // is.
        float bestZ = std::numeric_limits<float>::max();
        Rgba best{0, 0, 0, 0};
        for (int32_t i = 0; i + 2 < t->Length(); i += 3)
        {
            const int32_t ia = t->Data()[i], ib = t->Data()[i + 1], ic = t->Data()[i + 2];
            const Vector3 a = v->Data()[ia], b = v->Data()[ib], c = v->Data()[ic];
            // Twice the signed area of the triangle. Its sign cancels in the weights below, so
            // either winding works, and a triangle without area is skipped because it would divide
            // by zero.
            const float d = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
            if (d == 0.0f)
                continue;
            // wa, wb and wc are the shares of the three corners at the point. They add up to 1,
            // and all three are at least 0 exactly when the point lies inside.
            const float wb = ((x - a.x) * (c.y - a.y) - (c.x - a.x) * (y - a.y)) / d;
            const float wc = ((b.x - a.x) * (y - a.y) - (x - a.x) * (b.y - a.y)) / d;
            const float wa = 1.0f - wb - wc;
            // The small allowance lets a point on an edge shared by two triangles hit at least one
            // of them in spite of rounding. Only a greater z is rejected, so at equal depth the
            // later triangle wins, as it would when drawn in order. Corner a's z stands for the
            // whole triangle.
            if (wa < -1e-5f || wb < -1e-5f || wc < -1e-5f || a.z > bestZ)
                continue;
            bestZ = a.z;
            // White stands in for missing vertex colours, so the ramp alone then decides the
            // result.
            float cr = 255, cg = 255, cb = 255, ca = 255;
            if (colours != nullptr && colours->Length() == v->Length())
            {
                const Color32 pa = colours->Data()[ia], pb = colours->Data()[ib], pc = colours->Data()[ic];
                cr = wa * pa.r + wb * pb.r + wc * pc.r, cg = wa * pa.g + wb * pb.g + wc * pc.g;
                cb = wa * pa.b + wb * pb.b + wc * pc.b, ca = wa * pa.a + wb * pb.a + wc * pc.a;
            }
            Color32 ramp{255, 255, 255, 255};
            if (uv2 != nullptr && uv2->Length() == v->Length() && uv != nullptr && uv->Length() == v->Length())
            {
                // Which gradient applies, and its code, are read from one corner and not
                // interpolated, since a value between two indices would name some other gradient.
                // The ramp coordinate p is interpolated.
                const Vector2 g = uv2->Data()[ia];
                const Vector2 p = uv->Data()[ia] * wa + uv->Data()[ib] * wb + uv->Data()[ic] * wc;
                if (SVGGradient* gradient = SVGGradientAtlas::get_instance()->GetGradient(int32_t(g.x + 0.5f)))
                    ramp = gradient->Evaluate(RampPosition(p, g.y));
            }
            // The nearest triangle replaces the colour found before and is not blended with it. A
            // half-transparent red over blue is therefore reported as red with alpha 128, which is
            // how the tables write it.
            best = {int(std::lround(cr * ramp.r / 255.0f)), int(std::lround(cg * ramp.g / 255.0f)), int(std::lround(cb * ramp.b / 255.0f)),
                    int(std::lround(ca * ramp.a / 255.0f))};
        }
        return best;
    }

    Mesh* m_Mesh = nullptr;
    trx::Array<NorvaEngine::Material*>* m_Materials = nullptr;
};

struct Probe
{
    // Document coordinates; the colour includes the alpha as drawn, before any blending with what
    // lies beneath.
    float x, y;
    Rgba colour;
};

struct ColourCase
{
    const char* rule;
    const char16_t* text;
    std::vector<Probe> probes;
    // Steps of 255 that each channel may be off. Some gradient rows set their own, up to 10, where
    // the ramp is steep or a point lies close to a turn.
    int tolerance = 6;
};

void ExpectColour(const Rgba& got, const Rgba& want, int tolerance, const std::string& where)
{
    EXPECT_NEAR(got.r, want.r, tolerance) << where;
    EXPECT_NEAR(got.g, want.g, tolerance) << where;
    EXPECT_NEAR(got.b, want.b, tolerance) << where;
    EXPECT_NEAR(got.a, want.a, tolerance) << where;
}

// The two functions are passed in because Convert and ColourAt are protected: a free function
// cannot call them, but a lambda written in the test body can. The fixture argument itself is not
// used.
void RunColourCases(SVGConformanceTest& test, const std::vector<ColourCase>& cases,
                    const std::function<Mesh*(const std::u16string&)>& convert, const std::function<Rgba(float, float)>& sample)
{
    (void)test;
    for (const ColourCase& c : cases)
    {
        // A new capture for each row, so that an error line is charged to the document that caused
        // it.
        LogCapture log;
        Mesh* mesh = convert(c.text);
        // An expectation and not an assertion: a row that gives no mesh still samples its points,
        // which then read as nothing drawn, and the rows after it still run.
        EXPECT_NE(mesh, nullptr) << c.rule;
        EXPECT_EQ(ErrorLines(log), 0u) << c.rule;
        for (const Probe& p : c.probes)
            ExpectColour(sample(p.x, p.y), p.colour, c.tolerance, std::string(c.rule) + " at " + std::to_string(p.x) + "," + std::to_string(p.y));
    }
}

// Equal to what ColourAt returns where no triangle covers the point, so comparing with it also
// requires the three colour channels to be near 0.
constexpr Rgba kNone{0, 0, 0, 0};
constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};
constexpr Rgba kBlack{0, 0, 0, 255};

// A macro because adjacent string literals are joined by the compiler, which a constant would not
// allow. The 200 by 200 viewport matters to many rows: percentages are taken from it, and shapes
// that reach past it are cut.
#define SVG_OPEN u"<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='200' height='200'>"

// Paints read every colour form a style sheet may give; a form no viewer
// reads counts as not given, so the inherited paint shows.
TEST_F(SVGConformanceTest, PaintsReadEveryColourFormAndFallBackOnOthers)
{
    // An alpha of 0.5 is read as 128. In the rows with a red group, 'transparent' is a colour in
    // its own right and hides the inherited red, whereas 'nonsense(1)' is no colour and lets it
    // through. 'currentColor' takes the color property of the group, not its fill.
    const std::vector<ColourCase> cases = {
        {"rgba alpha", SVG_OPEN u"<rect width='10' height='10' fill='rgba(255,0,0,0.5)'/></svg>", {{5, 5, {255, 0, 0, 128}}}},
        {"hsl", SVG_OPEN u"<rect width='10' height='10' fill='hsl(120, 100%, 50%)'/></svg>", {{5, 5, {0, 255, 0, 255}}}},
        {"hsla", SVG_OPEN u"<rect width='10' height='10' fill='hsla(240, 100%, 50%, 0.5)'/></svg>", {{5, 5, {0, 0, 255, 128}}}},
        {"space rgb", SVG_OPEN u"<rect width='10' height='10' fill='rgb(255 0 0)'/></svg>", {{5, 5, kRed}}},
        {"upper RGB", SVG_OPEN u"<rect width='10' height='10' fill='RGB(255,0,0)'/></svg>", {{5, 5, kRed}}},
        {"untrimmed", SVG_OPEN u"<rect width='10' height='10' fill='  red '/></svg>", {{5, 5, kRed}}},
        {"transparent", SVG_OPEN u"<g fill='red'><rect width='10' height='10' fill='transparent'/></g></svg>", {{5, 5, kNone}}},
        {"unknown falls back", SVG_OPEN u"<g fill='red'><rect width='10' height='10' fill='nonsense(1)'/></g></svg>", {{5, 5, kRed}}},
        {"currentColor", SVG_OPEN u"<g color='blue'><rect width='10' height='10' fill='currentColor'/></g></svg>", {{5, 5, kBlue}}},
    };
    RunColourCases(*this, cases, [this](const std::u16string& t) { return Convert(t); }, [this](float x, float y) { return ColourAt(x, y); });
}

// Gradient colours where the shader reads them: radius percentages of the
// viewport, focal points, spreads, href inheritance, bounding-box fractions
// and stops out of order.
TEST_F(SVGConformanceTest, GradientsDrawTheirSpreadFocusLinksAndStops)
{
    // With r 50% the radius is 100, so 50 units from the centre give 0.5 * 255 = 128 and 80 units
    // give 204. With the focal point at 50, the ray through x 75 meets the circle at 200: 25 / 150
    // is a sixth, or 43, and x 150 gives 100 / 150, or 170. Mirrored with radius 40, 60 units are
    // 1.5 passes and come back to a half, and 80 units are two passes and black again.
    const std::vector<ColourCase> cases = {
        {"radial r 50% of the viewport", SVG_OPEN u"<radialGradient id='g' gradientUnits='userSpaceOnUse' cx='100' cy='100' r='50%'>"
                              u"<stop offset='0' stop-color='black'/><stop offset='1' stop-color='red'/></radialGradient>"
                              u"<rect width='200' height='200' fill='url(#g)'/></svg>",
         {{100, 100, kBlack}, {150, 100, {128, 0, 0, 255}}, {100, 20, {204, 0, 0, 255}}}},
        {"focal point", SVG_OPEN u"<radialGradient id='g' gradientUnits='userSpaceOnUse' cx='100' cy='100' r='100' fx='50' fy='100'>"
                        u"<stop offset='0' stop-color='black'/><stop offset='1' stop-color='red'/></radialGradient>"
                        u"<rect width='200' height='200' fill='url(#g)'/></svg>",
         {{50, 100, kBlack}, {150, 100, {170, 0, 0, 255}}, {2, 100, {250, 0, 0, 255}}, {75, 100, {43, 0, 0, 255}}}},
        {"focal point outside the circle moves onto it", SVG_OPEN u"<radialGradient id='g' gradientUnits='userSpaceOnUse' cx='100' cy='100' r='100' fx='-100' fy='100'>"
                        u"<stop offset='0' stop-color='black'/><stop offset='1' stop-color='red'/></radialGradient>"
                        u"<rect width='200' height='200' fill='url(#g)'/></svg>",
         {{3, 100, kBlack}, {199, 100, kRed}}, 10},
        {"focal point defaults to the centre", SVG_OPEN u"<radialGradient id='g' cx='0.3' cy='0.5' r='0.5'>"
                        u"<stop offset='0' stop-color='black'/><stop offset='1' stop-color='red'/></radialGradient>"
                        u"<rect width='100' height='100' fill='url(#g)'/></svg>",
         {{30, 50, kBlack}, {55, 50, {128, 0, 0, 255}}}},
        {"reflect radial", SVG_OPEN u"<radialGradient id='g' gradientUnits='userSpaceOnUse' cx='100' cy='100' r='40' spreadMethod='reflect'>"
                        u"<stop offset='0' stop-color='black'/><stop offset='1' stop-color='red'/></radialGradient>"
                        u"<rect width='200' height='200' fill='url(#g)'/></svg>",
         {{120, 100, {128, 0, 0, 255}}, {160, 100, {128, 0, 0, 255}}, {180, 100, kBlack}}, 8},
        {"bbox fraction linear", SVG_OPEN u"<linearGradient id='g' x1='0.2' x2='0.8'>"
                                 u"<stop offset='0' stop-color='black'/><stop offset='1' stop-color='red'/></linearGradient>"
                                 u"<rect width='100' height='10' fill='url(#g)'/></svg>",
         {{10, 5, kBlack}, {50, 5, {128, 0, 0, 255}}, {90, 5, kRed}}},
        {"reflect", SVG_OPEN u"<linearGradient id='g' x1='0' x2='0.5' spreadMethod='reflect'>"
                    u"<stop offset='0' stop-color='black'/><stop offset='1' stop-color='red'/></linearGradient>"
                    u"<rect width='100' height='10' fill='url(#g)'/></svg>",
         {{25, 5, {128, 0, 0, 255}}, {75, 5, {128, 0, 0, 255}}, {99, 5, {5, 0, 0, 255}}}, 8},
        {"repeat", SVG_OPEN u"<linearGradient id='g' x1='0' x2='0.5' spreadMethod='repeat'>"
                   u"<stop offset='0' stop-color='black'/><stop offset='1' stop-color='red'/></linearGradient>"
                   u"<rect width='100' height='10' fill='url(#g)'/></svg>",
         {{25, 5, {128, 0, 0, 255}}, {75, 5, {128, 0, 0, 255}}, {51, 5, {5, 0, 0, 255}}}, 8},
        {"href stops", SVG_OPEN u"<linearGradient id='base'><stop offset='0' stop-color='black'/><stop offset='1' stop-color='red'/></linearGradient>"
                       u"<linearGradient id='g' xlink:href='#base' x1='0' x2='1'/>"
                       u"<rect width='100' height='10' fill='url(#g)'/></svg>",
         {{50, 5, {128, 0, 0, 255}}}},
        {"href through a gradient that links", SVG_OPEN u"<linearGradient id='base'><stop offset='0' stop-color='red'/></linearGradient>"
                                                u"<linearGradient id='mid' href='#base'/><linearGradient id='g' href='#mid'/>"
                                                u"<rect width='100' height='10' fill='url(#g)'/></svg>",
         {{50, 5, kRed}}},
        {"href attributes", SVG_OPEN u"<linearGradient id='base' x1='0.5' x2='1'/>"
                            u"<linearGradient id='g' href='#base'><stop offset='0' stop-color='black'/><stop offset='1' stop-color='red'/></linearGradient>"
                            u"<rect width='100' height='10' fill='url(#g)'/></svg>",
         {{25, 5, kBlack}, {75, 5, {128, 0, 0, 255}}}},
        {"stop missing offset", SVG_OPEN u"<linearGradient id='g'><stop offset='0.5' stop-color='black'/><stop stop-color='red'/></linearGradient>"
                                u"<rect width='100' height='10' fill='url(#g)'/></svg>",
         {{25, 5, kBlack}, {75, 5, kRed}}},
        {"stop decreasing", SVG_OPEN u"<linearGradient id='g'><stop offset='0' stop-color='black'/><stop offset='0.5' stop-color='black'/>"
                            u"<stop offset='0.3' stop-color='red'/></linearGradient>"
                            u"<rect width='100' height='10' fill='url(#g)'/></svg>",
         {{25, 5, kBlack}, {75, 5, kRed}}},
    };
    // The linear rows follow the same sums. A ramp over the first 50 units is at 1.98 at x 99,
    // which mirrors to 0.02, and at 1.02 at x 51, which repeats as 0.02; both are about 5. A stop
    // whose offset is missing or smaller than the one before is raised to that one, so ramps of
    // 0.5 then nothing, or 0.5 then 0.3, turn from black to red in one step at x 50.
    RunColourCases(*this, cases, [this](const std::u16string& t) { return Convert(t); }, [this](float x, float y) { return ColourAt(x, y); });
}

// The root viewBox fitted into its size, clip paths by their rule, units
// and their sizes, where an author expects them.
TEST_F(SVGConformanceTest, ViewportsClipsAndUnitsDrawWhereAuthorsPutThem)
{
    // Fitted whole, a 10 by 10 viewBox in 200 by 100 scales by 10 and is centred at x 50..150,
    // hence probes at 48 and 52. Sliced, it scales by 20. The star's centre is painted because its
    // outline winds round it twice; the even-odd rule would leave a hole. In the fitted clip row
    // the clip covers 25..50, moved by 10 and doubled: 70..120. 10mm is 37.8 units at 96 to the
    // inch, between the probes at 37 and 39.
    const std::vector<ColourCase> cases = {
        {"root viewBox meet", u"<svg xmlns='http://www.w3.org/2000/svg' width='200' height='100' viewBox='0 0 10 10'><rect width='10' height='10' fill='red'/></svg>",
         {{100, 50, kRed}, {52, 50, kRed}, {48, 50, kNone}, {152, 50, kNone}}},
        {"root viewBox none", u"<svg xmlns='http://www.w3.org/2000/svg' width='200' height='100' viewBox='0 0 10 10' preserveAspectRatio='none'><rect width='10' height='10' fill='red'/></svg>",
         {{2, 50, kRed}, {198, 98, kRed}}},
        {"root viewBox xMinYMin slice", u"<svg xmlns='http://www.w3.org/2000/svg' width='200' height='100' viewBox='0 0 10 10' preserveAspectRatio='xMinYMin slice'><rect width='10' height='5' fill='red'/></svg>",
         {{198, 98, kRed}, {100, 102, kNone}}},
        {"clip nonzero", SVG_OPEN u"<clipPath id='c'><polygon points='50,0 79,91 2,35 98,35 21,91'/></clipPath>"
                         u"<rect width='100' height='100' fill='red' clip-path='url(#c)'/></svg>",
         {{50, 50, kRed}}},
        {"empty clip hides", SVG_OPEN u"<clipPath id='c'></clipPath><rect width='100' height='100' fill='red'/>"
                             u"<rect x='120' width='10' height='10' fill='blue' clip-path='url(#c)'/></svg>",
         {{125, 5, kNone}}},
        {"clip path under a fitted root", u"<svg xmlns='http://www.w3.org/2000/svg' width='200' height='200' viewBox='0 0 100 100'>"
                                          u"<clipPath id='c'><rect width='25' height='100' transform='translate(25 0)'/></clipPath>"
                                          u"<g transform='translate(10 0)'><rect width='100' height='100' fill='red' clip-path='url(#c)'/></g></svg>",
         {{65, 50, kNone}, {75, 50, kRed}, {115, 50, kRed}, {125, 50, kNone}}},
        {"bbox clip", SVG_OPEN u"<clipPath id='c' clipPathUnits='objectBoundingBox'><rect width='0.5' height='1'/></clipPath>"
                      u"<rect x='100' width='100' height='100' fill='red' clip-path='url(#c)'/></svg>",
         {{125, 50, kRed}, {175, 50, kNone}}},
        {"negative radius", SVG_OPEN u"<rect width='10' height='10' fill='blue'/><circle cx='50' cy='50' r='-10' fill='red'/></svg>", {{50, 50, kNone}}},
        {"em", SVG_OPEN u"<rect width='1em' height='10' font-size='20' fill='red'/></svg>", {{15, 5, kRed}}},
        {"mm 96dpi", SVG_OPEN u"<rect width='10mm' height='10' fill='red'/></svg>", {{37, 5, kRed}, {39, 5, kNone}}, 6},
    };
    RunColourCases(*this, cases, [this](const std::u16string& t) { return Convert(t); }, [this](float x, float y) { return ColourAt(x, y); });
}

// Strokes and their dashes by the area they cover.
TEST_F(SVGConformanceTest, DashesCoverWhatTheyDraw)
{
    // Circumference times stroke width, about 1257. Dashes of 10 with gaps of 10 cover half of it,
    // give or take the dash that the end of the circle cuts short, which is what the 3% allows
    // for.
    constexpr float kRing = 2.0f * 3.14159265f * 50.0f * 4.0f; // a 4 wide stroke round r 50
    const struct
    {
        const char* rule;
        const char16_t* text;
        float area, tolerance;
    } cases[] = {
        {"dashes on a circle", SVG_OPEN u"<circle cx='100' cy='100' r='50' fill='none' stroke='red' stroke-width='4' stroke-dasharray='10'/></svg>",
         kRing * 0.5f, kRing * 0.03f},
        {"zero-length dashes with butt caps", SVG_OPEN u"<rect width='10' height='10'/><line x1='20' y1='5' x2='120' y2='5' stroke='red' stroke-width='4' stroke-dasharray='0 10'/></svg>",
         100.0f, 1.0f},
        {"a negative dash draws the stroke solid", SVG_OPEN u"<line x1='0' y1='5' x2='100' y2='5' stroke='red' stroke-width='4' stroke-dasharray='10 -5'/></svg>",
         400.0f, 2.0f},
        // A list with a negative entry is in error, as viewers read it: not given.
        {"a dash list led by a negative entry draws the stroke solid", SVG_OPEN u"<line x1='0' y1='5' x2='100' y2='5' stroke='red' stroke-width='4' stroke-dasharray='-5,5'/></svg>",
         400.0f, 2.0f},
        {"a negative entry inside an odd dash list draws it solid", SVG_OPEN u"<line x1='0' y1='5' x2='100' y2='5' stroke='red' stroke-width='4' stroke-dasharray='5,-1,5'/></svg>",
         400.0f, 2.0f},
        {"dashes that add up to nothing draw it solid", SVG_OPEN u"<line x1='0' y1='5' x2='100' y2='5' stroke='red' stroke-width='4' stroke-dasharray='0 0'/></svg>",
         400.0f, 2.0f},
        // Eleven dots, at 20, 30, ... 120: discs of radius 2, squares of 4.
        {"zero-length dashes with round caps draw dots", SVG_OPEN u"<rect width='10' height='10'/><line x1='20' y1='5' x2='120' y2='5' stroke='red' stroke-width='4' stroke-linecap='round' stroke-dasharray='0 10'/></svg>",
         100.0f + 11.0f * 3.14159265f * 4.0f, 8.0f},
        {"zero-length dashes with square caps draw squares", SVG_OPEN u"<rect width='10' height='10'/><line x1='20' y1='5' x2='120' y2='5' stroke='red' stroke-width='4' stroke-linecap='square' stroke-dasharray='0 10'/></svg>",
         100.0f + 11.0f * 16.0f, 3.0f},
    };
    // The black 10 by 10 square in some rows adds its 100 to the area. It makes sure there is a
    // mesh to measure even when the dashes draw nothing, as zero-length ones with butt caps do. A
    // solid line of 100 units, 4 wide, covers 400, so a dash list that is wrongly obeyed shows up
    // as a smaller area.
    for (const auto& c : cases)
    {
        LogCapture log;
        Convert(c.text);
        EXPECT_NEAR(Area(), c.area, c.tolerance) << c.rule;
        EXPECT_EQ(ErrorLines(log), 0u) << c.rule;
    }
}

// A group of its own opacity shows as one layer: where its opaque shapes
// overlap only the top one is drawn (at the group's opacity), so the area
// covered is that of the union; a shape of its own opacity hides its fill
// under its stroke the same way. A shape that is itself see-through hides
// nothing of what lies under it in the group.
TEST_F(SVGConformanceTest, GroupOpacityShowsTheGroupAsOneLayer)
{
    // Two 20 by 20 squares that share a strip of 10 by 20 cover 400 + 400 - 200 = 600 when the
    // lower one is cut, and 800 when both are kept whole. The stroked square reaches 5 beyond its
    // 40 units on each side, so it covers 50 * 50 = 2500 with the fill cut away under the stroke.
    // The alpha of 128 in the overlap is the group's opacity applied once.
    const struct
    {
        const char* rule;
        const char16_t* text;
        float area;
        std::vector<Probe> probes;
    } cases[] = {
        {"overlapping shapes of a group at 0.5",
         SVG_OPEN u"<g opacity='0.5'><rect width='20' height='20' fill='red'/><rect x='10' width='20' height='20' fill='blue'/></g></svg>", 600.0f,
         {{5, 5, {255, 0, 0, 128}}, {15, 5, {0, 0, 255, 128}}, {25, 5, {0, 0, 255, 128}}}},
        {"a shape of its own opacity with a stroke",
         SVG_OPEN u"<rect x='20' y='20' width='40' height='40' fill='red' stroke='blue' stroke-width='10' opacity='0.5'/></svg>", 2500.0f,
         {{40, 40, {255, 0, 0, 128}}, {21, 40, {0, 0, 255, 128}}}},
        {"nested groups: the inner shapes hide each other and are hidden by the outer later ones",
         SVG_OPEN u"<g opacity='0.5'><g><rect width='20' height='20' fill='red'/></g><g><rect x='10' width='20' height='20' fill='blue'/></g></g></svg>",
         600.0f, {{15, 5, {0, 0, 255, 128}}}},
        {"a see-through shape in the group hides nothing",
         SVG_OPEN u"<g opacity='0.5'><rect width='20' height='20' fill='red'/><rect x='10' width='20' height='20' fill='blue' fill-opacity='0.5'/></g></svg>",
         800.0f, {}},
        {"a group without opacity draws every shape whole",
         SVG_OPEN u"<g><rect width='20' height='20' fill='red'/><rect x='10' width='20' height='20' fill='blue'/></g></svg>", 800.0f,
         {{15, 5, kBlue}}},
    };
    for (const auto& c : cases)
    {
        LogCapture log;
        EXPECT_NE(Convert(c.text), nullptr) << c.rule;
        // The area adds up triangles, so a place covered twice counts twice. That is what tells a
        // cut shape from one merely hidden by depth, which the colour probes alone could not.
        EXPECT_NEAR(Area(), c.area, c.area * 0.01f) << c.rule;
        EXPECT_EQ(ErrorLines(log), 0u) << c.rule;
        for (const Probe& p : c.probes)
            ExpectColour(ColourAt(p.x, p.y), p.colour, 3, std::string(c.rule) + " at " + std::to_string(p.x) + "," + std::to_string(p.y));
    }
}
} // namespace

namespace
{
// Builds a long document from one unit of text: $N becomes the number of the copy and $P the
// number before it. The first copy is number 0 and refers to -1, which is why the opening text
// must define an element such as 'g-1' for the chain to start from.
std::u16string Repeated(const std::u16string& open, const std::u16string& unit, int count, const std::u16string& close)
{
    std::u16string text = open;
    for (int i = 0; i < count; ++i)
    {
        std::u16string part = unit;
        const std::u16string n = trx::Utf8ToUtf16(std::to_string(i)), previous = trx::Utf8ToUtf16(std::to_string(i - 1));
        // Looks again from the beginning after each replacement until no mark is left. It ends
        // because the digits put in never contain a mark.
        for (size_t at; (at = part.find(u"$N")) != std::u16string::npos;)
            part.replace(at, 2, n);
        for (size_t at; (at = part.find(u"$P")) != std::u16string::npos;)
            part.replace(at, 2, previous);
        text += part;
    }
    return text + close;
}

// References that lead back to themselves, or on for thousands of steps:
// each document converts in bounded time, what is not in the loop drawn,
// with at most one line saying what was broken and where.
TEST_F(SVGConformanceTest, ReferenceLoopsAndChainsAreBrokenWithOneLine)
{
    // A reference that closes a loop is dropped and the rest still applies. The clip that names
    // itself keeps its 50 by 50 square, 2500. Of the two that name each other, the square of 50 is
    // cut by the one of 40, leaving 1600. Uses in a loop or nested too deep draw nothing of their
    // own, so the plain 10 by 10 square accounts for the whole 100. The long chain of gradients is
    // followed to its end without a word.
    const struct
    {
        const char* rule;
        std::u16string text;
        float area;        // of what still draws
        const char* said;  // the one line, or nullptr for none
    } cases[] = {
        {"clip path clipping its own shape",
         SVG_OPEN u"<clipPath id='c'><rect width='50' height='50' clip-path='url(#c)'/></clipPath><rect width='100' height='100' clip-path='url(#c)'/></svg>",
         2500.0f, "clip path 'c' is reached again"},
        {"clip path clipped by itself",
         SVG_OPEN u"<clipPath id='c' clip-path='url(#c)'><rect width='50' height='50'/></clipPath><rect width='100' height='100' clip-path='url(#c)'/></svg>",
         2500.0f, "clip path 'c' is reached again"},
        {"two clip paths naming each other",
         SVG_OPEN u"<clipPath id='a'><rect width='50' height='50' clip-path='url(#b)'/></clipPath>"
                  u"<clipPath id='b'><rect width='40' height='40' clip-path='url(#a)'/></clipPath><rect width='100' height='100' clip-path='url(#a)'/></svg>",
         1600.0f, "clip path 'a' is reached again"},
        {"use inside what it names", SVG_OPEN u"<g id='g'><rect width='10' height='10'/><use href='#g' x='20'/></g></svg>", 100.0f, "names 'g', an element that holds it"},
        {"uses naming each other", SVG_OPEN u"<defs><use id='a' href='#b'/><use id='b' href='#a'/></defs><rect width='10' height='10'/><use href='#a'/></svg>",
         100.0f, "in a loop at 'a'"},
        {"10,000 gradients each linking the one before",
         Repeated(SVG_OPEN u"<linearGradient id='g-1'><stop offset='0' stop-color='red'/><stop offset='1' stop-color='blue'/></linearGradient>",
                  u"<linearGradient id='g$N' xlink:href='#g$P'/>", 10000, u"<rect width='10' height='10' fill='url(#g9999)'/></svg>"),
         100.0f, nullptr},
        {"three gradients linking in a ring",
         SVG_OPEN u"<linearGradient id='a' href='#c'><stop offset='0' stop-color='red'/></linearGradient><linearGradient id='b' href='#a'/>"
                  u"<linearGradient id='c' href='#b'/><rect width='10' height='10' fill='url(#c)'/></svg>",
         100.0f, "the gradient 'a' links to itself through href"},
        {"text and masks are said to be left out",
         SVG_OPEN u"<mask id='m'/><rect width='10' height='10' mask='url(#m)'/><text>hello</text><text>again</text></svg>", 100.0f, nullptr},
        {"10,000 gradients linking in a ring",
         Repeated(SVG_OPEN u"<linearGradient id='g-1' xlink:href='#g9999'><stop offset='0' stop-color='red'/></linearGradient>",
                  u"<linearGradient id='g$N' xlink:href='#g$P'/>", 10000, u"<rect width='10' height='10' fill='url(#g9999)'/></svg>"),
         100.0f, nullptr},
        {"10,000 uses each naming the one before",
         Repeated(SVG_OPEN u"<rect width='10' height='10'/><defs><rect id='u-1' width='5' height='5'/>", u"<use id='u$N' href='#u$P'/>", 10000,
                  u"</defs><use href='#u9999'/></svg>"),
         100.0f, "nest more than 32 deep at 'u"},
    };
    for (const auto& c : cases)
    {
        LogCapture log;
        // The steady clock cannot be set back or forward during the run, so the difference is real
        // elapsed time.
        const auto started = std::chrono::steady_clock::now();
        Convert(c.text);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        EXPECT_LT(seconds, 30.0) << c.rule; // a hang, not a speed goal
        EXPECT_NEAR(Area(), c.area, c.area * 0.01f) << c.rule;
        EXPECT_EQ(ErrorLines(log), 0u) << c.rule;
        // This row is found by its text, so the two must be changed together. It expects three
        // lines, which the general check below, one line or none, would refuse.
        if (std::string(c.rule) == "text and masks are said to be left out")
        {
            // One line for each feature, however often the document uses it.
            EXPECT_EQ(log.Messages().size(), 3u) << c.rule;
            EXPECT_EQ(log.Count("text elements are not drawn"), 1u) << c.rule;
            EXPECT_EQ(log.Count("mask elements are not drawn"), 1u) << c.rule;
            EXPECT_EQ(log.Count("mask property is not drawn"), 1u) << c.rule;
            continue;
        }
        EXPECT_EQ(log.Messages().size(), c.said != nullptr ? 1u : 0u) << c.rule;
        // The texts in the table are parts of a line. The one for nested uses ends before the
        // number, so it does not matter at which element of the chain the limit was met.
        if (c.said != nullptr)
            EXPECT_TRUE(log.Contains(c.said)) << c.rule;
    }
}
} // namespace
namespace
{
// Documents by the area they cover, their bounds and what is said: strokes
// in their own user space, reader forms, nested viewports that cut.
TEST_F(SVGConformanceTest, StrokesReaderFormsAndViewportsCoverWhatTheyShould)
{
    // The scale doubles both length and width of the stroke: 20 * 4 = 80, at y 8..12. The skew
    // moves each point right by its y, so a stroke from 9 to 11 at the top ends at 21 at the
    // bottom with its area of 2 * 10 unchanged. The symbol's square of -10..20 is cut to the
    // viewBox of 0..10, then enlarged by 4 to 40 * 40 = 1600.
    const struct
    {
        const char* rule;
        const char16_t* text;
        float area;
        float minX, minY, maxX, maxY; // ignored for an area of 0
        const char* said;             // the one line, or nullptr
    } cases[] = {
        {"a scale widens a stroke", SVG_OPEN u"<g transform='scale(2)'><line x1='0' y1='5' x2='10' y2='5' stroke='red' stroke-width='2'/></g></svg>",
         80.0f, 0, 8, 20, 12, nullptr},
        {"a skew shears a stroke", SVG_OPEN u"<g transform='translate(10 0) skewX(45)'><line x1='0' y1='0' x2='0' y2='10' stroke='red' stroke-width='2'/></g></svg>",
         20.0f, 9, 0, 21, 10, nullptr},
        {"an svg: prefix", u"<svg:svg xmlns:svg='http://www.w3.org/2000/svg'><svg:rect width='10' height='10'/></svg:svg>", 100.0f, 0, 0, 10, 10,
         nullptr},
        {"an element of another namespace", SVG_OPEN u"<rect width='10' height='10'/><foo:g xmlns:foo='urn:x'><rect width='100' height='100'/></foo:g></svg>",
         100.0f, 0, 0, 10, 10, nullptr},
        {"a shape holding a title", SVG_OPEN u"<rect width='10' height='10'><title>t</title></rect><rect x='20' width='10' height='10'/></svg>", 200.0f, 0,
         0, 30, 10, nullptr},
        {"an entity of the DOCTYPE", u"<!DOCTYPE svg [<!ENTITY w '10'>]><svg xmlns='http://www.w3.org/2000/svg'><rect width='&w;' height='10'/></svg>",
         100.0f, 0, 0, 10, 10, nullptr},
        {"a nested svg cuts to its viewport", SVG_OPEN u"<svg x='10' y='10' width='20' height='20'><rect width='100' height='100'/></svg></svg>", 400.0f,
         10, 10, 30, 30, nullptr},
        {"a use sizes the svg it places", SVG_OPEN u"<defs><svg id='s' width='10' height='10' viewBox='0 0 10 10'><rect width='10' height='10'/></svg></defs>"
                                           u"<use href='#s' x='20' width='40' height='40'/></svg>",
         1600.0f, 20, 0, 60, 40, nullptr},
        {"a symbol cuts to the size its use gives", SVG_OPEN u"<defs><symbol id='s' viewBox='0 0 10 10'><rect x='-10' width='30' height='10'/></symbol></defs>"
                                                     u"<use href='#s' x='20' width='40' height='40'/></svg>",
         1600.0f, 20, 0, 60, 40, nullptr},
        {"overflow visible does not cut", SVG_OPEN u"<svg x='10' y='10' width='20' height='20' overflow='visible'><rect width='30' height='30'/></svg></svg>",
         900.0f, 10, 10, 40, 40, nullptr},
        {"elements a viewer never draws", SVG_OPEN u"<metadata><rect width='100' height='100'/></metadata><title><rect width='100' height='100'/></title>"
                                           u"<desc><rect width='100' height='100'/></desc><script><rect width='100' height='100'/></script>"
                                           u"<font><rect width='100' height='100'/></font><cursor><rect width='100' height='100'/></cursor>"
                                           u"<view><rect width='100' height='100'/></view><rect x='150' width='10' height='10'/></svg>",
         100.0f, 150, 0, 160, 10, nullptr},
        {"a switch draws its first child that passes", SVG_OPEN u"<switch><rect width='100' height='100' requiredExtensions='http://example.org/ext'/>"
                                                        u"<g systemLanguage='fr'><rect width='100' height='100'/></g><rect x='20' width='10' height='10'/>"
                                                        u"<rect x='40' width='10' height='10'/></switch></svg>",
         100.0f, 20, 0, 30, 10, nullptr},
        {"a switch of languages", SVG_OPEN u"<switch><rect width='100' height='100' systemLanguage='de, fr'/><rect x='20' width='10' height='10' systemLanguage='fr, en-GB'/>"
                                  u"<rect x='40' width='10' height='10'/></switch></svg>",
         100.0f, 20, 0, 30, 10, nullptr},
        {"content far outside the root viewport is not drawn", SVG_OPEN u"<rect width='10' height='10'/><rect x='1000000' width='10' height='10'/></svg>",
         100.0f, 0, 0, 10, 10, nullptr},
        {"a shape across the root viewport's edge is cut to it", SVG_OPEN u"<rect x='190' width='20' height='10'/></svg>", 100.0f, 190, 0, 200, 10, nullptr},
        {"a fitted root cuts to its viewport", u"<svg xmlns='http://www.w3.org/2000/svg' width='200' height='200' viewBox='0 0 100 100'>"
                                                u"<rect x='90' width='20' height='10'/></svg>",
         400.0f, 180, 0, 200, 20, nullptr},
        {"a root of visible overflow does not cut", u"<svg xmlns='http://www.w3.org/2000/svg' width='200' height='200' overflow='visible'>"
                                                     u"<rect x='190' width='20' height='10'/></svg>",
         200.0f, 190, 0, 210, 10, nullptr},
        {"a root of no width", u"<svg xmlns='http://www.w3.org/2000/svg' width='0' height='10'><rect width='10' height='10'/></svg>", 0.0f, 0, 0, 0, 0,
         nullptr},
    };
    // In the switches, a child whose extension or language does not match is passed over, the
    // first that passes is drawn, and the rest are left out although they would pass. The language
    // row needs just one entry of its list to match. In the fitted root, 90..110 becomes 180..220
    // and is cut at 200, which leaves 20 by 20.
    for (const auto& c : cases)
    {
        LogCapture log;
        Convert(c.text);
        // The added 0.01 gives the row with an area of 0 some tolerance, since 1% of nothing would
        // demand an exact match.
        EXPECT_NEAR(Area(), c.area, c.area * 0.01f + 0.01f) << c.rule;
        if (c.area > 0.0f)
        {
            // The bounds are read through this pointer, so a missing mesh has to end the test
            // here.
            ASSERT_NE(m_Mesh, nullptr) << c.rule;
            const NorvaEngine::Bounds bounds = m_Mesh->get_bounds();
            EXPECT_NEAR(bounds.get_min().x, c.minX, 0.05f) << c.rule;
            EXPECT_NEAR(bounds.get_min().y, c.minY, 0.05f) << c.rule;
            EXPECT_NEAR(bounds.get_max().x, c.maxX, 0.05f) << c.rule;
            EXPECT_NEAR(bounds.get_max().y, c.maxY, 0.05f) << c.rule;
            // Counts every line and not just errors: with no text in the table, a document that
            // draws must convert without saying anything.
            EXPECT_EQ(log.Messages().size(), c.said != nullptr ? 1u : 0u) << c.rule;
            if (c.said != nullptr)
                EXPECT_TRUE(log.Contains(c.said)) << c.rule;
        }
        else
            EXPECT_TRUE(log.Contains("nothing in it is drawn")) << c.rule;
    }
}

// Entities that grow past the budget or name themselves: refused with one
// line, in bounded time.
TEST_F(SVGConformanceTest, EntitiesPastTheBudgetAreRefusedWithOneLine)
{
    // e0 holds 10 letters and each later entity names the one before ten times, so e8 would grow
    // to 10 * 10^8, a billion letters, from a document of a few hundred characters.
    std::u16string laughs = u"<!DOCTYPE svg [<!ENTITY e0 'aaaaaaaaaa'>";
    for (int i = 1; i < 9; ++i)
    {
        std::u16string value;
        for (int k = 0; k < 10; ++k)
            value += u"&e" + trx::Utf8ToUtf16(std::to_string(i - 1)) + u";";
        laughs += u"<!ENTITY e" + trx::Utf8ToUtf16(std::to_string(i)) + u" '" + value + u"'>";
    }
    laughs += u"]><svg><rect width='10' height='10' id='&e8;'/></svg>";
    // The second document is tiny and never ends: a and b name each other. Both have to be refused
    // while the text is read, so no mesh comes out and the one line says it could not be read.
    for (const std::u16string& text : {laughs, std::u16string(u"<!DOCTYPE svg [<!ENTITY a '&b;'><!ENTITY b '&a;'>]><svg><rect id='&a;'/></svg>")})
    {
        LogCapture log;
        EXPECT_EQ(Convert(text), nullptr);
        EXPECT_EQ(log.Messages().size(), 1u);
        EXPECT_TRUE(log.Contains("could not be read"));
    }
}
} // namespace

namespace
{
// Four corners of radius r together lose (4 - pi) * r * r: with r 20 that is about 343 of the 5000
// of a 100 by 50 rectangle. For elliptical corners r * r becomes rx * ry.
constexpr float kCornerLoss = 4.0f - 3.14159265f; // a square's corners outside its inscribed circle, per unit radius squared
}

// Shapes, dashes, clips and viewports by the rules of the format, each row's
// figures worked out by hand: the area covered and the bounds.
TEST_F(SVGConformanceTest, RadiiDashesClipsAndViewportsFollowTheirRules)
{
    // On the 30 unit line, dashes of 5 lie at 0, 10 and 20: 3 * 5 * 2 = 30, ending at x 25. Moved
    // by an offset of 5, the dashes of 10 cover 0..5 and 15..25, which is also 15 units. Met in
    // 100 by 50, a 10 by 10 viewBox becomes 50 by 50, at x 50 when laid right and at x 25 when
    // centred. Sliced, it becomes 100 by 100 and is cut to 5000.
    const struct
    {
        const char* rule;
        const char16_t* text;
        float area;
        float minX, minY, maxX, maxY;
    } cases[] = {
        // rx 10% of the 200 wide viewport is 20; ry, not given, is rx.
        {"a corner radius of a percentage, the other auto", SVG_OPEN u"<rect width='100' height='50' rx='10%'/></svg>", 5000.0f - kCornerLoss * 400.0f,
         0, 0, 100, 50},
        {"a corner radius given as ry alone", SVG_OPEN u"<rect width='100' height='50' ry='10'/></svg>", 5000.0f - kCornerLoss * 100.0f, 0, 0, 100, 50},
        // rx 80 and ry (auto) 80 are each cut to half their side less 2,
        // as the conversion cuts them: 48 and 23.
        {"corner radii past half the sides", SVG_OPEN u"<rect width='100' height='50' rx='80'/></svg>", 5000.0f - kCornerLoss * 48.0f * 23.0f, 0, 0, 100,
         50},
        {"an ellipse of percentages", SVG_OPEN u"<ellipse cx='50%' cy='50%' rx='10%' ry='5%'/></svg>", 3.14159265f * 20.0f * 10.0f, 80, 90, 120, 110},
        {"an ellipse with ry auto", SVG_OPEN u"<ellipse cx='50' cy='50' rx='10' ry='auto'/></svg>", 3.14159265f * 100.0f, 40, 40, 60, 60},
        {"an ellipse with rx not given", SVG_OPEN u"<ellipse cx='50' cy='50' ry='10%'/></svg>", 3.14159265f * 400.0f, 30, 30, 70, 70},
        // An odd dash list is repeated: 5 on, 5 off along 30 units, 2 wide.
        {"an odd dash list repeats", SVG_OPEN u"<line x1='0' y1='1' x2='30' y2='1' stroke='red' stroke-width='2' stroke-dasharray='5'/></svg>", 30.0f, 0, 0,
         25, 2},
        {"a negative dash draws the line whole", SVG_OPEN u"<line x1='0' y1='1' x2='30' y2='1' stroke='red' stroke-width='2' stroke-dasharray='5 -1'/></svg>",
         60.0f, 0, 0, 30, 2},
        {"dashes of zero length in all draw the line whole",
         SVG_OPEN u"<line x1='0' y1='1' x2='30' y2='1' stroke='red' stroke-width='2' stroke-dasharray='0 0'/></svg>", 60.0f, 0, 0, 30, 2},
        // 10% of the viewport's normalised diagonal (200) is 20: 20 on, 20 off.
        {"a dash of a percentage", SVG_OPEN u"<line x1='0' y1='1' x2='30' y2='1' stroke='red' stroke-width='2' stroke-dasharray='10%'/></svg>", 40.0f, 0, 0,
         20, 2},
        {"a dash offset moves the pattern", SVG_OPEN u"<line x1='0' y1='1' x2='30' y2='1' stroke='red' stroke-width='2' stroke-dasharray='10' stroke-dashoffset='5'/></svg>",
         30.0f, 0, 0, 25, 2},
        // The clip path is in the user space of the element it clips.
        {"a clip path on a transformed child", SVG_OPEN u"<clipPath id='c'><rect width='10' height='10'/></clipPath>"
                                                u"<g transform='translate(20,0)'><rect width='100' height='100' clip-path='url(#c)'/></g></svg>",
         100.0f, 20, 0, 30, 10},
        {"a clip path whose shape is transformed", SVG_OPEN u"<clipPath id='c'><rect width='10' height='10' transform='translate(5,5)'/></clipPath>"
                                                    u"<rect width='100' height='100' clip-path='url(#c)'/></svg>",
         100.0f, 5, 5, 15, 15},
        // A 10 x 10 viewBox met in 100 x 50: scale 5, laid at the right.
        {"a nested svg meets its viewBox at the right", SVG_OPEN u"<svg width='100' height='50' viewBox='0 0 10 10' preserveAspectRatio='xMaxYMid meet'>"
                                                         u"<rect width='10' height='10'/></svg></svg>",
         2500.0f, 50, 0, 100, 50},
        {"a nested svg slices its viewBox", SVG_OPEN u"<svg width='100' height='50' viewBox='0 0 10 10' preserveAspectRatio='xMinYMin slice'>"
                                             u"<rect width='10' height='10'/></svg></svg>",
         5000.0f, 0, 0, 100, 50},
        {"a nested svg stretches its viewBox", SVG_OPEN u"<svg width='100' height='50' viewBox='0 0 10 10' preserveAspectRatio='none'>"
                                                u"<rect width='10' height='10'/></svg></svg>",
         5000.0f, 0, 0, 100, 50},
        {"a symbol placed by its use meets its viewBox", SVG_OPEN u"<defs><symbol id='s' viewBox='0 0 10 10' preserveAspectRatio='xMidYMax meet'>"
                                                          u"<rect width='10' height='10'/></symbol></defs><use href='#s' width='100' height='50'/></svg>",
         2500.0f, 25, 0, 75, 50},
        {"a use moves the svg it places", SVG_OPEN u"<defs><svg id='s' width='10' height='10'><rect width='10' height='10'/></svg></defs>"
                                           u"<use href='#s' x='30' y='40'/></svg>",
         100.0f, 30, 40, 40, 50},
    };
    // Area and bounds are checked together because either alone could agree by accident: a shape
    // of the right size in the wrong place, or dashes that end where they should but cover too
    // much.
    for (const auto& c : cases)
    {
        LogCapture log;
        Convert(c.text);
        // Curves are drawn as straight pieces and lose a little area, which the 1% takes up; the
        // bounds below are held to 0.05 in every row.
        EXPECT_NEAR(Area(), c.area, c.area * 0.01f + 0.05f) << c.rule;
        ASSERT_NE(m_Mesh, nullptr) << c.rule;
        const NorvaEngine::Bounds bounds = m_Mesh->get_bounds();
        EXPECT_NEAR(bounds.get_min().x, c.minX, 0.05f) << c.rule;
        EXPECT_NEAR(bounds.get_min().y, c.minY, 0.05f) << c.rule;
        EXPECT_NEAR(bounds.get_max().x, c.maxX, 0.05f) << c.rule;
        EXPECT_NEAR(bounds.get_max().y, c.maxY, 0.05f) << c.rule;
        EXPECT_EQ(ErrorLines(log), 0u) << c.rule;
    }
}

// Fills by the colour drawn at a point: opacities multiply the paint's
// alpha, a paint server that is not drawn gives its fallback colour or
// nothing (never black).
TEST_F(SVGConformanceTest, FillsTakeTheirOpacityAndTheirFallbackColour)
{
    // 25% of 255 is 63.75, read as 64. The rows with a blue square of 20 underneath show that a
    // paint which gives nothing leaves no triangle at the point: a transparent or black one on top
    // would be found first and hide the blue. A single stop at 0.3 colours both ends alike, so the
    // probes lie at x 1 and 9.
    const std::vector<ColourCase> cases = {
        {"fill-opacity multiplies the alpha", SVG_OPEN u"<rect width='10' height='10' fill='red' fill-opacity='0.5'/></svg>", {{5, 5, {255, 0, 0, 128}}}},
        {"fill-opacity of a percentage", SVG_OPEN u"<rect width='10' height='10' fill='red' fill-opacity='25%'/></svg>", {{5, 5, {255, 0, 0, 64}}}},
        {"a group's fill-opacity is inherited", SVG_OPEN u"<g fill-opacity='0.5'><rect width='10' height='10' fill='blue'/></g></svg>",
         {{5, 5, {0, 0, 255, 128}}}},
        {"a pattern fill with a fallback colour",
         SVG_OPEN u"<pattern id='p' width='2' height='2'/><rect width='10' height='10' fill='url(#p) red'/></svg>", {{5, 5, kRed}}},
        {"a pattern fill without one draws nothing over what is beneath",
         SVG_OPEN u"<rect width='20' height='20' fill='blue'/><pattern id='p' width='2' height='2'/><rect width='10' height='10' fill='url(#p)'/></svg>",
         {{5, 5, kBlue}}},
        {"a reference to no element falls back", SVG_OPEN u"<rect width='10' height='10' fill='url(#missing) blue'/></svg>", {{5, 5, kBlue}}},
        // A gradient of no stops paints nothing, as a viewer shows it, or the colour after it.
        {"a gradient of no stops paints nothing", SVG_OPEN u"<rect width='20' height='20' fill='blue'/><linearGradient id='n'/>"
                                                   u"<rect width='10' height='10' fill='url(#n)'/></svg>",
         {{5, 5, kBlue}}},
        {"a gradient of no stops paints the colour after it", SVG_OPEN u"<radialGradient id='n'></radialGradient>"
                                                               u"<rect width='10' height='10' fill='url(#n) red'/></svg>",
         {{5, 5, kRed}}},
        // A gradient of one stop paints its colour.
        {"a gradient of one stop", SVG_OPEN u"<linearGradient id='g'><stop offset='0.3' stop-color='blue'/></linearGradient>"
                                    u"<rect width='10' height='10' fill='url(#g)'/></svg>",
         {{1, 5, kBlue}, {9, 5, kBlue}}},
    };
    // Of the log, the shared runner checks just that there are no error lines. A row may therefore
    // say that a pattern is not drawn and still pass.
    RunColourCases(
        *this, cases, [&](const std::u16string& text) { return Convert(text); }, [&](float x, float y) { return ColourAt(x, y); });
}

namespace
{
// The colour that #ff0 stands for. The sheets use it where red or blue also appears, so the probe
// shows which declaration won.
constexpr Rgba kYellow{255, 255, 0, 255};

// Style elements as editors leave them and as exporters write them, read as
// a viewer reads them: the content up to the element's own end tag (CDATA
// whole), nothing lost after it, and the declarations of the sheet merged
// per property in sheet order, an element's own style attribute last.
TEST_F(SVGConformanceTest, StyleSheetsCascadeAsAViewerReadsThem)
{
    // Several rows follow the sheet's text with a plain shape, which would be lost if reading ran
    // past the end tag. In the two-class sheet a stroke 4 wide at x 20 covers 18..22 and so
    // includes 21.5, while one 2 wide at x 100 ends at 101, short of 101.5. A value that does not
    // read leaves the earlier rule's yellow standing, and 'a b' gives red because .a comes later
    // in the sheet, whatever the order in the attribute.
    const std::vector<ColourCase> cases = {
        {"an empty style", SVG_OPEN u"<style></style><rect width='10' height='10' fill='red'/></svg>", {{5, 5, kRed}}},
        {"a blank style", SVG_OPEN u"<style>\n  </style><rect width='10' height='10' fill='red'/></svg>", {{5, 5, kRed}}},
        {"a comment style", SVG_OPEN u"<style>/* nothing yet */</style><rect width='10' height='10' fill='red'/></svg>", {{5, 5, kRed}}},
        {"an unclosed comment style", SVG_OPEN u"<style>/* x</style><rect width='10' height='10' fill='red'/></svg>", {{5, 5, kRed}}},
        {"a self-closed style", SVG_OPEN u"<style type='text/css'/><rect width='10' height='10' fill='red'/><rect x='20' width='10' height='10' fill='blue'/></svg>",
         {{5, 5, kRed}, {25, 5, kBlue}}},
        {"an empty style in defs", SVG_OPEN u"<defs><style></style></defs><rect width='10' height='10' fill='red'/></svg>", {{5, 5, kRed}}},
        {"CDATA holding a '<'", SVG_OPEN u"<style><![CDATA[ .a{fill:#ff0} /* x<y */ ]]></style><rect class='a' width='10' height='10'/></svg>",
         {{5, 5, kYellow}}},
        {"the exported two-class sheet",
         SVG_OPEN u"<style>.cls-1,.cls-2{fill:none;stroke:#f00;stroke-miterlimit:10;}.cls-1{stroke-width:4px;}.cls-2{stroke-width:2px;}</style>"
                  u"<rect class='cls-1' x='20' y='20' width='40' height='40'/><rect class='cls-2' x='100' y='20' width='40' height='40'/></svg>",
         {{20, 40, kRed}, {21.5f, 40, kRed}, {40, 40, kNone}, {100, 40, kRed}, {101.5f, 40, kNone}, {120, 40, kNone}}},
        {"a later rule's declaration that does not read", SVG_OPEN u"<style>.c{fill:#ff0} .c{fill:bogus}</style><rect class='c' width='10' height='10'/></svg>",
         {{5, 5, kYellow}}},
        {"a later rule adds to an earlier one", SVG_OPEN u"<style>.c{fill:#ff0}</style><style>.c{stroke:#00f;stroke-width:4}</style>"
                                                u"<rect class='c' x='10' y='10' width='20' height='20'/></svg>",
         {{20, 20, kYellow}, {10, 20, kBlue}}},
        {"the style attribute over a class", SVG_OPEN u"<style>.f{fill:#ff0}</style><rect class='f' style='fill:#00f' width='10' height='10'/></svg>",
         {{5, 5, kBlue}}},
        {"classes apply in sheet order", SVG_OPEN u"<style>.b{fill:blue} .a{fill:red}</style><rect class='a b' width='10' height='10'/></svg>",
         {{5, 5, kRed}}},
        {"!important is read past", SVG_OPEN u"<style>.i{fill:#00f !important}</style><rect class='i' width='10' height='10'/></svg>", {{5, 5, kBlue}}},
    };
    RunColourCases(
        *this, cases, [&](const std::u16string& text) { return Convert(text); }, [&](float x, float y) { return ColourAt(x, y); });
}
} // namespace
