/*
 * Encodes RGBA pictures as H.264 and muxes them into an MP4 file through FFmpeg. The constructor
 * sets up the encoder, the stream, the open file and the colour converter in the order FFmpeg
 * needs. Each write() converts one picture to YUV, numbers it and sends it to the encoder, and
 * drain() moves whatever packets are ready into the file. finish() flushes the encoder the same
 * way before it writes the trailer, without which the MP4 is not complete.
 */
#include "app/replay/Mp4Writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <string>

#include "platform/render/Texture.h"

namespace replay {

namespace {

std::string avMessage(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

}  // namespace

// Owns the FFmpeg objects. When the Mp4Writer constructor throws halfway, its destructor does not
// run, but this one does, so it must cope with members that are still null.
struct Mp4Writer::Codec {
  AVFormatContext* format = nullptr;
  AVCodecContext* encoder = nullptr;
  AVStream* stream = nullptr;
  SwsContext* toYuv = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  bool fileOpen = false;

  ~Codec() {
    av_packet_free(&packet);
    av_frame_free(&frame);
    sws_freeContext(toYuv);
    avcodec_free_context(&encoder);
    if (format) {
      // The file handle hangs on the format context, so it is closed before the context is freed.
      if (fileOpen) avio_closep(&format->pb);
      avformat_free_context(format);
    }
  }
};

Mp4Writer::Mp4Writer(const std::filesystem::path& path, const VideoSettings& settings)
    : m_codec(std::make_unique<Codec>()), m_path(path) {
  const std::string name = path.string();
  const auto fail = [&](const std::string& what) { throw VideoError("cannot write the video " + name + ": " + what); };
  if (settings.width <= 0 || settings.height <= 0 || settings.width % 2 || settings.height % 2)
    fail("its size " + std::to_string(settings.width) + " x " + std::to_string(settings.height) +
         " is not even and positive");
  if (settings.framesPerSecond <= 0) fail("the frame rate must be positive");

  // libx264 is preferred by name; otherwise FFmpeg's default H.264 encoder is taken.
  const AVCodec* h264 = avcodec_find_encoder_by_name("libx264");
  if (!h264) h264 = avcodec_find_encoder(AV_CODEC_ID_H264);
  if (!h264) fail("this FFmpeg has no H.264 encoder");

  // This level holds for the whole process, not just for this video.
  av_log_set_level(AV_LOG_ERROR);  // the encoder's statistics would flood the progress lines
  Codec& c = *m_codec;
  if (avformat_alloc_output_context2(&c.format, nullptr, "mp4", name.c_str()) < 0 || !c.format) fail("no MP4 muxer");
  c.format->flags |= AVFMT_FLAG_BITEXACT;
  c.encoder = avcodec_alloc_context3(h264);
  c.encoder->width = settings.width;
  c.encoder->height = settings.height;
  c.encoder->pix_fmt = AV_PIX_FMT_YUV420P;
  // Time is counted in frames: at 10 frames a second one tick is 1/10 s, and a frame's timestamp
  // is simply its number.
  c.encoder->time_base = AVRational{1, settings.framesPerSecond};
  c.encoder->framerate = AVRational{settings.framesPerSecond, 1};
  // A key frame at least every two seconds, which bounds how far a player must decode when it
  // seeks.
  c.encoder->gop_size = settings.framesPerSecond * 2;
  c.encoder->thread_count = settings.threads;
  c.encoder->flags |= AV_CODEC_FLAG_BITEXACT;
  // MP4 keeps the codec's headers once for the file rather than in the stream. The flag must be
  // set before the encoder is opened, and the parameters copied to the stream after it, since
  // opening produces those headers.
  if (c.format->oformat->flags & AVFMT_GLOBALHEADER) c.encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  // Replays are mostly still UI over a slowly moving picture: a fast preset keeps up with play.
  av_opt_set(c.encoder->priv_data, "preset", "superfast", 0);
  // The results of these two settings are not checked: an encoder that lacks the options goes on
  // with its own defaults.
  av_opt_set(c.encoder->priv_data, "crf", "23", 0);
  if (const int r = avcodec_open2(c.encoder, h264, nullptr); r < 0) fail("the encoder refused: " + avMessage(r));

  c.stream = avformat_new_stream(c.format, nullptr);
  if (!c.stream) fail("no stream");
  // Only a hint: avformat_write_header() may choose another time base, which is why drain()
  // rescales each packet.
  c.stream->time_base = c.encoder->time_base;
  avcodec_parameters_from_context(c.stream->codecpar, c.encoder);

  if (const int r = avio_open(&c.format->pb, name.c_str(), AVIO_FLAG_WRITE); r < 0) fail(avMessage(r));
  c.fileOpen = true;
  if (const int r = avformat_write_header(c.format, nullptr); r < 0) fail(avMessage(r));

  c.toYuv = sws_getContext(settings.width, settings.height, AV_PIX_FMT_RGBA, settings.width, settings.height,
                           AV_PIX_FMT_YUV420P, SWS_BILINEAR | SWS_BITEXACT, nullptr, nullptr, nullptr);
  c.frame = av_frame_alloc();
  c.packet = av_packet_alloc();
  if (!c.toYuv || !c.frame || !c.packet) fail("out of memory");
  c.frame->format = AV_PIX_FMT_YUV420P;
  c.frame->width = settings.width;
  c.frame->height = settings.height;
  if (const int r = av_frame_get_buffer(c.frame, 0); r < 0) fail(avMessage(r));
}

Mp4Writer::~Mp4Writer() {
  if (m_finished) return;
  try {
    finish();
  } catch (const VideoError&) {
    // An unfinished file is all that is left; the caller that cared called finish().
  }
}

namespace {

// Hands the encoder's waiting packets to the muxer.
void drain(AVCodecContext* encoder, AVFormatContext* format, AVStream* stream, AVPacket* packet,
           const std::string& name) {
  // One frame sent may yield no packet or several. EAGAIN means that the encoder wants more
  // frames, EOF that a flush has given its last packet; both end the loop normally.
  for (;;) {
    const int r = avcodec_receive_packet(encoder, packet);
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return;
    if (r < 0) throw VideoError("cannot encode the video " + name + ": " + avMessage(r));
    packet->duration = 1;  // one frame: without it the last frame falls outside the edit list
    // From frame numbers to the muxer's ticks: at 10 frames a second, with a stream time base of
    // 1/10240, frame 3 becomes 3072 and its duration 1024.
    av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
    packet->stream_index = stream->index;
    // The muxer takes over the packet's data and leaves the packet blank, ready for the next
    // round.
    if (const int w = av_interleaved_write_frame(format, packet); w < 0)
      throw VideoError("cannot write the video " + name + ": " + avMessage(w));
  }
}

}  // namespace

void Mp4Writer::write(const render::Texture2D& picture) {
  Codec& c = *m_codec;
  const std::string name = m_path.string();
  if (m_finished) throw VideoError("the video " + name + " is already finished");
  if (picture.format() != render::TextureFormat::RGBA32 || picture.width() != c.encoder->width ||
      picture.height() != c.encoder->height)
    throw VideoError("a frame of " + std::to_string(picture.width()) + " x " + std::to_string(picture.height()) +
                     " does not fit the video " + name + " of " + std::to_string(c.encoder->width) + " x " +
                     std::to_string(c.encoder->height) + " RGBA");
  // The encoder may still hold the buffer of the last frame; this gives the frame a buffer of its
  // own before it is overwritten.
  if (const int r = av_frame_make_writable(c.frame); r < 0) throw VideoError(avMessage(r));
  // The picture is bottom row first; the video top row first: start at the last row, step back.
  const int stride = picture.width() * 4;
  // For a picture of 4 x 2 the stride is 16 bytes: reading starts at byte 16 and steps by -16, so
  // the flip needs no extra copy.
  const std::uint8_t* lastRow = picture.rawTextureData().data() +
                                static_cast<std::size_t>(picture.height() - 1) * static_cast<std::size_t>(stride);
  const std::uint8_t* planes[1] = {lastRow};
  const int strides[1] = {-stride};
  sws_scale(c.toYuv, planes, strides, 0, picture.height(), c.frame->data, c.frame->linesize);
  c.frame->pts = m_frames++;
  if (const int r = avcodec_send_frame(c.encoder, c.frame); r < 0)
    throw VideoError("cannot encode the video " + name + ": " + avMessage(r));
  drain(c.encoder, c.format, c.stream, c.packet, name);
}

void Mp4Writer::finish() {
  if (m_finished) return;
  // Set before anything can fail, so that the destructor does not try to flush and close a second
  // time.
  m_finished = true;
  Codec& c = *m_codec;
  const std::string name = m_path.string();
  // A null frame tells the encoder that no more will come, so drain() gets the pictures it held
  // back.
  avcodec_send_frame(c.encoder, nullptr);
  drain(c.encoder, c.format, c.stream, c.packet, name);
  if (const int r = av_write_trailer(c.format); r < 0)
    throw VideoError("cannot finish the video " + name + ": " + avMessage(r));
  if (const int r = avio_closep(&c.format->pb); r < 0)
    throw VideoError("cannot close the video " + name + ": " + avMessage(r));
  c.fileOpen = false;
}

}  // namespace replay
