/*
 * Turns float samples into compressed files through libavformat and libavcodec, and decodes such
 * files back for comparison. encodeMedia takes the muxer, encoder and bit rate from specOf, picks
 * the first sample format the encoder lists that store can write, opens the file and writes the
 * header. It then feeds frames of the codec's frame size through Encode::send, which writes each
 * packet to the muxer; a null frame flushes the encoder before the trailer. Encode holds the
 * library objects of one encode, so any early return releases them. referenceDecode decodes the
 * best audio stream packet by packet and collects the frame count and first channel through
 * appendFirstChannel.
 */
#include "tests/support/MediaEncoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace testsupport {

namespace {

// Muxer and encoder are looked up by these names; withoutInfoFrame turns off the MP3 muxer's
// "write_xing" option.
struct Spec {
    const char* muxer;
    const char* codec;
    std::int64_t bitRate;  // per stream; 0: the codec's own
    bool withoutInfoFrame = false;
};

Spec specOf(MediaFormat format) {
    switch (format) {
    case MediaFormat::Flac:
        return {"flac", "flac", 0};
    case MediaFormat::Mp3:
        return {"mp3", "libmp3lame", 192000};
    case MediaFormat::M4a:
        return {"ipod", "aac", 192000};
    case MediaFormat::OggVorbis:
        return {"ogg", "libvorbis", 192000};
    case MediaFormat::AifcMulaw:
        return {"aiff", "pcm_mulaw", 0};
    case MediaFormat::OggOpus:
        return {"ogg", "libopus", 96000};
    case MediaFormat::Mp3WithoutInfo:
        return {"mp3", "libmp3lame", 192000, true};
    case MediaFormat::AdtsAac:
        return {"adts", "aac", 192000};
    }
    // Reached only for a value outside the enumerators.
    return {"", "", 0};
}

// Everything one encode owns, released in any state.
struct Encode {
    AVFormatContext* out = nullptr;
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    AVStream* stream = nullptr;

    // The file opened by avio_open is closed on its own, before the format context is freed. The
    // free calls take null pointers, so an encode that failed partway is released too.
    ~Encode() {
        if (out && out->pb)
            avio_closep(&out->pb);
        avformat_free_context(out);
        avcodec_free_context(&codec);
        av_frame_free(&frame);
        av_packet_free(&packet);
    }

    // Sends one frame (null: the end) and writes every packet it gives.
    bool send(const AVFrame* f) {
        // EAGAIN (the encoder wants more input) and EOF (flushing is done) both end the draining
        // as success.
        if (avcodec_send_frame(codec, f) < 0)
            return false;
        for (;;) {
            const int r = avcodec_receive_packet(codec, packet);
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
                return true;
            if (r < 0)
                return false;
            // Packets carry the codec's 1/rate time base, but avformat_write_header may change the
            // stream's time base, so each packet is rescaled to it.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            if (av_interleaved_write_frame(out, packet) < 0)
                return false;
        }
    }
};

// x in -1 ... 1 as the codec's sample format, at sample index i of channel c.
void store(AVFrame* f, AVSampleFormat fmt, int c, int i, int channels, float x) {
    // The clamp keeps out-of-range input from wrapping. x = 1 gives 32768, which is capped to
    // 32767; x = -1 gives -32768, which fits.
    x = std::clamp(x, -1.0f, 1.0f);
    const bool planar = av_sample_fmt_is_planar(fmt);
    const int plane = planar ? c : 0;
    // Planar data has one plane per channel; packed data interleaves the channels in plane 0. For
    // example, stereo channel 1 of sample 3 lands at index 7.
    const int at = planar ? i : i * channels + c;
    switch (av_get_packed_sample_fmt(fmt)) {
    case AV_SAMPLE_FMT_S16:
        reinterpret_cast<std::int16_t*>(f->extended_data[plane])[at] =
            static_cast<std::int16_t>(std::lrint(std::min(x * 32768.0f, 32767.0f)));
        break;
    case AV_SAMPLE_FMT_S32:
        reinterpret_cast<std::int32_t*>(f->extended_data[plane])[at] =
            static_cast<std::int32_t>(std::llrint(std::min(x * 2147483648.0, 2147483647.0)));
        break;
    case AV_SAMPLE_FMT_FLT:
        reinterpret_cast<float*>(f->extended_data[plane])[at] = x;
        break;
    // Not reached, because encodeMedia only picks formats that supported accepts.
    default:
        break;
    }
}

// Must accept exactly the formats store can write.
bool supported(AVSampleFormat fmt) {
    const AVSampleFormat packed = av_get_packed_sample_fmt(fmt);
    return packed == AV_SAMPLE_FMT_S16 || packed == AV_SAMPLE_FMT_S32 || packed == AV_SAMPLE_FMT_FLT;
}

}  // namespace

const std::vector<MediaFormat>& allMediaFormats() {
    // The two formats that state no length are left out.
    static const std::vector<MediaFormat> all = {MediaFormat::Flac,      MediaFormat::Mp3,       MediaFormat::M4a,
                                                 MediaFormat::OggVorbis, MediaFormat::AifcMulaw, MediaFormat::OggOpus};
    return all;
}

const char* mediaExtension(MediaFormat format) {
    static const char* names[] = {".flac", ".mp3", ".m4a", ".ogg", ".aifc", ".opus", ".mp3", ".aac"};
    // Indexed by the enum's value, so both arrays must follow the enum's declaration order.
    return names[static_cast<int>(format)];
}

const char* mediaName(MediaFormat format) {
    static const char* names[] = {"flac", "mp3", "m4a", "ogg", "aifc", "opus", "mp3_without_info", "adts"};
    return names[static_cast<int>(format)];
}

bool encodeMedia(const std::string& path, MediaFormat format, const std::vector<float>& interleaved, int channels,
                 int rate, const std::string& title) {
    // Sets the libraries' global log level, which lasts beyond this call.
    av_log_set_level(AV_LOG_QUIET);
    if (channels <= 0 || rate <= 0)
        return false;
    const Spec spec = specOf(format);
    const AVCodec* encoder = avcodec_find_encoder_by_name(spec.codec);
    if (!encoder || !encoder->sample_fmts)
        return false;
    Encode e;
    if (avformat_alloc_output_context2(&e.out, nullptr, spec.muxer, path.c_str()) < 0 || !e.out)
        return false;
    // Together with the codec's bit-exact flag, this keeps the output bytes the same from run to
    // run.
    e.out->flags |= AVFMT_FLAG_BITEXACT;
    e.codec = avcodec_alloc_context3(encoder);
    e.stream = avformat_new_stream(e.out, nullptr);
    e.frame = av_frame_alloc();
    e.packet = av_packet_alloc();
    if (!e.codec || !e.stream || !e.frame || !e.packet)
        return false;
    AVSampleFormat fmt = AV_SAMPLE_FMT_NONE;
    // Takes the encoder's first listed format among those store handles.
    for (const AVSampleFormat* f = encoder->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f)
        if (supported(*f)) {
            fmt = *f;
            break;
        }
    if (fmt == AV_SAMPLE_FMT_NONE)
        return false;
    e.codec->sample_fmt = fmt;
    e.codec->sample_rate = rate;
    // A 1/rate time base lets pts count samples, so frame->pts can be the sample offset at.
    e.codec->time_base = AVRational{1, rate};
    av_channel_layout_default(&e.codec->ch_layout, channels);
    if (spec.bitRate > 0)
        e.codec->bit_rate = spec.bitRate;
    e.codec->flags |= AV_CODEC_FLAG_BITEXACT;
    // Muxers that want codec headers up front get them as extradata.
    if (e.out->oformat->flags & AVFMT_GLOBALHEADER)
        e.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(e.codec, encoder, nullptr) < 0)
        return false;
    if (avcodec_parameters_from_context(e.stream->codecpar, e.codec) < 0)
        return false;
    e.stream->time_base = e.codec->time_base;
    if (!title.empty()) {
        av_dict_set(&e.out->metadata, "title", title.c_str(), 0);
        av_dict_set(&e.stream->metadata, "title", title.c_str(), 0);
    }
    if (avio_open(&e.out->pb, path.c_str(), AVIO_FLAG_WRITE) < 0)
        return false;
    AVDictionary* options = nullptr;
    // Leaves out the MP3 information frame.
    if (spec.withoutInfoFrame)
        av_dict_set(&options, "write_xing", "0", 0);
    const int header = avformat_write_header(e.out, &options);
    av_dict_free(&options);
    if (header < 0)
        return false;

    // Integer division drops a trailing partial frame: 7 floats with 2 channels give 3 frames.
    const int total = static_cast<int>(interleaved.size() / static_cast<std::size_t>(channels));
    // A codec with no fixed frame size reports 0. The last block may be shorter: with 2500 frames
    // and a block of 1152, the blocks are 1152, 1152 and 196.
    const int block = e.codec->frame_size > 0 ? e.codec->frame_size : 1024;
    for (int at = 0; at < total; at += block) {
        const int n = std::min(block, total - at);
        // Drops the previous buffer, so each frame gets a fresh one of the right size.
        av_frame_unref(e.frame);
        e.frame->format = fmt;
        e.frame->sample_rate = rate;
        e.frame->nb_samples = n;
        if (av_channel_layout_copy(&e.frame->ch_layout, &e.codec->ch_layout) < 0 || av_frame_get_buffer(e.frame, 0) < 0)
            return false;
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < channels; ++c)
                store(e.frame, fmt, c, i, channels,
                      interleaved[static_cast<std::size_t>(at + i) * static_cast<std::size_t>(channels)
                                  + static_cast<std::size_t>(c)]);
        e.frame->pts = at;
        if (!e.send(e.frame))
            return false;
    }
    // The null frame drains the packets the encoder still holds back.
    if (!e.send(nullptr))
        return false;
    return av_write_trailer(e.out) >= 0;
}

namespace {

// The first channel of a decoded frame as floats, appended to out.
void appendFirstChannel(const AVFrame* f, std::vector<float>& out) {
    const auto fmt = static_cast<AVSampleFormat>(f->format);
    // The first channel is plane 0 when the data is planar; packed samples step over the other
    // channels.
    const int step = av_sample_fmt_is_planar(fmt) ? 1 : f->ch_layout.nb_channels;
    for (int i = 0; i < f->nb_samples; ++i) {
        const int at = i * step;
        switch (av_get_packed_sample_fmt(fmt)) {
        case AV_SAMPLE_FMT_FLT:
            out.push_back(reinterpret_cast<const float*>(f->extended_data[0])[at]);
            break;
        case AV_SAMPLE_FMT_S16:
            out.push_back(reinterpret_cast<const std::int16_t*>(f->extended_data[0])[at] / 32768.0f);
            break;
        case AV_SAMPLE_FMT_S32:
            out.push_back(
                static_cast<float>(reinterpret_cast<const std::int32_t*>(f->extended_data[0])[at] / 2147483648.0));
            break;
        // Formats not handled here still add zeros, so first stays as long as the frame count.
        default:
            out.push_back(0.0f);
            break;
        }
    }
}

}  // namespace

ReferenceDecode referenceDecode(const std::string& path) {
    av_log_set_level(AV_LOG_QUIET);
    ReferenceDecode result;
    AVFormatContext* in = nullptr;
    if (avformat_open_input(&in, path.c_str(), nullptr, nullptr) < 0)
        return result;
    const AVCodec* codec = nullptr;
    // stream is -1 when the stream info fails or no audio stream is found.
    const int stream = avformat_find_stream_info(in, nullptr) >= 0
                           ? av_find_best_stream(in, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0)
                           : -1;
    AVCodecContext* c = stream >= 0 && codec ? avcodec_alloc_context3(codec) : nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    if (c && packet && frame && avcodec_parameters_to_context(c, in->streams[stream]->codecpar) >= 0) {
        c->pkt_timebase = in->streams[stream]->time_base;
        if (avcodec_open2(c, codec, nullptr) >= 0) {
            // frames leaves -1 only once the decoder has opened, so -1 still marks a failure to
            // open.
            result.frames = 0;
            result.rate = c->sample_rate;
            const auto receive = [&] {
                // Takes every frame the decoder has ready after each packet.
                while (avcodec_receive_frame(c, frame) >= 0) {
                    result.frames += frame->nb_samples;
                    appendFirstChannel(frame, result.first);
                    av_frame_unref(frame);
                }
            };
            while (av_read_frame(in, packet) >= 0) {
                // Packets of other streams, and packets the decoder rejects, are dropped.
                if (packet->stream_index == stream && avcodec_send_packet(c, packet) >= 0)
                    receive();
                av_packet_unref(packet);
            }
            // The null packet starts draining, so the final receive collects the delayed frames.
            avcodec_send_packet(c, nullptr);
            receive();
        }
    }
    // Reached on every path, however far the setup got.
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&c);
    avformat_close_input(&in);
    return result;
}

}  // namespace testsupport
