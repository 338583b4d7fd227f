// The player page's subtitle alignment: the speech of the open video, found by the host, is
// matched with the cues of its subtitle file; the correction is offered, and applied on 调整 as
// the video's subtitle offset and scale. Nothing holds the window meanwhile.
#include <qcoro/qcorofuture.h>
#include <tessa/engine/errors.h>
#include <tessa/engine/unawaited.h>
#include <toolkit/navigator.h>

#include <QtConcurrent/QtConcurrentRun>
#include <atomic>
#include <memory>

#include "align/subtitle_fit.h"
#include "platform/console.h"
#include "platform/speech_activity.h"
#include "player/video_player_utils.h"
#include "widget/align_banner.h"
#include "widget/video_player_page.h"
#include "zel_database/src/preference/preference_db.h"

namespace app::detail {

namespace {

using std::chrono::milliseconds;

// What the user reads when the alignment cannot be done; nothing has changed then.
QString refusalText(align::SubtitleFit::Outcome outcome) {
    switch (outcome) {
        case align::SubtitleFit::Outcome::tooFewCues:
            return QStringLiteral("字幕不足 10 句，无法对齐");
        case align::SubtitleFit::Outcome::noSpeech:
            return QStringLiteral("视频里没有找到说话声，字幕未改动");
        case align::SubtitleFit::Outcome::notConfident:
            return QStringLiteral("没有找到可靠的对齐，字幕未改动");
        default:
            return QString();
    }
}

QString analysisFailureText(const tessa::PlatformError& error) {
    if (error.code() == QLatin1String("noAudio")) return QStringLiteral("视频没有声音，无法对齐字幕");
    return QStringLiteral("无法读取视频的声音，字幕未改动");
}

std::vector<align::CueSpan> cueSpans(const std::vector<Subtitle>& cues) {
    std::vector<align::CueSpan> spans;
    spans.reserve(cues.size());
    for (const Subtitle& cue : cues)
        spans.push_back({std::chrono::duration_cast<milliseconds>(cue.startTime).count(),
                         std::chrono::duration_cast<milliseconds>(cue.endTime).count()});
    return spans;
}

align::SubtitleFit fitOffThread(const QByteArray& activity, const std::vector<align::CueSpan>& spans,
                                const std::shared_ptr<std::atomic_bool>& cancelled) {
    const auto* frames = reinterpret_cast<const std::uint8_t*>(activity.constData());
    return align::fitSubtitles(std::span(frames, std::size_t(activity.size())), spans, cancelled.get());
}

}  // namespace

QCoro::Task<> VideoPlayerPageState::_alignSubtitles() {
    const QPointer<VideoPlayerPageState> self = this;
    // One alignment at a time: pressing again while one runs changes nothing.
    if (_alignCancelled) co_return;
    const QString path = VideoPlayerUtils::url();
    if (path.isEmpty() || _subtitlesAsFiled.empty()) {
        toolkit::showTransientMessage(this, QStringLiteral("请先打开视频和它的字幕"));
        co_return;
    }
    if (_subtitlesAsFiled.size() < std::size_t(align::kMinCues)) {
        toolkit::showTransientMessage(this, refusalText(align::SubtitleFit::Outcome::tooFewCues));
        co_return;
    }
    const QVariant name = co_await ZelPreferenceDBManager::getData(preference_keys::clickKey, QString());
    if (!self) co_return;
    // The fit needs the spans only, as the file has them when the alignment starts.
    const std::vector<align::CueSpan> spans = cueSpans(_subtitlesAsFiled);
    const auto cancelled = std::make_shared<std::atomic_bool>(false);
    _alignCancelled = cancelled;
    const auto cancel = [cancelled] {
        cancelled->store(true);
        tessa::unawaited(SpeechActivity::cancel());
    };
    _alignBanner->showProgress(0, cancel);
    layoutChildren();
    SpeechActivity::listenProgress(_alignBanner, [self, path, cancelled, cancel](const QString& of, double fraction) {
        if (self && of == path && !cancelled->load() && self->_alignCancelled == cancelled)
            self->_alignBanner->showProgress(fraction, cancel);
    });

    // The speech, from the host (or its cache), then the fit on a worker thread. The awaits stay
    // out of the try block and on named futures: GCC 12 mishandles temporaries there.
    QByteArray activity;
    QString failure;
    try {
        QCoro::Task<QByteArray> analysis = SpeechActivity::analyse(path);
        activity = co_await std::move(analysis);
    } catch (const tessa::PlatformError& error) {
        if (error.code() != QLatin1String("cancelled")) failure = analysisFailureText(error);
    } catch (const std::exception&) {
        failure = QStringLiteral("无法读取视频的声音，字幕未改动");
    }
    std::optional<align::SubtitleFit> fit;
    if (self && failure.isEmpty() && !cancelled->load()) {
        QFuture<align::SubtitleFit> fitting = QtConcurrent::run(fitOffThread, activity, spans, cancelled);
        fit = co_await fitting;
    }
    if (!self) co_return;
    SpeechActivity::stopListening(_alignBanner);
    if (_alignCancelled == cancelled) _alignCancelled.reset();
    _alignBanner->hide();
    // Cancelled, or another video is open now: nothing changes.
    if (cancelled->load() || VideoPlayerUtils::url() != path) co_return;
    if (!failure.isEmpty()) {
        Console::writeLine(failure);
        toolkit::showTransientMessage(this, failure);
        co_return;
    }
    if (!fit || fit->outcome == align::SubtitleFit::Outcome::cancelled) co_return;
    if (fit->outcome != align::SubtitleFit::Outcome::fitted &&
        fit->outcome != align::SubtitleFit::Outcome::alreadyAligned) {
        Console::writeLine(refusalText(fit->outcome));
        toolkit::showTransientMessage(this, refusalText(fit->outcome));
        co_return;
    }
    const SubtitleTiming current{subtitleOffset, subtitleScale};
    const AlignmentOffer offer = alignmentOffer(current, {milliseconds(fit->offsetMs), fit->scale});
    if (offer.alreadyAligned) {
        Console::writeLine(QStringLiteral("字幕已对齐"));
        toolkit::showTransientMessage(this, QStringLiteral("字幕已对齐"));
        co_return;
    }
    // The offer on the console too: what was found, whatever the answer.
    Console::writeLine(offer.question);
    const QString videoName = name.isValid() ? name.toString() : QStringLiteral("null");
    _alignBanner->showQuestion(offer.question,
                               [self, path, videoName, timing = offer.timing] {
                                   // Applied only to the video it was found for.
                                   if (self && VideoPlayerUtils::url() == path)
                                       self->_applySubtitleTiming(videoName, timing);
                               },
                               {});
    layoutChildren();
}

void VideoPlayerPageState::_applySubtitleTiming(const QString& name, SubtitleTiming timing) {
    timing.offset = std::clamp(timing.offset, -kMaxSubtitleOffset, kMaxSubtitleOffset);
    tessa::unawaited(
        ZelPreferenceDBManager::saveData(study_setting_keys::subtitleOffsetFor(name), qint64(timing.offset.count())));
    tessa::unawaited(ZelPreferenceDBManager::saveData(study_setting_keys::subtitleScaleFor(name),
                                                      qint64(scaleToMillionths(timing.scale))));
    _useSubtitleTiming(timing);
    QString text = subtitleOffsetText(subtitleOffset);
    if (subtitleScale != 1.0) text += QStringLiteral("，按 ") + scaleText(subtitleScale) + QStringLiteral(" 伸缩");
    toolkit::showTransientMessage(this, text);
}

void VideoPlayerPageState::_useSubtitleTiming(SubtitleTiming timing) {
    const bool rescale = timing.scale != subtitleScale;
    subtitleOffset = timing.offset;
    subtitleScale = timing.scale;
    if (rescale) subtitles = scaledCues(_subtitlesAsFiled, subtitleScale);
    // The rows show the new times and the stop moves with its cue.
    build();
    _clearCueStop();
    _updateCueStop();
}

void VideoPlayerPageState::_setSubtitles(std::vector<Subtitle> cues) {
    _subtitlesAsFiled = std::move(cues);
    subtitles = scaledCues(_subtitlesAsFiled, subtitleScale);
}

}  // namespace app::detail
