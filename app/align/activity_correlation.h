#pragma once

#include <cstddef>
#include <memory>
#include <span>

namespace align {

// The cross-correlation of one fixed signal (the speech) with many others (the cues at each
// scale) over lags within ±maxLag frames, by FFT. The transforms and buffers are made once,
// for one padded size, and reused for every other signal; the speech is transformed once.
class ActivityCorrelation {
public:
    ActivityCorrelation(std::span<const float> speech, std::size_t maxLag);
    ~ActivityCorrelation();
    ActivityCorrelation(const ActivityCorrelation&) = delete;
    ActivityCorrelation& operator=(const ActivityCorrelation&) = delete;

    std::size_t maxLag() const { return _maxLag; }
    // The longest signal correlate() takes: frames beyond it could meet the speech only at a
    // lag outside ±maxLag.
    std::size_t maxSignalLength() const { return _speechLength + _maxLag; }

    // Fills correlation[lag + maxLag] = Σ_m signal[m] · speech[m + lag] for every lag in
    // −maxLag…maxLag (2·maxLag + 1 values; terms outside either signal count as zero).
    // Throws std::invalid_argument for a signal longer than maxSignalLength() or a wrong size.
    void correlate(std::span<const float> signal, std::span<float> correlation);

private:
    struct Transforms;  // FFTW's buffers and plans

    std::size_t _speechLength;
    std::size_t _maxLag;
    std::size_t _fftLength;
    std::unique_ptr<Transforms> _transforms;
};

// The smallest even length ≥ n whose only prime factors are 2, 3, 5 and 7: FFTW's fast sizes.
std::size_t fastFftLength(std::size_t n);

}  // namespace align
