#include "Runtime/core/utility/PathNameUtility.h"

std::string AppendPathName(std::string_view a, std::string_view b)
{
    if (a.empty())
        return std::string(b);
    if (b.empty())
        return std::string(a);
    const bool aSlash = a.back() == '/';
    const bool bSlash = b.front() == '/';
    std::string result(a);
    if (aSlash && bSlash)
        result.append(b.substr(1));
    else if (aSlash || bSlash)
        result.append(b);
    else
    {
        result.push_back('/');
        result.append(b);
    }
    return result;
}

std::string AppendPathNameExtension(std::string_view path, std::string_view extension)
{
    std::string result(path);
    if (extension.empty())
        return result;
    result.push_back('.');
    result.append(extension);
    return result;
}

std::string GetLastPathNameComponent(std::string_view path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return std::string(path);
    return std::string(path.substr(slash + 1));
}

namespace
{
size_t ExtensionDot(std::string_view path)
{
    const size_t dot = path.rfind('.');
    if (dot == std::string_view::npos)
        return std::string_view::npos;
    if (path.find('/', dot) != std::string_view::npos)
        return std::string_view::npos;
    return dot;
}
}

std::string GetPathNameExtension(std::string_view path)
{
    const size_t dot = ExtensionDot(path);
    return dot == std::string_view::npos ? std::string() : std::string(path.substr(dot + 1));
}

std::string DeletePathNameExtension(std::string_view path)
{
    const size_t dot = ExtensionDot(path);
    return dot == std::string_view::npos ? std::string(path) : std::string(path.substr(0, dot));
}

std::string DeleteLastPathNameComponent(std::string_view path, std::string_view separators)
{
    size_t end = path.size();
    while (end > 0 && separators.find(path[end - 1]) != std::string_view::npos)
        --end;
    // Start of the last component.
    size_t componentStart = end;
    while (componentStart > 0 && separators.find(path[componentStart - 1]) == std::string_view::npos)
        --componentStart;
    if (componentStart == 0)
        return std::string();
    size_t parentEnd = componentStart;
    while (parentEnd > 0 && separators.find(path[parentEnd - 1]) != std::string_view::npos)
        --parentEnd;
    if (parentEnd == 0)
        return "/";
    return std::string(path.substr(0, parentEnd));
}
