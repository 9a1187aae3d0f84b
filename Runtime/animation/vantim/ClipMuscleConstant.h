#pragma once
// The form of a clip that the Vantim core evaluates: every curve resampled
// into streamed (cubic keys), dense (even samples) and constant parts, the
// slots they feed, start and stop values, root and humanoid settings. It
// lives as an offset-pointer blob in its clip's chained allocator.
#include <cstdint>
#include <string>

#include "Runtime/animation/vantim/OffsetPtr.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/animation/vantim/MuscleClipAttributes.h"
#include "Runtime/serialize/transfer/TransferFlags.h"

namespace vantim
{
// Four-lane vectors; the three-lane form ignores its fourth lane.
struct alignas(16) float4
{
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;

    static const char* GetTypeString() { return "float4"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(w, "w");
    }
};

struct alignas(16) float3
{
    float x = 0.0f, y = 0.0f, z = 0.0f, unused = 0.0f;

    static const char* GetTypeString() { return "float3"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
    }
};

struct xform
{
    float3 t;
    float4 q{0.0f, 0.0f, 0.0f, 1.0f};
    float3 s{1.0f, 1.0f, 1.0f, 0.0f};

    static const char* GetTypeString() { return "xform"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(t, "t", kMetaAABBVector);
        transfer.Transfer(q, "q", kMetaAABBVector);
        transfer.Transfer(s, "s", kMetaAABBVector);
    }
};

struct HumanGoal
{
    xform m_X;
    float m_WeightT = 0.0f;
    float m_WeightR = 0.0f;
    float3 m_HintT;
    float m_HintWeightT = 0.0f;

    static const char* GetTypeString() { return "HumanGoal"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct HandPose
{
    xform m_GrabX;
    StaticArray<float, 20> m_DoFArray = {};
    float m_Override = 0.0f;
    float m_CloseOpen = 0.0f;
    float m_InOut = 0.0f;
    float m_Grab = 0.0f;

    static const char* GetTypeString() { return "HandPose"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct HumanPose
{
    xform m_RootX;
    float3 m_LookAtPosition;
    float4 m_LookAtWeight;
    StaticArray<HumanGoal, 4> m_GoalArray;
    HandPose m_LeftHandPose;
    HandPose m_RightHandPose;
    StaticArray<float, 52> m_DoFArray = {};
    StaticArray<float3, 7> m_TDoFArray;

    static const char* GetTypeString() { return "HumanPose"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct StreamedClip
{
    OffsetArray<uint32_t> data;
    uint32_t curveCount = 0;

    static const char* GetTypeString() { return "StreamedClip"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(data, "data");
        transfer.Transfer(curveCount, "curveCount");
    }
};

struct DenseClip
{
    int32_t m_FrameCount = 0;
    uint32_t m_CurveCount = 0;
    float m_SampleRate = 0.0f;
    float m_BeginTime = 0.0f;
    OffsetArray<float> m_SampleArray;

    static const char* GetTypeString() { return "DenseClip"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_FrameCount, "m_FrameCount");
        transfer.Transfer(m_CurveCount, "m_CurveCount");
        transfer.Transfer(m_SampleRate, "m_SampleRate");
        transfer.Transfer(m_BeginTime, "m_BeginTime");
        transfer.Transfer(m_SampleArray, "m_SampleArray");
    }
};

struct ConstantClip
{
    OffsetArray<float> data;

    static const char* GetTypeString() { return "ConstantClip"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(data, "data");
    }
};

// One typed value slot: a name hash, a type code (10 until read) and its index in its group.
struct ValueConstant
{
    uint32_t m_ID = 0;
    uint32_t m_Type = 10;
    uint32_t m_Index = 0;

    static const char* GetTypeString() { return "ValueConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ID, "m_ID");
        transfer.Transfer(m_Type, "m_Type");
        transfer.Transfer(m_Index, "m_Index");
    }
};

struct ValueArrayConstant
{
    OffsetArray<ValueConstant> m_ValueArray;

    static const char* GetTypeString() { return "ValueArrayConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ValueArray, "m_ValueArray");
    }
};

// Curves count streamed first, then dense, then constant.
struct Clip
{
    StreamedClip m_StreamedClip;
    DenseClip m_DenseClip;
    ConstantClip m_ConstantClip;
    OffsetPtr<ValueArrayConstant> m_Binding;

    static const char* GetTypeString() { return "Clip"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_StreamedClip, "m_StreamedClip");
        transfer.Transfer(m_DenseClip, "m_DenseClip");
        transfer.Transfer(m_ConstantClip, "m_ConstantClip");
        transfer.Transfer(m_Binding, "m_Binding");
    }
};

struct ValueDelta
{
    float m_Start = 0.0f;
    float m_Stop = 0.0f;

    static const char* GetTypeString() { return "ValueDelta"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Start, "m_Start");
        transfer.Transfer(m_Stop, "m_Stop");
    }
};

// The largest curve count a clip may have: bindings index curves in 16 bits.
constexpr uint64_t kMaxClipCurveCount = 32767;

struct ClipMuscleConstant
{
    HumanPose m_DeltaPose;
    xform m_StartX;
    xform m_StopX;
    xform m_LeftFootStartX;
    xform m_RightFootStartX;
    float3 m_AverageSpeed;
    OffsetPtr<Clip> m_Clip;
    float m_StartTime = 0.0f;
    float m_StopTime = 1.0f;
    float m_OrientationOffsetY = 0.0f;
    float m_Level = 0.0f;
    float m_CycleOffset = 0.0f;
    float m_AverageAngularSpeed = 0.0f;
    StaticArray<int32_t, kMuscleClipAttributeCount> m_IndexArray;
    OffsetArray<ValueDelta> m_ValueArrayDelta;
    OffsetArray<float> m_ValueArrayReferencePose;
    bool m_Mirror = false;
    bool m_LoopTime = false;
    bool m_LoopBlend = false;
    bool m_LoopBlendOrientation = false;
    bool m_LoopBlendPositionY = false;
    bool m_LoopBlendPositionXZ = false;
    bool m_StartAtOrigin = true;
    bool m_KeepOriginalOrientation = false;
    bool m_KeepOriginalPositionY = true;
    bool m_KeepOriginalPositionXZ = false;
    bool m_HeightFromFeet = false;

    ClipMuscleConstant()
    {
        for (int32_t& index : m_IndexArray)
            index = -1;
    }

    static const char* GetTypeString() { return "ClipMuscleConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The constant and what it reaches as one position-independent byte block
// (root at 0, 8-byte offsets, native order); false when the writer failed.
bool WriteClipMuscleConstantBlob(const ClipMuscleConstant& constant, dynamic_array<uint8_t>& blob);
// A private copy in one block: the holder's block when it still takes the
// copy from its first 16-aligned byte, else a new one from the allocator (the
// old one given back). Null, keeping no copy, when no block can hold it.
ClipMuscleConstant* CopyClipMuscleConstant(const ClipMuscleConstant& constant, memory::Allocator& allocator, void*& block, uint64_t& blockSize);

// Streamed + dense + constant curves; 0 without a clip record.
uint64_t GetClipCurveCount(const ClipMuscleConstant& constant);

// The checks every read constant passes before anything samples it: stream
// frames and keys inside the data with curve indices below the streamed
// count, dense samples = frames x curves, slot and value positions below the
// curve count, as many curves bound as the constant holds, at most
// kMaxClipCurveCount curves, finite times; and the curve rule the legacy
// curves follow too (ClipValueRules.h): frames in time order, every streamed
// segment, dense sample, constant, value delta and reference value within
// its bound. False with the reason.
bool ValidateClipMuscleConstant(const ClipMuscleConstant& constant, uint64_t boundCurveCount, std::string& reason);
} // namespace vantim
