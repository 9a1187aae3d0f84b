// Streams: sounds decoded while they play. The file stays open through the
// kit's file callbacks and is read ahead in blocks of the stream buffer size;
// the mixer asks for frames and the stream decodes (or seeks) as needed, on
// the mixer's thread, so one stream serves one channel at a time.
#pragma once

#include "Platform/AudioKit/Decoders.h"

#include <memory>
#include <string>

namespace audiokit::detail {

// The file callbacks in force for one creation: the sound's own, else the system's.
struct FileCallbacks {
  FileOpenCallback open = nullptr;
  FileCloseCallback close = nullptr;
  FileReadCallback read = nullptr;
  FileSeekCallback seek = nullptr;
};

// The bytes a stream reads: a window of a file, or a copy of a memory block.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to `bytes` from the current place; *got is what came (fewer at the end).
  virtual Result Read(uint8_t* dst, size_t bytes, size_t* got) = 0;
  virtual Result Seek(uint64_t position) = 0;
  virtual uint64_t Tell() const = 0;
  virtual uint64_t Size() const = 0;
};

// A window [offset, offset + length) of a file (length 0: to its end).
Result OpenFileSource(const FileCallbacks& files, const char* name, unsigned offset, unsigned length,
                      size_t readAhead, std::unique_ptr<ByteSource>* out);
Result OpenMemorySource(const uint8_t* data, size_t size, std::unique_ptr<ByteSource>* out);
// Reads bytes that outlive the source without copying them.
std::unique_ptr<ByteSource> ViewSource(const uint8_t* data, size_t size);

// Decodes one format from a source, frame by frame.
class StreamDecoder {
 public:
  virtual ~StreamDecoder() = default;
  // Up to `frames` interleaved frames from the current place; 0 at the end
  // of the data or where it breaks.
  virtual size_t Decode(float* dst, size_t frames) = 0;
  virtual bool Seek(uint64_t frame) = 0;
};

class Stream {
 public:
  Stream(std::unique_ptr<StreamDecoder> decoder, int channels, uint64_t frames);
  // Frame `index` (channels floats), decoding on or seeking as needed; null
  // when the data ends before it or breaks. Valid until the next call.
  const float* Frame(uint64_t index);
  uint64_t Frames() const { return m_Frames; }
  bool Ready() const { return m_Window.Size() > 0; }

 private:
  bool Fill();
  std::unique_ptr<StreamDecoder> m_Decoder;
  int m_Channels;
  uint64_t m_Frames;
  FloatBuffer m_Window{MEMORY_STREAM_DECODE};
  uint64_t m_Start = 0;    // first frame in the window
  size_t m_Count = 0;      // frames in the window
  uint64_t m_DecodeAt = 0; // where the decoder stands
};

// Reads the header of a WAV or Ogg Vorbis file from the source and makes
// `out` a stream of it; ERR_FORMAT and ERR_FILE_BAD as the whole-file
// decoders answer, and the suggested type of exinfo must match.
Result OpenStream(std::unique_ptr<ByteSource> source, const CreateSoundExInfo* exinfo, DecodedSound& out);

// Keeps the bytes of a compressed (Ogg Vorbis) file in `out` after checking
// that they open; other files are decoded whole.
Result LoadCompressed(ByteBuffer bytes, Mode mode, const CreateSoundExInfo* exinfo, DecodedSound& out);
// A fresh stream over a compressed sample's bytes, for one channel.
std::unique_ptr<Stream> OpenCompressedStream(const DecodedSound& sound);

// A stream whose PCM the creator's read callback hands over as it plays, in
// pieces of the record's decode buffer size, and whose set-position callback
// is told where playing goes on after a loop or a jump.
Result OpenCallbackStream(Sound* sound, const CreateSoundExInfo& exinfo, DecodedSound& out);

}  // namespace audiokit::detail
