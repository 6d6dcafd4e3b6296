// The layers and cells of a play or merge option, opened for reading: per-layer pictures at a
// timeline time and the mixed audio of every sounding cell.
#pragma once

#include "EngineObjects.h"
#include "MediaSource.h"

#include <atomic>
#include <memory>
#include <vector>

namespace QELVE {

class CLayerTimeline {
public:
    ~CLayerTimeline();
    // Pictures are fitted into boxW x boxH; audio comes at sampleRate and channels.
    void Build(const std::vector<QELVELayer*>& layers, int boxW, int boxH, int sampleRate, int channels);
    int LayerCount() const { return int(m_layers.size()); }
    // One sample per layer (null without a picture at t); the samples stay owned by the timeline
    // until the next call unless the caller adds a reference.
    void VideoAt(double t, std::vector<QELVEMediaSample*>& out);
    // Mixed audio of [t, t + frames / rate).
    void AudioAt(double t, int frames, int16_t* out);
    bool HasAudio() const;
    // Times only move forward (a produce): the readers of a cell are closed once the times asked
    // have passed its end, so that a long project holds the decoders of the cells at hand only.
    void SetForwardOnly(bool forward) { m_forwardOnly = forward; }
    // Whether some cell of a video or image kind could not be opened.
    bool HadOpenFailure() const { return m_openFailure; }

private:
    struct Cell {
        CCell* cell = nullptr;
        double start = 0, duration = 0, sourceStart = 0, sourceDuration = 0;
        int type = 0;
        std::unique_ptr<CVideoSource> video;
        std::unique_ptr<CAudioSource> audio;
        bool videoTried = false, audioTried = false;
        double audioNext = -1;  // media time the audio reader stands at
        std::string path;
    };
    struct Layer {
        std::vector<Cell> cells;
        CMediaSample* sample = nullptr;
        int lastW = 1, lastH = 1;  // size of the last picture, so a new sample takes a pooled buffer of it
        // Whether the pixels of the last three pictures kept as decoded were read, oldest first.
        // A produce decodes a picture while the one before it waits and the one before that is
        // composed: only the oldest one's is settled.
        std::shared_ptr<std::atomic<bool>> read[3];
    };
    Cell* CellAt(Layer& layer, double t, bool wantAudio);
    // A decoded frame that is, as it is, the picture the layer shows: planar 4:2:0 at its own
    // size in the box, upright.
    bool KeepsAsDecoded(const AVFrame* f, int rotation) const;
    // Its B, G, R, A rows come out opaque.
    static bool HasNoAlpha(const AVFrame* f);
    double MediaTime(const Cell& c, double t) const;

    std::vector<Layer> m_layers;
    int m_boxW = 0, m_boxH = 0, m_rate = 44100, m_channels = 2;
    bool m_openFailure = false;
    bool m_forwardOnly = false;
    std::vector<int16_t> m_tmp;
    std::vector<int32_t> m_acc;
};

}  // namespace QELVE
