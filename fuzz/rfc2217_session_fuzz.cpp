// The RFC 2217 client on arbitrary server bytes arriving in arbitrary
// pieces. Where the pieces are cut must not matter: the serial data, the
// replies, the option state and the server's answers come out the same as
// when everything arrives at once. Serial data is never more than what came,
// and data the client's own encoding carries decodes back unchanged.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/rfc2217.h"
#include "fuzz/fuzz_support.h"

namespace {

using common::rfc2217::Session;

struct Seen {
  std::string data;
  std::string output;
  bool lineError = false;
};

void Take(Session& s, Seen& seen) {
  seen.output += s.TakeOutput();
  seen.lineError = s.TakeLineError() || seen.lineError;
}

bool SameAnswers(const common::rfc2217::ServerAnswers& a, const common::rfc2217::ServerAnswers& b) {
  return a.signature == b.signature && a.baud == b.baud && a.dataSize == b.dataSize &&
         a.parity == b.parity && a.stopSize == b.stopSize && a.control == b.control &&
         a.lineStateMask == b.lineStateMask && a.modemStateMask == b.modemStateMask;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  common::rfc2217::LineSettings settings;
  settings.stopBits = in.Byte() % 2 ? 2 : 1;
  settings.ctsFlowControl = in.Byte() % 2;
  // The server's stream, as pieces of 0-31 bytes.
  std::vector<std::string> pieces;
  std::string stream;
  while (in.Left() > 1) {
    pieces.push_back(in.Bytes(in.Byte() % 32));
    stream += pieces.back();
  }

  Session whole(settings), cut(settings);
  Seen atOnce, inPieces;
  atOnce.output = whole.Start();
  inPieces.output = cut.Start();
  whole.Receive(stream, atOnce.data);
  Take(whole, atOnce);
  for (const std::string& piece : pieces) {
    cut.Receive(piece, inPieces.data);
    Take(cut, inPieces);
  }
  FUZZ_CHECK(atOnce.data.size() <= stream.size(), "more serial data than bytes received");
  FUZZ_CHECK(inPieces.data == atOnce.data, "serial data depends on where the stream was cut");
  FUZZ_CHECK(inPieces.output == atOnce.output, "replies depend on where the stream was cut");
  FUZZ_CHECK(inPieces.lineError == atOnce.lineError, "line errors depend on the cuts");
  FUZZ_CHECK(cut.comPort() == whole.comPort(), "COM-PORT-OPTION state depends on the cuts");
  FUZZ_CHECK(cut.modemState() == whole.modemState(), "modem state depends on the cuts");
  FUZZ_CHECK(cut.OutputSuspended() == whole.OutputSuspended(), "flow control depends on the cuts");
  FUZZ_CHECK(SameAnswers(cut.answers(), whole.answers()), "answers depend on the cuts");

  // Serial data as the client encodes it for the wire comes back unchanged
  // from a fresh session.
  Session fresh(settings);
  std::string back;
  fresh.Receive(common::rfc2217::EncodeData(stream), back);
  FUZZ_CHECK(back == stream, "encoded data did not decode back (%zu bytes in, %zu out)", stream.size(),
             back.size());
  return 0;
}
