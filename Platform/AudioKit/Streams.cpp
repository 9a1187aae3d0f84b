/*
 * Turns WAV data, Ogg Vorbis data or a creator's callback into float frames, decoded one window at
 * a time. OpenStream recognises the format from the first bytes, and the opener it picks wraps the
 * byte source in a decoder and the decoder in a Stream; each owns the next, so dropping the Stream
 * also closes the file. Stream::Frame serves frames from its window and, when it must, has the
 * decoder seek or go on. LoadCompressed keeps Ogg data packed, and OpenCompressedStream reads
 * those same bytes without copying them, so the sound's bytes must outlive its streams.
 */
#include "Platform/AudioKit/Streams.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace audiokit::detail {
namespace {

// Frames a stream decodes at a time: a few mixer blocks.
constexpr size_t kWindowFrames = 4096;

// Little-endian, read byte by byte, so the pointer needs no alignment: the bytes 16, 1, 0, 0 give
// 272.
uint32_t StreamReadU32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

// A file window read ahead in blocks; the file stays open until the source goes.
class FileSource final : public ByteSource {
 public:
  // Takes over the open handle, which the destructor closes. Positions in this class count from
  // the window's offset, not from the start of the file.
  FileSource(const FileCallbacks& files, void* handle, void* userData, uint64_t offset, uint64_t size)
      : m_Files(files), m_Handle(handle), m_UserData(userData), m_Offset(offset), m_Size(size) {}
  ~FileSource() override {
    if (m_Files.close != nullptr) m_Files.close(m_Handle, m_UserData);
  }

  // Has to succeed before the first Read; the size given is the most that one refill asks of the
  // file.
  bool Allocate(size_t readAhead) { return m_Buffer.Resize(readAhead); }

  Result Read(uint8_t* dst, size_t bytes, size_t* got) override {
    *got = 0;
    while (*got < bytes && m_Position < m_Size) {
      // A place still inside the buffer, even after a seek backwards, is served without touching
      // the file.
      if (m_Position < m_BufferStart || m_Position >= m_BufferStart + m_BufferCount) {
        const Result r = Refill();
        // Bytes already copied are handed over as a success. A later Read starts from the place
        // that failed and tries again.
        if (r != OK) return *got > 0 ? OK : r;
        // The file ended before the size it reported. Without this break the loop would never
        // finish.
        if (m_BufferCount == 0) break;
      }
      const size_t at = static_cast<size_t>(m_Position - m_BufferStart);
      // Limited by the request, the buffer and the window. With 500 bytes buffered from 1000, a
      // request for 300 at 1400 copies 100, then refills at 1500 for the rest.
      const size_t n = std::min<size_t>({bytes - *got, m_BufferCount - at, static_cast<size_t>(m_Size - m_Position)});
      std::memcpy(dst + *got, m_Buffer.Data() + at, n);
      *got += n;
      m_Position += n;
    }
    return OK;
  }

  Result Seek(uint64_t position) override {
    // The exact end is allowed, and reads there give zero bytes. The file itself is not moved
    // until the next refill.
    if (position > m_Size) return ERR_FILE_COULDNOTSEEK;
    m_Position = position;
    return OK;
  }
  uint64_t Tell() const override { return m_Position; }
  uint64_t Size() const override { return m_Size; }

 private:
  // The next block from the current place; the file is asked to seek only
  // when the place is not where the last read stopped.
  Result Refill() {
    const uint64_t fileAt = m_Offset + m_Position;
    if (fileAt != m_FileAt) {
      // The callback takes a 32-bit position, so higher places are refused. A source read straight
      // through from offset 0 never needs the seek callback; any other offset needs it on the
      // first refill.
      if (m_Files.seek == nullptr || fileAt > 0xFFFFFFFFu) return ERR_FILE_COULDNOTSEEK;
      const Result r = m_Files.seek(m_Handle, static_cast<unsigned>(fileAt), m_UserData);
      if (r != OK) return r;
      m_FileAt = fileAt;
    }
    const size_t wanted = static_cast<size_t>(std::min<uint64_t>(m_Buffer.Size(), m_Size - m_Position));
    unsigned got = 0;
    const Result r = m_Files.read(m_Handle, m_Buffer.Data(), static_cast<unsigned>(wanted), &got, m_UserData);
    // A callback that claims more than was asked for must not push the count past the buffer.
    got = std::min<unsigned>(got, static_cast<unsigned>(wanted));
    m_BufferStart = m_Position;
    m_BufferCount = got;
    m_FileAt += got;
    // End of file counts as a short read, since the last bytes may arrive together with it.
    if (r != OK && r != ERR_FILE_EOF) return r;
    return OK;
  }

  FileCallbacks m_Files;
  void* m_Handle;
  void* m_UserData;
  uint64_t m_Offset;
  uint64_t m_Size;
  uint64_t m_Position = 0;
  uint64_t m_FileAt = 0;  // where the file stands: a file opens at its start
  ByteBuffer m_Buffer{MEMORY_STREAM_FILE};
  uint64_t m_BufferStart = 0;
  size_t m_BufferCount = 0;
};

// Holds its own copy, so the caller may free its data after Assign. Read clamps and Seek refuses
// places past the end, which keeps the remaining size from wrapping below zero.
class MemorySource final : public ByteSource {
 public:
  bool Assign(const uint8_t* data, size_t size) {
    if (!m_Bytes.Resize(size)) return false;
    std::memcpy(m_Bytes.Data(), data, size);
    return true;
  }
  Result Read(uint8_t* dst, size_t bytes, size_t* got) override {
    *got = std::min<size_t>(bytes, m_Bytes.Size() - m_Position);
    std::memcpy(dst, m_Bytes.Data() + m_Position, *got);
    m_Position += *got;
    return OK;
  }
  Result Seek(uint64_t position) override {
    if (position > m_Bytes.Size()) return ERR_FILE_COULDNOTSEEK;
    m_Position = static_cast<size_t>(position);
    return OK;
  }
  uint64_t Tell() const override { return m_Position; }
  uint64_t Size() const override { return m_Bytes.Size(); }

 private:
  ByteBuffer m_Bytes{MEMORY_STREAM_FILE};
  size_t m_Position = 0;
};

// Borrows the bytes without copying: they must stay in place for as long as the source is used.
class ViewedSource final : public ByteSource {
 public:
  ViewedSource(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}
  Result Read(uint8_t* dst, size_t bytes, size_t* got) override {
    *got = std::min<size_t>(bytes, m_Size - m_Position);
    std::memcpy(dst, m_Data + m_Position, *got);
    m_Position += *got;
    return OK;
  }
  Result Seek(uint64_t position) override {
    if (position > m_Size) return ERR_FILE_COULDNOTSEEK;
    m_Position = static_cast<size_t>(position);
    return OK;
  }
  uint64_t Tell() const override { return m_Position; }
  uint64_t Size() const override { return m_Size; }

 private:
  const uint8_t* m_Data;
  size_t m_Size;
  size_t m_Position = 0;
};

// Reads exactly `bytes` at `position`, or fails.
bool ReadAt(ByteSource& source, uint64_t position, uint8_t* dst, size_t bytes) {
  size_t got = 0;
  // A short read counts as a failure here, although the source itself reports it as OK.
  return source.Seek(position) == OK && source.Read(dst, bytes, &got) == OK && got == bytes;
}

class WavDecoder final : public StreamDecoder {
 public:
  WavDecoder(std::unique_ptr<ByteSource> source, const WavFormat& format, uint64_t dataAt, uint64_t dataBytes)
      : m_Source(std::move(source)), m_Format(format), m_DataAt(dataAt), m_DataBytes(dataBytes) {}

  // Room for the largest piece Decode takes: 16-bit stereo, at 4 bytes a frame, needs 16384 bytes.
  bool Allocate() { return m_Raw.Resize(kWindowFrames * static_cast<size_t>(m_Format.blockAlign)); }

  size_t Decode(float* dst, size_t frames) override {
    // Whole frames only: 10 bytes left at 4 bytes a frame give 2, and the odd 2 bytes are never
    // played.
    const uint64_t left = (m_DataBytes - m_Read) / static_cast<uint64_t>(m_Format.blockAlign);
    // Also held to the window size, because the raw buffer has room for no more.
    frames = static_cast<size_t>(std::min<uint64_t>({frames, left, kWindowFrames}));
    if (frames == 0) return 0;
    size_t got = 0;
    if (m_Source->Read(m_Raw.Data(), frames * m_Format.blockAlign, &got) != OK) return 0;
    const size_t whole = got / static_cast<size_t>(m_Format.blockAlign);
    m_Read += got;
    ConvertFrames(m_Raw.Data(), whole, m_Format, dst);
    return whole;
  }

  bool Seek(uint64_t frame) override {
    const uint64_t at = frame * static_cast<uint64_t>(m_Format.blockAlign);
    // A frame exactly at the end is accepted, and Decode then returns 0. The read count moves only
    // once the source has moved, so the two stay in step.
    if (at > m_DataBytes || m_Source->Seek(m_DataAt + at) != OK) return false;
    m_Read = at;
    return true;
  }

 private:
  std::unique_ptr<ByteSource> m_Source;
  WavFormat m_Format;
  uint64_t m_DataAt;
  uint64_t m_DataBytes;
  uint64_t m_Read = 0;
  ByteBuffer m_Raw{MEMORY_STREAM_DECODE};
};

// Walks the chunks through the source, checking each against its size.
Result OpenWav(std::unique_ptr<ByteSource> source, DecodedSound& out) {
  const uint64_t size = source->Size();
  // The chunks start after the 12 bytes of RIFF tag, size and WAVE tag, which OpenStream has
  // already matched.
  uint64_t pos = 12;
  bool haveFormat = false;
  WavFormat format{};
  while (pos + 8 <= size) {
    uint8_t header[8];
    if (!ReadAt(*source, pos, header, sizeof header)) return ERR_FILE_BAD;
    const uint32_t chunkSize = StreamReadU32(header + 4);
    const uint64_t body = pos + 8;
    // The loop condition keeps body within size, so this subtraction cannot wrap.
    if (chunkSize > size - body) return ERR_FILE_BAD;
    if (std::memcmp(header, "fmt ", 4) == 0) {
      // At most 40 bytes are read and a shorter chunk leaves zeros behind it, but the parser is
      // given the true chunk size.
      uint8_t fmt[40] = {};
      const size_t wanted = std::min<size_t>(chunkSize, sizeof fmt);
      if (!ReadAt(*source, body, fmt, wanted)) return ERR_FILE_BAD;
      const Result r = ParseWavFormat(fmt, chunkSize, format);
      if (r != OK) return r;
      haveFormat = true;
    } else if (std::memcmp(header, "data", 4) == 0) {
      // The layout must come before the samples, as the frame count and the decoder depend on it.
      if (!haveFormat) return ERR_FILE_BAD;
      const uint64_t frames = chunkSize / static_cast<uint64_t>(format.blockAlign);
      // The source moves away here, so each path below has to return; chunks after the data are
      // not looked at.
      auto decoder = std::make_unique<WavDecoder>(std::move(source), format, body, chunkSize);
      if (!decoder->Allocate()) return ERR_MEMORY;
      if (!decoder->Seek(0)) return ERR_FILE_COULDNOTSEEK;
      out.channels = format.channels;
      out.rate = format.rate;
      out.type = SOUND_TYPE_WAV;
      out.stream = std::make_unique<Stream>(std::move(decoder), format.channels, frames);
      // A constructor cannot return an error, so a failed window allocation is asked about here.
      return out.stream->Ready() ? OK : ERR_MEMORY;
    }
    // Chunks are padded to an even length: one of 5 bytes at 12 has its body at 20, and the next
    // starts at 26.
    pos = body + chunkSize + (chunkSize & 1u);
  }
  return ERR_FILE_BAD;
}

// Has the shape of fread and counts whole items: 10 bytes read with items of 4 return 2.
size_t SourceRead(void* ptr, size_t size, size_t count, void* source) {
  if (size == 0) return 0;
  size_t got = 0;
  static_cast<ByteSource*>(source)->Read(static_cast<uint8_t*>(ptr), size * count, &got);
  return got / size;
}

int SourceSeek(void* source, ogg_int64_t offset, int whence) {
  auto* s = static_cast<ByteSource*>(source);
  ogg_int64_t base = 0;
  if (whence == SEEK_CUR) base = static_cast<ogg_int64_t>(s->Tell());
  else if (whence == SEEK_END) base = static_cast<ogg_int64_t>(s->Size());
  else if (whence != SEEK_SET) return -1;
  // Only a positive offset can overflow, since the base is never negative.
  if (offset > 0 && base > INT64_MAX - offset) return -1;
  const ogg_int64_t target = base + offset;
  // Caught before the cast, which would turn a negative place into a huge one. Places past the end
  // are refused by the source's own Seek.
  if (target < 0) return -1;
  return s->Seek(static_cast<uint64_t>(target)) == OK ? 0 : -1;
}

long SourceTell(void* source) { return static_cast<long>(static_cast<ByteSource*>(source)->Tell()); }

// The library's state points at the byte source, so ov_clear runs in the destructor body, before
// the members are destroyed. It is skipped after a failed open, which the library has already
// cleared up.
class VorbisDecoder final : public StreamDecoder {
 public:
  explicit VorbisDecoder(std::unique_ptr<ByteSource> source) : m_Source(std::move(source)) {}
  ~VorbisDecoder() override {
    if (m_Open) ov_clear(&m_File);
  }

  int Open() {
    // There is no close callback: the source belongs to this object and not to the library.
    const ov_callbacks callbacks{SourceRead, SourceSeek, nullptr, SourceTell};
    const int opened = ov_open_callbacks(m_Source.get(), &m_File, nullptr, 0, callbacks);
    m_Open = opened == 0;
    if (m_Open) {
      const vorbis_info* info = ov_info(&m_File, -1);
      m_Channels = info != nullptr ? info->channels : 0;
    }
    return opened;
  }
  OggVorbis_File& File() { return m_File; }
  ByteSource& Source() { return *m_Source; }

  size_t Decode(float* dst, size_t frames) override {
    size_t done = 0;
    // Counted for each Decode call: fifteen gaps are skipped, the sixteenth ends the call with
    // what it has.
    int failures = 0;
    while (done < frames) {
      float** pcm = nullptr;
      int section = 0;
      // May return fewer frames than asked for, hence the loop. Zero is the end of the data.
      const long n = ov_read_float(&m_File, &pcm, static_cast<int>(std::min<size_t>(frames - done, 4096)), &section);
      if (n == 0) break;
      if (n < 0) {
        // A gap goes on with what follows; data that keeps failing ends here.
        if (n == OV_HOLE && ++failures < 16) continue;
        break;
      }
      // A chained stream may change its layout; only the first one is played.
      const vorbis_info* now = ov_info(&m_File, section);
      if (now == nullptr || now->channels != m_Channels) break;
      for (long i = 0; i < n; ++i) {
        for (int c = 0; c < m_Channels; ++c) {
          const float v = pcm[c][i];
          // The library gives one array per channel; this interleaves them, so in stereo frame
          // 102, channel 1 lands at 205. A NaN, the one value unequal to itself, becomes silence,
          // and wild peaks are held to 4.
          dst[(done + static_cast<size_t>(i)) * m_Channels + c] = (v == v) ? std::clamp(v, -4.0f, 4.0f) : 0.0f;
        }
      }
      done += static_cast<size_t>(n);
    }
    return done;
  }

  bool Seek(uint64_t frame) override {
    // The range is tested first so that the cast to a signed type cannot turn negative.
    return frame <= static_cast<uint64_t>(INT64_MAX) && ov_pcm_seek(&m_File, static_cast<ogg_int64_t>(frame)) == 0;
  }

 private:
  std::unique_ptr<ByteSource> m_Source;
  OggVorbis_File m_File{};
  bool m_Open = false;
  int m_Channels = 0;
};

Result OpenVorbis(std::unique_ptr<ByteSource> source, DecodedSound& out) {
  // Enough for the first Ogg page's 27-byte header, its longest segment table and the 7 bytes that
  // open a Vorbis packet.
  uint8_t first[27 + 255 + 7] = {};
  size_t peeked = 0;
  // OpenStream has already read the magic, so the source is rewound before the peek, and again for
  // the library.
  if (source->Seek(0) != OK || source->Read(first, sizeof first, &peeked) != OK || source->Seek(0) != OK) {
    return ERR_FILE_BAD;
  }
  auto decoder = std::make_unique<VorbisDecoder>(std::move(source));
  const int opened = decoder->Open();
  // Ogg data holding some other codec is an unsupported format; data that begins as Vorbis yet
  // does not open is a bad file.
  if (opened != 0) return opened == OV_ENOTVORBIS && !StartsVorbis(first, peeked) ? ERR_FORMAT : ERR_FILE_BAD;
  const vorbis_info* info = ov_info(&decoder->File(), -1);
  if (info == nullptr || info->channels < 1 || info->channels > kMaxSoundChannels || info->rate < 1000 ||
      info->rate > 384000) {
    return ERR_FILE_BAD;
  }
  const ogg_int64_t frames = ov_pcm_total(&decoder->File(), -1);
  // Positions and loop points are 32-bit frame counts.
  if (frames <= 0 || frames > ogg_int64_t{0xFFFFFFFF}) return ERR_FILE_BAD;
  out.channels = info->channels;
  out.rate = static_cast<int>(info->rate);
  out.type = SOUND_TYPE_OGGVORBIS;
  // The info lives in state the decoder holds on the heap, so it stays valid when the pointer to
  // the decoder moves.
  out.stream = std::make_unique<Stream>(std::move(decoder), info->channels, static_cast<uint64_t>(frames));
  return out.stream->Ready() ? OK : ERR_MEMORY;
}

// Knows no end of its own. The length is enforced by Stream::Frame, while Fill keeps asking until
// its window is full.
class CallbackDecoder final : public StreamDecoder {
 public:
  CallbackDecoder(Sound* sound, const CreateSoundExInfo& exinfo, const WavFormat& format)
      : m_Sound(sound), m_Read(exinfo.pcmreadcallback), m_SetPosition(exinfo.pcmsetposcallback), m_Format(format),
        m_Piece(exinfo.decodebuffersize != 0 ? std::min<size_t>(exinfo.decodebuffersize, kWindowFrames) : 1024) {}

  // One piece is the creator's buffer size, at most 4096 frames, or 1024 if none was given.
  bool Allocate() { return m_Raw.Resize(m_Piece * static_cast<size_t>(m_Format.blockAlign)); }

  size_t Decode(float* dst, size_t frames) override {
    // Larger requests are cut to one piece; Fill calls again, four times for a window at the
    // default size.
    frames = std::min(frames, m_Piece);
    const size_t bytes = frames * static_cast<size_t>(m_Format.blockAlign);
    // What the callback leaves unwritten plays as silence.
    std::memset(m_Raw.Data(), 0, bytes);
    // A failing callback looks like the end of the data to Fill.
    if (m_Read(m_Sound, m_Raw.Data(), static_cast<unsigned>(bytes)) != OK) return 0;
    ConvertFrames(m_Raw.Data(), frames, m_Format, dst);
    return frames;
  }

  bool Seek(uint64_t frame) override {
    if (m_SetPosition == nullptr) return true;  // the creator keeps its own place
    return m_SetPosition(m_Sound, 0, static_cast<unsigned>(frame), TIMEUNIT_PCM) == OK;
  }

 private:
  // Borrowed, and handed back to both callbacks, so the sound must outlive its stream.
  Sound* m_Sound;
  PCMReadCallback m_Read;
  PCMSetPosCallback m_SetPosition;
  WavFormat m_Format;
  size_t m_Piece;
  ByteBuffer m_Raw{MEMORY_STREAM_DECODE};
};

}  // namespace

Result OpenCallbackStream(Sound* sound, const CreateSoundExInfo& exinfo, DecodedSound& out) {
  const int width = BytesPerSample(exinfo.format);
  if (exinfo.pcmreadcallback == nullptr || width == 0 || exinfo.numchannels < 1 ||
      exinfo.numchannels > kMaxSoundChannels || exinfo.defaultfrequency < 1000 || exinfo.defaultfrequency > 384000 ||
      exinfo.length == 0) {
    return ERR_INVALID_PARAM;
  }
  const WavFormat format{exinfo.format, exinfo.numchannels, exinfo.defaultfrequency, exinfo.numchannels * width};
  // The length is in bytes: 176400 bytes of 16-bit stereo are 44100 frames. Less than one whole
  // frame is refused below.
  const uint64_t frames = exinfo.length / static_cast<uint64_t>(format.blockAlign);
  if (frames == 0) return ERR_INVALID_PARAM;
  auto decoder = std::make_unique<CallbackDecoder>(sound, exinfo, format);
  if (!decoder->Allocate()) return ERR_MEMORY;
  out.channels = format.channels;
  out.rate = format.rate;
  out.type = SOUND_TYPE_RAW;
  out.stream = std::make_unique<Stream>(std::move(decoder), format.channels, frames);
  return out.stream->Ready() ? OK : ERR_MEMORY;
}

Result OpenFileSource(const FileCallbacks& files, const char* name, unsigned offset, unsigned length,
                      size_t readAhead, std::unique_ptr<ByteSource>* out) {
  // Seek and close may be missing; open and read may not.
  if (files.open == nullptr || files.read == nullptr) return ERR_FILE_NOTFOUND;
  unsigned fileSize = 0;
  void* handle = nullptr;
  void* userData = nullptr;
  const Result r = files.open(name, 0, &fileSize, &handle, &userData);
  if (r != OK) return r;
  if (handle == nullptr) {
    // Open reported success, so it is still paired with a close, even without a handle to wrap.
    if (files.close != nullptr) files.close(handle, userData);
    return ERR_FILE_NULL_HANDLE;
  }
  // The source closes the file from here on, also when it is refused.
  const uint64_t available = offset <= fileSize ? fileSize - offset : 0;
  auto source = std::make_unique<FileSource>(files, handle, userData, offset,
                                             length != 0 ? std::min<uint64_t>(length, available) : available);
  if (offset > fileSize) return ERR_FILE_COULDNOTSEEK;
  if (!source->Allocate(readAhead)) return ERR_MEMORY;
  *out = std::move(source);
  return OK;
}

Result OpenMemorySource(const uint8_t* data, size_t size, std::unique_ptr<ByteSource>* out) {
  auto source = std::make_unique<MemorySource>();
  if (!source->Assign(data, size)) return ERR_MEMORY;
  *out = std::move(source);
  return OK;
}

std::unique_ptr<ByteSource> ViewSource(const uint8_t* data, size_t size) {
  return std::make_unique<ViewedSource>(data, size);
}

// Anything but Ogg is decoded in full at once. Ogg is opened once as a trial, to reject bad data
// now and learn its layout, and then kept packed.
Result LoadCompressed(ByteBuffer bytes, Mode mode, const CreateSoundExInfo* exinfo, DecodedSound& out) {
  if (!IsOgg(bytes.Data(), bytes.Size())) return DecodeAny(bytes.Data(), bytes.Size(), mode, exinfo, out);
  DecodedSound probe;
  const Result r = OpenStream(ViewSource(bytes.Data(), bytes.Size()), exinfo, probe);
  if (r != OK) return r;
  out.channels = probe.channels;
  out.rate = probe.rate;
  out.type = probe.type;
  out.compressedFrames = probe.Frames();
  probe.stream.reset();  // it reads the bytes about to move
  out.compressed = std::move(bytes);
  return OK;
}

// Each call gives a decoder with a place of its own over the shared bytes, or null if they do not
// open.
std::unique_ptr<Stream> OpenCompressedStream(const DecodedSound& sound) {
  DecodedSound opened;
  if (OpenStream(ViewSource(sound.compressed.Data(), sound.compressed.Size()), nullptr, opened) != OK) return nullptr;
  return std::move(opened.stream);
}

Stream::Stream(std::unique_ptr<StreamDecoder> decoder, int channels, uint64_t frames)
    : m_Decoder(std::move(decoder)), m_Channels(channels), m_Frames(frames) {
  m_Window.Resize(kWindowFrames * static_cast<size_t>(channels));
}

// The new window starts where the decoder stands. Decoders may return less than asked, so it loops
// until the window is full or nothing more comes; afterwards the decoder stands at the window's
// end.
bool Stream::Fill() {
  m_Start = m_DecodeAt;
  m_Count = 0;
  while (m_Count < kWindowFrames) {
    const size_t n = m_Decoder->Decode(m_Window.Data() + m_Count * m_Channels, kWindowFrames - m_Count);
    if (n == 0) break;
    m_Count += n;
  }
  m_DecodeAt += m_Count;
  return m_Count > 0;
}

// The pointer leads into the window, so it holds only until a later call refills it. Null means
// past the end, or a failed seek or decode.
const float* Stream::Frame(uint64_t index) {
  if (index >= m_Frames) return nullptr;
  if (index >= m_Start && index < m_Start + m_Count) return m_Window.Data() + (index - m_Start) * m_Channels;
  // Just ahead of the window the decoder goes on; anywhere else it seeks.
  const bool ahead = index >= m_DecodeAt && index < m_DecodeAt + kWindowFrames && m_Count > 0;
  // With frames 0 to 4095 in the window, frame 5000 just decodes on, while frame 9000, a window or
  // more past the decoder at 4096, seeks.
  if (!ahead) {
    // Emptied before the seek: if that fails, the decoder's place is unknown, and an empty window
    // forces the next call to seek again.
    m_Count = 0;
    if (!m_Decoder->Seek(index)) return nullptr;
    m_DecodeAt = index;
  }
  while (Fill()) {
    if (index < m_Start + m_Count) return m_Window.Data() + (index - m_Start) * m_Channels;
  }
  return nullptr;
}

// Expects a source standing at its start. The hint does not choose the format; it only refuses
// data that turns out to be of another type.
Result OpenStream(std::unique_ptr<ByteSource> source, const CreateSoundExInfo* exinfo, DecodedSound& out) {
  const int hint = exinfo != nullptr ? exinfo->suggestedsoundtype : SOUND_TYPE_UNKNOWN;
  uint8_t magic[12] = {};
  size_t got = 0;
  if (source->Read(magic, sizeof magic, &got) != OK) return ERR_FILE_BAD;
  if (IsWav(magic, got)) {
    if (hint != SOUND_TYPE_UNKNOWN && hint != SOUND_TYPE_WAV) return ERR_FORMAT;
    return OpenWav(std::move(source), out);
  }
  if (IsOgg(magic, got)) {
    if (hint != SOUND_TYPE_UNKNOWN && hint != SOUND_TYPE_OGGVORBIS) return ERR_FORMAT;
    return OpenVorbis(std::move(source), out);
  }
  return ERR_FORMAT;
}

}  // namespace audiokit::detail
