#pragma once
// What an Animator relies on of the avatar its m_Avatar names: the avatar's
// constant (skeleton, default pose, human description, root-motion node),
// whether it is human, and a user list through which a changed avatar sends
// "OnDidModifyAvatar" to its Animators. This engine builds no avatar asset
// (no content carries humanoid or optimized avatars); the owner of avatars
// installs an AvatarSource that answers for them. Without a source every
// reference resolves to no avatar; a set reference then logs once.
#include <string>

#include "Runtime/animation/vantim/AvatarRecords.h"
#include "Runtime/core/object/InstanceID.h"

class Animator;

class AvatarSource
{
public:
    virtual ~AvatarSource() = default;
    // Null when the reference names no avatar or the avatar has no constant.
    virtual const vantim::AvatarConstant* GetAvatarConstant(InstanceID avatar) const = 0;
    // Empty when the reference names no avatar.
    virtual std::string GetAvatarName(InstanceID avatar) const = 0;
    virtual void AddUser(InstanceID avatar, Animator& user) = 0;
    virtual void RemoveUser(InstanceID avatar, Animator& user) = 0;
};

// The source stays its owner's; installing null removes it.
void SetAvatarSource(AvatarSource* source);
AvatarSource* GetAvatarSource();

const vantim::AvatarConstant* GetAvatarConstant(InstanceID avatar);
// The avatar's constant has a human part whose skeleton has at least one node.
bool IsHumanAvatar(InstanceID avatar);
