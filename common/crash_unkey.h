// The transmitter unkeyed on a crash. While the set is keyed (by a network
// client or by the operator), the handler of a fatal signal (SIGSEGV,
// SIGABRT, SIGQUIT, ...) writes the unkey command to the serial device
// before the default action ends the process. The handler uses
// async-signal-safe calls only, so everything it reads is set up here
// beforehand: the program says when the set is keyed and what unkeys it, the
// serial ports name the descriptor they write to.
#pragma once

#include <string_view>

namespace common {

// The set is keyed from now on, and `unkeyCommand` is what unkeys it as it
// goes on the wire ("RX;", or "RX;\r" with its line end; at most 15 bytes).
// Called before the command that keys the set is written.
void NoteKeyed(std::string_view unkeyCommand);
// Called once the command that unkeys the set is written.
void NoteUnkeyed();
bool KeyedForCrash();
// The descriptor the unkey is written to: a serial device or a network
// stream; -1 for none. ForgetCrashUnkeyDevice clears it when it is still fd.
void SetCrashUnkeyDevice(int fd);
void ForgetCrashUnkeyDevice(int fd);
// From a signal handler: writes the unkey command when the set is keyed and
// a device is known, waiting up to half a second for room and for the bytes
// to leave a serial device. Async-signal-safe.
void CrashUnkey();

}  // namespace common
