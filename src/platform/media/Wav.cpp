/*
 * Converts between WAV bytes and mono float samples. Reading walks the chunks, remembers the
 * format and where the sample data lies, validates both after the walk, and only then decodes and
 * averages the channels. Writing produces a fixed 44-byte header followed by mono PCM. Failures
 * are thrown as engine::EngineError, with the path added when a file was loaded.
 */
#include "platform/media/Wav.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/engine/Error.h"

namespace media {

namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

// Little-endian, whatever the machine. The top byte is widened to unsigned before the shift,
// because shifting it by 24 as an int could reach the sign bit. Callers make sure that four bytes
// are there.
std::uint32_t u32(std::span<const std::uint8_t> b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
std::uint16_t u16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
bool tagAt(std::span<const std::uint8_t> b, std::size_t at, const char* tag) {
  return std::memcmp(b.data() + at, tag, 4) == 0;
}
[[noreturn]] void fail(const std::string& what) { throw engine::EngineError("WAV: " + what); }

struct Format {
  std::uint16_t encoding = 0;
  int channels = 0;
  int sampleRate = 0;
  int bitsPerSample = 0;
};

// Expects a format `readWav` has accepted, since every size other than 8 and 16 is taken as a
// float.
float sampleAt(const std::uint8_t* p, const Format& f) {
  switch (f.bitsPerSample) {
    case 8:
      // 8-bit samples are unsigned with silence at 128: 0 gives -1 and 255 gives about 0.992.
      return (static_cast<float>(p[0]) - 128.0f) / 128.0f;
    case 16:
      // The cast to int16 restores the sign: bytes 00 80 are -32768, which gives -1.
      return static_cast<float>(static_cast<std::int16_t>(p[0] | (p[1] << 8))) / 32768.0f;
    default: {  // 32-bit float
      float v;
      std::memcpy(&v, p, 4);
      // One NaN or infinity would otherwise spoil the average of its whole frame.
      return std::isfinite(v) ? v : 0.0f;
    }
  }
}

void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void putTag(std::vector<std::uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(tag[i]));
}

}  // namespace

Pcm readWav(std::span<const std::uint8_t> b) {
  if (b.size() < 12 || !tagAt(b, 0, "RIFF") || !tagAt(b, 8, "WAVE")) fail("not a RIFF/WAVE file");
  Format format;
  std::span<const std::uint8_t> data;
  bool haveFormat = false, haveData = false;
  // Needs a whole 8-byte chunk header; fewer bytes left over at the end are ignored.
  for (std::size_t at = 12; at + 8 <= b.size();) {
    const std::uint32_t size = u32(b, at + 4);
    const std::size_t body = at + 8;
    // Compared by subtraction, which cannot wrap because the loop condition keeps `body` within
    // the file.
    if (size > b.size() - body) fail("chunk runs past the end of the file");
    if (tagAt(b, at, "fmt ")) {
      if (size < 16) fail("format chunk too short");
      format = {u16(b, body), u16(b, body + 2), static_cast<int>(u32(b, body + 4)), u16(b, body + 14)};
      // The extensible form holds the real encoding at offset 24 of the chunk, hence at least 26
      // bytes.
      if (format.encoding == kFormatExtensible && size >= 26) format.encoding = u16(b, body + 24);
      haveFormat = true;
    } else if (tagAt(b, at, "data")) {
      // A view into the caller's bytes, not a copy.
      data = b.subspan(body, size);
      haveData = true;
    }
    // A chunk at 12 with 5 bytes of content is followed by the next at 12 + 8 + 5 + 1 = 26.
    at = body + size + (size & 1);  // chunks are padded to even sizes
  }
  // Checked after the walk, so the two chunks may come in either order.
  if (!haveFormat) fail("no format chunk");
  if (!haveData) fail("no data chunk");
  const bool pcm = format.encoding == kFormatPcm && (format.bitsPerSample == 8 || format.bitsPerSample == 16);
  const bool flt = format.encoding == kFormatFloat && format.bitsPerSample == 32;
  if (!pcm && !flt)
    fail("unsupported encoding " + std::to_string(format.encoding) + " with " + std::to_string(format.bitsPerSample) +
         " bits (8/16-bit PCM or 32-bit float)");
  // At least one channel also keeps the divisions below from dividing by zero.
  if (format.channels < 1 || format.channels > 8) fail("unsupported channel count " + std::to_string(format.channels));
  if (format.sampleRate < 1000 || format.sampleRate > 384000)
    fail("unsupported sample rate " + std::to_string(format.sampleRate));

  const std::size_t frameBytes = static_cast<std::size_t>(format.bitsPerSample / 8) * format.channels;
  // Rounds down, dropping an incomplete last frame: 10 bytes of 16-bit stereo are 2 frames.
  const std::size_t frames = data.size() / frameBytes;
  Pcm out;
  out.sampleRate = format.sampleRate;
  out.samples.resize(frames);
  for (std::size_t i = 0; i < frames; ++i) {
    float sum = 0;
    for (int c = 0; c < format.channels; ++c)
      sum += sampleAt(data.data() + i * frameBytes + c * (format.bitsPerSample / 8), format);
    // The mean, not the sum, so mixing down cannot get louder than the loudest channel.
    out.samples[i] = sum / static_cast<float>(format.channels);
  }
  return out;
}

Pcm loadWav(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw engine::EngineError(path.string() + ": cannot be read");
  std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  try {
    return readWav(bytes);
  } catch (const engine::EngineError& e) {
    throw engine::EngineError(path.string() + ": " + e.what());
  }
}

std::vector<std::uint8_t> writeWav(const Pcm& pcm, int bitsPerSample) {
  if (bitsPerSample != 8 && bitsPerSample != 16) fail("only 8 or 16 bits are written");
  const std::uint32_t bytesPerSample = static_cast<std::uint32_t>(bitsPerSample / 8);
  const auto dataSize = static_cast<std::uint32_t>(pcm.samples.size() * bytesPerSample);
  std::vector<std::uint8_t> out;
  out.reserve(44 + dataSize + 1);
  putTag(out, "RIFF");
  // Counts everything after these first 8 bytes, padding included: 3 samples of 8 bits give 36 + 3
  // + 1 = 40 in a 48-byte file.
  put32(out, 36 + dataSize + (dataSize & 1));
  putTag(out, "WAVE");
  putTag(out, "fmt ");
  put32(out, 16);
  put16(out, kFormatPcm);
  put16(out, 1);  // mono
  put32(out, static_cast<std::uint32_t>(pcm.sampleRate));
  // Bytes per second, then bytes per frame; with one channel a frame is one sample.
  put32(out, static_cast<std::uint32_t>(pcm.sampleRate) * bytesPerSample);
  put16(out, static_cast<std::uint16_t>(bytesPerSample));
  put16(out, static_cast<std::uint16_t>(bitsPerSample));
  putTag(out, "data");
  put32(out, dataSize);
  // The same scale as the reader's, so that a sample reads back within half a step.
  for (float s : pcm.samples) {
    if (bitsPerSample == 8) {
      // 1.0 scales to 128, one more than fits, so it is clamped to 127 and stored as 255; 0 is
      // stored as 128.
      const long v = std::clamp(std::lround(s * 128.0f), -128L, 127L);
      out.push_back(static_cast<std::uint8_t>(v + 128));
    } else {
      const long v = std::clamp(std::lround(s * 32768.0f), -32768L, 32767L);
      put16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(v)));
    }
  }
  // The padding byte is not part of the data size written above, only of the RIFF size.
  if (dataSize & 1) out.push_back(0);
  return out;
}

}  // namespace media
