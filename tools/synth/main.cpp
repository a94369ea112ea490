// ds_synth: renders a text score to a 44.1 kHz clip: Ogg Vorbis (what the game ships) or
// 16-bit WAV, chosen by the output's extension.
//
//   ds_synth SCORE OUT.ogg|OUT.wav  render one score
//   ds_synth --stats FILE.wav...  print length, peak, RMS and the loop seam step of WAV files
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "OggWriter.h"
#include "Renderer.h"
#include "Score.h"
#include "engine/audio/WavCodec.h"

namespace {

// libvorbis VBR quality (about 80 kbit/s for the stereo music): transparent for these
// synthesised timbres at a twentieth of the WAV size.
constexpr float kOggQuality = 0.2f;
// Silence ahead of an effect in its Ogg file (see main), in frames at 44.1 kHz.
constexpr int kLeadInFrames = 256;

int usage() {
    std::fprintf(stderr,
                 "usage: ds_synth SCORE OUT.ogg|OUT.wav\n"
                 "       ds_synth --stats FILE.wav...\n");
    return 2;
}

int stats(int argc, char** argv) {
    int status = 0;
    for (int a = 2; a < argc; ++a) {
        eng::PcmBuffer pcm;
        std::string error;
        if (!eng::WavCodec::readFile(argv[a], pcm, error)) {
            std::fprintf(stderr, "ds_synth: %s\n", error.c_str());
            status = 1;
            continue;
        }
        const size_t frames = pcm.frameCount();
        const int ch = pcm.channels;
        double sum = 0.0;
        int peak = 0;
        size_t clipped = 0;
        int maxStep = 0;
        for (size_t i = 0; i < pcm.samples.size(); ++i) {
            const int s = pcm.samples[i];
            sum += double(s) * s;
            peak = std::max(peak, std::abs(s));
            if (std::abs(s) >= 32767) ++clipped;
            if (i >= size_t(ch)) maxStep = std::max(maxStep, std::abs(s - pcm.samples[i - ch]));
        }
        int seam = 0;
        for (int c = 0; c < ch && frames > 1; ++c) {
            seam = std::max(seam, std::abs(pcm.samples[size_t(c)] -
                                           pcm.samples[(frames - 1) * size_t(ch) + size_t(c)]));
        }
        const double rms = std::sqrt(sum / double(std::max<size_t>(pcm.samples.size(), 1)));
        std::printf(
            "%s: %.4f s (%zu frames, %d ch), peak %.2f dBFS, RMS %.2f dBFS, "
            "clipped %zu, max step %d, seam step %d\n",
            argv[a], double(frames) / pcm.sampleRate, frames, ch,
            20.0 * std::log10(std::max(peak, 1) / 32767.0),
            20.0 * std::log10(std::max(rms, 1.0) / 32767.0), clipped, maxStep, seam);
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::string(argv[1]) == "--stats") return stats(argc, argv);
    if (argc != 3) return usage();
    try {
        const synth::Score score = synth::loadScore(argv[1]);
        const synth::Rendered r = synth::render(score);
        const std::string out = argv[2];
        const bool ogg = out.size() > 4 && out.compare(out.size() - 4, 4, ".ogg") == 0;
        eng::PcmBuffer pcm;
        pcm.sampleRate = synth::kSampleRate;
        pcm.channels = r.channels;
        pcm.samples = r.samples;
        if (ogg && !score.isLoop()) {
            // A lossy coder smears a sound's attack a little way back in time. A few
            // milliseconds of silence ahead of an effect keep that smear off its first sample,
            // which would otherwise click as the effect starts.
            pcm.samples.insert(pcm.samples.begin(), size_t(kLeadInFrames) * size_t(pcm.channels), int16_t{0});
        }
        std::string error;
        if (!(ogg ? synth::writeOgg(out, pcm.sampleRate, pcm.channels, pcm.samples, kOggQuality, error)
                  : eng::WavCodec::writeFile(out, pcm, error))) {
            std::fprintf(stderr, "ds_synth: %s\n", error.c_str());
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ds_synth: %s\n", e.what());
        return 1;
    }
    return 0;
}
