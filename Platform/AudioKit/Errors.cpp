/*
 * Turns a result code into a fixed English sentence by direct lookup in a constant array, with one
 * fallback sentence for codes outside it. Nothing is built, allocated or locked on the way, so a
 * call costs two comparisons and one load and can be made from several threads at once. The array
 * and the range test in the lookup function form a pair: the array has 96 places, the test lets
 * through 0 to 95, and a change to one has to be matched in the other.
 */
#include "Platform/AudioKit/AudioKit.h"

namespace audiokit {
namespace {

// Codes 0-95. Those this kit never answers keep a place so that the table
// stays indexed by code.
constexpr const char* kTexts[96] = {
    "No errors.",                                                   // 0
    "Tried to call a function on a data type that does not allow this type of functionality.",  // 1
    "Error trying to allocate a channel.",                          // 2
    "The specified channel has been reused to play another sound.", // 3
    "A channel group or DSP unit would be connected into a loop.",  // 4
    "The kit ran out of channels of the requested kind.",           // 5
    "An error occurred initializing the sound hardware.",           // 6
    "The sound hardware cannot play what was asked.",               // 7
    "The sound hardware rejected a command.",                       // 8
    "The sound hardware is in use by another program.",             // 9
    "There are no free channels left to play the sound.",           // 10
    "The sound hardware reported an unexpected condition.",         // 11
    "A DSP unit was asked to do something it cannot.",              // 12
    "The DSP unit is already connected to the given unit.",         // 13
    "The DSP unit could not be connected.",                         // 14
    "The DSP unit was used in a way its format does not allow.",    // 15
    "The DSP unit was not found where it was looked for.",          // 16
    "The DSP unit is still running and cannot be changed now.",     // 17
    "The DSP graph holds too many connections.",                    // 18
    "Error loading file.",                                          // 19
    "Couldn't perform seek operation.",                             // 20
    "Media was ejected while reading.",                             // 21
    "End of file unexpectedly reached while trying to read essential data (truncated data?).",  // 22
    "File not found.",                                              // 23
    "The file could not be read while it is being written.",        // 24
    "Unsupported file or audio format.",                            // 25
    "There is a version mismatch between the audio kit header and library.",  // 26
    "A HTTP error occurred.",                                       // 27
    "The requested network resource needs authorisation.",          // 28
    "The network resource refused access.",                         // 29
    "The network resource was not found.",                          // 30
    "The network server failed to answer.",                         // 31
    "The network resource is temporarily unavailable.",             // 32
    "A file callback gave a null file handle.",                     // 33
    "The kit is already initialized.",                              // 34
    "The kit is not initialized yet.",                              // 35
    "An invalid object handle was used.",                           // 36
    "An invalid parameter was passed to this function.",            // 37
    "An invalid position was given.",                               // 38
    "The speaker mode is not valid here.",                          // 39
    "The object was used from the wrong thread.",                   // 40
    "A callback was called with a bad argument.",                   // 41
    "The operation has been cancelled.",                            // 42
    "Not enough memory or resources.",                              // 43
    "The memory allocator callbacks refused the request.",          // 44
    "The sound is too short for the operation.",                    // 45
    "The sound is too long for the operation.",                     // 46
    "The sound's format cannot be used here.",                      // 47
    "The sound's data is not loaded.",                              // 48
    "The DSP buffer size is not valid.",                            // 49
    "The DSP buffer count is not valid.",                           // 50
    "The software format is not valid.",                            // 51
    "The sample rate is not valid.",                                // 52
    "The channel count is not valid.",                              // 53
    "The sound or connection is not ready yet.",                    // 54
    "The output could not be opened.",                              // 55
    "The output was lost.",                                         // 56
    "The output rejected a format.",                                // 57
    "The output failed while running.",                             // 58
    "The output rejected the requested buffer size.",               // 59
    "Error initializing output device.",                            // 60
    "The output device is not available any more.",                 // 61
    "The output driver is not valid.",                              // 62
    "The output has no drivers.",                                   // 63
    "The output cannot mix in the requested speaker mode.",         // 64
    "The plug-in could not be loaded.",                             // 65
    "The plug-in is missing a required callback.",                  // 66
    "The plug-in was not found.",                                   // 67
    "The plug-in reported an error.",                               // 68
    "The plug-in's version is not supported.",                      // 69
    "The reverb unit could not be created.",                        // 70
    "The reverb instance is not valid.",                            // 71
    "The sub-sound is not valid.",                                  // 72
    "The sub-sound is already in use.",                             // 73
    "The sub-sound cannot be used this way.",                       // 74
    "The tag was not found.",                                       // 75
    "The sound does not carry tags.",                               // 76
    "The 3D settings are not valid.",                               // 77
    "The listener index is not valid.",                             // 78
    "The geometry is not valid.",                                   // 79
    "An unsupported or unimplemented command was requested.",       // 80
    "The record driver is not valid.",                              // 81
    "The recording is not running.",                                // 82
    "The recording could not be started.",                          // 83
    "The stream ran dry while playing.",                            // 84
    "The stream is not ready to be played.",                        // 85
    "The stream cannot seek.",                                      // 86
    "The sync point is not valid.",                                 // 87
    "The sound data is corrupt.",                                   // 88
    "The decoder cannot read this data.",                           // 89
    "The event is not valid.",                                      // 90
    "The event is still loading.",                                  // 91
    "The event is already playing.",                                // 92
    "The music data is not valid.",                                 // 93
    "The music cue was not found.",                                 // 94
    "The requested item was not found.",                            // 95
};

}  // namespace

// The returned text is a string literal: it lives as long as the program, the caller must not free
// or change it, and the pointer is never null while each of the 96 places holds a text. The
// parentheses around the name stop a function-like macro called ErrorString, should one be in
// force here, from expanding in this definition; ordinary calls are unaffected by them.
const char* (ErrorString)(Result result) {
  // Both ends are tested before the array is touched, because an index of -1 or 96 would read
  // outside it. With the bound at 95, code 95 still gets its own sentence and 96 gets the
  // fallback. If the table grows to 97 places and this bound stays, the new last text is never
  // returned; if the table shrinks and the bound stays, the read runs past its end.
  if (result < 0 || result > 95) return "Unknown error.";
  // The code is the index with no offset, so 25 yields "Unsupported file or audio format." The
  // numbers beside the texts are comments and the compiler does not check them. Dropping the line
  // marked 24, for example, would make 25 answer with the version mismatch text, shift all later
  // codes in the same way, and leave place 95 null, since the array's size is stated and missing
  // entries are zeroed. Replace a text in place rather than removing its line.
  return kTexts[result];
}

}  // namespace audiokit
