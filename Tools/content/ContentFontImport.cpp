// Fonts of the content: a Font described with "font" takes the bytes of a
// font file, either one of the content folder ("source") or an installed
// family found through fontconfig ("family"), and becomes a dynamic font.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <rapidjson/document.h>

#include "Runtime/text/Font.h"
#include "Runtime/text/FontFallback.h"
#include "Tools/content/ContentTools.h"

namespace
{
// Larger font files than this are refused (the largest CJK collections are
// about a quarter of it).
constexpr uintmax_t kLargestFontFile = 64u << 20;

bool ReadFontFile(const std::filesystem::path& path, std::vector<char>& bytes, std::string& error)
{
    std::error_code code;
    const uintmax_t length = std::filesystem::file_size(path, code);
    if (code || !std::filesystem::is_regular_file(path, code))
    {
        error = "\"" + path.string() + "\" cannot be read";
        return false;
    }
    if (length > kLargestFontFile)
    {
        error = "\"" + path.string() + "\" is larger than " + std::to_string(kLargestFontFile) + " bytes";
        return false;
    }
    // One read of the known size (not a character at a time); a file that
    // changed size meanwhile is not read.
    std::ifstream in(path, std::ios::binary);
    bytes.resize(size_t(length));
    in.read(bytes.data(), std::streamsize(length));
    if (!in || size_t(in.gcount()) != length || in.peek() != std::char_traits<char>::eof())
    {
        error = "\"" + path.string() + "\" cannot be read";
        return false;
    }
    return true;
}
} // namespace

bool ImportFontDescription(const std::string& contentDir, const rapidjson::Value& description, TextRendering::Font& font, std::string& error)
{
    if (!description.IsObject())
    {
        error = "must be an object {\"family\"} or {\"source\"}";
        return false;
    }
    std::filesystem::path path;
    if (description.HasMember("source"))
    {
        if (!description["source"].IsString())
        {
            error = "\"source\" must be the path of a font file";
            return false;
        }
        const std::string source = description["source"].GetString();
        if (!IsContentRelativePath(source))
        {
            error = "\"" + source + "\" must be a relative path inside the content folder";
            return false;
        }
        std::error_code code;
        const std::filesystem::path folder = std::filesystem::canonical(contentDir, code);
        const std::filesystem::path resolved = code ? std::filesystem::path() : std::filesystem::canonical(std::filesystem::path(contentDir) / source, code);
        if (code)
        {
            error = "\"" + source + "\" cannot be read";
            return false;
        }
        const auto [folderEnd, resolvedAt] = std::mismatch(folder.begin(), folder.end(), resolved.begin(), resolved.end());
        if (folderEnd != folder.end() || resolvedAt == resolved.end())
        {
            error = "\"" + source + "\" leads outside the content folder through a symbolic link";
            return false;
        }
        path = resolved;
    }
    else if (description.HasMember("family"))
    {
        if (!description["family"].IsString())
        {
            error = "\"family\" must be the name of an installed font family";
            return false;
        }
        const std::string family = description["family"].GetString();
        const TextRendering::SystemFontInfo info = TextRendering::FindSystemFont(family, false, false);
        if (info.path.empty())
        {
            error = "no installed font of the family \"" + family + "\"";
            return false;
        }
        path = info.path;
    }
    else
    {
        error = "needs a \"family\" or a \"source\" font file";
        return false;
    }
    std::vector<char> bytes;
    if (!ReadFontFile(path, bytes, error))
        return false;
    TextRendering::FontImpl& impl = font.GetImpl();
    impl.m_FontData.assign(bytes.data(), bytes.data() + bytes.size());
    impl.m_ConvertCase = TextRendering::kDynamicFont;
    impl.m_CharacterRects.clear();
    return true;
}
