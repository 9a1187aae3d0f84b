/*
 * Builds one log line per frame in LateUpdate: a head with the label and the animated fields,
 * followed by the transforms of the whole tree, gathered by recursion. Clip events arrive
 * separately through Mark and get lines of their own.
 */
#include "Libraries/FirstRunScripts/LegacyAnimationScripts.h"

#include <cstdio>
#include <string>

#include "Libraries/NorvaEngine/Application.h"
#include "Libraries/NorvaEngine/Debug.h"
#include "Libraries/NorvaEngine/MathTypes.h"
#include "Platform/Trevix/ClassBuilder.h"

namespace FirstRun
{
namespace
{
// Each entry starts with a space, so entries can be appended directly to one another; a very long
// name cuts the entry at the buffer's end.
std::string Describe(NorvaEngine::Transform* transform)
{
    const NorvaEngine::Vector3 p = transform->get_localPosition();
    const NorvaEngine::Quaternion q = transform->get_localRotation();
    const NorvaEngine::Vector3 s = transform->get_localScale();
    char text[256];
    std::snprintf(text, sizeof(text), " %s p(%.3f %.3f %.3f) q(%.3f %.3f %.3f %.3f) s(%.3f %.3f %.3f)", trx::ToUtf8(transform->get_name()).c_str(), p.x, p.y,
                  p.z, q.x, q.y, q.z, q.w, s.x, s.y, s.z);
    return text;
}

// Writes a parent before its children and the children in index order, so lines of different
// frames can be compared entry by entry.
void DescribeTree(NorvaEngine::Transform* transform, std::string& out)
{
    out += Describe(transform);
    const int32_t count = transform->get_childCount();
    for (int32_t i = 0; i < count; ++i)
        DescribeTree(transform->GetChild(i), out);
}

std::string Label(trx::String* label)
{
    return label != nullptr ? trx::ToUtf8(label) : std::string("?");
}
} // namespace

void LegacyAnimationProbe::LateUpdate()
{
    char head[96];
    // Only this head is bound by the fixed buffer; the tree goes into a growing string.
    std::snprintf(head, sizeof(head), "Legacy %s frame %d level %.3f applied %d:", Label(label).c_str(), NorvaEngine::Time::get_frameCount(), level, applied);
    std::string line = head;
    DescribeTree(get_transform(), line);
    NorvaEngine::Debug::Log(trx::String::FromUtf8(line));
}

void LegacyAnimationProbe::Mark(trx::String* what)
{
    char text[128];
    std::snprintf(text, sizeof(text), "Legacy %s frame %d event Mark(%s)", Label(label).c_str(), NorvaEngine::Time::get_frameCount(),
                  what != nullptr ? trx::ToUtf8(what).c_str() : "null");
    NorvaEngine::Debug::Log(trx::String::FromUtf8(text));
}
} // namespace FirstRun

TRX_DEFINE_CLASS(FirstRun::LegacyAnimationProbe)
