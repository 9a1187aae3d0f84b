#pragma once
// The native messages engine objects send to the components of a game object.
// Each message is one static record; the handler table numbers them once at
// start-up and dispatch then finds a message's column by its index.
#include <cstdint>

struct TypeRecord;

struct MessageRecord
{
    enum Options : int32_t
    {
        kSendToScripts = 1,
        // Not numbered: never dispatched through the handler table.
        kDontNumber = 2,
        kSendToScriptsOnlyWhenEnabled = 4,
    };

    const char* name;
    // Script-visible type of an int parameter that stands for a managed enum
    // or struct; null for most messages.
    const char* managedParameterTypeName;
    // -1 until numbered; then the column in the handler table.
    int32_t messageIndex;
    // Null for a message without a parameter. Resolved from
    // parameterTypeName when the messages are numbered, because the type
    // records do not exist before the registry has been built.
    const TypeRecord* parameterType;
    int32_t options;
    // Registered name of the parameter's class or pseudo type; null for none.
    const char* parameterTypeName;

    bool HasParameter() const { return parameterTypeName != nullptr; }
};

namespace Messages
{
extern MessageRecord kOnTriggerEnter;
extern MessageRecord kOnTriggerExit;
extern MessageRecord kOnTriggerStay;
extern MessageRecord kOnCollisionEnter;
extern MessageRecord kOnCollisionExit;
extern MessageRecord kOnCollisionStay;
extern MessageRecord kOnCollisionEnter2D;
extern MessageRecord kOnCollisionExit2D;
extern MessageRecord kOnCollisionStay2D;
extern MessageRecord kOnTriggerEnter2D;
extern MessageRecord kOnTriggerExit2D;
extern MessageRecord kOnTriggerStay2D;
extern MessageRecord kOnJointBreak2D;
extern MessageRecord kOnJointBreak;
extern MessageRecord kOnTransformChanged;
extern MessageRecord kOnBeforeTransformParentChanged;
extern MessageRecord kOnTransformParentChanged;
extern MessageRecord kOnTransformChildrenChanged;
extern MessageRecord kOnParticleCollision;
extern MessageRecord kOnParticleTrigger;
extern MessageRecord kOnDidModifyMeshValidity;
extern MessageRecord kOnDidModifyMeshDelete;
extern MessageRecord kOnDidModifyMeshBounds;
extern MessageRecord kOnDidModifyMesh;
extern MessageRecord kOnLayersChanged;
extern MessageRecord kOnDestroyedComponent;
extern MessageRecord kOnDidAddComponent;
extern MessageRecord kOnDidRemoveComponent;
extern MessageRecord kOnBecameVisible;
extern MessageRecord kOnBecameInvisible;
extern MessageRecord kOnWillRenderObject;
extern MessageRecord kOnPreCull;
extern MessageRecord kOnPostRender;
extern MessageRecord kOnPreRender;
extern MessageRecord kOnControllerColliderHit;
extern MessageRecord kOnAnimatorMove;
extern MessageRecord kOnAnimatorMoveBuiltin;
extern MessageRecord kOnAnimatorIK;
extern MessageRecord kForceRecreateCollider;
extern MessageRecord kOnServerInitialized;
extern MessageRecord kOnPlayerConnected;
extern MessageRecord kOnConnectedToServer;
extern MessageRecord kOnPlayerDisconnected;
extern MessageRecord kOnDisconnectedFromServer;
extern MessageRecord kOnFailedToConnect;
extern MessageRecord kOnFailedToConnectToMasterServer;
extern MessageRecord kOnDisconnectedFromMasterServer;
extern MessageRecord kOnMasterServerEvent;
extern MessageRecord kOnLevelWasLoaded;
extern MessageRecord kOnApplicationPause;
extern MessageRecord kOnApplicationFocus;
extern MessageRecord kOnApplicationQuit;
extern MessageRecord kOnTerrainChanged;
extern MessageRecord kOnDidModifyAnimatorController;
extern MessageRecord kOnDidModifyMotion;
extern MessageRecord kOnDidDeleteMotion;
extern MessageRecord kOnDidVelocityChange;
extern MessageRecord kOnDidModifyAvatar;
extern MessageRecord kOnRectTransformRemoved;
extern MessageRecord kOnDidModifyAudioMixer;
extern MessageRecord kOnChangeAudioMixerFloat;
extern MessageRecord kOnChangeAudioMixerMute;
extern MessageRecord kOnChangeAudioMixerSolo;
extern MessageRecord kOnChangeAudioMixerBypassGroupEffects;
extern MessageRecord kOnChangeAudioMixerBypassSingleEffect;
extern MessageRecord kOnRectTransformDimensionsChange;
extern MessageRecord kOnMovieEvent;
extern MessageRecord kOnCanvasGroupChanged;
extern MessageRecord kOnCanvasHierarchyChanged;
extern MessageRecord kOnSetPolygon2D;
extern MessageRecord kOnMeshFilterChanged;
}

// The global message list in definition order.
constexpr int kMessageRecordCount = 71;
MessageRecord* const* GetMessageRecordList();
