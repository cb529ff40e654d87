#pragma once
// The recorder over the test devices and a video window, without the main
// window: what the recorder tests and the tape-report tests start from.
#include <gtest/gtest.h>

#include <QStringList>
#include <memory>

#include "app/recorder.h"
#include "graph/avgraph.h"
#include "sources/enumerator.h"
#include "sources/sourcecatalog.h"
#include "sources/testdevices.h"
#include "ui/videowindow.h"

namespace vistrel::test {

// Base: ::testing::Test or ::testing::TestWithParam<...>.
template <class Base = ::testing::Test>
struct RecorderDevices : Base {
  Tdm dm;
  sources::SystemDeviceEnumerator enumerator;
  std::unique_ptr<sources::SourceCatalog> catalog;
  ui::VideoWindow window;
  Recorder recorder{&dm};

  void SetUp() override {
    enumerator.AddProvider(sources::MakeTestDeviceProvider(&enumerator));
    catalog = std::make_unique<sources::SourceCatalog>(dm.Slots(), enumerator);
    QStringList videoBox, audioBox;
    ASSERT_TRUE(catalog->ChargerDrivers(videoBox, audioBox));
    window.resize(320, 240);
    dm.SetVideoWindow(&window);
  }
  void TearDown() override {
    recorder.Finish();
    dm.DataModuleDestroy();
    dm.SetVideoWindow(nullptr);
  }
};

}  // namespace vistrel::test
