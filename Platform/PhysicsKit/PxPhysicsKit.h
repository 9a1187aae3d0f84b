#pragma once
// The 3D physics kit: one foundation, one physics object, one cooking object
// and the scenes, actors, shapes, materials and meshes made from them, with
// filtered scene queries. A stand-in written for this engine over Bullet
// (btDiscreteDynamicsWorld); the names follow the calls the engine's physics
// glue makes. Host services (allocator, error callback, CPU dispatcher,
// streams) come in through the interfaces below.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Platform/PhysicsKit/PxTask.h"

class btCollisionObject;
class btCollisionShape;
class btCompoundShape;
class btDiscreteDynamicsWorld;
class btRigidBody;
class btTypedConstraint;
struct btJointFeedback;
class btTriangleIndexVertexArray;
struct btDbvtNode;

namespace physx
{
class PxPhysics;
typedef float PxReal;
typedef uint8_t PxU8;
typedef uint16_t PxU16;
typedef uint64_t PxU64;

struct PxVec3
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
    PxVec3() = default;
    PxVec3(float ax, float ay, float az) : x(ax), y(ay), z(az) {}
};

struct PxQuat
{
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;
    PxQuat() = default;
    PxQuat(float ax, float ay, float az, float aw) : x(ax), y(ay), z(az), w(aw) {}
};

struct PxTransform
{
    PxQuat q;
    PxVec3 p;
    PxTransform() = default;
    explicit PxTransform(const PxVec3& position) : p(position) {}
    PxTransform(const PxVec3& position, const PxQuat& rotation) : q(rotation), p(position) {}
};

struct PxBounds3
{
    PxVec3 minimum, maximum;
};

// Error codes of the error callback.
enum PxErrorCode
{
    eNO_ERROR = 0,
    eDEBUG_INFO = 1,
    eDEBUG_WARNING = 2,
    eINVALID_PARAMETER = 4,
    eINVALID_OPERATION = 8,
    eOUT_OF_MEMORY = 16,
    eINTERNAL_ERROR = 32,
    eABORT = 64,
    ePERF_WARNING = 128,
    eMASK_ALL = -1,
};

class PxAllocatorCallback
{
public:
    virtual ~PxAllocatorCallback() {}
    virtual void* allocate(size_t size, const char* typeName, const char* filename, int line) = 0;
    virtual void deallocate(void* ptr) = 0;
};

class PxErrorCallback
{
public:
    virtual ~PxErrorCallback() {}
    virtual void reportError(PxErrorCode code, const char* message, const char* file, int line) = 0;
};

class PxOutputStream
{
public:
    virtual ~PxOutputStream() {}
    virtual PxU32 write(const void* src, PxU32 count) = 0;
};

class PxInputStream
{
public:
    virtual ~PxInputStream() {}
    virtual PxU32 read(void* dest, PxU32 count) = 0;
};

constexpr PxU32 PX_PHYSICS_VERSION = (3u << 24) | (3u << 16) | (3u << 8);

class PxFoundation
{
public:
    void setErrorLevel(PxErrorCode mask) { m_ErrorLevel = mask; }
    PxErrorCode getErrorLevel() const { return m_ErrorLevel; }
    PxErrorCallback& getErrorCallback() const { return *m_ErrorCallback; }
    PxAllocatorCallback& getAllocatorCallback() const { return *m_Allocator; }
    void release();

    // Reports through the error callback when the code passes the error level.
    void error(PxErrorCode code, const char* file, int line, const char* message) const;

private:
    friend PxFoundation* PxCreateFoundation(PxU32, PxAllocatorCallback&, PxErrorCallback&);
    PxAllocatorCallback* m_Allocator = nullptr;
    PxErrorCallback* m_ErrorCallback = nullptr;
    PxErrorCode m_ErrorLevel = eMASK_ALL;
};

// Null for a version other than PX_PHYSICS_VERSION or a second foundation.
PxFoundation* PxCreateFoundation(PxU32 version, PxAllocatorCallback& allocator, PxErrorCallback& errorCallback);
// The one foundation, or null.
PxFoundation* PxGetFoundation();

struct PxTolerancesScale
{
    PxReal length = 1.0f;
    PxReal mass = 1000.0f;
    PxReal speed = 10.0f;
};

// --- materials ---
namespace PxCombineMode
{
enum Enum
{
    eAVERAGE = 0,
    eMIN = 1,
    eMULTIPLY = 2,
    eMAX = 3,
};
}

class PxMaterial
{
public:
    void setStaticFriction(PxReal value) { m_StaticFriction = value; }
    void setDynamicFriction(PxReal value) { m_DynamicFriction = value; }
    void setRestitution(PxReal value) { m_Restitution = value; }
    void setFrictionCombineMode(PxCombineMode::Enum mode) { m_FrictionCombine = mode; }
    void setRestitutionCombineMode(PxCombineMode::Enum mode) { m_RestitutionCombine = mode; }
    PxReal getStaticFriction() const { return m_StaticFriction; }
    PxReal getDynamicFriction() const { return m_DynamicFriction; }
    PxReal getRestitution() const { return m_Restitution; }
    PxCombineMode::Enum getFrictionCombineMode() const { return m_FrictionCombine; }
    PxCombineMode::Enum getRestitutionCombineMode() const { return m_RestitutionCombine; }
    void release();

    // The value two materials give a contact: the pair uses the higher of
    // their two combine modes.
    static PxReal combine(PxReal a, PxReal b, PxCombineMode::Enum modeA, PxCombineMode::Enum modeB);

private:
    friend class PxPhysics;
    PxReal m_StaticFriction = 0.0f;
    PxReal m_DynamicFriction = 0.0f;
    PxReal m_Restitution = 0.0f;
    PxCombineMode::Enum m_FrictionCombine = PxCombineMode::eAVERAGE;
    PxCombineMode::Enum m_RestitutionCombine = PxCombineMode::eAVERAGE;
};

// --- meshes ---
// A cooked triangle mesh: positions, 16-bit triangles and, for each kept
// triangle, the index of the triangle it came from in the source mesh.
class PxTriangleMesh
{
public:
    PxU32 getNbVertices() const { return PxU32(m_Vertices.size() / 3); }
    PxU32 getNbTriangles() const { return PxU32(m_Indices.size() / 3); }
    const PxU32* getTrianglesRemap() const { return m_Remap.data(); }
    const float* getVertices() const { return m_Vertices.data(); }
    const PxU16* getTriangles() const { return m_Indices.data(); }
    void release();
    btCollisionShape* getKitShape() const { return m_Shape; }

    // Made and freed by the kit only.
    PxTriangleMesh() = default;
    ~PxTriangleMesh();

private:
    friend class PxPhysics;
    std::vector<float> m_Vertices;
    std::vector<PxU16> m_Indices;
    std::vector<PxU32> m_Remap;
    btTriangleIndexVertexArray* m_Array = nullptr;
    btCollisionShape* m_Shape = nullptr;
};

class PxConvexMesh
{
public:
    PxU32 getNbVertices() const { return PxU32(m_Vertices.size() / 3); }
    const float* getVertices() const { return m_Vertices.data(); }
    // Inflated hulls keep a rounding margin of the cooking skin width.
    PxReal getMargin() const { return m_Margin; }
    void release();
    btCollisionShape* getKitShape() const { return m_Shape; }

    PxConvexMesh() = default;
    ~PxConvexMesh();

private:
    friend class PxPhysics;
    std::vector<float> m_Vertices;
    PxReal m_Margin = 0.0f;
    btCollisionShape* m_Shape = nullptr;
};

struct PxHeightFieldDesc
{
    PxU32 nbRows = 0;
    PxU32 nbColumns = 0;
    const int16_t* samples = nullptr;
    PxReal heightScale = 1.0f;
};

class PxHeightField
{
public:
    void release();

    PxHeightField() = default;
    ~PxHeightField();

private:
    friend class PxPhysics;
    std::vector<float> m_Heights;
    PxU32 m_Rows = 0;
    PxU32 m_Columns = 0;
    btCollisionShape* m_Shape = nullptr;
};

// --- geometry ---
namespace PxGeometryType
{
enum Enum
{
    eSPHERE = 0,
    ePLANE = 1,
    eCAPSULE = 2,
    eBOX = 3,
    eCONVEXMESH = 4,
    eTRIANGLEMESH = 5,
    eHEIGHTFIELD = 6,
    eINVALID = -1,
};
}

namespace PxMeshGeometryFlag
{
enum Enum
{
    eDOUBLE_SIDED = 2,
};
}

// One geometry of any kind. Planes have their normal along the local x
// axis, capsules their axis along x.
struct PxGeometry
{
    PxGeometryType::Enum type = PxGeometryType::eINVALID;
    PxVec3 halfExtents;            // box
    PxReal radius = 0.0f;          // sphere, capsule
    PxReal halfHeight = 0.0f;      // capsule
    PxVec3 scale{1.0f, 1.0f, 1.0f}; // meshes
    PxTriangleMesh* triangleMesh = nullptr;
    PxConvexMesh* convexMesh = nullptr;
    PxHeightField* heightField = nullptr;
    PxGeometryType::Enum getType() const { return type; }
};

inline PxGeometry PxBoxGeometry(const PxVec3& halfExtents)
{
    PxGeometry g;
    g.type = PxGeometryType::eBOX;
    g.halfExtents = halfExtents;
    return g;
}
inline PxGeometry PxSphereGeometry(PxReal radius)
{
    PxGeometry g;
    g.type = PxGeometryType::eSPHERE;
    g.radius = radius;
    return g;
}
inline PxGeometry PxCapsuleGeometry(PxReal radius, PxReal halfHeight)
{
    PxGeometry g;
    g.type = PxGeometryType::eCAPSULE;
    g.radius = radius;
    g.halfHeight = halfHeight;
    return g;
}
inline PxGeometry PxPlaneGeometry()
{
    PxGeometry g;
    g.type = PxGeometryType::ePLANE;
    return g;
}
inline PxGeometry PxTriangleMeshGeometry(PxTriangleMesh* mesh, const PxVec3& scale = PxVec3(1, 1, 1))
{
    PxGeometry g;
    g.type = PxGeometryType::eTRIANGLEMESH;
    g.triangleMesh = mesh;
    g.scale = scale;
    return g;
}
inline PxGeometry PxConvexMeshGeometry(PxConvexMesh* mesh, const PxVec3& scale = PxVec3(1, 1, 1))
{
    PxGeometry g;
    g.type = PxGeometryType::eCONVEXMESH;
    g.convexMesh = mesh;
    g.scale = scale;
    return g;
}

// --- filtering ---
struct PxFilterData
{
    PxU32 word0 = 0, word1 = 0, word2 = 0, word3 = 0;
    PxFilterData() = default;
    PxFilterData(PxU32 w0, PxU32 w1, PxU32 w2, PxU32 w3) : word0(w0), word1(w1), word2(w2), word3(w3) {}
};

namespace PxFilterObjectFlag
{
enum Enum
{
    eKINEMATIC = 0x10,
    eTRIGGER = 0x20,
};
}
typedef PxU32 PxFilterObjectAttributes;

namespace PxFilterFlag
{
enum Enum
{
    eKILL = 1,
    eSUPPRESS = 2,
    eCALLBACK = 4,
    eDEFAULT = 0,
};
}
typedef PxU32 PxFilterFlags;

namespace PxPairFlag
{
enum Enum
{
    eSOLVE_CONTACT = 1,
    eMODIFY_CONTACTS = 2,
    eNOTIFY_TOUCH_FOUND = 4,
    eNOTIFY_TOUCH_PERSISTS = 8,
    eNOTIFY_TOUCH_LOST = 16,
    eDETECT_DISCRETE_CONTACT = 0x400,
    eDETECT_CCD_CONTACT = 0x800,
    eCONTACT_DEFAULT = eSOLVE_CONTACT | eDETECT_DISCRETE_CONTACT,
    eTRIGGER_DEFAULT = eNOTIFY_TOUCH_FOUND | eNOTIFY_TOUCH_LOST | eDETECT_DISCRETE_CONTACT,
};
}
typedef PxU32 PxPairFlags;

typedef PxFilterFlags (*PxSimulationFilterShader)(PxFilterObjectAttributes attributes0, PxFilterData filterData0,
                                                  PxFilterObjectAttributes attributes1, PxFilterData filterData1,
                                                  PxPairFlags& pairFlags, const void* constantBlock, PxU32 constantBlockSize);

namespace PxShapeFlag
{
enum Enum
{
    eSIMULATION_SHAPE = 1,
    eSCENE_QUERY_SHAPE = 2,
    eTRIGGER_SHAPE = 4,
};
}

class PxRigidActor;

class PxShape
{
public:
    const PxGeometry& getGeometry() const { return m_Geometry; }
    PxGeometryType::Enum getGeometryType() const { return m_Geometry.type; }
    PxTransform getLocalPose() const { return m_LocalPose; }
    void setLocalPose(const PxTransform& pose);
    PxU32 getFlags() const { return m_Flags; }
    // The trigger flag decides whether the actor's contacts push back.
    void setFlag(PxShapeFlag::Enum flag, bool value);
    void setSimulationFilterData(const PxFilterData& data) { m_SimulationFilter = data; }
    PxFilterData getSimulationFilterData() const { return m_SimulationFilter; }
    void setQueryFilterData(const PxFilterData& data) { m_QueryFilter = data; }
    PxFilterData getQueryFilterData() const { return m_QueryFilter; }
    PxMaterial* getMaterial() const { return m_Material; }
    void setMaterial(PxMaterial* material);
    // Capsule sizes; changing them rebuilds the kit shape.
    void setGeometry(const PxGeometry& geometry);
    PxRigidActor* getActor() const { return m_Actor; }
    btCollisionShape* getKitShape() const { return m_Shape; }
    void* userData = nullptr;
    // Unique for the life of the process: contact reports key pairs by it,
    // so a new shape at a freed shape's address is never taken for it.
    PxU64 getSerial() const { return m_Serial; }

    // Made by PxRigidActor::createShape only.
    PxShape();
    ~PxShape();

private:
    friend class PxRigidActor;
    PxU64 m_Serial;
    PxGeometry m_Geometry;
    PxTransform m_LocalPose;
    PxU32 m_Flags = PxShapeFlag::eSIMULATION_SHAPE | PxShapeFlag::eSCENE_QUERY_SHAPE;
    PxFilterData m_SimulationFilter;
    PxFilterData m_QueryFilter;
    PxMaterial* m_Material = nullptr;
    PxRigidActor* m_Actor = nullptr;
    // Its place among the actor's shapes (and children of its compound).
    size_t m_Index = 0;
    btCollisionShape* m_Shape = nullptr;
};

// --- actors ---
class PxScene;

namespace PxActorType
{
enum Enum
{
    eRIGID_STATIC = 0,
    eRIGID_DYNAMIC = 1,
};
}

namespace PxActorTypeSelectionFlag
{
enum Enum
{
    eRIGID_STATIC = 1,
    eRIGID_DYNAMIC = 2,
};
}

class PxRigidActor
{
public:
    PxActorType::Enum getType() const { return m_Type; }
    PxTransform getGlobalPose() const;
    // autowake false leaves a sleeping body asleep.
    void setGlobalPose(const PxTransform& pose, bool autowake = true);
    // Null for a geometry the kit cannot build (reported as invalid).
    PxShape* createShape(const PxGeometry& geometry, PxMaterial& material, const PxTransform& localPose = PxTransform());
    void detachShape(PxShape& shape);
    PxU32 getNbShapes() const { return PxU32(m_Shapes.size()); }
    PxShape* getShape(PxU32 index) const { return index < m_Shapes.size() ? m_Shapes[index] : nullptr; }
    PxScene* getScene() const { return m_Scene; }
    // World bounds of one shape, or of the whole actor.
    PxBounds3 getWorldBounds() const;
    void release();
    void* userData = nullptr;

    btCollisionObject* getKitObject() const { return m_Object; }
    // The attributes the filter shader sees for this actor.
    PxFilterObjectAttributes getFilterAttributes() const;
    // The shape a contact point's part names: the compound child (the
    // scene gives every point of a compound its child's index as its part),
    // or the only shape of an actor without a compound.
    PxShape* ShapeOfPart(int part) const;

    virtual ~PxRigidActor();

protected:
    friend class PxPhysics;
    friend class PxScene;
    friend class PxShape;
    explicit PxRigidActor(PxActorType::Enum type);
    // The compound changed: mass, bounds and the world's pair cache follow.
    void ShapesChanged();
    // The last of m_Shapes was just added: it joins the compound as one more
    // child where the actor already is one, instead of the compound being
    // built again (which made an actor of n shapes cost n^2); otherwise
    // ShapesChanged.
    void ShapeAdded();
    // The shape's local pose changed: its child of the compound moves alone
    // where the actor is one; otherwise ShapesChanged.
    void ShapeMoved(PxShape& shape);
    // The compound holds one child for each shape, in their order.
    bool IsWholeCompound(size_t shapes) const;
    // Mass and the broadphase's bounds after a child was added or moved.
    void CompoundChildChanged();
    PxActorType::Enum m_Type;
    std::vector<PxShape*> m_Shapes;
    btCompoundShape* m_Compound = nullptr;
    btCollisionObject* m_Object = nullptr;
    PxScene* m_Scene = nullptr;
};

class PxRigidStatic : public PxRigidActor
{
public:
    PxRigidStatic();
};

namespace PxRigidBodyFlag
{
enum Enum
{
    eKINEMATIC = 1,
};
}

class PxRigidDynamic : public PxRigidActor
{
public:
    void setMass(PxReal mass);
    PxReal getMass() const { return m_Mass; }
    // Inertia from the shapes for the current mass, unless a tensor was set
    // explicitly (which then stays); a zero component stays stiff (its
    // inverse is 0).
    void updateMassAndInertia();
    void setMassSpaceInertiaTensor(const PxVec3& inertia);
    PxVec3 getMassSpaceInertiaTensor() const;
    // The centre of mass and the mass frame's rotation, relative to the
    // actor. The kit body sits at the centre of mass; the actor's pose is the
    // body's times the inverse of this.
    PxTransform getCMassLocalPose() const { return m_CMassLocalPose; }
    void setCMassLocalPose(const PxTransform& pose);
    // Kinematic bodies only: the pose the next step moves the body to.
    void setKinematicTarget(const PxTransform& target);
    bool getKinematicTarget(PxTransform& target) const;
    // Moves every kinematic body with a target to it over a step of dt, with
    // the velocity that takes it there (called by the scene before a step).
    void ApplyKinematicTarget(PxReal dt);
    PxVec3 getLinearVelocity() const;
    PxVec3 getAngularVelocity() const;
    void setLinearVelocity(const PxVec3& velocity, bool autowake = true);
    void setAngularVelocity(const PxVec3& velocity, bool autowake = true);
    void setLinearDamping(PxReal damping);
    void setAngularDamping(PxReal damping);
    bool isSleeping() const;
    void wakeUp();
    void putToSleep();
    // Mass-normalised kinetic energy below which the body may sleep.
    void setSleepThreshold(PxReal threshold);
    void setSolverIterationCounts(PxU32 position, PxU32 velocity);
    void setRigidBodyFlag(PxRigidBodyFlag::Enum flag, bool value);
    bool isKinematic() const { return m_Kinematic; }
    btRigidBody* getKitBody() const;

    PxRigidDynamic();

private:
    friend class PxRigidActor;
    PxReal m_Mass = 1.0f;
    bool m_Kinematic = false;
    bool m_ExplicitInertia = false;
    bool m_HasKinematicTarget = false;
    PxVec3 m_Inertia{1.0f, 1.0f, 1.0f};
    PxTransform m_CMassLocalPose;
    PxTransform m_KinematicTarget;
};

namespace PxRigidBodyExt
{
// Mass and inertia from the body's simulation shapes (triggers count only
// with includeNonSimShapes): the centre of mass at massLocalPose when given,
// else at the shapes' volume-weighted centre.
bool setMassAndUpdateInertia(PxRigidDynamic& body, PxReal mass, const PxVec3* massLocalPose = nullptr, bool includeNonSimShapes = false);
}

// --- joints ---
class PxJoint;

// The kit's side of a joint: what the solver applied last step.
class PxConstraint
{
public:
    // Force and torque of the last step, in world space.
    void getForce(PxVec3& linear, PxVec3& angular) const;
    // The joint this constraint belongs to.
    void* getExternalReference() const;
    bool isBroken() const;

    explicit PxConstraint(PxJoint& joint) : m_Joint(&joint) {}

private:
    PxJoint* m_Joint;
};

// A fixed joint between two actors (the second may be null: the world),
// breaking once the force or torque it needs exceeds its break limits.
class PxJoint
{
public:
    void setBreakForce(PxReal force, PxReal torque);
    void getBreakForce(PxReal& force, PxReal& torque) const;
    PxConstraint* getConstraint() { return &m_Constraint; }
    PxRigidActor* getActor0() const { return m_Actors[0]; }
    PxRigidActor* getActor1() const { return m_Actors[1]; }
    void release();
    void* userData = nullptr;

    // The scene's step and the event walk.
    void BeforeStep(PxReal dt);
    // True once, the first time the constraint is found broken.
    bool TakeBreak();
    btTypedConstraint* getKitConstraint() const { return m_Kit; }

    PxJoint(PxRigidActor* actor0, const PxTransform& localFrame0, PxRigidActor* actor1, const PxTransform& localFrame1);
    ~PxJoint();

private:
    friend class PxConstraint;
    friend class PxScene;
    friend PxJoint* PxFixedJointCreate(PxPhysics&, PxRigidActor*, const PxTransform&, PxRigidActor*, const PxTransform&);
    PxRigidActor* m_Actors[2];
    btTypedConstraint* m_Kit = nullptr;
    btJointFeedback* m_Feedback = nullptr;
    PxConstraint m_Constraint;
    PxScene* m_Scene = nullptr;
    PxReal m_BreakForce;
    PxReal m_BreakTorque;
    PxReal m_LastStep = 0.02f;
    bool m_Broken = false;
    bool m_Reported = false;
};

// Null when the first actor is not dynamic or both are missing. The joint
// joins the actors' scene at once.
PxJoint* PxFixedJointCreate(PxPhysics& physics, PxRigidActor* actor0, const PxTransform& localFrame0, PxRigidActor* actor1,
                            const PxTransform& localFrame1);

// --- queries ---
namespace PxHitFlag
{
enum Enum
{
    ePOSITION = 1,
    eNORMAL = 2,
    eDISTANCE = 4,
    eUV = 8,
    eMESH_BOTH_SIDES = 128,
    eMTD = 0x200,
    eDEFAULT = ePOSITION | eNORMAL | eDISTANCE,
};
}
typedef PxU32 PxHitFlags;

namespace PxQueryFlag
{
enum Enum
{
    eSTATIC = 1,
    eDYNAMIC = 2,
    ePREFILTER = 4,
    ePOSTFILTER = 8,
    eANY_HIT = 16,
};
}
typedef PxU32 PxQueryFlags;

namespace PxQueryHitType
{
enum Enum
{
    eNONE = 0,
    eTOUCH = 1,
    eBLOCK = 2,
};
}

struct PxQueryHit
{
    PxRigidActor* actor = nullptr;
    PxShape* shape = nullptr;
    PxU32 faceIndex = 0xFFFFFFFFu;
};

struct PxRaycastHit : PxQueryHit
{
    PxVec3 position;
    PxVec3 normal;
    PxReal distance = 0.0f;
    PxReal u = 0.0f, v = 0.0f;
};

struct PxOverlapHit : PxQueryHit
{
};

struct PxQueryFilterData
{
    PxFilterData data;
    PxQueryFlags flags = PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC;
    PxQueryFilterData() = default;
    PxQueryFilterData(const PxFilterData& d, PxQueryFlags f) : data(d), flags(f) {}
};

class PxQueryFilterCallback
{
public:
    virtual ~PxQueryFilterCallback() {}
    virtual PxQueryHitType::Enum preFilter(const PxFilterData& filterData, const PxShape* shape, const PxRigidActor* actor, PxHitFlags& queryFlags) = 0;
    virtual PxQueryHitType::Enum postFilter(const PxFilterData& filterData, const PxQueryHit& hit) = 0;
};

// Receives the hits of a query: the closest blocking hit in block, touches
// in the buffer, handed over whenever it fills and at the end.
template<class HitType>
class PxHitCallback
{
public:
    PxHitCallback(HitType* touches, PxU32 maxTouches) : touches(touches), maxNbTouches(maxTouches) {}
    virtual ~PxHitCallback() {}
    // Answers whether the query goes on.
    virtual bool processTouches(const HitType* buffer, PxU32 nbHits) = 0;
    virtual void finalizeQuery() {}
    bool hasAnyHits() const { return hasBlock || nbTouches > 0; }

    HitType block;
    bool hasBlock = false;
    HitType* touches;
    PxU32 maxNbTouches;
    PxU32 nbTouches = 0;
};

template<class HitType>
class PxHitBuffer : public PxHitCallback<HitType>
{
public:
    PxHitBuffer(HitType* touches = nullptr, PxU32 maxTouches = 0) : PxHitCallback<HitType>(touches, maxTouches) {}
    bool processTouches(const HitType*, PxU32) override { return false; }
};
typedef PxHitBuffer<PxRaycastHit> PxRaycastBuffer;
typedef PxHitBuffer<PxOverlapHit> PxOverlapBuffer;
typedef PxHitCallback<PxRaycastHit> PxRaycastCallback;
typedef PxHitCallback<PxOverlapHit> PxOverlapCallback;

// Geometry tests outside any scene; read-only, safe from any thread.
namespace PxGeometryQuery
{
// At most one hit, the closest; 0 or 1.
PxU32 raycast(const PxVec3& origin, const PxVec3& unitDir, const PxShape& shape, const PxTransform& pose, PxReal maxDist,
              PxHitFlags hitFlags, PxU32 maxHits, PxRaycastHit* rayHits);
PxBounds3 getWorldBounds(const PxShape& shape, const PxTransform& pose, float inflation = 1.01f);
} // namespace PxGeometryQuery

// The world pose of a shape of an actor.
PxTransform PxShapeGlobalPose(const PxShape& shape, const PxRigidActor& actor);

// --- scene events ---
namespace PxTriggerPairFlag
{
enum Enum
{
    eREMOVED_SHAPE_TRIGGER = 1,
    eREMOVED_SHAPE_OTHER = 2,
};
}

struct PxTriggerPair
{
    PxShape* triggerShape = nullptr;
    PxRigidActor* triggerActor = nullptr;
    PxShape* otherShape = nullptr;
    PxRigidActor* otherActor = nullptr;
    // eNOTIFY_TOUCH_FOUND or eNOTIFY_TOUCH_LOST.
    PxPairFlag::Enum status = PxPairFlag::eNOTIFY_TOUCH_FOUND;
    PxU32 flags = 0;
};

namespace PxContactPairHeaderFlag
{
enum Enum
{
    eREMOVED_ACTOR_0 = 1,
    eREMOVED_ACTOR_1 = 2,
};
}

struct PxContactPairHeader
{
    PxRigidActor* actors[2] = {nullptr, nullptr};
    PxU32 flags = 0;
};

namespace PxContactPairFlag
{
enum Enum
{
    eREMOVED_SHAPE_0 = 1,
    eREMOVED_SHAPE_1 = 2,
    eINTERNAL_HAS_IMPULSES = 16,
    eINTERNAL_CONTACTS_ARE_FLIPPED = 32,
};
}

// One contact of a pair: position, the normal pointing from the second
// shape to the first, separation (negative when penetrating), the impulse
// the solver applied along the normal.
struct PxContactPairPoint
{
    PxVec3 position;
    PxReal separation = 0.0f;
    PxVec3 normal;
    PxU32 internalFaceIndex0 = 0xFFFFFFFFu;
    PxVec3 impulse;
    PxU32 internalFaceIndex1 = 0xFFFFFFFFu;
};

// The kit's own record of one point, read through extractContacts.
struct PxContactStreamPoint
{
    PxVec3 position;
    PxVec3 normal;
    PxReal separation = 0.0f;
    PxReal impulse = 0.0f;
    PxU32 face0 = 0xFFFFFFFFu;
    PxU32 face1 = 0xFFFFFFFFu;
};

struct PxContactPair
{
    PxShape* shapes[2] = {nullptr, nullptr};
    const PxContactStreamPoint* points = nullptr;
    PxU32 contactCount = 0;
    // The pair's events this step (found, persists, lost).
    PxPairFlags events = 0;
    PxU32 flags = 0;
    // Copies at most bufferSize points; the answer is the number written.
    PxU32 extractContacts(PxContactPairPoint* buffer, PxU32 bufferSize) const;
};

struct PxConstraintInfo
{
    PxConstraint* constraint = nullptr;
    void* externalReference = nullptr;
    PxU32 type = 0;
};

// Called inside fetchResults on the thread that fetches: contact pairs that
// asked for notifications (pair flags found, persists, lost), trigger pairs
// entering and leaving, joints that broke in the step. Shapes removed since
// the last step are reported lost with the removed flags; the pointers of
// removed shapes and actors are keys only, never to be read.
class PxSimulationEventCallback
{
public:
    virtual ~PxSimulationEventCallback() {}
    virtual void onConstraintBreak(PxConstraintInfo* constraints, PxU32 count) { (void)constraints, (void)count; }
    virtual void onWake(PxRigidActor** actors, PxU32 count) { (void)actors, (void)count; }
    virtual void onSleep(PxRigidActor** actors, PxU32 count) { (void)actors, (void)count; }
    virtual void onContact(const PxContactPairHeader& pairHeader, const PxContactPair* pairs, PxU32 nbPairs)
    {
        (void)pairHeader, (void)pairs, (void)nbPairs;
    }
    virtual void onTrigger(PxTriggerPair* pairs, PxU32 count) { (void)pairs, (void)count; }
};

// --- scene ---

namespace PxSceneFlag
{
enum Enum
{
    eENABLE_CCD = 2,
    eADAPTIVE_FORCE = 4,
    eENABLE_PCM = 0x200,
};
}

struct PxSceneLimits
{
    PxU32 maxNbActors = 0;
};

struct PxSceneDesc
{
    explicit PxSceneDesc(const PxTolerancesScale& scale) : tolerances(scale) {}
    PxTolerancesScale tolerances;
    PxVec3 gravity;
    PxSimulationFilterShader filterShader = nullptr;
    const void* filterShaderData = nullptr;
    PxU32 filterShaderDataSize = 0;
    PxCpuDispatcher* cpuDispatcher = nullptr;
    PxReal meshContactMargin = 0.01f;
    PxReal contactCorrelationDistance = 0.025f;
    PxReal bounceThresholdVelocity = 2.0f;
    PxReal frictionOffsetThreshold = 0.04f;
    PxU32 flags = 0;
    PxU32 broadPhaseType = 0;
    PxU32 frictionType = 0;
    PxU32 staticStructure = 1;
    PxU32 dynamicStructure = 1;
    PxU32 dynamicTreeRebuildRateHint = 100;
    PxU32 solverBatchSize = 32;
    PxU32 nbContactDataBlocks = 0;
    PxU32 maxNbContactDataBlocks = 65536;
    PxU32 contactReportStreamBufferSize = 8192;
    PxU32 ccdMaxPasses = 1;
    PxReal wakeCounterResetValue = 0.4f;
    PxBounds3 sanityBounds;
    PxSceneLimits limits;
};

struct PxSimulationStatistics
{
    PxU32 nbDynamicBodies = 0;
    PxU32 nbStaticBodies = 0;
    PxU32 nbActiveDynamicBodies = 0;
};

class PxScene
{
public:
    void setGravity(const PxVec3& gravity);
    PxVec3 getGravity() const;
    // Contacts slower than this do not bounce.
    void setBounceThresholdVelocity(PxReal velocity);
    PxReal getBounceThresholdVelocity() const { return m_BounceThreshold; }
    void setSimulationEventCallback(PxSimulationEventCallback* callback) { m_EventCallback = callback; }
    PxSimulationEventCallback* getSimulationEventCallback() const { return m_EventCallback; }
    PxU32 getFlags() const { return m_Flags; }
    void addActor(PxRigidActor& actor);
    void removeActor(PxRigidActor& actor);
    PxU32 getNbActors(PxU32 selection) const;
    void getSimulationStatistics(PxSimulationStatistics& stats) const;
    PxTaskManager* getTaskManager() { return &m_TaskManager; }

    // Starts one step of elapsedTime on the dispatcher: Bullet's world is
    // stepped exactly once by that amount. The completion task gains a
    // reference until the step has run.
    void simulate(PxReal elapsedTime, PxBaseTask* completionTask = nullptr, void* scratch = nullptr, PxU32 scratchSize = 0,
                  bool controlSimulation = true);
    // True once the step is over; with block it waits, helping nobody (the
    // host waits on its completion task first).
    bool fetchResults(bool block = false);
    bool isSimulating() const { return m_Simulating.load(std::memory_order_acquire); }

    // Scene queries; the filter sees every candidate shape (prefilter) and
    // every hit (postfilter) when the flags ask for it. Thread-safe while no
    // step runs: each call walks the broad phase with its own stack.
    bool raycast(const PxVec3& origin, const PxVec3& unitDir, PxReal distance, PxRaycastCallback& hitCall,
                 PxHitFlags hitFlags = PxHitFlag::eDEFAULT, const PxQueryFilterData& filterData = PxQueryFilterData(),
                 PxQueryFilterCallback* filterCall = nullptr) const;
    // Box overlap: candidate shapes whose bounds meet the box, tested exactly
    // for convex shapes (by bounds for meshes and height fields).
    bool overlap(const PxGeometry& geometry, const PxTransform& pose, PxOverlapCallback& hitCall,
                 const PxQueryFilterData& filterData = PxQueryFilterData(), PxQueryFilterCallback* filterCall = nullptr) const;

    void release();

    btDiscreteDynamicsWorld* getKitWorld() const { return m_World; }
    // The filter shader's answer for one shape pair (used by the broad phase).
    bool PairCollides(const PxRigidActor& a, const PxRigidActor& b) const;
    // The actor's shapes leave the contact reports: the next fetch reports
    // their pairs lost, flagged removed.
    void NoteRemovedShapes(const PxRigidActor& actor);
    void NoteRemovedShape(const PxShape& shape);
    void AddJoint(PxJoint& joint);
    void RemoveJoint(PxJoint& joint);
    // A kinematic body's target waits for the next simulate.
    void NoteKinematicTarget(PxRigidDynamic& body);

    // Made by PxPhysics::createScene only.
    explicit PxScene(const PxSceneDesc& desc);
    ~PxScene();

private:

    class SceneTaskManager : public PxTaskManager
    {
    public:
        void submitTask(PxBaseTask& task) override;
        PxCpuDispatcher* dispatcher = nullptr;
        // The step under way runs its tasks on the thread that submits them.
        bool runHere = false;
    };
    class StepTask : public PxLightCpuTask
    {
    public:
        void run() override;
        const char* getName() const override { return "Scene Step"; }
        PxScene* scene = nullptr;
    };
    struct KitParts;
    struct EventParts;
    static EventParts* CreateEventParts();
    static void DestroyEventParts(EventParts* parts);
    // Before a step: kinematic targets and joint limits for its time.
    void BeforeStep(PxReal dt);
    // After a step: the manifolds against the last step's pairs, and the
    // joints, reported to the event callback.
    void ReportEvents();
    // Candidate actors whose bounds meet a box, walked with the caller's stack.
    template<class Visit>
    void VisitBroadphaseBox(const PxVec3& minimum, const PxVec3& maximum, PxQueryFlags flags, Visit&& visit) const;

    KitParts* m_Kit = nullptr;
    EventParts* m_Events = nullptr;
    btDiscreteDynamicsWorld* m_World = nullptr;
    PxSimulationFilterShader m_FilterShader = nullptr;
    PxSimulationEventCallback* m_EventCallback = nullptr;
    SceneTaskManager m_TaskManager;
    StepTask m_StepTask;
    PxReal m_StepTime = 0.0f;
    std::atomic<bool> m_Simulating{false};
    std::atomic<bool> m_StepDone{true};
    PxReal m_BounceThreshold = 2.0f;
    PxU32 m_Flags = 0;
    PxU32 m_NbDynamic = 0;
    PxU32 m_NbStatic = 0;
};

// --- character controllers ---
struct PxExtendedVec3
{
    double x = 0.0, y = 0.0, z = 0.0;
    PxExtendedVec3() = default;
    PxExtendedVec3(double ax, double ay, double az) : x(ax), y(ay), z(az) {}
};

class PxController;

struct PxControllerHit
{
    PxController* controller = nullptr;
    PxExtendedVec3 worldPos;
    PxVec3 worldNormal;
    PxVec3 dir;
    PxReal length = 0.0f;
};

struct PxControllerShapeHit : PxControllerHit
{
    PxShape* shape = nullptr;
    PxRigidActor* actor = nullptr;
    PxU32 triangleIndex = 0xFFFFFFFFu;
};

struct PxControllersHit : PxControllerHit
{
    PxController* other = nullptr;
};

struct PxControllerObstacleHit : PxControllerHit
{
    const void* userData = nullptr;
};

class PxUserControllerHitReport
{
public:
    virtual void onShapeHit(const PxControllerShapeHit& hit) = 0;
    virtual void onControllerHit(const PxControllersHit& hit) = 0;
    virtual void onObstacleHit(const PxControllerObstacleHit& hit) = 0;

protected:
    virtual ~PxUserControllerHitReport() {}
};

class PxControllerFilterCallback
{
public:
    virtual ~PxControllerFilterCallback() {}
    // True when the two controllers collide.
    virtual bool filter(const PxController& a, const PxController& b) = 0;
};

struct PxCapsuleControllerDesc
{
    PxExtendedVec3 position;
    PxReal radius = 0.5f;
    PxReal height = 1.0f;
    PxMaterial* material = nullptr;
    PxUserControllerHitReport* reportCallback = nullptr;
    void* userData = nullptr;
};

class PxControllerManager;

// An upright capsule moved kinematically; its actor is a kinematic body with
// one capsule shape.
class PxController
{
public:
    PxRigidDynamic* getActor() const { return m_Actor; }
    void* getUserData() const { return m_UserData; }
    void setUserData(void* userData) { m_UserData = userData; }
    PxUserControllerHitReport* getHitReport() const { return m_Report; }
    PxExtendedVec3 getPosition() const;
    void release();

    PxController(PxControllerManager& manager, PxRigidDynamic& actor, const PxCapsuleControllerDesc& desc);

private:
    PxControllerManager* m_Manager;
    PxRigidDynamic* m_Actor;
    PxUserControllerHitReport* m_Report;
    void* m_UserData;
};

class PxControllerManager
{
public:
    // Null when the description is not valid or there is no material.
    PxController* createController(const PxCapsuleControllerDesc& desc);
    PxU32 getNbControllers() const { return PxU32(m_Controllers.size()); }
    PxController* getController(PxU32 index) const { return index < m_Controllers.size() ? m_Controllers[index] : nullptr; }
    PxScene& getScene() const { return *m_Scene; }
    // Releases the controllers too.
    void release();

    explicit PxControllerManager(PxScene& scene) : m_Scene(&scene) {}

private:
    friend class PxController;
    PxScene* m_Scene;
    std::vector<PxController*> m_Controllers;
};

PxControllerManager* PxCreateControllerManager(PxScene& scene);

// --- cooking ---
namespace PxMeshFlag
{
enum Enum
{
    eFLIPNORMALS = 1,
    e16_BIT_INDICES = 2,
};
}

namespace PxConvexFlag
{
enum Enum
{
    eCOMPUTE_CONVEX = 4,
    eINFLATE_CONVEX = 8,
};
}

struct PxBoundedData
{
    PxU32 count = 0;
    PxU32 stride = 0;
    const void* data = nullptr;
};

struct PxTriangleMeshDesc
{
    PxBoundedData points;
    PxBoundedData triangles;
    PxU32 flags = 0;
    const PxU16* materialIndices = nullptr;
    PxReal convexEdgeThreshold = 0.001f;
};

struct PxConvexMeshDesc
{
    PxBoundedData points;
    PxBoundedData polygons;
    PxBoundedData indices;
    PxU32 flags = 0;
    PxU16 vertexLimit = 256;
};

namespace PxConvexMeshCookingResult
{
enum Enum
{
    eSUCCESS = 0,
    eZERO_AREA_TEST_FAILED = 1,
    ePOLYGONS_LIMIT_REACHED = 2,
    eFAILURE = 3,
};
}

struct PxCookingParams
{
    explicit PxCookingParams(const PxTolerancesScale& scale)
        : skinWidth(0.025f * scale.length), areaTestEpsilon(0.06f * scale.length * scale.length)
    {
    }
    PxU32 targetPlatform = 0;
    PxReal skinWidth;
    PxReal areaTestEpsilon;
    bool suppressTriangleMeshRemapTable = false;
    bool buildTriangleAdjacencies = false;
    PxU32 meshPreprocessParams = 0;
    PxU32 meshCookingHint = 0;
    PxReal meshWeldTolerance = 0.0f;
    PxReal meshSizePerformanceTradeOff = 0.55f;
};

class PxCooking
{
public:
    const PxCookingParams& getParams() const { return m_Params; }
    void setParams(const PxCookingParams& params) { m_Params = params; }
    // Writes our cooked form: checked indices, degenerate triangles dropped
    // (the remap keeps the source triangle of each one that stays).
    bool cookTriangleMesh(const PxTriangleMeshDesc& desc, PxOutputStream& stream) const;
    // The hull of the points; false when it has more vertices than the limit
    // or no volume.
    bool cookConvexMesh(const PxConvexMeshDesc& desc, PxOutputStream& stream, PxConvexMeshCookingResult::Enum* condition = nullptr) const;
    void release();

    explicit PxCooking(const PxCookingParams& params) : m_Params(params) {}

private:
    PxCookingParams m_Params;
};

PxCooking* PxCreateCooking(PxU32 version, PxFoundation& foundation, const PxCookingParams& params);

// --- physics ---
class PxPhysics
{
public:
    PxScene* createScene(const PxSceneDesc& desc);
    PxRigidDynamic* createRigidDynamic(const PxTransform& pose);
    PxRigidStatic* createRigidStatic(const PxTransform& pose);
    PxMaterial* createMaterial(PxReal staticFriction, PxReal dynamicFriction, PxReal restitution);
    PxU32 getNbMaterials() const { return PxU32(m_Materials.size()); }
    PxU32 getMaterials(PxMaterial** buffer, PxU32 bufferSize, PxU32 startIndex = 0) const;
    // Null for bytes that are not a mesh of ours, or a damaged one.
    PxTriangleMesh* createTriangleMesh(PxInputStream& stream);
    PxConvexMesh* createConvexMesh(PxInputStream& stream);
    PxHeightField* createHeightField(const PxHeightFieldDesc& desc);
    const PxTolerancesScale& getTolerancesScale() const { return m_Scale; }
    void release();

    explicit PxPhysics(const PxTolerancesScale& scale) : m_Scale(scale) {}
    ~PxPhysics();

private:
    friend class PxMaterial;
    PxTolerancesScale m_Scale;
    std::vector<PxMaterial*> m_Materials;
};

PxPhysics* PxCreatePhysics(PxU32 version, PxFoundation& foundation, const PxTolerancesScale& scale, bool trackOutstandingAllocations = false,
                           void* profileZoneManager = nullptr);
PxPhysics* PxGetPhysics();
bool PxInitExtensions(PxPhysics& physics);
void PxCloseExtensions();

// Our cooked-mesh form, shared by the cooker and the mesh reader.
namespace PxCookedMesh
{
constexpr PxU32 kMagic = 0x4D43334Eu; // "N3CM"
constexpr PxU32 kVersion = 1;
constexpr PxU32 kKindTriangles = 0;
constexpr PxU32 kKindConvex = 1;
constexpr PxU32 kFlagFlipNormals = 1;
constexpr PxU32 kFlagInflate = 2;
constexpr PxU32 kMaxConvexVertices = 256;
constexpr PxU32 kMaxVertices = 65536;
constexpr PxU32 kMaxTriangles = 1u << 22;
} // namespace PxCookedMesh
} // namespace physx
