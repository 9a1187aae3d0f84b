#pragma once
// Motion: the abstract base of animation clips. It keeps the objects that
// use it (controllers, Animators) and tells them when it changes or goes away.
#include <vector>

#include "Runtime/core/math/Vector3.h"
#include "Runtime/core/object/NamedObject.h"
#include "Runtime/serialize/transfer/TransferMacros.h"

struct MessageRecord;

class Motion : public NamedObject
{
    NORVA_DECLARE_ABSTRACT_OBJECT(Motion, NamedObject)

public:
    Motion(MemoryLabel label, ObjectCreationMode mode);
    ~Motion() override;

    void CleanupBeforeDestroy() override;

    // --- clip operations, in slot order ---
    virtual float GetDuration() const = 0;
    virtual float GetAverageAngularSpeed() const = 0;
    virtual Vector3f GetAverageSpeed() const = 0;
    virtual float GetTurnAdjustedSpeed() const = 0;
    virtual bool HasHumanoidCurves() const = 0;
    virtual bool GetLoopTime() const = 0;
    virtual bool IsLegacy() const = 0;
    // The user hears "OnDidModifyMotion" and "OnDidDeleteMotion" from now on.
    virtual void AddUser(Object& user);

    void RemoveUser(Object& user);
    size_t GetUserCount() const { return m_Users.size(); }
    // Sends the message to every user that is a live component.
    void NotifyUsers(const MessageRecord& message);

private:
    std::vector<InstanceID> m_Users;
};
