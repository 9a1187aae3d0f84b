// Decoding of whole sound files held in memory into interleaved floats.
// Every size a file states is checked against the bytes that are there, and
// the decoded length is capped, so a hostile file costs at most its cap.
#pragma once

#include "Platform/AudioKit/AudioKit.h"
#include "Platform/AudioKit/KitMemory.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace audiokit::detail {

// Samples (frames x channels) one sound may decode to.
constexpr size_t kMaxDecodedSamples = size_t{1} << 26;
constexpr int kMaxSoundChannels = 8;

class Stream;

struct DecodedSound {
  FloatBuffer samples;
  int channels = 0;
  int rate = 0;
  SoundType type = SOUND_TYPE_UNKNOWN;
  // A stream decodes as it plays: samples stay empty.
  std::unique_ptr<Stream> stream;
  // A compressed sample keeps its file's bytes, and every channel playing
  // it decodes them with a stream of its own.
  ByteBuffer compressed{MEMORY_SAMPLEDATA};
  size_t compressedFrames = 0;
  DecodedSound();
  DecodedSound(DecodedSound&&) noexcept;
  DecodedSound& operator=(DecodedSound&&) noexcept;
  ~DecodedSound();
  size_t Frames() const;
};

struct WavFormat {
  int format = SOUND_FORMAT_NONE;
  int channels = 0;
  int rate = 0;
  int blockAlign = 0;
};

bool IsWav(const uint8_t* data, size_t size);
bool IsOgg(const uint8_t* data, size_t size);
// Whether the first Ogg page opens a Vorbis stream (its identification
// header): such a file that fails to open is broken rather than of another
// format.
bool StartsVorbis(const uint8_t* data, size_t size);
// Bytes of one sample of a SoundFormat; 0 for none.
int BytesPerSample(int format);
// The body of a "fmt " chunk.
Result ParseWavFormat(const uint8_t* body, uint32_t chunkSize, WavFormat& out);
// A WAV file's format and where its data chunk lies, by the same bounds
// rules as decoding (every chunk inside the bytes present).
Result FindWavChunks(const uint8_t* data, size_t size, WavFormat& format, size_t& dataOffset, size_t& dataSize);
// Interleaved floats of `frames` frames of PCM laid out as `format` says.
void ConvertFrames(const uint8_t* data, size_t frames, const WavFormat& format, float* out);

// ERR_FORMAT when the bytes are not of the format at all, ERR_FILE_BAD when
// they are but break it (truncated, sizes that lie, impossible values).
Result DecodeWav(const uint8_t* data, size_t size, DecodedSound& out);
Result DecodeVorbis(const uint8_t* data, size_t size, DecodedSound& out);
Result DecodeRaw(const uint8_t* data, size_t size, int format, int channels, int rate, DecodedSound& out);

// Recognises the format; a suggested type that is not the file's answers
// ERR_FORMAT (so the caller may retry without it).
Result DecodeAny(const uint8_t* data, size_t size, Mode mode, const CreateSoundExInfo* exinfo, DecodedSound& out);

}  // namespace audiokit::detail
