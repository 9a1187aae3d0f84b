// The audio kit: the project's own mixing layer under the engine's audio
// subsystem. It owns a software mixer (float, stereo), a graph of channel
// groups and DSP units, voices (virtual and real), decoders for WAV and Ogg
// Vorbis and its outputs (SDL2, no sound, a WAV writer, and non-real-time
// variants for tests). Its operation names, argument values and result codes
// are the ones the engine's audio layer is written against.
//
// Threads: DSP read callbacks and file callbacks run on kit threads (the
// mixer and the loader). Channel callbacks, the rolloff callback and system
// events run only inside System::update, on the caller's thread; the one
// exception is Channel::stop, which tells the end before it returns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace audiokit {

using Result = int;
enum : int {
  OK = 0,
  ERR_CHANNEL_ALLOC = 10,
  ERR_FILE_BAD = 19,
  ERR_FILE_COULDNOTSEEK = 20,
  ERR_FILE_EOF = 22,
  ERR_FILE_NOTFOUND = 23,
  ERR_FORMAT = 25,
  ERR_FILE_NULL_HANDLE = 33,
  ERR_INVALID_HANDLE = 36,
  ERR_INVALID_PARAM = 37,
  ERR_MEMORY = 43,
  ERR_NOTREADY = 54,
  ERR_OUTPUT_INIT = 60,
  ERR_UNSUPPORTED = 80,
};
// The text of a result code; "Unknown error." for codes outside the table.
// The name is parenthesised so that a function-like macro of that name in
// the includer's headers leaves the declaration alone.
const char* (ErrorString)(Result result);

using Mode = uint32_t;
constexpr Mode MODE_DEFAULT = 0x0;
constexpr Mode MODE_LOOP_OFF = 0x1;
constexpr Mode MODE_LOOP_NORMAL = 0x2;
constexpr Mode MODE_3D = 0x10;
constexpr Mode MODE_HARDWARE = 0x20;
constexpr Mode MODE_SOFTWARE = 0x40;
constexpr Mode MODE_CREATESTREAM = 0x80;
constexpr Mode MODE_CREATESAMPLE = 0x100;
constexpr Mode MODE_CREATECOMPRESSEDSAMPLE = 0x200;
constexpr Mode MODE_OPENUSER = 0x400;
constexpr Mode MODE_OPENMEMORY = 0x800;
constexpr Mode MODE_OPENRAW = 0x1000;
constexpr Mode MODE_ACCURATETIME = 0x4000;
constexpr Mode MODE_MPEGSEARCH = 0x8000;
constexpr Mode MODE_NONBLOCKING = 0x10000;
constexpr Mode MODE_IGNORETAGS = 0x2000000;

using TimeUnit = uint32_t;
constexpr TimeUnit TIMEUNIT_MS = 1;
constexpr TimeUnit TIMEUNIT_PCM = 2;
constexpr TimeUnit TIMEUNIT_PCMBYTES = 4;
constexpr TimeUnit TIMEUNIT_RAWBYTES = 8;

enum DelayType : int {
  DELAYTYPE_DSPCLOCK_START = 1,
  DELAYTYPE_DSPCLOCK_END = 2,
  DELAYTYPE_DSPCLOCK_PAUSE = 3,
};

enum OutputType : int {
  OUTPUTTYPE_AUTODETECT = 0,  // the WAV writer when NORVA_AUDIO_WAV names a file, else SDL2
  OUTPUTTYPE_SDL = 1,
  OUTPUTTYPE_NOSOUND = 2,      // a timer thread mixes and discards in real time
  OUTPUTTYPE_WAVWRITER = 3,    // a timer thread mixes into the file NORVA_AUDIO_WAV
  OUTPUTTYPE_NOSOUND_NRT = 4,  // no thread: System::mixBlocks advances the mixer
  OUTPUTTYPE_WAVWRITER_NRT = 5,
};
// The environment variable naming the WAV writer's file.
inline constexpr const char* kWavWriterEnvironment = "NORVA_AUDIO_WAV";

enum SoundFormat : int {
  SOUND_FORMAT_NONE = 0,
  SOUND_FORMAT_PCM8 = 1,
  SOUND_FORMAT_PCM16 = 2,
  SOUND_FORMAT_PCM24 = 3,
  SOUND_FORMAT_PCM32 = 4,
  SOUND_FORMAT_PCMFLOAT = 5,
};

// Sound types, numbered like the engine's audio types (the suggested type of
// a creation is one of these; 8 is a sound bank, which this kit does not read).
enum SoundType : int {
  SOUND_TYPE_UNKNOWN = 0,
  SOUND_TYPE_BANK = 8,
  SOUND_TYPE_OGGVORBIS = 14,
  SOUND_TYPE_RAW = 16,
  SOUND_TYPE_WAV = 20,
};

enum OpenState : int { OPENSTATE_READY = 0, OPENSTATE_LOADING = 1, OPENSTATE_ERROR = 2 };

enum ChannelCallbackType : int { CHANNEL_CALLBACK_END = 0, CHANNEL_CALLBACK_VIRTUALVOICE = 1 };
// NONFINITEMIX: the mix held a frame that is not a number or is infinite
// (a DSP read callback wrote one); such frames play silent. Told once, in the
// first System::update after the first such frame.
enum SystemCallbackType : int { SYSTEM_CALLBACK_DEVICELISTCHANGED = 0, SYSTEM_CALLBACK_NONFINITEMIX = 1 };

enum FFTWindow : int {
  FFT_WINDOW_RECT = 0,
  FFT_WINDOW_TRIANGLE = 1,
  FFT_WINDOW_HAMMING = 2,
  FFT_WINDOW_HANNING = 3,
  FFT_WINDOW_BLACKMAN = 4,
  FFT_WINDOW_BLACKMANHARRIS = 5,
};

constexpr int CHANNEL_FREE = -1;

struct Vector {
  float x, y, z;
};

struct Guid {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};

// Stored and answered only: this kit applies no reverb.
struct ReverbChannelProperties {
  int Direct;
  int Room;
  uint32_t Flags;
  void* ConnectionPoint;
};

class System;
class Sound;
class Channel;
class ChannelGroup;
class DSP;
class DSPConnection;

// Memory: every buffer the kit allocates for sound data or DSP units goes
// through these (types: 1 and 2 streams, 4 samples, 8 DSP buffers).
using MemoryAllocCallback = void* (*)(unsigned size, unsigned type);
using MemoryReallocCallback = void* (*)(void* ptr, unsigned size, unsigned type);
using MemoryFreeCallback = void (*)(void* ptr, unsigned type);
constexpr unsigned MEMORY_STREAM_FILE = 1;
constexpr unsigned MEMORY_STREAM_DECODE = 2;
constexpr unsigned MEMORY_SAMPLEDATA = 4;
constexpr unsigned MEMORY_DSP_BUFFER = 8;
Result Memory_Initialize(void* pool, int poolLength, MemoryAllocCallback alloc, MemoryReallocCallback realloc,
                         MemoryFreeCallback free, unsigned memoryTypeFlags);
// Debug output is not built into this kit: both answer ERR_UNSUPPORTED.
Result Debug_SetLevel(unsigned level);
Result Debug_GetLevel(unsigned* level);
Result System_Create(System** system);

using FileOpenCallback = Result (*)(const char* name, int unicode, unsigned* fileSize, void** handle, void** userData);
using FileCloseCallback = Result (*)(void* handle, void* userData);
using FileReadCallback = Result (*)(void* handle, void* buffer, unsigned sizeBytes, unsigned* bytesRead,
                                    void* userData);
using FileSeekCallback = Result (*)(void* handle, unsigned position, void* userData);
using FileAsyncCallback = Result (*)(void* info, void* userData);

using ChannelCallback = Result (*)(Channel* channel, int type, void* commandData1, void* commandData2);
using SystemCallback = Result (*)(System* system, int type, void* commandData1, void* commandData2);
using RolloffCallback = float (*)(Channel* channel, float distance);
using PCMReadCallback = Result (*)(Sound* sound, void* data, unsigned dataLength);
using PCMSetPosCallback = Result (*)(Sound* sound, int subSound, unsigned position, TimeUnit unit);

// The creation record of createSound. Its size is fixed: cbsize must be 216.
struct CreateSoundExInfo {
  int cbsize;
  unsigned length;            // bytes of the file or memory block to use (0 = all)
  unsigned fileoffset;        // where the sound starts in the file
  int numchannels;            // user and raw sounds
  int defaultfrequency;       // user and raw sounds
  int format;                 // SoundFormat of user and raw sounds
  unsigned decodebuffersize;  // frames per PCM read callback call
  int initialsubsound;
  int numsubsounds;
  int suggestedsoundtype;  // SoundType; a wrong hint answers ERR_FORMAT
  PCMReadCallback pcmreadcallback;
  PCMSetPosCallback pcmsetposcallback;
  FileOpenCallback useropen;  // per-sound file callbacks in place of the system's
  FileCloseCallback userclose;
  FileReadCallback userread;
  FileSeekCallback userseek;
  void* userdata;  // the sound's user data, and what the user file callbacks get
  unsigned char reserved[216 - 40 - 7 * sizeof(void*)];
};
static_assert(sizeof(CreateSoundExInfo) == 216, "the creation record has a fixed size");

// DSP units. The read callback gets the unit's state; state->instance is the
// unit itself and plugindata is the unit's own per-instance pointer.
struct DSPState {
  DSP* instance;
  void* plugindata;
};
using DSPCreateCallback = Result (*)(DSPState* state);
using DSPReleaseCallback = Result (*)(DSPState* state);
using DSPResetCallback = Result (*)(DSPState* state);
using DSPReadCallback = Result (*)(DSPState* state, float* inBuffer, float* outBuffer, unsigned length,
                                   int inChannels, int outChannels);
using DSPSetPositionCallback = Result (*)(DSPState* state, unsigned position);
using DSPSetParamCallback = Result (*)(DSPState* state, int index, float value);
using DSPGetParamCallback = Result (*)(DSPState* state, int index, float* value, char* valueText);

struct DSPParameterDesc {
  float min, max, defaultval;
  char name[16];
  char label[16];
  const char* description;
};

struct DSPDescription {
  char name[32];
  unsigned version;
  int channels;
  DSPCreateCallback create;
  DSPReleaseCallback release;
  DSPResetCallback reset;
  DSPReadCallback read;
  DSPSetPositionCallback setposition;
  int numparameters;
  DSPParameterDesc* paramdesc;
  DSPSetParamCallback setparameter;
  DSPGetParamCallback getparameter;
  void* userdata;  // becomes the unit's user data before create runs
};

struct DriverCaps {
  uint32_t flags;
};

class System {
 public:
  // Set-up, before init.
  Result setFileSystem(FileOpenCallback open, FileCloseCallback close, FileReadCallback read, FileSeekCallback seek,
                       FileAsyncCallback asyncRead, FileAsyncCallback asyncCancel, int blockAlign);
  Result getVersion(unsigned* version);
  Result setStreamBufferSize(unsigned size, TimeUnit unit);
  Result setCallback(SystemCallback callback);
  Result set3DRolloffCallback(RolloffCallback callback);
  Result setOutput(OutputType output);
  Result getOutput(OutputType* output);
  Result getNumDrivers(int* count);
  Result getDriver(int* driver);
  Result setDriver(int driver);
  Result getDriverInfo(int id, char* name, int nameLength, Guid* guid);
  Result getDriverCaps(int id, DriverCaps* caps, int* controlPanelSpeakerMode);
  Result setSpeakerMode(int speakerMode);
  Result getDSPBufferSize(unsigned* length, int* count);
  Result setDSPBufferSize(unsigned length, int count);
  Result getSoftwareFormat(int* rate, int* format, int* outChannels, int* maxInChannels, int* resampler);
  Result setSoftwareFormat(int rate, int format, int outChannels, int maxInChannels, int resampler);
  Result setSoftwareChannels(int count);
  Result getSoftwareChannels(int* count);
  Result init(int maxChannels, unsigned flags, void* extraDriverData);

  // Objects.
  Result getMasterChannelGroup(ChannelGroup** group);
  Result createChannelGroup(const char* name, ChannelGroup** group);
  Result createDSP(const DSPDescription* description, DSP** dsp);
  Result createSound(const char* nameOrData, Mode mode, CreateSoundExInfo* exinfo, Sound** sound);
  Result playSound(int channelId, Sound* sound, bool paused, Channel** channel);
  Result playDSP(int channelId, DSP* dsp, bool paused, Channel** channel);

  // Running.
  Result set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale);
  Result set3DListenerAttributes(int listener, const Vector* pos, const Vector* vel, const Vector* forward,
                                 const Vector* up);
  Result getDSPClock(unsigned* hi, unsigned* lo);
  Result getChannelsPlaying(int* channels);
  Result update();
  Result close();
  Result release();

  // Non-real-time outputs only: mixes whole DSP blocks on the calling thread
  // and keeps what reached the output until takeOutput.
  Result mixBlocks(unsigned count);
  Result takeOutput(std::vector<float>* interleavedStereo);

 protected:
  System() = default;
  ~System() = default;
};

class Sound {
 public:
  Result getOpenState(OpenState* state);
  Result getNumSubSounds(int* count);
  Result getSubSound(int index, Sound** subSound);
  Result setUserData(void* userData);
  Result getUserData(void** userData);
  Result setLoopPoints(unsigned start, TimeUnit startUnit, unsigned end, TimeUnit endUnit);
  Result getLoopPoints(unsigned* start, TimeUnit startUnit, unsigned* end, TimeUnit endUnit);
  Result getLength(unsigned* length, TimeUnit unit);
  Result getFormat(int* channels, float* frequency);
  Result getMode(Mode* mode);
  Result release();

 protected:
  Sound() = default;
  ~Sound() = default;
};

class Channel {
 public:
  Result setUserData(void* userData);
  Result getUserData(void** userData);
  Result setCallback(ChannelCallback callback);
  Result getFrequency(float* frequency);
  Result setFrequency(float frequency);
  Result setVolume(float volume);
  Result getVolume(float* volume);
  Result setPaused(bool paused);
  Result getPaused(bool* paused);
  Result setMute(bool mute);
  Result setPan(float pan);
  Result setPriority(int priority);
  Result setChannelGroup(ChannelGroup* group);
  Result getChannelGroup(ChannelGroup** group);
  Result setDelay(DelayType type, unsigned hi, unsigned lo);
  Result getDelay(DelayType type, unsigned* hi, unsigned* lo);
  Result setPosition(unsigned position, TimeUnit unit);
  Result getPosition(unsigned* position, TimeUnit unit);
  Result setMode(Mode mode);
  Result set3DAttributes(const Vector* pos, const Vector* vel);
  Result set3DConeOrientation(const Vector* orientation);
  Result get3DConeOrientation(Vector* orientation);
  Result set3DDopplerLevel(float level);
  Result set3DMinMaxDistance(float minDistance, float maxDistance);
  Result set3DPanLevel(float level);
  Result set3DSpread(float angle);
  Result setReverbProperties(const ReverbChannelProperties* properties);
  Result getReverbProperties(ReverbChannelProperties* properties);
  Result isPlaying(bool* playing);
  Result isVirtual(bool* isVirtual);
  Result stop();

 protected:
  Channel() = default;
  ~Channel() = default;
};

class ChannelGroup {
 public:
  Result addGroup(ChannelGroup* group);
  Result getParentGroup(ChannelGroup** group);
  Result addDSP(DSP* dsp, DSPConnection** connection);
  Result getDSPHead(DSP** dsp);
  Result setVolume(float volume);
  Result getVolume(float* volume);
  Result setAudibilityFactor(float factor);
  // numValues magnitudes from 0 Hz to half the output rate (an FFT over the
  // last 2 * numValues frames the group sent on); history starts with the
  // group's first request.
  Result getSpectrum(float* spectrum, int numValues, int channelOffset, FFTWindow window);
  Result release();

 protected:
  ChannelGroup() = default;
  ~ChannelGroup() = default;
};

class DSP {
 public:
  Result getInput(int index, DSP** input, DSPConnection** connection);
  Result getOutput(int index, DSP** output, DSPConnection** connection);
  Result getNumInputs(int* count);
  Result getNumOutputs(int* count);
  Result getInfo(char* name, unsigned* version, int* channels, int* configWidth, int* configHeight);
  Result disconnectAll(bool inputs, bool outputs);
  Result addInput(DSP* input, DSPConnection** connection);
  Result remove();
  Result release();
  Result setBypass(bool bypass);
  Result getBypass(bool* bypass);
  Result setActive(bool active);
  Result getActive(bool* active);
  Result setUserData(void* userData);
  Result getUserData(void** userData);

 protected:
  DSP() = default;
  ~DSP() = default;
};

class DSPConnection {
 public:
  Result setMix(float volume);
  Result getMix(float* volume);
  Result getInput(DSP** input);
  Result getOutput(DSP** output);

 protected:
  DSPConnection() = default;
  ~DSPConnection() = default;
};

}  // namespace audiokit
