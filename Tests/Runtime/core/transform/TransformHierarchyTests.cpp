/*
 * Builds trees of transforms and checks that parent and child links, the packed hierarchy behind
 * them, messages and scene roots still agree after changes. Most trees come from the fixture's
 * scene through the normal calls; others are bare transforms linked by hand, which allows damage
 * that SetParent would refuse, and those a test has to unlink and destroy itself.
 * ExpectHierarchyMatchesLinks, called here on the root of a tree, compares the packed nodes with
 * the links. The later tests check many random moves against a plain model, repair looping links
 * and destroy a very deep chain.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "Runtime/core/math/Quaternion.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Runtime/serialize/json/JsonReadTransfer.h"
#include "Tests/Runtime/core/transform/TransformTestScene.h"
#include "Tests/common/LogCapture.h"

namespace
{
class TransformHierarchyTest : public testing::Test
{
protected:
    // The log is static and outlives a test, so entries from an earlier one would otherwise show
    // up here.
    void SetUp() override { TransformMessageRecorder::s_Log.clear(); }

    TransformTestScene scene;
};

TEST_F(TransformHierarchyTest, ParentingToCurrentParentIsAcceptedSilently)
{
    GameObject* parent = scene.Add("Parent");
    GameObject* child = scene.Add("Child", parent);
    TransformTestScene::Record(*child);
    // Both ends are recorded, since a real move is reported to the child and to the parents
    // involved.
    TransformTestScene::Record(*parent);
    TransformMessageRecorder::s_Log.clear();

    EXPECT_TRUE(child->GetTransform()->SetParent(parent->GetTransform()));
    EXPECT_TRUE(TransformMessageRecorder::s_Log.empty());
}

TEST_F(TransformHierarchyTest, ParentingBelowOwnDescendantIsRefusedAndChangesNothing)
{
    Transform* a = scene.AddTransform("A");
    Transform* b = scene.AddTransform("B", a);
    Transform* c = scene.AddTransform("C", b);
    TransformTestScene::Record(*a->GetGameObjectPtr());
    TransformMessageRecorder::s_Log.clear();

    // Either call would close a loop: C lies two levels below A, and A itself is the shortest
    // case. A refusal must come before any message or link change.
    EXPECT_FALSE(a->SetParent(c));
    EXPECT_FALSE(a->SetParent(a));
    EXPECT_EQ(a->GetParent(), nullptr);
    EXPECT_TRUE(TransformMessageRecorder::s_Log.empty());
    ExpectHierarchyMatchesLinks(*a);
}

TEST_F(TransformHierarchyTest, ReparentingSendsMessagesInOrder)
{
    GameObject* oldParent = scene.Add("Old");
    GameObject* newParent = scene.Add("New");
    GameObject* child = scene.Add("Child", oldParent);
    GameObject* grandchild = scene.Add("Grandchild", child);
    for (GameObject* g : {oldParent, newParent, child, grandchild})
        TransformTestScene::Record(*g);
    TransformMessageRecorder::s_Log.clear();

    ASSERT_TRUE(child->GetTransform()->SetParent(newParent->GetTransform()));
    // Each phase runs through the moved subtree from the top before the next begins, and the old
    // parent hears of its children before the new one. 4b is 40 for the parent change with 8, 2
    // and 1 for scale, rotation and position; the grandchild's 5b adds the inherited 10.
    const std::vector<std::string> expected = {
        "BeforeParent:Child", "BeforeParent:Grandchild", "Changed:Child:4b", "Changed:Grandchild:5b",
        "Parent:Child",       "Parent:Grandchild",       "Children:Old",     "Children:New",
    };
    EXPECT_EQ(TransformMessageRecorder::s_Log, expected);
}

TEST_F(TransformHierarchyTest, DetachingGivesHierarchyOfSubtreeSize)
{
    Transform* root = scene.AddTransform("Root");
    Transform* a = scene.AddTransform("A", root);
    scene.AddTransform("A1", a);
    scene.AddTransform("A2", a);
    scene.AddTransform("B", root);

    ASSERT_TRUE(a->SetParent(nullptr));
    // The detached transform becomes node 0 of a hierarchy of its own, sized for A, A1 and A2 with
    // no spare room.
    EXPECT_EQ(a->GetNodeIndexInternal(), 0u);
    EXPECT_EQ(a->GetHierarchyInternal()->capacity, 3u);
    EXPECT_NE(a->GetHierarchyInternal(), root->GetHierarchyInternal());
    ExpectHierarchyMatchesLinks(*a);
    ExpectHierarchyMatchesLinks(*root);
}

TEST_F(TransformHierarchyTest, AttachingGrowsToTwiceTheNeededSize)
{
    Transform* root = scene.AddTransform("Root");
    for (const char* name : {"A", "B", "C", "D"})
        scene.AddTransform(name, root);
    // Trims the hierarchy to exactly its five nodes, so the attach below cannot fit and has to
    // grow.
    ASSERT_TRUE(root->ResizeHierarchyCapacity(5));
    Transform* other = scene.AddTransform("Other");
    scene.AddTransform("O1", other);
    scene.AddTransform("O2", other);
    ASSERT_EQ(other->GetHierarchyInternal()->deepChildCount[0], 3u);

    ASSERT_TRUE(other->SetParent(root));
    // Five nodes and three more need 8, and twice that is 16.
    EXPECT_EQ(root->GetHierarchyInternal()->capacity, 16u);
    EXPECT_EQ(other->GetHierarchyInternal(), root->GetHierarchyInternal());
    ExpectHierarchyMatchesLinks(*root);
}

TEST_F(TransformHierarchyTest, SiblingIndexCases)
{
    GameObject* father = scene.Add("Father");
    TransformTestScene::Record(*father);
    Transform* children[3];
    for (int i = 0; i < 3; ++i)
        children[i] = scene.AddTransform(("C" + std::to_string(i)).c_str(), father->GetTransform());
    // Gives C0 a node below it, so a reorder has to carry a subtree and not just one node.
    scene.AddTransform("Grand", children[0]);
    Transform& f = *father->GetTransform();
    auto order = [&] {
        std::string s;
        for (size_t i = 0; i < f.GetChildrenCount(); ++i)
            s += f.GetChild(i).GetGameObject().GetName();
        return s;
    };
    TransformMessageRecorder::s_Log.clear();

    // Both children already stand where they are sent, so neither call may notify the father.
    children[0]->SetAsFirstSibling();
    children[1]->SetSiblingIndex(1, true);
    EXPECT_TRUE(TransformMessageRecorder::s_Log.empty());

    // C2 is already last and the order stays the same, but this call does send the message, unlike
    // the two above.
    children[2]->SetAsLastSibling();
    EXPECT_EQ(order(), "C0C1C2");
    EXPECT_EQ(TransformMessageRecorder::s_Log, (std::vector<std::string>{"Children:Father"}));

    // A negative index is clamped to 0, where C0 already is.
    children[0]->SetSiblingIndex(-5, true);  // scripts can pass anything
    EXPECT_EQ(order(), "C0C1C2");
    children[0]->SetAsLastSibling();
    EXPECT_EQ(order(), "C1C2C0");
    // From C1, C2, C0, taking C2 to the front leaves the other two in their order.
    children[2]->SetSiblingIndex(0, false);
    EXPECT_EQ(order(), "C2C1C0");
    ExpectHierarchyMatchesLinks(f);
}

// A tree linked through the object links alone has no hierarchy yet; a new
// order still reaches the father once.
TEST_F(TransformHierarchyTest, ReorderingBeforeTheHierarchyIsBuiltStillNotifies)
{
    GameObject* father = scene.Add("Father");
    TransformTestScene::Record(*father);
    Transform& f = *father->GetTransform();
    Transform* children[2];
    for (int i = 0; i < 2; ++i)
    {
        children[i] = static_cast<Transform*>(Object::Produce(TypeOf<Transform>(), 0, kMemBaseObject, kCreateOnMainThread));
        // Both directions are linked by hand: the child names its father, and the father lists the
        // child. Neither step touches a hierarchy.
        children[i]->SetParentInternal(&f);
        f.GetChildrenInternal().push_back(children[i]);
    }
    TransformMessageRecorder::s_Log.clear();

    children[1]->SetAsFirstSibling();
    EXPECT_EQ(&f.GetChild(0), children[1]);
    EXPECT_EQ(TransformMessageRecorder::s_Log, (std::vector<std::string>{"Children:Father"}));

    for (Transform* child : children)
    {
        // Both directions are cut before the destroy, so the father keeps no pointer to a dead
        // child.
        f.GetChildrenInternal().erase(f.GetChildrenInternal().begin() + f.FindChildIndex(child));
        child->SetParentInternal(nullptr);
        DestroyObject(child);
    }
}

TEST_F(TransformHierarchyTest, DestroyingPartOfTreeKeepsHierarchyConsistent)
{
    Transform* root = scene.AddTransform("Root");
    Transform* a = scene.AddTransform("A", root);
    scene.AddTransform("A1", a);
    Transform* b = scene.AddTransform("B", root);
    b->SetLocalPosition(Vector3f(1.0f, 2.0f, 3.0f));

    // Destroying the game object of A takes A1 along with it.
    DestroyObjectChecked(a->GetGameObjectPtr());
    ExpectHierarchyMatchesLinks(*root);
    // The count includes the node itself: Root and B make 2.
    EXPECT_EQ(root->GetHierarchyInternal()->deepChildCount[0], 2u);
    // The nodes of A and A1 are gone from the hierarchy, and the pose of B has to survive their
    // removal.
    EXPECT_EQ(b->GetPosition(), Vector3f(1.0f, 2.0f, 3.0f));

    // A lone transform destroyed at the root leaves usable children behind.
    Transform* child = scene.AddTransform("Orphan", b);
    child->SetLocalPosition(Vector3f(4.0f, 0.0f, 0.0f));
    // A transform may only go on its own once it has left its game object.
    root->GetGameObject().RemoveComponentAt(static_cast<size_t>(root->GetGameObject().GetComponentIndex(root)));
    DestroyObjectChecked(root);
    EXPECT_EQ(b->GetParent(), nullptr);
    // The orphan's local (4, 0, 0) is added to B's (1, 2, 3), so B's pose still counts after the
    // root is gone.
    EXPECT_EQ(child->GetPosition(), Vector3f(5.0f, 2.0f, 3.0f));
    ExpectHierarchyMatchesLinks(*b);
}

TEST_F(TransformHierarchyTest, CheckConsistencyRepairsStagingAndChildren)
{
    // Stored values reach the staging fields only through reading: a rotation
    // of (0, 0, 0, 0) cannot be set through the pose setters.
    Transform* staged = static_cast<Transform*>(Object::Produce(TypeOf<Transform>(), 0, kMemBaseObject, kCreateOnMainThread));
    JsonReadTransfer reader("{\"m_LocalRotation\": {\"x\": 0, \"y\": 0, \"z\": 0, \"w\": 0},"
                            " \"m_LocalPosition\": {\"x\": 1, \"y\": 2, \"z\": 3}}",
                            0, kMemTempAlloc, false);
    staged->TransferJsonRead(reader);
    // A NaN does get through the setter, so the repair has to find it later.
    staged->SetLocalScale(Vector3f(std::nanf(""), 1.0f, 1.0f));
    Transform* stranger = static_cast<Transform*>(Object::Produce(TypeOf<Transform>(), 0, kMemBaseObject, kCreateOnMainThread));
    // Two bad entries of different kinds: one that is null, and one whose own parent link does not
    // name this transform.
    staged->GetChildrenInternal().push_back(nullptr);
    staged->GetChildrenInternal().push_back(stranger);
    {
        LogCapture log;
        staged->CheckConsistency();
        EXPECT_TRUE(log.Contains("CheckConsistency: Transform child can't be loaded"));
        EXPECT_TRUE(log.Contains("CheckConsistency: Transform child has another parent"));
    }
    EXPECT_EQ(staged->GetChildrenCount(), 0u);
    // Only broken values are replaced: the zero rotation becomes the identity and the NaN
    // component becomes 0, while the position and the other two scale components stay.
    EXPECT_EQ(staged->GetLocalRotation(), Quaternionf(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(staged->GetLocalPosition(), Vector3f(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(staged->GetLocalScale(), Vector3f(0.0f, 1.0f, 1.0f));
    DestroyObjectChecked(staged);
    DestroyObjectChecked(stranger);
}

// A transform that is its own father and lists itself, and a child listed
// many times: each link is cut or kept once, each repair reported once.
TEST_F(TransformHierarchyTest, CheckConsistencyCutsSelfLinksAndRepeatedChildren)
{
    Transform* self = static_cast<Transform*>(Object::Produce(TypeOf<Transform>(), 0, kMemBaseObject, kCreateOnMainThread));
    Transform* child = static_cast<Transform*>(Object::Produce(TypeOf<Transform>(), 0, kMemBaseObject, kCreateOnMainThread));
    self->SetParentInternal(self);
    self->GetChildrenInternal().resize_filled(1000, self);
    child->SetParentInternal(self);
    // Growing keeps the first 1000 entries, so the list now holds self 1000 times and then child
    // 2000 times.
    self->GetChildrenInternal().resize_filled(3000, child);
    {
        LogCapture log;
        self->CheckConsistency();
        EXPECT_EQ(log.Count("CheckConsistency: Transform is its own parent; it becomes a root"), 1u);
        // Self is no longer its own parent once that link is cut, so its 1000 entries count as a
        // child with another parent and give one report together.
        EXPECT_EQ(log.Count("CheckConsistency: Transform child has another parent"), 1u);
        EXPECT_EQ(log.Count("CheckConsistency: Transform child is linked multiple times to parent; removed extraneous links from parent"), 1u);
    }
    EXPECT_EQ(self->GetParent(), nullptr);
    ASSERT_EQ(self->GetChildrenCount(), 1u);
    EXPECT_EQ(&self->GetChild(0), child);
    // Both ends are unlinked first, so neither destroy below meets a link to the other transform.
    child->SetParentInternal(nullptr);
    self->GetChildrenInternal().clear();
    DestroyObjectChecked(self);
    DestroyObjectChecked(child);
}

// The scene lookup is a plain function pointer and cannot capture, so the test passes its current
// scene through this variable.
NorvaScene* s_ActiveScene = nullptr;
NorvaScene* ActiveScene()
{
    return s_ActiveScene;
}

TEST_F(TransformHierarchyTest, RootsJoinAndLeaveTheirScene)
{
    NorvaScene sceneA;
    s_ActiveScene = &sceneA;
    SetTransformSceneLookups(&ActiveScene, nullptr);
    Transform* root = scene.AddTransform("Root");
    Transform* child = scene.AddTransform("Child");
    // Transforms without a parent join the scene that the lookup returns at the time they are
    // created.
    EXPECT_EQ(sceneA.GetRootCount(), 2u);

    ASSERT_TRUE(child->SetParent(root));
    // A transform with a parent is no longer a root, so it leaves the scene's root list but still
    // reports the scene of its tree.
    EXPECT_EQ(sceneA.GetRootCount(), 1u);
    EXPECT_EQ(sceneA.GetFirstRootTransform(), root);
    EXPECT_EQ(child->GetScene(), &sceneA);

    NorvaScene sceneB;
    root->SetSceneInternal(&sceneB);
    // With no active scene left, the detached child can get a scene only from the tree it leaves.
    s_ActiveScene = nullptr;
    ASSERT_TRUE(child->SetParent(nullptr));  // follows the old tree's scene
    EXPECT_EQ(sceneB.GetRootCount(), 2u);
    EXPECT_EQ(sceneA.GetRootCount(), 0u);
    // The lookup is global, so it is reset here to keep later tests from using it.
    SetTransformSceneLookups(nullptr, nullptr);
    DestroyObjectChecked(child->GetGameObjectPtr());
    // Destroying a root takes it off the list of its scene, which leaves only the other one.
    EXPECT_EQ(sceneB.GetRootCount(), 1u);
}

TEST_F(TransformHierarchyTest, TransformPathNamesFromRoot)
{
    Transform* a = scene.AddTransform("A");
    Transform* b = scene.AddTransform("B", a);
    Transform* c = scene.AddTransform("C", b);
    EXPECT_EQ(CalculateTransformPath(*c, nullptr), "A/B/C");
    // The transform given as the start is left out of the path, which is why the same transform on
    // both sides gives an empty one.
    EXPECT_EQ(CalculateTransformPath(*c, a), "B/C");
    EXPECT_EQ(CalculateTransformPath(*a, a), "");
    // The path goes down to B, back up to A and down again, so it ends at the same C as "B/C"
    // would.
    EXPECT_EQ(a->FindRelativeTransformWithPath("B/../B/C", false), c);
}

TEST_F(TransformHierarchyTest, CopiedSubtreeGetsLinksOfItsSource)
{
    Transform* a = scene.AddTransform("A");
    Transform* b = scene.AddTransform("B", a);
    Transform* c = scene.AddTransform("C", a);
    b->SetLocalPosition(Vector3f(1, 2, 3));
    TransformHierarchy& source = *a->GetHierarchyInternal();

    TransformHierarchy* copy = TransformHierarchy::Create(3);
    TransformHierarchy::TakeFirstNodes(*copy, 3);
    // The copied nodes still name the source transforms. The loop below keeps those in sources and
    // puts a new object in each place before the links are rebuilt.
    TransformHierarchy::CopySubtreeTo(source, 0, *copy, 1u, true);
    EXPECT_EQ(copy->parentIndices[2], 0);
    Transform* sources[3];
    std::vector<Transform*> clones;
    for (int n = 0; n < 3; ++n)
    {
        sources[n] = copy->transforms[n];
        clones.push_back(static_cast<Transform*>(Object::Produce(TypeOf<Transform>(), 0, kMemBaseObject, kCreateOnMainThread)));
        copy->transforms[n] = clones.back();
    }
    struct Map
    {
        // The whole tree is copied from node 0, so a source transform's node index is also the
        // index of its copy.
        static int32_t Find(const Transform& t, void*) { return int32_t(t.GetNodeIndexInternal()); }
    };
    TransformHierarchy::RebuildTransformLinks(*copy, sources, &Map::Find, nullptr, 0);

    ASSERT_EQ(clones[0]->GetChildrenCount(), 2u);
    // The order of the source's children has to carry over, B before C.
    EXPECT_EQ(&clones[0]->GetChild(0), clones[int(b->GetNodeIndexInternal())]);
    EXPECT_EQ(&clones[0]->GetChild(1), clones[int(c->GetNodeIndexInternal())]);
    EXPECT_EQ(clones[1]->GetParent(), clones[0]);
    EXPECT_EQ(clones[int(b->GetNodeIndexInternal())]->GetLocalPosition(), Vector3f(1, 2, 3));
    // The mask of 1 given to CopySubtreeTo ends up as the interested systems of the copied node.
    EXPECT_EQ(copy->systemInterested[1], 1u);
    ExpectHierarchyMatchesLinks(*clones[0]);
    // Goes from the last node to the first, so the root of the copy is destroyed after its
    // children.
    for (auto it = clones.rbegin(); it != clones.rend(); ++it)
        DestroyObjectChecked(*it);
}

// A plain reference tree: parents and ordered children by index.
struct ReferenceTree
{
    std::vector<int> parent;
    std::vector<std::vector<int>> children;

    // Counts a node as below itself, so a move of a node onto itself is predicted as refused too.
    // The walk ends at -1, the parent of a root.
    bool IsBelow(int node, int ancestor) const
    {
        for (int n = node; n != -1; n = parent[n])
        {
            if (n == ancestor)
                return true;
        }
        return false;
    }
    // Erasing keeps the order of the remaining siblings. A root has no list to leave, so nothing
    // happens for it.
    void Detach(int node)
    {
        if (parent[node] == -1)
            return;
        std::vector<int>& siblings = children[parent[node]];
        siblings.erase(std::find(siblings.begin(), siblings.end(), node));
        parent[node] = -1;
    }
};

TEST_F(TransformHierarchyTest, RandomReparentingMatchesReferenceTree)
{
    constexpr int kCount = 24;
    // A fixed seed repeats the same moves in each run with the same standard library, so a failing
    // step number can be reached again.
    std::mt19937 random(1234);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<Transform*> nodes;
    ReferenceTree reference;
    for (int i = 0; i < kCount; ++i)
    {
        nodes.push_back(scene.AddTransform(("N" + std::to_string(i)).c_str()));
        nodes.back()->SetLocalPosition(Vector3f(unit(random), unit(random), unit(random)) * 10.0f);
        nodes.back()->SetLocalRotation(Quaternionf(unit(random), unit(random), unit(random), unit(random)));
        reference.parent.push_back(-1);
        reference.children.emplace_back();
    }

    for (int step = 0; step < 400; ++step)
    {
        const int i = int(random() % kCount);
        if (random() % 4 == 0)
        {
            // Gives -2 to 4, so both negative indices and ones past the end of short lists occur.
            const int index = int(random() % 7) - 2;
            nodes[i]->SetSiblingIndex(index, true);
            if (reference.parent[i] != -1)
            {
                std::vector<int>& siblings = reference.children[reference.parent[i]];
                siblings.erase(std::find(siblings.begin(), siblings.end(), i));
                // The node is already out of the list when the index is clamped: with three
                // siblings two remain, so an index of 4 becomes 2 and the node goes last.
                const size_t target = index < 0 ? 0 : std::min(size_t(index), siblings.size());
                siblings.insert(siblings.begin() + target, i);
            }
        }
        else
        {
            // Gives -3 to 23. The three negative values mean no parent, so about one move in nine
            // is a detach.
            const int j = int(random() % (kCount + 3)) - 3;  // some detach
            Transform* newParent = j < 0 ? nullptr : nodes[j];
            const bool keepWorld = random() % 2 == 0;
            // Both positions are read before the move, since afterwards only one of them is meant
            // to be unchanged.
            const Vector3f worldBefore = nodes[i]->GetPosition();
            const Vector3f localBefore = nodes[i]->GetLocalPosition();
            const bool refused = j >= 0 && reference.IsBelow(j, i);
            EXPECT_EQ(nodes[i]->SetParent(newParent, keepWorld ? Transform::kWorldPositionStays : Transform::kLocalPositionStays), !refused);
            // Setting the parent a node already has succeeds but moves nothing, so the model must
            // not detach and append it, which would make it the last sibling.
            if (!refused && (j < 0 ? -1 : j) != reference.parent[i])
            {
                reference.Detach(i);
                reference.parent[i] = j < 0 ? -1 : j;
                if (j >= 0)
                    reference.children[j].push_back(i);
                const Vector3f expected = keepWorld ? worldBefore : localBefore;
                const Vector3f actual = keepWorld ? nodes[i]->GetPosition() : nodes[i]->GetLocalPosition();
                // The comparison is with the position just before this move, so rounding from
                // earlier moves does not add up against the tolerance.
                EXPECT_NEAR(actual.x, expected.x, 1e-3f);
                EXPECT_NEAR(actual.y, expected.y, 1e-3f);
                EXPECT_NEAR(actual.z, expected.z, 1e-3f);
            }
        }

        // All nodes are compared and not only the moved one, since a move can also damage links or
        // sibling order elsewhere.
        for (int n = 0; n < kCount; ++n)
        {
            ASSERT_EQ(nodes[n]->GetParent(), reference.parent[n] < 0 ? nullptr : nodes[reference.parent[n]]) << "step " << step;
            ASSERT_EQ(nodes[n]->GetChildrenCount(), reference.children[n].size());
            for (size_t c = 0; c < reference.children[n].size(); ++c)
                ASSERT_EQ(&nodes[n]->GetChild(c), nodes[reference.children[n][c]]);
        }
        for (int n = 0; n < kCount; ++n)
        {
            if (reference.parent[n] == -1)
                ExpectHierarchyMatchesLinks(*nodes[n]);
        }
        // An EXPECT failure does not stop the test by itself. Stopping here names the first bad
        // step and keeps one broken link from being reported through all the steps that follow.
        if (HasFailure())
            FAIL() << "after step " << step;
    }
}

// Assets are awakened one object at a time, without the scene's repair of
// all its links first: each transform read from a file cuts the links that
// would make a walk of its tree enter a node again.
TEST_F(TransformHierarchyTest, ATransformReadFromAFileCutsLinksThatLoop)
{
    enum class Damage
    {
        kSelf,
        kRepeated,
        kLoop,
    };
    struct Case
    {
        Damage damage;
        const char* name;
        // May be just a part of the logged text, as in the case of the repeated child.
        const char* expected;
    };
    const Case cases[] = {
        {Damage::kSelf, "own parent and child", "CheckConsistency: Transform is its own parent; it becomes a root"},
        {Damage::kRepeated, "a child listed 300 times", "removed extraneous links from parent"},
        {Damage::kLoop, "a loop of three", "Transform parents form a loop; the link to the parent is cut and the transform becomes a root."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<Transform*> t;
        for (int i = 0; i < 3; ++i)
            t.push_back(static_cast<Transform*>(Object::Produce(TypeOf<Transform>(), 0, kMemBaseObject, kCreateOnMainThread)));
        switch (c.damage)
        {
            case Damage::kSelf:
                t[0]->SetParentInternal(t[0]);
                // The list is long so that a repair which reported or walked each entry separately
                // would show.
                t[0]->GetChildrenInternal().resize_filled(20000, t[0]);
                break;
            case Damage::kRepeated:
                t[1]->SetParentInternal(t[0]);
                t[0]->GetChildrenInternal().resize_filled(300, t[1]);
                break;
            case Damage::kLoop:
                // Each transform has the next one as its parent, 0 under 1, 1 under 2 and 2 under
                // 0, so no root exists until one link is cut.
                for (int i = 0; i < 3; ++i)
                {
                    t[size_t(i)]->SetParentInternal(t[size_t((i + 1) % 3)]);
                    t[size_t((i + 1) % 3)]->GetChildrenInternal().push_back(t[size_t(i)]);
                }
                break;
        }
        LogCapture log;
        for (Transform* transform : t)
            transform->AwakeAfterLoad(3);
        // One report for the whole case: after the first repair, the transforms awakened later
        // must find nothing left to cut.
        EXPECT_EQ(log.Count(c.expected), 1u);
        for (Transform* transform : t)
        {
            Transform* top = transform;
            // Three transforms allow at most two steps up. The limit makes a loop that was left in
            // place fail the check below instead of hanging the test.
            for (int steps = 0; top->GetParent() != nullptr && steps < 4; ++steps)
                top = top->GetParent();
            ASSERT_EQ(top->GetParent(), nullptr);
            ExpectHierarchyMatchesLinks(*top);
        }
        // All links are cleared in a pass of their own, so no transform is destroyed while another
        // still lists it.
        for (Transform* transform : t)
        {
            transform->SetParentInternal(nullptr);
            transform->GetChildrenInternal().clear();
        }
        for (Transform* transform : t)
            DestroyObjectChecked(transform);
    }
}

// A destroyed tree drops its nodes once, before any of its transforms is
// cleaned up: released from the leaves up, each release walked all its
// ancestors again, and a 100,000-deep chain took minutes to go (the player
// case hostile_deep_chain runs that one).
TEST_F(TransformHierarchyTest, DestroyingADeepChainReleasesItsNodesOnce)
{
    constexpr int kDepth = 20000;
    struct Case
    {
        const char* name;
        int destroyed;  // depth of the game object destroyed
    };
    for (const Case& c : {Case{"the root", 0}, Case{"below the root", 1}})
    {
        SCOPED_TRACE(c.name);
        // Linked directly and built once: through SetParent every step
        // would walk the chain above it.
        std::vector<GameObject*> chain;
        for (int i = 0; i < kDepth; ++i)
        {
            chain.push_back(CreateGameObject("Link", "Transform", nullptr));
            Transform* t = chain.back()->GetTransform();
            // Drops any hierarchy the new transform already has, so the whole chain is built in
            // one go further down.
            t->ReleaseHierarchy();
            if (i > 0)
            {
                // Only the first link stays a root, so the others must leave the scene before they
                // are given a parent.
                t->SetSceneInternal(nullptr);
                t->SetParentInternal(chain[size_t(i) - 1]->GetTransform());
                chain[size_t(i) - 1]->GetTransform()->GetChildrenInternal().push_back(t);
            }
        }
        chain.front()->GetTransform()->EnsureHierarchy();
        ASSERT_EQ(chain.front()->GetTransform()->GetHierarchyInternal()->deepChildCount[0], uint32_t(kDepth));
        HierarchyAtCleanupProbe::s_HadHierarchy.clear();
        for (GameObject* probed : {chain.back(), chain[kDepth / 2]})
            AddComponentByClassID(*probed, 2101);
        // The objects are gone after the destroy and their pointers can't be used, so the ids are
        // kept to look them up.
        std::vector<InstanceID> ids;
        for (GameObject* g : chain)
            ids.push_back(g->GetInstanceID());

        DestroyObjectChecked(chain[size_t(c.destroyed)]);

        // Two entries, one for each probe, and both false: at the middle and at the end of the
        // chain the hierarchy was already gone when cleanup came.
        EXPECT_EQ(HierarchyAtCleanupProbe::s_HadHierarchy, (std::vector<bool>{false, false}));
        // Starts at the destroyed depth, because in the second case the root above it has to stay
        // alive.
        for (size_t i = size_t(c.destroyed); i < ids.size(); ++i)
            ASSERT_EQ(FindObjectByInstanceID(ids[i], true), nullptr) << i;
        if (c.destroyed > 0)
        {
            Transform* root = chain.front()->GetTransform();
            // The surviving root must have lost its link to the destroyed part as well as the
            // nodes. In the first case the root went with the chain, so there is nothing left to
            // check or destroy.
            EXPECT_EQ(root->GetChildrenCount(), 0u);
            ExpectHierarchyMatchesLinks(*root);
            DestroyObjectChecked(chain.front());
        }
    }
}
}
