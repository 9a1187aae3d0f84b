/*
 * Builds, splits and rewrites slash-separated paths as plain text. The functions that return
 * std::string leave their inputs alone, while ConvertSeparatorsToForwardSlash edits in place and
 * SkipPathPrefix returns a pointer into the caller's text. ExtensionDot decides for both extension
 * functions where an extension starts, and ReplacePathRoot combines the separator conversion with
 * AppendPathName.
 */
#include "Runtime/core/utility/PathNameUtility.h"

#include <cstring>

std::string AppendPathName(std::string_view a, std::string_view b)
{
    if (a.empty())
        return std::string(b);
    if (b.empty())
        return std::string(a);
    // Both parts are non-empty by now, which back() and front() require. Joining "a/" and "/b"
    // drops one slash and gives "a/b".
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
    // A dot in a folder name starts no extension: in "a.b/c" the last dot is at 1 and a slash
    // follows it.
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
    // The dot goes too: "a.tar.gz" becomes "a.tar", and ".cfg" becomes empty because its dot is at
    // 0.
    const size_t dot = ExtensionDot(path);
    return dot == std::string_view::npos ? std::string(path) : std::string(path.substr(0, dot));
}

std::string DeleteLastPathNameComponent(std::string_view path, std::string_view separators)
{
    // For "a/b//", end stops at 3, the component starts at 2, and dropping the slash before it
    // leaves "a".
    size_t end = path.size();
    while (end > 0 && separators.find(path[end - 1]) != std::string_view::npos)
        --end;
    // Start of the last component.
    size_t componentStart = end;
    while (componentStart > 0 && separators.find(path[componentStart - 1]) == std::string_view::npos)
        --componentStart;
    // Either no separator precedes the component, or the path held nothing but separators.
    if (componentStart == 0)
        return std::string();
    size_t parentEnd = componentStart;
    while (parentEnd > 0 && separators.find(path[parentEnd - 1]) != std::string_view::npos)
        --parentEnd;
    if (parentEnd == 0)
        return "/";
    return std::string(path.substr(0, parentEnd));
}

std::string DeleteFirstPathNameComponent(std::string_view path)
{
    // In "/a/b" the first component is the empty text before the slash, so the result is "a/b".
    const size_t slash = path.find('/');
    if (slash == std::string_view::npos)
        return std::string();
    return std::string(path.substr(slash + 1));
}

std::string StripLeadingSlash(std::string_view path)
{
    if (path.size() > 1 && path[0] == '/' && path[1] != '/')
        return std::string(path.substr(1));
    return std::string(path);
}

void ConvertSeparatorsToForwardSlash(char* text)
{
    if (text == nullptr)
        return;
    for (; *text != '\0'; ++text)
        if (*text == '\\')
            *text = '/';
}

void ConvertSeparatorsToForwardSlash(std::string& text)
{
    for (char& c : text)
        if (c == '\\')
            c = '/';
}

// The prefix is matched as characters, not as whole components: skipping "root" in "rootless/a"
// gives "less/a". prefixLength must not exceed the length of prefix, and the result is valid only
// as long as text is.
const char* SkipPathPrefix(const char* text, const char* prefix, size_t prefixLength, bool anchored)
{
    if (text == nullptr || prefix == nullptr)
        return text;
    const char* rest = nullptr;
    if (anchored)
    {
        if (std::strncmp(text, prefix, prefixLength) == 0)
            rest = text + prefixLength;
    }
    else
    {
        const std::string_view haystack(text);
        const size_t at = haystack.find(std::string_view(prefix, prefixLength));
        if (at != std::string_view::npos)
            rest = text + at + prefixLength;
    }
    if (rest == nullptr)
        return text;
    while (*rest == '/')
        ++rest;
    return rest;
}

std::string ReplacePathRoot(std::string_view path, std::string_view oldRoot, std::string_view newRoot)
{
    std::string fixedPath(path);
    std::string fixedNewRoot(newRoot);
    // Conversion swaps characters one for one, so the length of oldRoot still marks the same spot.
    // For "old\a", "old" and "new" the cut is 3, "/a" is left and the result is "new/a".
    ConvertSeparatorsToForwardSlash(fixedPath);
    ConvertSeparatorsToForwardSlash(fixedNewRoot);
    // A root longer than the path leaves nothing to keep rather than reading past it.
    const size_t cut = oldRoot.size() < fixedPath.size() ? oldRoot.size() : fixedPath.size();
    return AppendPathName(fixedNewRoot, std::string_view(fixedPath).substr(cut));
}
