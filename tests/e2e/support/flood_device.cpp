#include "tests/e2e/support/flood_device.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <stdexcept>

namespace e2e {

FloodDevice::FloodDevice() {
  if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) {
    throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
  }
  // Raw, and held open here so that the far end works while the program
  // closes and reopens the device.
  termios tio{};
  tcgetattr(slave_, &tio);
  cfmakeraw(&tio);
  tcsetattr(slave_, TCSANOW, &tio);
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave_, F_SETFD, FD_CLOEXEC);
  device_ = dir_.File("ttyFLOOD");
  if (symlink(ttyname(slave_), device_.c_str()) != 0) {
    close(master_);
    close(slave_);
    throw std::runtime_error("symlink " + device_ + ": " + std::strerror(errno));
  }
  thread_ = std::thread([this] { Run(); });
}

FloodDevice::~FloodDevice() {
  unlink(device_.c_str());
  stop_ = true;
  thread_.join();
  close(master_);
  close(slave_);
}

std::string FloodDevice::Received() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return received_;
}

void FloodDevice::Run() {
  std::mt19937 random(940);
  std::string chunk(4096, '\0');
  std::size_t unsent = 0;  // bytes of chunk still to write
  while (!stop_) {
    if (unsent == 0) {
      for (char& c : chunk) c = static_cast<char>(random());
      unsent = chunk.size();
    }
    pollfd p{master_, POLLIN | POLLOUT, 0};
    if (poll(&p, 1, 10) <= 0) continue;
    if (p.revents & POLLIN) {
      char buf[512];
      ssize_t n = read(master_, buf, sizeof buf);
      if (n > 0) {
        std::lock_guard<std::mutex> lock(mutex_);
        received_.append(buf, static_cast<std::size_t>(n));
      }
    }
    if (p.revents & POLLOUT) {
      ssize_t n = write(master_, chunk.data() + chunk.size() - unsent, unsent);
      if (n > 0) {
        unsent -= static_cast<std::size_t>(n);
        sent_ += static_cast<std::uint64_t>(n);
      }
    }
  }
}

}  // namespace e2e
