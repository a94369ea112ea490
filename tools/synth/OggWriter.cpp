/*
 * Encodes interleaved 16-bit samples to an Ogg Vorbis file in one call. Samples go through the
 * encoder in chunks, come out as blocks, then packets, then Ogg pages, and each finished page is
 * written at once. The flag ok carries the first write failure through the loops: they stop, but
 * control still reaches the cleanup at the end. Header packets have to enter the stream before any
 * audio packet.
 */
#include "OggWriter.h"

#include <vorbis/vorbisenc.h>

#include <cstdio>
#include <algorithm>
#include <memory>

namespace synth {
namespace {

struct FileCloser {
    // unique_ptr doesn't call its deleter for a null pointer, so fclose is not reached when fopen
    // failed.
    void operator()(std::FILE* f) const { std::fclose(f); }
};

bool writePage(std::FILE* out, const ogg_page& page) {
    return std::fwrite(page.header, 1, size_t(page.header_len), out) == size_t(page.header_len) &&
           std::fwrite(page.body, 1, size_t(page.body_len), out) == size_t(page.body_len);
}

}  // namespace

bool writeOgg(const std::string& path, int sampleRate, int channels, const std::vector<int16_t>& samples,
              float quality, std::string& error) {
    if (channels < 1 || channels > 2 || sampleRate <= 0) {
        error = path + ": only mono or stereo can be encoded";
        return false;
    }
    std::unique_ptr<std::FILE, FileCloser> out(std::fopen(path.c_str(), "wb"));
    if (!out) {
        error = path + ": cannot be written";
        return false;
    }
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, sampleRate, quality) != 0) {
        vorbis_info_clear(&info);
        error = path + ": the Vorbis encoder refused the format";
        return false;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    // A fixed serial number keeps the build reproducible.
    ogg_stream_init(&stream, 0x44530001);

    bool ok = true;
    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    ogg_page page;
    // The headers end on a page of their own, as decoders expect.
    while (ok && ogg_stream_flush(&stream, &page) != 0) ok = writePage(out.get(), page);

    // Counts whole frames: 7 stereo samples give 3 frames, and the odd sample is dropped.
    const size_t frames = samples.size() / size_t(channels);
    const size_t chunk = 4096;
    size_t done = 0;
    bool ended = false;
    bool last = false;
    while (ok && !last) {
        // done never passes frames, so the unsigned subtraction can't wrap. With 10000 frames the
        // chunks are 4096, 4096 and 1808, then 0, which ends the stream.
        const size_t n = std::min(chunk, frames - done);
        if (n == 0) {
            vorbis_analysis_wrote(&dsp, 0);  // end of stream
            last = true;
        } else {
            float** buffer = vorbis_analysis_buffer(&dsp, int(n));
            for (size_t i = 0; i < n; ++i) {
                for (int c = 0; c < channels; ++c) {
                    // Maps the 16-bit range to floats: -32768 becomes -1.0 and 32767 just under
                    // 1.0.
                    buffer[c][i] = float(samples[(done + i) * size_t(channels) + size_t(c)]) / 32768.0f;
                }
            }
            vorbis_analysis_wrote(&dsp, int(n));
            done += n;
        }
        // One chunk may complete several blocks or none, so the encoder is drained before more
        // input is given.
        while (ok && vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (ok && vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
                ogg_stream_packetin(&stream, &packet);
                while (ok && ogg_stream_pageout(&stream, &page) != 0) {
                    ok = writePage(out.get(), page);
                    // The page marked as end of stream is the last one; having seen it makes the
                    // final flush unnecessary.
                    if (ogg_page_eos(&page)) ended = true;
                }
            }
        }
    }
    if (ok && !ended) {
        while (ok && ogg_stream_flush(&stream, &page) != 0) ok = writePage(out.get(), page);
    }
    // The block goes before the DSP state it was set up from, and info goes last because the DSP
    // state refers to it.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    // Buffered data may fail only when it reaches the disk. Flushing here catches that, since the
    // deleter ignores what fclose returns.
    if (ok && std::fflush(out.get()) != 0) ok = false;
    if (!ok) error = path + ": write failed";
    return ok;
}

}  // namespace synth
