// Small sound files made in the tests: WAV bytes of any sample layout.
#pragma once

#include "Platform/AudioKit/AudioKit.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace audiokit::test {

// Appends lowest byte first, as RIFF requires, whatever the byte order of the machine.
inline void Put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void Put16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}

// tag 1 (PCM) with 8/16/24/32 bits, or 3 (float) with 32.
inline std::vector<uint8_t> MakeWav(const std::vector<float>& samples, int channels, int rate, int tag = 1,
                                    int bits = 16) {
  std::vector<uint8_t> data;
  for (float s : samples) {
    if (tag == 3) {
      uint32_t u;
      std::memcpy(&u, &s, 4);
      Put32(data, u);
    } else if (bits == 8) {
      // 8-bit WAV samples are unsigned with silence at 128, so -0.5 becomes -64 + 128 = 64.
      data.push_back(static_cast<uint8_t>(std::lround(s * 127.0f) + 128));
    } else if (bits == 16) {
      Put16(data, static_cast<uint16_t>(static_cast<int16_t>(std::lround(s * 32767.0f))));
    } else if (bits == 24) {
      const int32_t v = static_cast<int32_t>(std::lround(s * 8388607.0f));
      // Keeps the low three bytes of the two's complement value: -0.5 gives -4194304, stored as 00
      // 00 C0.
      for (int i = 0; i < 3; ++i) data.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
    } else {
      // Scaled as double because float would round 2147483647 up to 2^31, and a sample of 1.0
      // would then not fit in int32_t.
      Put32(data, static_cast<uint32_t>(static_cast<int32_t>(std::llround(s * 2147483647.0))));
    }
  }
  std::vector<uint8_t> b;
  b.insert(b.end(), {'R', 'I', 'F', 'F'});
  // The RIFF size leaves out its own 8 bytes: 44 header bytes less 8 gives 36, plus the data.
  Put32(b, static_cast<uint32_t>(36 + data.size()));
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put32(b, 16);
  Put16(b, static_cast<uint16_t>(tag));
  Put16(b, static_cast<uint16_t>(channels));
  Put32(b, static_cast<uint32_t>(rate));
  Put32(b, static_cast<uint32_t>(rate * channels * bits / 8));
  Put16(b, static_cast<uint16_t>(channels * bits / 8));
  Put16(b, static_cast<uint16_t>(bits));
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  Put32(b, static_cast<uint32_t>(data.size()));
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

// Where a WAV file's samples start: past the chunks ahead of "data";
// 0 when there is none.
inline size_t WavDataOffset(const std::vector<uint8_t>& b) {
  // Chunks begin after the 12-byte RIFF/WAVE header. For MakeWav's output the walk goes from 12
  // over 8 + 16 bytes to 36, finds "data" and returns 44.
  size_t at = 12;
  while (at + 8 <= b.size()) {
    const uint32_t size = uint32_t{b[at + 4]} | uint32_t{b[at + 5]} << 8 | uint32_t{b[at + 6]} << 16 | uint32_t{b[at + 7]} << 24;
    if (std::memcmp(b.data() + at, "data", 4) == 0) return at + 8;
    // Chunks of odd size are followed by a padding byte that their size does not count.
    at += 8 + size + (size & 1);
  }
  return 0;
}

inline std::vector<float> Sine(float hz, float amplitude, int rate, int frames) {
  std::vector<float> s(frames);
  for (int i = 0; i < frames; ++i) s[i] = amplitude * std::sin(2.0 * 3.14159265358979323846 * hz * i / rate);
  return s;
}

// Describes bytes for MODE_OPENMEMORY, where the name argument is a bare address and the length
// has to come from here. The vector is not copied.
inline CreateSoundExInfo MemoryInfo(const std::vector<uint8_t>& bytes) {
  CreateSoundExInfo ex{};
  ex.cbsize = sizeof ex;
  ex.length = static_cast<unsigned>(bytes.size());
  return ex;
}

}  // namespace audiokit::test
