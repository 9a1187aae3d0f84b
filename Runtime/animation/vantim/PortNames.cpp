/*
 * Turns small integer indices into names and CRC-32 identifiers. The port table is assembled once
 * from the literal list, pairing each name with its checksum, and the two port getters read that
 * shared table. The trait getters go through one bounds-checked lookup over their own lists and
 * compute no identifier. An index outside a list gives an empty string, 0 or -1, so callers must
 * check for that instead of expecting a failure.
 */
#include "Runtime/animation/vantim/PortNames.h"

#include <cstring>
#include <iterator>

#include "Runtime/core/utility/Checksum.h"

namespace vantim
{
namespace
{
// The position is the port's index and the spelling decides its identifier, so moving an entry
// breaks stored indices and respelling one breaks stored ids. GravityWeight has to stay at 43 to
// agree with kGravityWeightPort. An initializer shorter than kPortCount still compiles but leaves
// null entries, on which strlen would fail.
const char* const kPortNames[kPortCount] = {
    "T", "Q", "S", "A", "B", "C", "D", "E", "X", "Y", "Z", "W", "Result", "Min", "Max", "Value", "MinMin", "MinMax", "MaxMin", "MaxMax", "In", "Out",
    "RangeA", "RangeB", "RangeC", "RangeD", "RangeE", "WeightA", "WeightB", "WeightC", "WeightD", "WeightE", "OutA", "OutB", "OutC", "OutD", "OutE",
    "Num", "Den", "Rem", "DampTime", "DeltaTime", "PreviousValue", "GravityWeight", "SrcRefX", "DstRefX", "SrcPivotX", "DstPivotX", "RefWeight",
    "PivotWeight", "XI", "XO", "Condition", "StateTime", "StateSpeed", "StateExitTime", "DoTransition", "NextStateStartTime", "TransitionDuration",
    "TransitionOffset", "TransitionStartTime", "StateMachineWeight", "TransitionTime", "BlendWeight", "StateWeight", "StabilizeFeet", "RootX",
    "LeftFoot.WeightT", "LeftFoot.WeightR", "RightFoot.WeightT", "RightFoot.WeightR", "ComputeSource", "LookAt", "LeftFootX", "RightFootX",
    "LeftFootSpeedT", "LeftFootSpeedQ", "RightFootSpeedT", "RightFootSpeedQ", "LeftFootStableT", "LeftFootStableQ", "RightFootStableT",
    "RightFootStableQ", "RootSpeedT", "RootSpeedQ", "RootStableT", "RootStableQ", "LeftFootProjX", "RightFootProjX", "PlantFeet", "LeftFootSafeX",
    "RightFootSafeX", "PositionX", "PositionY", "PositionZ", "QuaternionX", "QuaternionY", "QuaternionZ", "QuaternionW", "ScaleX", "ScaleY", "ScaleZ",
    "DynamicCurve",
};

const char* const kFingerNames[] = {"Thumb", "Index", "Middle", "Ring", "Little"};
const char* const kPhalanxNames[] = {"Proximal", "Intermediate", "Distal"};
const char* const kFingerDoFNames[] = {"1 Stretched", "Spread", "2 Stretched", "3 Stretched"};
const char* const kBoneNames[] = {"Hips", "LeftUpperLeg", "RightUpperLeg", "LeftLowerLeg", "RightLowerLeg", "LeftFoot", "RightFoot", "Spine",
                                  "Chest", "Neck", "Head", "LeftShoulder", "RightShoulder", "LeftUpperArm", "RightUpperArm", "LeftLowerArm",
                                  "RightLowerArm", "LeftHand", "RightHand", "LeftToes", "RightToes", "LeftEye", "RightEye", "Jaw"};
const char* const kMuscleNames[] = {
    "Spine Front-Back", "Spine Left-Right", "Spine Twist Left-Right", "Chest Front-Back", "Chest Left-Right", "Chest Twist Left-Right",
    "Neck Nod Down-Up", "Neck Tilt Left-Right", "Neck Turn Left-Right", "Head Nod Down-Up", "Head Tilt Left-Right", "Head Turn Left-Right",
    "Left Eye Down-Up", "Left Eye In-Out", "Right Eye Down-Up", "Right Eye In-Out", "Jaw Close", "Jaw Left-Right", "Left Upper Leg Front-Back",
    "Left Upper Leg In-Out", "Left Upper Leg Twist In-Out", "Left Lower Leg Stretch", "Left Lower Leg Twist In-Out", "Left Foot Up-Down",
    "Left Foot Twist In-Out", "Left Toes Up-Down", "Right Upper Leg Front-Back", "Right Upper Leg In-Out", "Right Upper Leg Twist In-Out",
    "Right Lower Leg Stretch", "Right Lower Leg Twist In-Out", "Right Foot Up-Down", "Right Foot Twist In-Out", "Right Toes Up-Down",
    "Left Shoulder Down-Up", "Left Shoulder Front-Back", "Left Arm Down-Up", "Left Arm Front-Back", "Left Arm Twist In-Out", "Left Forearm Stretch",
    "Left Forearm Twist In-Out", "Left Hand Down-Up", "Left Hand In-Out", "Right Shoulder Down-Up", "Right Shoulder Front-Back", "Right Arm Down-Up",
    "Right Arm Front-Back", "Right Arm Twist In-Out", "Right Forearm Stretch", "Right Forearm Twist In-Out", "Right Hand Down-Up", "Right Hand In-Out",
};
// Values are indices into kBoneNames: 7, 8, 9 are Spine, Chest, Neck; 1 and 2 the upper legs; 11
// and 12 the shoulders. Reordering kBoneNames means changing these too.
const int32_t kTDoFBones[] = {7, 8, 9, 1, 2, 11, 12};

// N is deduced from the array, so a list can grow without touching its getter. The sign test comes
// first because a negative index cast to size_t would be huge.
template<size_t N>
const char* NameAt(const char* const (&names)[N], int32_t index)
{
    return index >= 0 && size_t(index) < N ? names[index] : "";
}

PortNameTable BuildPortNameTable()
{
    PortNameTable table;
    for (PortName& entry : table.entries)
        entry = PortName{0, nullptr};
    // The checksum covers the characters without the terminating zero. The entry keeps a pointer
    // to the literal, which lives as long as the program, so nothing is copied or freed.
    for (int32_t i = 0; i < kPortCount; ++i)
        table.entries[i] = PortName{ComputeCRC32(kPortNames[i], std::strlen(kPortNames[i])), kPortNames[i]};
    return table;
}
} // namespace

const PortNameTable& GetPortNameTable()
{
    // A function-local static avoids depending on the initialization order of other translation
    // units.
    static const PortNameTable s_Table = BuildPortNameTable();
    return s_Table;
}

uint32_t GetPortId(int32_t index)
{
    // The range check precedes the table access, so a bad index does not even trigger the build.
    return index >= 0 && index < kPortCount ? GetPortNameTable().entries[index].id : 0;
}

const char* GetPortName(int32_t index)
{
    return index >= 0 && index < kPortCount ? GetPortNameTable().entries[index].name : "";
}

const char* GetFingerName(int32_t index) { return NameAt(kFingerNames, index); }
const char* GetPhalanxName(int32_t index) { return NameAt(kPhalanxNames, index); }
const char* GetFingerDoFName(int32_t index) { return NameAt(kFingerDoFNames, index); }
const char* GetBoneName(int32_t index) { return NameAt(kBoneNames, index); }
const char* GetMuscleName(int32_t index) { return NameAt(kMuscleNames, index); }

int32_t GetTDoFBoneIndex(int32_t tdof)
{
    // The cast folds both range checks into one: -1 becomes 4294967295, which is not below 7. For
    // example 3 gives bone 1, LeftUpperLeg.
    return uint32_t(tdof) < std::size(kTDoFBones) ? kTDoFBones[tdof] : -1;
}
} // namespace vantim
