// Where the mix goes: SDL2 playback, a timer that discards it (no sound), a
// WAV file, or the caller of mixBlocks (non-real-time).
#include "Platform/AudioKit/KitInternal.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstring>

namespace audiokit::detail {
namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// Mixes in real time on its own thread, handing each block to Consume.
class TimerOutput : public Output {
 public:
  // Start's fields are all set before the thread exists, so Run reads them without a lock. The
  // block holds two floats per frame, left then right.
  Result Start(SystemImpl& system) override {
    m_System = &system;
    m_Stop = false;
    m_Block.assign(size_t{system.blockLength} * 2, 0.0f);
    m_Thread = std::thread([this] { Run(); });
    return OK;
  }

  // Must run before the object is destroyed, since a std::thread that is still joinable ends the
  // process. The caller must not hold the system lock here: Run may be waiting for it, and the
  // join would then never return.
  void Stop() override {
    {
      std::lock_guard<std::mutex> guard(m_WakeLock);
      // Set under the lock so that Run cannot test the flag, miss the notify and then sleep out
      // its full period.
      m_Stop = true;
    }
    m_Wake.notify_all();
    // Joined before Finish, so no Consume can still be running when a subclass closes its file.
    if (m_Thread.joinable()) m_Thread.join();
    Finish();
  }

 protected:
  virtual void Consume(const float*, unsigned) {}
  virtual void Finish() {}

 private:
  void Run() {
    const unsigned frames = m_System->blockLength;
    // The length of a block in seconds: 1024 frames at 48000 Hz last about 21.3 ms.
    const auto period = std::chrono::duration<double>(static_cast<double>(frames) / m_System->rate);
    auto next = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> wait(m_WakeLock);
    while (!m_Stop) {
      wait.unlock();
      {
        // The system lock covers the mixing alone. Consume runs outside it, so a slow disk write
        // does not hold up other users of the lock.
        Guard guard(m_System->lock);
        m_System->MixBlock(m_Block.data());
      }
      Consume(m_Block.data(), frames);
      // Deadlines are added up from the previous one, not from the current time, so the time spent
      // mixing does not build up as drift.
      next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(period);
      // A stall does not make it race to catch up for ever.
      const auto now = std::chrono::steady_clock::now();
      // A lag under 200 ms is made up, as the wait below returns at once for a deadline already
      // past. A longer one restarts the schedule from now.
      if (next < now - std::chrono::milliseconds(200)) next = now;
      wait.lock();
      m_Wake.wait_until(wait, next, [this] { return m_Stop; });
    }
  }

  SystemImpl* m_System = nullptr;
  std::thread m_Thread;
  std::mutex m_WakeLock;
  std::condition_variable m_Wake;
  bool m_Stop = false;
  std::vector<float> m_Block;
};

// Inherits the empty Consume, so the mixer still runs at its real pace while the samples go
// nowhere.
class NoSoundOutput final : public TimerOutput {};

// A float WAV file (58 bytes of header). Its sizes are rewritten at the
// end; a run cut short leaves a file whose header under-states what it
// holds, which readers accept.
class WavWriter {
 public:
  bool Open(const std::string& path, int rate) {
    if (path.empty()) return false;
    m_File = std::fopen(path.c_str(), "wb");
    if (m_File == nullptr) return false;
    m_Rate = rate;
    m_Bytes = 0;
    // Written with zero sizes for now, to reserve the 58 bytes that Close fills in again once the
    // length is known.
    WriteHeader();
    return true;
  }
  void Write(const float* samples, unsigned frames) {
    if (m_File == nullptr) return;
    const size_t count = size_t{frames} * 2;
    if (std::fwrite(samples, sizeof(float), count, m_File) != count) return;
    m_Bytes += count * sizeof(float);
  }
  void Close() {
    // Makes a second Close, or one without a successful Open, do nothing.
    if (m_File == nullptr) return;
    std::fseek(m_File, 0, SEEK_SET);
    WriteHeader();
    std::fclose(m_File);
    m_File = nullptr;
  }

 private:
  void Put32(uint32_t v) {
    // Split by shifts, so the header is little-endian whatever the host's byte order.
    const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    std::fwrite(b, 1, 4, m_File);
  }
  void Put16(uint16_t v) {
    const uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
    std::fwrite(b, 1, 2, m_File);
  }
  // A float format carries the extension size (none) and the frame count
  // in a fact chunk, as float WAV readers expect.
  void WriteHeader() {
    // Capped so that the 50 header bytes added below cannot overflow 32 bits. The cap is also a
    // multiple of 8, a whole number of frames.
    const uint32_t data = m_Bytes > 0xFFFFFF00u ? 0xFFFFFF00u : static_cast<uint32_t>(m_Bytes);
    std::fwrite("RIFF", 1, 4, m_File);
    // The RIFF size leaves out its own first 8 bytes: 4 + 26 + 12 + 8 = 50 plus the samples, in a
    // file of 58 plus the samples.
    Put32(4 + (8 + 18) + (8 + 4) + 8 + data);
    std::fwrite("WAVEfmt ", 1, 8, m_File);
    Put32(18);
    Put16(3);  // IEEE float
    Put16(2);
    Put32(static_cast<uint32_t>(m_Rate));
    // Bytes per second: two channels of 4-byte floats make 8 bytes a frame, so 48000 Hz gives
    // 384000.
    Put32(static_cast<uint32_t>(m_Rate) * 8);
    Put16(8);
    Put16(32);
    Put16(0);
    std::fwrite("fact", 1, 4, m_File);
    Put32(4);
    Put32(data / 8);
    std::fwrite("data", 1, 4, m_File);
    Put32(data);
  }
  std::FILE* m_File = nullptr;
  int m_Rate = 48000;
  uint64_t m_Bytes = 0;
};

class RealTimeWavOutput final : public TimerOutput {
 public:
  explicit RealTimeWavOutput(std::string path) : m_Path(std::move(path)) {}
  Result Start(SystemImpl& system) override {
    // The file is opened before the thread starts; if that fails, no thread is left to stop.
    if (!m_Writer.Open(m_Path, system.rate)) return ERR_OUTPUT_INIT;
    return TimerOutput::Start(system);
  }

 protected:
  void Consume(const float* block, unsigned frames) override { m_Writer.Write(block, frames); }
  void Finish() override { m_Writer.Close(); }

 private:
  std::string m_Path;
  WavWriter m_Writer;
};

// Has no thread or device. Blocks are mixed when the caller asks for them, at whatever speed it
// asks.
class NonRealTimeOutput : public Output {
 public:
  Result Start(SystemImpl&) override { return OK; }
  void Stop() override {}
  bool RealTime() const override { return false; }
};

class NonRealTimeWavOutput final : public NonRealTimeOutput {
 public:
  explicit NonRealTimeWavOutput(std::string path) : m_Path(std::move(path)) {}
  Result Start(SystemImpl& system) override { return m_Writer.Open(m_Path, system.rate) ? OK : ERR_OUTPUT_INIT; }
  void Stop() override { m_Writer.Close(); }
  void Deliver(const float* block, unsigned frames) override { m_Writer.Write(block, frames); }

 private:
  std::string m_Path;
  WavWriter m_Writer;
};

// SDL's audio subsystem is started once per use and counted, so that the
// shell's own SDL use and ours do not stop each other.
bool AcquireSdlAudio() { return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0; }
void ReleaseSdlAudio() { SDL_QuitSubSystem(SDL_INIT_AUDIO); }

class SdlOutput final : public Output {
 public:
  explicit SdlOutput(int driver) : m_Driver(driver) {}

  Result Start(SystemImpl& system) override {
    if (!AcquireSdlAudio()) return ERR_OUTPUT_INIT;
    m_Acquired = true;
    m_System = &system;
    m_Block.assign(size_t{system.blockLength} * 2, 0.0f);
    // An offset at the end marks the block as used up, so the first Pull mixes a fresh one instead
    // of playing these zeros.
    m_Offset = m_Block.size();
    const int count = SDL_GetNumAudioDevices(0);
    if (count <= 0) return Fail();
    // A driver number past the list falls back to the first device: with two devices, driver 5
    // opens device 0.
    const char* name = SDL_GetAudioDeviceName(m_Driver < count ? m_Driver : 0, 0);
    SDL_AudioSpec want{};
    want.freq = system.rate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = static_cast<Uint16>(system.blockLength);
    want.callback = &SdlOutput::Pull;
    want.userdata = this;
    SDL_AudioSpec have{};
    // With no changes allowed, SDL converts for the hardware itself, so Pull can count on stereo
    // floats at the system's rate. The device opens paused and pulls nothing until Resume.
    m_Device = SDL_OpenAudioDevice(name, 0, &want, &have, 0);
    if (m_Device == 0) return Fail();
    return OK;
  }

  void Resume() override {
    if (m_Device != 0) SDL_PauseAudioDevice(m_Device, 0);
  }

  void Stop() override {
    // The device goes first, which ends the calls to Pull, and then the subsystem. Clearing both
    // fields lets Fail, the owner and the destructor each call Stop without releasing twice.
    if (m_Device != 0) SDL_CloseAudioDevice(m_Device);
    m_Device = 0;
    if (m_Acquired) ReleaseSdlAudio();
    m_Acquired = false;
  }

  ~SdlOutput() override { Stop(); }

 private:
  Result Fail() {
    Stop();
    return ERR_OUTPUT_INIT;
  }

  // SDL's audio thread is the mixer thread: it mixes blocks as the device drains them.
  static void Pull(void* userData, Uint8* stream, int length) {
    auto* self = static_cast<SdlOutput*>(userData);
    auto* out = reinterpret_cast<float*>(stream);
    size_t wanted = static_cast<size_t>(length) / sizeof(float);
    // The device's request need not match the block size. With blocks of 1024 floats, a request
    // for 1500 copies 1024, mixes again, copies 476 and leaves the offset at 476 for the next
    // call.
    while (wanted > 0) {
      if (self->m_Offset == self->m_Block.size()) {
        Guard guard(self->m_System->lock);
        self->m_System->MixBlock(self->m_Block.data());
        self->m_Offset = 0;
      }
      const size_t n = std::min(wanted, self->m_Block.size() - self->m_Offset);
      std::memcpy(out, self->m_Block.data() + self->m_Offset, n * sizeof(float));
      self->m_Offset += n;
      out += n;
      wanted -= n;
    }
  }

  int m_Driver;
  bool m_Acquired = false;
  SDL_AudioDeviceID m_Device = 0;
  SystemImpl* m_System = nullptr;
  std::vector<float> m_Block;
  // Counted in floats, not frames.
  size_t m_Offset = 0;
};

}  // namespace

std::unique_ptr<Output> MakeNoSoundOutput() { return std::make_unique<NoSoundOutput>(); }

std::unique_ptr<Output> MakeWavWriterOutput(std::string path, bool realTime) {
  if (realTime) return std::make_unique<RealTimeWavOutput>(std::move(path));
  return std::make_unique<NonRealTimeWavOutput>(std::move(path));
}

std::unique_ptr<Output> MakeNonRealTimeOutput() { return std::make_unique<NonRealTimeOutput>(); }

std::unique_ptr<Output> MakeSdlOutput(int driver) { return std::make_unique<SdlOutput>(driver); }

// Starts the audio subsystem for the duration of the query, so it works with no output running. A
// failed start and SDL's negative count both come back as 0.
int SdlDeviceCount() {
  if (!AcquireSdlAudio()) return 0;
  const int count = SDL_GetNumAudioDevices(0);
  ReleaseSdlAudio();
  return count > 0 ? count : 0;
}

std::string SdlDeviceName(int index) {
  std::string name;
  if (!AcquireSdlAudio()) return name;
  const char* text = SDL_GetAudioDeviceName(index, 0);
  // Copied before the release, because the text belongs to SDL. An index SDL does not know leaves
  // the name empty.
  if (text != nullptr) name = text;
  ReleaseSdlAudio();
  return name;
}

}  // namespace audiokit::detail
