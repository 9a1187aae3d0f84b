/*
 * Runs the WAV and Ogg Vorbis decoders, the file callbacks and the memory callbacks against sound
 * files built in memory. The decoder tests pass good and deliberately damaged bytes straight to
 * DecodeWav and DecodeVorbis and check the result code and the samples. The AudioKitFiles tests
 * put such bytes in a FakeFiles map, which createSound reaches through FakeOpen, FakeRead,
 * FakeSeek and FakeClose. Those callbacks find the map through g_Files, so it must be set for as
 * long as a System may call them. Streams and compressed samples are judged by mixing them with
 * mixBlocks and comparing the output with that of the same file decoded whole.
 */
#include "Platform/AudioKit/AudioKit.h"
#include "Platform/AudioKit/Decoders.h"
#include "Tests/Platform/AudioKit/TestSounds.h"

#include <gtest/gtest.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace audiokit {
namespace {

using detail::DecodedSound;
using test::MakeWav;
using test::MemoryInfo;
using test::Put32;

// Overwrites four bytes in place, lowest byte first, which is the order Ogg and Vorbis fields use:
// 0x100 becomes 00 01 00 00. The caller must make sure four bytes are there.
void Put32At(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
using test::Sine;

// An Ogg Vorbis file made with libvorbisenc.
std::vector<uint8_t> MakeOgg(const std::vector<float>& mono, int rate) {
  vorbis_info info;
  vorbis_info_init(&info);
  EXPECT_EQ(vorbis_encode_init_vbr(&info, 1, rate, 0.4f), 0);
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block block;
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, 7);
  std::vector<uint8_t> out;
  // An ogg_page only points into the stream's own buffers, so its header and body are copied out
  // before the next libogg call can reuse them.
  auto append = [&out](const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
  };
  // Vorbis needs its three header packets, in this order, ahead of any audio. Flushing them here
  // forces them onto pages of their own, so audio starts on a fresh page. libogg gives the first
  // packet page 0 to itself; EditOggPage callers rely on that and on the comment header opening
  // page 1.
  ogg_packet header, headerComment, headerCode;
  vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &headerComment);
  ogg_stream_packetin(&stream, &headerCode);
  ogg_page page;
  while (ogg_stream_flush(&stream, &page) != 0) append(page);
  // The loop has no end condition because one more pass is needed after the last sample. With 2500
  // samples the passes take 1024, 1024, 452 and then 0.
  for (size_t at = 0;; at += 1024) {
    const size_t n = at < mono.size() ? std::min<size_t>(1024, mono.size() - at) : 0;
    if (n == 0) {
      // Writing zero samples tells libvorbis that the input has ended. It then releases the blocks
      // it still holds and marks the last packet as the end of the stream.
      vorbis_analysis_wrote(&dsp, 0);
    } else {
      float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
      std::copy(mono.begin() + at, mono.begin() + at + n, buffer[0]);
      vorbis_analysis_wrote(&dsp, static_cast<int>(n));
    }
    // One write may complete no block or several, so each stage is drained until it has nothing
    // more: blocks, then packets, then full pages.
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page) != 0) append(page);
      }
    }
    // Leaves only after the drain above, or the final blocks would be missing. The flush that
    // follows writes out the last page, which is seldom full.
    if (n == 0) break;
  }
  while (ogg_stream_flush(&stream, &page) != 0) append(page);
  // Torn down in reverse order of setup: the block refers to the dsp state and the dsp state to
  // the info, so the info goes last.
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return out;
}

TEST(AudioKitDecoders, WavLayoutsDecodeToTheirValues) {
  const std::vector<float> samples{0.0f, 0.5f, -0.5f, 0.25f};
  // The tolerance follows the precision of each layout. At 8 bits 0.5 is stored as 192, only 64
  // steps above the midpoint 128, so 1/64 is allowed; float samples are copied bit for bit and
  // must match exactly.
  const struct {
    int tag, bits;
    float tolerance;
  } cases[] = {{1, 8, 1.0f / 64}, {1, 16, 1e-4f}, {1, 24, 1e-6f}, {1, 32, 1e-6f}, {3, 32, 0.0f}};
  for (const auto& c : cases) {
    const std::vector<uint8_t> wav = MakeWav(samples, 2, 22050, c.tag, c.bits);
    DecodedSound out;
    ASSERT_EQ(detail::DecodeWav(wav.data(), wav.size(), out), OK) << c.bits;
    EXPECT_EQ(out.channels, 2);
    EXPECT_EQ(out.rate, 22050);
    // samples holds interleaved values, not frames: the four values here are two stereo frames.
    ASSERT_EQ(out.samples.Size(), samples.size());
    for (size_t i = 0; i < samples.size(); ++i) EXPECT_NEAR(out.samples[i], samples[i], c.tolerance) << c.bits;
  }
}

// Each case damages one good file, and the expected code tells the two kinds of failure apart:
// ERR_FORMAT for bytes that are not a WAV or use an encoding not handled, ERR_FILE_BAD for a WAV
// whose contents contradict themselves.
TEST(AudioKitDecoders, HostileWavFilesFailWithFormatOrFileCodes) {
  const std::vector<uint8_t> good = MakeWav(Sine(440.0f, 0.5f, 8000, 400), 1, 8000);
  // Overwrites four little-endian bytes in a copy. In MakeWav's layout the format size is at 16,
  // the tag at 20, channels at 22, rate at 24, block align at 32 and the data size at 40. Two-byte
  // fields are changed along with their neighbour: 0x00100010 at 32 sets the block align to 16 and
  // keeps 16 bits per sample.
  auto with = [&good](size_t at, uint32_t value) {
    std::vector<uint8_t> b = good;
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(value >> (8 * i));
    return b;
  };
  // The file has 44 header bytes and 800 data bytes. Cut to 744, it still declares 800 bytes of
  // data but holds only 700.
  std::vector<uint8_t> truncated(good.begin(), good.begin() + static_cast<long>(good.size() - 100));
  // 30 bytes end inside the format chunk, which runs from 20 to 36.
  std::vector<uint8_t> headerOnly(good.begin(), good.begin() + 30);
  std::vector<uint8_t> extensibleShort = with(16, 18);  // an extensible tag with too short a format chunk
  extensibleShort[20] = 0xFE;
  extensibleShort[21] = 0xFF;
  // Renames the "fmt " chunk to "jmt ", so the data chunk is reached with no format known.
  std::vector<uint8_t> noFormat = good;
  noFormat[12] = 'j';
  const std::map<std::string, std::pair<std::vector<uint8_t>, Result>> cases = {
      {"data size beyond the file", {with(40, 0x7FFFFFF0u), ERR_FILE_BAD}},
      {"truncated data", {truncated, ERR_FILE_BAD}},
      {"huge format chunk", {with(16, 0xFFFFFFF0u), ERR_FILE_BAD}},
      {"header cut", {headerOnly, ERR_FILE_BAD}},
      {"zero channels", {with(22, 0), ERR_FILE_BAD}},
      {"rate zero", {with(24, 0), ERR_FILE_BAD}},
      {"block align lies", {with(32, 0x00100010u), ERR_FILE_BAD}},
      {"data before format", {noFormat, ERR_FILE_BAD}},
      {"extensible too short", {extensibleShort, ERR_FILE_BAD}},
      {"compressed tag", {with(20, 0x00100002u), ERR_FORMAT}},
      {"not RIFF", {std::vector<uint8_t>{'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, ERR_FORMAT}},
      {"empty", {std::vector<uint8_t>{}, ERR_FORMAT}},
  };
  for (const auto& [name, c] : cases) {
    DecodedSound out;
    EXPECT_EQ(detail::DecodeWav(c.first.data(), c.first.size(), out), c.second) << name;
  }
}

TEST(AudioKitDecoders, OggVorbisDecodesAndBrokenOnesFail) {
  const std::vector<float> tone = Sine(1000.0f, 0.5f, 44100, 44100 / 2);
  const std::vector<uint8_t> ogg = MakeOgg(tone, 44100);
  DecodedSound out;
  ASSERT_EQ(detail::DecodeVorbis(ogg.data(), ogg.size(), out), OK);
  EXPECT_EQ(out.channels, 1);
  EXPECT_EQ(out.rate, 44100);
  // The count must match exactly although Vorbis codes in blocks: the last page states the true
  // length, and the surplus of the final block is trimmed to it.
  ASSERT_EQ(out.samples.Size(), tone.size());
  // Vorbis is lossy, so loudness is compared instead of single samples. A sine of amplitude 0.5
  // has a root mean square of 0.5 / sqrt(2), about 0.354, and the half second holds 500 full
  // cycles, so no partial cycle skews it.
  double sum = 0;
  for (size_t i = 0; i < out.samples.Size(); ++i) sum += double{out.samples[i]} * out.samples[i];
  EXPECT_NEAR(std::sqrt(sum / out.samples.Size()), 0.5 / std::sqrt(2.0), 0.02);

  // The first page takes 58 bytes: 27 fixed, one segment length and the 30-byte identification
  // header. Cutting at 60 leaves that page whole and the second barely begun.
  std::vector<uint8_t> headersCut(ogg.begin(), ogg.begin() + 60);
  std::vector<uint8_t> garbled = ogg;
  // Damages the first headers without resealing their pages, so the checksums no longer match.
  // Which of the two codes comes back depends on how far the decoder gets, and either is accepted.
  for (size_t i = 30; i < 200 && i < garbled.size(); ++i) garbled[i] ^= 0x5A;
  const std::vector<uint8_t> notOgg{'O', 'g', 'g', 'X', 1, 2, 3};
  for (const auto* bytes : {&headersCut, &garbled}) {
    DecodedSound bad;
    const Result r = detail::DecodeVorbis(bytes->data(), bytes->size(), bad);
    EXPECT_TRUE(r == ERR_FILE_BAD || r == ERR_FORMAT) << r;
  }
  DecodedSound bad;
  EXPECT_EQ(detail::DecodeVorbis(notOgg.data(), notOgg.size(), bad), ERR_FORMAT);
}

// Changes page `index` of an Ogg file in place and seals it with a fresh
// checksum, so that the decoder sees a well-formed page that lies.
void EditOggPage(std::vector<uint8_t>& bytes, int index,
                 const std::function<void(uint8_t* header, uint8_t* body)>& edit) {
  // A page is 27 fixed bytes, then one length byte per segment, then the body. Byte 26 gives the
  // number of segments, and their lengths add up to the body size, so a page with one segment of
  // 30 puts the next page at 58.
  size_t at = 0;
  for (int page = 0; at + 27 <= bytes.size(); ++page) {
    const size_t segments = bytes[at + 26];
    size_t body = 0;
    for (size_t i = 0; i < segments; ++i) body += bytes[at + 27 + i];
    // A negative index picks the last page, known by its end reaching the end of the file.
    if (page == index || (index < 0 && at + 27 + segments + body >= bytes.size())) {
      edit(&bytes[at], &bytes[at + 27 + segments]);
      // The ogg_page only borrows these pointers, so the checksum is written straight into bytes.
      // It has to come after the edit, or the decoder would drop the page for a bad checksum and
      // never see the changed field.
      ogg_page sealed{&bytes[at], static_cast<long>(27 + segments), &bytes[at + 27 + segments],
                      static_cast<long>(body)};
      ogg_page_checksum_set(&sealed);
      return;
    }
    at += 27 + segments + body;
  }
  ADD_FAILURE() << "no page " << index;
}

TEST(AudioKitDecoders, HostileOggFilesFailWithFormatOrFileCodes) {
  const std::vector<uint8_t> good = MakeOgg(Sine(440.0f, 0.5f, 22050, 22050), 22050);
  std::vector<uint8_t> truncated(good.begin(), good.begin() + static_cast<long>(good.size() * 2 / 3));
  std::vector<uint8_t> hugeComment = good;  // the vendor text claims 4 GiB
  // The body of page 1 starts with the comment header: one type byte and the six letters "vorbis",
  // then the vendor text's length at offset 7.
  EditOggPage(hugeComment, 1, [](uint8_t*, uint8_t* body) { Put32At(body + 7, 0xFFFFFFF0u); });
  std::vector<uint8_t> lyingLength = good;  // the last page claims 2^40 samples
  // Bytes 6 to 13 of a page header hold the sample position as 64 bits, low half first. Zero low
  // and 0x100 high make 0x100 * 2^32 = 2^40.
  EditOggPage(lyingLength, -1, [](uint8_t* header, uint8_t*) {
    Put32At(header + 6, 0);
    Put32At(header + 10, 0x100);
  });
  std::vector<uint8_t> hugeChannels = good;
  // In the identification header the channel count follows the 7-byte packet start and the 4-byte
  // version, at offset 11.
  EditOggPage(hugeChannels, 0, [](uint8_t*, uint8_t* body) { body[11] = 200; });
  const std::map<std::string, std::vector<uint8_t>> broken = {
      {"truncated", truncated}, {"huge comment", hugeComment}, {"huge channel count", hugeChannels}};
  for (const auto& [name, bytes] : broken) {
    DecodedSound out;
    EXPECT_EQ(detail::DecodeVorbis(bytes.data(), bytes.size(), out), ERR_FILE_BAD) << name;
    // A failed decode must leave no partial samples behind, even for the truncated file, whose
    // first two thirds are intact.
    EXPECT_EQ(out.samples.Size(), 0u) << name;
  }
  // The length a page states is not believed: what decodes is what is there.
  DecodedSound lying;
  ASSERT_EQ(detail::DecodeVorbis(lyingLength.data(), lyingLength.size(), lying), OK);
  // With the true end position lost, the padding of the last block may no longer be trimmed, so
  // some extra samples are accepted, but fewer than 4096.
  EXPECT_GE(lying.samples.Size(), 22050u);
  EXPECT_LT(lying.samples.Size(), 22050u + 4096u);
}

// ------------------------------------------------------------ files through the callbacks

struct FakeFiles {
  std::map<std::string, std::vector<uint8_t>> files;
  int opens = 0, closes = 0, reads = 0, seeks = 0;
  std::map<void*, size_t> positions;
};
// The callbacks are plain functions and FakeOpen hands out no user data, so they reach the current
// test's files through this pointer.
FakeFiles* g_Files = nullptr;

// One open file. It points at the vector inside the FakeFiles map, so that entry must stay in
// place until the handle is closed; adding other entries to a std::map does not move it.
struct Handle {
  const std::vector<uint8_t>* bytes;
  size_t position;
};

Result FakeOpen(const char* name, int, unsigned* size, void** handle, void** userData) {
  // Counted before the lookup, so opening a missing name raises opens although no close will
  // follow.
  ++g_Files->opens;
  auto it = g_Files->files.find(name);
  if (it == g_Files->files.end()) return ERR_FILE_NOTFOUND;
  // "huge" claims far more than it holds, as a broken file system might.
  *size = it->first == "huge" ? 0xF0000000u : static_cast<unsigned>(it->second.size());
  *handle = new Handle{&it->second, 0};
  *userData = nullptr;
  return OK;
}
Result FakeClose(void* handle, void*) {
  ++g_Files->closes;
  delete static_cast<Handle*>(handle);
  return OK;
}
Result FakeRead(void* handle, void* buffer, unsigned size, unsigned* read, void*) {
  ++g_Files->reads;
  auto* h = static_cast<Handle*>(handle);
  // position never passes the file size, since FakeSeek refuses such a target and reads stop at
  // the end; the subtraction therefore cannot wrap.
  const size_t n = std::min<size_t>(size, h->bytes->size() - h->position);
  std::memcpy(buffer, h->bytes->data() + h->position, n);
  h->position += n;
  *read = static_cast<unsigned>(n);
  // A short read still delivers its bytes: *read gives their number while ERR_FILE_EOF reports the
  // end.
  return n < size ? ERR_FILE_EOF : OK;
}
Result FakeSeek(void* handle, unsigned position, void*) {
  ++g_Files->seeks;
  auto* h = static_cast<Handle*>(handle);
  // Seeking exactly to the end is allowed; the next read then returns 0 bytes and ERR_FILE_EOF.
  if (position > h->bytes->size()) return ERR_FILE_COULDNOTSEEK;
  h->position = position;
  return OK;
}

class AudioKitFiles : public testing::Test {
 protected:
  void SetUp() override {
    g_Files = &m_Files;
    ASSERT_EQ(System_Create(&m_System), OK);
    // The output type is chosen before init. This one plays to no device, so the tests decide how
    // much is mixed by calling mixBlocks.
    m_System->setOutput(OUTPUTTYPE_NOSOUND_NRT);
    ASSERT_EQ(m_System->init(64, 0, nullptr), OK);
  }
  void TearDown() override {
    // Released before g_Files is cleared, because a stream still open is closed through FakeClose,
    // which uses that pointer.
    m_System->release();
    g_Files = nullptr;
  }
  // Kept out of SetUp so that a test can also see how a System behaves before any callbacks are
  // set.
  void Install() {
    ASSERT_EQ(m_System->setFileSystem(FakeOpen, FakeClose, FakeRead, FakeSeek, nullptr, nullptr, -1), OK);
  }
  FakeFiles m_Files;
  System* m_System = nullptr;
};

TEST_F(AudioKitFiles, SoundsAreReadOnlyThroughTheInstalledCallbacks) {
  Sound* sound = nullptr;
  m_Files.files["bank"] = std::vector<uint8_t>(100, 0xEE);
  const std::vector<uint8_t> wav = MakeWav(Sine(440.0f, 0.5f, 8000, 800), 1, 8000);
  m_Files.files["bank"].insert(m_Files.files["bank"].end(), wav.begin(), wav.end());
  EXPECT_EQ(m_System->createSound("bank", MODE_CREATESAMPLE, nullptr, &sound), ERR_FILE_NOTFOUND);  // none installed
  Install();
  CreateSoundExInfo ex{};
  ex.cbsize = sizeof ex;
  // The sound lies behind 100 bytes of filler, so the file only decodes if both the offset and the
  // length are honoured.
  ex.fileoffset = 100;
  ex.length = static_cast<unsigned>(wav.size());
  ASSERT_EQ(m_System->createSound("bank", MODE_CREATESAMPLE, &ex, &sound), OK);
  EXPECT_EQ(m_Files.opens, 1);
  EXPECT_EQ(m_Files.closes, 1);
  EXPECT_EQ(m_Files.seeks, 1);
  EXPECT_GE(m_Files.reads, 1);
  unsigned frames = 0;
  sound->getLength(&frames, TIMEUNIT_PCM);
  EXPECT_EQ(frames, 800u);
  unsigned ms = 0;
  sound->getLength(&ms, TIMEUNIT_MS);
  // 800 frames at 8000 Hz last 100 ms.
  EXPECT_EQ(ms, 100u);
  EXPECT_EQ(m_System->createSound("missing", MODE_CREATESAMPLE, nullptr, &sound), ERR_FILE_NOTFOUND);

  // A size beyond what a sound may have is refused before anything is read.
  m_Files.files["huge"] = wav;
  const int reads = m_Files.reads;
  EXPECT_EQ(m_System->createSound("huge", MODE_CREATESAMPLE, nullptr, &sound), ERR_FILE_BAD);
  EXPECT_EQ(m_Files.reads, reads);
  EXPECT_EQ(m_Files.closes, 2);  // every opened file is closed again
}

TEST_F(AudioKitFiles, ABankHintOnAPlainWavAnswersFormatAndTheRetryWithoutItSucceeds) {
  Install();
  m_Files.files["clip.wav"] = MakeWav(Sine(440.0f, 0.5f, 8000, 80), 1, 8000);
  CreateSoundExInfo ex{};
  ex.cbsize = sizeof ex;
  ex.suggestedsoundtype = SOUND_TYPE_BANK;
  Sound* sound = nullptr;
  EXPECT_EQ(m_System->createSound("clip.wav", MODE_CREATESAMPLE, &ex, &sound), ERR_FORMAT);
  ex.suggestedsoundtype = SOUND_TYPE_UNKNOWN;
  EXPECT_EQ(m_System->createSound("clip.wav", MODE_CREATESAMPLE, &ex, &sound), OK);
  // Only the structure size differs from the call that just succeeded, so it alone brings the
  // refusal.
  ex.cbsize = 100;
  EXPECT_EQ(m_System->createSound("clip.wav", MODE_CREATESAMPLE, &ex, &sound), ERR_INVALID_PARAM);
}

int g_Ends = 0;
Result CountEnd(Channel*, int type, void*, void*) {
  if (type == CHANNEL_CALLBACK_END) ++g_Ends;
  return OK;
}

// Polls for at most 2000 * 5 ms, about 10 seconds. If loading never finishes it returns
// OPENSTATE_LOADING, so the caller's check fails instead of the test hanging.
OpenState WaitWhileLoading(Sound* sound) {
  OpenState state = OPENSTATE_LOADING;
  for (int i = 0; i < 2000 && state == OPENSTATE_LOADING; ++i) {
    sound->getOpenState(&state);
    if (state == OPENSTATE_LOADING) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return state;
}

TEST_F(AudioKitFiles, NonBlockingSoundsEndReadyOrFailed) {
  Install();
  m_Files.files["good.wav"] = MakeWav(Sine(440.0f, 0.5f, 8000, 8000), 1, 8000);
  std::vector<uint8_t> corrupt = m_Files.files["good.wav"];
  // Raises the declared data size from 16000 to 0x00FFFFFF, far beyond the file. With
  // MODE_NONBLOCKING createSound still returns OK, and the fault shows up only in the open state.
  corrupt[40] = 0xFF;
  corrupt[41] = 0xFF;
  corrupt[42] = 0xFF;
  m_Files.files["corrupt.wav"] = corrupt;
  Sound* good = nullptr;
  Sound* bad = nullptr;
  ASSERT_EQ(m_System->createSound("good.wav", MODE_CREATESAMPLE | MODE_NONBLOCKING, nullptr, &good), OK);
  ASSERT_EQ(m_System->createSound("corrupt.wav", MODE_CREATESAMPLE | MODE_NONBLOCKING, nullptr, &bad), OK);
  EXPECT_EQ(WaitWhileLoading(good), OPENSTATE_READY);
  EXPECT_EQ(WaitWhileLoading(bad), OPENSTATE_ERROR);
  Channel* ch = nullptr;
  EXPECT_EQ(m_System->playSound(CHANNEL_FREE, good, true, &ch), OK);
  EXPECT_NE(m_System->playSound(CHANNEL_FREE, bad, true, &ch), OK);
}

// What one play of a sound mixes: at a changed rate, looped or not, from a
// given position.
std::vector<float> PlayThrough(System* system, Sound* sound, float rateFactor, Mode loop, unsigned from,
                               unsigned blocks) {
  Channel* ch = nullptr;
  // Started paused so that rate, loop mode and position are all in place before the first sample
  // is mixed.
  EXPECT_EQ(system->playSound(CHANNEL_FREE, sound, true, &ch), OK);
  if (ch == nullptr) return {};
  float base = 0;
  ch->getFrequency(&base);
  ch->setFrequency(base * rateFactor);
  ch->setMode(loop);
  if (from != 0) EXPECT_EQ(ch->setPosition(from, TIMEUNIT_PCM), OK);
  ch->setPaused(false);
  system->mixBlocks(blocks);
  std::vector<float> out;
  system->takeOutput(&out);
  // Ends this play before returning, so that nothing of it is mixed into the next call's output.
  ch->stop();
  system->update();
  return out;
}

TEST_F(AudioKitFiles, StreamsDecodeWhilePlayingAndSoundAsTheWholeSoundDoes) {
  Install();
  m_Files.files["tone.wav"] = MakeWav(Sine(440.0f, 0.5f, 48000, 30000), 1, 48000);
  m_Files.files["tone.ogg"] = MakeOgg(Sine(700.0f, 0.5f, 44100, 120000), 44100);
  ASSERT_EQ(m_System->setStreamBufferSize(4096, TIMEUNIT_RAWBYTES), OK);  // several reads per file
  // A block moves a 48000 Hz sound on by 1024 frames, so 60 blocks cover 61440 at normal rate. The
  // 30000-frame WAV thus ends early when not looped; at 1.6 from 20000 it covers 98304 frames and
  // wraps three times. The Ogg case from 100000 also crosses its loop point.
  const struct {
    const char* name;
    float rateFactor;
    Mode loop;
    unsigned from;
  } cases[] = {
      {"tone.wav", 1.0f, MODE_LOOP_OFF, 0},    {"tone.wav", 0.73f, MODE_LOOP_NORMAL, 0},
      {"tone.wav", 1.6f, MODE_LOOP_NORMAL, 20000}, {"tone.ogg", 1.0f, MODE_LOOP_OFF, 0},
      {"tone.ogg", 1.3f, MODE_LOOP_NORMAL, 0}, {"tone.ogg", 0.9f, MODE_LOOP_NORMAL, 100000},
  };
  for (const auto& c : cases) {
    Sound* whole = nullptr;
    Sound* stream = nullptr;
    ASSERT_EQ(m_System->createSound(c.name, MODE_CREATESAMPLE, nullptr, &whole), OK) << c.name;
    // Taken after the whole sound is loaded, so the differences below count the stream's file use
    // alone.
    const int opensBefore = m_Files.opens, closesBefore = m_Files.closes, readsBefore = m_Files.reads;
    ASSERT_EQ(m_System->createSound(c.name, MODE_CREATESTREAM, nullptr, &stream), OK) << c.name;
    EXPECT_EQ(m_Files.opens, opensBefore + 1);
    EXPECT_EQ(m_Files.closes, closesBefore);  // open while the stream lives
    unsigned wholeFrames = 0, streamFrames = 0;
    whole->getLength(&wholeFrames, TIMEUNIT_PCM);
    stream->getLength(&streamFrames, TIMEUNIT_PCM);
    EXPECT_EQ(streamFrames, wholeFrames) << c.name;
    const int readsOpening = m_Files.reads - readsBefore;

    const std::vector<float> expected = PlayThrough(m_System, whole, c.rateFactor, c.loop, c.from, 60);
    const std::vector<float> heard = PlayThrough(m_System, stream, c.rateFactor, c.loop, c.from, 60);
    ASSERT_EQ(heard.size(), expected.size());
    for (size_t i = 0; i < heard.size(); ++i) {
      ASSERT_NEAR(heard[i], expected[i], 1e-6f) << c.name << " " << c.rateFactor << " at " << i;
    }
    EXPECT_GT(m_Files.reads - readsBefore, readsOpening) << c.name;  // read on as it played
    whole->release();
    stream->release();
    EXPECT_EQ(m_Files.closes, closesBefore + 1) << c.name;
  }
}

TEST_F(AudioKitFiles, CompressedSamplesDecodeForEachChannelOnItsOwn) {
  Install();
  m_Files.files["chime.ogg"] = MakeOgg(Sine(660.0f, 0.4f, 44100, 60000), 44100);
  Sound* whole = nullptr;
  Sound* compressed = nullptr;
  ASSERT_EQ(m_System->createSound("chime.ogg", MODE_CREATESAMPLE, nullptr, &whole), OK);
  ASSERT_EQ(m_System->createSound("chime.ogg", MODE_CREATECOMPRESSEDSAMPLE | MODE_LOOP_NORMAL, nullptr, &compressed),
            OK);
  EXPECT_EQ(m_Files.closes, m_Files.opens);  // the bytes are held, not the file
  unsigned wholeFrames = 0, compressedFrames = 0;
  whole->getLength(&wholeFrames, TIMEUNIT_PCM);
  compressed->getLength(&compressedFrames, TIMEUNIT_PCM);
  EXPECT_EQ(compressedFrames, wholeFrames);

  // Two voices of the one sound, at different places and rates, sound as
  // two voices of the whole decode do.
  auto playTwo = [this](Sound* sound) {
    Channel* a = nullptr;
    Channel* b = nullptr;
    EXPECT_EQ(m_System->playSound(CHANNEL_FREE, sound, true, &a), OK);
    EXPECT_EQ(m_System->playSound(CHANNEL_FREE, sound, true, &b), OK);
    if (a == nullptr || b == nullptr) return std::vector<float>{};
    // Only the compressed sound was created with looping, so the mode is set on the channels to
    // make both runs alike.
    for (Channel* ch : {a, b}) ch->setMode(MODE_LOOP_NORMAL);
    // The second voice starts 15000 frames before the end and runs faster, so the voices wrap at
    // different times. Any decoding state shared between them would show as a difference.
    b->setPosition(45000, TIMEUNIT_PCM);
    b->setFrequency(44100.0f * 1.25f);
    a->setPaused(false);
    b->setPaused(false);
    m_System->mixBlocks(80);
    std::vector<float> out;
    m_System->takeOutput(&out);
    a->stop();
    b->stop();
    return out;
  };
  const std::vector<float> expected = playTwo(whole);
  const std::vector<float> heard = playTwo(compressed);
  ASSERT_EQ(heard.size(), expected.size());
  for (size_t i = 0; i < heard.size(); ++i) ASSERT_NEAR(heard[i], expected[i], 1e-6f) << i;

  // A WAV file has nothing to keep compressed: it is decoded whole.
  m_Files.files["tone.wav"] = MakeWav(Sine(440.0f, 0.5f, 8000, 800), 1, 8000);
  Sound* wav = nullptr;
  ASSERT_EQ(m_System->createSound("tone.wav", MODE_CREATECOMPRESSEDSAMPLE, nullptr, &wav), OK);
  unsigned frames = 0;
  wav->getLength(&frames, TIMEUNIT_PCM);
  EXPECT_EQ(frames, 800u);
}

TEST_F(AudioKitFiles, ASecondPlayOfAStreamEndsTheFirst) {
  Install();
  m_Files.files["music.wav"] = MakeWav(Sine(440.0f, 0.5f, 48000, 48000), 1, 48000);
  Sound* stream = nullptr;
  ASSERT_EQ(m_System->createSound("music.wav", MODE_CREATESTREAM | MODE_LOOP_NORMAL, nullptr, &stream), OK);
  Channel* first = nullptr;
  Channel* second = nullptr;
  ASSERT_EQ(m_System->playSound(CHANNEL_FREE, stream, false, &first), OK);
  ASSERT_EQ(first->setCallback(CountEnd), OK);
  m_System->mixBlocks(3);
  // Reset just before the second play, so the count covers only what that call causes.
  g_Ends = 0;
  ASSERT_EQ(m_System->playSound(CHANNEL_FREE, stream, false, &second), OK);
  EXPECT_EQ(g_Ends, 1);  // told before the new play returned
  bool playing = false;
  EXPECT_EQ(second->isPlaying(&playing), OK);
  // Starts at a value other than 0, so the check fails if getPosition writes nothing.
  unsigned position = 1;
  second->getPosition(&position, TIMEUNIT_PCM);
  EXPECT_EQ(position, 0u);
  m_System->mixBlocks(2);
  second->getPosition(&position, TIMEUNIT_PCM);
  // Two blocks of 1024 frames, counted from the start: the second play does not carry on from
  // where the first had got to.
  EXPECT_EQ(position, 2048u);
}

TEST_F(AudioKitFiles, BrokenStreamsAreRefusedAtCreation) {
  Install();
  const std::vector<uint8_t> wav = MakeWav(Sine(440.0f, 0.5f, 8000, 800), 1, 8000);
  std::vector<uint8_t> lying = wav;
  // The declared size goes from 1600 to 0xFFF0, which is 65520.
  lying[40] = 0xF0;  // data beyond the file
  lying[41] = 0xFF;
  m_Files.files["lying.wav"] = lying;
  m_Files.files["cut.ogg"] = MakeOgg(Sine(440.0f, 0.5f, 22050, 8000), 22050);
  m_Files.files["cut.ogg"].resize(60);
  m_Files.files["text.txt"] = std::vector<uint8_t>(64, 'x');
  const std::pair<const char*, Result> cases[] = {
      {"lying.wav", ERR_FILE_BAD}, {"cut.ogg", ERR_FILE_BAD}, {"text.txt", ERR_FORMAT}, {"none.wav", ERR_FILE_NOTFOUND}};
  for (const auto& [name, result] : cases) {
    // A marker that is never dereferenced: it shows that a failed createSound sets the pointer to
    // null instead of leaving it untouched.
    Sound* sound = reinterpret_cast<Sound*>(1);
    EXPECT_EQ(m_System->createSound(name, MODE_CREATESTREAM, nullptr, &sound), result) << name;
    EXPECT_EQ(sound, nullptr) << name;
  }
  // Three of the four names exist and were opened; "none.wav" never gave a handle to close.
  EXPECT_EQ(m_Files.closes, 3);  // a refused stream closes the file it opened
}

// A sound's own file callbacks get the object the caller named it by.
struct StreamSource {
  std::vector<uint8_t> bytes;
  int opens = 0;
};

Result SourceOpen(const char* name, int, unsigned* size, void** handle, void** userData) {
  // The name is really the address of a StreamSource. The cast holds only if createSound passes
  // the pointer on unchanged, also when loading in the background; a copy made of it as text would
  // point elsewhere.
  auto* source = reinterpret_cast<StreamSource*>(const_cast<char*>(name));
  ++source->opens;
  *size = static_cast<unsigned>(source->bytes.size());
  *handle = new Handle{&source->bytes, 0};
  *userData = source;
  return OK;
}
Result SourceClose(void* handle, void*) {
  // Frees only the handle; the bytes belong to the StreamSource.
  delete static_cast<Handle*>(handle);
  return OK;
}
Result SourceRead(void* handle, void* buffer, unsigned size, unsigned* read, void*) {
  auto* h = static_cast<Handle*>(handle);
  const size_t n = std::min<size_t>(size, h->bytes->size() - h->position);
  std::memcpy(buffer, h->bytes->data() + h->position, n);
  h->position += n;
  *read = static_cast<unsigned>(n);
  return n < size ? ERR_FILE_EOF : OK;
}

TEST_F(AudioKitFiles, UserFileCallbacksGetTheNamingObjectBlockingOrNot) {
  StreamSource source;
  source.bytes = MakeOgg(Sine(440.0f, 0.5f, 22050, 4000), 22050);
  // Runs once blocking and once not, hence the two opens expected at the end. No seek callback is
  // supplied in either run.
  for (Mode extra : {Mode{0}, MODE_NONBLOCKING}) {
    CreateSoundExInfo ex{};
    ex.cbsize = sizeof ex;
    ex.useropen = SourceOpen;
    ex.userclose = SourceClose;
    ex.userread = SourceRead;
    ex.userdata = &source;
    Sound* sound = nullptr;
    ASSERT_EQ(m_System->createSound(reinterpret_cast<const char*>(&source), MODE_CREATESTREAM | extra, &ex, &sound),
              OK);
    EXPECT_EQ(WaitWhileLoading(sound), OPENSTATE_READY);
    void* userData = nullptr;
    sound->getUserData(&userData);
    EXPECT_EQ(userData, &source);
    unsigned frames = 0;
    sound->getLength(&frames, TIMEUNIT_PCM);
    EXPECT_EQ(frames, 4000u);
  }
  EXPECT_EQ(source.opens, 2);
  EXPECT_EQ(m_Files.opens, 0);  // the system's callbacks are not asked
}

// ------------------------------------------------------------ memory

std::map<unsigned, int> g_Allocations;
void* CountingAlloc(unsigned size, unsigned type) {
  // Counts by the low 16 bits, so flags set higher up do not split a type: 0x10002 is counted
  // under 2.
  ++g_Allocations[type & 0xFFFF];
  return std::malloc(size);
}
void* CountingRealloc(void* p, unsigned size, unsigned) { return std::realloc(p, size); }
void CountingFree(void* p, unsigned) { std::free(p); }

TEST(AudioKitMemory, SampleAndDspBuffersGoThroughTheMemoryCallbacks) {
  g_Allocations.clear();
  // Installed before the System exists and removed only after its release, so that each block is
  // freed by the same family of functions that allocated it.
  ASSERT_EQ(Memory_Initialize(nullptr, 0, CountingAlloc, CountingRealloc, CountingFree, 0xFFFFFFFFu), OK);
  System* system = nullptr;
  ASSERT_EQ(System_Create(&system), OK);
  system->setOutput(OUTPUTTYPE_NOSOUND_NRT);
  ASSERT_EQ(system->init(8, 0, nullptr), OK);
  std::vector<uint8_t> wav = MakeWav(std::vector<float>(100, 0.1f), 1, 8000);
  CreateSoundExInfo ex = MemoryInfo(wav);
  Sound* sound = nullptr;
  ASSERT_EQ(system->createSound(reinterpret_cast<const char*>(wav.data()), MODE_OPENMEMORY, &ex, &sound), OK);
  // The stream is needed for the two stream memory types checked below; the sound opened from
  // memory covers sample data.
  FakeFiles files;
  files.files["music.wav"] = wav;
  g_Files = &files;
  system->setFileSystem(FakeOpen, FakeClose, FakeRead, FakeSeek, nullptr, nullptr, -1);
  ASSERT_EQ(system->createSound("music.wav", MODE_CREATESTREAM, nullptr, &sound), OK);
  system->release();
  g_Files = nullptr;
  ASSERT_EQ(Memory_Initialize(nullptr, 0, nullptr, nullptr, nullptr, 0), OK);
  for (unsigned type : {MEMORY_STREAM_FILE, MEMORY_STREAM_DECODE, MEMORY_SAMPLEDATA, MEMORY_DSP_BUFFER}) {
    EXPECT_GT(g_Allocations[type], 0) << type;
  }
  // Asking for a fixed memory pool is refused; the address 16 is only a non-null value.
  EXPECT_EQ(Memory_Initialize(reinterpret_cast<void*>(16), 64, nullptr, nullptr, nullptr, 0), ERR_UNSUPPORTED);
}

}  // namespace
}  // namespace audiokit
