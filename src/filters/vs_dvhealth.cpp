#include "filters/vs_dvhealth.h"

#include <algorithm>

#include "filters/mediacaps.h"

namespace vistrel::filters {

void DvHealthLog::Add(std::uint32_t frame, const DvFrameReport &report) {
  Frames = frame + 1;
  if (System == 2) System = report.Health.System;
  if (report.Damaged()) ++DamagedFrames;
  if (report.EventCount == 0) return;
  if (Listed.size() >= kMaxListed) {
    Truncated = true;
    return;
  }
  Listed.push_back(DvLoggedFrame{frame, report});
}

DvHealthLog FirstFrames(const DvHealthLog &log, std::uint32_t frames) {
  if (frames >= log.Frames || !log.Written.empty()) return log;
  DvHealthLog out = log;
  out.Frames = frames;
  const auto past = std::lower_bound(out.Listed.begin(), out.Listed.end(), frames,
                                     [](const DvLoggedFrame &f, std::uint32_t n) { return f.Frame < n; });
  for (auto it = past; it != out.Listed.end(); ++it)
    if (it->Report.Damaged() && out.DamagedFrames > 0) --out.DamagedFrames;
  out.Listed.erase(past, out.Listed.end());
  return out;
}

DvHealthLog WrittenFramesOnly(const DvHealthLog &log) {
  DvHealthLog out;
  out.System = log.System;
  out.Truncated = log.Truncated;
  out.TapeFrames = log.Frames;
  out.Frames = static_cast<std::uint32_t>(log.Written.size());
  for (std::uint32_t place = 0; place < log.Written.size(); ++place) {
    const std::uint32_t frame = log.Written[place];
    const auto at = std::lower_bound(log.Listed.begin(), log.Listed.end(), frame,
                                     [](const DvLoggedFrame &f, std::uint32_t n) { return f.Frame < n; });
    if (frame == DvHealthLog::kUnknownFrame || at == log.Listed.end() || at->Frame != frame) continue;
    if (at->Report.Damaged()) ++out.DamagedFrames;
    out.Listed.push_back(DvLoggedFrame{place, at->Report});
  }
  return out;
}

media::CapsRef Tvs_DvHealth::AcceptedCaps() const { return DvCaps(); }

media::HRESULT Tvs_DvHealth::CheckInputType(const GstCaps *caps) {
  return IsDvCaps(caps) ? media::S_OK : media::VFW_E_TYPE_NOT_ACCEPTED;
}

void Tvs_DvHealth::SetOnFrame(FrameCallback callback) {
  auto p = callback ? std::make_shared<const FrameCallback>(std::move(callback)) : nullptr;
  std::lock_guard lock(mutex_);
  onFrame_ = std::move(p);
}

media::HRESULT Tvs_DvHealth::Transform(media::SampleView &sample) {
  media::MappedBuffer map(sample.buffer(), GST_MAP_READ);
  if (map.ok()) ProcessFrame(map.data(), map.size());
  return media::S_OK;
}

void Tvs_DvHealth::ProcessFrame(const std::uint8_t *frame, std::size_t size) {
  std::shared_ptr<const FrameCallback> callback;
  std::uint32_t number = 0;
  DvFrameReport report;
  {
    std::lock_guard lock(mutex_);
    if (fresh_) {
      tracker_.Reset();
      log_ = DvHealthLog{};
      log_.Listed.reserve(1024);
      next_ = 0;
      recent_.fill(Recent{});
      fresh_ = false;
    }
    report = tracker_.Check(frame, size);
    number = next_++;
    recent_[recentNext_++ % recent_.size()] = Recent{frame, number};
    log_.Add(number, report);
    callback = onFrame_;
  }
  if (callback) (*callback)(number, report);
}

void Tvs_DvHealth::MarkWritten(const std::uint8_t *frame) {
  std::lock_guard lock(mutex_);
  std::uint32_t number = DvHealthLog::kUnknownFrame;
  for (std::size_t back = 1; back <= recent_.size() && back <= recentNext_; ++back) {
    const Recent &r = recent_[(recentNext_ - back) % recent_.size()];
    if (r.data == frame) {
      number = r.frame;
      break;
    }
  }
  log_.Written.push_back(number);
}

media::HRESULT Tvs_DvHealth::Stop() {
  std::lock_guard lock(mutex_);
  fresh_ = true;
  return media::S_OK;
}

DvHealthLog Tvs_DvHealth::TakeLog() {
  std::lock_guard lock(mutex_);
  DvHealthLog taken = std::move(log_);
  log_ = DvHealthLog{};
  return taken;
}

}  // namespace vistrel::filters
