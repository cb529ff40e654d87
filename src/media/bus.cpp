#include "media/bus.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace vistrel::media {

// Shared between the bus (which may call the handler from any thread) and the
// bridge; the bridge clears `target` before it goes, under the same lock the
// handler posts under, so no call is ever queued to a dead object.
struct BusBridge::Relay {
  std::mutex mutex;
  BusBridge *target = nullptr;
  MessageRef firstError;
  std::vector<ObjectRef> failed;  // each element that posted an error, once

  static GstBusSyncReply Handler(GstBus *, GstMessage *message, gpointer data) {
    auto *relay = static_cast<Relay *>(data);
    std::lock_guard lock(relay->mutex);
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR && !relay->firstError)
      relay->firstError = MessageRef::Borrow(message);
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR && GST_MESSAGE_SRC(message) &&
        std::none_of(relay->failed.begin(), relay->failed.end(),
                     [message](const ObjectRef &o) { return o.get() == GST_MESSAGE_SRC(message); }))
      relay->failed.push_back(ObjectRef::Borrow(GST_MESSAGE_SRC(message)));
    if (BusBridge *target = relay->target) {
      MessageRef ref = MessageRef::Borrow(message);
      QMetaObject::invokeMethod(
          target, [target, ref] { emit target->Message(ref); }, Qt::QueuedConnection);
    }
    return GST_BUS_DROP;
  }
  static void Destroy(gpointer data) { delete static_cast<Relay *>(data); }
};

BusBridge::BusBridge(GstBus *bus, QObject *parent) : QObject(parent), bus_(BusRef::Borrow(bus)) {
  static const int registered = qRegisterMetaType<vistrel::media::MessageRef>();
  Q_UNUSED(registered);
  if (!bus_) return;
  relay_ = new Relay;
  relay_->target = this;
  gst_bus_set_sync_handler(bus_.get(), &Relay::Handler, relay_, &Relay::Destroy);
}

MessageRef BusBridge::FirstError() const {
  if (!relay_) return {};
  std::lock_guard lock(relay_->mutex);
  return relay_->firstError;
}

bool BusBridge::ErrorFrom(GstObject *object) const {
  if (!relay_ || !object) return false;
  std::lock_guard lock(relay_->mutex);
  return std::any_of(relay_->failed.begin(), relay_->failed.end(),
                     [object](const ObjectRef &o) { return o.get() == object; });
}

void BusBridge::ForgetErrors() {
  if (!relay_) return;
  std::lock_guard lock(relay_->mutex);
  relay_->firstError.reset();
  relay_->failed.clear();
}

BusBridge::~BusBridge() {
  if (!bus_) return;
  {
    std::lock_guard lock(relay_->mutex);
    relay_->target = nullptr;
  }
  // The bus frees the relay once no handler call is running any more.
  gst_bus_set_sync_handler(bus_.get(), nullptr, nullptr, nullptr);
}

}  // namespace vistrel::media
