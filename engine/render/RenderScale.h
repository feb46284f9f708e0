#pragma once
// Picks the share of the screen's pixels per side the 3D view is drawn at, from the frame
// times, so that frames stay within 1/60 s. Pixel work is most of a frame on a software
// rasteriser and grows with the square of the scale, so small steps are enough.
//
// Without vsync a frame's time is its cost: the scale goes down when a stretch of frames runs
// over 92% of the budget and up when it runs under 70%. With vsync every frame that fits takes
// the whole budget, so headroom cannot be seen: after a quiet while the scale tries one step
// up, and goes back (waiting twice as long before the next try) when that misses.
namespace eng {

class RenderScaleGovernor {
 public:
  static constexpr float kStep = 0.05f;
  static constexpr double kBudget = 1.0 / 60;
  static constexpr int kWindow = 20;           // frames judged together
  static constexpr double kIgnoreAbove = 0.25;  // a load or a stall, not the renderer's doing

  void setVsync(bool on) { vsync_ = on; }
  // Back to `scale` with nothing measured (a new scene, other options).
  void reset(float scale = 1);
  // One frame took `seconds` (from the start of one to the start of the next).
  void frame(double seconds);
  float scale() const { return scale_; }

 private:
  void judge(double mean);
  void set(float scale);

  bool vsync_ = false;
  float scale_ = 1;
  double sum_ = 0;
  int frames_ = 0;
  bool probing_ = false;
  double quiet_ = 0, probeWait_ = kFirstProbeWait;
  static constexpr double kFirstProbeWait = 4, kLongestProbeWait = 64;
};

}  // namespace eng
