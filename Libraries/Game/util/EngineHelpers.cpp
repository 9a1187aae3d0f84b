/*
 * Reads the process's own command line and offers small helpers for delegates and UI rectangles.
 * The two argument lookups parse the command line anew on each call through PlayerCommandLine.
 */
#include "Libraries/Game/util/EngineHelpers.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "Libraries/NorvaEngine/MathTypes.h"
#include "Platform/Trevix/Exception.h"

namespace Game
{
std::vector<std::string> PlayerCommandLine()
{
    // Linux ends each argument here with a zero byte. If the file can't be opened, the text is
    // empty and so is the list.
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string> arguments;
    for (size_t start = 0; start < text.size();)
    {
        const size_t end = text.find('\0', start);
        arguments.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return arguments;
}

std::string PlayerCommandLineValue(const std::string& name)
{
    const std::vector<std::string> arguments = PlayerCommandLine();
    // Stops one short of the end, so a name in last place has no value and gives the empty text,
    // the same as a missing name.
    for (size_t i = 0; i + 1 < arguments.size(); ++i)
        if (arguments[i] == name)
            return arguments[i + 1];
    return std::string();
}

bool HasPlayerSwitch(const std::string& name)
{
    const std::vector<std::string> arguments = PlayerCommandLine();
    return std::find(arguments.begin(), arguments.end(), name) != arguments.end();
}

// Two delegates match when both method and target are the same, even if they are separate objects.
bool DelegateContains(trx::Delegate* list, trx::Delegate* target)
{
    // A combined target equals no single member.
    if (list == nullptr || target == nullptr || target->Count() != 1)
        return false;
    trx::Delegate* wanted = target->At(0);
    for (int32_t i = 0; i < list->Count(); ++i)
    {
        trx::Delegate* member = list->At(i);
        if (member->m_method == wanted->m_method && member->m_target == wanted->m_target)
            return true;
    }
    return false;
}

void RectStretch::Fill(NorvaEngine::RectTransform* rect)
{
    if (rect == nullptr)
        trx::RaiseNullReferenceException();
    // Only the offsets are reset; the anchors stay as the caller set them.
    rect->set_offsetMin(NorvaEngine::Vector2{0, 0});
    rect->set_offsetMax(NorvaEngine::Vector2{0, 0});
}
} // namespace Game
