/*
 * Defines the names as one block of adjacent literals that the compiler joins, so a name's offset
 * is the total length of those before it, terminators included. "AABB" fills 5 bytes, which puts
 * "AnimationClip" at 5, and its 14 bytes put "AnimationCurve" at 19. Inserting, removing or
 * respelling a name therefore shifts every later offset. CommonStringTable walks the same block
 * from terminator to terminator and hands out addresses inside it.
 */
#include "Runtime/core/utility/CommonStrings.h"

// The offsets after each name are part of the stored format: never reorder.
const char TypeTreeCommonStrings[kTypeTreeCommonStringsSize] =
    "AABB\0" // 0
    "AnimationClip\0" // 5
    "AnimationCurve\0" // 19
    "AnimationState\0" // 34
    "Array\0" // 49
    "Base\0" // 55
    "BitField\0" // 60
    "bitset\0" // 69
    "bool\0" // 76
    "char\0" // 81
    "ColorRGBA\0" // 86
    "Component\0" // 96
    "data\0" // 106
    "deque\0" // 111
    "double\0" // 117
    "dynamic_array\0" // 124
    "FastPropertyName\0" // 138
    "first\0" // 155
    "float\0" // 161
    "Font\0" // 167
    "GameObject\0" // 172
    "Generic Managed\0" // 183
    "GradientNEW\0" // 199
    "GUID\0" // 211
    "GUIStyle\0" // 216
    "int\0" // 225
    "list\0" // 229
    "long long\0" // 234
    "map\0" // 244
    "Matrix4x4f\0" // 248
    "MdFour\0" // 259
    "ManagedBehaviour\0" // 266
    "ManagedScript\0" // 283
    "m_ByteSize\0" // 297
    "m_Curve\0" // 308
    "m_EditorClassIdentifier\0" // 316
    "m_EditorHideFlags\0" // 340
    "m_Enabled\0" // 358
    "m_ExtensionPtr\0" // 368
    "m_GameObject\0" // 383
    "m_Index\0" // 396
    "m_IsArray\0" // 404
    "m_IsStatic\0" // 414
    "m_MetaFlag\0" // 425
    "m_Name\0" // 436
    "m_ObjectHideFlags\0" // 443
    "m_PrefabInternal\0" // 461
    "m_PrefabParentObject\0" // 478
    "m_Script\0" // 499
    "m_StaticEditorFlags\0" // 508
    "m_Type\0" // 528
    "m_Version\0" // 535
    "Object\0" // 545
    "pair\0" // 552
    "PPtr<Component>\0" // 557
    "PPtr<GameObject>\0" // 573
    "PPtr<Material>\0" // 590
    "PPtr<ManagedBehaviour>\0" // 605
    "PPtr<ManagedScript>\0" // 628
    "PPtr<Object>\0" // 648
    "PPtr<Prefab>\0" // 661
    "PPtr<Sprite>\0" // 674
    "PPtr<TextAsset>\0" // 687
    "PPtr<Texture>\0" // 703
    "PPtr<Texture2D>\0" // 717
    "PPtr<Transform>\0" // 733
    "Prefab\0" // 749
    "Quaternionf\0" // 756
    "Rectf\0" // 768
    "RectInt\0" // 774
    "RectOffset\0" // 782
    "second\0" // 793
    "set\0" // 800
    "short\0" // 804
    "size\0" // 810
    "SInt16\0" // 815
    "SInt32\0" // 822
    "SInt64\0" // 829
    "SInt8\0" // 836
    "staticvector\0" // 842
    "string\0" // 855
    "TextAsset\0" // 862
    "TextMesh\0" // 872
    "Texture\0" // 881
    "Texture2D\0" // 889
    "Transform\0" // 899
    "TypelessData\0" // 909
    "UInt16\0" // 922
    "UInt32\0" // 929
    "UInt64\0" // 936
    "UInt8\0" // 943
    "unsigned int\0" // 949
    "unsigned long long\0" // 962
    "unsigned short\0" // 981
    "vector\0" // 996
    "Vector2f\0" // 1003
    "Vector3f\0" // 1012
    "Vector4f\0" // 1021
    "m_ScriptingClassIdentifier\0" // 1030
    "Gradient\0" // 1057
    ;

// The array is declared with an explicit bound, so sizeof yields kTypeTreeCommonStringsSize and
// this pins that constant. Text too long for the bound is rejected at the definition, while
// shorter text would be padded with zeros. The sum works out as follows: "Gradient" starts at 1057
// and takes 9 bytes, ending at 1066, where the literal's implicit terminator forms the empty
// string at kTypeTreeCommonEmptyStringOffset.
static_assert(sizeof(TypeTreeCommonStrings) == 1067, "the common strings are 1066 bytes of names plus the final empty string");
