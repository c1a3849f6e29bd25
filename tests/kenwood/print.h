// Test failures show messages as their wire text.
#pragma once

#include <ostream>

#include "kenwood/messages.h"
#include "kenwood/status_report.h"

namespace kenwood {

inline void PrintTo(const IfReport& r, std::ostream* os) { *os << '"' << r.Encode() << '"'; }
inline void PrintTo(const Ts940PollReply& r, std::ostream* os) { *os << '"' << r.Encode() << '"'; }
inline void PrintTo(const VfoFrequency& m, std::ostream* os) { *os << '"' << m.Encode() << '"'; }
inline void PrintTo(const MemoryRead& m, std::ostream* os) { *os << '"' << m.Encode() << '"'; }
inline void PrintTo(const MemorySelect& m, std::ostream* os) { *os << '"' << m.Encode() << '"'; }
inline void PrintTo(const MemoryRecord& m, std::ostream* os) { *os << '"' << m.Encode() << '"'; }

}  // namespace kenwood
