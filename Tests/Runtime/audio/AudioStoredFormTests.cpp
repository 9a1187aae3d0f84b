// The stored forms of the audio classes: the manager's and the clip's field
// order, and the source's conversion of old versions (a rolloff curve built
// from version-1 volumes, version-2 curves keyed by distance).
#include "Tests/Runtime/audio/AudioTestSupport.h"

#include "Runtime/serialize/typetree/TypeTree.h"
#include "Tests/Runtime/shaders/StoredFormTestSupport.h"

namespace
{
// Walks the root's direct children in stored order. Fields nested inside a curve or a string are
// not listed.
std::vector<std::string> TopLevelFieldNames(const TypeTree& tree)
{
    std::vector<std::string> names;
    for (TypeTreeIterator child = tree.Root().Children(); child; child = child.Next())
        names.emplace_back(tree.GetString(child.GetNode().nameOffset));
    return names;
}

// Changes names alone: types, order and bytes stay as they were, so data written by the current
// class can be read as if an older one had stored it. Nodes at any depth are matched, and a name
// that is not found changes nothing.
void RenameField(TypeTree& tree, const char* from, const char* to)
{
    for (size_t i = 0; i < tree.GetNodeCount(); ++i)
        if (std::strcmp(tree.GetString(tree.GetNode(i).nameOffset), from) == 0)
        {
            uint32_t offset = 0;
            tree.InternString(to, offset);
            tree.GetNode(i).nameOffset = offset;
        }
}

// Gives an object with default values that is neither awakened nor noted in the fixture's list, so
// the caller has to destroy it.
template<class T>
T* Make()
{
    T* object = static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemBaseObject, kCreateOnMainThread));
    object->Reset();
    return object;
}
}

TEST_F(AudioTest, TheManagerAndClipStoreTheirFieldsInOrder)
{
    AudioManager* manager = Make<AudioManager>();
    const std::vector<std::string> managerFields = {"m_Volume", "Rolloff Scale", "Doppler Factor", "Default Speaker Mode", "m_SampleRate",
                                                    "m_DSPBufferSize", "m_VirtualVoiceCount", "m_RealVoiceCount", "m_SpatializerPlugin",
                                                    "m_DisableAudio", "m_VirtualizeEffects"};
    // Comparing whole lists catches a field that is missing, added, renamed or moved. Some stored
    // names contain spaces, and they have to match to the letter.
    EXPECT_EQ(managerFields, TopLevelFieldNames(ObjectTypeTree(*manager, sizeof(AudioManager))));
    DestroyObject(manager);
    AudioClip* clip = Make<AudioClip>();
    const std::vector<std::string> clipFields = {"m_Name", "m_LoadType", "m_Channels", "m_Frequency", "m_BitsPerSample", "m_Length",
                                                 "m_IsTrackerFormat", "m_SubsoundIndex", "m_PreloadAudioData", "m_LoadInBackground",
                                                 "m_Legacy3D", "m_Resource", "m_CompressionFormat"};
    EXPECT_EQ(clipFields, TopLevelFieldNames(ObjectTypeTree(*clip, sizeof(AudioClip))));
    DestroyObject(clip);
}

// The object is written as it is today, then the tree describing its bytes is renamed and marked
// as version 1. The conversion finds fields by the tree's names and so meets the old layout.
TEST_F(AudioTest, VersionOneDataBuildsTheRolloffCurveFromItsVolumes)
{
    AudioSource* written = Make<AudioSource>();
    // The old fields travel in the places of current ones of the same type.
    written->SetDopplerLevel(1.0f);   // m_RolloffFactor
    written->SetMinDistance(0.0f);    // m_MinVolume
    written->SetPan2D(1.0f);          // m_MaxVolume
    TypeTree tree = ObjectTypeTree(*written, sizeof(AudioSource));
    RenameField(tree, "DopplerLevel", "m_RolloffFactor");
    RenameField(tree, "MinDistance", "m_MinVolume");
    RenameField(tree, "Pan2D", "m_MaxVolume");
    // The root node carries the class's version, which selects the conversion steps.
    tree.GetNode(0).version = 1;
    const Bytes bytes = WriteObjectBytes(*written);

    AudioSource* read = Make<AudioSource>();
    ConvertObjectBytes(bytes, tree, *read);
    EXPECT_TRUE(read->NeedsUpgrade());
    EXPECT_EQ(AudioSource::kRolloffCustom, read->GetRolloffMode());
    const AnimationCurve& curve = read->GetCustomCurve(0);
    // Key times start at 0 and 0.1 and then double: key 13 is at 0.1 * 4096 = 409.6. The next
    // doubling, 819.2, would pass 500, so the last key sits at 500 itself.
    ASSERT_EQ(15, curve.GetKeyCount());
    EXPECT_EQ(0.0f, curve.GetKey(0).time);
    EXPECT_FLOAT_EQ(0.1f, curve.GetKey(1).time);
    EXPECT_FLOAT_EQ(409.6f, curve.GetKey(13).time);
    EXPECT_EQ(500.0f, curve.GetKey(14).time);
    for (int i = 0; i < curve.GetKeyCount(); ++i)
    {
        const Keyframe& key = curve.GetKey(i);
        // With a factor of 1 and volumes from 0 to 1 the curve is 1 / distance, held at 1 up to
        // distance 1. The key at 1.6, for example, has the value 0.625.
        EXPECT_NEAR(key.time <= 1.0f ? 1.0f : 1.0f / key.time, key.value, 1e-5f) << "at " << key.time;
    }
    DestroyObject(written);
    DestroyObject(read);
}

TEST_F(AudioTest, VersionTwoCurvesKeyedByDistanceAreNormalised)
{
    AudioSource* written = Make<AudioSource>();
    // Old key times are divided by this maximum: the key at distance 25 moves to 25 / 50 = 0.5.
    written->SetMaxDistance(50.0f);
    AnimationCurve& pan = written->GetCustomCurve(1);
    pan.RemoveKeys(0, pan.GetKeyCount());
    pan.AddKey(Keyframe(0.0f, 1.0f));
    pan.AddKey(Keyframe(25.0f, 0.5f));
    TypeTree tree = ObjectTypeTree(*written, sizeof(AudioSource));
    // Version 2 is the form whose curve times are distances. The bytes are the same in both halves
    // of this test, and the version alone decides how they are read.
    tree.GetNode(0).version = 2;
    const Bytes bytes = WriteObjectBytes(*written);
    AudioSource* read = Make<AudioSource>();
    ConvertObjectBytes(bytes, tree, *read);
    ASSERT_EQ(2, read->GetCustomCurve(1).GetKeyCount());
    EXPECT_FLOAT_EQ(0.5f, read->GetCustomCurve(1).GetKey(1).time);
    EXPECT_EQ(1.0f, read->GetCustomCurve(3).GetKey(0).value) << "the reverb mix curve is left as read";

    // The current version reads the curve as stored.
    tree.GetNode(0).version = 4;
    AudioSource* current = Make<AudioSource>();
    ConvertObjectBytes(bytes, tree, *current);
    EXPECT_FALSE(current->NeedsUpgrade());
    // Dividing again would squeeze a curve that is already normalised, so current data keeps its
    // 25.
    EXPECT_EQ(25.0f, current->GetCustomCurve(1).GetKey(1).time);
    DestroyObject(written);
    DestroyObject(read);
    DestroyObject(current);
}

// Data older than the current version whose pan curve has one key plays its
// clip as a 2D sound unless the clip was made for the old 3D rule: the pan
// and reverb mix keys drop to 0 then, and stay as read otherwise.
TEST_F(AudioTest, OldDataOfAClipNotMadeForThe3DRulePlaysIn2D)
{
    // Both kinds of clip run through the same steps, so the clip's flag is the one difference that
    // can change the result.
    for (const bool legacy3D : {false, true})
    {
        SCOPED_TRACE(legacy3D ? "a legacy 3D clip" : "a clip not made for 3D");
        AudioClip* clip = static_cast<AudioClip*>(Object::Produce(TypeOf<AudioClip>(), 0, kMemBaseObject, kCreateOnMainThread));
        SampleClip::StoredFields fields;
        fields.channels = 1;
        fields.frequency = 44100;
        fields.bitsPerSample = 16;
        fields.legacy3D = legacy3D;
        clip->SetStoredFields(fields);
        AudioSource* written = Make<AudioSource>();
        written->SetAudioClip(clip);
        AnimationCurve& pan = written->GetCustomCurve(1);
        pan.RemoveKeys(0, pan.GetKeyCount());
        pan.AddKey(Keyframe(0.0f, 1.0f));
        TypeTree tree = ObjectTypeTree(*written, sizeof(AudioSource));
        // The last version before the current one, so even the newest of the old data is covered
        // by the rule.
        tree.GetNode(0).version = 3;
        const Bytes bytes = WriteObjectBytes(*written);

        AudioSource* read = Make<AudioSource>();
        ConvertObjectBytes(bytes, tree, *read);
        ASSERT_TRUE(read->NeedsUpgrade());
        ASSERT_EQ(clip, read->GetAudioClip());
        // The outcome depends on the clip, so the reference to it must already be resolved when
        // this runs. That is why the clip stays alive until the end of the round.
        read->CheckConsistency();
        ASSERT_EQ(1, read->GetCustomCurve(1).GetKeyCount());
        EXPECT_EQ(legacy3D ? 1.0f : 0.0f, read->GetCustomCurve(1).GetKey(0).value);
        EXPECT_EQ(legacy3D ? 1.0f : 0.0f, read->GetCustomCurve(3).GetKey(0).value);

        // Current data is never upgraded.
        tree.GetNode(0).version = 4;
        AudioSource* current = Make<AudioSource>();
        ConvertObjectBytes(bytes, tree, *current);
        // The same call on version 4 data must leave the key at 1 for either clip; otherwise a 3D
        // source saved today would turn 2D on loading.
        current->CheckConsistency();
        EXPECT_EQ(1.0f, current->GetCustomCurve(1).GetKey(0).value);
        DestroyObject(written);
        DestroyObject(read);
        DestroyObject(current);
        // The clip goes last, after the three sources that refer to it.
        DestroyObject(clip);
    }
}
