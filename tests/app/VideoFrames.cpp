/*
 * Decodes a file's video stream with FFmpeg and boils each frame down to a 64-bit hash, so that
 * videos can be compared without keeping their pictures. Packets go from the container to the
 * decoder, and the frames that come out are hashed in output order. Each FFmpeg object has an
 * owner that frees it when a later step throws.
 */
#include "VideoFrames.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <memory>
#include <stdexcept>

namespace videotest {

namespace {

std::uint64_t hashPlanes(const AVFrame& f) {
  std::uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (int plane = 0; plane < 3; ++plane) {
    // Planes 1 and 2 are read at half size, rounded up, as in 4:2:0 video: a 5 x 3 frame has 3 x 2
    // samples in each.
    const int rows = plane == 0 ? f.height : (f.height + 1) / 2, columns = plane == 0 ? f.width : (f.width + 1) / 2;
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < columns; ++x) h = (h ^ f.data[plane][y * f.linesize[plane] + x]) * 1099511628211ull;
  }
  return h;
}

}  // namespace

DecodedVideo decodeVideo(const std::filesystem::path& path) {
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
    throw std::runtime_error("cannot open " + path.string());
  // Owned only after a successful open, since avformat_open_input frees the context itself on
  // failure.
  std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> formatOwner(
      format, [](AVFormatContext* f) { avformat_close_input(&f); });
  if (avformat_find_stream_info(format, nullptr) < 0) throw std::runtime_error("no streams in " + path.string());
  const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (index < 0) throw std::runtime_error("no video in " + path.string());
  const AVStream* stream = format->streams[index];
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  if (!codec) throw std::runtime_error("no decoder for " + path.string());
  std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> decoder(
      avcodec_alloc_context3(codec), [](AVCodecContext* c) { avcodec_free_context(&c); });
  avcodec_parameters_to_context(decoder.get(), stream->codecpar);
  decoder->thread_count = 1;
  if (avcodec_open2(decoder.get(), codec, nullptr) < 0) throw std::runtime_error("cannot decode " + path.string());

  DecodedVideo video{.codec = codec->name, .width = stream->codecpar->width, .height = stream->codecpar->height};
  video.framesPerSecond = av_q2d(stream->avg_frame_rate);
  std::unique_ptr<AVPacket, void (*)(AVPacket*)> packet(av_packet_alloc(), [](AVPacket* p) { av_packet_free(&p); });
  std::unique_ptr<AVFrame, void (*)(AVFrame*)> frame(av_frame_alloc(), [](AVFrame* f) { av_frame_free(&f); });
  const auto receive = [&] {
    while (avcodec_receive_frame(decoder.get(), frame.get()) == 0) {
      // Has to come before the hash is pushed: the empty list marks the first frame. Rows are
      // copied one by one because linesize can exceed the width.
      if (video.frameHashes.empty())
        for (int y = 0; y < frame->height; ++y)
          video.firstFrameLuma.insert(video.firstFrameLuma.end(), frame->data[0] + y * frame->linesize[0],
                                      frame->data[0] + y * frame->linesize[0] + frame->width);
      video.frameHashes.push_back(hashPlanes(*frame));
    }
  };
  while (av_read_frame(format, packet.get()) >= 0) {
    if (packet->stream_index == index && avcodec_send_packet(decoder.get(), packet.get()) == 0) receive();
    av_packet_unref(packet.get());
  }
  // A null packet tells the decoder that the input is over, so it hands out the frames it still
  // holds, such as those delayed for reordering.
  avcodec_send_packet(decoder.get(), nullptr);
  receive();
  return video;
}

}  // namespace videotest
