/*
 * Trims, converts and re-roots slash-separated paths held as text. ReplacePathRoot normalises its
 * own copies with ConvertSeparatorsToForwardSlash and joins the pieces through AppendPathName; the
 * other functions stand alone.
 */
#include "Runtime/core/utility/PathNames.h"

#include <cstring>

#include "Runtime/core/utility/PathNameUtility.h"

std::string DeleteFirstPathNameComponent(std::string_view path)
{
    const size_t slash = path.find('/');
    if (slash == std::string_view::npos)
        return std::string();
    return std::string(path.substr(slash + 1));
}

std::string StripLeadingSlash(std::string_view path)
{
    // The size test comes first so that path[1] exists when it is read.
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

const char* SkipPathPrefix(const char* text, const char* prefix, size_t prefixLength, bool anchored)
{
    if (text == nullptr || prefix == nullptr)
        return text;
    // Stays null until a match is found, which keeps "no match" apart from a match that ends at
    // the end of text.
    const char* rest = nullptr;
    if (anchored)
    {
        if (std::strncmp(text, prefix, prefixLength) == 0)
            rest = text + prefixLength;
    }
    else
    {
        const std::string_view haystack(text);
        // The match may lie inside a component. An empty prefix matches at 0, so just the leading
        // slashes are skipped.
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
    ConvertSeparatorsToForwardSlash(fixedPath);
    ConvertSeparatorsToForwardSlash(fixedNewRoot);
    // A root longer than the path leaves nothing to keep rather than reading past it.
    const size_t cut = oldRoot.size() < fixedPath.size() ? oldRoot.size() : fixedPath.size();
    // When the cut takes the whole path, the remainder is empty and AppendPathName returns the new
    // root with no slash added.
    return AppendPathName(fixedNewRoot, std::string_view(fixedPath).substr(cut));
}
