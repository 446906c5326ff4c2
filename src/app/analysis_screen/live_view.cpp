/*
 * Shows the microphone's signal as a running oscilloscope and, when stopped, turns the recent past
 * into the sound of the analysis screen. start() launches a background task, run(), which opens
 * the device and has begin_frames() switch the graphs over; a timer then calls draw_frame() on the
 * main thread. end_frames() freezes the picture and fixes the stretch to keep, install() puts it
 * in place, and finished() clears up. Two flags separate the phases: drawing_ while frames are
 * being made, showing_ while the live items still replace the normal curves, which lasts longer.
 */
#include "app/analysis_screen/live_view.h"

#include <qcustomplot.h>

#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "analysis/live_spectrum.h"
#include "app/analysis_screen/live_controls.h"
#include "app/analysis_screen/spectrum_tasks.h"
#include "app/app.h"
#include "audio/device_checks.h"
#include "audio/input_meter.h"
#include "plot/figure_setup.h"
#include "plot/live_trace.h"
#include "plot/navigation_toolbar.h"
#include "plot/overlay_layer.h"
#include "plot/plot_events.h"
#include "plot/span_selector.h"
#include "plot/waveform_plottable.h"
#include "widgets/fonts.h"
#include "widgets/message_box.h"

// The transform of the spectrum task, kept from one refresh to the next.
struct LiveSpectrumHolder {
    // Empty until the first spectrum task builds it, and used inside those tasks alone, which run
    // one at a time for a given holder.
    std::unique_ptr<LiveSpectrum> transform;
};

namespace {

const QString kTitreDirect = "Signal du microphone en direct";
const QColor kCouleurCourbe("#0B99E4");
const QColor kCouleurRepere("#d60093");
// Both the time between two level readings and the length measured: 8820 samples at 44100 Hz.
constexpr int kLevelPeriodMs = 200;
// Pixels from the marker within which a press drags it.
constexpr int kMarkerGrab = 6;

// The position is a fraction of the axis rectangle, from the top left, so the text keeps its place
// when the view is zoomed or moved. Made hidden; begin_frames() and draw_frame() show it.
QCPItemText* texte_axes(QCustomPlot* figure, double fx, double fy, Qt::Alignment alignement,
                        const QFont& police_texte, const QColor& couleur) {
    auto* t = new QCPItemText(figure);
    t->position->setType(QCPItemPosition::ptAxisRectRatio);
    t->position->setAxisRect(figure->axisRect());
    t->position->setCoords(fx, fy);
    t->setPositionAlignment(alignement);
    t->setTextAlignment(alignement);
    t->setFont(police_texte);
    t->setColor(couleur);
    t->setSelectable(false);
    t->setVisible(false);
    return t;
}

QString texte_duree(double d) { return QString("Durée de la sélection : %1 s").arg(d, 0, 'f', 4); }

}  // namespace

// Creates every live item once, hidden, for all sessions. Both figures and the waveform toolbar
// must already exist.
LiveView::LiveView(App& app) : app_(app), saturation_(std::make_unique<SaturationHold>()) {
    QCustomPlot* fig1 = app_.fig1;
    trace_ = new LiveTrace(fig1->xAxis, fig1->yAxis);
    trace_->setPen(QPen(kCouleurCourbe, 1));
    trace_->setVisible(false);
    spectrum_trace_ = new LiveTrace(app_.fig2->xAxis, app_.fig2->yAxis);
    spectrum_trace_->setPen(QPen(kCouleurCourbe, 1));
    spectrum_trace_->setVisible(false);

    marker_ = new QCPItemStraightLine(fig1);
    marker_->setPen(QPen(kCouleurRepere, 1.5, Qt::DashLine));
    marker_->setSelectable(false);
    marker_->setVisible(false);
    free_running_ = texte_axes(fig1, 0.5, 0.03, Qt::AlignHCenter | Qt::AlignTop,
                               police("Calibri", 11), QColor("#808080"));
    free_running_->setText("Sans déclenchement");
    level_text_ = texte_axes(fig1, 0.01, 0.03, Qt::AlignLeft | Qt::AlignTop,
                             police("Calibri", 14, true), QColor("#333333"));
    saturation_text_ = texte_axes(fig1, 0.99, 0.03, Qt::AlignRight | Qt::AlignTop,
                                  police("Calibri", 16, true), QColor("#e01b24"));
    saturation_text_->setText("Saturation !");
    peak_text_ = texte_axes(app_.fig2, 0.99, 0.03, Qt::AlignRight | Qt::AlignTop,
                            police("Calibri", 16, true), QColor("#333333"));
    // On the graphs' top layers: a frame redraws them alone, over the picture
    // of the axes and grids, which only a change of view redraws.
    for (QCPLayerable* l : std::initializer_list<QCPLayerable*>{
             trace_, marker_, free_running_, level_text_, saturation_text_})
        l->setLayer(overlayLayer(fig1));
    spectrum_trace_->setLayer(overlayLayer(app_.fig2));
    peak_text_->setLayer(overlayLayer(app_.fig2));

    controls_ = new LiveControls(app_.toolbar_fig1);
    controls_->setContentsMargins(10, 0, 10, 0);
    app_.toolbar_fig1->addWidgetAfterTools(controls_);
    controls_->hide();
    // Between sessions the choice is just remembered, and begin_frames() applies it. An automatic
    // level puts the marker at 0 until the next frame finds the real one.
    controls_->on_change([this](const TriggerSettings& s) {
        settings_ = s;
        if (!drawing_) return;
        update_marker(s.level.value_or(0.0));
        app_.fig1->replot(QCustomPlot::rpQueuedReplot);
    });

    timer_ = new QTimer(this);
    timer_->setTimerType(Qt::PreciseTimer);
    timer_->setInterval(kFramePeriodMs);
    connect(timer_, &QTimer::timeout, this, [this] { draw_frame(); });
    // Tied to showing_ and not to drawing_, so the limits on the width also hold on the frozen
    // picture while the task is ending.
    connect(PlotEvents::of(fig1), &PlotEvents::xRangeChanged, this, [this] {
        if (showing_) clamp_width();
    });
    // Installed after the graph's own event hub: it sees a press on the
    // marker first and keeps it from the toolbar and the selection.
    fig1->installEventFilter(this);
}

LiveView::~LiveView() = default;

// Returns false while a session is still running or ending. The capture is shared between this
// object, which reads it for the frames, and the task, which starts and stops it.
bool LiveView::start() {
    if (runner_.busy()) return false;
    app_.btn_oscilloscope_rouge->placer_dans_grille();
    stop_asked_ = false;
    keep_.reset();
    auto capture = std::make_shared<LiveCapture>(options_);
    capture_ = capture;
    const int rate = app_.freq_echant_selectionnee;
    // The rate and the audio device are copied into the task here, on the main thread, so that it
    // need not read them from the window later.
    return runner_.start(
        [this, capture, rate, audio = app_.services_.audio](TaskRunner::Context& tache) {
            run(this, tache, audio, capture, rate);
        },
        [this] { finished(); });
}

// Freezes the frames at the moment of the request, not when the task notices it up to 50 ms later.
// Before the first frame there is nothing to freeze, and stop_asked_ makes begin_frames() do
// nothing. A second call has no effect.
void LiveView::stop() {
    if (!runner_.busy() || stop_asked_) return;
    stop_asked_ = true;
    if (drawing_) keep_ = end_frames(false);  // the frame shown stays
    runner_.request_stop();
}

// The task: from the microphone test to the sound kept. It reaches the window
// only through the main thread, and owns the capture and the device.
void LiveView::run(LiveView* self, TaskRunner::Context& tache, std::shared_ptr<AudioDevice> audio,
                   std::shared_ptr<LiveCapture> capture, int rate) {
    double latence = 0;
    const bool micro = test_microphone(*audio, latence);
    // The window's fields are written on the main thread. A false return means that this could not
    // be done, and the task ends there.
    if (!tache.run_on_main([self, micro, latence] {
            self->app_.probleme_avec_micro = !micro;
            if (micro) self->app_.latence = latence;
        }))
        return;
    if (!micro) {
        tache.post([self] { self->app_.message_pb_micro(); });
        return;
    }
    if (tache.stop_requested()) return;
    // A true result is a failure here: the message is shown and no frame begins.
    if (capture->start(*audio, rate)) {
        tache.post([self] { self->app_.message_pb_micro(); });
        return;
    }
    // From here on the device is running, so the way out has to stop it.
    if (!tache.run_on_main([self, capture, rate] { self->begin_frames(capture, rate); })) {
        capture->stop();
        return;
    }
    // Until the stop is asked, or the device is lost (gone, or stalled).
    bool lost = false;
    // Waits in steps of 50 ms, so a stop or a lost device is noticed within about that time. The
    // drawing does not depend on this loop.
    while (!tache.stop_requested()) {
        if (capture->device_lost()) {
            lost = true;
            break;
        }
        tache.wait_for(std::chrono::milliseconds(50));
    }
    std::optional<Keep> keep;
    // Before the capture is stopped, so that no frame reads it meanwhile. After stop() this
    // returns the Keep already fixed then; otherwise it freezes the picture now.
    const bool fenetre = tache.run_on_main([&] { keep = self->end_frames(lost); });
    capture->stop();  // a device that hangs is given up on by the device
    if (!fenetre || !keep) return;
    const std::int64_t count = keep->end - keep->first;
    // A tenth of a second or less is no sound to keep.
    if (count <= std::max(rate / 10, 1)) return;
    // The frames have stopped: the history is this task's now.
    auto samples = std::make_shared<std::vector<double>>();
    auto son = std::make_shared<SonPrepare>();
    // A long history needs large buffers, here and in the preparation of the sound. If memory runs
    // out, install() is skipped, and finished() finds showing_ still set and brings the former
    // sound back.
    try {
        samples->resize(static_cast<std::size_t>(count));
        const float* from = capture->samples(keep->first);
        std::copy(from, from + count, samples->begin());
        *son = preparer_son(samples, rate);
    } catch (const std::bad_alloc&) {
        tache.post([self] { afficher_message(&self->app_, boites::probleme_micro()); });
        return;
    }
    // The prepared sound is handed over whole: the slow work is done on this thread, and the main
    // thread has just the installation left.
    tache.run_on_main([self, samples, son, k = *keep, rate] { self->install(samples, *son, k, rate); });
}

// Runs on the main thread. A stop may have been asked during the microphone test; the graphs are
// then left untouched, and with showing_ false finished() has nothing to restore.
void LiveView::begin_frames(std::shared_ptr<LiveCapture> capture, int rate) {
    if (stop_asked_) return;
    rate_ = rate;
    drawing_ = true;
    // Set before the view is changed below, so that the width limits already apply to it.
    showing_ = true;
    QCustomPlot* fig1 = app_.fig1;
    NavigationToolbar* barre = app_.toolbar_fig1;
    // Read before the live view replaces it; finished() returns to it if no sound is kept.
    view_before_ = barre->currentView();
    signal_curve_visible_ = app_.signal_onde->visible();
    app_.signal_onde->setVisible(false);
    trace_->clearFrame();
    trace_->setVisible(true);
    setFigureTitle(fig1, kTitreDirect, QColor(app_.couleur_titre_ax1));
    app_.span_ax1->clear();
    app_.remove_texte_delta_t();
    controls_->show();
    level_text_->setText({});
    level_text_->setVisible(true);
    saturation_text_->setVisible(false);
    update_marker(settings_.level.value_or(0.0));
    barre->clearHistory();
    // Time 0 is the trigger instant, so at Home the crossing sits at the left edge and the frame
    // shows what follows it.
    const PlotView accueil{0.0, kHomeWidth, -1.0, 1.0};
    barre->applyView(accueil);
    barre->history().recordHomeIfEmpty(accueil);
    app_.text_duree_selection->setText(texte_duree(kHomeWidth));
    app_.canvas_deco->set_texte_sonotheque(QString("%1  (fe = %2  Hz)").arg(kTitreDirect).arg(rate));

    // The spectrum panel shows the live spectrum, in its usual view.
    app_.calcul_spectre_->cancel();
    app_.montrer_calcul_spectre(false);
    app_.montrer_message_spectre({});
    // The visibility is remembered rather than assumed, as for the waveform's curve, so
    // restore_graphs() gives back what was there.
    spectrum_curve_visible_ = app_.signal_spectre->visible();
    app_.signal_spectre->setVisible(false);
    spectrum_trace_->clearFrame();
    spectrum_trace_->setVisible(true);
    peak_text_->setText({});
    peak_text_->setVisible(true);
    app_.fig2->xAxis->setRange(0, app_.frequence_max);
    app_.fig2->yAxis->setRange(0, 1.1);
    app_.toolbar_fig2->clearHistory();
    const double secondes_spectre = double(LiveSpectrum::length_for(rate)) / rate;
    app_.fig2->setToolTip(QString("Spectre des %1 dernières secondes (%2 échantillons), fenêtre de %3")
                              .arg(QString::number(secondes_spectre, 'f', 2).replace('.', ','))
                              .arg(LiveSpectrum::length_for(rate))
                              .arg(LiveSpectrum::kWindowName));
    app_.fig2->replot(QCustomPlot::rpQueuedReplot);

    capture_ = std::move(capture);
    saturation_ = std::make_unique<SaturationHold>();
    started_ = last_level_ = Clock::now();
    checked_until_ = 0;
    // A time far in the past, so the first frame that asks for a spectrum need not wait for the
    // period.
    last_spectrum_ = {};
    // A transform of its own: one abandoned with the last session may still run.
    spectrum_ = std::make_shared<LiveSpectrumHolder>();
    timer_->start();
    draw_frame();
}

// The first call decides and later ones return the same Keep, since both stop() and the task call
// this. The stretch therefore does not grow with samples that arrive between the two calls, and
// the device message is not shown twice.
LiveView::Keep LiveView::end_frames(bool lost) {
    if (keep_) return *keep_;
    Keep k;
    k.lost = lost;
    if (drawing_ && capture_) {
        timer_->stop();
        spectrum_runner_.abandon();
        drawing_ = false;
        // Takes in what arrived since the last frame, so that the kept sound runs up to the stop.
        capture_->pull();
        k.end = capture_->end();
        // At most the last kKeptSeconds, and no further back than the capture still holds.
        k.first = std::max<std::int64_t>(capture_->begin(),
                                         k.end - std::llround(kKeptSeconds * rate_));
        const QCPRange x = app_.fig1->xAxis->range(), y = app_.fig1->yAxis->range();
        // The view's edges as positions in the capture. With the trigger at 50000 and a view from
        // -0.01 to 0.04 s at 44100 Hz, the frame runs from 49559 to 51764.
        k.frame_first = frame_.trigger + x.lower * rate_;
        k.frame_end = frame_.trigger + x.upper * rate_;
        k.y_lower = y.lower;
        k.y_upper = y.upper;
        free_running_->setVisible(false);
        app_.fig1->replot(QCustomPlot::rpQueuedReplot);
    }
    // The device's fault is told at once: closing a stalled one takes a while.
    if (lost) afficher_message(&app_, boites::probleme_micro());
    keep_ = k;
    return k;
}

// Undoes what begin_frames() changed on the graphs, except the ranges of the axes, which each
// caller sets for its own case. The guard makes a second call harmless: finished() comes after
// install() has already restored.
void LiveView::restore_graphs() {
    if (!showing_) return;
    // Lowered first, so that ranges set afterwards are no longer limited to the live widths.
    showing_ = false;
    trace_->setVisible(false);
    trace_->clearFrame();
    app_.signal_onde->setVisible(signal_curve_visible_);
    setFigureTitle(app_.fig1, app_.titre_ax1, QColor(app_.couleur_titre_ax1));
    marker_->setVisible(false);
    free_running_->setVisible(false);
    level_text_->setVisible(false);
    saturation_text_->setVisible(false);
    controls_->hide();
    dragging_marker_ = false;
    spectrum_trace_->setVisible(false);
    spectrum_trace_->clearFrame();
    app_.signal_spectre->setVisible(spectrum_curve_visible_);
    peak_text_->setVisible(false);
    app_.fig2->setToolTip({});
    app_.fig2->replot(QCustomPlot::rpQueuedReplot);
}

void LiveView::install(std::shared_ptr<std::vector<double>> samples, const SonPrepare& son,
                       const Keep& k, int rate) {
    // Must precede the drawing of the new sound: with showing_ still set, a range wider than
    // kMaxWidth would be narrowed by clamp_width().
    restore_graphs();
    app_.data = std::move(samples);
    app_.samplerate = rate;
    app_.intitule_signal =
        QString("Signal enregistré avec le microphone  (fe = %1  Hz)").arg(rate);
    app_.intitule_signal_charge_ = app_.intitule_signal;
    app_.dessiner_son(son);
    if (app_.est_ecran_analyse()) app_.canvas_deco->set_texte_sonotheque(app_.intitule_signal);
    // Tells finished() that the title is already the new sound's.
    installed_ = true;
    // The view: the last frame shown, in the kept sound's time and in its
    // conditioned amplitude, so that the picture stays as it was. Home gives
    // the whole sound.
    const ConditioningResult& c = son.conditionnement;
    // Repeats on the view's limits what conditioning did to the samples: divide by the peak, then
    // subtract the mean, which is on the scaled signal. With a peak of 0.5 and a removed mean of
    // 0.1, limits of -1 and 1 become -2.1 and 1.9. A silent sound has peak 0 and keeps scale 1.
    const double echelle = c.peak > 0 ? 1.0 / c.peak : 1.0;
    const double decalage = c.mean_removed ? c.mean : 0.0;
    NavigationToolbar* barre = app_.toolbar_fig1;
    // Before the last frame's view is applied, because Home takes the view current at this point.
    barre->history().recordHomeIfEmpty(barre->currentView());
    // Capture positions become seconds from the start of the kept sound: with first = 100000 and
    // frame_first = 499559 at 44100 Hz, the left edge is at about 9.06 s.
    const PlotView derniere{(k.frame_first - double(k.first)) / rate,
                            (k.frame_end - double(k.first)) / rate,
                            k.y_lower * echelle - decalage, k.y_upper * echelle - decalage};
    barre->applyView(derniere);
    barre->history().push(barre->currentView());
}

// Last step of a session, also when the microphone failed or the stop came early. It repeats the
// halting of the timer and of the spectrum because end_frames() may not have run.
void LiveView::finished() {
    app_.btn_oscilloscope_rouge->retirer_de_grille();
    timer_->stop();
    spectrum_runner_.abandon();
    drawing_ = false;
    // install() clears showing_, so finding it set here means that no new sound was put in place.
    if (showing_) {
        // Nothing was kept: the graphs as they were, on the sound they showed.
        restore_graphs();
        app_.toolbar_fig1->applyView(view_before_);
        app_.toolbar_fig1->clearHistory();
    }
    if (!installed_ && app_.est_ecran_analyse())
        app_.canvas_deco->set_texte_sonotheque(app_.intitule_signal);
    installed_ = false;
    capture_.reset();
    keep_.reset();
    stop_asked_ = false;
}

// Takes in the new samples, picks the trigger position, then draws the stretch of capture that the
// current time axis covers around it. Positions count samples from the start of the capture, and
// only those from begin to end can be read.
void LiveView::draw_frame() {
    if (!drawing_ || !capture_ || rate_ <= 0) return;
    capture_->pull();
    const std::int64_t end = capture_->end(), begin = capture_->begin();
    // Every sample is looked at for clipping, the few of a clap too; the
    // warning stays a second.
    const std::int64_t unchecked = std::max(begin, checked_until_);
    // With no new sample the peak is 0, yet update() is still called below, so that the warning
    // can go out in time.
    const float pic =
        end > unchecked ? block_peak(capture_->samples(unchecked), end - unchecked) : 0.0f;
    checked_until_ = end;
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started_).count();
    saturation_text_->setVisible(saturation_->update(pic, ms));
    const QCPRange x = app_.fig1->xAxis->range();
    // The view's edges in samples relative to the trigger: 0 to 0.02 s at 44100 Hz gives lo = 0
    // and hi = 882.
    const double lo = x.lower * rate_, hi = x.upper * rate_;
    Frame f;
    TriggerResult r;
    if (settings_.enabled && end - begin > 2) {
        // A crossing t starts a whole frame when t + hi <= end and t + lo >= begin;
        // the newest such within the frame's width (at least kSearchSeconds).
        const auto search = std::max<std::int64_t>(std::llround(std::ceil(hi - lo)),
                                                   std::llround(kSearchSeconds * rate_));
        // The latest crossing whose frame is already complete: with end = 100000 and hi = 882 it
        // is 99118. If the view lies wholly before the trigger, hi is negative, and the limit is
        // end itself.
        const auto to = static_cast<std::int64_t>(std::floor(std::min<double>(end, end - hi)));
        const auto from =
            std::max<std::int64_t>(to - search, static_cast<std::int64_t>(std::ceil(begin - lo)));
        // Reaches one search length further back than the first candidate, as far as the history
        // allows, so find() also gets the samples that precede it. All positions passed to find()
        // are relative to base.
        const std::int64_t base = std::max(begin, from - search);
        if (from < to && to - base > 2 && to <= end)
            r = trigger_.find(capture_->samples(base), from - base, to - base, settings_,
                              end - base);
        if (r.position) {
            // The position may fall between two samples; the fraction is kept so that the picture
            // does not jitter by up to one sample from frame to frame.
            f.trigger = double(base) + *r.position;
            f.triggered = true;
        }
    }
    if (!f.triggered) f.trigger = double(end) - hi;  // free: the newest samples end the frame
    // One or two samples beyond each edge let the line reach the border of the axes. With the
    // trigger at 99118, lo = 0 and hi = 882, first is 99117, and last would be 100002 but is held
    // to end = 100000.
    const auto first = std::clamp<std::int64_t>(
        static_cast<std::int64_t>(std::floor(f.trigger + lo)) - 1, begin, end);
    const auto last = std::clamp<std::int64_t>(
        static_cast<std::int64_t>(std::ceil(f.trigger + hi)) + 2, begin, end);
    // The first sample's time is relative to the trigger: for first = 99117 and a trigger at 99118
    // it is -1/44100 s, just left of 0.
    trace_->setFrame(capture_->samples(first), last - first, (double(first) - f.trigger) / rate_,
                     1.0 / rate_);
    f.first = first;
    f.end = last;
    if (last > first) f.newest_captured = capture_->capture_time(last - 1);
    // In automatic mode the marker follows the level that this search reports, so it moves with
    // the signal.
    if (settings_.enabled) update_marker(settings_.level ? *settings_.level : r.level);
    // Shown when the trigger is on but no crossing fits, which tells the user why the picture is
    // not still.
    free_running_->setVisible(settings_.enabled && !f.triggered && end > begin);
    if (end > begin) {
        const std::int64_t n = std::min<std::int64_t>(end - begin, rate_ * kLevelPeriodMs / 1000);
        show_level(capture_->samples(end - n), n);
    }
    if (app_.spectre_frequence) request_spectrum();
    replotOverlay(app_.fig1);
    // repaint() paints at once, where update() would wait for the event loop, so the time noted
    // next is that of a frame already painted.
    app_.fig1->repaint();
    f.drawn = Clock::now();
    // end_frames() reads the trigger position from here to find the frame that stays on screen.
    frame_ = f;
    if (observer_) observer_(frame_);
}

// Called for each frame but rewrites the text at most every kLevelPeriodMs, so that the figures
// can be read. An empty text, as at the start of a session, is filled without waiting.
void LiveView::show_level(const float* newest, std::int64_t count) {
    const auto now = Clock::now();
    if (now - last_level_ < std::chrono::milliseconds(kLevelPeriodMs) && !level_text_->text().isEmpty())
        return;
    last_level_ = now;
    const LevelReading l = measure_level(newest, count);
    level_text_->setText(QString("RMS : %1    Crête : %2")
                             .arg(QString::fromStdString(level_text(l.rms_dbfs)),
                                  QString::fromStdString(level_text(l.peak_dbfs))));
}

// Skips the request if the last one is too recent or still being computed, so a slow machine gets
// fewer spectra instead of a growing queue.
void LiveView::request_spectrum() {
    const auto now = Clock::now();
    if (now - last_spectrum_ < std::chrono::milliseconds(kSpectrumPeriodMs) ||
        spectrum_runner_.busy())
        return;
    last_spectrum_ = now;
    const std::int64_t n = LiveSpectrum::length_for(rate_);
    const std::int64_t end = capture_->end();
    // With n = 16384 and 1000 samples captured, have is 1000: the block starts with 15384 zeros
    // and ends with the newest samples.
    const std::int64_t have = std::min(n, end - capture_->begin());
    // Before the first n samples have come, the spectrum of those there are,
    // after silence.
    auto samples = std::make_shared<std::vector<float>>(static_cast<std::size_t>(n), 0.0f);
    if (have > 0) {
        const float* from = capture_->samples(end - have);
        std::copy(from, from + have, samples->end() - have);
    }
    // The task works on its own copy of the samples, since the capture goes on changing on the
    // main thread. It also shares ownership of the holder, which therefore outlives a session that
    // ends during the transform.
    spectrum_runner_.start([this, samples, holder = spectrum_, n,
                            rate = rate_](TaskRunner::Context& tache) {
        // Built in the task, so its cost does not delay a frame, and again only if the length or
        // the rate differs.
        if (!holder->transform || holder->transform->length() != n ||
            holder->transform->rate() != rate)
            holder->transform = std::make_unique<LiveSpectrum>(n, rate);
        auto r = std::make_shared<LiveSpectrumResult>();
        holder->transform->compute(samples->data(), *r);
        tache.post([this, r] { show_spectrum(*r); });
    });
}

// A result can arrive after the frames have stopped; it is dropped so that the frozen or restored
// panel does not change. Without a peak above 0 Hz the text is empty.
void LiveView::show_spectrum(const LiveSpectrumResult& r) {
    if (!drawing_) return;
    spectrum_trace_->setFrame(r.magnitudes.data(), std::int64_t(r.magnitudes.size()), 0.0,
                              r.bin_hz);
    peak_text_->setText(r.peak_hz > 0
                            ? QString("Pic : %1 Hz").arg(
                                  QString::number(r.peak_hz, 'f', 1).replace('.', ','))
                            : QString());
    replotOverlay(app_.fig2);
}

// Narrows or widens around the centre. If kMaxWidth were 1 s, a range from 0 to 3 s would become 1
// to 2 s. Setting the range calls this again, and that second call writes the duration.
void LiveView::clamp_width() {
    QCPAxis* axe = app_.fig1->xAxis;
    const QCPRange r = axe->range();
    const double w = std::clamp(r.size(), kMinWidth, kMaxWidth);
    if (w != r.size()) {
        const double centre = r.center();
        axe->setRange(centre - w / 2, centre + w / 2);  // reported again, then in bounds
        return;
    }
    // Written here because on_xlim_changed() leaves the text alone while the graphs are live.
    app_.text_duree_selection->setText(texte_duree(w));
}

// A straight line has no ends, so the abscissas 0 and 1 only make it horizontal and the marker
// crosses any view.
void LiveView::update_marker(double level) {
    marker_->point1->setCoords(0.0, level);
    marker_->point2->setCoords(1.0, level);
    marker_->setVisible(showing_ && settings_.enabled);
}

// For changes that do not come from the controls, such as dragging the marker. set_settings() does
// not call back, so the settings and the marker are updated here.
void LiveView::set_trigger_settings(const TriggerSettings& s) {
    controls_->set_settings(s);
    settings_ = s;
    if (showing_) update_marker(s.level.value_or(0.0));
}

// Lets the user drag the level marker. Returning true keeps the event from the figure and its
// other listeners. While a toolbar mode is active everything passes, so zooming can start on the
// marker.
bool LiveView::eventFilter(QObject* watched, QEvent* event) {
    QCustomPlot* fig1 = app_.fig1;
    if (watched != fig1 || !showing_ || !marker_->visible() ||
        app_.toolbar_fig1->mode() != NavigationToolbar::Mode::None)
        return false;
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
        type != QEvent::MouseButtonRelease)
        return false;
    auto* e = static_cast<QMouseEvent*>(event);
    const QPointF p = e->position();
    const double marker_y = fig1->yAxis->coordToPixel(marker_->point1->coords().y());
    const bool near = std::abs(p.y() - marker_y) <= kMarkerGrab &&
                      fig1->axisRect()->rect().contains(p.toPoint());
    if (type == QEvent::MouseButtonPress) {
        if (e->button() != Qt::LeftButton || !near) return false;
        dragging_marker_ = true;
        return true;
    }
    if (type == QEvent::MouseMove) {
        // Hovering just changes the pointer's shape, and the event goes on so that the time
        // readout still follows. The shape is reset only if it is the one set here.
        if (!dragging_marker_) {
            if (near)
                fig1->setCursor(Qt::SizeVerCursor);
            else if (fig1->cursor().shape() == Qt::SizeVerCursor)
                fig1->unsetCursor();
            return false;
        }
        // Held within -1 to 1, the true levels of the box; its lowest value, -1.01, means "auto",
        // so a drag cannot switch to automatic by accident.
        const double level = std::clamp(fig1->yAxis->pixelToCoord(p.y()), -1.0, 1.0);
        TriggerSettings s = settings_;
        s.level = level;
        set_trigger_settings(s);
        fig1->replot(QCustomPlot::rpQueuedReplot);
        return true;
    }
    // The release is kept back only if the press was, so the toolbar and the selection see either
    // both or neither.
    if (!dragging_marker_) return false;
    dragging_marker_ = false;
    return true;
}

// Empty once the item is hidden, even though it still holds the last reading.
QString LiveView::level_shown() const { return level_text_->visible() ? level_text_->text() : QString(); }

QString LiveView::peak_shown() const { return peak_text_->visible() ? peak_text_->text() : QString(); }

bool LiveView::saturation_shown() const { return saturation_text_->visible(); }

bool LiveView::free_running_shown() const { return free_running_->visible(); }
