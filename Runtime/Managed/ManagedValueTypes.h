#pragma once
// The script API's maths value structs paired with the engine structs of the
// same layout that the internal-call bodies take for them.
#include "Libraries/NorvaEngine/MathTypes.h"
#include "Runtime/Managed/InternalCallRegistry.h"

struct Vector2f;
struct Vector3f;
struct Quaternionf;
class Matrix4x4f;
struct Ray;
template<class T>
struct KeyframeTpl;

namespace NorvaEngine::InternalCalls
{
template<>
struct NativeOf<NorvaEngine::Vector2>
{
    using type = Vector2f;
};
template<>
struct NativeOf<NorvaEngine::Vector3>
{
    using type = Vector3f;
};
template<>
struct NativeOf<NorvaEngine::Quaternion>
{
    using type = Quaternionf;
};
template<>
struct NativeOf<NorvaEngine::Matrix4x4>
{
    using type = Matrix4x4f;
};
template<>
struct NativeOf<NorvaEngine::Ray>
{
    using type = ::Ray;
};
template<>
struct NativeOf<NorvaEngine::Keyframe>
{
    using type = KeyframeTpl<float>;
};
} // namespace NorvaEngine::InternalCalls
