/*
 * Holds small behaviours that each change one trait of an object: a collider's radius, a text's
 * alpha, a sorting layer, a position, a tint or an image. Those that fetch their target in Start
 * use it later in Update or a coroutine, so Start has to come first. The mesh part is a chain:
 * BuildEdges turns triangle indices into edges with their faces, BuildManifoldEdges keeps the
 * edges with one face, and OnDrawGizmos draws them. ColorShaker moves only when Drive is called
 * with a level, and IntroImageSwap only when Apply is called.
 */
#include "Libraries/Game/fx/VisualEffects.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Libraries/Game/GameLiterals.h"
#include "Libraries/Game/play/PlayHelpers.h"
#include "Libraries/Game/player/PlayerBody.h"
#include "Libraries/NorvaEngine/Application.h"
#include "Libraries/NorvaEngine/Debug.h"
#include "Libraries/NorvaEngine/GenericMethods.h"
#include "Libraries/NorvaEngine/Graphics.h"
#include "Libraries/NorvaEngine/Mesh.h"
#include "Libraries/NorvaEngine/Physics2D.h"
#include "Libraries/NorvaEngine/Rendering.h"
#include "Libraries/NorvaEngine/SceneManager.h"
#include "Libraries/NorvaEngine/Text.h"
#include "Libraries/VectorGraphics/SVGAsset.h"
#include "Libraries/VectorGraphics/SVGImage.h"
#include "Libraries/VectorGraphics/SVGRenderer.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/String.h"

namespace Game
{
using NorvaEngine::Mathf;
using NorvaEngine::Vector3;
using Play::Exists;
using Play::Required;
using Play::Seconds;
namespace L = GameLiterals;

// ---- collider pulse ---------------------------------------------------------------------

void ColliderPulse::Start()
{
    circle = NorvaEngine::GetComponent<NorvaEngine::CircleCollider2D>(this);
    baseRadius = Required(circle)->get_radius();
    StartCoroutine(Pulse().Get());
}

// Both sizes are worked out from the radius stored at Start, not from the current one, so the
// pulse does not drift: a radius of 0.5 goes between 0.49 and 0.51. The loop has no end of its
// own.
trx::Ref<trx::IEnumerator> ColliderPulse::Pulse()
{
    for (;;)
    {
        Required(circle)->set_radius(baseRadius * 0.98f);
        co_yield Seconds(0.5f);
        Required(circle)->set_radius(baseRadius * 1.02f);
        co_yield Seconds(0.5f);
    }
}

// ---- text mesh alpha --------------------------------------------------------------------

namespace
{
// Reads the colour first so that red, green and blue stay as they are.
void SetTextAlpha(NorvaEngine::TextMesh* text, float alpha)
{
    NorvaEngine::Color colour = Required(text)->get_color();
    colour.a = alpha;
    text->set_color(colour);
}
} // namespace

void TextMeshAlpha::Start()
{
    textMesh = NorvaEngine::GetComponent<NorvaEngine::TextMesh>(this);
}

// The field is written to the text on each update, so an alpha set on the text elsewhere lasts
// only until the next one.
void TextMeshAlpha::Update()
{
    SetTextAlpha(textMesh, alpha);
}

// Reads the text itself, not the alpha field, so it also sees changes made by others.
float TextMeshAlphaProperty::GetAlpha()
{
    return Required(NorvaEngine::GetComponent<NorvaEngine::TextMesh>(this))->get_color().a;
}

// Finds the text on each call, so unlike TextMeshAlpha it needs no Start before it.
void TextMeshAlphaProperty::SetAlpha(float value)
{
    alpha = value;
    SetTextAlpha(NorvaEngine::GetComponent<NorvaEngine::TextMesh>(this), value);
}

// ---- sorting layer ----------------------------------------------------------------------

void SortingLayerSetter::Start()
{
    Required(NorvaEngine::GetComponent<NorvaEngine::Renderer>(this))->set_sortingLayerName(trx::String::FromUtf8(L::kForegroundSortingLayer));
}

// ---- followers --------------------------------------------------------------------------

namespace
{
// The followers call this in their Start, so the craft has to be in the scene by then.
NorvaEngine::Transform* CraftTransform()
{
    return Required(NorvaEngine::FindObjectOfType<PlayerBody>())->get_transform();
}
} // namespace

// Goes straight towards the target by at most maxDistance and never past it. From (0, 0, 0) to (3,
// 4, 0) with a limit of 1, the distance is 5 and k is 0.2, which gives (0.6, 0.8, 0).
Vector3 PlayerChaser::MoveTowards(Vector3 current, Vector3 target, float maxDistance)
{
    const Vector3 gap{target.x - current.x, target.y - current.y, target.z - current.z};
    const float distance = std::sqrt(gap.x * gap.x + gap.y * gap.y + gap.z * gap.z);
    // The test for zero keeps the division below sound even if the limit is negative.
    if (distance <= maxDistance || distance == 0.0f)
        return target;
    const float k = maxDistance / distance;
    return Vector3{current.x + gap.x * k, current.y + gap.y * k, current.z + gap.z * k};
}

void PlayerChaser::Start()
{
    target = CraftTransform();
}

void PlayerChaser::Update()
{
    NorvaEngine::Transform* own = get_transform();
    // Four units a second: a frame of 0.02 s allows a step of 0.08.
    own->set_position(MoveTowards(own->get_position(), Required(target)->get_position(), 4.0f * NorvaEngine::Time::get_deltaTime()));
}

void PlayerLerpFollower::Start()
{
    target = CraftTransform();
    // The object's own depth is kept for good, as Update would otherwise draw it to the craft's z.
    fixedZ = get_transform()->get_position().z;
}

void PlayerLerpFollower::Update()
{
    NorvaEngine::Transform* own = get_transform();
    // Covers a share of the remaining gap, not a fixed distance, so it slows as it nears: a frame
    // of 0.02 s closes 1.6 percent of the gap.
    const Vector3 p = Vector3::Lerp(own->get_position(), Required(target)->get_position(), NorvaEngine::Time::get_deltaTime() * 0.8f);
    own->set_position(Vector3{p.x, p.y, fixedZ});
}

void SinkingObject::Update()
{
    NorvaEngine::Transform* own = get_transform();
    const Vector3 p = own->get_position();
    // A fixed step per update, not scaled by time: 60 updates lower the object by 0.6.
    own->set_position(Vector3{p.x, p.y - 0.01f, p.z});
}

// ---- mesh edges -------------------------------------------------------------------------

void MeshEdge::Construct()
{
    vertexIndex = trx::Array<int32_t>::New(2);
    faceIndex = trx::Array<int32_t>::New(2);
}

namespace
{
// Construct makes the two arrays, so it must run before they are filled. Naming the same face
// twice marks an edge that has no second face yet; the pairing and the filter below both test for
// this.
MeshEdge* NewEdge(int32_t from, int32_t to, int32_t face)
{
    auto* edge = trx::New<MeshEdge>();
    edge->Construct();
    (*edge->vertexIndex)[0] = from;
    (*edge->vertexIndex)[1] = to;
    (*edge->faceIndex)[0] = face;
    (*edge->faceIndex)[1] = face;
    return edge;
}
} // namespace

// Gives null for bad indices, after logging, and an empty array for a mesh without triangles.
// Pairing relies on neighbouring triangles running along their shared side in opposite directions.
trx::Array<MeshEdge*>* MeshEdgeGizmo::BuildEdges(int32_t vertexCount, trx::Array<int32_t>* triangles)
{
    if (triangles == nullptr)
        trx::RaiseNullReferenceException();
    const int32_t t = triangles->Length();
    if (vertexCount < 0 || t % 3 != 0)
    {
        NorvaEngine::Debug::LogError(trx::String::FromUtf8("Mesh edges: " + std::to_string(t) + " triangle indices are no whole number of triangles"));
        return nullptr;
    }
    // Checked up front because the indices are used below to address the lists without further
    // tests.
    for (int32_t i = 0; i < t; ++i)
        if ((*triangles)[i] < 0 || (*triangles)[i] >= vertexCount)
        {
            NorvaEngine::Debug::LogError(trx::String::FromUtf8("Mesh edges: triangle index " + std::to_string((*triangles)[i]) +
                                                               " lies outside the mesh's " + std::to_string(vertexCount) + " vertices"));
            return nullptr;
        }
    // Each vertex heads a list of the edges leaving it towards a higher
    // index; the second pass finds an edge's other side in its lower
    // vertex's list, so the whole walk stays linear in the edges.
    std::vector<int32_t> link(size_t(vertexCount) + size_t(t), -1);
    // The newest edge of each vertex, so that the next is appended without a walk. In link the
    // first vertexCount entries are the heads, and the entry at vertexCount + e names the edge
    // after e; t of these are enough, as each triangle side adds at most one edge.
    std::vector<int32_t> last(size_t(vertexCount), -1);
    std::vector<MeshEdge*> edges;
    edges.reserve(size_t(t));
    const int32_t triangleCount = t / 3;
    for (int32_t a = 0; a < triangleCount; ++a)
    {
        // Starting from the third corner brings in the closing side: corners 0, 1, 2 give the
        // sides 2-0, 0-1 and 1-2.
        int32_t i1 = (*triangles)[a * 3 + 2];
        for (int32_t b = 0; b < 3; ++b)
        {
            const int32_t i2 = (*triangles)[a * 3 + b];
            // This pass takes only sides running to a higher index. A side with equal ends fits
            // neither pass and yields no edge.
            if (i1 < i2)
            {
                const int32_t e = int32_t(edges.size());
                edges.push_back(NewEdge(i1, i2, a));
                if (last[size_t(i1)] < 0)
                    link[size_t(i1)] = e;
                else
                    link[size_t(vertexCount) + size_t(last[size_t(i1)])] = e;
                last[size_t(i1)] = e;
            }
            i1 = i2;
        }
    }
    // Needs the first pass complete, since a partner may belong to a later triangle. With 4
    // vertices and triangles (0, 1, 2) and (2, 1, 3), that pass made 0-1, 1-2 and 1-3. Here 2-1
    // completes 1-2 with faces 0 and 1, while 2-0 and 3-2 become edges of their own: five edges,
    // four of them with one face.
    for (int32_t a = 0; a < triangleCount; ++a)
    {
        int32_t i1 = (*triangles)[a * 3 + 2];
        for (int32_t b = 0; b < 3; ++b)
        {
            const int32_t i2 = (*triangles)[a * 3 + b];
            if (i1 > i2)
            {
                bool found = false;
                for (int32_t e = link[size_t(i2)]; e >= 0; e = link[size_t(vertexCount) + size_t(e)])
                {
                    MeshEdge* edge = edges[size_t(e)];
                    // Equal faces mean the edge is still unpaired, so a further triangle on the
                    // same side cannot replace the face already entered.
                    if ((*edge->vertexIndex)[1] == i1 && (*edge->faceIndex)[0] == (*edge->faceIndex)[1])
                    {
                        (*edge->faceIndex)[1] = a;
                        found = true;
                        break;
                    }
                }
                // An edge added here is not linked into any list, so nothing is paired with it
                // later.
                if (!found)
                    edges.push_back(NewEdge(i1, i2, a));
            }
            i1 = i2;
        }
    }
    trx::Array<MeshEdge*>* result = trx::Array<MeshEdge*>::New(int32_t(edges.size()));
    for (size_t i = 0; i < edges.size(); ++i)
        (*result)[int32_t(i)] = edges[i];
    return result;
}

// Keeps the edges whose two face entries are equal, which is the open rim of the mesh. A closed
// mesh with evenly wound triangles gives an empty array; null means that BuildEdges refused the
// indices.
trx::Array<MeshEdge*>* MeshEdgeGizmo::BuildManifoldEdges(NorvaEngine::Mesh* mesh)
{
    trx::Array<MeshEdge*>* all = BuildEdges(Required(mesh)->get_vertexCount(), mesh->get_triangles());
    if (all == nullptr)
        return nullptr;
    std::vector<MeshEdge*> open;
    for (int32_t i = 0; i < all->Length(); ++i)
        if ((*(*all)[i]->faceIndex)[0] == (*(*all)[i]->faceIndex)[1])
            open.push_back((*all)[i]);
    trx::Array<MeshEdge*>* result = trx::Array<MeshEdge*>::New(int32_t(open.size()));
    for (size_t i = 0; i < open.size(); ++i)
        (*result)[int32_t(i)] = open[i];
    return result;
}

void MeshEdgeGizmo::OnDrawGizmos()
{
    NorvaEngine::MeshFilter* filter = NorvaEngine::GetComponent<NorvaEngine::MeshFilter>(this);
    if (!Exists(filter))
        return;
    NorvaEngine::Mesh* mesh = filter->get_sharedMesh();
    if (!Exists(mesh))
        return;
    trx::Array<MeshEdge*>* edges = BuildManifoldEdges(mesh);
    if (edges == nullptr)
        return;
    trx::Array<Vector3>* vertices = mesh->get_vertices();
    // The matrix is put back after the drawing, so later gizmos are not drawn in this object's
    // space. The mesh's vertices are local, hence the object's matrix in between.
    const NorvaEngine::Matrix4x4 previous = NorvaEngine::Gizmos::get_matrix();
    NorvaEngine::Gizmos::set_matrix(get_transform()->get_localToWorldMatrix());
    for (int32_t i = 0; i < edges->Length(); ++i)
    {
        MeshEdge* edge = (*edges)[i];
        NorvaEngine::Gizmos::DrawLine((*vertices)[(*edge->vertexIndex)[0]], (*vertices)[(*edge->vertexIndex)[1]]);
    }
    NorvaEngine::Gizmos::set_matrix(previous);
}

// ---- vector art -------------------------------------------------------------------------

void ColorShaker::Start()
{
    targetColor = Required(graphic)->color;
}

// Moves the tint part of the way towards a target on each call, so it has to be called repeatedly
// to arrive. A level of 0 makes the colour target black.
void ColorShaker::Drive(float level)
{
    VectorGraphics::SVGRenderer* renderer = Required(graphic);
    const float s = gainA * level * gainB;
    const auto now = [] { return NorvaEngine::Time::get_realtimeSinceStartup(); };
    const NorvaEngine::Color current = renderer->color;
    // noiseSwitch is a number used as a switch: 0.5 and above counts as on, and useNoise must be
    // set as well.
    if (useNoise && noiseSwitch >= 0.5f)
    {
        // Each channel samples the noise along its own path, so the channels do not rise and fall
        // together.
        targetColor.r = s * (Mathf::PerlinNoise(1.5f * now(), 3.0f * now()) * amplitudeR);
        targetColor.g = s * (Mathf::PerlinNoise(2.0f * now(), 0.5f * now()) * amplitudeG);
        targetColor.b = s * (Mathf::PerlinNoise(0.2f * now(), 0.15f * now()) * amplitudeB);
        // Without affectAlpha the target is the present alpha, so the blend leaves it unchanged.
        targetColor.a = affectAlpha ? s * (Mathf::PerlinNoise(2.3f * now(), 3.5f * now()) * amplitudeA) : current.a;
    }
    else
    {
        targetColor = NorvaEngine::Color{s * amplitudeR, s * amplitudeG, s * amplitudeB, affectAlpha ? s * amplitudeA : current.a};
    }
    // The renderer picks the new tint up on its next update.
    renderer->color = NorvaEngine::Color::Lerp(current, targetColor, NorvaEngine::Time::get_deltaTime() * speedA * speedB);
}

// The image component must be on the same object as the component passed in.
void IntroImageSwap::Apply(NorvaEngine::Component* on)
{
    VectorGraphics::SVGImage* image = Required(NorvaEngine::GetComponent<VectorGraphics::SVGImage>(Required(on)));
    NorvaEngine::Object* loaded = NorvaEngine::Resources::Load(trx::String::FromUtf8(L::kIntroImageResource));
    // A missing image would clear the one shown: say so and keep it.
    if (!Exists(loaded))
        trx::Raise(trx::CreateEngineException((std::string("There is no vector image ") + L::kIntroImageResource + " in the resources").c_str()));
    image->set_vectorGraphics(NorvaEngine::CastTo<VectorGraphics::SVGAsset>(loaded));
}
} // namespace Game

TRX_DEFINE_CLASS(Game::ColliderPulse)
TRX_DEFINE_CLASS(Game::TextMeshAlpha)
TRX_DEFINE_CLASS(Game::TextMeshAlphaProperty)
TRX_DEFINE_CLASS(Game::SortingLayerSetter)
TRX_DEFINE_CLASS(Game::PlayerChaser)
TRX_DEFINE_CLASS(Game::PlayerLerpFollower)
TRX_DEFINE_CLASS(Game::SinkingObject)
TRX_DEFINE_CLASS(Game::MeshEdge)
TRX_DEFINE_CLASS(Game::MeshEdgeGizmo)
TRX_DEFINE_CLASS(Game::ColorShaker)
TRX_DEFINE_CLASS(Game::IntroImageSwap)
