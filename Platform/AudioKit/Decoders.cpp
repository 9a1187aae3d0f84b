/*
 * Turns WAV, Ogg Vorbis or headerless PCM bytes already in memory into interleaved float samples.
 * DecodeAny picks the path from the mode and the leading bytes: WAV and raw data go through
 * ConvertPcm, which reads sample by sample with SampleAt, while Vorbis goes through libvorbisfile,
 * fed by a MemoryReader. FindWavChunks and ConvertFrames do the WAV steps separately, for locating
 * the data and converting a stretch of it into a caller's buffer. No state is kept between calls,
 * and each decoder sets the rate and type only once the samples are complete.
 */
#include "Platform/AudioKit/Decoders.h"
#include "Platform/AudioKit/Streams.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>

namespace audiokit::detail {
namespace {

uint32_t ReadU32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Integer formats are divided by half their range, so the lowest value gives -1.0 and the highest
// lands at or just under 1.0. The bytes are assembled one at a time, so p needs no alignment.
float SampleAt(const uint8_t* p, int format) {
  switch (format) {
    case SOUND_FORMAT_PCM8:
      // 8-bit samples are unsigned with silence at 128: 0 gives -1.0, 128 gives 0.0 and 255 gives
      // about 0.992.
      return (static_cast<int>(p[0]) - 128) / 128.0f;
    case SOUND_FORMAT_PCM16:
      return static_cast<int16_t>(ReadU16(p)) / 32768.0f;
    case SOUND_FORMAT_PCM24: {
      // The three bytes go into the top of the word so that the shift back down extends the sign:
      // FF FF FF becomes 0xFFFFFF00, which is -256, and then -1.
      int32_t v = static_cast<int32_t>((uint32_t{p[0]} << 8) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 24));
      return static_cast<float>(v >> 8) / 8388608.0f;
    }
    case SOUND_FORMAT_PCM32:
      // Divided as a double, which holds every 32-bit integer exactly; rounding to float happens
      // once, at the end.
      return static_cast<float>(static_cast<int32_t>(ReadU32(p)) / 2147483648.0);
    case SOUND_FORMAT_PCMFLOAT: {
      uint32_t bits = ReadU32(p);
      float v;
      std::memcpy(&v, &bits, sizeof v);
      // Non-finite samples would poison every bus they are mixed into.
      if (!(v == v) || v > 1e4f || v < -1e4f) return 0.0f;
      return v;
    }
    default:
      return 0.0f;
  }
}

Result ConvertPcm(const uint8_t* data, size_t bytes, int format, int channels, DecodedSound& out) {
  const int width = BytesPerSample(format);
  if (width == 0 || channels < 1 || channels > kMaxSoundChannels) return ERR_FORMAT;
  // Rounds down to whole frames, so a cut-off tail is dropped: 10 bytes of 16-bit stereo give 2
  // frames, and the last 2 bytes are ignored.
  const size_t frames = bytes / (static_cast<size_t>(width) * channels);
  const size_t count = frames * channels;
  if (count > kMaxDecodedSamples) return ERR_FILE_BAD;
  if (!out.samples.Resize(count)) return ERR_MEMORY;
  float* dst = out.samples.Data();
  for (size_t i = 0; i < count; ++i) dst[i] = SampleAt(data + i * width, format);
  out.channels = channels;
  return OK;
}

// libvorbisfile reads through these over the bytes already in memory.
struct MemoryReader {
  const uint8_t* data;
  size_t size;
  // Stays at or below size; VorbisRead subtracts the two unsigned values and relies on it.
  size_t position;
};

size_t VorbisRead(void* ptr, size_t size, size_t count, void* source) {
  auto* reader = static_cast<MemoryReader*>(source);
  if (size == 0) return 0;
  const size_t left = reader->size - reader->position;
  // Only whole items are copied, as with fread; dividing what is left avoids a count * size
  // product that could overflow.
  const size_t items = std::min(count, left / size);
  std::memcpy(ptr, reader->data + reader->position, items * size);
  reader->position += items * size;
  return items;
}

int VorbisSeek(void* source, ogg_int64_t offset, int whence) {
  auto* reader = static_cast<MemoryReader*>(source);
  ogg_int64_t base = 0;
  if (whence == SEEK_CUR) base = static_cast<ogg_int64_t>(reader->position);
  else if (whence == SEEK_END) base = static_cast<ogg_int64_t>(reader->size);
  else if (whence != SEEK_SET) return -1;
  // base is never negative here, so only a positive offset can overflow the sum.
  if ((offset > 0 && base > INT64_MAX - offset)) return -1;
  const ogg_int64_t target = base + offset;
  // A target equal to size is valid: libvorbisfile seeks to the end and asks for the position to
  // learn the length.
  if (target < 0 || target > static_cast<ogg_int64_t>(reader->size)) return -1;
  reader->position = static_cast<size_t>(target);
  return 0;
}

long VorbisTell(void* source) { return static_cast<long>(static_cast<MemoryReader*>(source)->position); }

}  // namespace

int BytesPerSample(int format) {
  switch (format) {
    case SOUND_FORMAT_PCM8: return 1;
    case SOUND_FORMAT_PCM16: return 2;
    case SOUND_FORMAT_PCM24: return 3;
    case SOUND_FORMAT_PCM32:
    case SOUND_FORMAT_PCMFLOAT: return 4;
    default: return 0;
  }
}

DecodedSound::DecodedSound() = default;
DecodedSound::DecodedSound(DecodedSound&&) noexcept = default;
DecodedSound& DecodedSound::operator=(DecodedSound&&) noexcept = default;
DecodedSound::~DecodedSound() = default;

// The order matters: a streamed or compressed sound answers from its own count, and only otherwise
// do the decoded samples count, where 6 samples in 2 channels make 3 frames.
size_t DecodedSound::Frames() const {
  if (stream != nullptr) return static_cast<size_t>(stream->Frames());
  if (compressed.Size() > 0) return compressedFrames;
  return channels > 0 ? samples.Size() / static_cast<size_t>(channels) : 0;
}

bool IsWav(const uint8_t* data, size_t size) {
  return size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WAVE", 4) == 0;
}
bool IsOgg(const uint8_t* data, size_t size) { return size >= 4 && std::memcmp(data, "OggS", 4) == 0; }

// Whether the first Ogg page opens a Vorbis stream (its identification
// header): such a file that fails to open is broken rather than of another
// format.
bool StartsVorbis(const uint8_t* data, size_t size) {
  if (size < 27) return false;
  // The page header is 27 bytes, and its last byte counts the entries of the segment table that
  // follows. With one entry the packet starts at 28, so at least 35 bytes are needed.
  const size_t body = 27 + size_t{data[26]};
  return body + 7 <= size && data[body] == 0x01 && std::memcmp(data + body + 1, "vorbis", 6) == 0;
}

// The caller must have checked that chunkSize bytes are readable at f. out is written only on
// success.
Result ParseWavFormat(const uint8_t* f, uint32_t chunkSize, WavFormat& out) {
  if (chunkSize < 16) return ERR_FILE_BAD;
  uint16_t tag = ReadU16(f);
  const int channels = ReadU16(f + 2);
  const uint32_t rate = ReadU32(f + 4);
  const int blockAlign = ReadU16(f + 12);
  const int bits = ReadU16(f + 14);
  if (tag == 0xFFFE) {  // extensible: the real tag opens the sub-format id
    if (chunkSize < 40) return ERR_FILE_BAD;
    tag = ReadU16(f + 24);
  }
  int format = SOUND_FORMAT_NONE;
  if (tag == 1 && bits == 8) format = SOUND_FORMAT_PCM8;
  else if (tag == 1 && bits == 16) format = SOUND_FORMAT_PCM16;
  else if (tag == 1 && bits == 24) format = SOUND_FORMAT_PCM24;
  else if (tag == 1 && bits == 32) format = SOUND_FORMAT_PCM32;
  else if (tag == 3 && bits == 32) format = SOUND_FORMAT_PCMFLOAT;
  else return ERR_FORMAT;
  // blockAlign must match the tightly packed frame size, 4 for 16-bit stereo, because the
  // converters step through samples without padding.
  if (channels < 1 || channels > kMaxSoundChannels || rate < 1000 || rate > 384000 ||
      blockAlign != channels * BytesPerSample(format)) {
    return ERR_FILE_BAD;
  }
  out = WavFormat{format, channels, static_cast<int>(rate), blockAlign};
  return OK;
}

// Makes no checks: data must hold frames * blockAlign bytes, and out must have room for frames *
// channels floats.
void ConvertFrames(const uint8_t* data, size_t frames, const WavFormat& format, float* out) {
  const int width = BytesPerSample(format.format);
  const size_t count = frames * static_cast<size_t>(format.channels);
  for (size_t i = 0; i < count; ++i) out[i] = SampleAt(data + i * width, format.format);
}

Result FindWavChunks(const uint8_t* data, size_t size, WavFormat& format, size_t& dataOffset, size_t& dataSize) {
  if (!IsWav(data, size)) return ERR_FORMAT;
  // The RIFF size may understate or overstate; only the bytes present count,
  // and every chunk must lie inside them.
  size_t pos = 12;
  bool haveFormat = false;
  while (pos + 8 <= size) {
    const uint8_t* chunk = data + pos;
    const uint32_t chunkSize = ReadU32(chunk + 4);
    const size_t body = pos + 8;
    // The loop condition keeps body within size, so the subtraction cannot wrap; comparing this
    // way also avoids overflow from a huge chunkSize.
    if (chunkSize > size - body) return ERR_FILE_BAD;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      const Result r = ParseWavFormat(data + body, chunkSize, format);
      if (r != OK) return r;
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      // The format has to precede the data, since the search ends at the first data chunk.
      if (!haveFormat) return ERR_FILE_BAD;
      dataOffset = body;
      dataSize = chunkSize;
      return OK;
    }
    // Chunks are padded to an even length: one of 5 bytes at 12 has its body at 20 and the next
    // chunk at 26.
    pos = body + chunkSize + (chunkSize & 1u);
  }
  return ERR_FILE_BAD;
}

Result DecodeWav(const uint8_t* data, size_t size, DecodedSound& out) {
  WavFormat format{};
  size_t offset = 0, bytes = 0;
  Result r = FindWavChunks(data, size, format, offset, bytes);
  if (r != OK) return r;
  r = ConvertPcm(data + offset, bytes, format.format, format.channels, out);
  if (r != OK) return r;
  out.rate = format.rate;
  out.type = SOUND_TYPE_WAV;
  return OK;
}

// Samples are appended to out.samples, so it must come in empty; leftovers would also distort the
// length check at the end.
Result DecodeVorbis(const uint8_t* data, size_t size, DecodedSound& out) {
  if (!IsOgg(data, size)) return ERR_FORMAT;
  MemoryReader reader{data, size, 0};
  OggVorbis_File file;
  // No close callback, because the bytes belong to the caller and ov_clear has nothing to close.
  ov_callbacks callbacks{VorbisRead, VorbisSeek, nullptr, VorbisTell};
  const int opened = ov_open_callbacks(&reader, &file, nullptr, 0, callbacks);
  // An Ogg file carrying another codec answers ERR_FORMAT, while one that begins as Vorbis but
  // cannot be opened answers ERR_FILE_BAD.
  if (opened != 0) return opened == OV_ENOTVORBIS && !StartsVorbis(data, size) ? ERR_FORMAT : ERR_FILE_BAD;
  Result result = OK;
  const vorbis_info* info = ov_info(&file, -1);
  if (info == nullptr || info->channels < 1 || info->channels > kMaxSoundChannels || info->rate < 1000 ||
      info->rate > 384000) {
    result = ERR_FILE_BAD;
  }
  const int channels = info != nullptr ? info->channels : 0;
  int section = 0;
  while (result == OK) {
    float** pcm = nullptr;
    const long frames = ov_read_float(&file, &pcm, 4096, &section);
    if (frames == 0) break;
    if (frames == OV_HOLE) continue;  // a gap in the data: go on with what follows
    if (frames < 0) {
      result = ERR_FILE_BAD;
      break;
    }
    // A chained stream may change its layout; only the first one is played.
    const vorbis_info* now = ov_info(&file, section);
    // The buffer is interleaved with the first channel count, so a section with a different count
    // fails the whole decode.
    if (now == nullptr || now->channels != channels) {
      result = ERR_FILE_BAD;
      break;
    }
    const size_t count = static_cast<size_t>(frames) * channels;
    // Checked before growing, so a small file that expands enormously stops at the limit.
    if (out.samples.Size() + count > kMaxDecodedSamples) {
      result = ERR_FILE_BAD;
      break;
    }
    const size_t start = out.samples.Size();
    if (!out.samples.Resize(start + count)) {
      result = ERR_MEMORY;
      break;
    }
    float* dst = out.samples.Data() + start;
    for (long i = 0; i < frames; ++i) {
      for (int c = 0; c < channels; ++c) {
        const float v = pcm[c][i];
        // libvorbisfile gives one array per channel; this interleaves them, so frame 3 of the
        // right channel in stereo goes to dst[7]. Decoded peaks may pass 1.0, so 1.3 is kept while
        // 9.0 becomes 4.0 and NaN becomes silence.
        dst[i * channels + c] = (v == v) ? std::clamp(v, -4.0f, 4.0f) : 0.0f;
      }
    }
  }
  if (result == OK && out.samples.Size() == 0) result = ERR_FILE_BAD;
  // The last page's position says how long the stream is; a file that
  // claims more than it holds was cut short or lies about its length.
  if (result == OK && channels > 0) {
    const ogg_int64_t claimed = ov_pcm_total(&file, -1);
    // With 88200 stereo samples decoded there are 44100 frames, so a claim of 48000 fails. A
    // negative claim is an error code and is passed over.
    if (claimed >= 0 && static_cast<uint64_t>(claimed) > out.samples.Size() / static_cast<size_t>(channels)) {
      result = ERR_FILE_BAD;
    }
  }
  if (result == OK) {
    out.channels = channels;
    // info points into file, so it has to be read before ov_clear.
    out.rate = static_cast<int>(info->rate);
    out.type = SOUND_TYPE_OGGVORBIS;
  } else {
    // Drops whatever was decoded before the failure, so no partial sound is left in out.
    out.samples.Free();
  }
  ov_clear(&file);
  return result;
}

Result DecodeRaw(const uint8_t* data, size_t size, int format, int channels, int rate, DecodedSound& out) {
  if (rate < 1000 || rate > 384000) return ERR_INVALID_PARAM;
  Result r = ConvertPcm(data, size, format, channels, out);
  // For raw data the format and channel count come from the caller, not from a file, so a bad one
  // is reported as a bad parameter.
  if (r != OK) return r == ERR_FORMAT ? ERR_INVALID_PARAM : r;
  out.rate = rate;
  out.type = SOUND_TYPE_RAW;
  return OK;
}

Result DecodeAny(const uint8_t* data, size_t size, Mode mode, const CreateSoundExInfo* exinfo, DecodedSound& out) {
  const int hint = exinfo != nullptr ? exinfo->suggestedsoundtype : SOUND_TYPE_UNKNOWN;
  // Tested before the signatures: in raw mode even bytes starting with "RIFF" are taken as
  // samples.
  if (mode & MODE_OPENRAW) {
    if (exinfo == nullptr) return ERR_INVALID_PARAM;
    if (hint != SOUND_TYPE_UNKNOWN && hint != SOUND_TYPE_RAW) return ERR_FORMAT;
    return DecodeRaw(data, size, exinfo->format, exinfo->numchannels, exinfo->defaultfrequency, out);
  }
  if (IsWav(data, size)) {
    // A hint only rejects, it never selects a decoder: WAV bytes hinted as Ogg Vorbis fail here
    // without being decoded.
    if (hint != SOUND_TYPE_UNKNOWN && hint != SOUND_TYPE_WAV) return ERR_FORMAT;
    return DecodeWav(data, size, out);
  }
  if (IsOgg(data, size)) {
    if (hint != SOUND_TYPE_UNKNOWN && hint != SOUND_TYPE_OGGVORBIS) return ERR_FORMAT;
    return DecodeVorbis(data, size, out);
  }
  return ERR_FORMAT;
}

}  // namespace audiokit::detail
