/*
 * Turns a sound file of the content folder into a clip's stored fields plus a run of bytes in a
 * resource file. The source is checked and read whole, then decoded once to prove that it plays
 * and to measure it; the decoded samples are dropped and the file's own bytes are what gets
 * stored. Clips that share a resource string are appended one after another, each remembering its
 * offset and size. The string reaches disk only through the separate write at the end, which must
 * follow the last import into it.
 */
#include "Tools/content/ContentAudioImport.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "Platform/AudioKit/Decoders.h"
#include "Runtime/audio/AudioClip.h"
#include "Tools/content/ContentTools.h"

namespace
{
// 64 << 20 is 67108864 bytes; a file of exactly that size still passes.
constexpr uintmax_t kLargestSoundFile = 64u << 20;

bool ReadSoundFile(const std::string& contentDir, const std::string& source, std::vector<uint8_t>& bytes, std::string& error)
{
    if (!IsContentRelativePath(source))
    {
        error = "\"" + source + "\" must be a relative path inside the content folder";
        return false;
    }
    std::error_code code;
    const std::filesystem::path folder = std::filesystem::canonical(contentDir, code);
    // Resolved only if the folder itself was, since a second call would overwrite the first error
    // in code.
    const std::filesystem::path resolved = code ? std::filesystem::path() : std::filesystem::canonical(std::filesystem::path(contentDir) / source, code);
    if (code || !std::filesystem::is_regular_file(resolved, code))
    {
        error = "\"" + source + "\" cannot be read";
        return false;
    }
    // A symbolic link on the way must not lead out of the folder.
    const auto [folderEnd, resolvedAt] = std::mismatch(folder.begin(), folder.end(), resolved.begin(), resolved.end());
    // The comparison goes by path component, not by character: /a/content matches the start of
    // /a/content/x.wav but not of /a/content2/x.wav. A source that resolves to the folder itself
    // is refused too.
    if (folderEnd != folder.end() || resolvedAt == resolved.end())
    {
        error = "\"" + source + "\" leads outside the content folder through a symbolic link";
        return false;
    }
    const uintmax_t length = std::filesystem::file_size(resolved, code);
    if (code || length > kLargestSoundFile)
    {
        error = "\"" + source + "\" is larger than " + std::to_string(kLargestSoundFile) + " bytes";
        return false;
    }
    // One read of the known size (not a character at a time); a file that
    // changed size meanwhile is not read.
    std::ifstream in(resolved, std::ios::binary);
    bytes.resize(size_t(length));
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(length));
    // A file that shrank gives a short read; one that grew still has a byte for peek to find.
    if (!in || size_t(in.gcount()) != length || in.peek() != std::char_traits<char>::eof())
    {
        error = "\"" + source + "\" cannot be read";
        return false;
    }
    return true;
}

// The stored bit depth of a WAV file, read as the kit reads it to play it.
int WavBitsPerSample(const std::vector<uint8_t>& bytes)
{
    audiokit::detail::WavFormat format;
    size_t offset = 0, size = 0;
    if (audiokit::detail::FindWavChunks(bytes.data(), bytes.size(), format, offset, size) != audiokit::OK)
        return 16;
    return audiokit::detail::BytesPerSample(format.format) * 8;
}
}

bool ImportAudioClip(const std::string& contentDir, const std::string& source, std::string& resourceBytes, const std::string& resourceName,
                     AudioClip& clip, std::string& error)
{
    std::vector<uint8_t> bytes;
    if (!ReadSoundFile(contentDir, source, bytes, error))
        return false;
    audiokit::detail::DecodedSound decoded;
    const audiokit::Result result = audiokit::detail::DecodeAny(bytes.data(), bytes.size(), audiokit::MODE_DEFAULT, nullptr, decoded);
    // Positive channels and rate also guard the divisions below.
    if (result != audiokit::OK || decoded.channels <= 0 || decoded.rate <= 0)
    {
        error = "\"" + source + "\" is not a WAV or Ogg Vorbis sound the engine can play (" + (audiokit::ErrorString)(result) + ")";
        return false;
    }
    // Nothing is appended before the sound has decoded, so a refused file leaves earlier clips'
    // bytes and offsets as they were. With 20 bytes present, 12 zeros bring the offset to 32; with
    // 32, the outer remainder makes the padding 0 instead of 16.
    resourceBytes.append((16 - resourceBytes.size() % 16) % 16, '\0');
    const uint64_t offset = resourceBytes.size();
    resourceBytes.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // Samples count every channel: 88200 stereo samples are 44100 frames, one second at 44100 Hz.
    const size_t frames = decoded.samples.Size() / size_t(decoded.channels);
    SampleClip::StoredFields fields;
    fields.loadType = 0;
    fields.channels = decoded.channels;
    fields.frequency = decoded.rate;
    fields.bitsPerSample = decoded.type == audiokit::SOUND_TYPE_WAV ? WavBitsPerSample(bytes) : 16;
    fields.length = float(double(frames) / double(decoded.rate));
    fields.preloadAudioData = true;
    fields.resource.m_Source = resourceName;
    fields.resource.m_Offset = offset;
    fields.resource.m_Size = bytes.size();
    fields.compressionFormat = decoded.type == audiokit::SOUND_TYPE_OGGVORBIS ? 1 : 0;
    clip.SetStoredFields(fields);
    return true;
}

bool WriteResourceFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    // Closing flushes what is still buffered, so the state returned covers a failure in that last
    // write.
    out.close();
    return bool(out);
}
