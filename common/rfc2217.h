// The client side of Telnet with the Com Port Control Option (RFC 2217), as
// a codec without I/O: bytes from the server go in and come out as serial
// data, replies to send and what the server reported; serial data to send
// comes out with its 0xFF bytes doubled.
//
// Options: COM-PORT-OPTION is offered; TRANSMIT-BINARY (both ways) is asked
// for and SUPPRESS-GO-AHEAD accepted, which together make the session a
// plain 8-bit stream; every other option is refused (DONT / WONT).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace common::rfc2217 {

// Telnet.
inline constexpr std::uint8_t kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251,
                              kSb = 250, kSe = 240;
inline constexpr std::uint8_t kBinary = 0, kEcho = 1, kSuppressGoAhead = 3, kComPortOption = 44;

// COM-PORT-OPTION commands, client to server; the server answers with the
// same code + 100.
enum Command : std::uint8_t {
  kSignature = 0,
  kSetBaudRate = 1,
  kSetDataSize = 2,
  kSetParity = 3,
  kSetStopSize = 4,
  kSetControl = 5,
  kNotifyLineState = 6,
  kNotifyModemState = 7,
  kFlowControlSuspend = 8,
  kFlowControlResume = 9,
  kSetLineStateMask = 10,
  kSetModemStateMask = 11,
  kPurgeData = 12,
};
inline constexpr std::uint8_t kServerOffset = 100;

// SET-PARITY and SET-CONTROL values used here.
inline constexpr std::uint8_t kParityNone = 1;
inline constexpr std::uint8_t kControlNoFlowOutbound = 1, kControlCtsFlowOutbound = 3, kControlDtrOn = 8,
                              kControlRtsOn = 11, kControlNoFlowInbound = 14;
// Line-state bits: break, framing, parity and overrun errors.
inline constexpr std::uint8_t kLineBreak = 0x10, kLineFraming = 0x08, kLineParity = 0x04,
                              kLineOverrun = 0x02;
inline constexpr std::uint8_t kLineErrors = kLineBreak | kLineFraming | kLineParity | kLineOverrun;
// Modem-state bits. The mask asks for the deltas too: a change to "both
// off" has no state bit set, so without them it would never be notified.
inline constexpr std::uint8_t kModemDsr = 0x20, kModemCts = 0x10, kModemDeltaDsr = 0x02,
                              kModemDeltaCts = 0x01;
inline constexpr std::uint8_t kModemMask = kModemDsr | kModemCts | kModemDeltaDsr | kModemDeltaCts;

struct LineSettings {
  std::uint32_t baud = 4800;
  std::uint8_t dataBits = 8;
  std::uint8_t parity = kParityNone;
  std::uint8_t stopBits = 1;  // 1 or 2
  // The server sends each character only while CTS is on (hardware flow
  // control outbound); no flow control otherwise. None inbound either way.
  bool ctsFlowControl = false;
};

// What the server answered to the COM-PORT-OPTION commands (the latest
// answer to each).
struct ServerAnswers {
  std::optional<std::string> signature;
  std::optional<std::uint32_t> baud;
  std::optional<std::uint8_t> dataSize, parity, stopSize;
  std::vector<std::uint8_t> control;  // every SET-CONTROL answer, in order
  std::optional<std::uint8_t> lineStateMask, modemStateMask;
};

// One IAC SB COM-PORT-OPTION command value IAC SE, 0xFF in the value doubled.
std::string Subnegotiation(std::uint8_t command, std::string_view value);
// The commands that set the line: speed, character, flow control (CTS
// outbound when asked, none otherwise, none inbound), DTR and RTS on, and
// the notifications wanted.
std::string ConfigureCommands(const LineSettings& settings);
// Serial data for the wire: every 0xFF doubled.
std::string EncodeData(std::string_view data);

class Session {
 public:
  enum class ComPort { kPending, kAccepted, kRefused };

  explicit Session(LineSettings settings) : settings_(settings) {}

  // What the client sends as soon as the connection is made.
  std::string Start();
  // Bytes from the server: serial data is appended to `data`, replies are
  // queued for TakeOutput.
  void Receive(std::string_view bytes, std::string& data);
  // Replies and commands to send now (the line settings follow as soon as
  // the server agrees to COM-PORT-OPTION).
  std::string TakeOutput();

  ComPort comPort() const { return comPort_; }
  // The latest NOTIFY-MODEMSTATE, if the server sent any.
  std::optional<std::uint8_t> modemState() const { return modemState_; }
  // True once for every notified break, framing, parity or overrun error.
  bool TakeLineError();
  // The server asked for a pause in what the client sends (FLOWCONTROL-SUSPEND).
  bool OutputSuspended() const { return suspended_; }
  const ServerAnswers& answers() const { return answers_; }
  // True once the server has answered the four line settings.
  bool LineSettingsAnswered() const;

 private:
  enum class State { kData, kIac, kVerb, kSub, kSubIac };
  struct Option {
    bool enabled = false;
    bool asked = false;  // we sent WILL/DO and wait for the answer
  };
  void Command(std::uint8_t verb, std::uint8_t option);
  void SubnegotiationDone();
  void Send(std::uint8_t verb, std::uint8_t option);
  static bool WeWill(std::uint8_t option);
  static bool WeLetServer(std::uint8_t option);

  LineSettings settings_;
  State state_ = State::kData;
  std::uint8_t verb_ = 0;
  std::string sub_;
  bool subOverflow_ = false;
  Option us_[256];    // options on our side (DO / DONT from the server)
  Option them_[256];  // options on the server's side (WILL / WONT)
  ComPort comPort_ = ComPort::kPending;
  std::string output_;
  std::optional<std::uint8_t> modemState_;
  bool lineError_ = false;
  bool suspended_ = false;
  ServerAnswers answers_;
};

}  // namespace common::rfc2217
