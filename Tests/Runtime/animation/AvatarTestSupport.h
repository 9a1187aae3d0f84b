#pragma once
// Avatars built in code for the tests: skeletons from parent and identifier
// lists, a small human description over such a skeleton, and an avatar
// source answering for avatars by made-up reference ids, with a user list
// that hears "OnDidModifyAvatar", and the synthetic humanoid as an avatar
// with its nodes as GameObjects (the tests and the humanoid benchmark share
// them).
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Runtime/animation/Animator.h"
#include "Runtime/animation/AnimatorAvatar.h"
#include "Runtime/animation/vantim/AvatarRecords.h"
#include "Runtime/animation/vantim/VantimMath.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/MessageData.h"
#include "Runtime/core/object/MessageIdentifiers.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/core/utility/Checksum.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Tests/Runtime/animation/HumanoidTestSupport.h"

inline uint32_t AvatarPathHash(const char* path)
{
    return path[0] == '\0' ? 0u : ComputeCRC32(path, std::strlen(path));
}

// Skeletons and poses live in the builder's allocator until it goes.
struct TestSkeletonBuilder
{
    vantim::memory::ChainedAllocator allocator;

    // paths[i] names node i ("" for the root, hash 0); parents precede children.
    vantim::Skeleton* Skeleton(const std::vector<int32_t>& parents, const std::vector<std::string>& paths)
    {
        vantim::Skeleton* skeleton = vantim::NewBlobRecord<vantim::Skeleton>(allocator);
        const uint32_t count = uint32_t(parents.size());
        skeleton->m_Node.Allocate(allocator, count);
        skeleton->m_ID.Allocate(allocator, count);
        for (uint32_t i = 0; i < count; ++i)
        {
            skeleton->m_Node[i].m_ParentId = parents[i];
            skeleton->m_Node[i].m_AxesId = -1;
            skeleton->m_ID[i] = AvatarPathHash(paths[i].c_str());
        }
        return skeleton;
    }

    vantim::SkeletonPose* Pose(const vantim::Skeleton& skeleton) { return vantim::CreateSkeletonPose(skeleton, allocator); }

    // A human over the given skeleton, its bones on the nodes given by id; scale 1.
    vantim::HumanConstant* Human(vantim::Skeleton& skeleton, const std::vector<std::pair<int32_t, int32_t>>& bones = {})
    {
        vantim::HumanConstant* human = vantim::NewBlobRecord<vantim::HumanConstant>(allocator);
        human->m_Skeleton.Set(&skeleton);
        human->m_SkeletonPose.Set(Pose(skeleton));
        for (int32_t& node : human->m_HumanBoneIndex)
            node = -1;
        for (const auto& [bone, node] : bones)
            human->m_HumanBoneIndex[bone] = node;
        return human;
    }
};

class TestAvatarSource : public AvatarSource
{
public:
    TestAvatarSource() { SetAvatarSource(this); }
    ~TestAvatarSource() override { SetAvatarSource(nullptr); }

    void Add(InstanceID id, const vantim::AvatarConstant* constant, const std::string& name)
    {
        m_Avatars[id] = Entry{constant, name};
    }
    // Changes what the avatar holds and tells its users.
    void Modify(InstanceID id, const vantim::AvatarConstant* constant)
    {
        m_Avatars[id].constant = constant;
        const std::vector<Animator*> users = m_Users[id];
        for (Animator* user : users)
        {
            MessageData data;
            user->DispatchMessage(Messages::kOnDidModifyAvatar, data);
        }
    }
    size_t UserCount(InstanceID id) const
    {
        auto it = m_Users.find(id);
        return it == m_Users.end() ? 0 : it->second.size();
    }

    const vantim::AvatarConstant* GetAvatarConstant(InstanceID id) const override
    {
        auto it = m_Avatars.find(id);
        return it == m_Avatars.end() ? nullptr : it->second.constant;
    }
    std::string GetAvatarName(InstanceID id) const override
    {
        auto it = m_Avatars.find(id);
        return it == m_Avatars.end() ? std::string() : it->second.name;
    }
    void AddUser(InstanceID id, Animator& user) override
    {
        std::vector<Animator*>& users = m_Users[id];
        if (std::find(users.begin(), users.end(), &user) == users.end())
            users.push_back(&user);
    }
    void RemoveUser(InstanceID id, Animator& user) override
    {
        std::vector<Animator*>& users = m_Users[id];
        users.erase(std::remove(users.begin(), users.end(), &user), users.end());
    }

private:
    struct Entry
    {
        const vantim::AvatarConstant* constant = nullptr;
        std::string name;
    };
    std::map<InstanceID, Entry> m_Avatars;
    std::map<InstanceID, std::vector<Animator*>> m_Users;
};

// The test humanoid as an avatar whose skeleton is the human's.
struct HumanoidRig
{
    HumanoidRig()
    {
        vantim::Skeleton& skeleton = *humanoid.Human().m_Skeleton;
        constant = vantim::CreateAvatarConstant(&skeleton, &humanoid.DefaultPose(), &humanoid.DefaultPose(), &humanoid.Human(), nullptr, -1,
                                                vantim::IdentityXform(), allocator);
    }
    ~HumanoidRig() { vantim::DestroyAvatarConstant(constant, allocator); }
    HumanoidRig(const HumanoidRig&) = delete;
    HumanoidRig& operator=(const HumanoidRig&) = delete;

    TestHumanoid humanoid;
    vantim::memory::VantimAllocator allocator{kMemAnimation};
    vantim::AvatarConstant* constant = nullptr;
};

// Every node of the humanoid as a GameObject at its rest pose under parent
// (the first, "Root", directly), in node order; keep takes each new object.
template<class Keep>
void AddHumanoidNodes(const TestHumanoid& humanoid, Transform& parent, std::vector<Transform*>& nodes, Keep keep)
{
    const size_t first = nodes.size();
    for (uint32_t n = 0; n < TestHumanoid::kNodeCount; ++n)
    {
        const std::string path = TestHumanoid::NodeName(n);
        GameObject* node = keep(CreateGameObject(path.substr(path.rfind('/') + 1).c_str(), "Transform", nullptr));
        const int32_t up = humanoid.GetSkeleton().m_Node[n].m_ParentId;
        node->GetTransform()->SetParent(up < 0 ? &parent : nodes[first + size_t(up)]);
        const vantim::xform& rest = humanoid.DefaultPose().m_X[n];
        node->GetTransform()->SetLocalPosition(Vector3f(rest.t.x, rest.t.y, rest.t.z));
        node->GetTransform()->SetLocalRotation(Quaternionf(rest.q.x, rest.q.y, rest.q.z, rest.q.w));
        nodes.push_back(node->GetTransform());
    }
}
