// What wave-out and wave-in devices both keep to: the checks of an open, and the rules of
// preparing and queuing a buffer. One test runs against each family.
#include <gtest/gtest.h>

#include <string>

#include "platform/audio/tests/AudioTestSupport.h"
#include "win32/audio.h"
#include "win32/kernel.h"
#include "win32/window.h"

namespace {

using wave_test::Buffer;
using wave_test::next_message;
using wave_test::pcm;
using wave_test::ScopedVariable;

// Tags that pick a family for the typed tests; each hands back the shared table of that family's
// calls and messages.
struct WaveOut {
  static const wave_test::Family<HWAVEOUT>& family() { return wave_test::kWaveOut; }
};
struct WaveIn {
  static const wave_test::Family<HWAVEIN>& family() { return wave_test::kWaveIn; }
};

template <class Tag>
class WaveDeviceTest : public wave_test::DeviceTest {
 protected:
  // Both families run on the null back end at pace 4, so a 100 ms buffer is due after about 25 ms.
  ScopedVariable backend_{"BELLWICK_AUDIO", "null"};
  ScopedVariable speed_{"BELLWICK_AUDIO_SPEED", "4"};
};

// Names each typed instance after its family, WaveOut or WaveIn, instead of a number.
struct FamilyNames {
  template <class Tag>
  static std::string GetName(int) {
    return Tag::family().name;
  }
};

using Families = ::testing::Types<WaveOut, WaveIn>;
TYPED_TEST_SUITE(WaveDeviceTest, Families, FamilyNames);

TYPED_TEST(WaveDeviceTest, open_refuses_what_the_device_cannot_take_and_posts_nothing) {
  const auto& family = TypeParam::family();
  using Handle = typename std::decay_t<decltype(family)>::Handle;
  const WAVEFORMATEX good = pcm(2, 16, 44100);
  // Copies the good format and spoils one field, so each case differs from a valid format in a
  // single way.
  auto with = [&](auto change) {
    WAVEFORMATEX format = good;
    change(format);
    return format;
  };
  struct Case {
    const char* name;
    WAVEFORMATEX format;
    UINT device_id;
    DWORD flags;
    MMRESULT expected;
  };
  // With good at 2 channels of 16 bits, its block align is 4 and its byte rate 176400, so an align
  // of 2 or a byte rate of 1000 no longer fits. Device 0 is accepted, since its cases fail only on
  // the format, while device 1 is not.
  const Case cases[] = {
      {"a device that does not exist", good, 1, CALLBACK_THREAD, MMSYSERR_BADDEVICEID},
      {"a function callback", good, WAVE_MAPPER, CALLBACK_FUNCTION, MMSYSERR_NOTSUPPORTED},
      {"no callback", good, WAVE_MAPPER, CALLBACK_NULL, MMSYSERR_NOTSUPPORTED},
      {"ADPCM", with([](WAVEFORMATEX& f) { f.wFormatTag = 2; }), 0, CALLBACK_THREAD, WAVERR_BADFORMAT},
      {"three channels", pcm(3, 16, 44100), 0, CALLBACK_THREAD, WAVERR_BADFORMAT},
      {"24-bit samples", pcm(2, 24, 44100), 0, CALLBACK_THREAD, WAVERR_BADFORMAT},
      {"no channels", pcm(0, 16, 44100), 0, CALLBACK_THREAD, WAVERR_BADFORMAT},
      {"a rate of 0", pcm(1, 16, 0), 0, CALLBACK_THREAD, WAVERR_BADFORMAT},
      {"a rate below 1000 Hz", pcm(1, 16, 999), 0, CALLBACK_THREAD, WAVERR_BADFORMAT},
      {"a rate above 192000 Hz", pcm(2, 16, 192001), 0, CALLBACK_THREAD, WAVERR_BADFORMAT},
      {"a block align that does not fit", with([](WAVEFORMATEX& f) { f.nBlockAlign = 2; }), 0, CALLBACK_THREAD,
       WAVERR_BADFORMAT},
      {"a byte rate that does not fit", with([](WAVEFORMATEX& f) { f.nAvgBytesPerSec = 1000; }), 0, CALLBACK_THREAD,
       WAVERR_BADFORMAT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A non-null seed shows that a refused open writes nullptr back rather than leaving the
    // variable as it was.
    Handle device = reinterpret_cast<Handle>(1);
    EXPECT_EQ(family.open(&device, c.device_id, &c.format, GetCurrentThreadId(), 0, c.flags), c.expected);
    EXPECT_EQ(device, nullptr);
  }
  Handle device = nullptr;
  EXPECT_EQ(family.open(nullptr, WAVE_MAPPER, &good, GetCurrentThreadId(), 0, CALLBACK_THREAD), MMSYSERR_INVALPARAM);
  EXPECT_EQ(family.open(&device, WAVE_MAPPER, nullptr, GetCurrentThreadId(), 0, CALLBACK_THREAD), MMSYSERR_INVALPARAM);
  // The test hook makes the next open fail with MMSYSERR_ALLOCATED though the format is good;
  // TearDown resets the hooks.
  family.fail_opens(1, MMSYSERR_ALLOCATED, 0);
  EXPECT_EQ(family.open(&device, WAVE_MAPPER, &good, GetCurrentThreadId(), 0, CALLBACK_THREAD), MMSYSERR_ALLOCATED);
  EXPECT_EQ(device, nullptr);
  MSG message;
  // SetUp emptied the queue, so any message now would have come from one of the refused opens
  // above.
  EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) << "a failed open posted a message";
  // The rates at either end of the range open.
  for (DWORD rate : {1000u, 192000u}) wave_test::close_device(family, wave_test::open_device(family, pcm(2, 16, rate)));
}

TYPED_TEST(WaveDeviceTest, a_buffer_is_taken_only_when_prepared_and_only_once_at_a_time) {
  const auto& family = TypeParam::family();
  auto device = wave_test::open_device(family, pcm(1, 16, 8000));
  Buffer buffer(1600);  // 100 ms
  WAVEHDR& header = buffer.header;
  EXPECT_EQ(family.queue(device, &header, sizeof header), WAVERR_UNPREPARED);
  // The size must be that of a whole WAVEHDR; one byte short is a bad parameter.
  EXPECT_EQ(family.prepare(device, &header, sizeof header - 1), MMSYSERR_INVALPARAM);
  EXPECT_EQ(family.prepare(device, nullptr, sizeof header), MMSYSERR_INVALPARAM);
  ASSERT_EQ(family.prepare(device, &header, sizeof header), MMSYSERR_NOERROR);
  EXPECT_EQ(header.dwFlags & WHDR_PREPARED, WHDR_PREPARED);

  ASSERT_EQ(family.queue(device, &header, sizeof header), MMSYSERR_NOERROR);
  // While the header is queued, queuing, preparing or unpreparing it again is refused with
  // WAVERR_STILLPLAYING.
  EXPECT_EQ(family.queue(device, &header, sizeof header), WAVERR_STILLPLAYING);
  EXPECT_EQ(family.prepare(device, &header, sizeof header), WAVERR_STILLPLAYING);
  EXPECT_EQ(family.unprepare(device, &header, sizeof header), WAVERR_STILLPLAYING);
  // For wave-out this is waveOutRestart, which changes nothing on a device that is not paused, so
  // the buffer plays anyway; for wave-in it starts capturing.
  ASSERT_EQ(family.start(device), MMSYSERR_NOERROR);
  wave_test::expect_returned(family, device, header);
  EXPECT_FALSE(next_message(100)) << "a buffer queued once came back twice";
  EXPECT_EQ(family.unprepare(device, &header, sizeof header), MMSYSERR_NOERROR);
  EXPECT_EQ(header.dwFlags & WHDR_PREPARED, 0u);
  wave_test::close_device(family, device);

  // All five calls run on the closed handle before any result is checked, and each must give
  // MMSYSERR_INVALHANDLE.
  for (MMRESULT result :
       {family.prepare(device, &header, sizeof header), family.unprepare(device, &header, sizeof header),
        family.queue(device, &header, sizeof header), family.start(device), family.reset(device)})
    EXPECT_EQ(result, MMSYSERR_INVALHANDLE);
}

}  // namespace
