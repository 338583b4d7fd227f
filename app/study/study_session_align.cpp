// The study session's subtitle alignment: the speech of the open video, found by the host, is
// matched with the cues of its subtitle file; the correction is offered, and applied when the
// user accepts it as the video's subtitle offset and scale. Nothing holds the window meanwhile.
#include <qcoro/qcorofuture.h>
#include <tessa/engine/errors.h>
#include <tessa/engine/unawaited.h>

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include "align/subtitle_fit.h"
#include "platform/console.h"
#include "platform/speech_activity.h"
#include "player/video_player_utils.h"
#include "study/study_session.h"

namespace app {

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

QCoro::Task<> StudySession::align() {
    const QPointer<StudySession> self = this;
    // One alignment at a time: asking again while one runs changes nothing.
    if (_alignCancelled) co_return;
    // The video the controller has open, not one still opening.
    const QString path = VideoPlayerUtils::url();
    if (path.isEmpty() || _cuesAsFiled.empty()) {
        emit message(QStringLiteral("请先打开视频和它的字幕"));
        co_return;
    }
    if (_cuesAsFiled.size() < std::size_t(align::kMinCues)) {
        emit message(refusalText(align::SubtitleFit::Outcome::tooFewCues));
        co_return;
    }
    const QString name = recordName();
    // The fit needs the spans only, as the file has them when the alignment starts.
    const std::vector<align::CueSpan> spans = cueSpans(_cuesAsFiled);
    const auto cancelled = std::make_shared<std::atomic_bool>(false);
    _alignCancelled = cancelled;
    _offer.reset();
    emit alignmentProgress(0);
    SpeechActivity::listenProgress(this, [self, path, cancelled](const QString& of, double fraction) {
        if (self && of == path && !cancelled->load() && self->_alignCancelled == cancelled)
            emit self->alignmentProgress(fraction);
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
    SpeechActivity::stopListening(this);
    if (_alignCancelled == cancelled) _alignCancelled.reset();
    emit alignmentEnded();
    // Cancelled, or another video is open now: nothing changes.
    if (cancelled->load() || VideoPlayerUtils::url() != path) co_return;
    if (!failure.isEmpty()) {
        Console::writeLine(failure);
        emit message(failure);
        co_return;
    }
    if (!fit || fit->outcome == align::SubtitleFit::Outcome::cancelled) co_return;
    if (fit->outcome != align::SubtitleFit::Outcome::fitted &&
        fit->outcome != align::SubtitleFit::Outcome::alreadyAligned) {
        Console::writeLine(refusalText(fit->outcome));
        emit message(refusalText(fit->outcome));
        co_return;
    }
    const AlignmentOffer offer = alignmentOffer(_timing, {milliseconds(fit->offsetMs), fit->scale});
    if (offer.alreadyAligned) {
        Console::writeLine(QStringLiteral("字幕已对齐"));
        emit message(QStringLiteral("字幕已对齐"));
        co_return;
    }
    // The offer on the console too: what was found, whatever the answer.
    Console::writeLine(offer.question);
    _offer = Offer{path, name, offer.timing};
    emit alignmentOffered(offer.question);
}

void StudySession::cancelAlignment() {
    if (!_alignCancelled) return;
    _alignCancelled->store(true);
    tessa::unawaited(SpeechActivity::cancel());
}

void StudySession::acceptAlignment() {
    const std::optional<Offer> offer = std::exchange(_offer, std::nullopt);
    // Applied only to the video it was found for.
    if (offer && VideoPlayerUtils::url() == offer->path) applyTiming(offer->name, offer->timing);
}

}  // namespace app
