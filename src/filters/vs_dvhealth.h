#pragma once
// Checks every DV frame going by for tape damage, without copying or holding
// it: the frame's results go to a callback (the window's live view, which
// queues its copy to the UI thread) and the damaged and notable frames of the
// run into a log taken when the recording ends. A run starts with the first
// frame after the graph stopped, so frame numbers count from the file's start.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "filters/dvhealth.h"
#include "media/ownfilter.h"

namespace vistrel::filters {

struct DvLoggedFrame {
  std::uint32_t Frame = 0;  // from the start of the run
  DvFrameReport Report;
};

struct DvHealthLog {
  static constexpr std::size_t kMaxListed = 200000;  // about 36 MB
  std::uint32_t Frames = 0;
  std::uint32_t DamagedFrames = 0;
  std::uint8_t System = 2;
  std::vector<DvLoggedFrame> Listed;  // frames with events, in order
  bool Truncated = false;             // more frames had events than are listed
  // A file that takes only some frames (Image by Image): the run's frame of
  // each frame written, in file order (kUnknownFrame: not found).
  static constexpr std::uint32_t kUnknownFrame = 0xFFFFFFFF;
  std::vector<std::uint32_t> Written;
  // The frames that went by on the tape when the log counts only those
  // written; -1 when the file holds every frame.
  std::int64_t TapeFrames = -1;
  void Add(std::uint32_t frame, const DvFrameReport &report);
};

// The log of the written frames alone, numbered by their places in the file.
DvHealthLog WrittenFramesOnly(const DvHealthLog &log);
// The log of the first frames alone: a file that holds every frame still
// misses the last ones the checker saw, those on their way to the muxer when
// the recording's end reached it.
DvHealthLog FirstFrames(const DvHealthLog &log, std::uint32_t frames);

class Tvs_DvHealth : public media::OwnFilter {
 public:
  using FrameCallback = std::function<void(std::uint32_t frame, const DvFrameReport &report)>;

  const char *ObjectName() const override { return "Vistrel DV tape health"; }
  bool InPlace() const override { return true; }
  media::CapsRef AcceptedCaps() const override;
  media::HRESULT CheckInputType(const GstCaps *caps) override;
  media::HRESULT Transform(media::SampleView &sample) override;
  media::HRESULT Stop() override;

  void SetOnFrame(FrameCallback callback);
  // The run's log so far; the filter's own is emptied. Safe from any thread.
  DvHealthLog TakeLog();
  // The checks of one mapped frame, as Transform does them.
  void ProcessFrame(const std::uint8_t *frame, std::size_t size);
  // The frame whose bytes start at frame, checked lately, went into the file.
  // A gate further down calls it: its buffer shares the memory checked here,
  // which cannot be reused while the gate holds it.
  void MarkWritten(const std::uint8_t *frame);

 private:
  std::mutex mutex_;  // log, callback, run state
  DvHealthTracker tracker_;
  DvHealthLog log_;
  bool fresh_ = true;
  std::uint32_t next_ = 0;
  std::shared_ptr<const FrameCallback> onFrame_;
  // The latest frames' bytes and numbers, for MarkWritten; more than a queue holds.
  struct Recent {
    const std::uint8_t *data = nullptr;
    std::uint32_t frame = 0;
  };
  std::array<Recent, 512> recent_{};
  std::size_t recentNext_ = 0;
};

}  // namespace vistrel::filters
