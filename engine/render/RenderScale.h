#pragma once
// Picks the share of the screen's pixels per side the 3D view is drawn at, from the frame
// times, so that frames stay within 1/60 s. Pixel work is most of a frame on a software
// rasteriser and grows with the square of the scale, so small steps are enough.
//
// Without vsync a frame's time is its cost: the scale goes down when a stretch of frames runs
// over 92% of the budget (straight to where the square law says it fits, up to six steps at
// once) and up a step when the next size should still take under 85% of it. With vsync every
// frame that fits takes the whole budget, so headroom cannot be seen: after a quiet while the
// scale tries one step up. Either way a step up that is undone within a few seconds makes the
// next one wait twice as long, so a load near a line settles instead of going back and forth.
namespace eng {

class RenderScaleGovernor {
 public:
  static constexpr float kStep = 0.05f;
  static constexpr double kBudget = 1.0 / 60;
  static constexpr int kWindow = 20;           // frames judged together
  static constexpr double kIgnoreAbove = 0.25;  // a load or a stall, not the renderer's doing
  static constexpr int kMostStepsDown = 6;

  void setVsync(bool on);
  // Back to `scale` with nothing measured (a new scene, other options).
  void reset(float scale = 1);
  // One frame took `seconds` (from the start of one to the start of the next).
  void frame(double seconds);
  float scale() const { return scale_; }

 private:
  void judge(double mean);
  void set(float scale);
  double firstUpWait() const { return vsync_ ? kFirstProbeWait : 0; }

  bool vsync_ = false;
  float scale_ = 1;
  double sum_ = 0;
  int frames_ = 0;
  bool probing_ = false;  // with vsync: the last step was a try up
  double quiet_ = 0;      // seconds since the scale last changed
  double sinceUp_ = 1e9;  // seconds since the last step up
  double upWait_ = 0;     // quiet seconds a step up waits for
  static constexpr double kFirstProbeWait = 4, kFirstBackOff = 2, kLongestUpWait = 64, kUndoneWithin = 3;
};

}  // namespace eng
