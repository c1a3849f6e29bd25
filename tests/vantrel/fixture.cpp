#include "tests/vantrel/fixture.h"

#include "kenwood/frequency_text.h"
#include "kenwood/messages.h"
#include "kenwood/status_report.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace vantrel::testing {

std::string IfRecord(std::int64_t hz, const std::string& offset, char rit, char xit,
                     const std::string& channel, char mode, char function, char split) {
  return kenwood::IfReport{.frequencyHz = hz,
                           .offsetHz = kenwood::ParseOffsetText(offset).value(),
                           .rit = rit == '1',
                           .xit = xit == '1',
                           .memoryChannel = std::stoi(channel),
                           .mode = kenwood::ModeFromDigit(mode).value(),
                           .function = kenwood::FunctionFromDigit(function).value(),
                           .split = split == '1'}
      .Encode();
}

std::string VfoAnswer(char vfo, std::int64_t hz) {
  return kenwood::VfoFrequency{vfo == 'B' ? kenwood::Vfo::kB : kenwood::Vfo::kA, hz}.Encode();
}

std::string MemoryAnswer(int half, int channel, std::int64_t hz, int mode) {
  return kenwood::MemoryRecord{.half = half ? kenwood::MemoryHalf::kTransmit : kenwood::MemoryHalf::kReceive,
                               .channel = {0, channel},
                               .hz = hz,
                               .mode = static_cast<kenwood::Mode>(mode)}
      .Encode();
}

std::string MemoryFileBytes(const std::array<std::string, 110>& entries) {
  std::string bytes;
  for (const auto& e : entries) {
    std::string record = e;
    record.resize(17, ' ');
    bytes += record;
  }
  return bytes;
}

std::array<std::string, 110> ClearedMemoryTable() {
  std::array<std::string, 110> table;
  for (int i = 0; i < 110; ++i) table[static_cast<std::size_t>(i)] = ClearedMemoryEntry(i);
  return table;
}

namespace {
// The platform with the transceiver on its serial link.
common::Platform& Wired(common::testing::VirtualPlatform& vp, common::LinkPeer* peer) {
  vp.serial.SetPeer(peer);
  return vp.platform;
}
}  // namespace

OwnProgram::OwnProgram(Options options)
    : link(sim::MakeSimulatedLink(sim::Model::kTs440, sim::LinkOptions{})),
      program(Wired(platform, link.get()), std::move(options)),
      run(platform, [this] { return program.Run(); }) {}

bool OwnProgram::ScreenHas(const std::string& text) const {
  for (int row = 1; row <= 25; ++row) {
    if (platform.screen.Text(row).find(text) != std::string::npos) return true;
  }
  return false;
}

bool OwnProgram::ToMainScreen() {
  if (!run.RunUntil([&] { return ScreenHas("Press any key to continue . . ."); }, 5000)) return false;
  platform.keys.Type(" ");
  return run.RunUntil([&] { return platform.screen.Text(3, 5, 9) != std::string(9, ' ') &&
                                   platform.screen.Text(25, 1, 8) == "1SELECT "; },
                      5000);
}

VantrelScenario::VantrelScenario() {
  previousDir_ = std::filesystem::current_path();
  std::string pattern = (std::filesystem::temp_directory_path() / "vantrel-test-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) std::abort();
  dir_ = pattern;
  std::filesystem::current_path(dir_);
  link = sim::MakeSimulatedLink(sim::Model::kTs440, sim::LinkOptions{});
  vp.serial.SetPeer(link.get());
}

VantrelScenario::~VantrelScenario() {
  runner_.reset();
  app_.reset();
  std::error_code ec;
  std::filesystem::current_path(previousDir_, ec);
  std::filesystem::remove_all(dir_, ec);
}

void VantrelScenario::WriteConfig(const std::string& name, char port) {
  std::string record = name;
  record.resize(12, ' ');
  record += port;
  WriteFile("vantrel.def", record);
}

std::string VantrelScenario::ReadFile(const std::string& name) const {
  std::ifstream in(dir_ / name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void VantrelScenario::WriteFile(const std::string& name, const std::string& bytes) const {
  std::ofstream out(dir_ / name, std::ios::binary | std::ios::trunc);
  out << bytes;
}

bool VantrelScenario::Exists(const std::string& name) const {
  return std::filesystem::exists(dir_ / name);
}

void VantrelScenario::Start(Options options) {
  app_ = std::make_unique<Vantrel>(vp.platform, options);
  runner_ = std::make_unique<common::testing::ProgramRunner>(vp, [this] { return app_->Run(); });
}

void VantrelScenario::ContinueToMainScreen() {
  ASSERT_TRUE(RunUntil([&] { return ScreenHas("Press any key to continue . . ."); }))
      << "no \"Press any key\"";
  Type(" ");
  ASSERT_TRUE(RunUntil([&] { 
    return Text(25, 1, 8) == "1SELECT " && Text(2, 8, 7) == "RECEIVE" &&
           Text(3, 5, 9) != std::string(9, ' '); }))
      << "no main screen with a status read-out";
}

void VantrelScenario::StartToMainScreen(Options options) {
  WriteConfig("DEFAULT.MRY", '1');
  if (!Exists("DEFAULT.MRY")) WriteFile("DEFAULT.MRY", MemoryFileBytes(ClearedMemoryTable()));
  Start(std::move(options));
  ContinueToMainScreen();
}

bool VantrelScenario::ScreenHas(const std::string& text) const {
  for (int row = 1; row <= 25; ++row) {
    if (vp.screen.Text(row).find(text) != std::string::npos) return true;
  }
  return false;
}

void VantrelScenario::OnRadio(const std::function<std::string(sim::Ts440&)>& action) {
  link->AdvanceTo(vp.clock.NowMs());
  std::string report = action(radio());
  link->SendNow(report);
}

void VantrelScenario::SendNow(const std::string& bytes) {
  link->AdvanceTo(vp.clock.NowMs());
  link->SendNow(bytes);
}

void VantrelScenario::SetSilent(bool silent) {
  sim::Faults faults = link->faults();
  faults.silent = silent;
  link->SetFaults(faults);
}

}  // namespace vantrel::testing
