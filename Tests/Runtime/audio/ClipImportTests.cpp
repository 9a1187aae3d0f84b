// The content builder's clip importer: a WAV file of the content folder
// becomes a clip whose audio lies, 16-byte aligned, in its resource file;
// files that are no sound, or that lie outside the folder, are refused.
#include "Tests/Runtime/audio/AudioTestSupport.h"

#include "Tools/content/ContentAudioImport.h"

TEST_F(AudioTest, TheImporterAppendsSoundsToTheResourceAndFillsTheClip)
{
    const std::string folder = m_Folder.string();
    WriteFile("a.wav", MakeWav(22050, 1, 11025, 440.0, 0.5));
    WriteFile("b.wav", MakeWav(48000, 2, 4800, 440.0, 0.5));
    AudioClip* first = static_cast<AudioClip*>(Object::Produce(TypeOf<AudioClip>(), 0, kMemBaseObject, kCreateOnMainThread));
    AudioClip* second = static_cast<AudioClip*>(Object::Produce(TypeOf<AudioClip>(), 0, kMemBaseObject, kCreateOnMainThread));
    m_Objects.push_back(first->GetInstanceID());
    m_Objects.push_back(second->GetInstanceID());
    // The one byte makes the alignment visible: with an empty string the first sound would start
    // at 0, padded or not.
    std::string resource = "x";  // whatever the file held before
    std::string error;
    ASSERT_TRUE(ImportAudioClip(folder, "a.wav", resource, "level0.resource", *first, error)) << error;
    ASSERT_TRUE(ImportAudioClip(folder, "b.wav", resource, "level0.resource", *second, error)) << error;
    EXPECT_EQ(1, first->GetChannels());
    EXPECT_EQ(22050, first->GetFrequency());
    EXPECT_EQ(16, first->GetBitsPerSample());
    // 11025 frames at 22050 per second are half a second.
    EXPECT_FLOAT_EQ(0.5f, first->GetStoredLength());
    EXPECT_EQ("level0.resource", first->GetResource().m_Source);
    // One byte was there already, so 15 bytes of padding bring the sound to 16.
    EXPECT_EQ(16u, first->GetResource().m_Offset);
    EXPECT_EQ(2, second->GetChannels());
    EXPECT_EQ(0u, second->GetResource().m_Offset % 16);
    // Padding goes before a sound and none is left behind it: the last sound ends exactly where
    // the resource ends.
    EXPECT_EQ(resource.size(), second->GetResource().m_Offset + second->GetResource().m_Size);
    // The stored bytes begin with the file's own header, so the offset points at a WAV file and
    // not at bare samples.
    EXPECT_EQ(0, resource.compare(size_t(second->GetResource().m_Offset), 4, "RIFF"));
}

TEST_F(AudioTest, TheImporterRefusesWhatIsNoSoundOrLiesOutsideTheFolder)
{
    // The text opens with the RIFF signature, so the first four bytes alone must not make a file a
    // sound.
    WriteFile("noise.wav", "RIFF this is not a wave file at all");
    std::filesystem::create_directories(m_Folder / "content");
    // A valid sound beside the content folder used below, so that its place is the one reason left
    // to refuse it.
    WriteFile("outside.wav", MakeWav(22050, 1, 100, 440.0, 0.5));
    AudioClip* clip = static_cast<AudioClip*>(Object::Produce(TypeOf<AudioClip>(), 0, kMemBaseObject, kCreateOnMainThread));
    m_Objects.push_back(clip->GetInstanceID());
    std::string resource, error;
    EXPECT_FALSE(ImportAudioClip(m_Folder.string(), "noise.wav", resource, "r", *clip, error));
    EXPECT_NE(std::string::npos, error.find("is not a WAV or Ogg Vorbis sound the engine can play")) << error;
    EXPECT_FALSE(ImportAudioClip((m_Folder / "content").string(), "../outside.wav", resource, "r", *clip, error));
    EXPECT_NE(std::string::npos, error.find("must be a relative path inside the content folder")) << error;
    // The name link.wav has no ".." in it and passes as a relative path. The link has to be
    // followed to see that its target lies outside, hence the different message.
    std::filesystem::create_symlink(m_Folder / "outside.wav", m_Folder / "content" / "link.wav");
    EXPECT_FALSE(ImportAudioClip((m_Folder / "content").string(), "link.wav", resource, "r", *clip, error));
    EXPECT_NE(std::string::npos, error.find("leads outside the content folder")) << error;
    EXPECT_FALSE(ImportAudioClip(m_Folder.string(), "missing.wav", resource, "r", *clip, error));
    // The four refusals were given the same string, so this shows that none of them left bytes
    // behind.
    EXPECT_TRUE(resource.empty());
}

TEST_F(AudioTest, AnOggVorbisSoundImportsAndPlays)
{
    std::ifstream in(NORVA_AUDIO_OGG_FIXTURE, std::ios::binary);
    const std::string ogg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A fixture that cannot be read gives an empty string, which stops the test here instead of as
    // an import error further down.
    ASSERT_EQ(0, ogg.compare(0, 4, "OggS"));
    WriteFile("voice.ogg", ogg);
    AudioClip* clip = static_cast<AudioClip*>(Object::Produce(TypeOf<AudioClip>(), 0, kMemBaseObject, kCreateOnMainThread));
    m_Objects.push_back(clip->GetInstanceID());
    std::string resource, error;
    ASSERT_TRUE(ImportAudioClip(m_Folder.string(), "voice.ogg", resource, "sharedassets0.resource", *clip, error)) << error;
    EXPECT_EQ(1, clip->GetCompressionFormat());
    EXPECT_EQ(1, clip->GetChannels());
    EXPECT_EQ(8000, clip->GetFrequency());
    EXPECT_GT(clip->GetStoredLength(), 0.0f);

    // Played from its resource file as the player would.
    AudioManager& manager = StartManager();
    SampleClip::StoredFields fields;
    fields.channels = clip->GetChannels();
    fields.frequency = clip->GetFrequency();
    fields.length = clip->GetStoredLength();
    fields.compressionFormat = clip->GetCompressionFormat();
    fields.resource = clip->GetResource();
    // The import stored the bare name it was given. The clip can load once the source names the
    // file really written, so this field is replaced while the others are carried over.
    fields.resource.m_Source = WriteFile("sharedassets0.resource", resource);
    clip->SetStoredFields(fields);
    ASSERT_TRUE(clip->LoadAudioData());
    ASSERT_EQ(3, clip->GetLoadState());
    SoundChannel channel = clip->CreateChannel(true);
    ASSERT_TRUE(channel.HasInstance());
    // The group is set before the pause is lifted, so that the voice is already routed when it is
    // first mixed.
    channel->setChannelGroup(manager.GetChannelGroup_FX_UseVolume());
    channel->m_Paused = false;
    channel->UpdatePauseState();
    EXPECT_GT(Peak(Mix(manager, 4)), 0.01f);
}
