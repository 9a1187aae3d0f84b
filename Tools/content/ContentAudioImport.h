#pragma once
// The content builder's clip importer: a WAV or Ogg Vorbis file of the
// content folder becomes an AudioClip whose audio lies in a resource file
// beside the serialized file that holds the clip.
#include <string>

class AudioClip;

// Checks that the sound decodes, appends its bytes (16-byte aligned) to
// resourceBytes, the contents of the resource file resourceName (relative to
// the Data folder), and fills the clip's stored fields. False with the reason.
bool ImportAudioClip(const std::string& contentDir, const std::string& source, std::string& resourceBytes, const std::string& resourceName,
                     AudioClip& clip, std::string& error);
// Writes a resource file's bytes; false when it cannot be written whole.
bool WriteResourceFile(const std::string& path, const std::string& bytes);
