/*
 * Maps the kit's error codes to message text. sound_fatal_error closes the kit, writes a fixed
 * prefix and the message to console channel 2, and ends the program with status 255.
 */
#include "vpc/soundkit/errors.h"

#include <string>

#include "vpc/machine/machine.h"
#include "vpc/soundkit/soundkit.h"

namespace vpc::soundkit {

const char* error_message(int code) {
  switch (code) {
    case kSoundOk: return "OK";
    case kSoundNotInitialized: return "Sound kit not initialized";
    case kSoundFileNotFound: return "File not found";
    case kSoundFileRead: return "Error reading file";
    case kSoundNotXm: return "Not an XM module";
    case kSoundCorruptModule: return "Truncated or corrupt module";
    case kSoundOutOfMemory: return "Out of memory";
    case kSoundNoDevice: return "No sound device";
    case kSoundBadHandle: return "Invalid module or play handle";
    case kSoundBadArgument: return "Invalid argument";
    default: return "Undefined error";
  }
}

}  // namespace vpc::soundkit

namespace vpc {

void sound_fatal_error(int code) {
  // The kit is shut down first, so its timer, output and modules are released before termination.
  sound_close();
  std::string text = "MIDAS Error: ";
  text += soundkit::error_message(code);
  text += '\n';
  Machine::current().console(2, text);
  // Throwing unwinds the caller, so code after a sound_fatal_error call, as in sound_play_module,
  // never runs.
  throw Terminate{255};
}

}  // namespace vpc
