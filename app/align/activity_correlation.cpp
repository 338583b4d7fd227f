#include "align/activity_correlation.h"

#include <fftw3.h>

#include <algorithm>
#include <mutex>
#include <stdexcept>

namespace align {

namespace {

struct FftwFree {
    void operator()(void* memory) const { fftwf_free(memory); }
};

// FFTW's planner keeps global state; other parts of the process (the speech detector) may plan
// on other threads, so every planner call in the process is made to take FFTW's own lock.
void makePlannerThreadSafe() {
    static std::once_flag once;
    std::call_once(once, [] { fftwf_make_planner_thread_safe(); });
}

bool hasOnlySmallFactors(std::size_t n) {
    for (const std::size_t p : {2, 3, 5, 7})
        while (n % p == 0) n /= p;
    return n == 1;
}

}  // namespace

struct ActivityCorrelation::Transforms {
    std::unique_ptr<float[], FftwFree> real;
    std::unique_ptr<fftwf_complex[], FftwFree> spectrum;
    std::unique_ptr<fftwf_complex[], FftwFree> speechSpectrum;
    fftwf_plan forward = nullptr;
    fftwf_plan backward = nullptr;

    ~Transforms() {
        if (forward) fftwf_destroy_plan(forward);
        if (backward) fftwf_destroy_plan(backward);
    }
};

std::size_t fastFftLength(std::size_t n) {
    n = std::max<std::size_t>(n, 2);
    n += n % 2;
    while (!hasOnlySmallFactors(n)) n += 2;
    return n;
}

ActivityCorrelation::ActivityCorrelation(std::span<const float> speech, std::size_t maxLag)
    : _speechLength(speech.size()),
      _maxLag(maxLag),
      // A lag wraps round the circular correlation into another lag within ±maxLag only if the
      // length is below the longer signal plus maxLag; the cue signal may be speech + maxLag long.
      _fftLength(fastFftLength(speech.size() + 2 * maxLag + 1)),
      _transforms(std::make_unique<Transforms>()) {
    makePlannerThreadSafe();
    Transforms& t = *_transforms;
    const std::size_t bins = _fftLength / 2 + 1;
    t.real.reset(fftwf_alloc_real(_fftLength));
    t.spectrum.reset(fftwf_alloc_complex(bins));
    t.speechSpectrum.reset(fftwf_alloc_complex(bins));
    if (!t.real || !t.spectrum || !t.speechSpectrum) throw std::bad_alloc();
    // Measuring plans would take seconds at these sizes for a few per cent.
    const int n = static_cast<int>(_fftLength);
    t.forward = fftwf_plan_dft_r2c_1d(n, t.real.get(), t.spectrum.get(), FFTW_ESTIMATE);
    t.backward = fftwf_plan_dft_c2r_1d(n, t.spectrum.get(), t.real.get(), FFTW_ESTIMATE);
    if (!t.forward || !t.backward) throw std::runtime_error("FFTW could not plan the correlation");

    std::copy(speech.begin(), speech.end(), t.real.get());
    std::fill(t.real.get() + speech.size(), t.real.get() + _fftLength, 0.0f);
    // The same plan on other arrays of the same alignment (both come from fftwf_alloc_*).
    fftwf_execute_dft_r2c(t.forward, t.real.get(), t.speechSpectrum.get());
}

ActivityCorrelation::~ActivityCorrelation() = default;

void ActivityCorrelation::correlate(std::span<const float> signal, std::span<float> correlation) {
    if (signal.size() > maxSignalLength()) throw std::invalid_argument("signal longer than the correlation allows");
    if (correlation.size() != 2 * _maxLag + 1) throw std::invalid_argument("correlation needs 2 * maxLag + 1 values");
    Transforms& t = *_transforms;
    std::copy(signal.begin(), signal.end(), t.real.get());
    std::fill(t.real.get() + signal.size(), t.real.get() + _fftLength, 0.0f);
    fftwf_execute(t.forward);

    // conj(signal) · speech is the spectrum of Σ_m signal[m] · speech[m + lag]; the inverse
    // transform is unnormalised, so 1 / length goes in here.
    const float norm = 1.0f / static_cast<float>(_fftLength);
    const std::size_t bins = _fftLength / 2 + 1;
    for (std::size_t k = 0; k < bins; ++k) {
        const float sr = t.spectrum[k][0], si = t.spectrum[k][1];
        const float ar = t.speechSpectrum[k][0], ai = t.speechSpectrum[k][1];
        t.spectrum[k][0] = (sr * ar + si * ai) * norm;
        t.spectrum[k][1] = (sr * ai - si * ar) * norm;
    }
    fftwf_execute(t.backward);

    // Negative lags sit at the end of the circular result.
    const std::size_t maxLag = _maxLag;
    for (std::size_t i = 0; i < maxLag; ++i) correlation[i] = t.real[_fftLength - maxLag + i];
    for (std::size_t lag = 0; lag <= maxLag; ++lag) correlation[maxLag + lag] = t.real[lag];
}

}  // namespace align
