/*
 * Implements the calls behind the public handles for sounds, channels, channel groups, DSP units
 * and their connections. A call turns its handle into the internal object with Impl and, in most
 * cases, works under the system's one recursive lock, which the mixer shares. Loading is the
 * exception: it runs without that lock, on the caller's thread or on a loader thread fed by a
 * queue with its own mutex, and stores its result under the system lock. From then on openState
 * tells whether a sound can be used. Releasing a sound or a unit first stops the channels that
 * play it, and stop() gives up its lock around the owner's callback.
 */
#include "Platform/AudioKit/KitInternal.h"

#include <algorithm>
#include <cmath>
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

// Bytes a sound file may have; a larger one is refused before it is read.
constexpr size_t kMaxFileBytes = size_t{256} << 20;
// One read asks for 64 KiB at most, so the buffer grows with the bytes that arrive and not with
// the size the file claims to have.
constexpr size_t kReadChunk = 64 * 1024;

// std::clamp hands a NaN back unchanged, so setters test their floats with this before they clamp.
bool Finite(float v) { return std::isfinite(v); }

using FileAccess = detail::FileCallbacks;

// Fills bytes from offset on, taking length bytes, or everything up to the end when length is 0.
// With a file of 1000 bytes and offset 200, length 0 wants 800 bytes and length 300 wants 300.
// Once a handle is open, errors are carried in r instead of returned, so that the close at the end
// is reached on each path.
Result ReadFile(const FileAccess& files, const char* name, unsigned offset, unsigned length,
                detail::ByteBuffer& bytes) {
  if (files.open == nullptr || files.read == nullptr) return ERR_FILE_NOTFOUND;
  unsigned fileSize = 0;
  void* handle = nullptr;
  void* userData = nullptr;
  Result r = files.open(name, 0, &fileSize, &handle, &userData);
  if (r != OK) return r;
  if (handle == nullptr) {
    if (files.close != nullptr) files.close(handle, userData);
    return ERR_FILE_NULL_HANDLE;
  }
  if (offset > fileSize) r = ERR_FILE_COULDNOTSEEK;
  // The min keeps the unsigned subtraction from wrapping when offset lies past the end; r already
  // holds the error in that case. An offset equal to the file size is allowed and wants 0 bytes.
  size_t wanted = length != 0 ? length : fileSize - std::min(offset, fileSize);
  if (r == OK && wanted > kMaxFileBytes) r = ERR_FILE_BAD;
  // Seeking is needed only for an offset other than 0, so callbacks without a seek can still read
  // a file from its start.
  if (r == OK && offset != 0) r = files.seek != nullptr ? files.seek(handle, offset, userData) : ERR_FILE_COULDNOTSEEK;
  if (r == OK) {
    bytes.Clear();
    while (bytes.Size() < wanted) {
      const size_t chunk = std::min(kReadChunk, wanted - bytes.Size());
      const size_t at = bytes.Size();
      // Each turn grows the buffer by one chunk, reads into the new space, then shrinks it to what
      // came. If 65536 bytes were asked for and 1000 came, the size becomes at + 1000 and the next
      // turn goes on from there.
      if (!bytes.Resize(at + chunk)) {
        r = ERR_MEMORY;
        break;
      }
      unsigned got = 0;
      const Result read = files.read(handle, bytes.Data() + at, static_cast<unsigned>(chunk), &got, userData);
      // A callback that reports more bytes than it was asked for must not move the size past the
      // space it was given.
      got = std::min<unsigned>(got, static_cast<unsigned>(chunk));
      // This comes before the result is judged, so bytes delivered together with an end-of-file
      // code are kept.
      bytes.Resize(at + got);
      if (read == ERR_FILE_EOF || (read == OK && got == 0)) break;  // shorter than said: the decoder judges
      if (read != OK) {
        r = read;
        break;
      }
    }
  }
  // Reached after a failed seek, read or allocation too, so an opened handle does not stay open.
  if (files.close != nullptr) files.close(handle, userData);
  return r;
}

}  // namespace

namespace detail {

// Reads and decodes without the system lock: the file callbacks and the
// decoder may take long, and the mixer must not wait for them.
Result SystemImpl::LoadSound(SoundImpl* sound, const char* name, Mode mode, const CreateSoundExInfo* exinfo) {
  // The sound is built in this local and moved into place under the lock at the end, so the mixer
  // does not meet half-filled data.
  DecodedSound decoded;
  decoded.samples = FloatBuffer((mode & MODE_CREATESTREAM) ? MEMORY_STREAM_DECODE : MEMORY_SAMPLEDATA);
  Result r = OK;
  // A compressed sample keeps its file's bytes and decodes them per channel.
  const bool compressed = (mode & MODE_CREATECOMPRESSEDSAMPLE) && !(mode & (MODE_CREATESTREAM | MODE_OPENRAW));
  // MODE_OPENUSER is tested first and so wins over MODE_OPENMEMORY; neither of its two branches
  // looks at name.
  if ((mode & MODE_OPENUSER) && (mode & MODE_CREATESTREAM)) {
    // The creator's callbacks hand the PCM over while it plays.
    if (exinfo == nullptr) return ERR_INVALID_PARAM;
    r = OpenCallbackStream(sound, *exinfo, decoded);
  } else if (mode & MODE_OPENUSER) {
    if (exinfo == nullptr) return ERR_INVALID_PARAM;
    const int format = exinfo->format;
    const unsigned length = exinfo->length;
    // length counts bytes. The upper bound is the size of the largest allowed sample count stored
    // as floats, and it is checked before the buffer is allocated.
    if (length == 0 || length > kMaxDecodedSamples * sizeof(float)) return ERR_INVALID_PARAM;
    // Filled with zeros, so a missing callback, or one that stops early, leaves zero bytes in the
    // part it did not write.
    std::vector<uint8_t> bytes(length, 0);
    if (exinfo->pcmreadcallback != nullptr) {
      // Bytes in one sample: 1, 2 or 3 for the 8, 16 and 24 bit formats, and 4 for the rest.
      const int width = format == SOUND_FORMAT_PCM8 ? 1 : format == SOUND_FORMAT_PCM16 ? 2 : format == SOUND_FORMAT_PCM24 ? 3 : 4;
      // Bytes asked of the callback per call. With decodebuffersize 0, two channels and PCM16 that
      // is 4096 * 2 * 2 = 16384. The max keeps the chunk above 0 when numchannels is 0; a chunk of
      // 0 would leave the loop below without progress.
      const size_t chunk = size_t{exinfo->decodebuffersize != 0 ? exinfo->decodebuffersize : 4096} *
                           static_cast<size_t>(std::max(1, exinfo->numchannels)) * width;
      for (size_t at = 0; at < length;) {
        const size_t n = std::min(chunk, length - at);
        // Any code but OK ends the filling without failing the load: the whole block, with its
        // zero tail, still goes to DecodeRaw.
        if (exinfo->pcmreadcallback(sound, bytes.data() + at, static_cast<unsigned>(n)) != OK) break;
        at += n;
      }
    }
    r = DecodeRaw(bytes.data(), bytes.size(), format, exinfo->numchannels, exinfo->defaultfrequency, decoded);
  } else if ((mode & MODE_CREATESTREAM) && !(mode & MODE_OPENRAW) && (mode & MODE_OPENMEMORY)) {
    // Decoded while it plays: only the header is read now.
    if (exinfo == nullptr || exinfo->length == 0) return ERR_INVALID_PARAM;
    std::unique_ptr<ByteSource> source;
    r = OpenMemorySource(reinterpret_cast<const uint8_t*>(name), exinfo->length, &source);
    if (r == OK) r = OpenStream(std::move(source), exinfo, decoded);
  } else if (mode & MODE_OPENMEMORY) {
    if (exinfo == nullptr || exinfo->length == 0) return ERR_INVALID_PARAM;
    // In this mode name is the address of a data block and not text, which is why the size has to
    // come from exinfo.
    const auto* data = reinterpret_cast<const uint8_t*>(name);
    if (compressed) {
      // LoadCompressed takes its buffer over by move, so the caller's block is first copied into
      // one.
      ByteBuffer bytes(MEMORY_SAMPLEDATA);
      if (!bytes.Resize(exinfo->length)) return ERR_MEMORY;
      std::memcpy(bytes.Data(), data, exinfo->length);
      r = LoadCompressed(std::move(bytes), mode, exinfo, decoded);
    } else {
      r = DecodeAny(data, exinfo->length, mode, exinfo, decoded);
    }
  } else {
    FileAccess files;
    size_t readAhead = 0;
    {
      // The four callbacks and the buffer size are taken as one matching set under the lock, then
      // used after it is let go.
      Guard guard(lock);
      files = FileAccess{fileOpen, fileClose, fileRead, fileSeek};
      readAhead = streamBufferSize;
    }
    if (exinfo != nullptr && exinfo->useropen != nullptr) {
      // A sound with its own open callback replaces all four. If its userseek is null, the
      // system's seek is not used in its place, and a stream then takes the path that reads the
      // whole file.
      files = FileAccess{exinfo->useropen, exinfo->userclose, exinfo->userread, exinfo->userseek};
    }
    const unsigned offset = exinfo != nullptr ? exinfo->fileoffset : 0;
    const unsigned length = exinfo != nullptr ? exinfo->length : 0;
    if ((mode & MODE_CREATESTREAM) && !(mode & MODE_OPENRAW) && files.seek != nullptr) {
      // Decoded while it plays: the file stays open and only its header is
      // read now. A file that cannot seek is read whole instead.
      std::unique_ptr<ByteSource> source;
      r = OpenFileSource(files, name, offset, length, readAhead, &source);
      if (r == OK) r = OpenStream(std::move(source), exinfo, decoded);
    } else {
      // The file's bytes live only while they are decoded.
      ByteBuffer bytes((mode & MODE_CREATESTREAM) ? MEMORY_STREAM_FILE : MEMORY_SAMPLEDATA);
      r = ReadFile(files, name, offset, length, bytes);
      if (r == OK && compressed) {
        r = LoadCompressed(std::move(bytes), mode, exinfo, decoded);
      } else if (r == OK) {
        r = DecodeAny(bytes.Data(), bytes.Size(), mode, exinfo, decoded);
      }
    }
  }
  // A failed load leaves before the sound's data and loop points are set; the caller records the
  // failure or removes the sound.
  if (r != OK) return r;
  Guard guard(lock);
  sound->data = std::move(decoded);
  sound->loopStart = 0;
  // loopEnd is the last frame itself and not one past it: 48000 frames loop over 0 to 47999. An
  // empty sound gets 0, as 0 - 1 would wrap.
  sound->loopEnd = static_cast<unsigned>(sound->Frames() > 0 ? sound->Frames() - 1 : 0);
  return OK;
}

// Starts the loader thread unless it already runs. The thread takes one job at a time, loads it
// while holding neither lock, then publishes the outcome under the system lock.
void SystemImpl::StartLoader() {
  {
    std::lock_guard<std::mutex> guard(loaderLock);
    if (loader.joinable()) return;
    // Cleared here so that loading can start again after StopLoader has joined an earlier thread.
    loaderStop = false;
  }
  loader = std::thread([this] {
    for (;;) {
      LoadJob job;
      {
        std::unique_lock<std::mutex> guard(loaderLock);
        // The condition is tested before waiting, so a job queued before the thread gets here is
        // not missed, and a wake without cause goes back to waiting.
        loaderWake.wait(guard, [this] { return loaderStop || !loadJobs.empty(); });
        // The wait ends with an empty queue only on a stop, so this is where the thread leaves.
        if (loadJobs.empty()) return;
        job = std::move(loadJobs.front());
        loadJobs.pop_front();
      }
      // The pointer refers to storage inside job, or is the caller's raw pointer; job lives until
      // the end of this turn and so outlasts LoadSound.
      const char* name = (job.mode & MODE_OPENMEMORY) ? reinterpret_cast<const char*>(job.memory.data())
                         : job.rawName != nullptr       ? job.rawName
                                                        : job.name.c_str();
      Result r = LoadSound(job.sound, name, job.mode, job.hasExinfo ? &job.exinfo : nullptr);
      // The new state and the check of releaseRequested share one hold of the lock that
      // Sound::release also takes. Either release still sees the loading state and leaves the
      // sound to this thread, or it sees a final state and removes the sound itself.
      Guard guard(lock);
      job.sound->openState.store(r == OK ? OPENSTATE_READY : OPENSTATE_ERROR);
      if (job.sound->releaseRequested) {
        sounds.erase(std::remove_if(sounds.begin(), sounds.end(),
                                    [&job](const auto& owned) { return owned.get() == job.sound; }),
                     sounds.end());
      }
    }
  });
}

// Drops the jobs still waiting and joins the thread; a load already under way runs to its end
// first. Call it without the system lock, since the loader needs that lock to publish its last
// result and the join would otherwise wait for ever.
void SystemImpl::StopLoader() {
  {
    std::lock_guard<std::mutex> guard(loaderLock);
    loaderStop = true;
    // What was never started ends as failed rather than loading for ever.
    for (LoadJob& job : loadJobs) job.sound->openState.store(OPENSTATE_ERROR);
    loadJobs.clear();
  }
  // Woken and joined after loaderLock is let go, because the thread must take that mutex to see
  // the flag.
  loaderWake.notify_all();
  if (loader.joinable()) loader.join();
}

void SystemImpl::StopOutput() {
  std::unique_ptr<Output> stopping;
  {
    Guard guard(lock);
    // Taking the pointer out under the lock also means that a second call finds nothing to stop.
    stopping = std::move(output);
  }
  // The output's thread takes the lock to mix, so it is stopped without it.
  if (stopping != nullptr) stopping->Stop();
}

}  // namespace detail

// Registers the sound, then loads it here or queues it for the loader. With MODE_NONBLOCKING, OK
// means only that the sound exists: a failed load shows up later as OPENSTATE_ERROR. Without it,
// the sound is ready when OK comes back, and a failure leaves *sound null.
Result System::createSound(const char* nameOrData, Mode mode, CreateSoundExInfo* exinfo, Sound** sound) {
  SystemImpl* s = Impl(this);
  if (sound == nullptr) return ERR_INVALID_PARAM;
  *sound = nullptr;
  // The size stored by the caller must match this layout, so a struct of another size is refused
  // before its other fields are read.
  if (exinfo != nullptr && exinfo->cbsize != static_cast<int>(sizeof(CreateSoundExInfo))) return ERR_INVALID_PARAM;
  // Only MODE_OPENUSER can do without a name or data, as its samples come from callbacks.
  if (nameOrData == nullptr && !(mode & MODE_OPENUSER)) return ERR_INVALID_PARAM;
  SoundImpl* made = nullptr;
  {
    Guard guard(s->lock);
    auto owned = std::make_unique<SoundImpl>();
    owned->system = s;
    owned->mode = mode;
    owned->userData = exinfo != nullptr ? exinfo->userdata : nullptr;
    // The list owns the sound from here on. This raw pointer stays good while the list grows,
    // since growing moves the unique_ptr objects and not the sounds they own.
    made = owned.get();
    s->sounds.push_back(std::move(owned));
  }
  if (mode & MODE_NONBLOCKING) {
    detail::LoadJob job;
    job.sound = made;
    job.mode = mode;
    job.hasExinfo = exinfo != nullptr;
    // Copies the struct only; whatever its pointers refer to has to last until the load has ended.
    if (exinfo != nullptr) job.exinfo = *exinfo;
    if (mode & MODE_OPENMEMORY) {
      if (exinfo == nullptr || exinfo->length == 0) {
        // A bad argument is reported through the state here, and the call still returns OK with a
        // valid handle that must be released.
        made->openState.store(OPENSTATE_ERROR);
      } else {
        // The caller may free its block once this returns.
        job.memory.assign(reinterpret_cast<const uint8_t*>(nameOrData),
                          reinterpret_cast<const uint8_t*>(nameOrData) + exinfo->length);
      }
    } else if (exinfo != nullptr && exinfo->useropen != nullptr) {
      // The sound's own open callback gets the name as it was given: it may
      // be the caller's object rather than text.
      job.rawName = nameOrData;
    } else if (nameOrData != nullptr) {
      // Plain names are copied, so the caller's string may go away before the loader gets to it.
      job.name = nameOrData;
    }
    // A sound already marked as failed above is not queued.
    if (made->openState.load() == OPENSTATE_LOADING) {
      s->StartLoader();
      {
        std::lock_guard<std::mutex> guard(s->loaderLock);
        s->loadJobs.push_back(std::move(job));
      }
      s->loaderWake.notify_one();
    }
    *sound = made;
    return OK;
  }
  const Result r = s->LoadSound(made, nameOrData, mode, exinfo);
  Guard guard(s->lock);
  if (r != OK) {
    // The sound was registered before loading, so a failed load has to take it out of the list
    // again.
    s->sounds.erase(std::remove_if(s->sounds.begin(), s->sounds.end(),
                                   [made](const auto& owned) { return owned.get() == made; }),
                    s->sounds.end());
    return r;
  }
  // Set after LoadSound has stored the data, because calls such as getLength take the ready state
  // as proof that the data is there.
  made->openState.store(OPENSTATE_READY);
  *sound = made;
  return OK;
}

// ---------------------------------------------------------------- Sound

Result Sound::getOpenState(OpenState* state) {
  // No lock is taken: the state is read in one atomic load, so polling does not wait for the
  // mixer.
  if (state == nullptr) return ERR_INVALID_PARAM;
  *state = static_cast<OpenState>(Impl(this)->openState.load());
  return OK;
}

Result Sound::getNumSubSounds(int* count) {
  if (count == nullptr) return ERR_INVALID_PARAM;
  *count = 0;  // every sound plays whole
  return OK;
}

Result Sound::getSubSound(int, Sound** subSound) {
  // No index is valid, as sounds have no parts; the output is still cleared so that a caller who
  // ignores the error holds null.
  if (subSound != nullptr) *subSound = nullptr;
  return ERR_INVALID_PARAM;
}

Result Sound::setUserData(void* userData) {
  Guard guard(Impl(this)->system->lock);
  Impl(this)->userData = userData;
  return OK;
}

Result Sound::getUserData(void** userData) {
  if (userData == nullptr) return ERR_INVALID_PARAM;
  Guard guard(Impl(this)->system->lock);
  *userData = Impl(this)->userData;
  return OK;
}

namespace {

// Turns a time value into frames, with fractions kept. At a rate of 44100, 500 ms gives 22050
// frames. PCMBYTES counts 4 bytes per sample, so 800 bytes of a stereo sound are 800 / (4 * 2) =
// 100 frames. An unknown unit returns false and leaves *frames alone.
bool ToFrames(const SoundImpl& s, unsigned value, TimeUnit unit, double* frames) {
  switch (unit) {
    case TIMEUNIT_PCM: *frames = value; return true;
    case TIMEUNIT_MS: *frames = static_cast<double>(value) * s.data.rate / 1000.0; return true;
    case TIMEUNIT_PCMBYTES: *frames = static_cast<double>(value) / (4.0 * std::max(1, s.data.channels)); return true;
    default: return false;
  }
}

// The reverse of ToFrames, cut down to a whole number: 100 frames at 44100 are 2.27 ms and give 2.
// A rate of 0 gives 0 ms instead of a division by zero.
bool FromFrames(const SoundImpl& s, double frames, TimeUnit unit, unsigned* value) {
  double v = 0;
  switch (unit) {
    case TIMEUNIT_PCM: v = frames; break;
    case TIMEUNIT_MS: v = s.data.rate > 0 ? frames * 1000.0 / s.data.rate : 0.0; break;
    case TIMEUNIT_PCMBYTES: v = frames * 4.0 * std::max(1, s.data.channels); break;
    default: return false;
  }
  *value = static_cast<unsigned>(std::clamp(v, 0.0, 4294967295.0));
  return true;
}

}  // namespace

Result Sound::setLoopPoints(unsigned start, TimeUnit startUnit, unsigned end, TimeUnit endUnit) {
  SoundImpl* s = Impl(this);
  Guard guard(s->system->lock);
  if (s->openState.load() != OPENSTATE_READY) return ERR_NOTREADY;
  double a = 0, b = 0;
  if (!ToFrames(*s, start, startUnit, &a) || !ToFrames(*s, end, endUnit, &b)) return ERR_INVALID_PARAM;
  const double frames = static_cast<double>(s->Frames());
  // The end point is part of the loop and must be an existing frame. A sound of 1000 frames takes
  // 0 to 999 but refuses 0 to 1000, and a start equal to the end is refused too.
  if (!(a < b) || b >= frames) return ERR_INVALID_PARAM;
  // Fractions are dropped, so a start of 1 ms at 44100 is 44.1 frames and is stored as 44.
  s->loopStart = static_cast<unsigned>(a);
  s->loopEnd = static_cast<unsigned>(b);
  return OK;
}

Result Sound::getLoopPoints(unsigned* start, TimeUnit startUnit, unsigned* end, TimeUnit endUnit) {
  SoundImpl* s = Impl(this);
  Guard guard(s->system->lock);
  unsigned a = 0, b = 0;
  // Both values are converted before either output is written, so one unknown unit leaves both
  // outputs untouched.
  if (!FromFrames(*s, s->loopStart, startUnit, &a) || !FromFrames(*s, s->loopEnd, endUnit, &b)) {
    return ERR_INVALID_PARAM;
  }
  if (start != nullptr) *start = a;
  if (end != nullptr) *end = b;
  return OK;
}

Result Sound::getLength(unsigned* length, TimeUnit unit) {
  if (length == nullptr) return ERR_INVALID_PARAM;
  SoundImpl* s = Impl(this);
  Guard guard(s->system->lock);
  // Frame count and rate are filled in by the load. A sound whose load failed gets this same code,
  // so a caller waiting for a length should look at getOpenState as well.
  if (s->openState.load() != OPENSTATE_READY) return ERR_NOTREADY;
  return FromFrames(*s, static_cast<double>(s->Frames()), unit, length) ? OK : ERR_INVALID_PARAM;
}

Result Sound::getFormat(int* channels, float* frequency) {
  SoundImpl* s = Impl(this);
  Guard guard(s->system->lock);
  if (s->openState.load() != OPENSTATE_READY) return ERR_NOTREADY;
  if (channels != nullptr) *channels = s->data.channels;
  if (frequency != nullptr) *frequency = static_cast<float>(s->data.rate);
  return OK;
}

Result Sound::getMode(Mode* mode) {
  // Gives the mode the sound was created with, whether or not it has loaded. Channel::setMode
  // changes the channel's own copy and does not show here.
  if (mode == nullptr) return ERR_INVALID_PARAM;
  *mode = Impl(this)->mode;
  return OK;
}

Result Sound::release() {
  SoundImpl* s = Impl(this);
  SystemImpl* sys = s->system;
  // Channels playing it end first, each telling its owner as a stop does.
  for (;;) {
    // One channel is found per turn and the lock is dropped before stop(), which runs the owner's
    // callback. The search then starts afresh, because other threads may have changed the channels
    // in between.
    Channel* playing = nullptr;
    {
      Guard guard(sys->lock);
      for (auto& ch : sys->channels) {
        if (ch->sound == s && ch->state != ChannelImpl::State::Free) {
          playing = ch.get();
          break;
        }
      }
    }
    if (playing == nullptr) break;
    playing->stop();
  }
  Guard guard(sys->lock);
  // While the state is loading, the loader still holds a pointer to this sound, so erasing it here
  // would leave that thread with a dead object.
  if (s->openState.load() == OPENSTATE_LOADING) {
    s->releaseRequested = true;  // the loader frees it when done
    return OK;
  }
  sys->sounds.erase(std::remove_if(sys->sounds.begin(), sys->sounds.end(),
                                   [s](const auto& owned) { return owned.get() == s; }),
                    sys->sounds.end());
  return OK;
}

// ---------------------------------------------------------------- Channel

namespace {

// Runs op on a playing channel under the lock; ended and free ones answer
// the invalid-handle code.
template <typename Op>
Result OnChannel(Channel* channel, Op op) {
  if (channel == nullptr) return ERR_INVALID_HANDLE;
  ChannelImpl* ch = Impl(channel);
  Guard guard(ch->system->lock);
  // An ended channel fails here even though it is not yet free. Inside an end callback the calls
  // built on this helper therefore answer ERR_INVALID_HANDLE, while setUserData and getUserData,
  // which refuse only free channels, still work.
  if (ch->state != ChannelImpl::State::Playing) return ERR_INVALID_HANDLE;
  return op(*ch);
}

}  // namespace

Result Channel::setUserData(void* userData) {
  ChannelImpl* ch = Impl(this);
  Guard guard(ch->system->lock);
  if (ch->state == ChannelImpl::State::Free) return ERR_INVALID_HANDLE;
  ch->userData = userData;
  return OK;
}

Result Channel::getUserData(void** userData) {
  if (userData == nullptr) return ERR_INVALID_PARAM;
  ChannelImpl* ch = Impl(this);
  Guard guard(ch->system->lock);
  // Tests for Free and not for Playing, so that an end callback can still fetch the owner's data
  // from its channel.
  if (ch->state == ChannelImpl::State::Free) return ERR_INVALID_HANDLE;
  *userData = ch->userData;
  return OK;
}

Result Channel::setCallback(ChannelCallback callback) {
  return OnChannel(this, [&](ChannelImpl& ch) {
    ch.callback = callback;
    return OK;
  });
}

Result Channel::getFrequency(float* frequency) {
  if (frequency == nullptr) return ERR_INVALID_PARAM;
  return OnChannel(this, [&](ChannelImpl& ch) {
    *frequency = ch.frequency;
    return OK;
  });
}

Result Channel::setFrequency(float frequency) {
  if (!Finite(frequency)) return ERR_INVALID_PARAM;
  return OnChannel(this, [&](ChannelImpl& ch) {
    // A bound on the step keeps one block's walk through the sound short.
    ch.frequency = std::clamp(frequency, -1.0e6f, 1.0e6f);
    return OK;
  });
}

Result Channel::setVolume(float volume) {
  if (!Finite(volume)) return ERR_INVALID_PARAM;
  return OnChannel(this, [&](ChannelImpl& ch) {
    // Values above 1 amplify, up to 1000; negative ones become 0.
    ch.volume = std::clamp(volume, 0.0f, 1000.0f);
    return OK;
  });
}

Result Channel::getVolume(float* volume) {
  if (volume == nullptr) return ERR_INVALID_PARAM;
  return OnChannel(this, [&](ChannelImpl& ch) {
    *volume = ch.volume;
    return OK;
  });
}

Result Channel::setPaused(bool paused) {
  return OnChannel(this, [&](ChannelImpl& ch) {
    ch.paused = paused;
    return OK;
  });
}

Result Channel::getPaused(bool* paused) {
  if (paused == nullptr) return ERR_INVALID_PARAM;
  return OnChannel(this, [&](ChannelImpl& ch) {
    *paused = ch.paused;
    return OK;
  });
}

Result Channel::setMute(bool mute) {
  return OnChannel(this, [&](ChannelImpl& ch) {
    ch.mute = mute;
    return OK;
  });
}

Result Channel::setPan(float pan) {
  if (!Finite(pan)) return ERR_INVALID_PARAM;
  return OnChannel(this, [&](ChannelImpl& ch) {
    ch.pan = std::clamp(pan, -1.0f, 1.0f);
    return OK;
  });
}

Result Channel::setPriority(int priority) {
  // Out of range is refused here, not clamped as volume and pan are. Both 0 and 256 are accepted.
  if (priority < 0 || priority > 256) return ERR_INVALID_PARAM;
  return OnChannel(this, [&](ChannelImpl& ch) {
    ch.priority = priority;
    return OK;
  });
}

Result Channel::setChannelGroup(ChannelGroup* group) {
  return OnChannel(this, [&](ChannelImpl& ch) {
    // Null puts the channel back in the master group. ChannelGroup::release finds the channels it
    // must move through this pointer.
    ch.group = group != nullptr ? Impl(group) : ch.system->master;
    return OK;
  });
}

Result Channel::getChannelGroup(ChannelGroup** group) {
  if (group == nullptr) return ERR_INVALID_PARAM;
  return OnChannel(this, [&](ChannelImpl& ch) {
    *group = ch.group;
    return OK;
  });
}

Result Channel::setDelay(DelayType type, unsigned hi, unsigned lo) {
  // Joins two halves into one 64-bit clock value: hi 1 and lo 5 give 4294967301. hi is widened
  // first, since shifting a 32-bit value by 32 is undefined.
  const uint64_t at = (uint64_t{hi} << 32) | lo;
  return OnChannel(this, [&](ChannelImpl& ch) {
    switch (type) {
      // A value of 0 switches the delay off, so clock 0 itself cannot be set as a time. The other
      // two types follow the same rule.
      case DELAYTYPE_DSPCLOCK_START: ch.delayStart = at; ch.hasDelayStart = at != 0; return OK;
      case DELAYTYPE_DSPCLOCK_END: ch.delayEnd = at; ch.hasDelayEnd = at != 0; return OK;
      case DELAYTYPE_DSPCLOCK_PAUSE: ch.delayPause = at; ch.hasDelayPause = at != 0; return OK;
      default: return ERR_INVALID_PARAM;
    }
  });
}

Result Channel::getDelay(DelayType type, unsigned* hi, unsigned* lo) {
  return OnChannel(this, [&](ChannelImpl& ch) {
    // A delay that was switched off with 0 reads back as 0.
    uint64_t at = 0;
    switch (type) {
      case DELAYTYPE_DSPCLOCK_START: at = ch.delayStart; break;
      case DELAYTYPE_DSPCLOCK_END: at = ch.delayEnd; break;
      case DELAYTYPE_DSPCLOCK_PAUSE: at = ch.delayPause; break;
      default: return ERR_INVALID_PARAM;
    }
    if (hi != nullptr) *hi = static_cast<unsigned>(at >> 32);
    if (lo != nullptr) *lo = static_cast<unsigned>(at);
    return OK;
  });
}

Result Channel::setPosition(unsigned position, TimeUnit unit) {
  return OnChannel(this, [&](ChannelImpl& ch) {
    // A channel without a sound has no length to seek in; only a return to 0 is accepted, and it
    // changes nothing.
    if (ch.sound == nullptr) return position == 0 ? OK : ERR_INVALID_PARAM;
    if (ch.sound->openState.load() != OPENSTATE_READY) return ERR_NOTREADY;
    double frames = 0;
    if (!ToFrames(*ch.sound, position, unit, &frames)) return ERR_INVALID_PARAM;
    // The position must be an existing frame: with 1000 frames, 999 is the last one accepted, and
    // an empty sound accepts none.
    if (frames >= static_cast<double>(ch.sound->Frames())) return ERR_INVALID_PARAM;
    // The fraction is kept, so 1 ms at 44100 becomes position 44.1.
    ch.position = frames;
    return OK;
  });
}

Result Channel::getPosition(unsigned* position, TimeUnit unit) {
  if (position == nullptr) return ERR_INVALID_PARAM;
  return OnChannel(this, [&](ChannelImpl& ch) {
    // Without a sound the position is 0 in any unit, even one that FromFrames would refuse.
    if (ch.sound == nullptr) {
      *position = 0;
      return OK;
    }
    return FromFrames(*ch.sound, ch.position, unit, position) ? OK : ERR_INVALID_PARAM;
  });
}

Result Channel::setMode(Mode mode) {
  return OnChannel(this, [&](ChannelImpl& ch) {
    // Keeps the two loop flags exclusive. If both are passed, the next line runs last and
    // MODE_LOOP_OFF wins. Other bits of the argument are ignored, and MODE_3D can be switched on
    // here but not off.
    if (mode & MODE_LOOP_NORMAL) ch.mode = (ch.mode & ~MODE_LOOP_OFF) | MODE_LOOP_NORMAL;
    if (mode & MODE_LOOP_OFF) ch.mode = (ch.mode & ~MODE_LOOP_NORMAL) | MODE_LOOP_OFF;
    if (mode & MODE_3D) ch.mode |= MODE_3D;
    return OK;
  });
}

Result Channel::set3DAttributes(const Vector* pos, const Vector* vel) {
  // Both vectors are checked before either is stored, so a bad velocity does not leave a new
  // position behind. A null vector keeps the channel's present value.
  for (const Vector* v : {pos, vel}) {
    if (v != nullptr && !(Finite(v->x) && Finite(v->y) && Finite(v->z))) return ERR_INVALID_PARAM;
  }
  return OnChannel(this, [&](ChannelImpl& ch) {
    if (pos != nullptr) ch.pos3D = *pos;
    if (vel != nullptr) ch.vel3D = *vel;
    return OK;
  });
}

Result Channel::set3DConeOrientation(const Vector* orientation) {
  if (orientation == nullptr) return ERR_INVALID_PARAM;
  return OnChannel(this, [&](ChannelImpl& ch) {
    ch.cone = *orientation;
    return OK;
  });
}

Result Channel::get3DConeOrientation(Vector* orientation) {
  if (orientation == nullptr) return ERR_INVALID_PARAM;
  return OnChannel(this, [&](ChannelImpl& ch) {
    *orientation = ch.cone;
    return OK;
  });
}

Result Channel::set3DDopplerLevel(float level) {
  if (!Finite(level)) return ERR_INVALID_PARAM;
  return OnChannel(this, [&](ChannelImpl& ch) {
    ch.dopplerLevel = std::clamp(level, 0.0f, 5.0f);
    return OK;
  });
}

Result Channel::set3DMinMaxDistance(float minDistance, float maxDistance) {
  // The two distances are checked against each other and refused as a pair, because clamping one
  // alone could change what the caller meant. Equal distances pass.
  if (!Finite(minDistance) || !Finite(maxDistance) || minDistance < 0.0f || maxDistance < minDistance) {
    return ERR_INVALID_PARAM;
  }
  return OnChannel(this, [&](ChannelImpl& ch) {
    ch.minDistance = minDistance;
    ch.maxDistance = maxDistance;
    return OK;
  });
}

Result Channel::set3DPanLevel(float level) {
  if (!Finite(level)) return ERR_INVALID_PARAM;
  return OnChannel(this, [&](ChannelImpl& ch) {
    ch.panLevel = std::clamp(level, 0.0f, 1.0f);
    return OK;
  });
}

Result Channel::set3DSpread(float angle) {
  if (!Finite(angle)) return ERR_INVALID_PARAM;
  return OnChannel(this, [&](ChannelImpl& ch) {
    ch.spread = std::clamp(angle, 0.0f, 360.0f);
    return OK;
  });
}

Result Channel::setReverbProperties(const ReverbChannelProperties* properties) {
  if (properties == nullptr) return ERR_INVALID_PARAM;
  return OnChannel(this, [&](ChannelImpl& ch) {
    ch.reverb = *properties;
    return OK;
  });
}

Result Channel::getReverbProperties(ReverbChannelProperties* properties) {
  if (properties == nullptr) return ERR_INVALID_PARAM;
  return OnChannel(this, [&](ChannelImpl& ch) {
    *properties = ch.reverb;
    return OK;
  });
}

Result Channel::isPlaying(bool* playing) {
  if (playing == nullptr) return ERR_INVALID_PARAM;
  // The answer false is not written: a channel that has ended returns ERR_INVALID_HANDLE and
  // leaves *playing as it was. A paused channel counts as playing.
  return OnChannel(this, [&](ChannelImpl&) {
    *playing = true;
    return OK;
  });
}

Result Channel::isVirtual(bool* isVirtual) {
  if (isVirtual == nullptr) return ERR_INVALID_PARAM;
  return OnChannel(this, [&](ChannelImpl& ch) {
    *isVirtual = ch.isVirtual;
    return OK;
  });
}

// Ends the voice in three steps: mark it ended under the lock, tell the owner after that hold is
// given up, then free the channel under the lock again.
Result Channel::stop() {
  ChannelImpl* ch = Impl(this);
  SystemImpl* s = ch->system;
  ChannelCallback callback = nullptr;
  uint32_t generation = 0;
  {
    Guard guard(s->lock);
    if (ch->state == ChannelImpl::State::Free) return ERR_INVALID_HANDLE;
    // The first stop goes on to free the channel once its callback returns, so a nested one has
    // nothing to do and the owner is told once.
    if (ch->stopping) return OK;  // a stop from inside its own end callback
    ch->stopping = true;
    // A new generation drops what update still holds for this voice; the end
    // is told here, before stop returns.
    ch->state = ChannelImpl::State::Ended;
    ch->generation += 1;
    // Remembered so that the last step can tell whether the channel still belongs to this voice.
    generation = ch->generation;
    callback = ch->callback;
  }
  // Called outside the locked scope, as the callback is foreign code that may take its time or
  // call back into this API.
  if (callback != nullptr) callback(this, CHANNEL_CALLBACK_END, nullptr, nullptr);
  Guard guard(s->lock);
  // During the callback the channel may have been freed and given to a new voice. It is freed only
  // if the generation and the ended state are still the ones set above.
  if (ch->generation == generation && ch->state == ChannelImpl::State::Ended) s->FreeChannel(*ch);
  return OK;
}

// ---------------------------------------------------------------- ChannelGroup

Result ChannelGroup::addGroup(ChannelGroup* group) {
  if (group == nullptr) return ERR_INVALID_PARAM;
  GroupImpl* self = Impl(this);
  GroupImpl* child = Impl(group);
  SystemImpl* s = self->system;
  Guard guard(s->lock);
  // The master group stays at the top of the tree, so it cannot become a child.
  if (child == s->master || child == self) return ERR_INVALID_PARAM;
  // Walks from this group up to the top. If A holds B, then B.addGroup(A) goes from B to A, meets
  // the new child and is refused.
  for (GroupImpl* g = self; g != nullptr; g = g->parent) {
    if (g == child) return ERR_INVALID_PARAM;  // it would feed itself
  }
  // The tree is held twice, as parent and children pointers and as links between units; both have
  // to change together under this one lock.
  if (child->parent != nullptr) {
    auto& siblings = child->parent->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), child), siblings.end());
  }
  while (!child->head->outputs.empty()) s->Disconnect(child->head->outputs.back());
  // The child's head feeds this group's tail, so its sound passes through the units between tail
  // and head.
  s->Connect(child->head, self->tail);
  child->parent = self;
  self->children.push_back(child);
  return OK;
}

Result ChannelGroup::getParentGroup(ChannelGroup** group) {
  if (group == nullptr) return ERR_INVALID_PARAM;
  Guard guard(Impl(this)->system->lock);
  *group = Impl(this)->parent;
  return OK;
}

Result ChannelGroup::addDSP(DSP* dsp, DSPConnection** connection) {
  if (dsp == nullptr) return ERR_INVALID_PARAM;
  GroupImpl* self = Impl(this);
  DSPImpl* unit = Impl(dsp);
  SystemImpl* s = self->system;
  Guard guard(s->lock);
  // Only units made by the user can join a chain, and not while a channel plays them.
  if (unit->role != UnitRole::User || unit->playedByChannel) return ERR_INVALID_PARAM;
  // A unit still linked elsewhere is taken out first; remove() closes its old chain and leaves it
  // without links, as the steps below need.
  if (!unit->inputs.empty() || !unit->outputs.empty()) dsp->remove();
  // Right under the head: the unit added last is nearest the output.
  std::vector<ConnectionImpl*> moved;
  // The head's input links are re-pointed at the new unit instead of being made anew, so pointers
  // to them and their mix stay valid. Starting from tail to head, adding A gives tail, A, head;
  // adding B then gives tail, A, B, head.
  moved.swap(self->head->inputs);
  for (ConnectionImpl* c : moved) {
    c->output = unit;
    unit->inputs.push_back(c);
  }
  ConnectionImpl* made = s->Connect(unit, self->head);
  if (connection != nullptr) *connection = made;
  return OK;
}

Result ChannelGroup::getDSPHead(DSP** dsp) {
  if (dsp == nullptr) return ERR_INVALID_PARAM;
  Guard guard(Impl(this)->system->lock);
  *dsp = Impl(this)->head;
  return OK;
}

Result ChannelGroup::setVolume(float volume) {
  if (!Finite(volume)) return ERR_INVALID_PARAM;
  Guard guard(Impl(this)->system->lock);
  Impl(this)->volume = std::clamp(volume, 0.0f, 1000.0f);
  return OK;
}

Result ChannelGroup::getVolume(float* volume) {
  if (volume == nullptr) return ERR_INVALID_PARAM;
  Guard guard(Impl(this)->system->lock);
  *volume = Impl(this)->volume;
  return OK;
}

Result ChannelGroup::setAudibilityFactor(float factor) {
  if (!Finite(factor)) return ERR_INVALID_PARAM;
  Guard guard(Impl(this)->system->lock);
  Impl(this)->audibilityFactor = std::clamp(factor, 0.0f, 1000.0f);
  return OK;
}

Result ChannelGroup::getSpectrum(float* spectrum, int numValues, int channelOffset, FFTWindow window) {
  if (spectrum == nullptr) return ERR_INVALID_PARAM;
  GroupImpl* g = Impl(this);
  Guard guard(g->system->lock);
  // Runs under the lock to its end, so the mixer waits until the spectrum is done.
  return detail::ComputeSpectrum(*g, spectrum, numValues, channelOffset, window);
}

// Takes the group apart from the outside in: child groups, channels, the link to the parent, the
// units of its chain, its own two end units and finally the object itself. The master group cannot
// be released.
Result ChannelGroup::release() {
  GroupImpl* self = Impl(this);
  SystemImpl* s = self->system;
  Guard guard(s->lock);
  if (self == s->master) return ERR_INVALID_PARAM;
  // What hung under it goes to the master group.
  for (GroupImpl* child : std::vector<GroupImpl*>(self->children)) {
    // The loop runs over a copy of the list, because addGroup removes the child from
    // self->children as it goes.
    static_cast<ChannelGroup*>(s->master)->addGroup(child);
  }
  for (auto& ch : s->channels) {
    // Channels of the group are not stopped; they are handed to the master group.
    if (ch->group == self) ch->group = s->master;
  }
  if (self->parent != nullptr) {
    auto& siblings = self->parent->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), self), siblings.end());
  }
  // Units of its chain stay alive, unconnected, for their owner to release.
  std::vector<DSPImpl*> chain;
  // Follows the first input of each unit from the head down to the tail. For tail, A, B, head it
  // collects B and then A, leaving out the group's own two end units.
  for (DSPImpl* unit = self->head; unit != nullptr && unit != self->tail;) {
    DSPImpl* next = unit->inputs.empty() ? nullptr : unit->inputs.front()->input;
    if (unit != self->head) chain.push_back(unit);
    unit = next;
    // A chain cannot hold more units than the system has, so this ends the walk if the links
    // should run in a ring.
    if (chain.size() > s->dsps.size()) break;
  }
  // Done after the walk, since cutting links during it would lose the way to the next unit.
  for (DSPImpl* unit : chain) static_cast<DSP*>(unit)->disconnectAll(true, true);
  s->ReleaseUnit(self->head);
  s->ReleaseUnit(self->tail);
  // This destroys the object the method runs on, so it comes last and only s may be used after it.
  s->groups.erase(std::remove_if(s->groups.begin(), s->groups.end(),
                                 [self](const auto& owned) { return owned.get() == self; }),
                  s->groups.end());
  return OK;
}

// ---------------------------------------------------------------- DSP

Result DSP::getInput(int index, DSP** input, DSPConnection** connection) {
  DSPImpl* u = Impl(this);
  Guard guard(u->system->lock);
  if (index < 0 || static_cast<size_t>(index) >= u->inputs.size()) return ERR_INVALID_PARAM;
  // Either output may be null when the caller wants only the other.
  if (input != nullptr) *input = u->inputs[index]->input;
  if (connection != nullptr) *connection = u->inputs[index];
  return OK;
}

Result DSP::getOutput(int index, DSP** output, DSPConnection** connection) {
  DSPImpl* u = Impl(this);
  Guard guard(u->system->lock);
  if (index < 0 || static_cast<size_t>(index) >= u->outputs.size()) return ERR_INVALID_PARAM;
  if (output != nullptr) *output = u->outputs[index]->output;
  if (connection != nullptr) *connection = u->outputs[index];
  return OK;
}

Result DSP::getNumInputs(int* count) {
  if (count == nullptr) return ERR_INVALID_PARAM;
  Guard guard(Impl(this)->system->lock);
  *count = static_cast<int>(Impl(this)->inputs.size());
  return OK;
}

Result DSP::getNumOutputs(int* count) {
  if (count == nullptr) return ERR_INVALID_PARAM;
  Guard guard(Impl(this)->system->lock);
  *count = static_cast<int>(Impl(this)->outputs.size());
  return OK;
}

Result DSP::getInfo(char* name, unsigned* version, int* channels, int* configWidth, int* configHeight) {
  DSPImpl* u = Impl(this);
  Guard guard(u->system->lock);
  // The caller's buffer must hold 32 bytes; a longer name is cut to 31 characters and the closing
  // zero.
  if (name != nullptr) std::snprintf(name, 32, "%s", u->description.name);
  if (version != nullptr) *version = u->description.version;
  if (channels != nullptr) *channels = u->description.channels;
  if (configWidth != nullptr) *configWidth = 0;
  if (configHeight != nullptr) *configHeight = 0;
  return OK;
}

Result DSP::disconnectAll(bool inputs, bool outputs) {
  DSPImpl* u = Impl(this);
  Guard guard(u->system->lock);
  // Cuts the links and leaves a gap, unlike remove(), which joins the neighbours. Disconnect
  // shortens the list, so each loop takes the last link until none is left.
  if (inputs) {
    while (!u->inputs.empty()) u->system->Disconnect(u->inputs.back());
  }
  if (outputs) {
    while (!u->outputs.empty()) u->system->Disconnect(u->outputs.back());
  }
  return OK;
}

Result DSP::addInput(DSP* input, DSPConnection** connection) {
  if (input == nullptr || input == this) return ERR_INVALID_PARAM;
  DSPImpl* u = Impl(this);
  DSPImpl* in = Impl(input);
  Guard guard(u->system->lock);
  // If this unit already feeds the new input, a link back would close a ring. The root unit is
  // refused as well, whatever it is linked to.
  if (u->system->Feeds(u, in) || in->role == UnitRole::Root) return ERR_INVALID_PARAM;  // no cycles
  ConnectionImpl* made = u->system->Connect(in, u);
  if (connection != nullptr) *connection = made;
  return OK;
}

Result DSP::remove() {
  DSPImpl* u = Impl(this);
  SystemImpl* s = u->system;
  Guard guard(s->lock);
  if (u->role != UnitRole::User) return ERR_INVALID_PARAM;
  // What fed it now feeds what it fed, so the chain closes over the gap.
  std::vector<DSPImpl*> sources, targets;
  // The neighbours are noted before any link is cut, as the links are the only record of them.
  for (ConnectionImpl* c : u->inputs) sources.push_back(c->input);
  for (ConnectionImpl* c : u->outputs) targets.push_back(c->output);
  while (!u->inputs.empty()) s->Disconnect(u->inputs.back());
  while (!u->outputs.empty()) s->Disconnect(u->outputs.back());
  for (DSPImpl* target : targets) {
    // Links each source to each target: two inputs and one output become two links. They are new
    // ones made without a mix argument, so a mix set on the old links is not carried over. A unit
    // with links on one side only is simply cut off.
    for (DSPImpl* source : sources) s->Connect(source, target);
  }
  return OK;
}

Result DSP::release() {
  DSPImpl* u = Impl(this);
  SystemImpl* s = u->system;
  {
    Guard guard(s->lock);
    // Checked in a scope of its own, because the lock must be let go before the channels are
    // stopped below.
    if (u->role != UnitRole::User) return ERR_INVALID_PARAM;
  }
  for (;;) {
    Channel* playing = nullptr;
    {
      Guard guard(s->lock);
      for (auto& ch : s->channels) {
        // Stopping ends with a callback to the channel's owner, so the channel is picked under the
        // lock and stopped after it.
        if (ch->dsp == u && ch->state != ChannelImpl::State::Free) playing = ch.get();
      }
    }
    if (playing == nullptr) break;
    playing->stop();
  }
  // A unit released inside a chain leaves the chain closed behind it.
  remove();
  // Runs once the unit is out of the graph but before it is freed, since the callback is handed a
  // pointer into the unit.
  if (u->description.release != nullptr) u->description.release(&u->state);
  Guard guard(s->lock);
  s->ReleaseUnit(u);
  return OK;
}

Result DSP::setBypass(bool bypass) {
  Guard guard(Impl(this)->system->lock);
  // Only the flag changes; the unit keeps its place and its links, so it can be switched back
  // without building the chain again.
  Impl(this)->bypass = bypass;
  return OK;
}

Result DSP::getBypass(bool* bypass) {
  if (bypass == nullptr) return ERR_INVALID_PARAM;
  Guard guard(Impl(this)->system->lock);
  *bypass = Impl(this)->bypass;
  return OK;
}

Result DSP::setActive(bool active) {
  Guard guard(Impl(this)->system->lock);
  // Kept apart from bypass: setting one flag leaves the other as it was.
  Impl(this)->active = active;
  return OK;
}

Result DSP::getActive(bool* active) {
  if (active == nullptr) return ERR_INVALID_PARAM;
  Guard guard(Impl(this)->system->lock);
  *active = Impl(this)->active;
  return OK;
}

Result DSP::setUserData(void* userData) {
  Guard guard(Impl(this)->system->lock);
  Impl(this)->userData = userData;
  return OK;
}

Result DSP::getUserData(void** userData) {
  if (userData == nullptr) return ERR_INVALID_PARAM;
  Guard guard(Impl(this)->system->lock);
  *userData = Impl(this)->userData;
  return OK;
}

// ---------------------------------------------------------------- DSPConnection

Result DSPConnection::setMix(float volume) {
  if (!Finite(volume)) return ERR_INVALID_PARAM;
  ConnectionImpl* c = Impl(this);
  // A connection reaches the system's lock through the unit at its input end.
  Guard guard(c->input->system->lock);
  // Negative values become 0 and the upper end is 1000, the same range as channel and group
  // volume.
  c->mix = std::clamp(volume, 0.0f, 1000.0f);
  return OK;
}

Result DSPConnection::getMix(float* volume) {
  if (volume == nullptr) return ERR_INVALID_PARAM;
  ConnectionImpl* c = Impl(this);
  Guard guard(c->input->system->lock);
  *volume = c->mix;
  return OK;
}

Result DSPConnection::getInput(DSP** input) {
  if (input == nullptr) return ERR_INVALID_PARAM;
  *input = Impl(this)->input;
  return OK;
}

Result DSPConnection::getOutput(DSP** output) {
  if (output == nullptr) return ERR_INVALID_PARAM;
  *output = Impl(this)->output;
  return OK;
}

}  // namespace audiokit
