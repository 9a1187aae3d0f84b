// The spectrum of a channel group through kissfft's real transform.
#include "Platform/AudioKit/KitInternal.h"

#include <kissfft/kiss_fftr.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace audiokit::detail {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Weight of sample i out of n. Dividing by n - 1 makes x run from exactly 0 to exactly 1, so the
// curves are symmetric over the block; n must be at least 2.
double Window(FFTWindow window, size_t i, size_t n) {
  const double x = static_cast<double>(i) / static_cast<double>(n - 1);
  switch (window) {
    case FFT_WINDOW_RECT: return 1.0;
    case FFT_WINDOW_TRIANGLE: return 1.0 - std::fabs(2.0 * x - 1.0);
    case FFT_WINDOW_HAMMING: return 0.54 - 0.46 * std::cos(2.0 * kPi * x);
    case FFT_WINDOW_HANNING: return 0.5 - 0.5 * std::cos(2.0 * kPi * x);
    case FFT_WINDOW_BLACKMAN: return 0.42 - 0.5 * std::cos(2.0 * kPi * x) + 0.08 * std::cos(4.0 * kPi * x);
    case FFT_WINDOW_BLACKMANHARRIS:
      return 0.35875 - 0.48829 * std::cos(2.0 * kPi * x) + 0.14128 * std::cos(4.0 * kPi * x) -
             0.01168 * std::cos(6.0 * kPi * x);
  }
  return 1.0;
}

struct ConfigFree {
  void operator()(kiss_fftr_cfg cfg) const { kiss_fftr_free(cfg); }
};

}  // namespace

struct SpectrumScratch {
  size_t size = 0;
  std::unique_ptr<std::remove_pointer_t<kiss_fftr_cfg>, ConfigFree> config;
  std::vector<kiss_fft_scalar> input;
  std::vector<kiss_fft_cpx> output;
};

// Defined here because the type is complete only in this file, while the group's owning pointer is
// declared where it is merely named.
void SpectrumScratchFree::operator()(SpectrumScratch* scratch) const { delete scratch; }

Result ComputeSpectrum(const GroupImpl& constGroup, float* spectrum, int numValues, int channelOffset,
                       FFTWindow window) {
  // A power of two shares no bit with the number below it: 128 & 127 is 0, while 96 & 95 is 64 and
  // is refused.
  if (numValues < 64 || numValues > 8192 || (numValues & (numValues - 1)) != 0) return ERR_INVALID_PARAM;
  if (channelOffset < 0 || channelOffset > 1) return ERR_INVALID_PARAM;
  if (window < FFT_WINDOW_RECT || window > FFT_WINDOW_BLACKMANHARRIS) return ERR_INVALID_PARAM;
  auto& group = const_cast<GroupImpl&>(constGroup);
  // A real transform of n samples gives n / 2 usable bins, so 64 values take 128 frames and 8192
  // take 16384, the whole history.
  const size_t n = static_cast<size_t>(numValues) * 2;
  constexpr size_t kHistoryFrames = 16384;  // the largest transform
  // ProcessUnit records a group's output only once this buffer has a size. It starts zeroed, so
  // the first spectrum of a group is silence.
  if (group.history.Size() == 0) {
    if (!group.history.Resize(kHistoryFrames * 2)) return ERR_MEMORY;
    group.historyWrite = 0;
  }
  if (group.spectrum == nullptr) group.spectrum.reset(new (std::nothrow) SpectrumScratch);
  if (group.spectrum == nullptr) return ERR_MEMORY;
  SpectrumScratch& scratch = *group.spectrum;
  if (scratch.size != n || scratch.config == nullptr) {
    scratch.config.reset(kiss_fftr_alloc(static_cast<int>(n), 0, nullptr, nullptr));
    if (scratch.config == nullptr) return ERR_MEMORY;
    scratch.size = n;
    scratch.input.resize(n);
    scratch.output.resize(n / 2 + 1);
  }
  std::vector<kiss_fft_scalar>& input = scratch.input;
  std::vector<kiss_fft_cpx>& output = scratch.output;
  // The newest n frames of the chosen channel, oldest first.
  const size_t size = group.history.Size();
  double windowSum = 0.0;
  for (size_t i = 0; i < n; ++i) {
    const size_t frameBack = n - i;
    // Adding size first keeps the unsigned subtraction from going below zero. With size 32768,
    // historyWrite 10, n 128 and channel 0, i = 0 reads 32522 and i = 127 reads 8, the newest left
    // sample.
    const size_t at = (group.historyWrite + size - frameBack * 2 + static_cast<size_t>(channelOffset)) % size;
    const double w = Window(window, i, n);
    windowSum += w;
    input[i] = static_cast<kiss_fft_scalar>(group.history[at] * w);
  }
  kiss_fftr(scratch.config.get(), input.data(), output.data());
  // Dividing by the window's sum makes levels comparable between windows and sizes. A sine of
  // amplitude 1 centred on a bin has magnitude 64 under a rectangular window of 128, and 64 * 2 /
  // 128 gives 1.
  const double scale = windowSum > 0.0 ? 2.0 / windowSum : 0.0;
  for (int k = 0; k < numValues; ++k) {
    const double re = output[k].r, im = output[k].i;
    spectrum[k] = static_cast<float>(std::sqrt(re * re + im * im) * scale);
  }
  return OK;
}

}  // namespace audiokit::detail
