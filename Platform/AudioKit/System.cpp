/*
 * Runs the audio system from its creation to its release: settings, output device, channels,
 * groups and the graph of DSP units that is mixed. Settings that size buffers are taken before
 * init, which makes the channels, sizes the buffers and starts an output. Playing a sound or a
 * unit claims a free channel; update then works out 3D pan and attenuation, shares out the real
 * voices and delivers queued channel events. One recursive lock guards the shared state, and the
 * host callbacks called here run without it. Close tears the graph down and rebuilds an empty one,
 * so that init can be called again.
 */
#include "Platform/AudioKit/KitInternal.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace audiokit {

using detail::ChannelImpl;
using detail::ConnectionImpl;
using detail::DSPImpl;
using detail::GroupImpl;
using detail::Impl;
using detail::SoundImpl;
using detail::SystemImpl;
using detail::UnitRole;
using Guard = std::lock_guard<std::recursive_mutex>;

namespace {

// Bounds the walk up a group's parents, so that it ends even if the parent links form a loop.
constexpr int kMaxUnitDepth = 256;
// Limits both the channels init makes and the real voices setSoftwareChannels accepts.
constexpr int kMaxChannelsLimit = 4095;
constexpr unsigned kVersion = 0x00010000;

bool SystemFinite(float v) { return std::isfinite(v); }

// Gives a zero vector when the length is tiny or not a number; the negated test is what catches
// NaN, which fails any comparison. Callers get a neutral direction instead of a division by zero.
Vector Normalized(Vector v) {
  const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (!(len > 1e-6f)) return Vector{0, 0, 0};
  return Vector{v.x / len, v.y / len, v.z / len};
}

// Null counts as finite because it stands for a vector the caller leaves out.
bool FiniteVector(const Vector* v) { return v == nullptr || (SystemFinite(v->x) && SystemFinite(v->y) && SystemFinite(v->z)); }

}  // namespace

// The output unit must exist before the master group, whose head is connected to it. No mix
// buffers are allocated yet, as the block length can still change until init.
Result System_Create(System** system) {
  if (system == nullptr) return ERR_INVALID_PARAM;
  auto* impl = new SystemImpl();
  {
    Guard guard(impl->lock);
    impl->root = impl->NewUnit(UnitRole::Root, "output");
    impl->master = impl->NewGroup("master");
  }
  *system = impl;
  return OK;
}

namespace detail {

// Multiplies volume and audibility factor from this group up to the topmost one. With factors of
// 1, a group at 0.5 under a master at 0.8 gives 0.4.
float GroupImpl::ChainVolume() const {
  float v = 1.0f;
  int depth = 0;
  for (const GroupImpl* g = this; g != nullptr && depth < kMaxUnitDepth; g = g->parent, ++depth) {
    v *= g->volume * g->audibilityFactor;
  }
  return v;
}

// Sizes a unit's two buffers for one interleaved stereo block: 1024 frames need 2048 floats.
// Before init it succeeds without allocating, and InitLocked later calls it for each unit made by
// then.
bool SystemImpl::EnsureBuffers(DSPImpl* unit) {
  if (!initialized) return true;
  const size_t n = size_t{blockLength} * 2;
  return unit->buffer.Resize(n) && unit->scratch.Resize(n);
}

// Makes a unit that belongs to the system but is not connected to anything. Returns null when its
// buffers can't be had; the unit is then destroyed before it reaches the list.
DSPImpl* SystemImpl::NewUnit(UnitRole role, const char* name) {
  auto unit = std::make_unique<DSPImpl>();
  unit->system = this;
  unit->role = role;
  std::snprintf(unit->description.name, sizeof unit->description.name, "%s", name);
  // Lets a DSP callback, which is handed only the state, find its unit again.
  unit->state.instance = unit.get();
  if (!EnsureBuffers(unit.get())) return nullptr;
  dsps.push_back(std::move(unit));
  return dsps.back().get();
}

// Data flows from input to output. The system owns the connection, while both units keep plain
// pointers to it, so it has to be removed through Disconnect and not by erasing it from one list.
ConnectionImpl* SystemImpl::Connect(DSPImpl* input, DSPImpl* output) {
  auto connection = std::make_unique<ConnectionImpl>();
  connection->input = input;
  connection->output = output;
  input->outputs.push_back(connection.get());
  output->inputs.push_back(connection.get());
  connections.push_back(std::move(connection));
  return connections.back().get();
}

// Destroys the connection, so the caller's pointer is dead afterwards. Both units must still be
// alive, since their lists are edited first.
void SystemImpl::Disconnect(ConnectionImpl* connection) {
  auto drop = [connection](std::vector<ConnectionImpl*>& list) {
    list.erase(std::remove(list.begin(), list.end(), connection), list.end());
  };
  drop(connection->input->outputs);
  drop(connection->output->inputs);
  auto it = std::find_if(connections.begin(), connections.end(),
                         [connection](const auto& owned) { return owned.get() == connection; });
  if (it != connections.end()) {
    // Swapping with the last entry avoids shifting the rest, so the order of the owning list means
    // nothing. The units' own lists do keep their order.
    std::swap(*it, connections.back());
    connections.pop_back();
  }
}

// Whether data flows from `from` to `to`: walks outputs, visiting each unit once.
bool SystemImpl::Feeds(DSPImpl* from, DSPImpl* to) const {
  std::vector<DSPImpl*> pending{from};
  std::vector<DSPImpl*> seen;
  while (!pending.empty()) {
    DSPImpl* unit = pending.back();
    pending.pop_back();
    if (unit == to) return true;
    // A unit can be reached by several paths and so be pending more than once; skipping seen ones
    // also ends the walk if the graph has a loop.
    if (std::find(seen.begin(), seen.end(), unit) != seen.end()) continue;
    seen.push_back(unit);
    for (ConnectionImpl* c : unit->outputs) pending.push_back(c->output);
  }
  return false;
}

// Each group is a pair of units: the tail collects what plays into the group and feeds the head,
// and the head feeds the parent's tail. New groups start under the master. Returns null if either
// unit could not be made.
GroupImpl* SystemImpl::NewGroup(const char* name) {
  auto group = std::make_unique<GroupImpl>();
  group->system = this;
  group->name = name != nullptr ? name : "";
  group->head = NewUnit(UnitRole::GroupHead, "ChannelGroup");
  group->tail = NewUnit(UnitRole::GroupTail, "ChannelGroup mix");
  if (group->head == nullptr || group->tail == nullptr) return nullptr;
  group->head->group = group.get();
  group->tail->group = group.get();
  Connect(group->tail, group->head);
  // The master itself is made while this pointer is still null, which is how it gets connected to
  // the output unit and has no parent.
  if (master != nullptr) {
    group->parent = master;
    master->children.push_back(group.get());
    Connect(group->head, master->tail);
  } else {
    Connect(group->head, root);
  }
  groups.push_back(std::move(group));
  return groups.back().get();
}

// Cuts all connections before the unit is destroyed, as its neighbours would otherwise keep
// pointers to connections that lead to freed memory. Each Disconnect shortens the list being
// looped over, so the loops end.
void SystemImpl::ReleaseUnit(DSPImpl* unit) {
  while (!unit->inputs.empty()) Disconnect(unit->inputs.back());
  while (!unit->outputs.empty()) Disconnect(unit->outputs.back());
  auto it = std::find_if(dsps.begin(), dsps.end(), [unit](const auto& owned) { return owned.get() == unit; });
  if (it != dsps.end()) {
    std::swap(*it, dsps.back());
    dsps.pop_back();
  }
}

// Only a playing channel can end, so one play queues at most one end event here. The channel keeps
// its slot and data in the Ended state until update has told the host and frees it.
void SystemImpl::EndChannel(ChannelImpl& ch) {
  if (ch.state != ChannelImpl::State::Playing) return;
  ch.state = ChannelImpl::State::Ended;
  // Events name a channel by slot and generation, so that one which outlives its play can be
  // recognised and dropped.
  events.push_back(detail::PendingEvent{ch.slot, ch.generation, CHANNEL_CALLBACK_END});
}

// Resets the channel in place, so its address stays valid for the next play. The raised generation
// makes events and rolloff answers from the old play stale. A unit it played becomes playable
// again.
void SystemImpl::FreeChannel(ChannelImpl& ch) {
  if (ch.dsp != nullptr) ch.dsp->playedByChannel = false;
  // Saved first because the assignment below overwrites the whole channel, identity included.
  const uint32_t generation = ch.generation + 1;
  const uint32_t slot = ch.slot;
  ChannelImpl fresh;
  ch = std::move(fresh);
  ch.system = this;
  ch.slot = slot;
  ch.generation = generation;
}

// Gives a starting channel a real voice if one is left. With 2 real voices and 2 other channels
// holding them, the new one starts virtual, whatever its priority, until the next update ranks
// them all.
void SystemImpl::AssignVoice(ChannelImpl& ch) {
  int real = 0;
  for (auto& other : channels) {
    if (other.get() != &ch && other->state == ChannelImpl::State::Playing && !other->isVirtual) ++real;
  }
  ch.isVirtual = real >= realVoices;
  if (ch.isVirtual) events.push_back({ch.slot, ch.generation, CHANNEL_CALLBACK_VIRTUALVOICE});
}

}  // namespace detail

// ---------------------------------------------------------------- set-up

Result System::setFileSystem(FileOpenCallback open, FileCloseCallback close, FileReadCallback read,
                             FileSeekCallback seek, FileAsyncCallback asyncRead, FileAsyncCallback asyncCancel,
                             int) {
  SystemImpl* s = Impl(this);
  if (asyncRead != nullptr || asyncCancel != nullptr) return ERR_UNSUPPORTED;
  // Open and read come as a pair: both set, or both null to drop the system's own callbacks. Close
  // and seek may be left out.
  if ((open == nullptr) != (read == nullptr)) return ERR_INVALID_PARAM;
  Guard guard(s->lock);
  s->fileOpen = open;
  s->fileClose = close;
  s->fileRead = read;
  s->fileSeek = seek;
  return OK;
}

Result System::getVersion(unsigned* version) {
  if (version == nullptr) return ERR_INVALID_PARAM;
  *version = kVersion;
  return OK;
}

// Sizes outside the range are moved into it, not refused: 100 becomes 1024 and 8388608 becomes
// 4194304. Only zero and units other than the four listed are errors.
Result System::setStreamBufferSize(unsigned size, TimeUnit unit) {
  if (size == 0 || (unit != TIMEUNIT_RAWBYTES && unit != TIMEUNIT_PCM && unit != TIMEUNIT_MS &&
                    unit != TIMEUNIT_PCMBYTES)) {
    return ERR_INVALID_PARAM;
  }
  Guard guard(Impl(this)->lock);
  // Streams read their files ahead by this many bytes; other units are
  // taken as bytes as well, within what a read-ahead may sensibly hold.
  Impl(this)->streamBufferSize = std::clamp<unsigned>(size, 1024u, 4u << 20);
  return OK;
}

// Null turns the notices off, as update checks the pointer before each call.
Result System::setCallback(SystemCallback callback) {
  Guard guard(Impl(this)->lock);
  Impl(this)->systemCallback = callback;
  return OK;
}

// While a callback is set, its answers replace the built-in distance curve in update; null brings
// the curve back.
Result System::set3DRolloffCallback(RolloffCallback callback) {
  Guard guard(Impl(this)->lock);
  Impl(this)->rolloffCallback = callback;
  return OK;
}

Result System::setOutput(OutputType output) {
  SystemImpl* s = Impl(this);
  Guard guard(s->lock);
  if (s->initialized) return ERR_UNSUPPORTED;
  // The range test relies on the enumerators' order, so a new output type has to lie between these
  // two to be accepted.
  if (output < OUTPUTTYPE_AUTODETECT || output > OUTPUTTYPE_WAVWRITER_NRT) return ERR_INVALID_PARAM;
  s->outputType = output;
  return OK;
}

namespace {

// Autodetect picks the WAV writer when the environment variable holds a non-empty path, else SDL.
// The stored type stays autodetect, and the choice is worked out on each call.
OutputType Resolved(OutputType type) {
  if (type != OUTPUTTYPE_AUTODETECT) return type;
  const char* path = std::getenv(kWavWriterEnvironment);
  return (path != nullptr && path[0] != '\0') ? OUTPUTTYPE_WAVWRITER : OUTPUTTYPE_SDL;
}

}  // namespace

Result System::getOutput(OutputType* output) {
  if (output == nullptr) return ERR_INVALID_PARAM;
  Guard guard(Impl(this)->lock);
  *output = Resolved(Impl(this)->outputType);
  return OK;
}

Result System::getNumDrivers(int* count) {
  if (count == nullptr) return ERR_INVALID_PARAM;
  Guard guard(Impl(this)->lock);
  // Only SDL has a device list; the other outputs are their own one driver.
  *count = Resolved(Impl(this)->outputType) == OUTPUTTYPE_SDL ? detail::SdlDeviceCount() : 1;
  return OK;
}

Result System::getDriver(int* driver) {
  if (driver == nullptr) return ERR_INVALID_PARAM;
  Guard guard(Impl(this)->lock);
  *driver = Impl(this)->driver;
  return OK;
}

// Before init, or with an output other than SDL, the number is just stored. On a running SDL
// system the device is switched at once.
Result System::setDriver(int driver) {
  SystemImpl* s = Impl(this);
  int count = 0;
  getNumDrivers(&count);
  // Driver 0 is accepted even when no device is listed, so the default can be chosen on a machine
  // without one.
  if (driver < 0 || (driver >= count && !(driver == 0 && count == 0))) return ERR_INVALID_PARAM;
  bool reopen = false;
  {
    Guard guard(s->lock);
    // A system whose last switch failed runs on no device: asking for any
    // driver, the old one included, opens it again.
    reopen = s->initialized && (driver != s->driver || !s->deviceOpen) && Resolved(s->outputType) == OUTPUTTYPE_SDL;
    if (!reopen) {
      s->driver = driver;
      return OK;
    }
  }
  // SDL waits for its callback to leave before the device closes, and the
  // callback mixes under the lock: the old device goes without holding it.
  s->StopOutput();
  std::unique_ptr<detail::Output> fresh = detail::MakeSdlOutput(driver);
  Result started = fresh->Start(*s);
  if (started != OK) {
    // Without a device the mixer still keeps time, so that delays, sound
    // ends and the DSP clock go on until a device opens.
    fresh = detail::MakeNoSoundOutput();
    fresh->Start(*s);
  }
  Guard guard(s->lock);
  s->output = std::move(fresh);
  // Stays false when the fallback output is running, which makes the next call reopen even for the
  // same driver number.
  s->deviceOpen = started == OK;
  // The driver number is left at its old value, as the new one never opened.
  if (started != OK) return ERR_OUTPUT_INIT;
  s->driver = driver;
  return OK;
}

Result System::getDriverInfo(int id, char* name, int nameLength, Guid* guid) {
  SystemImpl* s = Impl(this);
  Guard guard(s->lock);
  int count = 0;
  // Takes the lock a second time on this thread, which works because the mutex is recursive.
  getNumDrivers(&count);
  if (id < 0 || id >= count) return ERR_INVALID_PARAM;
  std::string text;
  switch (Resolved(s->outputType)) {
    case OUTPUTTYPE_SDL: text = detail::SdlDeviceName(id); break;
    case OUTPUTTYPE_WAVWRITER:
    case OUTPUTTYPE_WAVWRITER_NRT: text = "WAV writer"; break;
    default: text = "No sound"; break;
  }
  if (name != nullptr && nameLength > 0) std::snprintf(name, static_cast<size_t>(nameLength), "%s", text.c_str());
  if (guid != nullptr) {
    // Stable per device name, so a device keeps its identity across runs.
    uint64_t h1 = 1469598103934665603ull, h2 = 0x9E3779B97F4A7C15ull;
    for (unsigned char c : text) {
      h1 = (h1 ^ c) * 1099511628211ull;
      h2 = (h2 ^ c) * 0xff51afd7ed558ccdull;
    }
    uint8_t bytes[16];
    std::memcpy(bytes, &h1, 8);
    std::memcpy(bytes + 8, &h2, 8);
    std::memcpy(guid, bytes, sizeof *guid);
  }
  return OK;
}

Result System::getDriverCaps(int id, DriverCaps* caps, int* controlPanelSpeakerMode) {
  int count = 0;
  getNumDrivers(&count);
  if (id < 0 || (id >= count && count > 0)) return ERR_INVALID_PARAM;
  if (caps != nullptr) caps->flags = 0;
  if (controlPanelSpeakerMode != nullptr) *controlPanelSpeakerMode = 2;
  return OK;
}

Result System::setSpeakerMode(int speakerMode) {
  SystemImpl* s = Impl(this);
  Guard guard(s->lock);
  if (s->initialized) return ERR_UNSUPPORTED;
  if (speakerMode < 1 || speakerMode > 7) return ERR_INVALID_PARAM;
  s->speakerMode = speakerMode;
  return OK;
}

Result System::getDSPBufferSize(unsigned* length, int* count) {
  Guard guard(Impl(this)->lock);
  if (length != nullptr) *length = Impl(this)->blockLength;
  if (count != nullptr) *count = Impl(this)->blockCount;
  return OK;
}

// Refused once running, because unit buffers and the mix buffer are sized from the block length at
// init.
Result System::setDSPBufferSize(unsigned length, int count) {
  SystemImpl* s = Impl(this);
  Guard guard(s->lock);
  if (s->initialized) return ERR_UNSUPPORTED;
  if (length < 64 || length > 8192 || count < 2 || count > 16) return ERR_INVALID_PARAM;
  s->blockLength = length;
  s->blockCount = count;
  return OK;
}

Result System::getSoftwareFormat(int* rate, int* format, int* outChannels, int* maxInChannels, int* resampler) {
  SystemImpl* s = Impl(this);
  Guard guard(s->lock);
  if (rate != nullptr) *rate = s->rate;
  if (format != nullptr) *format = s->softwareFormat;
  // Follows the speaker mode, not the count given to setSoftwareFormat: mode 1 reports 1 channel,
  // modes 2 to 7 report 2.
  if (outChannels != nullptr) *outChannels = s->speakerMode == 1 ? 1 : 2;
  if (maxInChannels != nullptr) *maxInChannels = s->maxInputChannels;
  if (resampler != nullptr) *resampler = s->resampler;
  return OK;
}

Result System::setSoftwareFormat(int rate, int format, int outChannels, int maxInChannels, int resampler) {
  SystemImpl* s = Impl(this);
  Guard guard(s->lock);
  if (s->initialized) return ERR_UNSUPPORTED;
  if (rate < 8000 || rate > 192000 || outChannels < 0 || outChannels > 8 || maxInChannels < 0 ||
      maxInChannels > 16) {
    return ERR_INVALID_PARAM;
  }
  s->rate = rate;
  s->softwareFormat = format;
  s->maxInputChannels = maxInChannels;
  s->resampler = resampler;
  return OK;
}

Result System::setSoftwareChannels(int count) {
  SystemImpl* s = Impl(this);
  Guard guard(s->lock);
  if (s->initialized) return ERR_UNSUPPORTED;
  // Zero is allowed and makes each playing channel virtual.
  if (count < 0 || count > kMaxChannelsLimit) return ERR_INVALID_PARAM;
  s->realVoices = count;
  return OK;
}

Result System::getSoftwareChannels(int* count) {
  if (count == nullptr) return ERR_INVALID_PARAM;
  Guard guard(Impl(this)->lock);
  *count = Impl(this)->realVoices;
  return OK;
}

namespace {
// Does the part of init that needs the lock. Each failure after the channels are made clears them
// and the initialized flag, so that init can be tried again with other settings.
Result InitLocked(SystemImpl* s, int maxChannels) {
  Guard guard(s->lock);
  if (s->initialized) return ERR_UNSUPPORTED;
  if (maxChannels < 1 || maxChannels > kMaxChannelsLimit) return ERR_INVALID_PARAM;
  s->channels.clear();
  for (int i = 0; i < maxChannels; ++i) {
    auto ch = std::make_unique<ChannelImpl>();
    ch->system = s;
    // The slot equals the channel's index in the list; update relies on this to find the channel
    // of an event.
    ch->slot = static_cast<uint32_t>(i);
    s->channels.push_back(std::move(ch));
  }
  // Room for every end and voice change of a full house, so that the mixer
  // never allocates to queue one.
  s->events.clear();
  // For 64 channels this reserves 272 entries.
  s->events.reserve(static_cast<size_t>(maxChannels) * 4 + 16);
  // Set before the buffers are sized, since EnsureBuffers does nothing on a system that isn't
  // initialized.
  s->initialized = true;
  bool buffers = s->mixOut.Resize(size_t{s->blockLength} * 2);
  for (auto& unit : s->dsps) buffers = buffers && s->EnsureBuffers(unit.get());
  if (!buffers) {
    s->initialized = false;
    s->channels.clear();
    return ERR_MEMORY;
  }

  switch (Resolved(s->outputType)) {
    case OUTPUTTYPE_SDL: s->output = detail::MakeSdlOutput(s->driver); break;
    case OUTPUTTYPE_NOSOUND: s->output = detail::MakeNoSoundOutput(); break;
    case OUTPUTTYPE_NOSOUND_NRT: s->output = detail::MakeNonRealTimeOutput(); break;
    case OUTPUTTYPE_WAVWRITER:
    case OUTPUTTYPE_WAVWRITER_NRT: {
      const char* path = std::getenv(kWavWriterEnvironment);
      s->output = detail::MakeWavWriterOutput(path != nullptr ? path : "",
                                              Resolved(s->outputType) == OUTPUTTYPE_WAVWRITER);
      break;
    }
    default: break;
  }
  // Starting comes after channels and buffers are ready, as the output may need to mix from then
  // on. A type the switch doesn't handle leaves no output and fails here too.
  if (s->output == nullptr || s->output->Start(*s) != OK) {
    s->output.reset();
    s->initialized = false;
    s->channels.clear();
    return ERR_OUTPUT_INIT;
  }
  s->deviceOpen = true;
  s->StartLoader();
  return OK;
}
}  // namespace

Result System::init(int maxChannels, unsigned, void*) {
  SystemImpl* s = Impl(this);
  const Result result = InitLocked(s, maxChannels);
  // Called after InitLocked has returned and so released the lock, which the mixing callback needs
  // as well.
  if (result == OK) s->output->Resume();
  return result;
}

// ---------------------------------------------------------------- objects

Result System::getMasterChannelGroup(ChannelGroup** group) {
  if (group == nullptr) return ERR_INVALID_PARAM;
  Guard guard(Impl(this)->lock);
  *group = Impl(this)->master;
  return OK;
}

Result System::createChannelGroup(const char* name, ChannelGroup** group) {
  if (group == nullptr) return ERR_INVALID_PARAM;
  Guard guard(Impl(this)->lock);
  GroupImpl* made = Impl(this)->NewGroup(name);
  if (made == nullptr) return ERR_MEMORY;
  *group = made;
  return OK;
}

// The unit is made first, so that the create callback gets a state with a valid instance, and that
// callback runs without the lock. If it fails, the unit is removed again, its error is returned
// and the caller's pointer is not written.
Result System::createDSP(const DSPDescription* description, DSP** dsp) {
  if (description == nullptr || dsp == nullptr) return ERR_INVALID_PARAM;
  SystemImpl* s = Impl(this);
  DSPImpl* unit = nullptr;
  {
    Guard guard(s->lock);
    unit = s->NewUnit(UnitRole::User, "");
    if (unit == nullptr) return ERR_MEMORY;
    unit->description = *description;
    // The copied name may fill its array without a terminator, so the last byte is forced to zero.
    unit->description.name[sizeof unit->description.name - 1] = '\0';
    unit->userData = description->userdata;
    unit->state.instance = unit;
  }
  if (description->create != nullptr) {
    const Result r = description->create(&unit->state);
    if (r != OK) {
      Guard guard(s->lock);
      s->ReleaseUnit(unit);
      return r;
    }
  }
  *dsp = unit;
  return OK;
}

// Ends any channel still playing this stream, then claims the first free channel. Fails with a
// distinct error when the sound is still loading or no channel is free; ended channels count as
// taken until they are freed.
Result System::playSound(int channelId, Sound* sound, bool paused, Channel** channel) {
  SystemImpl* s = Impl(this);
  if (sound == nullptr || channelId != CHANNEL_FREE) return ERR_INVALID_PARAM;
  SoundImpl* snd = Impl(sound);
  // A stream has one decoder: a new play takes it from the channel that had
  // it, which ends as a stop ends.
  for (;;) {
    Channel* holder = nullptr;
    {
      Guard guard(s->lock);
      // The open state is tested before the stream is looked at, so a sound that is still loading
      // is left alone here and answered with ERR_NOTREADY below.
      if (snd->openState.load() != OPENSTATE_READY || snd->data.stream == nullptr) break;
      for (auto& ch : s->channels) {
        if (ch->sound == snd && ch->state == ChannelImpl::State::Playing) holder = ch.get();
      }
    }
    // Looks again after each stop, because the lock was released in between, and goes on only once
    // no channel holds the stream.
    if (holder == nullptr) break;
    holder->stop();
  }
  Guard guard(s->lock);
  if (!s->initialized) return ERR_UNSUPPORTED;
  const int state = snd->openState.load();
  if (state == OPENSTATE_LOADING) return ERR_NOTREADY;
  if (state != OPENSTATE_READY || snd->Frames() == 0) return ERR_INVALID_PARAM;
  ChannelImpl* free = nullptr;
  for (auto& ch : s->channels) {
    if (ch->state == ChannelImpl::State::Free) {
      free = ch.get();
      break;
    }
  }
  if (free == nullptr) return ERR_CHANNEL_ALLOC;
  ChannelImpl& ch = *free;
  // Each channel gets its own decoder over the shared compressed bytes, so such a sound can play
  // on several channels at once. It is opened before the channel is marked as playing, so a
  // failure leaves the channel free.
  if (snd->data.compressed.Size() > 0) {
    ch.stream = detail::OpenCompressedStream(snd->data);
    if (ch.stream == nullptr) return ERR_FILE_BAD;
  }
  ch.state = ChannelImpl::State::Playing;
  ch.sound = snd;
  ch.group = s->master;
  ch.mode = snd->mode;
  ch.frequency = static_cast<float>(snd->data.rate);
  ch.paused = paused;
  s->AssignVoice(ch);
  if (channel != nullptr) *channel = &ch;
  return OK;
}

// Plays a unit made by createDSP as a sound source. One channel at a time may play it, and the
// claim lasts until FreeChannel, not just until the channel ends.
Result System::playDSP(int channelId, DSP* dsp, bool paused, Channel** channel) {
  SystemImpl* s = Impl(this);
  if (dsp == nullptr || channelId != CHANNEL_FREE) return ERR_INVALID_PARAM;
  DSPImpl* unit = Impl(dsp);
  Guard guard(s->lock);
  if (!s->initialized) return ERR_UNSUPPORTED;
  if (unit->role != UnitRole::User || unit->playedByChannel) return ERR_INVALID_PARAM;
  ChannelImpl* free = nullptr;
  for (auto& ch : s->channels) {
    if (ch->state == ChannelImpl::State::Free) {
      free = ch.get();
      break;
    }
  }
  if (free == nullptr) return ERR_CHANNEL_ALLOC;
  ChannelImpl& ch = *free;
  ch.state = ChannelImpl::State::Playing;
  ch.dsp = unit;
  unit->playedByChannel = true;
  ch.group = s->master;
  // A unit has no rate of its own, so it starts at the mixer's.
  ch.frequency = static_cast<float>(s->rate);
  ch.paused = paused;
  s->AssignVoice(ch);
  if (channel != nullptr) *channel = &ch;
  return OK;
}

// ---------------------------------------------------------------- running

Result System::set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale) {
  if (!SystemFinite(dopplerScale) || !SystemFinite(distanceFactor) || !SystemFinite(rolloffScale) || distanceFactor <= 0.0f) {
    return ERR_INVALID_PARAM;
  }
  SystemImpl* s = Impl(this);
  Guard guard(s->lock);
  s->dopplerScale = dopplerScale;
  s->distanceFactor = distanceFactor;
  s->rolloffScale = rolloffScale;
  return OK;
}

// Only listener 0 exists. A null vector keeps its old value, and all four are checked before any
// is stored, so a bad one changes nothing. Forward and up need not have unit length, as update
// normalizes them.
Result System::set3DListenerAttributes(int listener, const Vector* pos, const Vector* vel, const Vector* forward,
                                       const Vector* up) {
  if (listener != 0) return ERR_INVALID_PARAM;
  if (!FiniteVector(pos) || !FiniteVector(vel) || !FiniteVector(forward) || !FiniteVector(up)) {
    return ERR_INVALID_PARAM;
  }
  SystemImpl* s = Impl(this);
  Guard guard(s->lock);
  if (pos != nullptr) s->listenerPos = *pos;
  if (vel != nullptr) s->listenerVel = *vel;
  if (forward != nullptr) s->listenerForward = *forward;
  if (up != nullptr) s->listenerUp = *up;
  return OK;
}

Result System::getDSPClock(unsigned* hi, unsigned* lo) {
  // One atomic load feeds both halves, so they belong to the same moment without the lock. A clock
  // of 4294967297 gives hi 1 and lo 1.
  const uint64_t clock = Impl(this)->clock.load();
  if (hi != nullptr) *hi = static_cast<unsigned>(clock >> 32);
  if (lo != nullptr) *lo = static_cast<unsigned>(clock & 0xFFFFFFFFu);
  return OK;
}

// Paused and virtual channels count too, as both stay in the Playing state.
Result System::getChannelsPlaying(int* count) {
  if (count == nullptr) return ERR_INVALID_PARAM;
  SystemImpl* s = Impl(this);
  Guard guard(s->lock);
  int n = 0;
  for (auto& ch : s->channels) n += ch->state == ChannelImpl::State::Playing ? 1 : 0;
  *count = n;
  return OK;
}

// To be called regularly by the host. It goes in steps, taking the lock anew for each: poll
// devices, place 3D channels, ask the rolloff callback, rank voices, deliver events. Ranking must
// follow the rolloff answers, since audibility uses the attenuation they set.
Result System::update() {
  SystemImpl* s = Impl(this);
  using RolloffAsk = SystemImpl::RolloffAsk;
  std::vector<RolloffAsk> asks;
  std::vector<detail::PendingEvent> events;
  std::vector<ChannelImpl*> playing;
  RolloffCallback rolloff = nullptr;
  SystemCallback systemCallback = nullptr;
  bool pollDevices = false;
  {
    Guard guard(s->lock);
    if (!s->initialized) return OK;
    // The lists of the last update, so that a steady update allocates
    // nothing; one nested in a callback makes its own.
    asks.swap(s->updateAsks);
    events.swap(s->updateEvents);
    playing.swap(s->updateRanking);
    asks.clear();
    events.clear();
    playing.clear();
    rolloff = s->rolloffCallback;
    systemCallback = s->systemCallback;
    // Asking SDL for its devices is slow on some backends: once a second,
    // and without the lock the mixer needs.
    const auto now = std::chrono::steady_clock::now();
    if (Resolved(s->outputType) == OUTPUTTYPE_SDL && now - s->lastDevicePoll >= std::chrono::seconds(1)) {
      s->lastDevicePoll = now;
      pollDevices = true;
    }
  }
  bool devicesChanged = false;
  if (pollDevices) {
    const int count = detail::SdlDeviceCount();
    Guard guard(s->lock);
    // A negative stored count means none was taken yet, so the first poll only records one.
    devicesChanged = s->lastDriverCount >= 0 && count != s->lastDriverCount;
    s->lastDriverCount = count;
  }
  {
    Guard guard(s->lock);
    // Tested again because the lock was free during the device poll and the system may have been
    // closed.
    if (!s->initialized) return OK;
    // Positional pan from the listener's right, narrowed by the spread.
    const Vector forward = Normalized(s->listenerForward);
    const Vector up = Normalized(s->listenerUp);
    // The cross product of up and forward: up (0,1,0) and forward (0,0,1) give right (1,0,0). If
    // the two are parallel the result is zero, and each 3D channel is panned to the centre.
    const Vector right = Normalized(Vector{up.y * forward.z - up.z * forward.y, up.z * forward.x - up.x * forward.z,
                                           up.x * forward.y - up.y * forward.x});
    for (auto& owned : s->channels) {
      ChannelImpl& ch = *owned;
      if (ch.state != ChannelImpl::State::Playing || !(ch.mode & MODE_3D)) continue;
      const Vector d{ch.pos3D.x - s->listenerPos.x, ch.pos3D.y - s->listenerPos.y, ch.pos3D.z - s->listenerPos.z};
      const float distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
      const Vector dir = Normalized(d);
      // A source straight to the right with a spread of 90 pans to 0.5; from 180 on it sits in the
      // centre.
      const float narrow = 1.0f - std::min(ch.spread, 180.0f) / 180.0f;
      ch.pan3D = std::clamp((dir.x * right.x + dir.y * right.y + dir.z * right.z) * narrow, -1.0f, 1.0f);
      if (rolloff != nullptr) {
        // The generation goes along because the channel may be freed and reused before the
        // callback has answered.
        asks.push_back({&ch, ch.generation, distance});
      } else {
        // Attenuation is the minimum distance over the scaled, clamped one. With minimum 1,
        // maximum 100 and scale 1, distance 5 gives 0.2; scale 2 stretches it to 1 + 4 * 2 = 9 and
        // gives about 0.11. Inside the minimum distance it stays at 1.
        const float scaled = ch.minDistance + (distance - ch.minDistance) * s->rolloffScale;
        const float clamped = std::min(std::max(scaled, ch.minDistance), std::max(ch.minDistance, ch.maxDistance));
        ch.attenuation = clamped > 0.0f ? std::clamp(ch.minDistance / clamped, 0.0f, 1.0f) : 1.0f;
      }
    }
  }

  // The host's callbacks run without the lock, so that they may call back in.
  for (const RolloffAsk& ask : asks) {
    const float answer = rolloff(ask.channel, ask.distance);
    Guard guard(s->lock);
    if (ask.channel->generation == ask.generation && ask.channel->state == ChannelImpl::State::Playing) {
      // An answer that is not finite counts as full volume, so that it can't spread into the
      // audibility and the sort.
      ask.channel->attenuation = SystemFinite(answer) ? std::clamp(answer, 0.0f, 1.0f) : 1.0f;
    }
  }

  {
    Guard guard(s->lock);
    // Real voices go to the most important channels: priority first, then
    // what would be heard of them.
    for (auto& owned : s->channels) {
      ChannelImpl& ch = *owned;
      if (ch.state != ChannelImpl::State::Playing) continue;
      // The pan level blends between no distance effect and the full one: level 0.5 with
      // attenuation 0.2 gives 0.5 + 0.1 = 0.6.
      const float gain3D = (ch.mode & MODE_3D) ? 1.0f - ch.panLevel + ch.panLevel * ch.attenuation : 1.0f;
      ch.audibility = (ch.mute ? 0.0f : ch.volume) * gain3D * (ch.group != nullptr ? ch.group->ChainVolume() : 1.0f);
      ch.rankOrder = static_cast<uint32_t>(playing.size());
      playing.push_back(&ch);
    }
    // Ties keep the channels' order; a stable sort would allocate its
    // buffer every update.
    std::sort(playing.begin(), playing.end(), [](const ChannelImpl* a, const ChannelImpl* b) {
      // A lower number is more important and wins over any loudness.
      if (a->priority != b->priority) return a->priority < b->priority;
      if (a->audibility != b->audibility) return a->audibility > b->audibility;
      return a->rankOrder < b->rankOrder;
    });
    for (size_t i = 0; i < playing.size(); ++i) {
      ChannelImpl& ch = *playing[i];
      // With 2 real voices, ranks 0 and 1 are real and the rest virtual. An event is queued only
      // when this changes, in either direction.
      const bool virtualNow = static_cast<int>(i) >= s->realVoices;
      if (virtualNow != ch.isVirtual) {
        ch.isVirtual = virtualNow;
        s->events.push_back({ch.slot, ch.generation, CHANNEL_CALLBACK_VIRTUALVOICE});
      }
    }
    // The mixer goes on queueing into the spare list, which has the room
    // init gave the first one once both have been used.
    events.swap(s->events);
    if (s->events.capacity() < events.capacity()) s->events.reserve(events.capacity());
  }

  // Events queued by the callbacks in this loop land in the system's list and wait for the next
  // update.
  for (const detail::PendingEvent& event : events) {
    ChannelCallback callback = nullptr;
    ChannelImpl* ch = nullptr;
    {
      Guard guard(s->lock);
      if (event.slot >= s->channels.size()) continue;
      ch = s->channels[event.slot].get();
      // The lock was let go since the event was queued. A newer generation means the slot has
      // moved on to another play, whose callback must not hear of the old one.
      if (ch->generation != event.generation || ch->state == ChannelImpl::State::Free) continue;
      callback = ch->callback;
    }
    if (callback != nullptr) callback(ch, event.type, nullptr, nullptr);
    // The channel is freed after its end callback, so the host can still query it there, and also
    // when no callback is set. State and generation are compared again because the callback may
    // have changed the channel.
    if (event.type == CHANNEL_CALLBACK_END) {
      Guard guard(s->lock);
      if (ch->generation == event.generation && ch->state == ChannelImpl::State::Ended) s->FreeChannel(*ch);
    }
  }
  {
    Guard guard(s->lock);
    // Hands the lists back for the next update when they hold more room than those now stored; a
    // nested update may have stored its own meanwhile.
    if (s->updateEvents.capacity() < events.capacity()) {
      events.clear();
      s->updateEvents.swap(events);
    }
    if (s->updateAsks.capacity() < asks.capacity()) s->updateAsks.swap(asks);
    if (s->updateRanking.capacity() < playing.capacity()) s->updateRanking.swap(playing);
  }
  if (devicesChanged && systemCallback != nullptr) {
    systemCallback(this, SYSTEM_CALLBACK_DEVICELISTCHANGED, nullptr, nullptr);
  }
  bool tellNonFinite = false;
  {
    Guard guard(s->lock);
    tellNonFinite = s->mixNonFinite && !s->toldNonFinite && systemCallback != nullptr;
    // Marked as told only when a callback was there to hear it, so one set later still gets the
    // notice, and gets it once.
    s->toldNonFinite = s->toldNonFinite || tellNonFinite;
  }
  if (tellNonFinite) systemCallback(this, SYSTEM_CALLBACK_NONFINITEMIX, nullptr, nullptr);
  return OK;
}

// Mixes on the caller's thread, for outputs that don't run in real time by themselves. The samples
// are also kept for takeOutput: 4 blocks of 512 frames add 4096 floats, and the store grows until
// it is taken.
Result System::mixBlocks(unsigned count) {
  SystemImpl* s = Impl(this);
  Guard guard(s->lock);
  if (!s->initialized || s->output == nullptr || s->output->RealTime()) return ERR_UNSUPPORTED;
  const unsigned frames = s->blockLength;
  for (unsigned i = 0; i < count; ++i) {
    s->MixBlock(s->mixOut.Data());
    s->output->Deliver(s->mixOut.Data(), frames);
    s->captured.insert(s->captured.end(), s->mixOut.Data(), s->mixOut.Data() + size_t{frames} * 2);
  }
  return OK;
}

Result System::takeOutput(std::vector<float>* interleavedStereo) {
  if (interleavedStereo == nullptr) return ERR_INVALID_PARAM;
  SystemImpl* s = Impl(this);
  Guard guard(s->lock);
  interleavedStereo->clear();
  // Hands the samples over without copying; the caller's emptied vector, with its capacity,
  // becomes the next store.
  interleavedStereo->swap(s->captured);
  return OK;
}

Result System::close() {
  SystemImpl* s = Impl(this);
  // Called without the lock, because stopping waits for a mixing callback that takes it. Once
  // output and loader have stopped, neither uses the objects destroyed below.
  s->StopOutput();
  s->StopLoader();
  std::vector<DSPImpl*> userUnits;
  {
    Guard guard(s->lock);
    for (auto& unit : s->dsps) {
      if (unit->role == UnitRole::User) userUnits.push_back(unit.get());
    }
  }
  // Release callbacks run without the lock and while the units still exist, so that they can use
  // their state.
  for (DSPImpl* unit : userUnits) {
    if (unit->description.release != nullptr) unit->description.release(&unit->state);
  }
  Guard guard(s->lock);
  // Channels go before the sounds, groups and units they point to. Pointers the host still holds
  // to channels, groups or units are dead from here on.
  s->channels.clear();
  s->events.clear();
  s->sounds.clear();
  s->groups.clear();
  s->connections.clear();
  s->dsps.clear();
  s->captured.clear();
  s->initialized = false;
  s->deviceOpen = false;
  // Must be null before the new master is made, or NewGroup would attach it to the destroyed one.
  // The initialized flag is already false, so the new units wait for the next init to get buffers.
  s->master = nullptr;
  s->root = s->NewUnit(UnitRole::Root, "output");
  s->master = s->NewGroup("master");
  s->clock.store(0);
  s->outputCut = 0.0f;
  return OK;
}

// Closes first, so that threads are stopped and release callbacks have run before the system
// itself is deleted; its pointer is dead afterwards.
Result System::release() {
  close();
  delete Impl(this);
  return OK;
}

}  // namespace audiokit
