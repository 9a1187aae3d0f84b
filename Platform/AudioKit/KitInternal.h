// The kit's objects behind the public handles. One recursive mutex per system
// guards the whole graph: the mixer holds it for a block, every operation for
// its own duration, and the host's channel, rolloff and system callbacks run
// with it released. What the mixer itself calls while it mixes (DSP reads,
// and the file and PCM callbacks of the streams it decodes) runs under it.
#pragma once

#include "Platform/AudioKit/AudioKit.h"
#include "Platform/AudioKit/Decoders.h"
#include "Platform/AudioKit/KitMemory.h"
#include "Platform/AudioKit/Streams.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace audiokit::detail {

struct SystemImpl;
struct GroupImpl;
struct SpectrumScratch;
struct SpectrumScratchFree {
  void operator()(SpectrumScratch* scratch) const;
};
struct Output;

struct ConnectionImpl : DSPConnection {
  struct DSPImpl* input = nullptr;   // the unit whose output this carries
  struct DSPImpl* output = nullptr;  // the unit that reads it
  float mix = 1.0f;
};

enum class UnitRole { User, GroupHead, GroupTail, Root };

struct DSPImpl : DSP {
  SystemImpl* system = nullptr;
  DSPDescription description{};
  DSPState state{};
  UnitRole role = UnitRole::User;
  GroupImpl* group = nullptr;  // for group heads and tails
  bool bypass = false;
  bool active = true;
  void* userData = nullptr;
  std::vector<ConnectionImpl*> inputs;
  std::vector<ConnectionImpl*> outputs;
  FloatBuffer buffer{MEMORY_DSP_BUFFER};  // this block's output, stereo
  FloatBuffer scratch{MEMORY_DSP_BUFFER};
  uint64_t processedAt = UINT64_MAX;      // clock of the block in buffer
  bool playedByChannel = false;
};

struct SoundImpl : Sound {
  SystemImpl* system = nullptr;
  Mode mode = 0;
  std::atomic<int> openState{OPENSTATE_LOADING};
  DecodedSound data;
  void* userData = nullptr;
  unsigned loopStart = 0;
  unsigned loopEnd = 0;  // inclusive last frame
  bool releaseRequested = false;  // released while the loader still works on it
  size_t Frames() const { return data.Frames(); }
};

struct ChannelImpl : Channel {
  SystemImpl* system = nullptr;
  uint32_t slot = 0;
  uint32_t generation = 0;
  enum class State { Free, Playing, Ended } state = State::Free;
  SoundImpl* sound = nullptr;
  std::unique_ptr<Stream> stream;  // its own decoder of a compressed sample
  DSPImpl* dsp = nullptr;
  GroupImpl* group = nullptr;
  void* userData = nullptr;
  ChannelCallback callback = nullptr;
  Mode mode = 0;
  double position = 0.0;  // frames into the sound
  float frequency = 48000.0f;
  float volume = 1.0f;
  float pan = 0.0f;
  bool paused = false;
  bool mute = false;
  bool isVirtual = false;
  bool stopping = false;
  // Set while the voice stands at frequency 0 and adds nothing.
  bool standing = false;
  int priority = 128;
  uint64_t delayStart = 0, delayEnd = 0, delayPause = 0;
  bool hasDelayStart = false, hasDelayEnd = false, hasDelayPause = false;
  Vector pos3D{}, vel3D{}, cone{0, 0, 1};
  float dopplerLevel = 1.0f, minDistance = 1.0f, maxDistance = 10000.0f, panLevel = 1.0f, spread = 0.0f;
  ReverbChannelProperties reverb{};
  float attenuation = 1.0f;  // the last rolloff answer
  float pan3D = 0.0f;        // positional pan from the listener
  float audibility = 1.0f;
  uint32_t rankOrder = 0;    // its place among the playing, for the ranking's ties
};

struct GroupImpl : ChannelGroup {
  SystemImpl* system = nullptr;
  std::string name;
  GroupImpl* parent = nullptr;
  std::vector<GroupImpl*> children;
  DSPImpl* head = nullptr;
  DSPImpl* tail = nullptr;
  float volume = 1.0f;
  float audibilityFactor = 1.0f;
  // Recent output for the spectrum, made on the first request.
  FloatBuffer history{MEMORY_DSP_BUFFER};
  size_t historyWrite = 0;
  // The transform of the last spectrum size and its buffers: games read
  // the spectrum every frame.
  std::unique_ptr<SpectrumScratch, SpectrumScratchFree> spectrum;
  float ChainVolume() const;
};

struct PendingEvent {
  uint32_t slot;
  uint32_t generation;
  int type;
};

struct LoadJob {
  SoundImpl* sound = nullptr;
  std::string name;
  const char* rawName = nullptr;
  Mode mode = 0;
  CreateSoundExInfo exinfo{};
  bool hasExinfo = false;
  std::vector<uint8_t> memory;  // a copy of an in-memory file
};

struct SystemImpl : System {
  std::recursive_mutex lock;

  // Set-up.
  FileOpenCallback fileOpen = nullptr;
  FileCloseCallback fileClose = nullptr;
  FileReadCallback fileRead = nullptr;
  FileSeekCallback fileSeek = nullptr;
  SystemCallback systemCallback = nullptr;
  RolloffCallback rolloffCallback = nullptr;
  OutputType outputType = OUTPUTTYPE_AUTODETECT;
  int driver = 0;
  bool deviceOpen = false;  // the output's device (or file) started
  int speakerMode = 2;
  unsigned blockLength = 1024;
  int blockCount = 4;
  int rate = 48000;
  int softwareFormat = SOUND_FORMAT_PCMFLOAT;
  int maxInputChannels = 8;
  int resampler = 1;
  int realVoices = 32;
  unsigned streamBufferSize = 64000;
  bool initialized = false;
  int lastDriverCount = -1;
  std::chrono::steady_clock::time_point lastDevicePoll{};

  // 3D.
  float dopplerScale = 1.0f, distanceFactor = 1.0f, rolloffScale = 1.0f;
  Vector listenerPos{}, listenerVel{}, listenerForward{0, 0, 1}, listenerUp{0, 1, 0};

  // Graph.
  std::vector<std::unique_ptr<ChannelImpl>> channels;  // fixed after init
  std::vector<std::unique_ptr<SoundImpl>> sounds;
  std::vector<std::unique_ptr<GroupImpl>> groups;
  std::vector<std::unique_ptr<DSPImpl>> dsps;
  std::vector<std::unique_ptr<ConnectionImpl>> connections;
  GroupImpl* master = nullptr;
  DSPImpl* root = nullptr;
  std::vector<PendingEvent> events;  // delivered by update
  // Lists update keeps between calls.
  struct RolloffAsk {
    struct ChannelImpl* channel;
    uint32_t generation;
    float distance;
  };
  std::vector<RolloffAsk> updateAsks;
  std::vector<PendingEvent> updateEvents;
  std::vector<ChannelImpl*> updateRanking;
  std::atomic<uint64_t> clock{0};
  FloatBuffer mixOut{MEMORY_DSP_BUFFER};
  float outputCut = 0.0f;  // the output stage's gain is 1 less this: above 0 while a loud mix is held down
  bool mixNonFinite = false;  // a frame of the mix was not finite and played silent
  bool toldNonFinite = false;  // and System::update has told the system callback

  // Output.
  std::unique_ptr<Output> output;
  std::vector<float> captured;  // non-real-time outputs

  // Loader of non-blocking sounds.
  std::thread loader;
  std::mutex loaderLock;
  std::condition_variable loaderWake;
  std::deque<LoadJob> loadJobs;
  bool loaderStop = false;

  // Mixing, called with the lock held, on the mixer thread.
  void MixBlock(float* out);
  void LimitOutput(float* out, unsigned frames);
  void ProcessUnit(DSPImpl* unit, uint64_t clock, int depth);
  void RenderChannel(ChannelImpl& ch, uint64_t blockStart, unsigned frames);
  void RenderChannelSamples(ChannelImpl& ch, float* dst, unsigned frames, bool audible, uint64_t blockStart);

  // Graph helpers, with the lock held.
  DSPImpl* NewUnit(UnitRole role, const char* name);
  ConnectionImpl* Connect(DSPImpl* input, DSPImpl* output);
  void Disconnect(ConnectionImpl* connection);
  bool Feeds(DSPImpl* from, DSPImpl* to) const;
  GroupImpl* NewGroup(const char* name);
  void ReleaseUnit(DSPImpl* unit);
  void EndChannel(ChannelImpl& ch);
  void FreeChannel(ChannelImpl& ch);
  void AssignVoice(ChannelImpl& ch);
  Result LoadSound(SoundImpl* sound, const char* name, Mode mode, const CreateSoundExInfo* exinfo);
  void StartLoader();
  void StopLoader();
  void StopOutput();
  bool EnsureBuffers(DSPImpl* unit);
};

inline SystemImpl* Impl(System* s) { return static_cast<SystemImpl*>(s); }
inline SoundImpl* Impl(Sound* s) { return static_cast<SoundImpl*>(s); }
inline ChannelImpl* Impl(Channel* c) { return static_cast<ChannelImpl*>(c); }
inline GroupImpl* Impl(ChannelGroup* g) { return static_cast<GroupImpl*>(g); }
inline DSPImpl* Impl(DSP* d) { return static_cast<DSPImpl*>(d); }
inline ConnectionImpl* Impl(DSPConnection* c) { return static_cast<ConnectionImpl*>(c); }

// Outputs: where mixed blocks go and which thread mixes them.
struct Output {
  virtual ~Output() = default;
  virtual Result Start(SystemImpl& system) = 0;
  // Lets a started device begin pulling blocks. Called after init has let go
  // of the system's lock: a device thread takes that lock for every block
  // while its own device lock is held.
  virtual void Resume() {}
  virtual void Stop() = 0;
  virtual bool RealTime() const { return true; }
  // Non-real-time outputs get every block mixBlocks makes.
  virtual void Deliver(const float*, unsigned) {}
};

std::unique_ptr<Output> MakeNoSoundOutput();
std::unique_ptr<Output> MakeWavWriterOutput(std::string path, bool realTime);
std::unique_ptr<Output> MakeNonRealTimeOutput();
std::unique_ptr<Output> MakeSdlOutput(int driver);
// SDL playback devices; 0 when SDL has no audio (no device, no driver).
int SdlDeviceCount();
std::string SdlDeviceName(int index);

// Spectrum of the group's history.
Result ComputeSpectrum(const GroupImpl& group, float* spectrum, int numValues, int channelOffset, FFTWindow window);

}  // namespace audiokit::detail
