// The bus and the COM ports' host connections.
#include "platform/pc/software_pc.h"

#include <exception>

namespace zz::pc {

SoftwarePc::SoftwarePc(PcConfig config, Clock& clock)
    : config_(std::move(config)), clock_(clock), pic_(config_.masterMask, config_.slaveMask) {
  for (int i = 0; i < 4; ++i) {
    ComSlot& slot = com_[i];
    slot.config = config_.com[i];
    slot.base = slot.config.baseAddress ? slot.config.baseAddress : kStandardComBase[i];
    // A COM3 at 0x3220 is wired to IRQ 3, as the driver expects of it.
    const int standardIrq = (i == 2 && slot.base == 0x3220) ? 3 : kStandardComIrq[i];
    slot.irq = slot.config.irq >= 0 ? slot.config.irq : standardIrq;
  }
}

SoftwarePc::~SoftwarePc() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    shutdown_ = true;
  }
  changed_.notify_all();
  // Closing joins each reader thread; none holds our lock while it waits.
  for (ComSlot& slot : com_) {
    if (slot.connection) slot.connection->Close();
  }
}

int SoftwarePc::SlotAt(uint16_t port) const {
  for (int i = 0; i < 4; ++i) {
    const ComSlot& slot = com_[i];
    if (slot.config.mapped && port >= slot.base && port < slot.base + 8) return i;
  }
  return -1;
}

void SoftwarePc::Connect(int index) {
  std::lock_guard<std::mutex> connecting(connectMutex_);
  ComSlot& slot = com_[index];
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (slot.link != Link::kUntried) return;
  }
  std::unique_ptr<hostport::HostConnection> connection;
  std::string error;
  if (config_.connect) {
    try {
      hostport::OpenResult opened = config_.connect(index + 1);
      connection = std::move(opened.connection);
      error = opened.error.empty() ? "no host connection" : std::move(opened.error);
    } catch (const std::exception& e) {
      error = e.what();
    }
  } else {
    error = "no host connection";
  }
  UartEffects effects;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!connection) {
      slot.link = Link::kNone;
      slot.error = error;
      return;
    }
    slot.uart = std::make_unique<UartModel>(slot.config.kind, slot.config.powerOn);
    slot.connection = std::move(connection);
    slot.link = Link::kConnected;
    effects = slot.uart->PowerOnEffects();
  }
  ApplyEffects(index, effects);
  slot.connection->Start(
      [this, index](const uint8_t* data, size_t size) { HostReceived(index, data, size); });
}

void SoftwarePc::ConnectOnFirstAccess(int index) {
  if (index < 0) return;
  bool untried;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    untried = com_[index].link == Link::kUntried;
  }
  if (untried) Connect(index);
}

uint8_t SoftwarePc::IoRead8(uint16_t port) {
  const int index = SlotAt(port);
  ConnectOnFirstAccess(index);
  uint8_t value = 0xFF;  // an empty bus reads all ones
  std::unique_lock<std::mutex> lock(mutex_);
  {
    UartEffects unused;
    if (index >= 0) {
      ComSlot& slot = com_[index];
      if (slot.link == Link::kConnected) {
        value = slot.uart->Read(port - slot.base, unused);
        UpdateIrqLines();
      }
    } else if (PicPair::Serves(port)) {
      value = pic_.Read(port);
    }
    if (trace_) trace_->Record(In(port, value));
  }
  changed_.notify_all();
  DeliverInterrupts(lock, false);
  return value;
}

void SoftwarePc::IoWrite8(uint16_t port, uint8_t value) {
  const int index = SlotAt(port);
  ConnectOnFirstAccess(index);
  UartEffects effects;
  std::unique_lock<std::mutex> lock(mutex_);
  {
    if (trace_) trace_->Record(Out(port, value));
    if (index >= 0) {
      ComSlot& slot = com_[index];
      if (slot.link == Link::kConnected) {
        slot.uart->Write(port - slot.base, value, effects);
        UpdateIrqLines();
      }
    } else if (PicPair::Serves(port)) {
      pic_.Write(port, value);
    }
  }
  changed_.notify_all();
  if (effects.transmit || effects.line || effects.modemLines) {
    lock.unlock();
    ApplyEffects(index, effects);
    lock.lock();
  }
  DeliverInterrupts(lock, false);
}

void SoftwarePc::ApplyEffects(int index, const UartEffects& effects) {
  if (!effects.transmit && !effects.line && !effects.modemLines) return;
  ComSlot& slot = com_[index];
  std::lock_guard<std::mutex> io(slot.hostIo);
  if (effects.line) slot.connection->SetLine(*effects.line);
  if (effects.modemLines) {
    slot.connection->SetModemLines(effects.modemLines->first, effects.modemLines->second);
  }
  if (effects.transmit && !slot.connection->Write(&*effects.transmit, 1)) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      slot.uart->TransmitterFailed();
      slot.error = "the connection " + slot.connection->Describe() + " failed";
      UpdateIrqLines();
    }
    changed_.notify_all();
  }
}

void SoftwarePc::HostReceived(int index, const uint8_t* data, size_t size) {
  ComSlot& slot = com_[index];
  std::unique_lock<std::mutex> lock(mutex_);
  for (size_t i = 0; i < size; ++i) {
    changed_.wait(lock, [&] {
      return shutdown_ || !slot.uart->ReceiveFull() || !DrainExpected(index);
    });
    if (shutdown_) return;
    slot.uart->ReceiveFromLine(data[i]);
    UpdateIrqLines();
    changed_.notify_all();
    DeliverInterrupts(lock, false);
  }
}

bool SoftwarePc::DrainExpected(int index) const {
  if (!com_[index].uart->InterruptLine()) return false;
  const std::thread::id me = std::this_thread::get_id();
  if (delivering_) return deliveringThread_ != me;
  if (!interruptsOn_) return interruptsOffBy_ != me;
  return quiesceRequests_ > 0;
}

void SoftwarePc::UpdateIrqLines() {
  uint16_t used = 0;
  uint16_t raised = 0;
  for (const ComSlot& slot : com_) {
    if (slot.link != Link::kConnected) continue;
    used |= static_cast<uint16_t>(1u << slot.irq);
    if (slot.uart->InterruptLine()) raised |= static_cast<uint16_t>(1u << slot.irq);
  }
  for (int irq = 0; irq < 16; ++irq) {
    if (used & (1u << irq)) pic_.SetRequest(irq, (raised & (1u << irq)) != 0);
  }
}

void SoftwarePc::SetIoTrace(IoTrace* trace) {
  std::lock_guard<std::mutex> lock(mutex_);
  trace_ = trace;
}

std::string SoftwarePc::ConnectionError(int com) const {
  if (com < 1 || com > 4) return {};
  std::lock_guard<std::mutex> lock(mutex_);
  return com_[com - 1].error;
}

uint8_t SoftwarePc::PicLowestPriority(bool slave) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return slave ? pic_.Slave().LowestPriority() : pic_.Master().LowestPriority();
}

}  // namespace zz::pc
