/*
 * Defines the message records and lists them in one table for the handler table to work through.
 * Each record starts with only its texts and options. MessageHandlerTable::Setup walks the list,
 * resolves parameter names to types and writes the index back into these same objects, which is
 * why they are not const. Until that has happened a record has index -1, and registering a handler
 * for it is refused. Code elsewhere names a record directly through its extern declaration, while
 * Setup reaches it through the list, so a record must be present in both places to be usable.
 */
#include "Runtime/core/object/MessageIdentifiers.h"

// The arguments are not in field order: the parameter name comes third here but last in the
// record, and the managed name moves up to second. OnServerInitialized becomes
// {"OnServerInitialized", "NetworkPlayer", -1, nullptr, 1, "int"}. The initialisers are all
// constants, so the records are ready before any dynamic initialiser runs. Options are bits of
// MessageRecord::Options: 5 is kSendToScripts with kSendToScriptsOnlyWhenEnabled, 2 keeps
// OnDestroyedComponent out of the numbering, and 4 alone, as for OnDidVelocityChange, lacks the
// bit that lets a forwarder count as a receiver in the matrix.
#define NORVA_MESSAGE(identifier, text, parameter, options, managedName) \
    MessageRecord identifier = {text, managedName, -1, nullptr, options, parameter};

namespace Messages
{
// clang-format off
NORVA_MESSAGE(kOnTriggerEnter, "OnTriggerEnter", "Collider", 1, nullptr)
NORVA_MESSAGE(kOnTriggerExit, "OnTriggerExit", "Collider", 1, nullptr)
NORVA_MESSAGE(kOnTriggerStay, "OnTriggerStay", "Collider", 1, nullptr)
NORVA_MESSAGE(kOnCollisionEnter, "OnCollisionEnter", "Collision", 1, nullptr)
NORVA_MESSAGE(kOnCollisionExit, "OnCollisionExit", "Collision", 1, nullptr)
NORVA_MESSAGE(kOnCollisionStay, "OnCollisionStay", "Collision", 1, nullptr)
NORVA_MESSAGE(kOnCollisionEnter2D, "OnCollisionEnter2D", "Collision2D", 1, nullptr)
NORVA_MESSAGE(kOnCollisionExit2D, "OnCollisionExit2D", "Collision2D", 1, nullptr)
NORVA_MESSAGE(kOnCollisionStay2D, "OnCollisionStay2D", "Collision2D", 1, nullptr)
NORVA_MESSAGE(kOnTriggerEnter2D, "OnTriggerEnter2D", "Collider2D", 1, nullptr)
NORVA_MESSAGE(kOnTriggerExit2D, "OnTriggerExit2D", "Collider2D", 1, nullptr)
NORVA_MESSAGE(kOnTriggerStay2D, "OnTriggerStay2D", "Collider2D", 1, nullptr)
// The 2D joint class is not part of this runtime: the name resolves to no
// record, and no handler can be registered for it.
NORVA_MESSAGE(kOnJointBreak2D, "OnJointBreak2D", "Joint2D", 1, nullptr)
NORVA_MESSAGE(kOnJointBreak, "OnJointBreak", "float", 1, nullptr)
NORVA_MESSAGE(kOnTransformChanged, "OnTransformChanged", "int", 0, nullptr)
NORVA_MESSAGE(kOnBeforeTransformParentChanged, "OnBeforeTransformParentChanged", nullptr, 1, nullptr)
NORVA_MESSAGE(kOnTransformParentChanged, "OnTransformParentChanged", nullptr, 1, nullptr)
NORVA_MESSAGE(kOnTransformChildrenChanged, "OnTransformChildrenChanged", nullptr, 1, nullptr)
NORVA_MESSAGE(kOnParticleCollision, "OnParticleCollision", "GameObject", 1, nullptr)
NORVA_MESSAGE(kOnParticleTrigger, "OnParticleTrigger", nullptr, 1, nullptr)
NORVA_MESSAGE(kOnDidModifyMeshValidity, "OnDidModifyMeshValidity", nullptr, 0, nullptr)
NORVA_MESSAGE(kOnDidModifyMeshDelete, "OnDidModifyMeshDelete", "Mesh", 0, nullptr)
NORVA_MESSAGE(kOnDidModifyMeshBounds, "OnDidModifyMeshBounds", nullptr, 0, nullptr)
NORVA_MESSAGE(kOnDidModifyMesh, "OnDidModifyMesh", nullptr, 0, nullptr)
NORVA_MESSAGE(kOnLayersChanged, "OnLayersChanged", nullptr, 0, nullptr)
NORVA_MESSAGE(kOnDestroyedComponent, "OnDestroyedComponent", nullptr, 2, nullptr)
NORVA_MESSAGE(kOnDidAddComponent, "OnDidAddComponent", "Component", 0, nullptr)
NORVA_MESSAGE(kOnDidRemoveComponent, "OnDidRemoveComponent", "Component", 0, nullptr)
NORVA_MESSAGE(kOnBecameVisible, "OnBecameVisible", nullptr, 1, nullptr)
NORVA_MESSAGE(kOnBecameInvisible, "OnBecameInvisible", nullptr, 1, nullptr)
NORVA_MESSAGE(kOnWillRenderObject, "OnWillRenderObject", nullptr, 5, nullptr)
NORVA_MESSAGE(kOnPreCull, "OnPreCull", nullptr, 5, nullptr)
NORVA_MESSAGE(kOnPostRender, "OnPostRender", nullptr, 5, nullptr)
NORVA_MESSAGE(kOnPreRender, "OnPreRender", nullptr, 5, nullptr)
NORVA_MESSAGE(kOnControllerColliderHit, "OnControllerColliderHit", "ManagedObject", 1, nullptr)
NORVA_MESSAGE(kOnAnimatorMove, "OnAnimatorMove", nullptr, 5, nullptr)
// Its parameter class is not part of this runtime either.
NORVA_MESSAGE(kOnAnimatorMoveBuiltin, "OnAnimatorMoveBuiltin", "AnimatorMoveBuiltinData", 0, nullptr)
NORVA_MESSAGE(kOnAnimatorIK, "OnAnimatorIK", "int", 5, nullptr)
NORVA_MESSAGE(kForceRecreateCollider, "ForceRecreateCollider", nullptr, 0, nullptr)
NORVA_MESSAGE(kOnServerInitialized, "OnServerInitialized", "int", 1, "NetworkPlayer")
NORVA_MESSAGE(kOnPlayerConnected, "OnPlayerConnected", "int", 1, "NetworkPlayer")
NORVA_MESSAGE(kOnConnectedToServer, "OnConnectedToServer", nullptr, 1, nullptr)
NORVA_MESSAGE(kOnPlayerDisconnected, "OnPlayerDisconnected", "int", 1, "NetworkPlayer")
NORVA_MESSAGE(kOnDisconnectedFromServer, "OnDisconnectedFromServer", "int", 1, "NetworkDisconnection")
NORVA_MESSAGE(kOnFailedToConnect, "OnFailedToConnect", "int", 1, "NetworkConnectionError")
NORVA_MESSAGE(kOnFailedToConnectToMasterServer, "OnFailedToConnectToMasterServer", "int", 1, "NetworkConnectionError")
NORVA_MESSAGE(kOnDisconnectedFromMasterServer, "OnDisconnectedFromMasterServer", "int", 1, "NetworkDisconnection")
NORVA_MESSAGE(kOnMasterServerEvent, "OnMasterServerEvent", "int", 1, "MasterServerEvent")
NORVA_MESSAGE(kOnLevelWasLoaded, "OnLevelWasLoaded", "int", 1, nullptr)
NORVA_MESSAGE(kOnApplicationPause, "OnApplicationPause", "bool", 1, nullptr)
NORVA_MESSAGE(kOnApplicationFocus, "OnApplicationFocus", "bool", 1, nullptr)
NORVA_MESSAGE(kOnApplicationQuit, "OnApplicationQuit", nullptr, 1, nullptr)
NORVA_MESSAGE(kOnTerrainChanged, "OnTerrainChanged", "int", 1, "TerrainChangedFlags")
NORVA_MESSAGE(kOnDidModifyAnimatorController, "OnDidModifyAnimatorController", nullptr, 0, nullptr)
NORVA_MESSAGE(kOnDidModifyMotion, "OnDidModifyMotion", nullptr, 0, nullptr)
NORVA_MESSAGE(kOnDidDeleteMotion, "OnDidDeleteMotion", nullptr, 0, nullptr)
NORVA_MESSAGE(kOnDidVelocityChange, "OnDidVelocityChange", "Vector3f", 4, nullptr)
NORVA_MESSAGE(kOnDidModifyAvatar, "OnDidModifyAvatar", nullptr, 0, nullptr)
NORVA_MESSAGE(kOnRectTransformRemoved, "OnRectTransformRemoved", nullptr, 1, nullptr)
NORVA_MESSAGE(kOnDidModifyAudioMixer, "OnDidModifyAudioMixer", nullptr, 0, nullptr)
NORVA_MESSAGE(kOnChangeAudioMixerFloat, "OnChangeAudioMixerFloat", "AudioMixerLiveUpdateFloat", 0, nullptr)
NORVA_MESSAGE(kOnChangeAudioMixerMute, "OnChangeAudioMixerMute", "AudioMixerLiveUpdateBool", 0, nullptr)
NORVA_MESSAGE(kOnChangeAudioMixerSolo, "OnChangeAudioMixerSolo", "AudioMixerLiveUpdateBool", 0, nullptr)
NORVA_MESSAGE(kOnChangeAudioMixerBypassGroupEffects, "OnChangeAudioMixerBypassGroupEffects", "AudioMixerLiveUpdateBool", 0, nullptr)
NORVA_MESSAGE(kOnChangeAudioMixerBypassSingleEffect, "OnChangeAudioMixerBypassSingleEffect", "AudioMixerLiveUpdateBool", 0, nullptr)
NORVA_MESSAGE(kOnRectTransformDimensionsChange, "OnRectTransformDimensionsChange", nullptr, 1, nullptr)
NORVA_MESSAGE(kOnMovieEvent, "OnMovieEvent", "int", 1, nullptr)
NORVA_MESSAGE(kOnCanvasGroupChanged, "OnCanvasGroupChanged", nullptr, 1, nullptr)
NORVA_MESSAGE(kOnCanvasHierarchyChanged, "OnCanvasHierarchyChanged", nullptr, 1, nullptr)
NORVA_MESSAGE(kOnSetPolygon2D, "OnSetPolygon2D", "Polygon2D", 0, nullptr)
NORVA_MESSAGE(kOnMeshFilterChanged, "OnMeshFilterChanged", nullptr, 0, nullptr)
// clang-format on
}

namespace
{
using namespace Messages;
// A fixed table rather than a list built by static initialisers: its order is
// the definition order whatever order the initialisers run in.
MessageRecord* const s_MessageRecords[kMessageRecordCount] = {
    &kOnTriggerEnter, &kOnTriggerExit, &kOnTriggerStay, &kOnCollisionEnter, &kOnCollisionExit,
    &kOnCollisionStay, &kOnCollisionEnter2D, &kOnCollisionExit2D, &kOnCollisionStay2D, &kOnTriggerEnter2D,
    &kOnTriggerExit2D, &kOnTriggerStay2D, &kOnJointBreak2D, &kOnJointBreak, &kOnTransformChanged,
    &kOnBeforeTransformParentChanged, &kOnTransformParentChanged, &kOnTransformChildrenChanged, &kOnParticleCollision, &kOnParticleTrigger,
    &kOnDidModifyMeshValidity, &kOnDidModifyMeshDelete, &kOnDidModifyMeshBounds, &kOnDidModifyMesh, &kOnLayersChanged,
    &kOnDestroyedComponent, &kOnDidAddComponent, &kOnDidRemoveComponent, &kOnBecameVisible, &kOnBecameInvisible,
    &kOnWillRenderObject, &kOnPreCull, &kOnPostRender, &kOnPreRender, &kOnControllerColliderHit,
    &kOnAnimatorMove, &kOnAnimatorMoveBuiltin, &kOnAnimatorIK, &kForceRecreateCollider, &kOnServerInitialized,
    &kOnPlayerConnected, &kOnConnectedToServer, &kOnPlayerDisconnected, &kOnDisconnectedFromServer, &kOnFailedToConnect,
    &kOnFailedToConnectToMasterServer, &kOnDisconnectedFromMasterServer, &kOnMasterServerEvent, &kOnLevelWasLoaded, &kOnApplicationPause,
    &kOnApplicationFocus, &kOnApplicationQuit, &kOnTerrainChanged, &kOnDidModifyAnimatorController, &kOnDidModifyMotion,
    &kOnDidDeleteMotion, &kOnDidVelocityChange, &kOnDidModifyAvatar, &kOnRectTransformRemoved, &kOnDidModifyAudioMixer,
    &kOnChangeAudioMixerFloat, &kOnChangeAudioMixerMute, &kOnChangeAudioMixerSolo, &kOnChangeAudioMixerBypassGroupEffects, &kOnChangeAudioMixerBypassSingleEffect,
    &kOnRectTransformDimensionsChange, &kOnMovieEvent, &kOnCanvasGroupChanged, &kOnCanvasHierarchyChanged, &kOnSetPolygon2D,
    &kOnMeshFilterChanged,
};
}

// Gives access to the table, which is otherwise private to this source. The pointers in it are
// fixed but the records they point to can be written, and Setup relies on that. The returned
// pointer carries no length, so loops must run to kMessageRecordCount. A new message needs four
// matching edits: its definition, its extern declaration, its entry in the table and the count.
// With too small a count the table does not compile; with too large a one the remaining entries
// are null, and Setup dereferences every entry without a check.
MessageRecord* const* GetMessageRecordList()
{
    // The position in this list is not the message index, which comes from sorting the names.
    // Position matters only between records that share a name, where Setup keeps the earlier one
    // and checks later ones against it. The 71 records here have distinct names and one is
    // excluded from numbering, so Setup produces 70 messages with indices 0 to 69.
    return s_MessageRecords;
}
