#pragma once
// The microphone live on the analysis screen: the waveform graph becomes an
// oscilloscope (a frame of the latest samples, started by the trigger), the
// spectrum panel, when shown, the spectrum of the latest samples, and the
// level is written on the graph. Stopping keeps the last seconds as the
// Signal, with the view on the last frame shown.
//
// The device is opened, watched and closed by a task; the audio callback only
// fills the capture's lock-free ring; a timer of the main thread draws a frame
// at the screen's pace from what has come, and the spectra are computed by a
// second task. The main thread never waits for either.
#include <QObject>
#include <QPointer>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "analysis/trigger.h"
#include "app/task_runner.h"
#include "audio/live_capture.h"
#include "audio/live_level.h"
#include "plot/view_history.h"

class App;
class AudioDevice;
class LiveControls;
class LiveTrace;
class QCPItemStraightLine;
class QCPItemText;
class QTimer;
class SaturationHold;
struct LiveSpectrumResult;

class LiveView : public QObject {
    Q_OBJECT
public:
    using Clock = std::chrono::steady_clock;

    // What the live view keeps when it stops, and the widest and narrowest
    // frame.
    static constexpr double kKeptSeconds = 10.0;
    static constexpr double kMinWidth = 0.001;
    static constexpr double kMaxWidth = 2.0;
    static constexpr double kHomeWidth = 0.020;
    // The trigger looks this far back at least for a crossing.
    static constexpr double kSearchSeconds = 0.050;
    static constexpr int kFramePeriodMs = 16;
    static constexpr int kSpectrumPeriodMs = 80;

    // Built once the analysis screen's graphs are.
    explicit LiveView(App& app);
    ~LiveView() override;

    // Main thread. Starts the live view (the busy twin is laid at once);
    // false when it is running or stopping already.
    bool start();
    // Stops it: the last frame shown stays, and the last seconds become the
    // Signal once the device is closed.
    void stop();
    // From start() until the end has come back to the main thread.
    bool active() const { return runner_.busy(); }
    // Frames are being drawn.
    bool drawing() const { return drawing_; }
    // The graphs are the live view's (from the first frame until the sound
    // kept is drawn, or the graphs are given back).
    bool showing() const { return showing_; }

    // ---- Tests and benchmarks ----
    struct Frame {
        double trigger = 0.0;  // stream position of the frame's time 0 (fractional)
        bool triggered = false;
        std::int64_t first = 0;  // positions of the samples drawn
        std::int64_t end = 0;
        Clock::time_point drawn;
        // Capture time of the newest sample drawn, when known.
        std::optional<Clock::time_point> newest_captured;
    };
    // Draws one frame now, as the timer does.
    void draw_frame();
    const Frame& last_frame() const { return frame_; }
    void set_frame_observer(std::function<void(const Frame&)> f) { observer_ = std::move(f); }
    void set_options(const LiveCaptureOptions& o) { options_ = o; }
    // How often the task looks at the device (injectable pauses: task()).
    TaskRunner& task() { return runner_; }
    TaskRunner& spectrum_task() { return spectrum_runner_; }
    LiveCapture* capture() const { return capture_.get(); }
    LiveControls* controls() const { return controls_; }
    LiveTrace* trace() const { return trace_; }
    LiveTrace* spectrum_trace() const { return spectrum_trace_; }
    QString level_shown() const;
    QString peak_shown() const;
    bool saturation_shown() const;
    bool free_running_shown() const;
    QCPItemStraightLine* level_marker() const { return marker_; }
    const TriggerSettings& trigger_settings() const { return settings_; }
    void set_trigger_settings(const TriggerSettings& s);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What the task keeps once the frames stop: positions in the stream.
    struct Keep {
        std::int64_t first = 0;
        std::int64_t end = 0;
        double frame_first = 0.0;  // the last frame's view, in positions
        double frame_end = 0.0;
        double y_lower = -1.0;
        double y_upper = 1.0;
        bool lost = false;
    };

    // The task. Static: the view may be gone while it still runs.
    static void run(LiveView* self, TaskRunner::Context& task, std::shared_ptr<AudioDevice> audio,
                    std::shared_ptr<LiveCapture> capture, int rate);
    // Main thread: the stream runs; frames start.
    void begin_frames(std::shared_ptr<LiveCapture> capture, int rate);
    // Main thread: frames stop, once; what to keep, from then on the task's.
    Keep end_frames(bool lost);
    // Main thread: the graphs as they were, then the kept sound as the Signal.
    void restore_graphs();
    void install(std::shared_ptr<std::vector<double>> samples, const struct SonPrepare& son,
                 const Keep& keep, int rate);
    void finished();

    void show_level(const float* newest, std::int64_t count);
    void request_spectrum();
    void show_spectrum(const LiveSpectrumResult& r);
    void clamp_width();
    void update_marker(double level);

    App& app_;
    LiveCaptureOptions options_;
    TaskRunner runner_;
    TaskRunner spectrum_runner_;
    std::shared_ptr<LiveCapture> capture_;  // shared with the task
    std::optional<Keep> keep_;
    int rate_ = 0;
    bool drawing_ = false;
    bool showing_ = false;
    bool installed_ = false;
    bool stop_asked_ = false;

    QTimer* timer_ = nullptr;
    Trigger trigger_;
    TriggerSettings settings_;
    Frame frame_;
    std::function<void(const Frame&)> observer_;

    LiveTrace* trace_ = nullptr;
    LiveTrace* spectrum_trace_ = nullptr;
    LiveControls* controls_ = nullptr;
    QCPItemStraightLine* marker_ = nullptr;
    QCPItemText* free_running_ = nullptr;
    QCPItemText* level_text_ = nullptr;
    QCPItemText* saturation_text_ = nullptr;
    QCPItemText* peak_text_ = nullptr;
    bool dragging_marker_ = false;

    std::unique_ptr<SaturationHold> saturation_;
    Clock::time_point started_;
    std::int64_t checked_until_ = 0;  // samples looked at for clipping
    Clock::time_point last_level_;
    Clock::time_point last_spectrum_;
    std::shared_ptr<struct LiveSpectrumHolder> spectrum_;  // the task's transform

    // What the graphs showed before.
    PlotView view_before_;
    bool signal_curve_visible_ = true;
    bool spectrum_curve_visible_ = true;
    QString footer_before_;
};
