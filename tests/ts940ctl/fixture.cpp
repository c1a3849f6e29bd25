#include "tests/ts940ctl/fixture.h"

#include <stdexcept>

namespace ts940ctl::testing {

kenwood::IfReport Status(const Report& r) {
  return kenwood::IfReport{.frequencyHz = kenwood::ParseFrequencyField(r.frequency).value(),
                           .offsetHz = kenwood::ParseOffsetText(r.offset).value(),
                           .rit = r.rit != 0,
                           .xit = r.xit != 0,
                           .memoryBank = r.bank - '0',
                           .memoryChannel = r.channel - '0',
                           .transmitting = r.transmit != 0,
                           .mode = static_cast<kenwood::Mode>(r.mode),
                           .function = static_cast<kenwood::Function>(r.function),
                           .scan = r.programScan != 0,
                           .split = r.split != 0,
                           .reserved34 = kenwood::kTs940Reserved34};
}

std::string IfAnswer(const Report& r) {
  std::string text = Status(r).Encode();
  text[29] = static_cast<char>('0' + r.mode);  // also a digit that names no mode
  return text;
}

std::string PollReply(const Report& r) {
  const kenwood::Ts940PollReply reply{.lock = r.lock != 0, .hold = r.hold != 0, .memoryScan = r.memoryScan != 0,
                                      .status = Status(r)};
  return reply.Encode().substr(0, 12) + IfAnswer(r);
}

Ts940Fixture::Ts940Fixture(Line line, Options options, sim::LinkOptions linkOptions) {
  if (line == Line::kSimulator) {
    link = sim::MakeSimulatedLink(sim::Model::kTs940, linkOptions);
    vp.serial.SetPeer(link.get());
  }
  app = std::make_unique<Ts940Ctl>(vp.platform, std::move(options));
}

Ts940Fixture::~Ts940Fixture() {
  run.reset();  // stops the program thread before the link and the program go
  vp.serial.SetPeer(nullptr);
}

void Ts940Fixture::Start() {
  run = std::make_unique<common::testing::ProgramRunner>(vp, [this] { return app->Run(); });
}

void Ts940Fixture::PassTitle() {
  vp.keys.Type(" ");
  RunFor(10);
}

void Ts940Fixture::StartToMainScreen() {
  Start();
  PassTitle();
  if (link) {
    if (!RunUntil([this] { return app->statusScreen().decodes == 3; }, 3000)) {
      throw std::runtime_error("ts940ctl did not reach the polling main screen");
    }
    RunFor(50);
  } else {
    RunFor(500);
  }
  ToPollStart();
}

void Ts940Fixture::ToPollStart() {
  const std::string poll = std::string(kenwood::kTs940PollCommand) + "\r";
  const auto& sent = vp.serial.Written();
  // Only while the main loop polls (an operation that runs sends no polls).
  if (sent.empty() || sent.back().bytes != poll ||
      vp.clock.NowMs() - sent.back().atMs > kReplyTimeoutMs) {
    return;
  }
  const std::size_t before = sent.size();
  RunUntil(
      [&] {
        const auto& written = vp.serial.Written();
        return written.size() > before && written.back().bytes == poll;
      },
      kReplyTimeoutMs + 10, 1);
}

void Ts940Fixture::Type(const std::string& keys, std::int64_t ms) {
  vp.keys.Type(keys);
  RunFor(ms);
}

void Ts940Fixture::Key(const std::string& keyText, std::int64_t ms) {
  vp.keys.Key(keyText);
  RunFor(ms);
}

::testing::AssertionResult Ts940Fixture::Shows(int row, int col, const std::string& text, int fg,
                                               int bg) const {
  const std::string got = Text(row, col, static_cast<int>(text.size()));
  if (got != text) {
    return ::testing::AssertionFailure() << "at (" << row << "," << col << ") expected \""
                                         << text << "\", got \""
                                         << vp.screen.Utf8Text(row, col,
                                                               static_cast<int>(text.size()))
                                         << "\"";
  }
  if (fg < 0) return ::testing::AssertionSuccess();
  for (int i = 0; i < static_cast<int>(text.size()); ++i) {
    const common::Cell& c = vp.screen.At(row, col + i);
    if (c.fg != (fg & 15) || c.blink != (fg >= 16) || c.bg != bg) {
      return ::testing::AssertionFailure()
             << "\"" << text << "\" at (" << row << "," << col << "): column " << col + i
             << " has colour " << (c.fg + (c.blink ? 16 : 0)) << " on " << int{c.bg}
             << ", expected " << fg << " on " << bg;
    }
  }
  return ::testing::AssertionSuccess();
}

int Ts940Fixture::CountWritten(const std::string& command) const {
  const std::string all = Written();
  const std::string needle = command + "\r";
  int n = 0;
  for (std::size_t at = all.find(needle); at != std::string::npos; at = all.find(needle, at + 1)) {
    if (at == 0 || all[at - 1] == '\r') ++n;  // whole lines only
  }
  return n;
}

sim::Ts940& Ts940Fixture::radio() {
  if (!link) throw std::logic_error("no simulated transceiver on a hand-driven line");
  return *link->ts940();
}

}  // namespace ts940ctl::testing
