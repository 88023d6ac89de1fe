/*
 * Turns PCM blocks into MP3 bytes. on_data copies incoming bytes into input_ until one encoder
 * frame is whole; encode splits it into left_ and right_ and runs the library; output_block wraps
 * what the library wrote in output_ as a block that is pushed on. finish encodes the remainder,
 * flushes and drops the encoder, on a format change and in the destructor. Public members take the
 * stream's mutex, and the private ones run under it.
 */
#include "audio/formats/Mp3Encoder.h"

#include <lame/lame.h>

#include <cstring>

#include "base/Log.h"

// The deleter that lets a unique_ptr release the library's encoder through lame_close.
void Mp3Encoder::Release::operator()(lame_global_struct* encoder) const { lame_close(encoder); }

// No encoder is made here; the first usable block in on_data decides the format.
Mp3Encoder::Mp3Encoder(std::int32_t bit_rate) : bit_rate_(bit_rate) {}

Mp3Encoder::~Mp3Encoder() {
  os::MutexLock lock(mutex());
  finish();
}

std::int32_t Mp3Encoder::frame_samples() {
  os::MutexLock lock(mutex());
  // frame_samples_ keeps its value after finish drops the encoder, so the encoder itself is
  // tested.
  return encoder_ ? frame_samples_ : 0;
}

bool Mp3Encoder::make_encoder(const AudioBlock& block) {
  // Built in a local pointer so that any failure below releases it and leaves encoder_ and the
  // buffers as they were.
  std::unique_ptr<lame_global_struct, Release> encoder(lame_init());
  if (!encoder) return false;
  lame_set_in_samplerate(encoder.get(), block.rate);
  lame_set_num_channels(encoder.get(), block.channels);
  // The library takes kbit/s: 128000 becomes 128.
  lame_set_brate(encoder.get(), bit_rate_ / 1000);
  if (lame_init_params(encoder.get()) < 0) return false;
  const int frame = lame_get_framesize(encoder.get());
  if (frame <= 0) return false;
  encoder_ = std::move(encoder);
  channels_ = block.channels;
  bits_ = block.bits;
  rate_ = block.rate;
  frame_samples_ = frame;
  // One frame in the block's own format; 1152 samples of 16-bit stereo make 1152 * 2 * 2 = 4608
  // bytes.
  input_.assign(static_cast<std::size_t>(frame * channels_ * bits_ / 8), 0);
  fill_ = 0;
  left_.assign(static_cast<std::size_t>(frame), 0);
  right_.assign(static_cast<std::size_t>(frame), 0);
  // The library's worst case for one call, which also covers what the flush gives.
  output_.resize(static_cast<std::size_t>(frame) * 5 / 4 + 7200);
  return true;
}

void Mp3Encoder::on_data(const AudioBlock& block) {
  os::MutexLock lock(mutex());
  if (block.empty() || block.rate <= 0 || (block.bits != 8 && block.bits != 16) ||
      (block.channels != 1 && block.channels != 2))
    return;
  // A frame buffered in the old format cannot be read in the new one: the old stream
  // ends there, complete.
  if (encoder_ && (block.channels != channels_ || block.rate != rate_ || block.bits != bits_)) finish();
  if (!encoder_ && !make_encoder(block)) return;

  const std::uint8_t* bytes = block.bytes();
  const std::uint32_t frame_bytes = static_cast<std::uint32_t>(input_.size());
  std::uint32_t remaining = block.size();
  // With frame_bytes 4608, fill_ 4000 and a 1000-byte block: 608 bytes complete the frame, which
  // is encoded, and the loop ends with 392 bytes left, which are kept with fill_ 392.
  while (fill_ + remaining >= frame_bytes) {
    const std::uint32_t take = frame_bytes - fill_;
    std::memcpy(input_.data() + fill_, bytes, take);
    bytes += take;
    remaining -= take;
    fill_ = 0;
    AudioBlock encoded = encode(input_.data(), frame_samples_);
    // Empty when the library holds the frame back or has failed.
    if (!encoded.empty()) push(encoded);
  }
  std::memcpy(input_.data() + fill_, bytes, remaining);
  fill_ += remaining;
}

AudioBlock Mp3Encoder::convert(const AudioBlock& block) {
  os::MutexLock lock(mutex());
  // Encodes the block's bytes directly and leaves the gathered input_ alone; bytes past one frame
  // are not encoded.
  if (!encoder_ || block.channels != channels_ || block.bits != bits_ || block.rate != rate_ ||
      block.size() < input_.size())
    return {};
  return encode(block.bytes(), frame_samples_);
}

AudioBlock Mp3Encoder::encode(const std::uint8_t* bytes, std::int32_t samples) {
  for (std::int32_t i = 0; i < samples; ++i) {
    for (std::int32_t channel = 0; channel < channels_; ++channel) {
      short value;
      if (bits_ == 16) {
        value = static_cast<short>(bytes[0] | bytes[1] << 8);
        bytes += 2;
      } else {
        // Unsigned 8-bit samples are silent at 128.
        value = static_cast<short>((*bytes++ - 128) * 256);
      }
      (channel == 0 ? left_ : right_)[static_cast<std::size_t>(i)] = value;
    }
  }
  const int count = lame_encode_buffer(encoder_.get(), left_.data(), right_.data(), samples, output_.data(),
                                       static_cast<int>(output_.size()));
  return output_block(count, "lame_encode_buffer");
}

void Mp3Encoder::finish() {
  if (!encoder_) return;
  // The partly filled frame is recorded sound too; the library pads it to a frame.
  const std::uint32_t frame_size = static_cast<std::uint32_t>(channels_ * bits_ / 8);
  if (fill_ >= frame_size) {
    // Only whole sample frames: fill_ 1002 in 16-bit stereo (4 bytes each) gives 250 samples, and
    // the last 2 bytes are dropped.
    AudioBlock tail = encode(input_.data(), static_cast<std::int32_t>(fill_ / frame_size));
    if (!tail.empty()) push(tail);
  }
  fill_ = 0;
  AudioBlock last = output_block(lame_encode_flush(encoder_.get(), output_.data(), static_cast<int>(output_.size())),
                                 "lame_encode_flush");
  if (!last.empty()) push(last);
  // The next on_data makes a new encoder for its block.
  encoder_.reset();
}

AudioBlock Mp3Encoder::output_block(int count, const char* call) {
  if (count < 0) {
    os::Log::get() << "Mp3Encoder " << call << " failed " << count << "\n";
    return {};
  }
  if (count == 0) return {};
  const auto bytes = static_cast<std::uint32_t>(count);
  // Channels, bits and rate stay 0 since the bytes are encoded; the unit size carries the byte
  // count.
  return AudioBlock(liba::ByteBuffer(bytes, output_.data()), 0, 0, 0, static_cast<std::int32_t>(bytes));
}
