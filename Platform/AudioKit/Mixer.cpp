// The software mixer: one block at a time, pulled from the root unit. Runs on
// the mixer thread with the system lock held, and allocates nothing.
#include "Platform/AudioKit/KitInternal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace audiokit::detail {
namespace {

constexpr int kMaxUnitDepth = 256;

struct Gains {
  float left, right;
};

Gains ChannelGains(const ChannelImpl& ch) {
  float pan = ch.pan;
  float volume = ch.mute ? 0.0f : ch.volume;
  if (ch.mode & MODE_3D) {
    pan = (1.0f - ch.panLevel) * ch.pan + ch.panLevel * ch.pan3D;
    volume *= 1.0f - ch.panLevel + ch.panLevel * ch.attenuation;
  }
  pan = std::clamp(pan, -1.0f, 1.0f);
  return Gains{volume * std::min(1.0f, 1.0f - pan), volume * std::min(1.0f, 1.0f + pan)};
}

// Brings a play position that left the sound back into its loop. Returns
// false when the channel ends there instead.
bool Wrap(double& position, double frames, bool loop, double loopStart, double loopEnd) {
  const double span = loopEnd - loopStart;
  if (!loop || !(span > 0.0)) return position >= 0.0 && position < frames;
  if (position >= loopEnd) {
    position = loopStart + std::fmod(position - loopStart, span);
  } else if (position < 0.0) {
    position = loopEnd - std::fmod(-position, span);
  }
  // Rounding may land exactly on the end of the loop.
  if (!(position >= 0.0 && position < loopEnd)) position = loopStart;
  return true;
}

// Where a voice plays in its sound and how fast it walks.
struct Walk {
  double total;
  bool loop;
  double loopStart, loopEnd;
  double step;
};

// A decoded sound's frames, in memory.
struct SampleFrames {
  const float* data;
  const float* At(size_t index, int channels, float*) const { return data + index * channels; }
  const float* Next(size_t index, int channels, float*) const { return data + index * channels; }
};

// A stream's frames: asking for the next frame may move the stream's window,
// so the current one is kept in `held` first.
struct StreamFrames {
  Stream* stream;
  const float* At(size_t index, int channels, float* held) const {
    const float* frame = stream->Frame(index);
    if (frame == nullptr) return nullptr;
    std::copy(frame, frame + channels, held);
    return held;
  }
  const float* Next(size_t index, int, float* held) const {
    const float* frame = stream->Frame(index);
    return frame != nullptr ? frame : held;
  }
};

// How each channel of a layout wider than stereo reaches the two sides, in
// the WAVE order of its speakers (front left, front right, centre, LFE,
// back left, back right, side left, side right): centres at -3 dB to both
// sides, surrounds at -3 dB to their own, the LFE left out.
struct FoldDown {
  float left[kMaxSoundChannels];
  float right[kMaxSoundChannels];
};

FoldDown FoldDownFor(int channels) {
  constexpr float k = 0.70710678f;
  enum Speaker { FL, FR, FC, LFE, BL, BR, BC, SL, SR };
  static const Speaker kLayouts[kMaxSoundChannels + 1][kMaxSoundChannels] = {
      {}, {}, {},
      {FL, FR, FC},
      {FL, FR, BL, BR},
      {FL, FR, FC, BL, BR},
      {FL, FR, FC, LFE, BL, BR},
      {FL, FR, FC, LFE, BC, SL, SR},
      {FL, FR, FC, LFE, BL, BR, SL, SR},
  };
  FoldDown fold{};
  for (int c = 0; c < channels && c < kMaxSoundChannels; ++c) {
    switch (kLayouts[channels][c]) {
      case FL: fold.left[c] = 1.0f; break;
      case FR: fold.right[c] = 1.0f; break;
      case FC: fold.left[c] = fold.right[c] = k; break;
      case BC: fold.left[c] = fold.right[c] = 0.5f; break;
      case BL: case SL: fold.left[c] = k; break;
      case BR: case SR: fold.right[c] = k; break;
      case LFE: break;
    }
  }
  return fold;
}

// Resamples (linearly) and pans one voice into dst. False when the sound's
// data ends under it.
template <typename Source>
bool MixFrames(ChannelImpl& ch, const Walk& span, int channels, Gains g, float* dst, unsigned frames,
               const Source& source) {
  const size_t last = static_cast<size_t>(span.total) - 1;
  const FoldDown fold = channels > 2 ? FoldDownFor(channels) : FoldDown{};
  float held[kMaxSoundChannels];
  // The place is kept here while the block is mixed: the output may not
  // be taken to leave it alone.
  double position = ch.position;
  for (unsigned i = 0; i < frames; ++i) {
    if (!Wrap(position, span.total, span.loop, span.loopStart, span.loopEnd)) {
      ch.position = position;
      return false;
    }
    const size_t index = static_cast<size_t>(position);
    const float frac = static_cast<float>(position - static_cast<double>(index));
    size_t next = index + 1;
    if (next > last || (span.loop && static_cast<double>(next) >= span.loopEnd)) {
      next = span.loop ? static_cast<size_t>(span.loopStart) : index;
    }
    const float* a = source.At(index, channels, held);
    if (a == nullptr) {
      ch.position = position;
      return false;
    }
    const float* b = next == index ? a : source.Next(next, channels, held);
    float left, right;
    if (channels == 1) {
      left = right = a[0] + (b[0] - a[0]) * frac;
    } else if (channels == 2) {
      left = a[0] + (b[0] - a[0]) * frac;
      right = a[1] + (b[1] - a[1]) * frac;
    } else {
      left = right = 0.0f;
      for (int c = 0; c < channels; ++c) {
        const float v = a[c] + (b[c] - a[c]) * frac;
        left += v * fold.left[c];
        right += v * fold.right[c];
      }
    }
    dst[2 * i] += left * g.left;
    dst[2 * i + 1] += right * g.right;
    position += span.step;
  }
  ch.position = position;
  return true;
}

}  // namespace

void SystemImpl::RenderChannelSamples(ChannelImpl& ch, float* dst, unsigned frames, bool audible, uint64_t) {
  const Gains g = ChannelGains(ch);
  if (ch.dsp != nullptr) {
    if (!audible) return;
    ProcessUnit(ch.dsp, clock.load(std::memory_order_relaxed), 1);
    const float* src = ch.dsp->buffer.Data();
    for (unsigned i = 0; i < frames; ++i) {
      dst[2 * i] += src[2 * i] * g.left;
      dst[2 * i + 1] += src[2 * i + 1] * g.right;
    }
    return;
  }
  SoundImpl& snd = *ch.sound;
  const double total = static_cast<double>(snd.Frames());
  const bool loop = (ch.mode & MODE_LOOP_NORMAL) && !(ch.mode & MODE_LOOP_OFF);
  const double loopStart = std::min<double>(snd.loopStart, total - 1);
  const double loopEnd = std::min<double>(static_cast<double>(snd.loopEnd) + 1.0, total);
  Stream* stream = ch.stream != nullptr ? ch.stream.get() : snd.data.stream.get();
  // A stream decodes forwards only.
  const double step = stream != nullptr ? std::max(0.0, static_cast<double>(ch.frequency) / rate)
                                        : static_cast<double>(ch.frequency) / rate;

  if (!audible) {
    // A virtual voice keeps time without being heard.
    ch.position += step * frames;
    if (!Wrap(ch.position, total, loop, loopStart, loopEnd)) EndChannel(ch);
    return;
  }
  const Walk span{total, loop, loopStart, loopEnd, step};
  auto mix = [&](float* into, unsigned count) {
    return stream != nullptr ? MixFrames(ch, span, snd.data.channels, g, into, count, StreamFrames{stream})
                             : MixFrames(ch, span, snd.data.channels, g, into, count, SampleFrames{snd.data.samples.Data()});
  };
  // A voice at frequency 0 stands still (a paused tune's pitch): it adds
  // nothing, where its held sample would add a level for as long as it
  // stands, and it fades out of and back into its sound over a few frames
  // so that neither change clicks.
  constexpr unsigned kRampFrames = 64;
  const bool standing = step == 0.0;
  if (standing != ch.standing) {
    ch.standing = standing;
    const unsigned count = std::min(frames, kRampFrames);
    float ramp[2 * kRampFrames] = {};
    const double from = ch.position;
    const bool sounding = mix(ramp, count);
    for (unsigned i = 0; i < count; ++i) {
      const float w = standing ? 1.0f - static_cast<float>(i + 1) / count : static_cast<float>(i + 1) / count;
      dst[2 * i] += ramp[2 * i] * w;
      dst[2 * i + 1] += ramp[2 * i + 1] * w;
    }
    if (!sounding) {
      EndChannel(ch);
      return;
    }
    if (standing) {
      ch.position = from;
      return;
    }
    dst += 2 * count;
    frames -= count;
  } else if (standing) {
    return;
  }
  const bool playing = frames == 0 || mix(dst, frames);
  if (!playing || !Wrap(ch.position, total, loop, loopStart, loopEnd)) EndChannel(ch);
}

void SystemImpl::RenderChannel(ChannelImpl& ch, uint64_t blockStart, unsigned frames) {
  if (ch.state != ChannelImpl::State::Playing || ch.group == nullptr) return;
  const uint64_t blockEnd = blockStart + frames;
  unsigned from = 0;
  unsigned to = frames;
  if (ch.hasDelayStart && ch.delayStart > blockStart) {
    if (ch.delayStart >= blockEnd) return;
    from = static_cast<unsigned>(ch.delayStart - blockStart);
  }
  bool endsHere = false;
  if (ch.hasDelayEnd && ch.delayEnd < blockEnd) {
    to = ch.delayEnd > blockStart ? static_cast<unsigned>(ch.delayEnd - blockStart) : 0;
    endsHere = true;
  }
  bool pausesHere = false;
  if (ch.hasDelayPause && ch.delayPause < blockEnd) {
    const unsigned at = ch.delayPause > blockStart ? static_cast<unsigned>(ch.delayPause - blockStart) : 0;
    if (at < to) to = at;
    pausesHere = true;
  }
  if (!ch.paused && to > from) {
    float* dst = ch.group->tail->scratch.Data() + size_t{from} * 2;
    RenderChannelSamples(ch, dst, to - from, !ch.isVirtual, blockStart);
  }
  if (pausesHere && ch.state == ChannelImpl::State::Playing) {
    ch.paused = true;
    ch.hasDelayPause = false;
  }
  if (endsHere) EndChannel(ch);
}

void SystemImpl::ProcessUnit(DSPImpl* unit, uint64_t at, int depth) {
  if (unit->processedAt == at) return;
  unit->processedAt = at;
  const size_t n = size_t{blockLength} * 2;
  float* out = unit->buffer.Data();
  if (depth > kMaxUnitDepth) {
    std::memset(out, 0, n * sizeof(float));
    return;
  }
  if (!unit->active) {
    std::memset(out, 0, n * sizeof(float));
    return;
  }
  // Tails carry their channels' mix in scratch already; other units sum
  // their inputs there.
  float* in = unit->scratch.Data();
  if (unit->role != UnitRole::GroupTail) std::memset(in, 0, n * sizeof(float));
  for (ConnectionImpl* c : unit->inputs) {
    ProcessUnit(c->input, at, depth + 1);
    const float* src = c->input->buffer.Data();
    const float mix = c->mix;
    for (size_t i = 0; i < n; ++i) in[i] += src[i] * mix;
  }
  if (unit->role == UnitRole::User && !unit->bypass && unit->description.read != nullptr) {
    unit->description.read(&unit->state, in, out, blockLength, 2, 2);
  } else {
    std::memcpy(out, in, n * sizeof(float));
  }
  if (unit->role == UnitRole::GroupHead && unit->group != nullptr) {
    GroupImpl& g = *unit->group;
    const float volume = g.volume * g.audibilityFactor;
    if (volume != 1.0f) {
      for (size_t i = 0; i < n; ++i) out[i] *= volume;
    }
    if (g.history.Size() > 0) {
      const size_t size = g.history.Size();
      for (size_t i = 0; i < n; ++i) {
        g.history[g.historyWrite] = out[i];
        g.historyWrite = g.historyWrite + 1 == size ? 0 : g.historyWrite + 1;
      }
    }
  }
}

void SystemImpl::MixBlock(float* out) {
  const uint64_t start = clock.load(std::memory_order_relaxed);
  const size_t n = size_t{blockLength} * 2;
  for (auto& g : groups) std::memset(g->tail->scratch.Data(), 0, n * sizeof(float));
  for (auto& ch : channels) RenderChannel(*ch, start, blockLength);
  ProcessUnit(root, start, 0);
  std::memcpy(out, root->buffer.Data(), n * sizeof(float));
  if (speakerMode == 1) {
    for (size_t i = 0; i < n; i += 2) out[i] = out[i + 1] = 0.5f * (out[i] + out[i + 1]);
  }
  LimitOutput(out, blockLength);
  clock.store(start + blockLength, std::memory_order_relaxed);
}

// A device clips what passes full scale, and a file's reader may too. A
// frame that would pass it turns the whole mix down at once, both
// channels alike, so what plays keeps its balance; the gain then comes back
// over about a tenth of a second. A mix within full scale passes untouched.
void SystemImpl::LimitOutput(float* out, unsigned frames) {
  constexpr float kCeiling = 1.0f;
  // The cut (1 less the gain) decays, rather than the gain growing: a gain
  // near 1 would stop short of it in float steps.
  const float keep = std::exp(-10.0f / static_cast<float>(std::max(rate, 1)));
  for (unsigned f = 0; f < frames; ++f) {
    float* frame = out + size_t{f} * 2;
    // A frame that is not a number, or infinite (a filter can write one),
    // plays silent rather than reaching the device or the file.
    if (!std::isfinite(frame[0]) || !std::isfinite(frame[1])) {
      frame[0] = frame[1] = 0.0f;
      mixNonFinite = true;
    }
    const float peak = std::max(std::fabs(frame[0]), std::fabs(frame[1]));
    if (peak * (1.0f - outputCut) > kCeiling) outputCut = 1.0f - kCeiling / peak;
    if (outputCut == 0.0f) continue;
    // The clamp only trims what the gain's rounding leaves past the ceiling.
    frame[0] = std::clamp(frame[0] * (1.0f - outputCut), -kCeiling, kCeiling);
    frame[1] = std::clamp(frame[1] * (1.0f - outputCut), -kCeiling, kCeiling);
    outputCut = outputCut * keep < 1e-6f ? 0.0f : outputCut * keep;
  }
}

}  // namespace audiokit::detail
