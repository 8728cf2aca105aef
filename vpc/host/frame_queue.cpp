#include "vpc/host/frame_queue.h"

namespace vpc::host {

void FrameQueue::add(const Frame& f) {
  // A run far ahead of its sound (or a device that stopped taking it) keeps only the newest.
  if (frames_.size() >= kKeep) frames_.pop_front();
  frames_.push_back(f);
}

const Frame* FrameQueue::pick(ns_t heard, bool& fresh) {
  while (frames_.size() > 1 && frames_[1].time <= heard) frames_.pop_front();
  fresh = false;
  if (frames_.empty() || frames_.front().time > heard) return nullptr;
  fresh = frames_.front().number != shown_;
  shown_ = frames_.front().number;
  return &frames_.front();
}

}  // namespace vpc::host
