/*
 * Runs the audio engine through its public calls and checks the samples, clocks and callbacks that
 * come out. Most tests use a fixture whose output mixes only on request, so they can name the
 * exact frame at which something must happen. Mix hands back those frames, and update delivers the
 * news of ended or virtual voices. A few tests start outputs that mix in real time on another
 * thread, and these wait on the clock. Callbacks are plain functions, so what they see is kept in
 * globals that each test resets before use.
 */
#include "Platform/AudioKit/AudioKit.h"
#include "Tests/Platform/AudioKit/TestSounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace audiokit {
namespace {

using test::MakeWav;
using test::MemoryInfo;
using test::Sine;
using test::WavDataOffset;

constexpr int kRate = 48000;
// Frames in one mixed block. The fixture sets no buffer size, so this has to match the engine's
// default, and positions written as multiples of kBlock depend on it.
constexpr unsigned kBlock = 1024;

// What channel callbacks saw; reset by every test.
struct CallbackLog {
  std::vector<std::pair<Channel*, int>> calls;
  std::thread::id thread;
} g_Log;

// Notes the thread along with the call, since part of the contract under test is that callbacks
// arrive on the host's thread.
Result RecordChannel(Channel* channel, int type, void*, void*) {
  g_Log.calls.push_back({channel, type});
  g_Log.thread = std::this_thread::get_id();
  return OK;
}

// Covers frames from up to but not including to, for side 0 (left) or 1 (right) of interleaved
// stereo, where frame f sits at 2f and 2f + 1. The range must not be empty, as the sum is divided
// by its length.
double Rms(const std::vector<float>& stereo, size_t from, size_t to, int side) {
  double sum = 0.0;
  for (size_t f = from; f < to; ++f) sum += double{stereo[2 * f + side]} * stereo[2 * f + side];
  return std::sqrt(sum / static_cast<double>(to - from));
}

// The DSP clock of a real-time output once it reached `atLeast` frames, or
// after some seconds of waiting for it.
unsigned WaitForClock(System* system, unsigned atLeast) {
  // Gives up after 1000 waits of 5 ms, about five seconds, and returns the clock as it then
  // stands, so the caller has to compare the result. Only the low half of the clock is read.
  unsigned lo = 0;
  for (int i = 0; i < 1000 && lo < atLeast; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    system->getDSPClock(nullptr, &lo);
  }
  return lo;
}

class AudioKitTest : public testing::Test {
 protected:
  void SetUp() override {
    // The log is global and would otherwise still hold the last test's calls.
    g_Log = CallbackLog{};
    ASSERT_EQ(System_Create(&m_System), OK);
    // This output mixes inside mixBlocks and at no other time, so no sample depends on timing.
    ASSERT_EQ(m_System->setOutput(OUTPUTTYPE_NOSOUND_NRT), OK);
    // Output and format have to be chosen before init; a running system refuses both.
    ASSERT_EQ(m_System->setSoftwareFormat(kRate, SOUND_FORMAT_PCMFLOAT, 0, 8, 0), OK);
    // 512 is the number of channels that can play at once, which
    // FiveHundredThirteenthPlayAnswersNoFreeChannel relies on.
    ASSERT_EQ(m_System->init(512, 0, nullptr), OK);
  }
  void TearDown() override {
    if (m_System != nullptr) m_System->release();
  }

  Sound* MakeSound(const std::vector<float>& samples, int channels = 1, Mode extra = MODE_LOOP_OFF) {
    // Format 3 with 32 bits is WAV's float format, so the samples reach the mixer without rounding
    // and the tests can compare them closely.
    std::vector<uint8_t> wav = MakeWav(samples, channels, kRate, 3, 32);
    CreateSoundExInfo ex = MemoryInfo(wav);
    Sound* sound = nullptr;
    // The WAV bytes are freed when this function returns, so the sound must have taken what it
    // needs by the end of createSound.
    EXPECT_EQ(m_System->createSound(reinterpret_cast<const char*>(wav.data()),
                                    MODE_OPENMEMORY | MODE_CREATESAMPLE | MODE_SOFTWARE | extra, &ex, &sound),
              OK);
    return sound;
  }

  Channel* Play(Sound* sound, ChannelGroup* group = nullptr) {
    Channel* ch = nullptr;
    // The channel starts paused so that group and callback are in place before its first frame is
    // mixed; setPaused(false) comes last for that reason.
    EXPECT_EQ(m_System->playSound(CHANNEL_FREE, sound, true, &ch), OK);
    if (ch == nullptr) return nullptr;
    if (group != nullptr) {
      EXPECT_EQ(ch->setChannelGroup(group), OK);
    }
    EXPECT_EQ(ch->setCallback(RecordChannel), OK);
    EXPECT_EQ(ch->setPaused(false), OK);
    return ch;
  }

  // Returns blocks * kBlock frames of interleaved stereo. Taking the output also empties it, so
  // index 0 of each result is the first frame of that call and not of the whole test.
  std::vector<float> Mix(unsigned blocks) {
    EXPECT_EQ(m_System->mixBlocks(blocks), OK);
    std::vector<float> out;
    m_System->takeOutput(&out);
    return out;
  }

  System* m_System = nullptr;
};

// ------------------------------------------------------------ results

TEST(AudioKitErrors, TextTableAnswersUnknownOutsideItsRange) {
  // 95 is the last code with a text and 96 the first without. The loop below then checks that no
  // code from 0 to 95 falls through to the unknown text.
  const struct {
    Result code;
    const char* text;
  } cases[] = {
      {OK, "No errors."},
      {ERR_OUTPUT_INIT, "Error initializing output device."},
      {ERR_FORMAT, "Unsupported file or audio format."},
      {95, "The requested item was not found."},
      {96, "Unknown error."},
      {1000, "Unknown error."},
      {-1, "Unknown error."},
  };
  for (const auto& c : cases) EXPECT_STREQ(ErrorString(c.code), c.text) << c.code;
  for (int code = 0; code <= 95; ++code) EXPECT_STRNE(ErrorString(code), "Unknown error.") << code;
}

TEST(AudioKitErrors, DebugLevelIsNotBuiltIn) {
  // The 7 only gives the variable a value; neither reading nor setting the level is supported.
  unsigned level = 7;
  EXPECT_EQ(Debug_GetLevel(&level), ERR_UNSUPPORTED);
  EXPECT_EQ(Debug_SetLevel(0x9000000), ERR_UNSUPPORTED);
}

TEST(AudioKitSetUp, RefusesWhatItCannotRunAndStartsAgainAfterClose) {
  System* system = nullptr;
  ASSERT_EQ(System_Create(&system), OK);
  // The calls run in the order written, while the table is being filled and before any result is
  // checked. None of them may leave the system unusable, because the same one is started further
  // down.
  const struct {
    const char* call;
    Result result;
  } refused[] = {
      {"rate 200000", system->setSoftwareFormat(200000, SOUND_FORMAT_PCMFLOAT, 0, 8, 0)},
      {"rate 4000", system->setSoftwareFormat(4000, SOUND_FORMAT_PCMFLOAT, 0, 8, 0)},
      {"speaker mode 0", system->setSpeakerMode(0)},
      {"speaker mode 8", system->setSpeakerMode(8)},
      {"buffer 32", system->setDSPBufferSize(32, 4)},
      {"one buffer", system->setDSPBufferSize(1024, 1)},
      {"voices 0", system->init(0, 0, nullptr)},
      {"voices 4096", system->init(4096, 0, nullptr)},
      {"listener 1", system->set3DListenerAttributes(1, nullptr, nullptr, nullptr, nullptr)},
  };
  for (const auto& r : refused) EXPECT_EQ(r.result, ERR_INVALID_PARAM) << r.call;

  ASSERT_EQ(system->setSoftwareFormat(44100, SOUND_FORMAT_PCMFLOAT, 0, 8, 0), OK);
  ASSERT_EQ(system->setDSPBufferSize(512, 4), OK);
  ASSERT_EQ(system->setOutput(OUTPUTTYPE_NOSOUND_NRT), OK);
  // The second round shows that close returns the system to a state that init accepts, with the
  // rate and block length chosen before the first start still in force.
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(system->init(64, 0, nullptr), OK) << round;
    // What only start-up may change is refused while running.
    EXPECT_EQ(system->setSoftwareFormat(48000, SOUND_FORMAT_PCMFLOAT, 0, 8, 0), ERR_UNSUPPORTED);
    EXPECT_EQ(system->setOutput(OUTPUTTYPE_NOSOUND), ERR_UNSUPPORTED);
    int rate = 0;
    unsigned length = 0;
    system->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr);
    system->getDSPBufferSize(&length, nullptr);
    EXPECT_EQ(rate, 44100);
    EXPECT_EQ(length, 512u);
    ASSERT_EQ(system->mixBlocks(2), OK);
    unsigned lo = 0;
    system->getDSPClock(nullptr, &lo);
    // Two blocks of 512 frames make 1024. The same number in the second round means that the clock
    // starts again from 0.
    EXPECT_EQ(lo, 1024u);
    ChannelGroup* master = nullptr;
    system->getMasterChannelGroup(&master);
    EXPECT_NE(master, nullptr);
    ASSERT_EQ(system->close(), OK);
  }
  system->release();
}

// ------------------------------------------------------------ graph and mixing

struct ChainProbe {
  // Static because the DSP callback is a plain function. On a real-time output the mixer thread
  // writes these, so a test reads them after release has ended that thread.
  static std::vector<int> order;
  static unsigned length;
  static int inChannels, outChannels;
  static std::thread::id thread;
};
std::vector<int> ChainProbe::order;
unsigned ChainProbe::length = 0;
int ChainProbe::inChannels = 0, ChainProbe::outChannels = 0;
std::thread::id ChainProbe::thread;

Result PassThrough(DSPState* state, float* in, float* out, unsigned length, int inChannels, int outChannels) {
  // The unit's user data carries its id as a number in the pointer, which lets several probes
  // share one callback and still be told apart in order.
  void* id = nullptr;
  state->instance->getUserData(&id);
  ChainProbe::order.push_back(static_cast<int>(reinterpret_cast<intptr_t>(id)));
  ChainProbe::length = length;
  ChainProbe::inChannels = inChannels;
  ChainProbe::outChannels = outChannels;
  ChainProbe::thread = std::this_thread::get_id();
  // Input and output are separate buffers, so a unit that changes nothing still has to copy, or it
  // would cut the sound off.
  for (unsigned i = 0; i < length * static_cast<unsigned>(inChannels); ++i) out[i] = in[i];
  return OK;
}

DSP* MakeProbe(System* system, intptr_t id) {
  DSPDescription desc{};
  std::snprintf(desc.name, sizeof desc.name, "probe");
  desc.read = PassThrough;
  desc.userdata = reinterpret_cast<void*>(id);
  DSP* dsp = nullptr;
  EXPECT_EQ(system->createDSP(&desc, &dsp), OK);
  return dsp;
}

// A probe on the master group that notes the thread it runs on.
bool ProbeTheMaster(System* system, intptr_t id) {
  // Set to the calling thread first. If the probe never ran, the check for a different thread
  // would then fail and not pass on an old value.
  ChainProbe::thread = std::this_thread::get_id();
  ChannelGroup* master = nullptr;
  system->getMasterChannelGroup(&master);
  return master != nullptr && master->addDSP(MakeProbe(system, id), nullptr) == OK;
}

TEST_F(AudioKitTest, SineThroughAGroupChainAtHalfVolumeHasTheExpectedRms) {
  ChainProbe::order.clear();
  ChannelGroup* group = nullptr;
  ASSERT_EQ(m_System->createChannelGroup("music", &group), OK);
  ASSERT_EQ(group->addDSP(MakeProbe(m_System, 1), nullptr), OK);
  ASSERT_EQ(group->setVolume(0.5f), OK);
  // One second of 1000 Hz holds a whole number of periods, so the loop joins without a step that
  // would disturb the level.
  Sound* sine = MakeSound(Sine(1000.0f, 0.8f, kRate, kRate), 1, MODE_LOOP_NORMAL);
  ASSERT_NE(Play(sine, group), nullptr);

  const std::vector<float> out = Mix(40);
  // A sine's RMS is its peak over the square root of 2: 0.5 * 0.8 / 1.414 is about 0.283, with 1
  // percent allowed.
  const double expected = 0.5 * 0.8 / std::sqrt(2.0);
  for (int side = 0; side < 2; ++side) EXPECT_NEAR(Rms(out, 0, out.size() / 2, side), expected, expected * 0.01);
  EXPECT_EQ(ChainProbe::length, kBlock);
  EXPECT_EQ(ChainProbe::inChannels, 2);
  EXPECT_EQ(ChainProbe::outChannels, 2);
}

TEST_F(AudioKitTest, DspClockAdvancesByTheFramesMixed) {
  // The variables start at 1 so that the zeros below have to come from the call.
  unsigned hi = 1, lo = 1;
  ASSERT_EQ(m_System->getDSPClock(&hi, &lo), OK);
  EXPECT_EQ(hi, 0u);
  EXPECT_EQ(lo, 0u);
  Mix(7);
  m_System->getDSPClock(&hi, &lo);
  // The clock is a 64-bit frame count handed out in two halves; seven blocks make 7168.
  EXPECT_EQ((uint64_t{hi} << 32) | lo, 7u * kBlock);
}

TEST_F(AudioKitTest, VolumesOfChannelAndGroupChainMultiply) {
  ChannelGroup* parent = nullptr;
  ChannelGroup* child = nullptr;
  m_System->createChannelGroup("parent", &parent);
  m_System->createChannelGroup("child", &child);
  ASSERT_EQ(parent->addGroup(child), OK);
  ChannelGroup* found = nullptr;
  child->getParentGroup(&found);
  EXPECT_EQ(found, parent);
  parent->setVolume(0.5f);
  child->setVolume(0.5f);
  Channel* ch = Play(MakeSound(std::vector<float>(4 * kBlock, 0.8f)), child);
  ch->setVolume(0.5f);
  const std::vector<float> out = Mix(2);
  // Three factors of 0.5 give 0.125, so 0.8 is heard as 0.1. Indices 100 and 101 are the two sides
  // of frame 50.
  EXPECT_NEAR(out[100], 0.8f * 0.125f, 1e-5f);
  EXPECT_NEAR(out[101], 0.8f * 0.125f, 1e-5f);
}

// Layouts wider than stereo fold down as their speakers sit: centres at
// -3 dB to both sides, surrounds at -3 dB to their own side, the LFE left
// out. Each row sounds one channel of a layout alone.
TEST_F(AudioKitTest, WideLayoutsFoldDownWithTheStandardWeights) {
  // One over the square root of 2, which is -3 dB. The back centre of the 6.1 row passes through
  // it twice, giving 0.5 on each side.
  constexpr float k = 0.70710678f;
  const struct {
    int channels, sounding;
    float left, right;
  } rows[] = {
      {3, 2, k, k},          // centre
      {4, 2, k, 0.0f},       // back left of a quad
      {4, 3, 0.0f, k},       // back right
      {5, 2, k, k},          // 5.0 centre
      {6, 0, 1.0f, 0.0f},    // 5.1 front left
      {6, 1, 0.0f, 1.0f},    // front right
      {6, 2, k, k},          // centre to both
      {6, 3, 0.0f, 0.0f},    // LFE left out
      {6, 4, k, 0.0f},       // surround left
      {6, 5, 0.0f, k},       // surround right
      {7, 4, 0.5f, 0.5f},    // 6.1 back centre
      {8, 6, k, 0.0f},       // 7.1 side left
      {8, 7, 0.0f, k},       // side right
  };
  // A stereo sound of the same level gives the gains every row is measured against.
  Channel* reference = Play(MakeSound(std::vector<float>(2 * 4 * kBlock, 0.5f), 2));
  ASSERT_NE(reference, nullptr);
  const std::vector<float> level = Mix(1);
  reference->stop();
  // With a silent reference every expected value would be 0 and the rows would prove nothing.
  ASSERT_GT(level[200], 0.0f);
  for (const auto& row : rows) {
    std::vector<float> samples(static_cast<size_t>(row.channels) * 4 * kBlock, 0.0f);
    // Samples are interleaved by channel: channel s of frame f is at f * channels + s. All other
    // channels stay 0.
    for (size_t f = 0; f < 4 * kBlock; ++f) samples[f * static_cast<size_t>(row.channels) + static_cast<size_t>(row.sounding)] = 0.5f;
    Channel* ch = Play(MakeSound(samples, row.channels));
    ASSERT_NE(ch, nullptr);
    const std::vector<float> out = Mix(1);
    EXPECT_NEAR(out[200], level[200] * row.left, 1e-4f) << row.channels << " channels, channel " << row.sounding;
    EXPECT_NEAR(out[201], level[201] * row.right, 1e-4f) << row.channels << " channels, channel " << row.sounding;
    // Stopped before the next row, or the two would be heard together.
    ch->stop();
  }
}

TEST_F(AudioKitTest, PanMovesAMonoSoundBetweenTheSides) {
  // Panning lowers the far side and leaves the near side whole: at 0.5 the left drops to 0.5 and
  // the right stays at 1.
  const struct {
    float pan, left, right;
  } cases[] = {{0.0f, 1.0f, 1.0f}, {-1.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 1.0f}, {0.5f, 0.5f, 1.0f}};
  for (const auto& c : cases) {
    Channel* ch = Play(MakeSound(std::vector<float>(2 * kBlock, 0.5f)));
    ch->setPan(c.pan);
    const std::vector<float> out = Mix(1);
    EXPECT_NEAR(out[200], 0.5f * c.left, 1e-5f) << c.pan;
    EXPECT_NEAR(out[201], 0.5f * c.right, 1e-5f) << c.pan;
    ch->stop();
  }
}

// Music left of centre and a loud click over it pass full scale together:
// the output turns the whole mix down while they do, both sides by the same
// gain (a clipped left side would end at 1 with the right side left whole),
// and gives the music back unchanged once the click is over.
TEST_F(AudioKitTest, AMixPastFullScaleIsTurnedDownAsAWholeAndGivenBackAfter) {
  // At pan -0.5 the music is 0.6 on the left and 0.3 on the right. The click adds 0.8 to both for
  // its 2048 frames.
  Channel* music = Play(MakeSound(std::vector<float>(kBlock, 0.6f), 1, MODE_LOOP_NORMAL));
  ASSERT_NE(music, nullptr);
  music->setPan(-0.5f);
  ASSERT_NE(Play(MakeSound(std::vector<float>(2 * kBlock, 0.8f))), nullptr);
  // 96000 / 1024 is cut to 93 blocks, a little under two seconds, which leaves room to look at the
  // music from one and a half seconds on.
  const std::vector<float> out = Mix(2 * kRate / kBlock);
  const size_t frames = out.size() / 2;
  float peak = 0.0f;
  for (float sample : out) peak = std::max(peak, std::fabs(sample));
  EXPECT_LE(peak, 1.0f);
  // Together: 1.4 left and 1.1 right before the output stage.
  for (size_t f = 64; f < 2 * kBlock - 64; f += 97) {
    EXPECT_GT(out[2 * f], 0.9f) << f;
    EXPECT_NEAR(out[2 * f + 1] / out[2 * f], 1.1f / 1.4f, 1e-4f) << f;
  }
  // The music alone, a second and a half in.
  for (size_t f = 3 * kRate / 2; f < frames; f += 101) {
    // The comparison is close to exact, so the gain must be back at 1 and not merely near it.
    EXPECT_FLOAT_EQ(out[2 * f], 0.6f) << f;
    EXPECT_FLOAT_EQ(out[2 * f + 1], 0.3f) << f;
  }
}

// What a filter on the master writes into chosen frames: a sample that is
// not a number, or infinite, on either side.
struct BadFrames {
  static std::vector<std::pair<size_t, float>> writes;  // sample index in the block, value
};
std::vector<std::pair<size_t, float>> BadFrames::writes;

Result WriteBadFrames(DSPState*, float* in, float* out, unsigned length, int inChannels, int) {
  // The block is copied whole before the chosen samples are overwritten, and the same samples are
  // hit again in every block. An index is 2 * frame + side, which takes a two-channel mix for
  // granted.
  for (unsigned i = 0; i < length * static_cast<unsigned>(inChannels); ++i) out[i] = in[i];
  for (const auto& [at, value] : BadFrames::writes) out[at] = value;
  return OK;
}

// Counts this one kind of system callback and ignores the others.
int g_NonFiniteTold = 0;
Result CountNonFinite(System*, int type, void*, void*) {
  if (type == SYSTEM_CALLBACK_NONFINITEMIX) ++g_NonFiniteTold;
  return OK;
}

// A frame of the mix that is not finite plays silent, both sides of it, and
// the frames around it pass as they are; the limiter keeps its gain. The
// system callback is told once, in the next update, however many follow.
TEST_F(AudioKitTest, FramesThatAreNotFinitePlaySilentAndAreToldOnce) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  BadFrames::writes = {
      {2 * 10, inf},        // frame 10, left
      {2 * 20 + 1, nan},    // frame 20, right
      {2 * 30, -inf},       // frame 30, both sides
      {2 * 30 + 1, nan},
  };
  g_NonFiniteTold = 0;
  ASSERT_EQ(m_System->setCallback(CountNonFinite), OK);
  DSPDescription desc{};
  std::snprintf(desc.name, sizeof desc.name, "bad frames");
  desc.read = WriteBadFrames;
  DSP* bad = nullptr;
  ASSERT_EQ(m_System->createDSP(&desc, &bad), OK);
  ChannelGroup* master = nullptr;
  m_System->getMasterChannelGroup(&master);
  // Placed on the master, the filter damages the finished mix, so what follows can only be the
  // work of the output stage.
  ASSERT_EQ(master->addDSP(bad, nullptr), OK);
  ASSERT_NE(Play(MakeSound(std::vector<float>(4 * kBlock, 0.5f))), nullptr);
  for (int round = 0; round < 2; ++round) {
    const std::vector<float> out = Mix(2);
    for (size_t f = 0; f < out.size() / 2; ++f) {
      // Each round mixes two blocks and the filter strikes in both, so the frame is reduced to its
      // place within the block.
      const size_t inBlock = f % kBlock;
      const bool silenced = inBlock == 10 || inBlock == 20 || inBlock == 30;
      EXPECT_FLOAT_EQ(out[2 * f], silenced ? 0.0f : 0.5f) << "round " << round << ", frame " << f;
      EXPECT_FLOAT_EQ(out[2 * f + 1], silenced ? 0.0f : 0.5f) << "round " << round << ", frame " << f;
    }
    ASSERT_EQ(m_System->update(), OK);
    // The count stays 1 in the second round although more bad frames were mixed in between.
    EXPECT_EQ(g_NonFiniteTold, 1) << "round " << round;
  }
  BadFrames::writes.clear();
}

TEST_F(AudioKitTest, ChainRunsTheLastAddedUnitNearestTheOutput) {
  ChainProbe::order.clear();
  ChannelGroup* master = nullptr;
  m_System->getMasterChannelGroup(&master);
  DSP* first = MakeProbe(m_System, 1);
  DSP* second = MakeProbe(m_System, 2);
  ASSERT_EQ(master->addDSP(first, nullptr), OK);
  ASSERT_EQ(master->addDSP(second, nullptr), OK);
  Mix(1);
  // The sound meets the unit added first before the one added second.
  EXPECT_EQ(ChainProbe::order, (std::vector<int>{1, 2}));

  // The walk the engine makes from the head: head, its output, and two steps in.
  DSP* head = nullptr;
  DSP* out = nullptr;
  DSP* in = nullptr;
  DSP* inner = nullptr;
  // Seen from the head the order is reversed, as inputs lead back towards the source: the head's
  // input is the second unit, and that one's input is the first.
  ASSERT_EQ(master->getDSPHead(&head), OK);
  ASSERT_EQ(head->getOutput(0, &out, nullptr), OK);
  ASSERT_EQ(head->getInput(0, &in, nullptr), OK);
  EXPECT_EQ(in, second);
  ASSERT_EQ(in->getInput(0, &inner, nullptr), OK);
  EXPECT_EQ(inner, first);
  char name[32];
  ASSERT_EQ(out->getInfo(name, nullptr, nullptr, nullptr, nullptr), OK);
  EXPECT_STREQ(name, "output");

  // Removing a unit closes the chain over the gap; bypass passes sound on.
  ChainProbe::order.clear();
  ASSERT_EQ(second->remove(), OK);
  ASSERT_EQ(first->setBypass(true), OK);
  Mix(1);
  // A bypassed unit's callback is not called at all, so with the other one removed nothing is
  // recorded.
  EXPECT_TRUE(ChainProbe::order.empty());
  head->getInput(0, &in, nullptr);
  EXPECT_EQ(in, first);

  // Released inside the chain, it leaves the group's mix feeding the head.
  ASSERT_EQ(first->release(), OK);
  int inputs = 0;
  head->getNumInputs(&inputs);
  ASSERT_EQ(inputs, 1);
  head->getInput(0, &in, nullptr);
  in->getInfo(name, nullptr, nullptr, nullptr, nullptr);
  EXPECT_STREQ(name, "ChannelGroup mix");
  Channel* ch = Play(MakeSound(std::vector<float>(2 * kBlock, 0.5f)));
  ASSERT_NE(ch, nullptr);
  // A sound at full level shows that the chain is joined up again after the release and not just
  // that the names are right.
  EXPECT_NEAR(Mix(1)[10], 0.5f, 1e-6f);
}

TEST_F(AudioKitTest, ConnectionsThatWouldMakeALoopAreRefused) {
  DSP* a = MakeProbe(m_System, 1);
  DSP* b = MakeProbe(m_System, 2);
  // b feeds a. Making a feed b would close a circle, and feeding a unit to itself is the shortest
  // circle there is. Groups follow the same rule.
  ASSERT_EQ(a->addInput(b, nullptr), OK);
  EXPECT_EQ(b->addInput(a, nullptr), ERR_INVALID_PARAM);
  EXPECT_EQ(a->addInput(a, nullptr), ERR_INVALID_PARAM);
  ChannelGroup* g1 = nullptr;
  ChannelGroup* g2 = nullptr;
  m_System->createChannelGroup("a", &g1);
  m_System->createChannelGroup("b", &g2);
  ASSERT_EQ(g1->addGroup(g2), OK);
  EXPECT_EQ(g2->addGroup(g1), ERR_INVALID_PARAM);
  // Mixing walks the graph, so it would not come to an end if one of the refused links had been
  // made.
  Mix(1);
}

TEST_F(AudioKitTest, DelayedStartBeginsOnTheExactClock) {
  Channel* ch = nullptr;
  ASSERT_EQ(m_System->playSound(CHANNEL_FREE, MakeSound(std::vector<float>(4 * kBlock, 0.25f)), true, &ch), OK);
  // The clock is given as its high and low halves. Frame 1500 lies inside the second block, 476
  // frames after its start, so the start may not be rounded to a block.
  ASSERT_EQ(ch->setDelay(DELAYTYPE_DSPCLOCK_START, 0, 1500), OK);
  // Starting at 9 shows that getDelay really writes its answer.
  unsigned hi = 9, lo = 9;
  ch->getDelay(DELAYTYPE_DSPCLOCK_START, &hi, &lo);
  EXPECT_EQ(lo, 1500u);
  ch->setPaused(false);
  const std::vector<float> out = Mix(4);
  EXPECT_EQ(out[2 * 1499], 0.0f);
  EXPECT_NEAR(out[2 * 1500], 0.25f, 1e-6f);
}

TEST_F(AudioKitTest, DelayedEndAndPauseTakeEffectOnTheExactClock) {
  for (DelayType type : {DELAYTYPE_DSPCLOCK_END, DELAYTYPE_DSPCLOCK_PAUSE}) {
    // Both kinds run on the same system, so the log has to be emptied for the second one.
    g_Log = CallbackLog{};
    Channel* ch = Play(MakeSound(std::vector<float>(8 * kBlock, 0.25f)));
    unsigned now = 0;
    m_System->getDSPClock(nullptr, &now);
    // Set relative to the current clock, which stands at three blocks by the second round. The
    // sound is heard up to frame 1999 of this mix and is silent from frame 2000.
    ASSERT_EQ(ch->setDelay(type, 0, now + 2000), OK);
    const std::vector<float> out = Mix(3);
    EXPECT_NEAR(out[2 * 1999], 0.25f, 1e-6f) << type;
    EXPECT_EQ(out[2 * 2000], 0.0f) << type;
    EXPECT_TRUE(g_Log.calls.empty());
    m_System->update();
    if (type == DELAYTYPE_DSPCLOCK_END) {
      // Told on the update after the end, never from the mixer.
      ASSERT_EQ(g_Log.calls.size(), 1u);
      EXPECT_EQ(g_Log.calls[0].second, CHANNEL_CALLBACK_END);
    } else {
      // A delayed pause leaves the channel valid and tells nobody; it can be asked about and has
      // to be stopped by hand.
      bool paused = false;
      ASSERT_EQ(ch->getPaused(&paused), OK);
      EXPECT_TRUE(paused);
      EXPECT_TRUE(g_Log.calls.empty());
      ch->stop();
    }
  }
}

TEST_F(AudioKitTest, LengthFrequencyAndLoopingShapeThePlayback) {
  const unsigned frames = 3000;
  const struct {
    float frequencyFactor;
    Mode loop;
    // Half the frequency takes half a source frame per output frame, so 3000 frames last for 6000.
    // Ten blocks are 10240 frames, long enough for both ends to fall inside the mix.
    size_t heardFrames;  // 0: still playing at the end
  } cases[] = {
      {1.0f, MODE_LOOP_OFF, 3000},
      {0.5f, MODE_LOOP_OFF, 6000},
      {1.0f, MODE_LOOP_NORMAL, 0},
  };
  for (const auto& c : cases) {
    g_Log = CallbackLog{};
    Channel* ch = Play(MakeSound(std::vector<float>(frames, 0.5f)));
    float base = 0;
    ch->getFrequency(&base);
    // A channel starts at its sound's own rate, so the factors below are relative to that.
    EXPECT_EQ(base, static_cast<float>(kRate));
    ch->setFrequency(base * c.frequencyFactor);
    ch->setMode(c.loop);
    const std::vector<float> out = Mix(10);
    m_System->update();
    if (c.heardFrames == 0) {
      EXPECT_NE(out[2 * (10 * kBlock - 1)], 0.0f);
      bool playing = false;
      EXPECT_EQ(ch->isPlaying(&playing), OK);
      EXPECT_TRUE(g_Log.calls.empty());
      ch->stop();
    } else {
      // The checks stand two frames before and one frame after the end, so reading between samples
      // at the edge does not matter.
      EXPECT_NE(out[2 * (c.heardFrames - 2)], 0.0f) << c.frequencyFactor;
      EXPECT_EQ(out[2 * (c.heardFrames + 1)], 0.0f) << c.frequencyFactor;
      ASSERT_EQ(g_Log.calls.size(), 1u);
      EXPECT_EQ(g_Log.calls[0].second, CHANNEL_CALLBACK_END);
    }
  }
}

// Pitch 0 stands a voice still: it adds nothing while it stands (no level
// of its held sample), keeps its place, and fades out and back in over a few
// frames, so no step in the mix is larger than the sound's own.
TEST_F(AudioKitTest, AVoiceAtFrequencyZeroAddsNothingAndFadesOutAndIn) {
  Channel* ch = Play(MakeSound(Sine(440.0f, 0.5f, kRate, kRate), 1, MODE_LOOP_NORMAL));
  float base = 0;
  ch->getFrequency(&base);
  // out grows to seven blocks in all: two playing, three standing and two resumed. They are joined
  // because the steps at the block edges, where the frequency changes, are the ones that matter.
  std::vector<float> out = Mix(2);
  ch->setFrequency(0.0f);
  unsigned before = 0, after = 0;
  ch->getPosition(&before, TIMEUNIT_PCM);
  const std::vector<float> stood = Mix(3);
  ch->getPosition(&after, TIMEUNIT_PCM);
  EXPECT_EQ(before, after);
  ch->setFrequency(base);
  const std::vector<float> resumed = Mix(2);
  out.insert(out.end(), stood.begin(), stood.end());
  out.insert(out.end(), resumed.begin(), resumed.end());
  // The blocks after the fade are silent: mean and deviation 0.
  for (size_t f = 2 * kBlock + 64; f < 5 * kBlock; ++f) ASSERT_EQ(out[2 * f], 0.0f) << f;
  float largest = 0.0f;
  for (size_t f = 1; f < out.size() / 2; ++f) largest = std::max(largest, std::fabs(out[2 * f] - out[2 * (f - 1)]));
  // A 440 Hz sine of 0.5 moves at most 0.029 a frame at 48 kHz.
  EXPECT_LT(largest, 0.04f);
  // A sine of 0.5 has an RMS of about 0.354, so more than 0.3 means that the voice is back at full
  // level after its fade in.
  EXPECT_GT(Rms(out, 5 * kBlock + 64, 7 * kBlock, 0), 0.3);
  ch->stop();
}

TEST_F(AudioKitTest, PauseFreezesThePosition) {
  Channel* ch = Play(MakeSound(std::vector<float>(20 * kBlock, 0.5f)));
  Mix(2);
  ch->setPaused(true);
  unsigned before = 0, after = 0;
  ch->getPosition(&before, TIMEUNIT_PCM);
  const std::vector<float> out = Mix(3);
  ch->getPosition(&after, TIMEUNIT_PCM);
  // The position counts frames of the sound that were mixed, here two blocks, and does not move
  // while the channel is paused.
  EXPECT_EQ(before, 2 * kBlock);
  EXPECT_EQ(after, before);
  for (float v : out) ASSERT_EQ(v, 0.0f);
}

TEST_F(AudioKitTest, StopCallsTheEndCallbackBeforeItReturns) {
  Channel* ch = Play(MakeSound(std::vector<float>(4 * kBlock, 0.5f)));
  Mix(1);
  ASSERT_EQ(ch->stop(), OK);
  // The log is read before any update, so the call can only have come from inside stop, on this
  // thread.
  ASSERT_EQ(g_Log.calls.size(), 1u);
  EXPECT_EQ(g_Log.calls[0].first, ch);
  EXPECT_EQ(g_Log.calls[0].second, CHANNEL_CALLBACK_END);
  EXPECT_EQ(g_Log.thread, std::this_thread::get_id());
  bool playing = true;
  // The channel handle is dead as soon as stop returns, even though the pointer is still at hand.
  EXPECT_EQ(ch->isPlaying(&playing), ERR_INVALID_HANDLE);
  m_System->update();
  EXPECT_EQ(g_Log.calls.size(), 1u);  // told once
}

Result StopAgain(Channel* channel, int type, void*, void*) {
  g_Log.calls.push_back({channel, type});
  // Runs while the outer stop is still at work. The inner one must answer OK without calling back
  // again, or the two would call each other without end.
  EXPECT_EQ(channel->stop(), OK);
  return OK;
}

TEST_F(AudioKitTest, StopFromInsideTheEndCallbackTellsTheEndOnce) {
  Channel* ch = Play(MakeSound(std::vector<float>(4 * kBlock, 0.5f)));
  ch->setCallback(StopAgain);
  ASSERT_EQ(ch->stop(), OK);
  EXPECT_EQ(g_Log.calls.size(), 1u);
  bool playing = true;
  EXPECT_EQ(ch->isPlaying(&playing), ERR_INVALID_HANDLE);
}

TEST_F(AudioKitTest, NaturalEndWaitsForUpdateAndAnswersInvalidHandleMeanwhile) {
  // Half a block of sound is over within the first block mixed.
  Channel* ch = Play(MakeSound(std::vector<float>(kBlock / 2, 0.5f)));
  Mix(2);
  EXPECT_TRUE(g_Log.calls.empty());
  bool playing = true;
  // Between the end and the next update the handle already counts as invalid, although its
  // callback is still to come.
  EXPECT_EQ(ch->isPlaying(&playing), ERR_INVALID_HANDLE);
  void* data = reinterpret_cast<void*>(1);
  // A call on the ended channel must not disturb the callback that is waiting.
  ch->setUserData(data);
  m_System->update();
  ASSERT_EQ(g_Log.calls.size(), 1u);
  EXPECT_EQ(g_Log.thread, std::this_thread::get_id());
}

TEST_F(AudioKitTest, CustomDspRunsOnTheMixerThreadOfARealTimeOutput) {
  // A second system beside the fixture's; this output mixes on a thread of its own, in real time.
  System* live = nullptr;
  ASSERT_EQ(System_Create(&live), OK);
  ASSERT_EQ(live->setOutput(OUTPUTTYPE_NOSOUND), OK);
  ASSERT_EQ(live->init(32, 0, nullptr), OK);
  ASSERT_TRUE(ProbeTheMaster(live, 3));
  // Two blocks on the clock mean that the probe has had the chance to run.
  const unsigned lo = WaitForClock(live, 2 * kBlock);
  live->release();  // joins the mixer before the probe's statics are read
  EXPECT_GE(lo, 2 * kBlock);
  EXPECT_NE(ChainProbe::thread, std::this_thread::get_id());
}

TEST(AudioKitThreads, EndsMixedOnTheMixerThreadAreToldOnTheUpdatingThread) {
  g_Log = CallbackLog{};
  System* live = nullptr;
  ASSERT_EQ(System_Create(&live), OK);
  ASSERT_EQ(live->setOutput(OUTPUTTYPE_NOSOUND), OK);
  ASSERT_EQ(live->init(32, 0, nullptr), OK);
  // 256 frames are a fraction of one block, so the sound ends almost at once.
  std::vector<uint8_t> wav = MakeWav(std::vector<float>(256, 0.5f), 1, kRate);
  CreateSoundExInfo ex = MemoryInfo(wav);
  Sound* sound = nullptr;
  ASSERT_EQ(live->createSound(reinterpret_cast<const char*>(wav.data()), MODE_OPENMEMORY, &ex, &sound), OK);
  Channel* ch = nullptr;
  ASSERT_EQ(live->playSound(CHANNEL_FREE, sound, true, &ch), OK);
  ch->setCallback(RecordChannel);
  ch->setPaused(false);
  bool playing = true;
  // Polls until the handle turns invalid, which is how an end shows before update is called, and
  // gives up after about five seconds.
  for (int i = 0; i < 1000 && ch->isPlaying(&playing) == OK; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(g_Log.calls.empty());  // the mixer never calls the host
  ASSERT_EQ(live->update(), OK);
  ASSERT_EQ(g_Log.calls.size(), 1u);
  EXPECT_EQ(g_Log.thread, std::this_thread::get_id());
  live->release();
}

// ------------------------------------------------------------ PCM callbacks

// A creator that makes its PCM on demand: frame n is a ramp value of n, so
// what is heard tells where the creator was asked to go on.
struct Generator {
  // The next frame to make. Reading moves it forward and a set-position call moves it elsewhere,
  // so the values heard reveal any jump that was not announced.
  unsigned position = 0;
  std::vector<unsigned> reads;      // bytes asked per call
  std::vector<unsigned> positions;  // set-position calls
};
Generator g_Generator;

// Climbs from 0 to 0.4995 and starts over every 1000 frames: frame 9321 gives 321 / 2000 = 0.1605.
float RampAt(unsigned frame) { return static_cast<float>(frame % 1000) / 2000.0f; }

Result GenerateRead(Sound*, void* data, unsigned bytes) {
  // The size is asked in bytes, and a mono float frame has four of them.
  g_Generator.reads.push_back(bytes);
  auto* out = static_cast<float*>(data);
  for (unsigned i = 0; i < bytes / sizeof(float); ++i) out[i] = RampAt(g_Generator.position++);
  return OK;
}

Result GenerateSetPosition(Sound*, int subSound, unsigned position, TimeUnit unit) {
  // Positions arrive in frames, and a stream without parts is addressed as sub-sound 0.
  EXPECT_EQ(subSound, 0);
  EXPECT_EQ(unit, TIMEUNIT_PCM);
  g_Generator.positions.push_back(position);
  g_Generator.position = position;
  return OK;
}

TEST_F(AudioKitTest, UserStreamsAskTheirCreatorForPcmAsTheyPlay) {
  g_Generator = Generator{};
  CreateSoundExInfo ex{};
  ex.cbsize = sizeof ex;
  ex.length = 10000 * sizeof(float);  // mono float: 10000 frames
  ex.numchannels = 1;
  ex.defaultfrequency = kRate;
  ex.format = SOUND_FORMAT_PCMFLOAT;
  // Counted in frames: each call to the creator asks for 512 frames, or 2048 bytes.
  ex.decodebuffersize = 512;
  ex.pcmreadcallback = GenerateRead;
  ex.pcmsetposcallback = GenerateSetPosition;
  Sound* sound = nullptr;
  // The data pointer is null because the creator's callbacks supply everything.
  ASSERT_EQ(m_System->createSound(nullptr, MODE_OPENUSER | MODE_CREATESTREAM | MODE_LOOP_NORMAL, &ex, &sound), OK);
  EXPECT_TRUE(g_Generator.reads.empty());  // nothing is made before it plays
  unsigned frames = 0;
  sound->getLength(&frames, TIMEUNIT_PCM);
  EXPECT_EQ(frames, 10000u);

  Channel* ch = Play(sound);
  ASSERT_NE(ch, nullptr);
  std::vector<float> out = Mix(12);  // 12288 frames: once round the loop and on
  ASSERT_FALSE(g_Generator.reads.empty());
  // Every request is for a full buffer, even though 10000 is not a multiple of 512.
  for (unsigned bytes : g_Generator.reads) EXPECT_EQ(bytes, 512 * sizeof(float));
  EXPECT_NEAR(out[2 * 999], RampAt(999), 1e-6f);
  EXPECT_NEAR(out[2 * 10000], RampAt(0), 1e-6f);  // the loop went back to the start
  // Output frame 12000 is frame 2000 of the second time round.
  EXPECT_NEAR(out[2 * 12000], RampAt(2000), 1e-6f);
  EXPECT_EQ(g_Generator.positions, (std::vector<unsigned>{0, 0}));  // the start, then the loop

  // A jump beyond what is decoded tells the creator where to go on.
  ASSERT_EQ(ch->setPosition(9321, TIMEUNIT_PCM), OK);
  out = Mix(1);
  EXPECT_EQ(g_Generator.positions, (std::vector<unsigned>{0, 0, 9321, 0}));  // and round the loop again
  EXPECT_NEAR(out[0], RampAt(9321), 1e-6f);
  EXPECT_NEAR(out[2 * 1000], RampAt(321), 1e-6f);
  ch->stop();
}

// ------------------------------------------------------------ voices

TEST_F(AudioKitTest, ThirtyThirdChannelOfLowestPriorityIsVirtual) {
  Sound* sound = MakeSound(std::vector<float>(kBlock * 4, 0.01f), 1, MODE_LOOP_NORMAL);
  std::vector<Channel*> channels;
  for (int i = 0; i < 33; ++i) {
    Channel* ch = nullptr;
    ASSERT_EQ(m_System->playSound(CHANNEL_FREE, sound, true, &ch), OK);
    ch->setCallback(RecordChannel);
    // A higher number means less important, so channel 5 with 200 is the one to give way when 33
    // channels compete for 32 real voices.
    ch->setPriority(i == 5 ? 200 : 100);  // one unimportant voice among them
    ch->setPaused(false);
    channels.push_back(ch);
  }
  // Voices are ranked again here, and the callbacks about the change come from the same call.
  m_System->update();
  for (int i = 0; i < 33; ++i) {
    bool isVirtual = false;
    ASSERT_EQ(channels[i]->isVirtual(&isVirtual), OK);
    EXPECT_EQ(isVirtual, i == 5) << i;
  }
  ASSERT_FALSE(g_Log.calls.empty());
  bool toldFive = false;
  // Other channels may have been told too while the voices were being started, so the test asks
  // only that channel 5 is among them.
  for (auto& call : g_Log.calls) {
    EXPECT_EQ(call.second, CHANNEL_CALLBACK_VIRTUALVOICE);
    toldFive = toldFive || call.first == channels[5];
  }
  EXPECT_TRUE(toldFive);

  // Among equals the quieter voice gives way.
  g_Log = CallbackLog{};
  channels[5]->setPriority(100);
  channels[7]->setVolume(0.1f);
  m_System->update();
  bool fiveVirtual = true, sevenVirtual = false;
  channels[5]->isVirtual(&fiveVirtual);
  channels[7]->isVirtual(&sevenVirtual);
  EXPECT_FALSE(fiveVirtual);
  EXPECT_TRUE(sevenVirtual);
  // One call for channel 5 becoming real again and one for channel 7 becoming virtual.
  EXPECT_EQ(g_Log.calls.size(), 2u);
}

TEST_F(AudioKitTest, VirtualVoicesKeepTimeWithoutBeingHeard) {
  // The number of real voices is chosen before init, so the fixture's system is replaced. The new
  // one goes into m_System, where TearDown releases it.
  m_System->release();
  ASSERT_EQ(System_Create(&m_System), OK);
  m_System->setOutput(OUTPUTTYPE_NOSOUND_NRT);
  // With no real voice at all, any channel is virtual from the start.
  m_System->setSoftwareChannels(0);
  ASSERT_EQ(m_System->init(8, 0, nullptr), OK);
  Channel* ch = Play(MakeSound(std::vector<float>(10 * kBlock, 0.5f)));
  bool isVirtual = false;
  ch->isVirtual(&isVirtual);
  EXPECT_TRUE(isVirtual);
  const std::vector<float> out = Mix(3);
  for (float v : out) ASSERT_EQ(v, 0.0f);
  unsigned position = 0;
  ch->getPosition(&position, TIMEUNIT_PCM);
  // The position still advances by three blocks, so a voice that becomes real later joins at the
  // right place.
  EXPECT_EQ(position, 3 * kBlock);
}

TEST_F(AudioKitTest, FiveHundredThirteenthPlayAnswersNoFreeChannel) {
  Sound* sound = MakeSound(std::vector<float>(64, 0.1f), 1, MODE_LOOP_NORMAL);
  for (int i = 0; i < 512; ++i) {
    Channel* ch = nullptr;
    ASSERT_EQ(m_System->playSound(CHANNEL_FREE, sound, true, &ch), OK) << i;
  }
  Channel* extra = nullptr;
  EXPECT_EQ(m_System->playSound(CHANNEL_FREE, sound, true, &extra), ERR_CHANNEL_ALLOC);
  int playing = 0;
  m_System->getChannelsPlaying(&playing);
  // Paused channels count as playing and hold their place, and the refused call took none.
  EXPECT_EQ(playing, 512);
}

// ------------------------------------------------------------ 3D

float g_RolloffAnswer = 1.0f;
// -1 cannot be a distance, so it stands for not asked yet.
float g_RolloffDistance = -1.0f;
float Rolloff(Channel*, float distance) {
  g_RolloffDistance = distance;
  return g_RolloffAnswer;
}

TEST_F(AudioKitTest, ThreeDChannelsTakeTheRolloffAnswerAndPanFromTheListener) {
  g_RolloffAnswer = 0.25f;
  g_RolloffDistance = -1.0f;
  ASSERT_EQ(m_System->set3DRolloffCallback(Rolloff), OK);
  // The listener looks along +z with +y up, which puts +x on the right. The origin doubles as a
  // velocity of zero.
  const Vector origin{0, 0, 0}, forward{0, 0, 1}, up{0, 1, 0};
  ASSERT_EQ(m_System->set3DListenerAttributes(0, &origin, &origin, &forward, &up), OK);
  // Every position is 3 units away, so one distance check serves all rows. A pan level of 1 uses
  // the rolloff and the side; 0 plays the sound at full level on both.
  const struct {
    Vector pos;
    float panLevel;
    float left, right;
  } cases[] = {
      {{3, 0, 0}, 1.0f, 0.0f, 0.25f},   // to the listener's right
      {{-3, 0, 0}, 1.0f, 0.25f, 0.0f},  // to the left
      {{0, 0, 3}, 1.0f, 0.25f, 0.25f},  // ahead
      {{3, 0, 0}, 0.0f, 1.0f, 1.0f},    // a 2D blend ignores position and rolloff
  };
  for (const auto& c : cases) {
    Channel* ch = Play(MakeSound(std::vector<float>(4 * kBlock, 1.0f), 1, MODE_3D | MODE_LOOP_OFF));
    ch->set3DAttributes(&c.pos, nullptr);
    ch->set3DPanLevel(c.panLevel);
    // Position and pan level are turned into gains in update, so it has to come before the mix.
    m_System->update();
    EXPECT_NEAR(g_RolloffDistance, 3.0f, 1e-5f);
    const std::vector<float> out = Mix(1);
    EXPECT_NEAR(out[20], c.left, 1e-5f) << c.pos.x << " " << c.panLevel;
    EXPECT_NEAR(out[21], c.right, 1e-5f) << c.pos.x << " " << c.panLevel;
    ch->stop();
  }
  // Put back to 1 so that a later test with this callback starts from full level.
  g_RolloffAnswer = 1.0f;
}

// ------------------------------------------------------------ spectrum

TEST_F(AudioKitTest, SpectrumPeaksAtTheSineForEveryWindow) {
  ChannelGroup* master = nullptr;
  m_System->getMasterChannelGroup(&master);
  std::vector<float> spectrum(1024);
  ASSERT_EQ(master->getSpectrum(spectrum.data(), 1024, 0, FFT_WINDOW_RECT), OK);  // starts the history
  Play(MakeSound(Sine(1000.0f, 0.5f, kRate, kRate), 1, MODE_LOOP_NORMAL));
  // 20 blocks are 20480 frames, ten times what the transform needs, so the history holds nothing
  // but the sine.
  Mix(20);
  // 2048-point transform at 48 kHz: 23.4375 Hz per bin, 1 kHz lands at 42.67.
  for (int window = FFT_WINDOW_RECT; window <= FFT_WINDOW_BLACKMANHARRIS; ++window) {
    ASSERT_EQ(master->getSpectrum(spectrum.data(), 1024, 0, static_cast<FFTWindow>(window)), OK);
    const int peak = static_cast<int>(std::max_element(spectrum.begin(), spectrum.end()) - spectrum.begin());
    // 42.67 lies between two bins, so either neighbour may be the highest, depending on the
    // window.
    EXPECT_GE(peak, 42) << window;
    EXPECT_LE(peak, 43) << window;
    EXPECT_GT(spectrum[peak], 0.2f) << window;
  }
}

TEST_F(AudioKitTest, SpectrumRefusesSizesAndWindowsOutsideItsRange) {
  ChannelGroup* master = nullptr;
  m_System->getMasterChannelGroup(&master);
  // Large enough for every size tried, so a refusal is about the number and not about the room.
  std::vector<float> spectrum(16384);
  // Sizes must be powers of two from 64 to 8192. 63 and 16384 lie just outside that range, while
  // 100 and 1000 are inside it but no powers of two.
  for (int n : {0, 32, 63, 100, 1000, 16384, -64}) {
    EXPECT_EQ(master->getSpectrum(spectrum.data(), n, 0, FFT_WINDOW_HANNING), ERR_INVALID_PARAM) << n;
  }
  for (int n : {64, 8192}) EXPECT_EQ(master->getSpectrum(spectrum.data(), n, 1, FFT_WINDOW_HANNING), OK) << n;
  // Stereo has channels 0 and 1, so 2 is the first that does not exist.
  EXPECT_EQ(master->getSpectrum(spectrum.data(), 64, 2, FFT_WINDOW_HANNING), ERR_INVALID_PARAM);
  EXPECT_EQ(master->getSpectrum(spectrum.data(), 64, 0, static_cast<FFTWindow>(6)), ERR_INVALID_PARAM);
}

// ------------------------------------------------------------ outputs

// Sets an environment variable for one test and puts the old value back.
class ScopedEnvironment {
 public:
  // The name is kept as a pointer and must outlive the object, which string literals do. The
  // environment belongs to the whole process, so the change also reaches the libraries it runs.
  ScopedEnvironment(const char* name, const char* value) : m_Name(name) {
    const char* old = std::getenv(name);
    m_Had = old != nullptr;
    // Copied before setenv, which may invalidate the text that getenv returned.
    if (m_Had) m_Old = old;
    setenv(name, value, 1);
  }
  ~ScopedEnvironment() {
    if (m_Had) {
      setenv(m_Name, m_Old.c_str(), 1);
    } else {
      // A variable that was not there is removed again, since being set to nothing is not the same
      // as being unset.
      unsetenv(m_Name);
    }
  }

 private:
  const char* m_Name;
  bool m_Had = false;
  std::string m_Old;
};

// The bytes of a file the test wrote, which is removed.
std::vector<uint8_t> TakeFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  // A missing file gives no bytes, and the size checks in the tests then fail.
  if (file == nullptr) return bytes;
  // c is an int so that the byte 0xFF is not mistaken for EOF.
  for (int c; (c = std::fgetc(file)) != EOF;) bytes.push_back(static_cast<uint8_t>(c));
  std::fclose(file);
  std::remove(path.c_str());
  return bytes;
}

TEST(AudioKitOutputs, WithoutADeviceTheEngineFallbackRunsOnNoSound) {
  // SDL knows no driver of this name and therefore finds no device.
  ScopedEnvironment noDriver("SDL_AUDIODRIVER", "norva-no-such-driver");
  ScopedEnvironment noWav(kWavWriterEnvironment, "");
  System* system = nullptr;
  ASSERT_EQ(System_Create(&system), OK);
  OutputType type = OUTPUTTYPE_NOSOUND_NRT;
  system->getOutput(&type);
  EXPECT_EQ(type, OUTPUTTYPE_SDL);
  int drivers = -1;
  ASSERT_EQ(system->getNumDrivers(&drivers), OK);
  EXPECT_EQ(drivers, 0);
  // A failed start has to leave the system open to another output, since the same one is used
  // again below.
  EXPECT_EQ(system->init(32, 0, nullptr), ERR_OUTPUT_INIT);
  // What the audio manager does on no driver: the no-sound output, which
  // still mixes in real time so that clocks and sound ends behave.
  ASSERT_EQ(system->setOutput(OUTPUTTYPE_NOSOUND), OK);
  ASSERT_EQ(system->getDriverCaps(0, nullptr, nullptr), OK);
  ASSERT_EQ(system->init(32, 0, nullptr), OK);
  EXPECT_GT(WaitForClock(system, 1), 0u);
  EXPECT_EQ(system->release(), OK);
}

TEST(AudioKitOutputs, SdlPlaybackDevicesAreTheDriversAndMixOnSdlsThread) {
  ScopedEnvironment dummy("SDL_AUDIODRIVER", "dummy");  // SDL's own silent device
  ScopedEnvironment noWav(kWavWriterEnvironment, "");
  System* system = nullptr;
  ASSERT_EQ(System_Create(&system), OK);
  int drivers = 0;
  ASSERT_EQ(system->getNumDrivers(&drivers), OK);
  ASSERT_EQ(drivers, 1);
  char name[64] = {};
  Guid guid{}, again{};
  ASSERT_EQ(system->getDriverInfo(0, name, sizeof name, &guid), OK);
  EXPECT_NE(name[0], '\0');
  // Name and size may be left out when only the identity is wanted.
  system->getDriverInfo(0, nullptr, 0, &again);
  EXPECT_EQ(std::memcmp(&guid, &again, sizeof guid), 0);  // a device keeps its identity
  // With one device the only valid index is 0.
  EXPECT_EQ(system->getDriverInfo(1, name, sizeof name, &guid), ERR_INVALID_PARAM);
  EXPECT_EQ(system->setDriver(1), ERR_INVALID_PARAM);
  ASSERT_EQ(system->init(32, 0, nullptr), OK);
  ASSERT_TRUE(ProbeTheMaster(system, 4));
  const unsigned lo = WaitForClock(system, 2 * kBlock);
  EXPECT_GE(lo, 2 * kBlock);
  // Choosing the device in use again keeps it playing.
  EXPECT_EQ(system->setDriver(0), OK);
  // Waits for one frame beyond the clock already seen. A restarted or stopped device would not get
  // past it in the same way.
  EXPECT_GT(WaitForClock(system, lo + 1), lo);
  // Released before the probe's thread is read, because SDL's thread writes that value.
  system->release();
  EXPECT_NE(ChainProbe::thread, std::this_thread::get_id());
}

TEST(AudioKitOutputs, OneSecondPcm16ToneReachesTheWavWriterWholeAtItsLevel) {
  const std::string path = testing::TempDir() + "audiokit_tone.wav";
  ScopedEnvironment wav(kWavWriterEnvironment, path.c_str());
  System* system = nullptr;
  ASSERT_EQ(System_Create(&system), OK);
  ASSERT_EQ(system->setOutput(OUTPUTTYPE_WAVWRITER_NRT), OK);
  ASSERT_EQ(system->setSoftwareFormat(kRate, SOUND_FORMAT_PCMFLOAT, 0, 8, 0), OK);
  ASSERT_EQ(system->init(32, 0, nullptr), OK);
  // Format 1 with 16 bits is plain integer PCM, so this sound has to be converted to float on its
  // way to the mix.
  const std::vector<uint8_t> bytes = MakeWav(Sine(440.0f, 0.5f, kRate, kRate), 1, kRate, 1, 16);
  CreateSoundExInfo ex = MemoryInfo(bytes);
  Sound* sound = nullptr;
  ASSERT_EQ(system->createSound(reinterpret_cast<const char*>(bytes.data()), MODE_OPENMEMORY | MODE_CREATESAMPLE,
                                &ex, &sound),
            OK);
  ASSERT_EQ(system->playSound(CHANNEL_FREE, sound, false, nullptr), OK);
  // (48000 + 1023) / 1024 is 47, and one more makes 48 blocks or 49152 frames, so the tone ends
  // inside the mix and silence follows.
  const unsigned blocks = (kRate + kBlock - 1) / kBlock + 1;
  ASSERT_EQ(system->mixBlocks(blocks), OK);
  // The file is read after close, when the sizes in its header must be final.
  ASSERT_EQ(system->close(), OK);
  system->release();

  const std::vector<uint8_t> written = TakeFile(path);
  // The whole float header: fmt with its extension size, fact with the frames.
  ASSERT_EQ(WavDataOffset(written), 58u);
  ASSERT_EQ(written.size(), 58 + size_t{blocks} * kBlock * 2 * sizeof(float));
  EXPECT_EQ(std::memcmp(written.data() + 38, "fact", 4), 0);
  uint32_t factFrames = 0, riffSize = 0;
  // The fact chunk starts at 38 and its value follows the 8 bytes of id and size, at 46.
  std::memcpy(&factFrames, written.data() + 46, 4);
  std::memcpy(&riffSize, written.data() + 4, 4);
  EXPECT_EQ(factFrames, blocks * kBlock);
  // RIFF counts what comes after its own id and size field, hence 8 bytes less than the file.
  EXPECT_EQ(riffSize, written.size() - 8);
  std::vector<float> mix((written.size() - 58) / sizeof(float));
  std::memcpy(mix.data(), written.data() + 58, mix.size() * sizeof(float));
  size_t heard = 0;
  // Ends as the number of frames up to the last one that is not 0, so a tone cut short or drawn
  // out by a single frame shows.
  for (size_t f = 0; f < mix.size() / 2; ++f) {
    if (mix[2 * f] != 0.0f) heard = f + 1;
  }
  EXPECT_EQ(heard, size_t{kRate});
  const double expected = 0.5 / std::sqrt(2.0);
  for (int side = 0; side < 2; ++side) EXPECT_NEAR(Rms(mix, 0, kRate, side), expected, expected * 0.01) << side;
}

TEST(AudioKitOutputs, WavWriterFilePlaysBackEqualToTheMix) {
  const std::string path = testing::TempDir() + "audiokit_writer.wav";
  ScopedEnvironment wav(kWavWriterEnvironment, path.c_str());
  System* system = nullptr;
  ASSERT_EQ(System_Create(&system), OK);
  OutputType type = OUTPUTTYPE_NOSOUND;
  system->getOutput(&type);
  EXPECT_EQ(type, OUTPUTTYPE_WAVWRITER);  // the variable alone selects it
  int drivers = 0;
  system->getNumDrivers(&drivers);
  EXPECT_EQ(drivers, 1);
  ASSERT_EQ(system->setOutput(OUTPUTTYPE_WAVWRITER_NRT), OK);
  ASSERT_EQ(system->init(32, 0, nullptr), OK);
  std::vector<uint8_t> bytes = MakeWav(Sine(440.0f, 0.5f, kRate, kRate / 4), 1, kRate);
  CreateSoundExInfo ex = MemoryInfo(bytes);
  Sound* sound = nullptr;
  ASSERT_EQ(system->createSound(reinterpret_cast<const char*>(bytes.data()), MODE_OPENMEMORY, &ex, &sound), OK);
  ASSERT_EQ(system->playSound(CHANNEL_FREE, sound, false, nullptr), OK);
  // The sound is a quarter of a second, 12000 frames, and twelve blocks are 12288, so all of it is
  // in the mix.
  ASSERT_EQ(system->mixBlocks(12), OK);
  std::vector<float> mix;
  // The writing output keeps its mix for takeOutput as well, which gives the file something to be
  // compared with.
  system->takeOutput(&mix);
  ASSERT_EQ(system->close(), OK);

  const std::vector<uint8_t> written = TakeFile(path);
  CreateSoundExInfo back = MemoryInfo(written);
  Sound* played = nullptr;
  // The closed system is used again as the reader. It needs an output that does not write, or the
  // next start could replace the file.
  ASSERT_EQ(system->setOutput(OUTPUTTYPE_NOSOUND_NRT), OK);
  ASSERT_EQ(system->createSound(reinterpret_cast<const char*>(written.data()), MODE_OPENMEMORY, &back, &played), OK);
  unsigned frames = 0;
  played->getLength(&frames, TIMEUNIT_PCM);
  EXPECT_EQ(frames, 12 * kBlock);
  int channels = 0;
  float rate = 0;
  played->getFormat(&channels, &rate);
  EXPECT_EQ(channels, 2);
  EXPECT_EQ(rate, static_cast<float>(kRate));
  // Byte for byte the same floats as the mix.
  const size_t data = WavDataOffset(written);
  // An offset of 0 would mean that no data chunk was found.
  ASSERT_GT(data, 0u);
  std::vector<float> fromFile((written.size() - data) / 4);
  std::memcpy(fromFile.data(), written.data() + data, fromFile.size() * 4);
  // Equality without a tolerance: the file stores the floats themselves, so nothing may be lost on
  // the way.
  EXPECT_EQ(fromFile, mix);
  system->release();
}

}  // namespace
}  // namespace audiokit
