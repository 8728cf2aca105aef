// A small writer of Extended Module (XM) files: header, packed patterns, instruments with one
// 16-bit delta-coded sample each. Enough for the music our generators compose; no reading.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace xm {

// One pattern cell. note: 0 = none, 1-96 = C-0..B-7, 97 = key off. instrument: 0 = none, 1-128.
// volume: 0 = none, else the volume column byte (0x10 + v sets volume v = 0..64).
struct Cell {
    uint8_t note = 0;
    uint8_t instrument = 0;
    uint8_t volume = 0;
    uint8_t effect = 0;
    uint8_t param = 0;
};

constexpr uint8_t key_off = 97;
constexpr uint8_t effect_set_panning = 8;
constexpr uint8_t effect_volume_slide = 0xA;
constexpr uint8_t effect_sync = 32;  // 'W': carries a sync value for the show, no sound effect

inline uint8_t set_volume(int v) { return static_cast<uint8_t>(0x10 + (v < 0 ? 0 : v > 64 ? 64 : v)); }

// XM note number of a note name's pitch class (0 = C) in an octave (C-4 = 49).
inline uint8_t note(int pitch_class, int octave) { return static_cast<uint8_t>(octave * 12 + pitch_class + 1); }

struct Pattern {
    int rows = 64;
    int channels = 0;
    std::vector<Cell> cells;  // rows * channels, row-major

    Pattern(int row_count, int channel_count)
        : rows(row_count), channels(channel_count), cells(static_cast<size_t>(row_count * channel_count)) {}
    Cell& at(int row, int channel) { return cells.at(static_cast<size_t>(row * channels + channel)); }
    const Cell& at(int row, int channel) const { return cells.at(static_cast<size_t>(row * channels + channel)); }
};

struct EnvelopePoint {
    uint16_t tick;
    uint16_t value;  // 0-64
};

struct Instrument {
    std::string name;
    std::vector<int16_t> sample;  // one sample, 16-bit signed
    uint32_t loop_start = 0;      // in sample frames
    uint32_t loop_length = 0;     // 0 = no loop
    uint8_t volume = 64;
    int8_t finetune = 0;
    int8_t relative_note = 0;
    uint8_t panning = 128;
    std::vector<EnvelopePoint> volume_envelope;  // empty = envelope off
    int sustain_point = -1;                      // index into the envelope, -1 = none
    uint16_t fadeout = 0;
    uint8_t vibrato_type = 0, vibrato_sweep = 0, vibrato_depth = 0, vibrato_rate = 0;
};

struct Module {
    std::string name;
    int channels = 0;
    int speed = 6;
    int bpm = 125;
    std::vector<uint8_t> orders;
    std::vector<Pattern> patterns;
    std::vector<Instrument> instruments;
};

namespace detail {

inline void put8(std::vector<uint8_t>& out, uint32_t v) { out.push_back(static_cast<uint8_t>(v)); }
inline void put16(std::vector<uint8_t>& out, uint32_t v) {
    put8(out, v & 0xFF);
    put8(out, (v >> 8) & 0xFF);
}
inline void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}
inline void put_text(std::vector<uint8_t>& out, const std::string& s, size_t width) {
    for (size_t i = 0; i < width; ++i) put8(out, i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
}

// Packed pattern data: each cell is a flag byte (80h | which fields follow) and the fields;
// a cell with all five fields is written unpacked (5 bytes).
inline std::vector<uint8_t> pack_pattern(const Pattern& p) {
    std::vector<uint8_t> data;
    for (const Cell& c : p.cells) {
        uint8_t flags = 0x80;
        if (c.note) flags |= 0x01;
        if (c.instrument) flags |= 0x02;
        if (c.volume) flags |= 0x04;
        if (c.effect) flags |= 0x08;
        if (c.param) flags |= 0x10;
        if (flags == 0x9F) {
            for (uint8_t b : {c.note, c.instrument, c.volume, c.effect, c.param}) put8(data, b);
            continue;
        }
        put8(data, flags);
        if (c.note) put8(data, c.note);
        if (c.instrument) put8(data, c.instrument);
        if (c.volume) put8(data, c.volume);
        if (c.effect) put8(data, c.effect);
        if (c.param) put8(data, c.param);
    }
    return data;
}

}  // namespace detail

// Serialises the module. Throws std::runtime_error on a structure XM cannot hold.
inline std::vector<uint8_t> serialise(const Module& m) {
    using namespace detail;
    if (m.orders.empty() || m.orders.size() > 256) throw std::runtime_error("XM: 1-256 orders");
    if (m.channels < 1 || m.channels > 32) throw std::runtime_error("XM: 1-32 channels");
    if (m.patterns.empty() || m.patterns.size() > 256) throw std::runtime_error("XM: 1-256 patterns");
    if (m.instruments.size() > 128) throw std::runtime_error("XM: at most 128 instruments");

    std::vector<uint8_t> out;
    put_text(out, "Extended Module: ", 17);
    put_text(out, m.name, 20);
    put8(out, 0x1A);
    put_text(out, "assets generator", 20);
    put16(out, 0x0104);
    put32(out, 276);  // header size, counted from this field
    put16(out, static_cast<uint32_t>(m.orders.size()));
    put16(out, 0);  // restart position
    put16(out, static_cast<uint32_t>(m.channels));
    put16(out, static_cast<uint32_t>(m.patterns.size()));
    put16(out, static_cast<uint32_t>(m.instruments.size()));
    put16(out, 1);  // linear frequency table
    put16(out, static_cast<uint32_t>(m.speed));
    put16(out, static_cast<uint32_t>(m.bpm));
    for (size_t i = 0; i < 256; ++i) put8(out, i < m.orders.size() ? m.orders[i] : 0);

    for (const Pattern& p : m.patterns) {
        if (p.channels != m.channels) throw std::runtime_error("XM: pattern channel count");
        if (p.rows < 1 || p.rows > 256) throw std::runtime_error("XM: 1-256 rows");
        std::vector<uint8_t> data = pack_pattern(p);
        if (data.size() > 0xFFFF) throw std::runtime_error("XM: pattern too large");
        put32(out, 9);
        put8(out, 0);
        put16(out, static_cast<uint32_t>(p.rows));
        put16(out, static_cast<uint32_t>(data.size()));
        out.insert(out.end(), data.begin(), data.end());
    }

    for (const Instrument& ins : m.instruments) {
        if (ins.volume_envelope.size() > 12) throw std::runtime_error("XM: at most 12 envelope points");
        const size_t start = out.size();
        put32(out, 263);  // instrument header size
        put_text(out, ins.name, 22);
        put8(out, 0);
        put16(out, 1);    // one sample
        put32(out, 40);   // sample header size
        for (int k = 0; k < 96; ++k) put8(out, 0);  // every note plays sample 0
        for (size_t k = 0; k < 12; ++k) {
            EnvelopePoint pt = k < ins.volume_envelope.size() ? ins.volume_envelope[k] : EnvelopePoint{0, 0};
            put16(out, pt.tick);
            put16(out, pt.value);
        }
        for (int k = 0; k < 12; ++k) put32(out, k == 0 ? 32u << 16 : 0);  // flat panning envelope (off)
        put8(out, static_cast<uint32_t>(ins.volume_envelope.size()));
        put8(out, 0);
        put8(out, ins.sustain_point < 0 ? 0 : static_cast<uint32_t>(ins.sustain_point));
        put8(out, 0);
        put8(out, 0);
        put8(out, 0);
        put8(out, 0);
        put8(out, 0);
        uint8_t vol_type = ins.volume_envelope.empty() ? 0 : 1;
        if (!ins.volume_envelope.empty() && ins.sustain_point >= 0) vol_type |= 2;
        put8(out, vol_type);
        put8(out, 0);
        put8(out, ins.vibrato_type);
        put8(out, ins.vibrato_sweep);
        put8(out, ins.vibrato_depth);
        put8(out, ins.vibrato_rate);
        put16(out, ins.fadeout);
        while (out.size() - start < 263) put8(out, 0);  // reserved

        const uint32_t frames = static_cast<uint32_t>(ins.sample.size());
        if (ins.loop_length && ins.loop_start + ins.loop_length > frames) throw std::runtime_error("XM: loop past sample end");
        put32(out, frames * 2);
        put32(out, ins.loop_start * 2);
        put32(out, ins.loop_length * 2);
        put8(out, ins.volume);
        put8(out, static_cast<uint8_t>(ins.finetune));
        put8(out, (ins.loop_length ? 1 : 0) | 0x10);  // forward loop, 16-bit
        put8(out, ins.panning);
        put8(out, static_cast<uint8_t>(ins.relative_note));
        put8(out, 0);
        put_text(out, ins.name, 22);

        int16_t previous = 0;
        for (int16_t s : ins.sample) {
            put16(out, static_cast<uint16_t>(static_cast<uint16_t>(s) - static_cast<uint16_t>(previous)));
            previous = s;
        }
    }
    return out;
}

}  // namespace xm
