#include "Platform/Media/OSMediaDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libswresample/swresample.h>
}

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

constexpr std::int64_t kMaxFrames = INT32_MAX;
// Input rates a frame may have: a damaged stream claiming a rate far outside
// them would make the resampler's output (and its buffers) explode.
constexpr int kMinInputRate = 1000;
constexpr int kMaxInputRate = 1536000;

void silenceLibraryLog() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

std::string errorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// The name after the last "/" or "\", cut at its last ".".
std::string nameWithoutExtension(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// Whether the length the file states is the audio the decoder delivers. Only
// for a lossless stream whose container knows its length: a lossy codec's
// stated length holds the encoder's delay and padding, which the decoder
// removes (an MP3's information frame, an Opus or AAC file), or the
// container only estimates it from the bit rate (an MP3 without that frame,
// ADTS AAC).
bool statedLengthIsExact(const AVFormatContext* f, const AVStream* st) {
    const AVCodecDescriptor* codec = avcodec_descriptor_get(st->codecpar->codec_id);
    return codec != nullptr && (codec->props & AV_CODEC_PROP_LOSSLESS) != 0 && (codec->props & AV_CODEC_PROP_LOSSY) == 0
           && st->codecpar->initial_padding == 0 && st->codecpar->trailing_padding == 0
           && f->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE;
}

// ceil(duration x timeBase x rate); -1 when it cannot be told.
std::int64_t framesAtRate(std::int64_t duration, AVRational timeBase, int rate) {
    if (duration == AV_NOPTS_VALUE || duration < 0 || timeBase.num <= 0 || timeBase.den <= 0)
        return -1;
    const std::int64_t frames =
        av_rescale_rnd(duration, static_cast<std::int64_t>(timeBase.num) * rate, timeBase.den, AV_ROUND_UP);
    return frames < 0 ? -1 : frames;
}

// Where converted frames go: the caller's buffers (at most limit frames), or
// a scratch buffer that only counts them.
struct Sink {
    float* dest[2] = {nullptr, nullptr};
    std::int64_t limit = 0;
    std::int64_t written = 0;
    std::vector<float> scratch;

    bool counting() const { return dest[0] == nullptr; }
    bool full() const { return counting() ? written >= kMaxFrames : written >= limit; }
};

struct Decoding {
    AVCodecContext* codec = nullptr;
    SwrContext* swr = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int outChannels = 2;
    // What the resampler was set up for.
    int inFormat = -1;
    int inRate = 0;
    AVChannelLayout inLayout{};

    ~Decoding() {
        swr_free(&swr);
        avcodec_free_context(&codec);
        av_packet_free(&packet);
        av_frame_free(&frame);
        av_channel_layout_uninit(&inLayout);
    }
};

// Runs the resampler once (in null: drains it) into the sink. Frames
// produced, or a negative error.
int convert(Decoding& d, Sink& sink, const std::uint8_t** in, int inFrames) {
    std::uint8_t* out[2];
    int room;
    if (sink.counting()) {
        const int bound = swr_get_out_samples(d.swr, inFrames);
        if (bound < 0)
            return bound;
        room = std::max(bound, 1);
        sink.scratch.resize(static_cast<std::size_t>(room) * 2);
        out[0] = reinterpret_cast<std::uint8_t*>(sink.scratch.data());
        out[1] = reinterpret_cast<std::uint8_t*>(sink.scratch.data() + room);
    } else {
        // Never more room than this input can give: the resampler prepares
        // buffers for the room it is offered.
        const int bound = swr_get_out_samples(d.swr, inFrames);
        if (bound < 0)
            return bound;
        room = static_cast<int>(std::min<std::int64_t>(sink.limit - sink.written, std::max(bound, 1)));
        out[0] = reinterpret_cast<std::uint8_t*>(sink.dest[0] + sink.written);
        out[1] = reinterpret_cast<std::uint8_t*>(sink.dest[1] + sink.written);
    }
    const int n = swr_convert(d.swr, out, room, in, inFrames);
    if (n > 0)
        sink.written += n;
    return n;
}

// Takes what the resampler still holds (the end of the stream or of one
// input format).
void drain(Decoding& d, Sink& sink) {
    if (!d.swr)
        return;
    while (!sink.full() && convert(d, sink, nullptr, 0) > 0) {
    }
}

bool sameLayout(const AVChannelLayout& a, const AVChannelLayout& b) {
    return av_channel_layout_compare(&a, &b) == 0;
}

// Sets the resampler up for the frame's format, rate and layout (after
// draining one set up for another). False when it cannot convert them.
bool configure(Decoding& d, Sink& sink, const AVFrame* f, int rate) {
    AVChannelLayout layout{};
    const int channels = f->ch_layout.nb_channels;
    if (channels <= 0 || f->sample_rate < kMinInputRate || f->sample_rate > kMaxInputRate || f->format < 0)
        return false;
    // One channel is mono whatever it is called, so that it reaches the
    // mono output at unity.
    if (channels == 1)
        av_channel_layout_default(&layout, 1);
    else if (f->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || !av_channel_layout_check(&f->ch_layout))
        av_channel_layout_default(&layout, channels);
    else if (av_channel_layout_copy(&layout, &f->ch_layout) < 0)
        return false;
    if (d.swr && d.inFormat == f->format && d.inRate == f->sample_rate && sameLayout(d.inLayout, layout)) {
        av_channel_layout_uninit(&layout);
        return true;
    }
    drain(d, sink);
    swr_free(&d.swr);
    av_channel_layout_uninit(&d.inLayout);
    d.inLayout = layout;
    d.inFormat = f->format;
    d.inRate = f->sample_rate;
    AVChannelLayout outLayout{};
    av_channel_layout_default(&outLayout, d.outChannels);
    const int made = swr_alloc_set_opts2(&d.swr, &outLayout, AV_SAMPLE_FMT_FLTP, rate, &d.inLayout,
                                         static_cast<AVSampleFormat>(f->format), f->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&outLayout);
    if (made < 0 || swr_init(d.swr) < 0) {
        swr_free(&d.swr);
        d.inFormat = -1;
        return false;
    }
    return true;
}

// Converts every frame the decoder has ready; a frame that fails is skipped.
void receiveFrames(Decoding& d, Sink& sink, int rate) {
    while (!sink.full()) {
        const int r = avcodec_receive_frame(d.codec, d.frame);
        if (r < 0)
            return;  // EAGAIN, EOF, or a frame that did not decode
        if (d.frame->nb_samples > 0 && configure(d, sink, d.frame, rate))
            convert(d, sink, const_cast<const std::uint8_t**>(d.frame->extended_data), d.frame->nb_samples);
        av_frame_unref(d.frame);
    }
}

}  // namespace

struct OSMediaDecoder::Input {
    AVFormatContext* format = nullptr;
    int stream = -1;

    ~Input() { avformat_close_input(&format); }

    // Opens path through the file protocol alone: "file:" in front keeps
    // any other protocol name in the path from being taken as one, and the
    // white list keeps what the file names (playlists, references) local.
    static std::unique_ptr<Input> open(const std::string& path) {
        auto in = std::make_unique<Input>();
        AVDictionary* options = nullptr;
        av_dict_set(&options, "protocol_whitelist", "file", 0);
        const std::string url = "file:" + path;
        const int r = avformat_open_input(&in->format, url.c_str(), nullptr, &options);
        av_dict_free(&options);
        if (r < 0 || avformat_find_stream_info(in->format, nullptr) < 0)
            return nullptr;
        return in;
    }

    // Decodes the stream into the sink. Frames delivered; -1 when the
    // decoder does not start (reason says why).
    std::int64_t decode(Sink& sink, int rate, std::string& reason) {
        const AVStream* st = format->streams[stream];
        const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
        if (!codec) {
            reason = errorText(AVERROR_DECODER_NOT_FOUND);
            return -1;
        }
        Decoding d;
        d.codec = avcodec_alloc_context3(codec);
        d.packet = av_packet_alloc();
        d.frame = av_frame_alloc();
        if (!d.codec || !d.packet || !d.frame) {
            reason = errorText(AVERROR(ENOMEM));
            return -1;
        }
        int r = avcodec_parameters_to_context(d.codec, st->codecpar);
        if (r >= 0) {
            d.codec->pkt_timebase = st->time_base;
            r = avcodec_open2(d.codec, codec, nullptr);
        }
        if (r < 0) {
            reason = errorText(r);
            return -1;
        }
        d.outChannels = st->codecpar->ch_layout.nb_channels == 1 ? 1 : 2;
        while (!sink.full() && av_read_frame(format, d.packet) >= 0) {
            if (d.packet->stream_index == stream) {
                // A packet the decoder refuses is skipped; one it cannot
                // take yet is given again once its frames are out.
                const int sent = avcodec_send_packet(d.codec, d.packet);
                receiveFrames(d, sink, rate);
                if (sent == AVERROR(EAGAIN) && avcodec_send_packet(d.codec, d.packet) >= 0)
                    receiveFrames(d, sink, rate);
            }
            av_packet_unref(d.packet);
        }
        if (!sink.full()) {
            avcodec_send_packet(d.codec, nullptr);
            receiveFrames(d, sink, rate);
            drain(d, sink);
        }
        // Only the mono output's left channel was written.
        if (d.outChannels == 1 && !sink.counting() && sink.dest[1] != sink.dest[0])
            std::memcpy(sink.dest[1], sink.dest[0], static_cast<std::size_t>(sink.written) * sizeof(float));
        return sink.written;
    }
};

OSMediaDecoder::OSMediaDecoder() = default;

OSMediaDecoder::~OSMediaDecoder() = default;

std::uint32_t OSMediaDecoder::open(const char* path, std::string* title, float rate) {
    input_.reset();
    count_ = 0;
    path_.clear();
    if (!path || !*path || !(rate >= 1.0f) || !(rate < 2147483648.0f))
        return 0;
    // Only an existing regular file: no URL, device, FIFO or folder.
    struct stat info {};
    if (::stat(path, &info) != 0 || !S_ISREG(info.st_mode))
        return 0;
    silenceLibraryLog();
    std::unique_ptr<Input> in = Input::open(path);
    if (!in)
        return 0;
    AVFormatContext* f = in->format;
    // The first audio stream that the libraries can decode.
    const AVCodec* codec = nullptr;
    const int stream = av_find_best_stream(f, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (title) {
        const AVDictionaryEntry* tag = av_dict_get(f->metadata, "title", nullptr, 0);
        if (!tag && stream >= 0)
            tag = av_dict_get(f->streams[stream]->metadata, "title", nullptr, 0);
        if (tag && tag->value)
            *title = tag->value;
        if (title->empty())
            *title = nameWithoutExtension(path);
    }
    if (stream < 0 || !codec)
        return 0;
    in->stream = stream;
    const int wanted = static_cast<int>(rate);
    const AVStream* st = f->streams[stream];
    std::int64_t frames = -1;
    if (statedLengthIsExact(f, st)) {
        frames = framesAtRate(st->duration, st->time_base, wanted);
        if (frames < 0)
            frames = framesAtRate(f->duration, AV_TIME_BASE_Q, wanted);
    }
    if (frames < 0) {
        // No length to trust: count by decoding (the same decoding getData
        // does, so the count is exactly what it delivers), then start again.
        Sink counter;
        std::string reason;
        frames = in->decode(counter, wanted, reason);
        in = frames > 0 ? Input::open(path) : nullptr;
        if (!in)
            return 0;
        in->stream = stream;
    }
    if (frames <= 0 || frames > kMaxFrames)
        return 0;
    input_ = std::move(in);
    path_ = path;
    rate_ = wanted;
    count_ = static_cast<std::uint32_t>(frames);
    return count_;
}

bool OSMediaDecoder::getData(float** channels) {
    if (!input_ || !channels || !channels[0] || !channels[1])
        return false;
    const std::unique_ptr<Input> in = std::move(input_);
    Sink sink;
    sink.dest[0] = channels[0];
    sink.dest[1] = channels[1];
    sink.limit = count_;
    std::string reason;
    const std::int64_t delivered = in->decode(sink, rate_, reason);
    if (delivered < 0) {
        std::fprintf(stderr, "%s\n", reason.c_str());
        return false;
    }
    // Frames the file did not deliver are silence, not what the buffers held.
    for (float* channel : {channels[0], channels[1]})
        std::fill(channel + delivered, channel + count_, 0.0f);
    return true;
}
